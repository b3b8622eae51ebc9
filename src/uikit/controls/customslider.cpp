/*
 * Two painted sliders that turn a pointer x into a value through sliderrules and share one knob
 * painter. Mouse events lead to updateValueByDx, which stores the value and repaints. CustomSlider
 * emits `changed` whenever the stop differs from the last one, also in mid-drag. CustomSlider2
 * stays silent while it is dragged and reports at the press and at the end of the drag. Both place
 * the knob from m_value.
 */
#include "uikit/controls/customslider.h"

#include "uikit/controls/controlrules.h"
#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

namespace app {
namespace {

constexpr double kThumbRadius = 10;
// Faint, yet enough to lift the light skin's white knob off a white panel.
constexpr int kThumbShadowAlpha = 0x40;

// The knob over its shadow: the knob's disc grown by `spread`, its edge softened over `blur`.
void drawThumb(QPainter& p, QPointF centre, double border, double blur, double spread)
{
    const SkinPalette& k = SkinMgr::palette();
    // With blur 2 and spread 0 the shadow keeps its full strength up to radius 8 and fades out at
    // 12, so the middle stop sits at 8/12 = 0.67. The floor of 0 keeps that stop within the
    // gradient's 0..1 range when the blur is large.
    const double outer = kThumbRadius + spread + blur;
    const double inner = std::max(0.0, kThumbRadius + spread - blur);
    QRadialGradient shadow(centre, outer);
    shadow.setColorAt(0, QColor(0, 0, 0, kThumbShadowAlpha));
    shadow.setColorAt(inner / outer, QColor(0, 0, 0, kThumbShadowAlpha));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(centre, outer, outer);
    p.setPen(QPen(k.surface, border));
    p.setBrush(k.onPrimary);
    // The pen straddles the outline, so the radius gives up half the border: 9.25 + 0.75 keeps a
    // 1.5 px border within radius 10.
    p.drawEllipse(centre, kThumbRadius - border / 2, kThumbRadius - border / 2);
}

} // namespace

CustomSlider::CustomSlider(QStringList labels, int value, QWidget* parent)
    : QWidget(parent), m_labels(std::move(labels)), m_value(std::clamp(value, 0, 2))
{
    setFixedHeight(80);
    setMinimumWidth(160);
    SkinMgr::follow(this, [this] { update(); });
}

// x is a position, not a distance moved. m_value is set before the signal, so a listener that
// reads value() gets the new stop.
void CustomSlider::updateValueByDx(double x)
{
    const int stop = sliderrules::stopForX(x, width());
    if (stop == m_value)
        return;
    m_value = stop;
    update();
    emit changed(stop);
}

void CustomSlider::mousePressEvent(QMouseEvent* e)
{
    updateValueByDx(e->position().x());
    // Presses also reach what lies behind the box.
    e->ignore();
}

void CustomSlider::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton)
        updateValueByDx(e->position().x());
}

void CustomSlider::paintEvent(QPaintEvent*)
{
    const SkinPalette& k = SkinMgr::palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double y = height() / 2.0;
    p.setPen(QPen(k.outLine, 1));
    // The track with its two outer pieces of 30 on each side runs edge to edge.
    p.drawLine(QPointF(0, y), QPointF(w, y));
    QFont f = font();
    f.setPixelSize(15);
    p.setFont(f);
    const QFontMetricsF fm(f);
    for (int i = 0; i < 3; ++i) {
        const double x = sliderrules::stopCentreX(i, w);
        p.setPen(QPen(k.outLine, 1));
        p.drawLine(QPointF(x, y - 8), QPointF(x, y));
        // value(i) gives an empty string when there are fewer than three labels.
        const QString label = m_labels.value(i);
        const double tw = fm.horizontalAdvance(label);
        p.setPen(k.onSurface);
        p.drawText(QRectF(x - tw / 2, 0, tw + 1, fm.height()), Qt::AlignCenter, label);
    }
    // The centre, 39.5, is a constant that meets the track at y = 40 only because the height is
    // fixed at 80.
    drawThumb(p, QPointF(sliderrules::stopCentreX(m_value, w), 29.5 + kThumbRadius), 1, 2, 0);
}

// The upper end is at least min + 1, so 5..5 becomes 5..6 and the clamp gets an ordered range.
// m_max is declared before m_value and is therefore ready for it.
CustomSlider2::CustomSlider2(int min, int max, int value, QWidget* parent)
    : QWidget(parent), m_min(min), m_max(std::max(max, min + 1)), m_value(std::clamp(value, min, m_max))
{
    setFixedHeight(70);
    setMinimumWidth(100);
    SkinMgr::follow(this, [this] { update(); });
}

void CustomSlider2::setValue(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void CustomSlider2::updateValueByDx(double x)
{
    m_value = sliderrules::valueForX(x, width(), m_min, m_max);
    update();
}

void CustomSlider2::press(double x)
{
    updateValueByDx(x);
    emit changed(m_value);
}

void CustomSlider2::dragTo(double x)
{
    m_dragging = true;
    updateValueByDx(x);
}

void CustomSlider2::endDrag()
{
    // press() has already reported a press without a move. Press at 3, drag to 7 and release give
    // changed(3), then changed(7).
    if (!m_dragging)
        return;
    m_dragging = false;
    emit changed(m_value);
}

void CustomSlider2::mousePressEvent(QMouseEvent* e) { press(e->position().x()); }

void CustomSlider2::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton)
        dragTo(e->position().x());
}

void CustomSlider2::mouseReleaseEvent(QMouseEvent*) { endDrag(); }

void CustomSlider2::paintEvent(QPaintEvent*)
{
    const SkinPalette& k = SkinMgr::palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double y = height() / 2.0;
    p.setPen(QPen(k.outLine, 1));
    p.drawLine(QPointF(sliderrules::kRangeMargin, y), QPointF(w - sliderrules::kRangeMargin, y));
    const double cx = sliderrules::thumbCentreX(m_value, w, m_min, m_max);
    // Snaps the knob to whole pixels: cx 37.3 gives left 27 and a centre of 37.
    const double left = std::round(cx - kThumbRadius);
    drawThumb(p, QPointF(left + kThumbRadius, 24 + kThumbRadius), 1.5, 1, 0.5);
}

} // namespace app
