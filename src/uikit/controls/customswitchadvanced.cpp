/*
 * An on/off switch that keeps three states apart: m_given is the owner's last value, m_shown the
 * value on display and m_knob the knob's place during a slide. Taps and updateState can change the
 * display without touching m_given, and setValue compares with m_given alone. So if the owner last
 * gave false and a tap turned the switch on, another setValue(false) changes nothing.
 */
#include "uikit/controls/customswitchadvanced.h"

#include "uikit/boxstyle.h"
#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace app {

CustomSwitchAdvanced::CustomSwitchAdvanced(bool value, QWidget* parent) : CustomSwitchAdvanced(value, Options{}, parent) {}

CustomSwitchAdvanced::CustomSwitchAdvanced(bool value, Options options, QWidget* parent)
    : QWidget(parent), m_opt(options), m_given(value), m_shown(value), m_knob(value ? 1 : 0)
{
    setFixedSize(m_opt.width, m_opt.height);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(200);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_knob = v.toDouble();
        update();
    });
    SkinMgr::follow(this, [this] { update(); });
}

void CustomSwitchAdvanced::show(bool value)
{
    m_shown = value;
    m_anim->stop();
    // Starting from the knob's present place lets a reversal in mid-slide turn back without a
    // jump. The track colour follows m_shown and changes at once.
    m_anim->setStartValue(m_knob);
    m_anim->setEndValue(value ? 1.0 : 0.0);
    m_anim->start();
    update();
}

void CustomSwitchAdvanced::setValue(bool value)
{
    if (value == m_given)
        return;
    m_given = value;
    show(value);
}

void CustomSwitchAdvanced::updateState(bool value)
{
    // Bound to this switch: a removed switch ignores the late update.
    QTimer::singleShot(300, this, [this, value] { show(value); });
}

void CustomSwitchAdvanced::tap()
{
    if (m_opt.autoRefresh) {
        show(!m_shown);
        emit changed(m_shown);
    } else {
        emit changed(m_shown);
    }
}

void CustomSwitchAdvanced::mouseReleaseEvent(QMouseEvent* e)
{
    // Letting go outside the switch cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        tap();
}

void CustomSwitchAdvanced::paintEvent(QPaintEvent*)
{
    const SkinPalette& k = SkinMgr::palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor track = m_shown ? m_opt.activeColor.value_or(k.primary) : m_opt.inactiveColor.value_or(k.switchOffColor);
    paintBox(p, QRectF(rect()), BoxStyle{.fill = track, .radii = allCorners(height() / 2.0)});
    p.setPen(Qt::NoPen);
    const double d = height() - 4;
    // At 38 x 20 the knob is 16 wide and x runs from 2 to 2 + 18 = 20, which leaves 2 px at either
    // end.
    const double x = 2 + (width() - 4 - d) * m_knob;
    p.setBrush(k.onFlat);
    p.drawEllipse(QRectF(x, 2, d, d));
}

} // namespace app
