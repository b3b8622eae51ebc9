#include "candlegraph/util/viewutil.h"

#include "candlegraph/util/errorutil.h"

#include <QFontMetricsF>

namespace candlegraph {
namespace {

ViewUtil::Layout& layoutHook()
{
    static ViewUtil::Layout hook;
    return hook;
}

QSizeF layoutLine(const QString& text, const TextStyle& style)
{
    if (layoutHook())
        return layoutHook()(text, style);
    const QFontMetricsF fm(style.font());
    // A line height of h times the size, as the styles give it; without one the font's own.
    const double h = style.height > 0 ? style.fontSize * style.height : fm.height();
    return {fm.horizontalAdvance(text), h};
}

} // namespace

double ViewUtil::layoutTextWidth(const QString& text, const TextStyle& style)
{
    if (text.isEmpty())
        return 0;
    return layoutLine(text, style).width();
}

double ViewUtil::measureTextWidth(const QString& text, const TextStyle& style)
{
    if (text.isEmpty())
        return 0;
    double w = 0;
    if (!guarded([&] { w = layoutLine(text, style).width(); }))
        return 0;
    return w;
}

double ViewUtil::measureTextHeight(const QString& text, const TextStyle& style)
{
    return layoutLine(text, style).height();
}

void ViewUtil::setLayout(Layout layout) { layoutHook() = std::move(layout); }

} // namespace candlegraph
