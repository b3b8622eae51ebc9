/*
 * Draws the chart module's on/off switch and its check-box row. A tap on the switch only flips the
 * notifier; the notifier's change signal then runs the hook and starts the slide, so a change made
 * in code takes the same path as a tap. One linear progress value, 0 for off and 1 for on, drives
 * both the thumb's place and the track's colour at paint time. The check-box row keeps no such
 * loop: it reports the tap and shows a new state only after its owner calls for a refresh.
 */
#include "app/chart/head/chartswitch.h"

#include "app/chart/chartcontrolkit.h"
#include "uikit/boxshadow.h"
#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace app::chart {

// An equal value ends here, so listeners hear real changes only. The value is stored before the
// signal, so a slot that calls value() reads the new one.
void BoolNotifier::setValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

OnValueChangedListener::OnValueChangedListener(bool value, std::function<void(bool)> callback, QObject* parent)
    : BoolNotifier(value, parent)
{
    connect(this, &BoolNotifier::changed, this, [this, cb = std::move(callback)] {
        if (cb)
            cb(this->value());
    });
}

// ---- AdvancedSwitch ----

AdvancedSwitch::AdvancedSwitch(BoolNotifier* notifier, Options options, QWidget* parent)
    : QWidget(parent), m_o(std::move(options))
{
    setFixedSize(m_o.width, m_o.height);
    setCursor(Qt::PointingHandCursor);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(kAnimationMs);
    m_anim->setEasingCurve(QEasingCurve::Linear);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_t = v.toDouble();
        update();
    });
    // The first position comes from initialValue, not from the notifier, so a caller must pass the
    // two in agreement.
    m_t = m_o.initialValue ? 1.0 : 0.0;
    listen(notifier);
}

AdvancedSwitch::~AdvancedSwitch() { disconnect(m_listening); }

// Drops the previous connection first, so that one notifier at a time drives the switch. A null
// notifier leaves it undriven, and taps then do nothing. The thumb is not moved here.
void AdvancedSwitch::listen(BoolNotifier* notifier)
{
    disconnect(m_listening);
    m_notifier = notifier;
    if (notifier)
        m_listening = connect(notifier, &BoolNotifier::changed, this, [this] { handleControllerValueChanged(); });
}

void AdvancedSwitch::updateWidget(BoolNotifier* notifier, Options options)
{
    const bool oldInitial = m_o.initialValue;
    m_o = std::move(options);
    setFixedSize(m_o.width, m_o.height);
    listen(notifier);
    // When setValue really changes the notifier, the hook has run and the slide has started by the
    // time it returns, so jumpTo leaves the thumb sliding. The jump shows only where the notifier
    // already held the value.
    if (m_o.initialValue != oldInitial && m_notifier) {
        m_notifier->setValue(m_o.initialValue);
        jumpTo(m_o.initialValue);
    }
    update();
}

bool AdvancedSwitch::isAnimating() const { return m_anim->state() == QAbstractAnimation::Running; }

void AdvancedSwitch::jumpTo(bool on)
{
    if (!isAnimating())
        m_t = on ? 1.0 : 0.0;
    update();
}

void AdvancedSwitch::setLook(const QColor& active, const QColor& inactive)
{
    m_o.activeColor = active;
    m_o.inactiveColor = inactive;
    update();
}

void AdvancedSwitch::tap()
{
    if (m_notifier)
        m_notifier->setValue(!m_notifier->value());
}

void AdvancedSwitch::handleControllerValueChanged()
{
    if (!m_notifier)
        return;
    const bool v = m_notifier->value();
    // The hook is the caller's code and may delete this switch, so the guard is checked before any
    // member is touched again.
    QPointer<AdvancedSwitch> self(this);
    if (m_o.onChanged)
        m_o.onChanged(v);
    if (self)
        animateTo(v);
}

void AdvancedSwitch::animateTo(bool on)
{
    const double target = on ? 1.0 : 0.0;
    m_anim->stop();
    if (m_t == target)
        return;
    m_anim->setStartValue(m_t);
    m_anim->setEndValue(target);
    // The time shrinks with the distance left: turned back at 0.4 towards 0, the slide takes 250 *
    // 0.4 = 100 ms.
    m_anim->setDuration(int(kAnimationMs * std::abs(target - m_t)));
    m_anim->start();
}

double AdvancedSwitch::slideOffset() const
{
    // The animation itself is linear and the easing is applied here, so m_t stays a plain progress
    // that a reversal can start from. At m_t 0.25 the curve gives 0.0625 and the offset is -8.75.
    const double e = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(m_t);
    return -10 + 20 * e;
}

QColor AdvancedSwitch::trackColor() const
{
    // Same curve as slideOffset(), which keeps the fade in step with the thumb.
    const double e = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(m_t);
    const QColor a = m_o.inactiveColor, b = m_o.activeColor;
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * e, a.greenF() + (b.greenF() - a.greenF()) * e,
                            a.blueF() + (b.blueF() - a.blueF()) * e, a.alphaF() + (b.alphaF() - a.alphaF()) * e);
}

QRectF AdvancedSwitch::thumbRect() const
{
    // A 64-wide row (20 slot, thumb, 20 slot) centred on the track and shifted by the slide.
    const double rowLeft = (m_o.width - 64) / 2.0 + slideOffset();
    // For 44 x 24 the thumb is 20 wide: off puts the slot at 0 and the thumb at 2 to 22, on puts
    // them at 20 and 22 to 42, a gap of 2 at either end.
    const double slot = rowLeft + 20;
    const double d = m_o.height - 4;
    return {slot + (24 - d) / 2.0, 2, d, d};
}

void AdvancedSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor());
    p.drawRoundedRect(QRectF(0, 0, m_o.width, m_o.height), m_o.radius, m_o.radius);
    p.setClipRect(rect());
    const QRectF thumb = thumbRect();
    paintBoxShadow(p, thumb, thumb.height() / 2, BoxShadow{QColor(0, 0, 0, 66), {}, 8});
    p.setBrush(Qt::white);
    p.drawEllipse(thumb);
}

void AdvancedSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

// ---- QuvioSwitch ----

QuvioSwitch::QuvioSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : AdvancedSwitch(nullptr, makeOptions(value, onChanged), parent), m_callback(std::move(onChanged))
{
    // The notifier calls nothing itself: the switch's hook is the one call per change.
    m_listener = new OnValueChangedListener(value, {}, this);
    // The base was built with a null notifier because the listener needs this object as its
    // parent; taps work from here on.
    listen(m_listener);
    SkinMgr::follow(this, [this] {
        Options o = makeOptions(isChecked(), m_callback);
        setLook(o.activeColor, o.inactiveColor);
    });
}

AdvancedSwitch::Options QuvioSwitch::makeOptions(bool value, std::function<void(bool)> callback)
{
    Options o;
    o.activeColor = SkinMgr::primary();
    o.inactiveColor = SkinMgr::switchOffColor();
    o.radius = 12;
    o.width = 44;
    o.height = 24;
    o.initialValue = value;
    o.onChanged = std::move(callback);
    return o;
}

void QuvioSwitch::setChecked(bool value)
{
    // Must be read before listen(), since isChecked() asks whichever notifier is current.
    const bool differs = isChecked() != value;
    // A fresh listener already at the value, as a rebuild of the dialog makes: its change
    // is no change, so nothing is called.
    auto* fresh = new OnValueChangedListener(value, {}, this);
    OnValueChangedListener* old = m_listener;
    m_listener = fresh;
    listen(fresh);
    if (differs)
        jumpTo(value);
    // Deferred, because this may be called from the hook while the old listener is still emitting
    // its signal.
    if (old)
        old->deleteLater();
}

// ---- check-box row ----

CheckBoxItemWidget::CheckBoxItemWidget(CheckBoxItemMo& item, Changed onChanged, QColor uncheckedColor, QWidget* parent)
    : HoverWidget(parent), BaseState(this), m_item(item), m_onChanged(std::move(onChanged)), m_unchecked(std::move(uncheckedColor))
{
    setMinimumHeight(36);
    takeTaps([this] { tap(); });
    // m_item refers to the owner's struct, which must outlive the row; m_shownOn is a copy, so a
    // changed item is not painted until refresh().
    m_shownOn = m_item.on;
    initState();
    SkinMgr::follow(this, [this] { update(); });
}

CheckBoxItemWidget::~CheckBoxItemWidget() { dispose(); }

void CheckBoxItemWidget::refresh()
{
    setState([this] { m_shownOn = m_item.on; });
}

void CheckBoxItemWidget::tap()
{
    if (m_onChanged)
        m_onChanged(m_item, this);
}

QString CheckBoxItemWidget::iconPath() const
{
    if (m_shownOn)
        return QStringLiteral("assets/svg/checkbox03.svg");
    return SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_rcel.svg") : QStringLiteral("assets/svg/checkbox01.svg");
}

void CheckBoxItemWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHoverFill(p);
    const QRect inner = rect().adjusted(8, 0, -8, 0);
    // QRect::right() is left + width - 1, hence the + 1. In a row 200 wide the icon spans 172 to
    // 192 and the text gets 160.
    const QRectF icon(inner.right() - 20 + 1, (height() - 20) / 2.0, 20, 20);
    // Set before the name is elided, as the bold face of a checked row measures differently.
    p.setFont(uiFont(14, m_shownOn ? 700 : 400));
    p.setPen(m_shownOn ? SkinMgr::primary() : m_unchecked);
    const QRect text(inner.left(), 0, int(icon.left()) - 4 - inner.left(), height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(p.font()).elidedText(m_item.name, Qt::ElideRight, text.width()));
    paintIcon(p, iconPath(), icon);
}

} // namespace app::chart
