#include "candlegraph/util/textstyle.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace candlegraph {

void ChartFonts::install()
{
    static const bool done = [] {
        const QStringList subs{QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")};
        QFont::insertSubstitutions(QString::fromLatin1(kScaleFamily), subs);
        QFont::insertSubstitutions(QString::fromLatin1(kNumberFamily), subs);
        return true;
    }();
    (void)done;
}

QFont TextStyle::font() const
{
    ChartFonts::install();
    QFont f;
    if (!fontFamily.isEmpty())
        f.setFamily(fontFamily);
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
