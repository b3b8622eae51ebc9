/*
 * Paints the chart controls' button and icons and turns wheel movement into sideways scrolling.
 * The button asks its look function for colours and font on each paint, so after a skin change a
 * repaint is enough. The function is called unchecked and must not be empty.
 */
#include "app/chart/chartcontrolkit.h"

#include "corekit/coreassert.h"
#include "uikit/fonttable.h"
#include "uikit/svgicon.h"

#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace app::chart {

ChartTextButton::ChartTextButton(QString text, LookFn look, std::function<void()> onTap, QWidget* parent)
    : HoverWidget(parent), m_text(std::move(text)), m_look(std::move(look)), m_onTap(std::move(onTap))
{
    takeTaps([this] { tap(); });
}

void ChartTextButton::setText(const QString& text)
{
    m_text = text;
    update();
}

void ChartTextButton::tap()
{
    if (m_onTap)
        m_onTap();
}

void ChartTextButton::paintEvent(QPaintEvent*)
{
    const Look l = m_look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor bg = l.background;
    // Hover scales the fill's own alpha: a fill at 0.5 with hoverOpacity 0.8 is drawn at 0.4.
    if (isHovered())
        bg.setAlphaF(bg.alphaF() * l.hoverOpacity);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(rect()), l.radius, l.radius);
    p.setPen(l.text);
    p.setFont(l.font);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

void paintIcon(QPainter& p, const QString& path, const QRectF& rect, std::optional<QColor> tint)
{
    if (path.isEmpty())
        return;
    CORE_ASSERT(SvgIcon::exists(path), return);
    if (path.endsWith(QLatin1String(".svg"))) {
        SvgIcon::paint(p, path, rect, tint);
        return;
    }
    QImage img = QImage(SvgIcon::resourcePath(path)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // SourceIn keeps the picture's alpha and replaces its colour, so soft edges survive the tint.
    if (tint) {
        QPainter ip(&img);
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(img.rect(), *tint);
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect, img);
    p.restore();
}

QFont digitFont(double px, int weight) { return FontTable::digitFont(px, weight); }
QFont uiFont(double px, int weight) { return FontTable::uiFont(px, weight); }

void wheelScrollsSideways(QScrollArea* area, QWheelEvent* event)
{
    QScrollBar* bar = area->horizontalScrollBar();
    const QPoint d = event->angleDelta();
    const int delta = d.x() != 0 ? d.x() : d.y();
    if (bar->maximum() <= 0 || delta == 0) {
        event->ignore();
        return;
    }
    // Multiplying before dividing keeps small deltas from rounding to zero too early. With a delta
    // of 120 and a single step of 20 the bar moves 120 * 20 / 40 = 60; a positive delta lowers the
    // value.
    bar->setValue(bar->value() - delta * bar->singleStep() / 40);
    event->accept();
}

} // namespace app::chart
