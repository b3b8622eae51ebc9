/*
 * Recognises a floating window process from its first argument and turns the next two into a JSON
 * map.
 */
#include "app/core/subwindowargs.h"

#include "corekit/logutils.h"

namespace app {

bool isSubWindowProcess(const QStringList& args)
{
    return !args.isEmpty() && args.front() == QLatin1String("multi_window");
}

std::optional<ordered_json> parseSubWindowArguments(const QStringList& args)
{
    if (args.size() <= 1)
        return std::nullopt;
    try {
        bool ok = false;
        const qint64 id = args.at(1).toLongLong(&ok);
        ordered_json map = ordered_json::object();
        // A second argument that is not a number leaves windowId null instead of failing the
        // parse.
        map["windowId"] = ok ? ordered_json(id) : ordered_json();
        if (args.size() == 2 || args.at(2).isEmpty())
            return map;

        const ordered_json extra = corekit::parseJson(args.at(2).toUtf8());
        // Bad extra JSON is logged and dropped; the caller still gets a map with windowId.
        if (extra.is_discarded() || !extra.is_object()) {
            corekit::LogUtils::e(QStringLiteral("解析 JSON 参数失败: ")
                                 + (extra.is_discarded() ? QStringLiteral("invalid JSON")
                                                         : QStringLiteral("not a JSON object")));
            return map;
        }
        for (auto it = extra.begin(); it != extra.end(); ++it)
            map[it.key()] = it.value();
        // The merge may have overwritten the id: "7" with {"windowId":9} must give 7. If the
        // second argument did not parse, the 9 stays.
        if (ok)
            map["windowId"] = id;
        return map;
    } catch (const std::exception& e) {
        corekit::LogUtils::e(QStringLiteral("解析子窗口参数失败: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

} // namespace app
