#include "commentservice.h"

namespace sim {

HttpReply CommentService::count(const HttpCall& call)
{
    calls << call;
    HttpReply reply;
    const QByteArray id = call.header("x-app-id");
    if (call.header("x-version") != "2.0" || id.isEmpty() || (!appId.isEmpty() && id != appId.toUtf8())) {
        reply = HttpReply::envelope(nullptr, 401, QStringLiteral("bad headers"));
    } else if (failNext > 0) {
        --failNext;
        reply = HttpReply::json({{"status", 500}, {"message", "count failed"}, {"data", nullptr}}, 500);
    } else if (call.query.queryItemValue(QStringLiteral("type")) != QLatin1String("flash")) {
        reply = HttpReply::envelope(nullptr, 400, QStringLiteral("bad type"));
    } else {
        const Count c = counts.value(call.query.queryItemValue(QStringLiteral("item_id")), Count{0, 0});
        reply = HttpReply::envelope(ordered_json{{"total", c.total}, {"allowed", c.allowed}});
    }
    reply.delayMs = delayMs;
    return reply;
}

void CommentService::install(RouteTable& routes)
{
    routes.add("GET", QStringLiteral("/count"), [this](const HttpCall& c) { return count(c); });
    // {"item_id", "total", "allowed"} seeds one item.
    routes.add("POST", QStringLiteral("/__sim/comment/count"), [this](const HttpCall& c) {
        const ordered_json b = c.json();
        if (!b.is_object() || !b.contains("item_id"))
            return HttpReply::envelope(nullptr, 400, QStringLiteral("item_id missing"));
        counts.insert(QString::fromStdString(b["item_id"].get<std::string>()),
                      Count{b.value("total", qint64(0)), b.value("allowed", qint64(1))});
        return HttpReply::envelope(nullptr);
    });
    routes.add("GET", QStringLiteral("/__sim/comment/calls"), [this](const HttpCall&) {
        ordered_json list = ordered_json::array();
        for (const HttpCall& c : calls)
            list.push_back(c.query.queryItemValue(QStringLiteral("item_id")).toStdString());
        return HttpReply::envelope(list);
    });
}

} // namespace sim
