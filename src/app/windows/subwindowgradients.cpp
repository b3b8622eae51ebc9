/*
 * Builds the colours of the float window's page and news cards as lists of colours and stops.
 * subWindowNewsCardStyleOf picks a style for an item, cardFill and cardBorder turn it and the dark
 * flag into a gradient with the opacity already in the alphas, and over lays the result across a
 * rectangle. Nothing is stored between calls, so a new theme or opacity means building the
 * gradient again.
 */
#include "app/windows/subwindowgradients.h"

#include <algorithm>
#include <cmath>

namespace app {

SubWindowNewsCardStyle subWindowNewsCardStyleOf(const NewsModel& item)
{
    // Tested first, so a VIP item with important = 2 still gets vip.
    if (item.newsType == NewsType::eVpiLock || item.isVip)
        return SubWindowNewsCardStyle::vip;
    if (item.important >= 1)
        return SubWindowNewsCardStyle::important;
    return SubWindowNewsCardStyle::normal;
}

QLinearGradient SubWindowGradient::over(const QRectF& r) const
{
    // The end points are corners of r itself, so the result has to be made again when the
    // rectangle moves or is resized. A colour without a stop, or a stop without a colour, is left
    // out.
    QLinearGradient g(r.topRight(), horizontal ? r.topLeft() : r.bottomLeft());
    for (qsizetype i = 0; i < colors.size() && i < stops.size(); ++i)
        g.setColorAt(stops.at(i), colors.at(i));
    return g;
}

namespace subwindowgradients {
namespace {

// fromRgba keeps the top byte as alpha; the QColor constructor that takes a QRgb would ignore it.
QColor argb(quint32 v) { return QColor::fromRgba(v); }

SubWindowGradient make(std::initializer_list<quint32> colors, std::initializer_list<double> stops)
{
    SubWindowGradient g;
    for (quint32 c : colors)
        g.colors << argb(c);
    for (double s : stops)
        g.stops << s;
    return g;
}

} // namespace

QColor applyOpacityFactor(const QColor& c, double factor)
{
    QColor out = c;
    // 255 × 0.5 = 127.5 becomes 128. The clamp comes before the use as alpha, so a factor above 1
    // gives at most 255.
    const double a = std::round(c.alpha() * factor); // halves away from zero
    out.setAlpha(static_cast<int>(std::clamp(a, 0.0, 255.0)));
    return out;
}

SubWindowGradient applyOpacityToGradient(SubWindowGradient g, double factor)
{
    // g is a copy, so the caller's gradient keeps its alphas. Factors compound: 0.5 applied twice
    // takes 255 to 128 and then to 64.
    for (QColor& c : g.colors)
        c = applyOpacityFactor(c, factor);
    return g;
}

double borderOpacityMultiplierFromBgOpacity(double backgroundOpacity)
{
    const double b = std::clamp(backgroundOpacity, 0.0, 1.0);
    // For an opacity of 0.65, t = 0.35 / 0.7 = 0.5 and the result is 0.87.
    const double t = std::clamp((b - 0.3) / 0.7, 0.0, 1.0);
    return 0.74 + (1.0 - 0.74) * t;
}

SubWindowGradient pageBackground(bool dark, double opacity)
{
    // The light stops begin at 0.03; before that point Qt's default pad spread continues the first
    // colour.
    const SubWindowGradient g = dark ? make({0xFF090909, 0xFF232D4D, 0xFF0B0B0F}, {0.0, 0.33, 1.0})
                                     : make({0xFFFFFFFF, 0xFFE9F5FE, 0xFFE7F4F9, 0xFFE8F4F9, 0xFFC3D7EC, 0xFFFFFFFF},
                                            {0.03, 0.09, 0.27, 0.48, 0.83, 1.0});
    return applyOpacityToGradient(g, std::clamp(opacity, 0.0, 1.0));
}

SubWindowGradient cardFill(bool dark, SubWindowNewsCardStyle style, double multiplier)
{
    SubWindowGradient g;
    switch (style) {
    case SubWindowNewsCardStyle::vip:
        g = dark ? make({0xFF8A7346, 0xFF120D05, 0xFF2F2B25}, {0.02, 0.43, 1.0})
                 : make({0xFFFFFAEC, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFAEF}, {0.0, 0.34, 0.74, 1.0});
        break;
    case SubWindowNewsCardStyle::important:
        g = dark ? make({0xFF702026, 0xFF462826, 0xFF191414, 0xFF191414, 0xFF362223}, {0.0, 0.11, 0.31, 0.84, 1.0})
                 : make({0xFFFFF6F6, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFAFA}, {0.0, 0.17, 0.88, 1.0});
        break;
    default:
        g = dark ? make({0xFF4E68AF, 0xFF3E4C84, 0xFF0B112B, 0xFF25272F}, {0.0, 0.0, 0.52, 1.0})
                 : make({0xFFF1F7FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFE8F2FF}, {0.0, 0.35, 0.76, 0.96});
    }
    // Unlike the opacity in pageBackground, multiplier is passed on as it is; the clamp on each
    // alpha bounds it.
    return applyOpacityToGradient(g, multiplier);
}

SubWindowGradient cardBorder(bool dark, SubWindowNewsCardStyle style, double m)
{
    auto at = [](quint32 base, double opacity) {
        QColor c = argb(base);
        // Replaces the alpha instead of scaling it, so the FF in the base colours has no effect
        // here.
        c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
        return c;
    };
    SubWindowGradient g;
    g.horizontal = true;
    // Light cards have the same white border whatever the style.
    if (!dark) {
        g.colors = {at(0xFFFFFFFF, m), at(0xFFFFFFFF, m), at(0xFFFFFFFF, m)};
        g.stops = {0.0, 0.5, 1.0};
        return g;
    }
    switch (style) {
    case SubWindowNewsCardStyle::vip:
        // The border is fainter in the middle: m = 0.74 gives 0.37 at the ends and 0.148 at the
        // centre.
        g.colors = {at(0xFFD8BB76, 0.5 * m), at(0xFFD8BB76, 0.2 * m), at(0xFFD8BB76, 0.5 * m)};
        g.stops = {0.0, 0.5, 1.0};
        break;
    case SubWindowNewsCardStyle::important:
        g.colors = {at(0xFFD87676, 0.54 * m), at(0xFFD87676, 0.2 * m), at(0xFFD87676, 0.54 * m)};
        g.stops = {0.0, 0.52, 1.0};
        break;
    default:
        g.colors = {at(0xFF7691D8, 0.5 * m), at(0xFF7691D8, 0.2 * m), at(0xFF7691D8, 0.5 * m)};
        g.stops = {0.0, 0.5, 1.0};
    }
    return g;
}

} // namespace subwindowgradients
} // namespace app
