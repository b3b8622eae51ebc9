/*
 * Paints a short text centred in a rounded box whose size follows the scale and not the text. With
 * blank text nothing is painted and boxRect() is empty, but the widget keeps its size. Mouse
 * events pass through to what lies beneath.
 */
#include "uikit/controls/mybadgenumview.h"

#include "uikit/fonttable.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace app {

MyBadgeNumView::MyBadgeNumView(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void MyBadgeNumView::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void MyBadgeNumView::setScale(double scale)
{
    m_scale = scale;
    setFixedSize(sizeHint());
    update();
}

QSize MyBadgeNumView::sizeHint() const
{
    // Rounded up so that a fractional box is not cut off: a side of 22.5 takes 23 pixels.
    return {int(std::ceil(kWidth * m_scale)), int(std::ceil(kHeight * m_scale))};
}

QRectF MyBadgeNumView::boxRect() const
{
    if (isBlank())
        return {};
    return {0, 0, kWidth * m_scale, kHeight * m_scale};
}

void MyBadgeNumView::paintEvent(QPaintEvent*)
{
    if (isBlank())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling the painter lets the corner radius and font size below stay in unscaled units.
    p.scale(m_scale, m_scale);
    const QRectF box(0, 0, kWidth, kHeight);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, QColor::fromRgba(kFill));
    p.setPen(Qt::white);
    p.setFont(FontTable::uiFont(10, 400));
    p.drawText(box, Qt::AlignCenter, m_text);
}

} // namespace app
