#include "candlegraph/util/viewutil.h"

#include "candlegraph/util/errorutil.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHashFunctions>

#include <unordered_map>

namespace candlegraph {
namespace {

ViewUtil::Layout& layoutHook()
{
    static ViewUtil::Layout hook;
    return hook;
}

QSizeF measureLine(const QString& text, const TextStyle& style)
{
    const QFontMetricsF fm(style.font());
    // A line height of h times the size, as the styles give it; without one the font's own.
    const double h = style.height > 0 ? style.fontSize * style.height : fm.height();
    return {fm.horizontalAdvance(text), h};
}

// Every frame measures the same few labels (axis times, prices, headers): a line's size is
// kept per text and style, colour aside. Shaping a label again costs more than the frame's
// bars. The kept sizes go when the application's font changes (a style without a family
// takes it) and when the store grows past a screenful of labels.
struct MeasureKey {
    QString text;
    QString family;
    double fontSize;
    double height;
    bool bold;
    bool operator==(const MeasureKey&) const = default;
};

struct MeasureKeyHash {
    size_t operator()(const MeasureKey& k) const noexcept
    {
        return qHashMulti(0, k.text, k.family, k.fontSize, k.height, k.bold);
    }
};

QSizeF layoutLine(const QString& text, const TextStyle& style)
{
    if (layoutHook())
        return layoutHook()(text, style);
    thread_local std::unordered_map<MeasureKey, QSizeF, MeasureKeyHash> kept;
    thread_local QFont keptFor;
    const QFont appFont = QGuiApplication::font();
    if (kept.size() >= 1024 || !(appFont == keptFor)) {
        kept.clear();
        keptFor = appFont;
    }
    MeasureKey key{text, style.fontFamily, style.fontSize, style.height, style.bold};
    if (const auto it = kept.find(key); it != kept.end())
        return it->second;
    const QSizeF size = measureLine(text, style);
    kept.emplace(std::move(key), size);
    return size;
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
