/*
 * Provides widgets that change their look under the pointer and react to taps. HoverWidget holds
 * the shared state: enter and leave events set the hovered flag, notify hoverChanged() and ask for
 * a repaint, while a left release inside emits tapped, which takeTaps() ties to an action. The
 * subclasses choose picture, colour and text from that flag and their options at paint time.
 * TintedSvgIcon stands apart as a plain picture that lets the mouse through.
 */
#include "uikit/widgets/hoverwidgets.h"

#include "uikit/myglobal.h"
#include "uikit/mytooltip.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/images.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace app {

namespace {

// Fractional text sizes are rounded up, so a 41.2 px text gets 42 px and is not cut off.
int textWidth(const QFont& f, const QString& s) { return static_cast<int>(std::ceil(QFontMetricsF(f).horizontalAdvance(s))); }
int textHeight(const QFont& f) { return static_cast<int>(std::ceil(QFontMetricsF(f).height())); }

} // namespace

// ---- HoverWidget ---------------------------------------------------------------------

HoverWidget::HoverWidget(QWidget* parent)
    : QWidget(parent)
{
    // The subclasses read skin colours while painting, so the callback needs to do no more than
    // request a repaint.
    SkinMgr::follow(this, [this] { update(); });
}

void HoverWidget::setTapEnabled(bool enabled)
{
    m_tapEnabled = enabled;
    applyCursor();
}

void HoverWidget::setTapCursor(std::optional<Qt::CursorShape> cursor)
{
    m_tapCursor = cursor;
    applyCursor();
}

void HoverWidget::setDisabledCursor(std::optional<Qt::CursorShape> cursor)
{
    m_disabledCursor = cursor;
    applyCursor();
}

// Picks the cursor for the current tap state. Where none is set for that state, the widget's own
// cursor is removed and the parent's shows through.
void HoverWidget::applyCursor()
{
    const std::optional<Qt::CursorShape> c = m_tapEnabled ? m_tapCursor : m_disabledCursor;
    if (c)
        setCursor(*c);
    else
        unsetCursor();
}

void HoverWidget::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // The flag may already be set, as a HoverLightContainer can start out highlighted; then the
    // first enter reports nothing. It is updated before hoverChanged(), so the handler sees the
    // new state.
    if (m_tracksHover && !m_hovered) {
        m_hovered = true;
        hoverChanged(true);
        update();
    }
}

void HoverWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Without hover tracking the flag keeps its value, which lets a widget hold one look wherever
    // the pointer is.
    if (m_tracksHover && m_hovered) {
        m_hovered = false;
        hoverChanged(false);
        update();
    }
}

// Accepting the press is what brings the release here. With taps off, the base handler ignores it
// and the parent gets the click.
void HoverWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_tapEnabled)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void HoverWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tapEnabled) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // With taps on, every release is consumed, but only a left one inside the bounds counts as a
    // tap, so dragging off cancels it. Accepting has to come before the signal, not after it.
    event->accept();
    // A slot may delete this widget: nothing runs after the signal.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

// An empty hook; subclasses override it to react to a change of the flag.
void HoverWidget::hoverChanged(bool) {}

// Turns taps on even without an action, since others may still listen to the signal. Each call
// with an action adds a connection, so a second call would run both actions on one tap.
void HoverWidget::takeTaps(std::function<void()> action)
{
    setTapEnabled(true);
    // Calling an empty std::function throws, so it is not connected.
    if (action)
        connect(this, &HoverWidget::tapped, this, std::move(action));
}

// A helper for subclasses; saving and restoring the painter keeps the caller's pen and brush as
// they were.
void HoverWidget::paintHoverFill(QPainter& p, qreal radius) const
{
    if (!isHovered())
        return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(SkinMgr::hoverColor());
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    p.restore();
}

// ---- HoverLightContainer -------------------------------------------------------------

HoverLightContainer::HoverLightContainer(QWidget* content, Options options, QWidget* parent)
    : HoverWidget(parent)
    , m_options(std::move(options))
    , m_content(content)
{
    // The starting look comes from the options. If the container is not connected to the mouse as
    // well, enter and leave never change the flag and that look stays.
    m_hovered = m_options.bShowHover;
    m_tracksHover = m_options.bIsMouseConnected;
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    // The margin lies outside the painted box and the padding inside it. With margin 4 and padding
    // 8 the content starts 12 px in, while the box is painted 4 px in.
    const QMargins inner = m_options.margin + m_options.padding;
    if (!m_options.message.isEmpty()) {
        m_tooltip = MyGlobal::getCommonTooltip(m_options.message, content, m_options.tooltipAligment);
        // The tooltip wraps the content and carries the padding itself, so the outer layout below
        // sets only the margin; otherwise the padding would count twice.
        m_tooltip->layout()->setContentsMargins(m_options.padding);
        m_tooltip->layout()->setAlignment(Qt::AlignCenter);
        layout->setContentsMargins(m_options.margin);
        layout->addWidget(m_tooltip);
    } else {
        layout->setContentsMargins(inner);
        if (content)
            layout->addWidget(content, 0, Qt::AlignCenter);
    }
    // The fixed size is that of the whole widget, so the painted box is smaller by the margins.
    if (m_options.width)
        setFixedWidth(*m_options.width);
    if (m_options.height)
        setFixedHeight(*m_options.height);
    setTapCursor(m_options.cursor);
    setTapEnabled(isClickable());
    // A container can be clickable only because of its hover or right-click handler, so tapped may
    // fire with no onTap set.
    connect(this, &HoverWidget::tapped, this, [this] {
        if (m_options.onTap)
            m_options.onTap();
    });
}

// Any one of the three handlers is enough, so a container with just onHover also takes presses and
// shows the tap cursor.
bool HoverLightContainer::isClickable() const
{
    return m_options.onTap || m_options.onHover || m_options.onSecondaryTapUp;
}

// The first match decides: a decoration, then the normal colour while not hovered, then the
// gradient, then the hover colour. Under a decoration, hovering therefore changes nothing in the
// fill.
QColor HoverLightContainer::currentFill() const
{
    if (m_options.decoration)
        return m_options.decoration->fill.resolve(SkinMgr::palette());
    if (!m_hovered)
        return m_options.normalColor.value_or(QColor(Qt::transparent));
    // The gradient is painted separately beforehand, and a solid fill would cover it.
    if (m_options.hoverGradient)
        return Qt::transparent;
    return m_options.hoverColor.value_or(SkinMgr::hoverColor());
}

bool HoverLightContainer::paintsGradient() const
{
    return !m_options.decoration && m_hovered && m_options.hoverGradient.has_value();
}

// A decoration's corners come first, then the four separate radii, then the single radius, where a
// negative value counts as 0.
std::array<qreal, 4> HoverLightContainer::cornerRadii() const
{
    if (m_options.decoration)
        return m_options.decoration->radii;
    if (m_options.borderRadiusGeometry)
        return *m_options.borderRadiusGeometry;
    const qreal r = m_options.borderRadius > 0 ? m_options.borderRadius : 0;
    return {r, r, r, r};
}

// A decoration replaces the whole look, border included. Otherwise a border is added only if its
// colour is at least partly visible.
BoxStyle HoverLightContainer::currentLook() const
{
    if (m_options.decoration)
        return *m_options.decoration;
    BoxStyle look;
    look.fill = currentFill();
    if (m_options.borderColor.alpha() > 0) {
        look.border = m_options.borderColor;
        look.borderWidth = m_options.borderWidth;
    }
    look.radii = cornerRadii();
    return look;
}

void HoverLightContainer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(m_options.margin));
    const BoxStyle look = currentLook();
    // The gradient goes down first, clipped to the shape of the box; paintBox() then adds the
    // border over it with a transparent fill. Both end points share the same x, so the colours run
    // from top to bottom.
    if (paintsGradient()) {
        QLinearGradient g(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
        g.setStops(*m_options.hoverGradient);
        p.fillPath(boxGeometry(box, look).fill, g);
    }
    paintBox(p, box, look);
}

void HoverLightContainer::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class emits tapped only for the left button, so the right one is handled here. Its
    // handler receives the screen position, not one relative to the widget.
    if (isTapEnabled() && event->button() == Qt::RightButton) {
        event->accept();
        if (rect().contains(event->position().toPoint()) && m_options.onSecondaryTapUp)
            m_options.onSecondaryTapUp(event->globalPosition().toPoint());
        return;
    }
    HoverWidget::mouseReleaseEvent(event);
}

void HoverLightContainer::hoverChanged(bool hovered)
{
    if (m_options.onHover)
        m_options.onHover(hovered);
}

// ---- TintedSvgIcon -------------------------------------------------------------------

TintedSvgIcon::TintedSvgIcon(QString svg, QColor color, QSize size, QWidget* parent)
    : QWidget(parent)
    , m_svg(std::move(svg))
    , m_color(color)
{
    setFixedSize(size);
    // Lets hover and clicks fall through to the widget that holds the icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TintedSvgIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // An invalid or fully transparent colour draws the asset in its own colours.
    const bool tinted = m_color.isValid() && m_color.alpha() > 0;
    SvgIcon::paint(p, m_svg, QRectF(rect()), tinted ? std::optional<QColor>(m_color) : std::nullopt);
}

// ---- HoverBtn ------------------------------------------------------------------------

HoverBtn::HoverBtn(QString text, QWidget* parent)
    : HoverWidget(parent)
    , m_text(std::move(text))
    , m_anim(new QVariantAnimation(this))
{
    // A tap flips the state, starts the arrow turning and then tells the owner. Half a turn, 180
    // degrees, stands for expanded and 0 for collapsed.
    takeTaps([this] {
        m_expanded = !m_expanded;
        animateTo(m_expanded ? 0.5 : 0.0);
        if (onExpandChanged)
            onExpandChanged(m_expanded);
    });
    m_anim->setDuration(200);
    m_anim->setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step stores the present angle, which paintEvent draws and animateTo() later
    // uses as its starting point.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turns = v.toReal();
        update();
    });
}

// The hovered arrow is the same in both skins; only the resting one differs.
QString HoverBtn::arrowAsset() const
{
    if (m_hovered)
        return QStringLiteral("assets/svg/svg_down_arrow.svg");
    return SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_arrow.svg") : QStringLiteral("assets/svg/svg_down_arrow01.svg");
}

// Adds up the text, a 2 px gap, the 16 px arrow and 8 px to spare, so a 40 px text asks for 66.
QSize HoverBtn::sizeHint() const
{
    const QFont f = FontTable::uiFont(14);
    return {textWidth(f, m_text) + 2 + 16 + 8, std::max(textHeight(f), 16) + 4};
}

// Starts from the current angle rather than an end position, so a tap in mid-turn reverses
// smoothly: an arrow at 0.3 turns goes back from 0.3 to 0.
void HoverBtn::animateTo(qreal turns)
{
    m_anim->stop();
    m_anim->setStartValue(m_turns);
    m_anim->setEndValue(turns);
    m_anim->start();
}

// Sets the state from code. Unlike a tap it does not call onExpandChanged, so an owner can set it
// from its own handler without a loop.
void HoverBtn::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    animateTo(expanded ? 0.5 : 0.0);
    update();
}

void HoverBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = FontTable::uiFont(14);
    p.setFont(f);
    p.setPen(m_hovered ? SkinMgr::primary() : SkinMgr::onSurfaceLow());
    const int tw = textWidth(f, m_text);
    // Centres text and arrow as one group: at width 66 with a 40 px text, it is 58 wide and starts
    // at 4.
    const int x0 = (width() - (tw + 2 + 16)) / 2;
    p.drawText(QRect(x0, 0, tw, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    const QRectF arrow(x0 + tw + 2, (height() - 16) / 2.0, 16, 16);
    p.save();
    // The painter rotates about its origin, so the origin is moved to the arrow's centre for the
    // turn and then back.
    p.translate(arrow.center());
    p.rotate(m_turns * 360.0);
    p.translate(-arrow.center());
    SvgIcon::paint(p, arrowAsset(), arrow);
    p.restore();
}

// ---- HoverText -----------------------------------------------------------------------

HoverText::HoverText(MyTextStyle normal, MyTextStyle hover, QString title, bool bHaseDecoration,
                     std::function<void()> onTap, QMargins padding, QWidget* parent)
    : HoverWidget(parent)
    , m_normal(normal)
    , m_hover(hover)
    , m_title(std::move(title))
    , m_decorated(bHaseDecoration)
    , m_onTap(std::move(onTap))
    , m_padding(padding)
{
    // The member is passed because the constructor parameter has already been moved from.
    takeTaps(m_onTap);
}

// Measured in the normal style alone, so hovering does not ask for another size; a hover text that
// turns out wider is shortened with an ellipsis when painted.
QSize HoverText::sizeHint() const
{
    const QFont f = m_normal.font();
    return {textWidth(f, m_title) + m_padding.left() + m_padding.right(), textHeight(f) + m_padding.top() + m_padding.bottom()};
}

void HoverText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The background appears only for a decorated text under the pointer; the change of text style
    // applies either way.
    if (m_decorated && m_hovered)
        paintBox(p, QRectF(rect()), boxlooks::hoverFill);
    const MyTextStyle& st = m_hovered ? m_hover : m_normal;
    p.setFont(st.font());
    p.setPen(st.colorOr(SkinMgr::onSurface()));
    const QRect r = rect().marginsRemoved(m_padding);
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(st.font()).elidedText(m_title, Qt::ElideRight, r.width()));
}

// ---- CustomTextButton ----------------------------------------------------------------

CustomTextButton::CustomTextButton(std::function<void()> onTap, QString text, MyTextStyle style, QMargins padding, QWidget* parent)
    : HoverWidget(parent)
    , m_onTap(std::move(onTap))
    , m_text(std::move(text))
    , m_style(style)
    , m_padding(padding)
{
    takeTaps(m_onTap);
}

// Covers the text and its padding. Hovering changes only colour and background, so one measurement
// serves both states.
QSize CustomTextButton::sizeHint() const
{
    const QFont f = m_style.font();
    return {textWidth(f, m_text) + m_padding.left() + m_padding.right(), textHeight(f) + m_padding.top() + m_padding.bottom()};
}

void CustomTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered)
        paintBox(p, QRectF(rect()), boxlooks::hoverFill);
    p.setFont(m_style.font());
    // Under the pointer the accent colour overrides the colour of the style.
    p.setPen(m_hovered ? SkinMgr::primary() : m_style.colorOr(SkinMgr::onSurface()));
    p.drawText(rect().marginsRemoved(m_padding), Qt::AlignCenter, m_text);
}

// ---- HoverSvgButton ------------------------------------------------------------------

HoverSvgButton::HoverSvgButton(Options options, QWidget* parent)
    : HoverWidget(parent)
    , m_o(std::move(options))
{
    // The order matters: takeTaps() turns taps on, and setSuccess() must come afterwards to turn
    // them off again for a button that starts in the success state.
    takeTaps(m_o.onTap);
    setSuccess(m_o.isSuccess);
}

void HoverSvgButton::setSuccess(bool s)
{
    m_o.isSuccess = s;
    // Success ignores taps and leaves the cursor to what lies beneath.
    setTapEnabled(!s);
    update();
}

// A selected button looks hovered at all times, but success overrides both.
bool HoverSvgButton::highlighted() const
{
    return !m_o.isSuccess && (m_hovered || m_o.isSelected);
}

void HoverSvgButton::hoverChanged(bool)
{
    // Hover is ignored while in the success state: the flag still follows the
    // pointer, but highlighted() never reads it then.
}

// Missing pictures fall back to the normal one, so the success and hover variants are optional.
QString HoverSvgButton::currentSvg() const
{
    if (m_o.isSuccess)
        return m_o.successSvg.isEmpty() ? m_o.svg : m_o.successSvg;
    return (highlighted() && !m_o.hoverSvg.isEmpty()) ? m_o.hoverSvg : m_o.svg;
}

// Without a success colour the normal one is used, never the hover colour.
QColor HoverSvgButton::currentTint() const
{
    if (m_o.isSuccess)
        return m_o.successColor.value_or(m_o.normalColor);
    return highlighted() ? m_o.hoverColor : m_o.normalColor;
}

QString HoverSvgButton::currentLabel() const
{
    if (m_o.isSuccess && !m_o.successLabel.isEmpty())
        return m_o.successLabel;
    return m_o.label;
}

// In the success state the style comes from the success style, then the normal label style, then a
// 12 px default in the normal icon colour. Otherwise the hover style applies while highlighted, if
// there is one.
MyTextStyle HoverSvgButton::currentLabelStyle() const
{
    if (m_o.isSuccess) {
        if (m_o.successLabelStyle) return *m_o.successLabelStyle;
        if (m_o.labelStyle) return *m_o.labelStyle;
        return MyTextStyle{12, 400, m_o.normalColor};
    }
    if (highlighted() && m_o.hoverLabelStyle)
        return *m_o.hoverLabelStyle;
    return m_o.labelStyle.value_or(MyTextStyle{});
}

// The label sits below the icon, so it adds to the height but widens the button only if it is the
// wider part: a 24 x 24 icon with a 30 x 15 label needs 30 x 39.
QSize HoverSvgButton::sizeHint() const
{
    QSize s = m_o.size;
    if (!currentLabel().isEmpty()) {
        const QFont f = currentLabelStyle().font();
        s.setWidth(std::max(s.width(), textWidth(f, currentLabel())));
        s.setHeight(s.height() + textHeight(f));
    }
    return s;
}

void HoverSvgButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString label = currentLabel();
    const MyTextStyle st = currentLabelStyle();
    const int labelH = label.isEmpty() ? 0 : textHeight(st.font());
    // Centres icon and label as one block: at height 60, a 24 px icon and a 16 px label leave 10
    // px above.
    const int top = (height() - m_o.size.height() - labelH) / 2;
    SvgIcon::paint(p, currentSvg(), QRectF((width() - m_o.size.width()) / 2.0, top, m_o.size.width(), m_o.size.height()), currentTint());
    if (!label.isEmpty()) {
        p.setFont(st.font());
        p.setPen(st.colorOr(SkinMgr::onSurface()));
        const QRect lr(0, top + m_o.size.height(), width(), labelH);
        p.drawText(lr, Qt::AlignCenter, QFontMetrics(st.font()).elidedText(label, Qt::ElideRight, width()));
    }
}

// ---- HoverableSvgIcon ----------------------------------------------------------------

HoverableSvgIcon::HoverableSvgIcon(Options options, QWidget* parent)
    : HoverWidget(parent)
    , m_o(std::move(options))
{
    // Done still takes taps; only the hand cursor goes.
    setTapCursor(m_o.bIsDone ? std::nullopt : std::optional<Qt::CursorShape>(Qt::PointingHandCursor));
    // Hands the action to the base class, which then emits and handles the taps.
    takeTaps(m_o.onTap);
    // A network picture is a child widget that draws itself. It and its overlay ignore the mouse,
    // so that hover and taps still reach this button.
    if (m_o.imageType == ImageType::network && !m_o.networkUrl.isEmpty()) {
        MyCachedNetworkImage::Options no;
        no.circle = true;
        m_network = new MyCachedNetworkImage(m_o.networkUrl, no, this);
        m_network->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (!m_o.networkOverlay.isEmpty()) {
            // The membership frame lies over the whole circle.
            m_overlay = MyImage::asset(m_o.networkOverlay, {}, this);
            m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
}

// A network picture without an address counts as no icon: it takes no room in the size hint, and
// the label moves into its place.
bool HoverableSvgIcon::showsIcon() const
{
    return m_o.imageType != ImageType::network || !m_o.networkUrl.isEmpty();
}

QString HoverableSvgIcon::currentImage() const
{
    switch (m_o.imageType) {
    case ImageType::svg:
        // The done picture comes before the hover picture, so a finished item does not change
        // shape under the pointer. Without one of its own, a close icon matching the skin is used.
        if (m_o.bIsDone) {
            if (!m_o.doneImage.isEmpty())
                return m_o.doneImage;
            return SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_close.svg") : QStringLiteral("assets/svg/svg_close.svg");
        }
        return highlighted() ? m_o.hoverImage : m_o.normalImage;
    case ImageType::asset:
        return highlighted() ? m_o.hoverImage : m_o.normalImage;
    // This type uses one picture for both states; paintEvent shows the difference through the
    // tint.
    case ImageType::svgColor:
        return m_o.hoverImage;
    case ImageType::network:
        return m_o.networkUrl;
    }
    return {};
}

// A vertical layout takes the wider of icon and label and adds their heights. A horizontal one
// adds the widths and both gaps: 4 + 16 + 6 + 40 gives 66.
QSize HoverableSvgIcon::sizeHint() const
{
    QSize icon = showsIcon() ? m_o.size : QSize(0, 0);
    // With neither icon nor label the size would be 0 x 0, so at least 1 x 1 is reported.
    if (m_o.label.isEmpty())
        return icon.expandedTo(QSize(1, 1));
    const QFont f = m_o.labelStyle.value_or(MyTextStyle{}).font();
    const int tw = textWidth(f, m_o.label);
    const int th = textHeight(f);
    if (m_o.direction == Qt::Vertical)
        return {std::max(icon.width(), tw), icon.height() + th};
    return {m_o.leadingGap + icon.width() + m_o.labelGap + tw, std::max(icon.height(), th)};
}

// Without a label, or with the label below, the icon is centred, together with that label. With a
// label beside it, the icon starts at the leading gap and is centred only in height.
QRect HoverableSvgIcon::iconRect() const
{
    if (m_o.direction == Qt::Vertical || m_o.label.isEmpty()) {
        const int labelH = m_o.label.isEmpty() ? 0 : textHeight(m_o.labelStyle.value_or(MyTextStyle{}).font());
        return QRect((width() - m_o.size.width()) / 2, (height() - m_o.size.height() - labelH) / 2, m_o.size.width(), m_o.size.height());
    }
    return QRect(m_o.leadingGap, (height() - m_o.size.height()) / 2, m_o.size.width(), m_o.size.height());
}

void HoverableSvgIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect ir = iconRect();
    switch (m_o.imageType) {
    case ImageType::svg:
        SvgIcon::paint(p, currentImage(), ir);
        break;
    case ImageType::svgColor:
        SvgIcon::paint(p, currentImage(), ir, highlighted() ? m_o.hoverTintColor.value_or(SkinMgr::primary()) : m_o.tintColor.value_or(SkinMgr::onSurfaceLow()));
        break;
    case ImageType::asset: {
        const QPixmap pm(SvgIcon::resourcePath(currentImage()));
        if (!pm.isNull()) {
            // Fits the picture into the icon area without distortion and centres it: a 40 x 20
            // image in a 20 x 20 area becomes 20 x 10. An image that fails to load is left out.
            const QSize s = pm.size().scaled(ir.size(), Qt::KeepAspectRatio);
            p.drawPixmap(QRect(ir.center() - QPoint(s.width() / 2, s.height() / 2), s), pm);
        }
        break;
    }
    // Nothing is drawn here; the child widgets are only moved to the icon's place, which depends
    // on the current size.
    case ImageType::network:
        if (m_network)
            m_network->setGeometry(ir);
        if (m_overlay)
            m_overlay->setGeometry(ir);
        break;
    }
    if (!m_o.label.isEmpty()) {
        MyTextStyle st = m_o.labelStyle.value_or(MyTextStyle{14, 400, QColor(Qt::black)});
        QColor color = st.colorOr(Qt::black);
        // The done look comes before hover: the label shrinks to 12 and takes the done colour even
        // under the pointer.
        if (m_o.bIsDone) {
            st.size = 12;
            color = m_o.doneLabelColor.value_or(SkinMgr::onSurfaceLower());
        } else if (m_hovered) {
            // Without a hover style the label keeps its size and weight and changes only its
            // colour, so its width stays the same.
            st = m_o.hoverLabelStyle.value_or(MyTextStyle{st.size, st.weight, SkinMgr::primary()});
            color = st.colorOr(SkinMgr::primary());
        }
        p.setFont(st.font());
        p.setPen(color);
        // QRect's bottom() and right() name the last pixel inside, so the label area starts one
        // pixel further on.
        QRect lr;
        if (m_o.direction == Qt::Vertical)
            lr = QRect(0, ir.bottom() + 1, width(), height() - ir.bottom() - 1);
        else
            lr = QRect(ir.right() + 1 + m_o.labelGap, 0, width() - ir.right() - 1 - m_o.labelGap, height());
        // With no icon shown, the label takes over its space; a horizontal label still keeps the
        // leading gap.
        if (!showsIcon())
            lr = m_o.direction == Qt::Vertical ? rect() : QRect(m_o.leadingGap, 0, width() - m_o.leadingGap, height());
        p.drawText(lr, (m_o.direction == Qt::Vertical ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter),
                   QFontMetrics(st.font()).elidedText(m_o.label, Qt::ElideRight, lr.width()));
    }
}

// ---- HoverableSelectableThemeSvgIcon -------------------------------------------------

HoverableSelectableThemeSvgIcon::HoverableSelectableThemeSvgIcon(QString lightSvg, QString darkSvg, QString selectedSvg,
                                                                 QSize size, bool isSelected, bool hoverEnabled,
                                                                 QString message, std::function<void()> onTap, QWidget* parent)
    : HoverWidget(parent)
    , m_light(std::move(lightSvg))
    , m_dark(std::move(darkSvg))
    , m_selectedSvg(std::move(selectedSvg))
    , m_size(size)
    , m_selected(isSelected)
    , m_hoverEnabled(hoverEnabled)
    , m_onTap(std::move(onTap))
{
    m_tracksHover = hoverEnabled;
    // The member is used as the parameter was moved into it. The message below becomes only the
    // accessible name, so no tooltip is set from it here.
    takeTaps(m_onTap);
    setFixedSize(size);
    if (!message.isEmpty())
        setAccessibleName(message);
}

void HoverableSelectableThemeSvgIcon::setHoverEnabled(bool enabled)
{
    m_hoverEnabled = enabled;
    m_tracksHover = enabled;
    // With tracking off the leave event no longer clears the flag, so it is reset here; otherwise
    // the icon would come back highlighted when hover is enabled again.
    if (!enabled && m_hovered) {
        m_hovered = false;
        update();
    }
}

// Selection and hover share one picture in both skins; only the resting picture follows the light
// or dark skin.
QString HoverableSelectableThemeSvgIcon::currentSvg() const
{
    if (m_selected || (m_hoverEnabled && m_hovered))
        return m_selectedSvg;
    return SkinMgr::isDark() ? m_dark : m_light;
}

// Nothing to do here: the base class already requests the repaint, and currentSvg() reads the
// flag.
void HoverableSelectableThemeSvgIcon::hoverChanged(bool) {}

void HoverableSelectableThemeSvgIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    SvgIcon::paint(p, currentSvg(), QRectF(rect()));
}

} // namespace app
