/*
 * Serves fixture data for a market detail view: a status flag, paged events, paged flash items,
 * reference articles and pivot levels. Each GET handler builds its data anew from the query and
 * passes it to answer(), which sends it or swaps in the behaviour stored for that path. Behaviours
 * are set through a control route and last until they are cleared or reset. The live price source
 * and the identity are optional; without them fallback prices apply and flash items stay locked.
 * The recorded calls live in the route table, which the control handlers read and clear.
 */
#include "detailservice.h"

#include "corekit/jsonfields.h"

#include <QDate>
#include <QDateTime>

using corekit::jsonfield::intOf;
using corekit::jsonfield::stringOf;

namespace sim {

namespace {

// A missing key gives an empty text, which the callers rely on: converted to a number it becomes
// 0.
QString detailQuery(const HttpCall& c, const char* key) { return c.query.queryItemValue(QString::fromLatin1(key)); }

// Three levels on each side of p, at 0.382, 0.618 and 1 times the range. With p 100 and range 1,
// r1 is 100.382, r3 is 101 and s1 is 99.618. As text each is rounded to one decimal, so r1 becomes
// "100.4".
ordered_json pivotCategory(double p, double range, bool asText)
{
    const double r1 = p + range * 0.382, r2 = p + range * 0.618, r3 = p + range;
    const double s1 = p - range * 0.382, s2 = p - range * 0.618, s3 = p - range;
    const auto v = [asText](double x) { return asText ? ordered_json(QString::number(x, 'f', 1).toStdString()) : ordered_json(x); };
    return {{"r3", v(r3)}, {"r2", v(r2)}, {"r1", v(r1)}, {"p", v(p)}, {"s1", v(s1)}, {"s2", v(s2)}, {"s3", v(s3)}};
}

} // namespace

// The whole code must match, case included. The same test decides the status flag and whether any
// events are served, so the two agree.
bool DetailService::hasFluctuation(const QString& fullCode)
{
    return fullCode == QLatin1String("XAUUSD.GOODS") || fullCode == QLatin1String("XAGUSD.GOODS");
}

ordered_json DetailService::seededEvents(qint64 nowMs, double price)
{
    // 45 events over today, yesterday and an older day, ids 1045 down to 1001.
    ordered_json list = ordered_json::array();
    // The service writes its times as Beijing wall-clock texts without a zone, whatever the
    // zone of the machine the simulator runs on.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs).toOffsetFromUtc(8 * 3600);
    // directions and texts are indexed by the same kind, so their orders must match: a rise, a
    // fall, then a neutral text with an empty direction.
    const char* directions[] = {"LONG", "SHORT", ""};
    const char* texts[] = {"金价日内涨%1%，报%2 美元/盎司", "金价短线下挫，日内跌%1%，报%2 美元/盎司",
                           "避险情绪升温（%1），现货黄金报%2 美元/盎司"};
    for (int i = 0; i < 45; ++i) {
        const int day = i < 15 ? 0 : i < 30 ? 1 : 3;
        // Within each group of 15 the events lie seven minutes apart, starting one minute before
        // now: i = 1 is 8 minutes back and i = 14 is 99. Times therefore fall as i grows, in step
        // with the ids.
        const QDateTime at = now.addDays(-day).addSecs(-60 * (i % 15) * 7 - 60);
        const int kind = i % 3;
        // The amount grows and the price falls with i: at i = 2 the text shows 0.35 and the given
        // price less 3.0.
        const QString text = QString::fromUtf8(texts[kind]).arg(QString::number(0.25 + i * 0.05, 'f', 2),
                                                               QString::number(price - i * 1.5, 'f', 1));
        ordered_json e = {{"id", 1045 - i}, {"text", text.toStdString()}, {"direction", directions[kind]},
                          {"highlight", {"避险", "黄金"}},
                          {"time", at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString()}};
        // Two events break the usual time format: id 1042 carries only hours and minutes, and id
        // 1005 a text that is no time at all. Readers of the list must cope with both.
        if (i == 3)
            e["time"] = at.toString(QStringLiteral("HH:mm")).toStdString();
        if (i == 40)
            e["time"] = "not a time";
        list.push_back(e);
    }
    return list;
}

// Gold gets 45 elements, silver 5 and other codes an empty list. Elements lie ten minutes apart,
// the first one minute before now. Five shapes take turns by i % 5, so silver's five show each
// shape once.
ordered_json DetailService::seededFlash(const QString& fullCode, qint64 nowMs, const QString& articleBase, const QString& filesBase)
{
    const int count = fullCode == QLatin1String("XAUUSD.GOODS") ? 45 : fullCode == QLatin1String("XAGUSD.GOODS") ? 5 : 0;
    const QString name = fullCode.startsWith(QLatin1String("XAG")) ? QStringLiteral("白银") : QStringLiteral("黄金");
    ordered_json list = ordered_json::array();
    for (int i = 0; i < count; ++i) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(nowMs).toOffsetFromUtc(8 * 3600).addSecs(-600 * i - 60);
        const std::string time = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        const std::string content = QStringLiteral("【%1快讯%2】现货%1短线波动，市场关注美联储官员讲话。").arg(name).arg(i + 1).toStdString();
        const std::string id = QStringLiteral("sf%1").arg(1000 + i).toStdString();
        ordered_json e;
        switch (i % 5) {
        case 0: // a "data" object, "important" as a boolean
            // "important" varies between elements of this shape: true at i = 0, false at i = 5.
            // Other shapes send it as a number or leave it out.
            e = {{"id", id}, {"time", time}, {"type", "flash"}, {"important", i % 2 == 0},
                 {"data", {{"content", content}, {"vip_level", 0}}}};
            break;
        case 1: // flat, pictures from the mobile thumbs
            e = {{"id", id}, {"display_datetime", time}, {"type", "flash"}, {"important", false}, {"content", content},
                 {"mobile_thumbs", ordered_json::array()}, {"pic", ""}};
            break;
        case 2: // flat with a redirect link, shown as an article card with its picture
            e = {{"id", id}, {"publish_time", time}, {"type", "flash"}, {"important", 1}, {"content", content},
                 {"web_redirect_url", articleBase.toStdString() + id}};
            // The picture number runs from 1 to 3: i = 2 names pic3 and i = 12 names pic1.
            if (!filesBase.isEmpty())
                e["pic"] = (filesBase + QStringLiteral("/flash/pic%1.png").arg(1 + i % 3)).toStdString();
            break;
        case 3: // a top-level "vip" over the data's level
            e = {{"id", id}, {"time", time}, {"type", "flash"}, {"vip", 1},
                 {"data", {{"content", content}, {"vip_level", 0}, {"vip_title", "专享解读"}}}};
            break;
        default: // a calendar value
            e = {{"id", id}, {"time", time}, {"type", "flash"},
                 {"data", {{"country", "美国"}, {"time_period", "11月"}, {"name", "非农就业人数"}, {"unit", "万人"},
                           {"actual", "25.6"}, {"previous", "22.7"}, {"consensus", "20.0"}, {"affect", 1}, {"star", 3},
                           {"pub_time", time}}}};
            break;
        }
        // This and the next case replace the element whole, after the switch, so the link and
        // picture that i = 7 got from its shape are gone. The content prefix must stay equal to
        // the marker in unlockFlashForVip(), or the unlocking would leave it in place.
        if (i == 7) // a VIP item the service marks as members only
            e = {{"id", id}, {"time", time}, {"type", "flash"}, {"vip", 1},
                 {"data", {{"content", "Quviovip专享快讯：" + content}, {"vip_title", "专享快讯"}}}};
        // The content is an array of numbers where the other elements have text.
        if (i == 11) // one the flash record cannot read
            e = {{"id", id}, {"time", time}, {"type", "flash"}, {"data", {{"content", ordered_json::array({1, 2})}}}};
        // Set last so that the replaced elements have it too. Being the place from 1, it equals
        // the index of the following element: sending back 20 resumes at index 20, the 21st
        // element.
        e["offset"] = i + 1;
        list.push_back(e);
    }
    return list;
}

// Changes the element in place. The same steps run on the element and on its "data" object,
// because flat and nested elements keep these fields at different levels. The "vip" field is left
// as it is, so a member can still tell which items are exclusive.
void DetailService::unlockFlashForVip(ordered_json& element)
{
    static const std::string marker = "Quviovip专享快讯：";
    const auto unlock = [](ordered_json& o) {
        if (!o.is_object())
            return;
        o.erase("vip_title");
        o.erase("vip_desc");
        // Looked up only after the erasures, since removing a key from an ordered object moves the
        // later entries and spoils iterators taken before. The marker is cut only at the very
        // start of the text; content that is not a string is left alone.
        if (auto c = o.find("content"); c != o.end() && c->is_string()) {
            std::string text = c->get<std::string>();
            if (text.rfind(marker, 0) == 0)
                *c = text.substr(marker.size());
        }
        if (auto r = o.find("remark"); r != o.end() && r->is_array())
            for (ordered_json& remark : *r)
                if (remark.is_object() && remark.contains("locked"))
                    remark["locked"] = false;
    };
    unlock(element);
    if (auto d = element.find("data"); d != element.end())
        unlock(*d);
}

// seededHeadlines() picks these by position, so a new path belongs at the end; reordering them
// would give articles other pictures.
QStringList DetailService::headlinePicturePaths()
{
    return {QStringLiteral("headlines/mobile-1.png"), QStringLiteral("headlines/web-2.png"), QStringLiteral("headlines/pic-3.png"),
            QStringLiteral("headlines/mobile-6.png")};
}

// Each article sets its fields differently on purpose: badges, title, text, picture, source and
// time sit under varying keys, some at the top level and some in "data". Codes other than the two
// tested below get an empty list.
ordered_json DetailService::seededHeadlines(const QString& fullCode, const QString& filesBase, const QString& articleBase)
{
    const auto pic = [&filesBase](int i) { return (filesBase + QLatin1Char('/') + headlinePicturePaths()[i]).toStdString(); };
    const QString name = fullCode.startsWith(QLatin1String("XAU")) ? QStringLiteral("黄金") : QStringLiteral("白银");
    const std::string n = name.toStdString();
    // Today on Beijing's calendar, as the service dates its texts.
    const std::string day = QDateTime::currentDateTimeUtc().toOffsetFromUtc(8 * 3600).date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const auto article = [&articleBase](const char* id) { return (articleBase + QLatin1String(id)).toStdString(); };
    ordered_json list = ordered_json::array();
    if (fullCode == QLatin1String("XAUUSD.GOODS")) {
        list.push_back({{"id", "h1"}, {"elite_vip", 1}, {"vip", 1}, {"mobile_thumbs", {pic(0)}}, {"time", day + " 10:20"},
                        {"data", {{"title", n + "多头动能回升，机构上调年内目标价"}, {"content", "多家机构认为降息周期仍将支撑" + n + "，短线回调被视为布局机会。"}, {"source", "Quvio研究"}}}});
        // Here "vip" is a floating-point 1.0 rather than an integer, and the content holds HTML
        // tags.
        list.push_back({{"id", "h2"}, {"vip", 1.0}, {"title", "美联储会议前瞻：" + n + "的三种走势"}, {"content", "<p>议息会议结果将决定<b>" + n + "</b>下一段方向。</p>"},
                        {"web_thumbs", {pic(1)}}, {"web_redirect_url", article("h2")}, {"source", "Quvio"}, {"display_datetime", day + " 09:45"}});
        // The tags mix a blank text, an object with a name and a plain text. The body text is
        // under "description", beside a "summary" with other content, and the picture is inside
        // "data".
        list.push_back({{"id", "h3"}, {"reveal_tags", {" ", {{"name", n}}, "x"}}, {"title", n + "ETF持仓连续三日增加"}, {"summary", "unused"},
                        {"description", "全球最大" + n + "ETF持仓再度上升，显示长线资金持续流入。"}, {"data", {{"pic", pic(2)}}},
                        {"web_redirect_url", article("h3")}, {"publish_time", day + " 08:30"}});
        // Has neither "id" nor title: only a numeric "news_id" and a very short content in tags.
        // The next article also lacks a title but has a long content.
        list.push_back({{"news_id", 123}, {"content", "<p>短句</p>"}, {"time", day + " 07:10"}});
        list.push_back({{"id", "h5"}, {"content", std::string("亚市早盘现货") + n + "窄幅震荡，市场等待今晚公布的非农就业数据与通胀数据指引方向，交易员谨慎观望"},
                        {"source", "Quvio快讯"}, {"created_at", day + " 06:55"}});
        // Names a mobile and a web thumbnail that differ, so a reader's choice between them shows
        // in the picture.
        list.push_back({{"id", "h6"}, {"title", n + "技术面：关键支撑位仍在"}, {"content", "日线级别均线多头排列，短线关注前高附近压力。"},
                        {"mobile_thumbs", {pic(3)}}, {"web_thumbs", {pic(1)}}, {"source", "Quvio分析"}, {"time", day + " 06:00"}});
    } else if (fullCode == QLatin1String("XAGUSD.GOODS")) {
        list.push_back({{"id", "s1"}, {"elite_vip", 1}, {"title", n + "工业需求预期升温"}, {"content", "光伏装机回暖带动" + n + "需求。"},
                        {"mobile_thumbs", {pic(0)}}, {"time", day + " 10:00"}});
        list.push_back({{"id", "s2"}, {"reveal_tags", {n}}, {"title", n + "跟随黄金走强"}, {"content", "金银比回落至近月低位。"}, {"time", day + " 09:00"}});
        list.push_back({{"id", "s3"}, {"vip", 1}, {"title", n + "期货持仓变化"}, {"data", {{"pic", pic(2)}, {"content", "投机性净多头寸小幅增加。"}}}, {"time", day + " 08:00"}});
    }
    return list;
}

// The "type" in the query picks the data: "reference" gives the articles in one page, "flash"
// gives pages, and other types an empty list. All three go through answer(), so a behaviour set
// for this path affects them alike.
HttpReply DetailService::market(const HttpCall& call)
{
    const QString type = detailQuery(call, "type");
    if (type == QLatin1String("reference"))
        return answer(call, {{"list", seededHeadlines(detailQuery(call, "symbol"), filesBase, articleBase)}});
    if (type != QLatin1String("flash"))
        return answer(call, {{"list", ordered_json::array()}});
    // Pages of 20 after the offset sent; the last page repeats that offset.
    const qint64 sent = detailQuery(call, "offset").toLongLong();
    // Rebuilt for each request with the present time. The order and number of elements stay the
    // same, so offsets hold from page to page although the times move on.
    const ordered_json all = seededFlash(detailQuery(call, "symbol"), QDateTime::currentMSecsSinceEpoch(), articleBase, filesBase);
    ordered_json page = ordered_json::array();
    // A negative offset starts at the first element, and so does a missing or unreadable one,
    // which converts to 0. An offset at or past the end gives an empty page.
    for (qint64 i = std::max<qint64>(0, sent); i < qint64(all.size()) && page.size() < 20; ++i)
        page.push_back(all[size_t(i)]);
    // Every page is read as its asker is: a VIP's token gets the items unlocked.
    if (identity && identity->isVip(call.header("x-token")))
        for (ordered_json& e : page)
            unlockFlashForVip(e);
    // With 45 elements, offset 20 gives places 21 to 40 unchanged. Offset 40 gives the last five,
    // all marked 40 because 40 + 20 reaches the end. Silver's single page is marked 0 throughout.
    if (sent + 20 >= qint64(all.size()))
        for (ordered_json& e : page)
            e["offset"] = sent;
    return answer(call, {{"list", page}});
}

// The behaviour is looked up by the path of the call, and a path without one gets the default: no
// mode and no wait. An unknown or empty mode sends the fixture, so a behaviour with only a wait
// delays the normal reply. "http500" fails the HTTP call itself, whereas "status" puts the chosen
// status into the body.
HttpReply DetailService::answer(const HttpCall& call, const ordered_json& data)
{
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

// The range is 1% of the price, and each formula shifts or scales it. At 2600 it is 26: the
// classic r3 is 2626, the Camarilla r3 is the text "2615.6", and the Woodie r3 is 2601.3 + 23.4 =
// 2624.7. Without a positive live price the levels centre on 100.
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
    // A missing, unreadable or negative limit becomes 1, so the reply is not emptied by the limit
    // alone.
    const int limit = std::max(1, detailQuery(call, "limit").toInt());
    const QString maxId = detailQuery(call, "max_id");
    // "max_id" is exclusive, so a client pages by sending the lowest id it has: 1026 with limit 20
    // gives 1025 down to 1006. Without it there is no upper bound; an unreadable one converts to 0
    // and matches nothing.
    const qint64 below = maxId.isEmpty() ? std::numeric_limits<qint64>::max() : maxId.toLongLong();
    // The newest event quotes the live price; older ones a little below it.
    const double price = livePrice ? livePrice(detailQuery(call, "code")) : 0;
    // The seeded list runs newest first, so the first matches up to the limit are the newest ones
    // below the bound. 2648 stands in when there is no positive live price.
    for (const ordered_json& e : seededEvents(QDateTime::currentMSecsSinceEpoch(), price > 0 ? price : 2648))
        if (e["id"].get<qint64>() < below && int(out.size()) < limit)
            out.push_back(e);
    return out;
}

// callList() and reset() work on these paths only. A GET route added to install() must be added
// here too, or its calls are neither listed nor cleared.
QStringList DetailService::servedRoutes()
{
    return {QStringLiteral("/info"), QStringLiteral("/events"), QStringLiteral("/market"), QStringLiteral("/indicator/pivot/point")};
}

HttpReply DetailService::info(const HttpCall& call)
{
    const QString code = detailQuery(call, "code");
    return answer(call, {{"status", hasFluctuation(code) ? 1 : 0}, {"latest_event", nullptr}, {"sub", 0}, {"ticker_id", 7}});
}

HttpReply DetailService::eventList(const HttpCall& call) { return answer(call, events(call)); }

HttpReply DetailService::pivotPoint(const HttpCall& call) { return answer(call, pivot(call)); }

// POST {"path", "mode", "status", "waitMs", "body"}; a mode of "" with no wait clears it.
HttpReply DetailService::setBehaviour(const HttpCall& call)
{
    const ordered_json j = call.json();
    if (!j.is_object() || !j.contains("path") || !j["path"].is_string())
        return HttpReply::json({{"error", "path missing"}}, 400);
    Behaviour b;
    b.mode = stringOf(j, "mode").value_or(QString());
    b.status = int(intOf(j, "status").value_or(500));
    b.waitMs = int(intOf(j, "waitMs").value_or(0));
    b.body = stringOf(j, "body").value_or(QString()).toUtf8();
    const QString path = QString::fromStdString(j["path"].get<std::string>());
    if (b.mode.isEmpty() && b.waitMs == 0)
        behaviours.remove(path);
    else
        behaviours.insert(path, b);
    return HttpReply::json({{"ok", true}});
}

// Header names are lowercased so that tests find them whatever case the client sent. The query is
// given decoded, in one text.
HttpReply DetailService::callList(const RouteTable& routes) const
{
    ordered_json list = ordered_json::array();
    for (const HttpCall& c : routes.callsOf(servedRoutes())) {
        ordered_json headers = ordered_json::object();
        for (const auto& [k, v] : c.headers)
            headers[k.toLower().toStdString()] = v.toStdString();
        list.push_back({{"path", c.path.toStdString()}, {"query", c.query.toString(QUrl::FullyDecoded).toStdString()},
                        {"headers", headers}});
    }
    return HttpReply::json(list);
}

// Clears the recorded calls and the behaviours together. The price source, identity and base
// addresses stay, as they belong to the setup and not to one test.
HttpReply DetailService::reset(RouteTable& routes)
{
    routes.clearCalls(servedRoutes());
    behaviours.clear();
    return HttpReply::json({{"ok", true}});
}

// The handlers keep pointers to this object and, for the calls and reset controls, a reference to
// the table. Both must stay alive and in place as long as requests are served.
void DetailService::install(RouteTable& routes)
{
    routes.add("GET", QStringLiteral("/info"), [this](const HttpCall& c) { return info(c); });
    routes.add("GET", QStringLiteral("/events"), [this](const HttpCall& c) { return eventList(c); });
    routes.add("GET", QStringLiteral("/market"), [this](const HttpCall& c) { return market(c); });
    routes.add("GET", QStringLiteral("/indicator/pivot/point"), [this](const HttpCall& c) { return pivotPoint(c); });
    routes.add("POST", QStringLiteral("/__sim/detail/behaviour"), [this](const HttpCall& c) { return setBehaviour(c); });
    routes.add("GET", QStringLiteral("/__sim/detail/calls"), [this, &routes](const HttpCall&) { return callList(routes); });
    routes.add("POST", QStringLiteral("/__sim/detail/reset"), [this, &routes](const HttpCall&) { return reset(routes); });
}

} // namespace sim
