/*
 * Builds and reads the records that describe a float window: its creation arguments, its saved
 * state and the frame to open it with. A report from the window is merged into the stored state
 * field by field, and savedFrame() later turns that state into a usable frame or an error text;
 * topRightFrame() computes one from screen measures instead. toWire() and fromWire() convert
 * between JSON and QVariant, recursing through lists and maps.
 */
#include "app/windows/subwindowrecords.h"

#include "app/core/windowplacement.h"

#include "corekit/jsonfields.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

using corekit::jsonfield::boolOf;
using corekit::jsonfield::numberOf;

namespace app {

QString subWindowKindName(SubWindowKind) { return QStringLiteral("news"); }

// The argument is ignored: whatever arrives, even null, reads as news.
SubWindowKind parseSubWindowKindWire(const ordered_json&) { return SubWindowKind::news; }

double SubWindowDefaultSize::clampBackgroundOpacity(double v)
{
    // NaN is the one value unequal to itself. It has to be caught first, since its comparisons are
    // all false and std::clamp would not bring it into the range.
    if (!(v == v))
        return 1.0;
    return std::clamp(v, 0.0, 1.0);
}

namespace subwindowrecords {
namespace {

// Both numbers must be there: a report with x alone is refused, so a new x is never paired with an
// old y.
bool twoNumbers(const ordered_json& report, const char* key, const char* a, const char* b)
{
    auto it = report.find(key);
    return it != report.end() && it->is_object() && it->contains(a) && it->contains(b) && (*it)[a].is_number()
        && (*it)[b].is_number();
}

} // namespace

ordered_json creationArguments(bool isPlusMember, const std::optional<ordered_json>& news,
                               const std::optional<ordered_json>& windowState)
{
    ordered_json args = ordered_json::object();
    args["windowId"] = nullptr;
    args["subWindowKind"] = "news";
    args["isPlusMember"] = isPlusMember;
    // An empty or non-object value leaves the key out altogether, so a reader must expect it to be
    // absent.
    if (windowState && windowState->is_object() && !windowState->empty())
        args["windowState"] = *windowState;
    // The news travels as the Base64 of its JSON text, a plain ASCII string; a reader has to
    // decode it before parsing.
    if (news && news->is_object() && !news->empty())
        args["newsJson"] = corekit::dumpJson(*news).toBase64().toStdString();
    return args;
}

ordered_json mergeState(const ordered_json& stored, const ordered_json& report, qint64 nowMs)
{
    ordered_json out = stored.is_object() ? stored : ordered_json::object();
    if (report.is_object()) {
        if (twoNumbers(report, "position", "x", "y"))
            out["position"] = {{"x", report["position"]["x"].get<double>()}, {"y", report["position"]["y"].get<double>()}};
        if (twoNumbers(report, "size", "width", "height"))
            out["size"] = {{"width", report["size"]["width"].get<double>()},
                           {"height", report["size"]["height"].get<double>()}};
        for (const char* key : {"isAlwaysOnTop", "cardColorMode", "onlyPushImportant", "fontShadow"}) {
            auto it = report.find(key);
            if (it != report.end() && it->is_boolean())
                out[key] = it->get<bool>();
        }
        // Copied as reported, without clamping; a reader has to bring it into the range from 0 to
        // 1.
        if (auto it = report.find("opacity"); it != report.end() && it->is_number())
            out["opacity"] = *it;
        if (auto it = report.find("themeIndex"); it != report.end() && it->is_number()) {
            const double v = it->get<double>();
            // Casting NaN or a double beyond the range of qint64 is undefined, so such values are
            // dropped and the stored index stays. The cast cuts off the fraction: 2.9 becomes 2.
            if (v == v && std::abs(v) < 1e15)
                out["themeIndex"] = static_cast<qint64>(v);
        }
    }
    out["timestamp"] = nowMs;
    return out;
}

// Fails, with a text in error if one is given, when the state is empty or when position or size is
// not an object. Single numbers missing inside them are no failure but get defaults.
std::optional<SavedFrame> savedFrame(const ordered_json& state, QString* error)
{
    auto fail = [error](const char* text) -> std::optional<SavedFrame> {
        if (error)
            *error = QString::fromUtf8(text);
        return std::nullopt;
    };
    if (!state.is_object() || state.empty())
        return fail("没有保存的子窗口状态，无法恢复");
    auto position = state.find("position");
    auto size = state.find("size");
    if (position == state.end() || size == state.end() || !position->is_object() || !size->is_object())
        return fail("保存的状态格式不正确");
    SavedFrame f;
    f.position = QPointF(numberOf(*position, "x").value_or(0), numberOf(*position, "y").value_or(0));
    // The default size is also the least size: a smaller saved width or height is raised to it, a
    // larger one is kept.
    f.size = QSizeF(std::max(numberOf(*size, "width").value_or(SubWindowDefaultSize::width), SubWindowDefaultSize::width),
                    std::max(numberOf(*size, "height").value_or(SubWindowDefaultSize::height),
                             SubWindowDefaultSize::height));
    f.alwaysOnTop = boolOf(state, "isAlwaysOnTop").value_or(false);
    return f;
}

// The main window's first placement keeps clear of this frame.
static_assert(SubWindowDefaultSize::width == MainWindowPositionGuard::kFloatWindowSize.width()
              && SubWindowDefaultSize::height == MainWindowPositionGuard::kFloatWindowSize.height());

SavedFrame topRightFrame(double left, double top, double width, double scale)
{
    // A scale of zero, below zero or NaN counts as 1.
    const double s = scale > 0 ? scale : 1.0;
    constexpr double margin = MainWindowPositionGuard::kFloatWindowMargin;
    SavedFrame f;
    f.size = QSizeF(SubWindowDefaultSize::width * s, SubWindowDefaultSize::height * s);
    // Each term is multiplied by the scale. With left 0, width 1000 and scale 2 the right edge
    // lies at 2000, and the window's doubled width and doubled margin are taken off it.
    f.position = QPointF(left * s + width * s - SubWindowDefaultSize::width * s - margin * s, top * s + margin * s);
    return f;
}

QVariant toWire(const ordered_json& j)
{
    switch (j.type()) {
    case ordered_json::value_t::boolean:
        return j.get<bool>();
    case ordered_json::value_t::number_integer:
        return QVariant::fromValue<qlonglong>(j.get<qint64>());
    // The JSON parser stores whole numbers without a minus sign as unsigned; both kinds go out as
    // qlonglong, so the receiver meets a single integer type.
    case ordered_json::value_t::number_unsigned:
        return QVariant::fromValue<qlonglong>(static_cast<qint64>(j.get<quint64>()));
    case ordered_json::value_t::number_float:
        return j.get<double>();
    case ordered_json::value_t::string:
        return QString::fromStdString(j.get<std::string>());
    case ordered_json::value_t::array: {
        QVariantList list;
        for (const auto& e : j)
            list.push_back(toWire(e));
        return list;
    }
    case ordered_json::value_t::object: {
        // QVariantMap sorts by key, so the insertion order that ordered_json keeps is lost on the
        // way.
        QVariantMap map;
        for (auto it = j.begin(); it != j.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toWire(it.value()));
        return map;
    }
    // JSON null becomes an invalid QVariant, which fromWire() turns back into null.
    default:
        return {};
    }
}

ordered_json fromWire(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QString:
        return v.toString().toStdString();
    // Bytes become a JSON string, so they do not come back as a byte array through toWire().
    case QMetaType::QByteArray:
        return v.toByteArray().toStdString();
    case QMetaType::QVariantList: {
        ordered_json out = ordered_json::array();
        for (const QVariant& e : v.toList())
            out.push_back(fromWire(e));
        return out;
    }
    case QMetaType::QVariantMap: {
        ordered_json out = ordered_json::object();
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            out[it.key().toStdString()] = fromWire(it.value());
        return out;
    }
    // An invalid QVariant and types not listed above become JSON null.
    default:
        return nullptr;
    }
}

} // namespace subwindowrecords
} // namespace app
