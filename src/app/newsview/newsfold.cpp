#include "app/newsview/newsfold.h"

#include <QFontMetricsF>
#include <QHash>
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

namespace {
// The doubling and halving search over the prefix length: the reference answer, and what a
// fold falls back to when the one-layout reading does not settle it.
int searchFit(const QString& text, const QFont& font, const QString& expandLabel, const QFont& expandFont, int maxLines,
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
    return fit;
}

// The prefix that fills the last kept line up to the room the tail needs, read from one
// layout of the whole text.
int estimateFit(const QString& text, const QFont& font, const QString& expandLabel, const QFont& expandFont,
                int maxLines, qreal width)
{
    ++g_layouts;
    QTextLayout layout(hardBreaks(text), font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    const qreal lineWidth = std::max<qreal>(width, 1);
    layout.beginLayout();
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
    }
    layout.endLayout();
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    const qreal room = lineWidth - QFontMetricsF(font).horizontalAdvance(QStringLiteral("..."))
        - QFontMetricsF(expandFont).horizontalAdvance(expandLabel);
    int c = last.textStart() + last.textLength();
    while (c > last.textStart() && last.cursorToX(c) > room)
        --c;
    return std::min(c, int(text.size()));
}

struct FoldKey {
    QString text, fontKey, label, labelFontKey;
    int maxLines;
    qreal width;
    bool operator==(const FoldKey&) const = default;
};

size_t qHash(const FoldKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.fontKey, k.label, k.labelFontKey, k.maxLines, k.width);
}
} // namespace

int fontNum(const QString& text, const QFont& font, const QString& expandLabel, const QFont& expandFont, int maxLines,
            qreal width)
{
    // A list scrolled back and forth folds the same texts at the same width again and again.
    thread_local QHash<FoldKey, int> cache;
    FoldKey key{text, font.key(), expandLabel, expandFont.key(), maxLines, width};
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;

    const QString dots = QStringLiteral("...");
    auto fits = [&](int c) {
        return c <= text.size() && !overflows(text.left(c) + dots, font, width, maxLines, expandLabel, expandFont);
    };
    // The fit is where a prefix fits and one unit more does not; the estimate is normally
    // on it or a unit or two off. Further off (a long word cut by the fold), the search decides.
    constexpr int kNear = 3;
    int fit = estimateFit(text, font, expandLabel, expandFont, maxLines, width);
    bool settled = false;
    if (fit == 0 || fits(fit)) {
        for (int i = 0; i < kNear && !settled; ++i) {
            if (fits(fit + 1))
                ++fit;
            else
                settled = true;
        }
    } else {
        for (int i = 0; i < kNear && !settled; ++i) {
            --fit;
            settled = fit == 0 || fits(fit);
        }
    }
    if (!settled)
        fit = searchFit(text, font, expandLabel, expandFont, maxLines, width);
    if (fit > 0 && fit < text.size() && text.at(fit - 1).isHighSurrogate())
        --fit;
    if (cache.size() > 4096)
        cache.clear();
    cache.insert(std::move(key), fit);
    return fit;
}

int layoutCount() { return g_layouts; }
void resetLayoutCount() { g_layouts = 0; }

} // namespace app::newsfold
