/*
 * Draws a single line that is shortened to the current width on each paint, while the size hint
 * reports the room the full text needs.
 */
#include "uikit/widgets/onelinetext.h"

#include "uikit/skinmgr.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace app {

OneLineText::OneLineText(QString text, MyTextStyle style, std::function<QColor()> color, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_style(style)
    , m_color(std::move(color))
{
    // Set on the widget so that measuring, eliding and painting share one font.
    setFont(m_style.font());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    SkinMgr::follow(this, [this] { update(); });
}

void OneLineText::setText(const QString& text)
{
    m_text = text;
    // The hint depends on the text, so the layout has to ask again.
    updateGeometry();
    update();
}

void OneLineText::setAlignment(Qt::Alignment horizontal)
{
    // Vertical flags are dropped because painting adds its own vertical centring.
    m_align = horizontal & Qt::AlignHorizontal_Mask;
    update();
}

QString OneLineText::shownText() const { return fontMetrics().elidedText(m_text, Qt::ElideRight, width()); }

// Rounded up: a hint a fraction short of the text's width would cut it at its own size.
QSize OneLineText::sizeHint() const
{
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))), fontMetrics().height()};
}

// Zero width lets a layout squeeze the line, which then elides.
QSize OneLineText::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void OneLineText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    // The style's colour wins, then the callback, then onSurface.
    p.setPen(m_style.colorOr(m_color ? m_color() : SkinMgr::onSurface()));
    p.drawText(rect(), int(Qt::AlignVCenter | m_align), shownText());
}

} // namespace app
