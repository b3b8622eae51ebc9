#include "detailservice.h"

#include <QDateTime>

namespace sim {

namespace {

QString detailQuery(const HttpCall& c, const char* key) { return c.query.queryItemValue(QString::fromLatin1(key)); }

ordered_json pivotCategory(double p, double range, bool asText)
{
    const double r1 = p + range * 0.382, r2 = p + range * 0.618, r3 = p + range;
    const double s1 = p - range * 0.382, s2 = p - range * 0.618, s3 = p - range;
    const auto v = [asText](double x) { return asText ? ordered_json(QString::number(x, 'f', 1).toStdString()) : ordered_json(x); };
    return {{"r3", v(r3)}, {"r2", v(r2)}, {"r1", v(r1)}, {"p", v(p)}, {"s1", v(s1)}, {"s2", v(s2)}, {"s3", v(s3)}};
}

} // namespace

bool DetailService::hasFluctuation(const QString& fullCode)
{
    return fullCode == QLatin1String("XAUUSD.GOODS") || fullCode == QLatin1String("XAGUSD.GOODS");
}

ordered_json DetailService::seededEvents(qint64 nowMs)
{
    // 45 events over today, yesterday and an older day, ids 1045 down to 1001.
    ordered_json list = ordered_json::array();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    const char* directions[] = {"LONG", "SHORT", ""};
    const char* texts[] = {"金价日内涨%1%，报%2 美元/盎司", "金价短线下挫，日内跌%1%，报%2 美元/盎司",
                           "避险情绪升温（%1），现货黄金报%2 美元/盎司"};
    for (int i = 0; i < 45; ++i) {
        const int day = i < 15 ? 0 : i < 30 ? 1 : 3;
        const QDateTime at = now.addDays(-day).addSecs(-60 * (i % 15) * 7 - 60);
        const int kind = i % 3;
        const QString text = QString::fromUtf8(texts[kind]).arg(QString::number(0.25 + i * 0.05, 'f', 2),
                                                               QString::number(2300 + i * 1.5, 'f', 1));
        ordered_json e = {{"id", 1045 - i}, {"text", text.toStdString()}, {"direction", directions[kind]},
                          {"highlight", {"避险", "黄金"}}, {"time", at.toString(Qt::ISODate).toStdString()}};
        if (i == 3)
            e["time"] = at.toString(QStringLiteral("HH:mm")).toStdString();
        if (i == 40)
            e["time"] = "not a time";
        list.push_back(e);
    }
    return list;
}

HttpReply DetailService::answer(const HttpCall& call, const ordered_json& data)
{
    calls << call;
    const Behaviour b = behaviours.value(call.path);
    HttpReply reply;
    if (b.mode == QLatin1String("http500"))
        reply = HttpReply::json({{"status", 500}, {"message", "failed"}}, 500);
    else if (b.mode == QLatin1String("status"))
        reply = HttpReply::json({{"status", b.status}, {"message", "refused"}, {"data", nullptr}});
    else if (b.mode == QLatin1String("text"))
        reply = HttpReply::text(b.body);
    else if (b.mode == QLatin1String("array"))
        reply = HttpReply::json(ordered_json::array({1, 2, 3}));
    else if (b.mode == QLatin1String("empty"))
        reply = HttpReply::envelope(ordered_json::object());
    else
        reply = HttpReply::envelope(data);
    reply.delayMs = b.waitMs;
    return reply;
}

ordered_json DetailService::pivot(const HttpCall& call) const
{
    const QString code = detailQuery(call, "code");
    double p = livePrice ? livePrice(code) : 0;
    if (p <= 0)
        p = 100;
    const double range = p * 0.01;
    // Camarilla comes as numeric texts, as one of the service's formulas does.
    return {{"code", code.toStdString()},
            {"fibonacci", pivotCategory(p, range * 1.1, false)},
            {"camarilla", pivotCategory(p, range * 0.6, true)},
            {"classic_pivot_point", pivotCategory(p, range, false)},
            {"woodie_pivot_point", pivotCategory(p + range * 0.05, range * 0.9, false)},
            {"k_type", detailQuery(call, "k_type").toInt()}};
}

ordered_json DetailService::events(const HttpCall& call) const
{
    ordered_json out = ordered_json::array();
    if (!hasFluctuation(detailQuery(call, "code")))
        return out;
    const int limit = std::max(1, detailQuery(call, "limit").toInt());
    const QString maxId = detailQuery(call, "max_id");
    const qint64 below = maxId.isEmpty() ? std::numeric_limits<qint64>::max() : maxId.toLongLong();
    for (const ordered_json& e : seededEvents(QDateTime::currentMSecsSinceEpoch()))
        if (e["id"].get<qint64>() < below && int(out.size()) < limit)
            out.push_back(e);
    return out;
}

void DetailService::install(RouteTable& routes)
{
    routes.add("GET", QStringLiteral("/info"), [this](const HttpCall& c) {
        const QString code = detailQuery(c, "code");
        return answer(c, {{"status", hasFluctuation(code) ? 1 : 0}, {"latest_event", nullptr}, {"sub", 0}, {"ticker_id", 7}});
    });
    routes.add("GET", QStringLiteral("/events"), [this](const HttpCall& c) { return answer(c, events(c)); });
    routes.add("GET", QStringLiteral("/indicator/pivot/point"), [this](const HttpCall& c) { return answer(c, pivot(c)); });

    // POST {"path", "mode", "status", "waitMs", "body"}; a mode of "" with no wait clears it.
    routes.add("POST", QStringLiteral("/__sim/detail/behaviour"), [this](const HttpCall& c) {
        const ordered_json j = c.json();
        if (!j.is_object() || !j.contains("path") || !j["path"].is_string())
            return HttpReply::json({{"error", "path missing"}}, 400);
        Behaviour b;
        b.mode = corekit::jsonString(j, "mode");
        b.status = int(corekit::jsonInt(j, "status", 500));
        b.waitMs = int(corekit::jsonInt(j, "waitMs", 0));
        b.body = corekit::jsonString(j, "body").toUtf8();
        const QString path = QString::fromStdString(j["path"].get<std::string>());
        if (b.mode.isEmpty() && b.waitMs == 0)
            behaviours.remove(path);
        else
            behaviours.insert(path, b);
        return HttpReply::json({{"ok", true}});
    });
    routes.add("GET", QStringLiteral("/__sim/detail/calls"), [this](const HttpCall&) {
        ordered_json list = ordered_json::array();
        for (const HttpCall& c : calls) {
            ordered_json headers = ordered_json::object();
            for (const auto& [k, v] : c.headers)
                headers[k.toLower().toStdString()] = v.toStdString();
            list.push_back({{"path", c.path.toStdString()}, {"query", c.query.toString(QUrl::FullyDecoded).toStdString()},
                            {"headers", headers}});
        }
        return HttpReply::json(list);
    });
    routes.add("POST", QStringLiteral("/__sim/detail/reset"), [this](const HttpCall&) {
        calls.clear();
        behaviours.clear();
        return HttpReply::json({{"ok", true}});
    });
}

} // namespace sim
