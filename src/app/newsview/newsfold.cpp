#include "app/newsview/newsfold.h"

#include <QTextLayout>

namespace app::newsfold {

namespace {
int g_layouts = 0;

QString hardBreaks(QString text)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Lays `text` (with an optional tail in another font) out at `width`; stops after `stopAfter`
// lines when positive.
LineStats layOut(const QString& text, const QFont& font, qreal width, int stopAfter, const QString& tail = {},
                 const QFont& tailFont = {})
{
    ++g_layouts;
    QTextLayout layout(hardBreaks(text + tail), font);
    if (!tail.isEmpty()) {
        QTextLayout::FormatRange r;
        r.start = int(text.size());
        r.length = int(tail.size());
        r.format.setFont(tailFont);
        layout.setFormats({r});
    }
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    LineStats out;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(width, 1));
        ++out.lines;
        out.lastLineWidth = line.naturalTextWidth();
        if (stopAfter > 0 && out.lines > stopAfter)
            break;
    }
    layout.endLayout();
    return out;
}
} // namespace

LineStats measure(const QString& text, const QFont& font, qreal width) { return layOut(text, font, width, 0); }

bool overflows(const QString& text, const QFont& font, qreal width, int maxLines, const QString& tail,
               const QFont& tailFont)
{
    return layOut(text, font, width, maxLines, tail, tailFont).lines > maxLines;
}

bool isLongContent(const QString& text, const QFont& font, qreal width)
{
    const LineStats s = measure(text, font, width);
    return s.lines > 6 || (s.lines == 6 && s.lastLineWidth >= 0.9 * width);
}

int fontNum(const QString& text, const QFont& font, const QString& expandLabel, const QFont& expandFont, int maxLines,
            qreal width)
{
    int fit = 0;
    int step = 1;
    const QString dots = QStringLiteral("...");
    for (;;) {
        const int c = fit + step;
        const bool over = c > text.size()
            || overflows(text.left(c) + dots, font, width, maxLines, expandLabel, expandFont);
        if (over) {
            if (step == 1)
                break;
            step /= 2;
        } else {
            fit = c;
            step *= 2;
        }
    }
    if (fit > 0 && fit < text.size() && text.at(fit - 1).isHighSurrogate())
        --fit;
    return fit;
}

int layoutCount() { return g_layouts; }
void resetLayoutCount() { g_layouts = 0; }

} // namespace app::newsfold
