/*
 * Measures and paints the wallpaper's wrapped texts. A text is first measured into a
 * PaperTextPainter, which fixes its size, and is then laid out again when painted, using the same
 * font and wrap width. Measuring goes through a replaceable metrics object, while painting always
 * uses QTextLayout.
 */
#include "app/wallpaper/papertext.h"

#include "app/wallpaper/papercanvas.h"
#include "uikit/fonttable.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace app {
namespace {

// Wraps text at maxWidth; calls line(i, line) for each line once laid out.
template <typename Fn>
void layOutPaperText(QTextLayout& layout, double maxWidth, Fn&& line)
{
    QTextOption option;
    // Breaks at word boundaries where possible, but inside a word that is wider than the line, so
    // long unbroken text still wraps.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine l = layout.createLine();
        // An invalid line means the text is used up. Each valid line needs its width set before
        // the callback, because that is what decides where it breaks and how wide it is.
        if (!l.isValid())
            break;
        l.setLineWidth(std::max(0.0, maxWidth));
        line(i, l);
    }
    layout.endLayout();
}

class QtPaperTextMetrics final : public PaperTextMetrics {
public:
    QSizeF measure(const QString& text, const PaperTextStyle& style, double maxWidth) const override
    {
        QTextLayout layout(text, style.font());
        double width = 0;
        double ownHeight = 0;
        int lines = 0;
        layOutPaperText(layout, maxWidth, [&](int, QTextLine& l) {
            width = std::max(width, l.naturalTextWidth());
            ownHeight += l.height();
            ++lines;
        });
        // A style height replaces the font's own line height: three lines at size 15 and height
        // 1.2 measure 3 × 1.2 × 15 = 54.
        const double height = style.height > 0 ? lines * style.height * style.fontSize : ownHeight;
        return {width, height};
    }
};

const QtPaperTextMetrics kQtMetrics;
const PaperTextMetrics* g_paperMetrics = &kQtMetrics;

void paintPaperText(PaperCanvasData& canvas, const PaperTextPainter& p, QPointF offset)
{
    QTextLayout layout(p.text, p.style.font());
    const double lineBox = p.style.fontSize * p.style.height;
    double y = 0;
    layOutPaperText(layout, p.maxWidth, [&](int, QTextLine& l) {
        // Lines are aligned within the measured width, not maxWidth. In a block 100 wide, a line
        // of 60 starts at 40 when right-aligned and at 20 when centred.
        double x = 0;
        if (p.align & Qt::AlignRight)
            x = p.width - l.naturalTextWidth();
        else if (p.align & Qt::AlignHCenter)
            x = (p.width - l.naturalTextWidth()) / 2;
        if (lineBox > 0) {
            // The line box's extra room is shared above and below in the font's proportion.
            const double ad = l.ascent() + l.descent();
            // With ascent 15, descent 5 and a line box of 24, the scaled ascent is 18 and the line
            // moves down 3. A box smaller than the font gives a negative shift, so the line moves
            // up.
            const double ascent = ad > 0 ? l.ascent() * lineBox / ad : l.ascent();
            l.setPosition(QPointF(x, y + ascent - l.ascent()));
            y += lineBox;
        } else {
            l.setPosition(QPointF(x, y));
            y += l.height();
        }
    });
    QPainter& painter = canvas.painter();
    // Saving and restoring keeps the text's pen from leaking into later drawing on the shared
    // painter.
    painter.save();
    painter.setPen(p.style.color);
    layout.draw(&painter, offset);
    painter.restore();
    // The record takes the offset as painted, so texts from paintHighQualityText appear with their
    // rounded position.
    if (canvas.record)
        canvas.record->texts.push_back({p.text, offset, QSizeF(p.width, p.height), p.style.color, p.style.fontSize,
                                        p.style.fontWeight});
}

} // namespace

QColor paperColourAt(const QColor& colour, double opacity)
{
    QColor c = colour;
    // Clamping comes first, so an opacity outside 0 to 1 cannot give an invalid alpha; 0.5 gives
    // 127.5, which rounds to 128. Any alpha the colour already had is discarded.
    c.setAlpha(static_cast<int>(std::lround(255 * std::clamp(opacity, 0.0, 1.0))));
    return c;
}

QFont PaperTextStyle::font() const
{
    QFont f = FontTable::uiFont(fontSize, fontWeight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setWordSpacing(wordSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

PaperTextStyle PaperTextStyle::withSize(double size) const
{
    PaperTextStyle s = *this;
    s.fontSize = size;
    return s;
}

PaperTextStyle PaperTextStyle::withColour(const QColor& c) const
{
    PaperTextStyle s = *this;
    s.color = c;
    return s;
}

PaperTextPainter TextRenderer::createHighQualityTextPainter(const QString& text, const PaperTextStyle& style,
                                                            double maxWidth, Qt::Alignment textAlign)
{
    const QSizeF size = metrics().measure(text, style, maxWidth);
    // The natural width can exceed the wrap width, for instance when one glyph is wider than the
    // line, so it is capped for alignment.
    return {text, style, maxWidth, textAlign, std::min(size.width(), std::max(0.0, maxWidth)), size.height()};
}

void TextRenderer::paintHighQualityText(PaperCanvasData& canvas, const PaperTextPainter& painter, QPointF offset)
{
    paintPaperText(canvas, painter, QPointF(std::round(offset.x()), std::round(offset.y())));
}

void TextRenderer::paintTextAt(PaperCanvasData& canvas, const PaperTextPainter& painter, QPointF offset)
{
    paintPaperText(canvas, painter, offset);
}

double TextRenderer::getTextHeight(const QString& text, const PaperTextStyle& style, double maxWidth)
{
    return createHighQualityTextPainter(text, style, maxWidth).height;
}

const PaperTextMetrics& TextRenderer::metrics() { return *g_paperMetrics; }

// The pointer is kept without ownership: a substitute must outlive its use, and the global is
// shared by all callers.
void TextRenderer::setMetrics(const PaperTextMetrics* metrics) { g_paperMetrics = metrics ? metrics : &kQtMetrics; }

} // namespace app
