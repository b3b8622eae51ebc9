/*
 * Turns the chart's text and paint descriptions into Qt fonts, pens and brushes. A font request
 * first registers the family substitutions, then picks real families, size and weight. Colour and
 * line height are no part of the QFont, so the drawing code has to apply them itself.
 */
#include "candlegraph/util/textstyle.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace candlegraph {

namespace {

const QStringList& chartFamilySubstitutes()
{
    static const QStringList subs{QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")};
    return subs;
}

bool isChartFamily(const QString& family)
{
    return family == QLatin1String(ChartFonts::kScaleFamily) || family == QLatin1String(ChartFonts::kNumberFamily);
}

} // namespace

void ChartFonts::install()
{
    // The static initialiser runs once per process, even with several threads, so repeated calls
    // don't add the substitutes again.
    static const bool done = [] {
        QFont::insertSubstitutions(QString::fromLatin1(kScaleFamily), chartFamilySubstitutes());
        QFont::insertSubstitutions(QString::fromLatin1(kNumberFamily), chartFamilySubstitutes());
        return true;
    }();
    (void)done;
}

QFont TextStyle::font() const
{
    ChartFonts::install();
    QFont f;
    // The chart's own names are never installed: asking for the fonts they stand for spares
    // the font database a failed lookup and a sort of every installed font per name.
    if (isChartFamily(fontFamily))
        f.setFamilies(chartFamilySubstitutes());
    else if (!fontFamily.isEmpty())
        f.setFamily(fontFamily);
    // Qt takes only whole pixel sizes above zero: 13.5 becomes 14, and 0.3 is raised to 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
    if (bold)
        f.setWeight(QFont::DemiBold);
    return f;
}

TextStyle TextStyle::withSize(double size) const
{
    TextStyle s = *this;
    s.fontSize = size;
    return s;
}

TextStyle TextStyle::withColor(const QColor& c) const
{
    TextStyle s = *this;
    s.color = c;
    return s;
}

PaintStyle PaintStyle::stroke(const QColor& color, double width)
{
    PaintStyle p;
    p.kind = Kind::stroke;
    p.color = color;
    p.strokeWidth = width;
    return p;
}

QPen PaintStyle::pen() const
{
    // pen and brush exclude each other: a fill has no outline and a stroke no filling.
    if (kind == Kind::fill)
        return QPen(Qt::NoPen);
    QPen pen(color);
    pen.setWidthF(strokeWidth);
    pen.setCapStyle(cap);
    pen.setJoinStyle(join);
    return pen;
}

QBrush PaintStyle::brush() const { return kind == Kind::fill ? QBrush(color) : QBrush(Qt::NoBrush); }

} // namespace candlegraph
