#include "app/newsview/newsrowparts.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace app::newsrow {

QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QString richEscape(const QString& text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

QVBoxLayout* column(QWidget* w, int spacing)
{
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wrap)
{
    QLabel* l = wrap ? new RowText(text, parent) : new QLabel(text, parent);
    l->setFont(font);
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

int adaptiveTitleWeight(const QWidget* w)
{
    return (w ? w->devicePixelRatioF() : 1.0) >= 1.5 ? 900 : 700;
}

RowText::RowText(QWidget* parent) : QLabel(parent) {}

RowText::RowText(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void RowText::setRowWidth(int width)
{
    if (width == m_rowWidth)
        return;
    m_rowWidth = width;
    updateGeometry();
}

int RowText::heightForWidth(int width) const
{
    // What the label's height depends on besides the width: its text, font, margins and
    // wrapping (the frame and indent are not set on row texts).
    const QString t = text();
    const QFont f = font();
    const QMargins margins = contentsMargins();
    const bool wrap = wordWrap();
    for (const Height& h : m_heights)
        if (h.width == width && h.wrap == wrap && h.margins == margins && h.text == t && h.font == f)
            return h.height;
    Height& slot = m_heights[size_t(m_nextHeight)];
    m_nextHeight = (m_nextHeight + 1) % int(m_heights.size());
    slot = {t, f, margins, wrap, width, QLabel::heightForWidth(width)};
    return slot.height;
}

QSize RowText::sizeHint() const
{
    if (!wordWrap() || m_rowWidth <= 0)
        return QLabel::sizeHint();
    return {m_rowWidth, heightForWidth(m_rowWidth)};
}

QSize RowText::minimumSizeHint() const
{
    if (!wordWrap() || m_rowWidth <= 0)
        return QLabel::minimumSizeHint();
    // A word (a CJK character) wide and a line high, as a wrapped label's least size.
    const QMargins m = contentsMargins();
    const int line = fontMetrics().height();
    return {std::min(m_rowWidth, line + m.left() + m.right()), std::min(heightForWidth(m_rowWidth), line + m.top() + m.bottom())};
}

} // namespace app::newsrow
