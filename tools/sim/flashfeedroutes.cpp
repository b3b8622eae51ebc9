// The flash feed's HTTP routes: pages, lists, histories, details, files and the controls.
#include "flashfeed.h"

#include "corekit/jsonfields.h"

#include <QDateTime>
#include <QUrl>

using corekit::jsonfield::boolOf;
using corekit::jsonfield::intOf;
using corekit::jsonfield::stringOf;

namespace sim {

namespace {
QString maxTimeOf(const ordered_json& j)
{
    return j.contains("max_time") && j["max_time"].is_string() ? QString::fromStdString(j["max_time"].get<std::string>())
                                                              : QString();
}

// A row of a classify's list names the classify and no channel; otherwise it keeps the asked channel.
void placeRow(ordered_json& row, const ordered_json& params)
{
    if (params.contains("classify")) {
        row["classify"] = params["classify"];
        row.erase("channel");
    } else if (params.contains("channel")) {
        row["channel"] = params["channel"];
    }
}
} // namespace

QStringList FlashFeed::restRoutes()
{
    return {QStringLiteral("/search"),         QStringLiteral("/get_channel_list"),   QStringLiteral("/classify"),
            QStringLiteral("/flash/hot"),      QStringLiteral("/get_flash_list"),     QStringLiteral("/v2/customize/flash"),
            QStringLiteral("/flash"),          QStringLiteral("/get_flash_detail")};
}

QStringList FlashFeed::listRoutes() { return {QStringLiteral("/get_channel_list"), QStringLiteral("/classify")}; }

HttpReply FlashFeed::listRefusal(int status) { return HttpReply::envelope(nullptr, status, QStringLiteral("refused")); }

// Pages of the sites the feed links to.

// The search site: a page of generated items for the keyword, which is shown escaped.
HttpReply FlashFeed::searchPage(const HttpCall& call)
{
    const QString keyword = call.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded).trimmed();
    QString html = QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>搜索 %1</title></head>"
                                  "<body><h1>“%1”的搜索结果</h1><ul>")
                       .arg(keyword.toHtmlEscaped());
    for (int i = 0; i < 5; ++i) {
        const ordered_json item = generateItem();
        // A calendar item carries its values, not a content text.
        const ordered_json data = item.value("data", ordered_json::object());
        QString text = stringOf(data, "content").value_or(QString());
        if (text.isEmpty())
            text = (stringOf(data, "country").value_or(QString()) + stringOf(data, "name").value_or(QString())).toHtmlEscaped();
        html += QStringLiteral("<li><time>%1</time> %2</li>").arg(stringOf(item, "time").value_or(QString()).toHtmlEscaped(), text);
    }
    html += QStringLiteral("</ul></body></html>");
    return HttpReply::text(html.toUtf8(), 200, "text/html; charset=utf-8");
}

// The data site's page the database tab opens.
HttpReply FlashFeed::dataPage()
{
    return HttpReply::text(QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>数据</title></head>"
                                          "<body><h1>数据</h1></body></html>").toUtf8(),
                           200, "text/html; charset=utf-8");
}

// The reference service: a news article id to its page.
HttpReply FlashFeed::articleReference(const HttpCall& call) const
{
    const QString id = call.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    if (call.query.queryItemValue(QStringLiteral("type")) != QLatin1String("news") || id.isEmpty())
        return HttpReply::json(ordered_json{{"data", ordered_json::object()}});
    const QString url = articleBase + QString::fromLatin1(QUrl::toPercentEncoding(id));
    return HttpReply::json(ordered_json{{"data", {{"detail_url", url.toStdString()}}}});
}

// The lists the flash tabs are built from.

HttpReply FlashFeed::channelList()
{
    return HttpReply::envelope(ordered_json::array({{{"id", -8200}, {"name", "Quvio快讯"}, {"real_channels", {1, 5}}}}));
}

HttpReply FlashFeed::classifyList()
{
    return HttpReply::envelope(ordered_json::array(
        {{{"name", "外汇"}, {"id", 3}, {"isNew", false}, {"child", {{{"id", 12}, {"name", "欧元"}}, {{"id", 13}, {"name", "日元"}}}}},
         {{"name", "商品"}, {"id", 4}, {"isNew", true}, {"child", {{{"id", 21}, {"name", "黄金"}}}}}}));
}

// Hot labels: one per id, "沸" for every third id, else "".
HttpReply FlashFeed::hotLabels(const HttpCall& call)
{
    const ordered_json body = call.json();
    ordered_json out = ordered_json::array();
    if (body.is_object() && body.contains("ids") && body["ids"].is_array()) {
        int n = 0;
        for (const ordered_json& id : body["ids"])
            out.push_back(ordered_json{{"id", id}, {"hot", n++ % 3 == 0 ? "沸" : ""}});
    }
    return HttpReply::envelope(out);
}

// Histories.

// The brand list: rows of the main channels older than "max_time"; with "vip=1" the
// second row is a VIP row.
HttpReply FlashFeed::brandHistory(const HttpCall& call)
{
    ordered_json rows = historyRows(call.query.queryItemValue(QStringLiteral("max_time"), QUrl::FullyDecoded), pageSize);
    if (call.query.queryItemValue(QStringLiteral("vip")) == QLatin1String("1") && rows.size() > 1)
        rows[1]["data"]["vip_level"] = 1;
    return historyReply(std::move(rows), &call);
}

// The plus member's list: generated rows with "kinds", the filter applied.
HttpReply FlashFeed::plusHistory(const HttpCall& call)
{
    const ordered_json body = call.json();
    const ordered_json f = body.is_object() && body.contains("data") && body["data"].is_object() ? body["data"] : ordered_json::object();
    ordered_json all = historyRows(maxTimeOf(f), 2 * pageSize);
    ordered_json rows = ordered_json::array();
    int filtered = 0;
    for (ordered_json& row : all) {
        if (passesFilter(f, row))
            rows.push_back(row);
        else
            ++filtered;
    }
    return historyReply(ordered_json{{"rows", rows}, {"filtered_count", filtered}}, &call);
}

// "/flash" by its query: "classify" = "[id]" the classify history; "params" with "hot" the
// hot history; "params" without "hot" the filtered and latest-important lists.
HttpReply FlashFeed::flashHistory(const HttpCall& call)
{
    if (call.query.hasQueryItem(QStringLiteral("classify")))
        return classifyHistory(call);
    const ordered_json params = corekit::parseJson(call.query.queryItemValue(QStringLiteral("params"), QUrl::FullyDecoded).toUtf8());
    if (!params.is_object())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("bad params"));
    const QString maxTime = maxTimeOf(params);
    if (!QDateTime::fromString(maxTime, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("bad max_time"));
    return params.contains("hot") ? hotHistory(call, params, maxTime) : filteredHistory(call, params, maxTime);
}

HttpReply FlashFeed::classifyHistory(const HttpCall& call)
{
    const QString ids = call.query.queryItemValue(QStringLiteral("classify"), QUrl::FullyDecoded);
    const ordered_json list = corekit::parseJson(ids.toUtf8());
    ordered_json rows = historyRows(call.query.queryItemValue(QStringLiteral("max_time"), QUrl::FullyDecoded), pageSize);
    for (ordered_json& row : rows) {
        row["classify"] = list.is_array() ? list : ordered_json::array();
        row.erase("channel");
    }
    return historyReply(std::move(rows), &call);
}

HttpReply FlashFeed::filteredHistory(const HttpCall& call, const ordered_json& params, const QString& maxTime)
{
    ordered_json rows = madeUpRows(maxTime, 3);
    for (ordered_json& row : rows) {
        if (boolOf(params, "important").value_or(false))
            row["important"] = 1;
        if (params.contains("type") && params["type"].is_number_integer())
            row["type"] = params["type"];
        placeRow(row, params);
    }
    return historyReply(std::move(rows), &call);
}

HttpReply FlashFeed::hotHistory(const HttpCall& call, const ordered_json& params, const QString& maxTime)
{
    const std::string hot = params["hot"].is_array() && !params["hot"].empty() && params["hot"][0].is_string()
                                ? params["hot"][0].get<std::string>()
                                : std::string();
    QDateTime t = QDateTime::fromString(maxTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ordered_json rows = ordered_json::array();
    for (int i = 0; i < 3; ++i) {
        ordered_json row = generateItem();
        t = t.addSecs(-60);
        row["time"] = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        row["hot"] = hot;
        remember(row);
        placeRow(row, params);
        rows.push_back(row);
    }
    return historyReply(std::move(rows), &call);
}

// Item details: an id starting with "gone" has none.
HttpReply FlashFeed::itemDetail(const HttpCall& call)
{
    const QString id = call.query.queryItemValue(QStringLiteral("flash_id"), QUrl::FullyDecoded);
    if (id.isEmpty() || id.startsWith(QLatin1String("gone")))
        return HttpReply::envelope(nullptr, 404, QStringLiteral("not found"));
    // The detail of a row served before is that row; the others are made up.
    ordered_json item;
    if (const ordered_json* known = timelineItem(id))
        item = *known;
    else {
        item = generateItem();
        item["id"] = id.toStdString();
    }
    item["vip"] = 1;
    // The detail is read as its asker is: a VIP's token gets the unlocked item, as the
    // history pages and the socket give it.
    if (identity && identity->isVip(call.header("x-token"))) {
        ordered_json one = ordered_json::array({std::move(item)});
        unlockForVip(one);
        item = std::move(one[0]);
    }
    return HttpReply::envelope(item);
}

// Files: the voices and the content network's JSON files.

HttpReply FlashFeed::voiceFile(const HttpCall& call)
{
    if (!call.rest.endsWith(QLatin1String(".wav")) || call.rest.contains(QLatin1Char('/')))
        return HttpReply::notFound();
    return HttpReply::text(silentWav(0.3), 200, "audio/wav");
}

HttpReply FlashFeed::contentFile(const QString& path)
{
    ++fileGets[path];
    return HttpReply::text(files.value(path), 200, "application/json");
}

// The controls.

// {"id": 1000, "item": {...}} pushes one item; without "item" a generated one.
HttpReply FlashFeed::pushControl(const HttpCall& call)
{
    const ordered_json body = call.json();
    const int id = int(intOf(body, "id").value_or(1000));
    const ordered_json item = body.is_object() && body.contains("item") ? body["item"] : generateItem();
    pushItem(id, item);
    return HttpReply::envelope(item);
}

// {"id": "<pushed item id>"}: a 1006 voice for it, title and body served as WAV files.
HttpReply FlashFeed::voiceControl(const HttpCall& call)
{
    const ordered_json body = call.json();
    const QString id = body.is_object() && body.contains("id") && body["id"].is_string()
                           ? QString::fromStdString(body["id"].get<std::string>())
                           : QString();
    if (!pushedIds.contains(id))
        return HttpReply::envelope(nullptr, 404, QStringLiteral("no such pushed item"));
    return HttpReply::envelope(pushVoice(id));
}

// The speaker roles the socket was told (4007), oldest first.
HttpReply FlashFeed::speakersReply() const
{
    ordered_json list = ordered_json::array();
    for (const QString& r : speakerRoles)
        list.push_back(r.toStdString());
    return HttpReply::envelope(list);
}

// {"status": 500} and/or {"data": ...}: how the next history call answers.
HttpReply FlashFeed::historyControl(const HttpCall& call)
{
    const ordered_json body = call.json();
    if (body.is_object() && body.contains("status") && body["status"].is_number_integer())
        nextHistoryStatus = body["status"].get<int>();
    if (body.is_object() && body.contains("data"))
        nextHistoryData = body["data"];
    return HttpReply::envelope(nullptr);
}

// {"path": "json/index/slide_204.json", "body": "<text>"} replaces a file's body.
HttpReply FlashFeed::fileControl(const HttpCall& call)
{
    const ordered_json body = call.json();
    if (!body.is_object() || !body.contains("path") || !body["path"].is_string() || !body.contains("body") || !body["body"].is_string())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("needs path and body"));
    files.insert(QString::fromStdString(body["path"].get<std::string>()), QByteArray::fromStdString(body["body"].get<std::string>()));
    return HttpReply::envelope(nullptr);
}

// {"ms", "status"}: the two list replies are held that long and answer with that status.
HttpReply FlashFeed::holdLists(RouteTable& routes, const HttpCall& call)
{
    const ordered_json b = call.json();
    const int status = int(intOf(b, "status").value_or(200));
    for (const QString& route : listRoutes()) {
        routes.clearFaults(route);
        routes.setDelay(route, int(intOf(b, "ms").value_or(0)));
        if (status != 200)
            routes.setFailure(route, listRefusal(status));
    }
    return HttpReply::envelope(nullptr);
}

HttpReply FlashFeed::dropControl()
{
    dropConnections();
    return HttpReply::envelope(nullptr);
}

// {"on": true} stops answering; {"on": false} resumes.
HttpReply FlashFeed::silenceControl(const HttpCall& call)
{
    setSilent(boolOf(call.json(), "on").value_or(false));
    return HttpReply::envelope(nullptr);
}

void FlashFeed::install(RouteTable& routes)
{
    // Pages and lists.
    routes.add("GET", QStringLiteral("/search"), [this](const HttpCall& c) { return searchPage(c); });
    routes.addPrefix("GET", QStringLiteral("/data"), [](const HttpCall&) { return dataPage(); });
    routes.add("GET", QString::fromLatin1(kReferenceRoute), [this](const HttpCall& c) { return articleReference(c); });
    routes.add("GET", QStringLiteral("/get_channel_list"), [](const HttpCall&) { return channelList(); });
    routes.add("GET", QStringLiteral("/classify"), [](const HttpCall&) { return classifyList(); });
    routes.add("POST", QStringLiteral("/flash/hot"), [this](const HttpCall& c) { return hotLabels(c); });
    // Histories and details.
    routes.add("GET", QStringLiteral("/get_flash_list"), [this](const HttpCall& c) { return brandHistory(c); });
    routes.add("POST", QStringLiteral("/v2/customize/flash"), [this](const HttpCall& c) { return plusHistory(c); });
    routes.add("GET", QStringLiteral("/flash"), [this](const HttpCall& c) { return flashHistory(c); });
    routes.add("GET", QStringLiteral("/get_flash_detail"), [this](const HttpCall& c) { return itemDetail(c); });
    // Files; the JSON files are exact routes and their GETs are counted.
    routes.addPrefix("GET", QStringLiteral("/files/voice/"), [](const HttpCall& c) { return voiceFile(c); });
    for (const QString& path : {QStringLiteral("json/index/slide_204.json"), QStringLiteral("json/flash_subscription_categories.json")})
        routes.add("GET", QStringLiteral("/files/") + path, [this, path](const HttpCall&) { return contentFile(path); });
    files.insert(QStringLiteral("json/flash_subscription_categories.json"),
                 R"({"items":[{"id":1,"name":"央行"},{"id":2,"name":"数据"},{"id":3,"name":"地缘"},{"id":4,"name":""}]})");
    files.insert(QStringLiteral("json/index/slide_204.json"),
                 R"([{"id":1,"title":"美联储议息","web_redirect_url":"https://example.org/1","ndata":{"badge":"热"}},)"
                 R"({"id":"2","title":"非农","web_redirect_url":""},"skipped"])");
    // Controls.
    routes.add("POST", QStringLiteral("/__sim/flash/push"), [this](const HttpCall& c) { return pushControl(c); });
    routes.add("POST", QStringLiteral("/__sim/flash/voice"), [this](const HttpCall& c) { return voiceControl(c); });
    routes.add("GET", QStringLiteral("/__sim/flash/speakers"), [this](const HttpCall&) { return speakersReply(); });
    routes.add("POST", QStringLiteral("/__sim/flash/history"), [this](const HttpCall& c) { return historyControl(c); });
    routes.add("POST", QStringLiteral("/__sim/flash/file"), [this](const HttpCall& c) { return fileControl(c); });
    routes.add("POST", QStringLiteral("/__sim/flash/lists"), [&routes](const HttpCall& c) { return holdLists(routes, c); });
    routes.add("POST", QStringLiteral("/__sim/flash/drop"), [this](const HttpCall&) { return dropControl(); });
    routes.add("POST", QStringLiteral("/__sim/flash/silence"), [this](const HttpCall& c) { return silenceControl(c); });
}

} // namespace sim
