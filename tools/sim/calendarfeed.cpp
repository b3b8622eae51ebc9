#include "calendarfeed.h"

#include "corekit/jsonfields.h"
#include "corekit/net/bytebufferhelper.h"
#include "flashsocketservice.h"

#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <zlib.h>

using corekit::jsonfield::boolOf;
using corekit::jsonfield::intOf;
using corekit::jsonfield::stringOf;

namespace sim {

namespace {
const char* const kCountries[] = {"美国", "加拿大", "欧元区", "德国", "英国", "法国", "瑞士", "意大利", "西班牙",
                                  "中国", "日本", "韩国", "印度", "中国香港", "中国台湾", "新加坡", "澳大利亚", "新西兰"};
const char* const kIndicators[] = {"CPI年率", "失业率", "非农就业人数", "GDP年率", "零售销售月率", "PMI",
                                   "贸易帐", "利率决议", "PPI年率", "工业产出月率", "消费者信心指数", "核心CPI月率"};

std::string text(const QString& s) { return s.toStdString(); }
std::string stamp(const QDateTime& t) { return text(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))); }
int dayNumber(const QDate& d) { return int(d.toJulianDay() % 10000); }
// The service's times are Beijing times, whatever zone the machine runs in.
const QTimeZone kBeijing(8 * 3600);
QDateTime bj(const QDate& day, const QTime& time) { return QDateTime(day, time, kBeijing); }

// A macro-shaped item, the form macro data, futures and stock days share.
ordered_json macroItem(const QString& filesBase, const QDate& day, const QDateTime& when, int i, bool published,
                       const char* prefix)
{
    const int c = (day.dayOfYear() + i) % 18;
    ordered_json item{{"data_id", dayNumber(day) * 100 + i + 1},
                      {"pub_time", stamp(when)},
                      {"pub_time_unix", when.toSecsSinceEpoch()},
                      {"country", kCountries[c]},
                      {"time_period", text(QStringLiteral("%1月").arg(day.month()))},
                      {"indicator_name", std::string(prefix) + kIndicators[i % 12]},
                      {"flag_url", text(filesBase + QStringLiteral("/calendar/flag_%1.png").arg(c, 2, 10, QLatin1Char('0')))},
                      {"star", 1 + i % 5},
                      {"affect", i % 2},
                      {"show_affect", i % 4 == 3 ? 0 : 1},
                      {"previous", text(QStringLiteral("%1.%2").arg(2 + i % 3).arg(i % 10))},
                      {"consensus", text(QStringLiteral("%1.%2").arg(2 + i % 3).arg((i + 1) % 10))}};
    // Each indicator in its own unit and at its own scale (rates in %, payrolls in 万人).
    static const struct { const char* unit; double base; double step; } kScales[] = {
        {"%", 2.0, 0.1},  {"%", 4.0, 0.1},    {"万人", 15, 1.0}, {"%", 2.0, 0.1}, {"%", 0.2, 0.1}, {"", 49, 0.5},
        {"亿美元", -780, 10}, {"%", 4.5, 0.25}, {"%", 1.5, 0.1}, {"%", 0.3, 0.1}, {"", 98, 0.5}, {"%", 0.2, 0.1}};
    const auto& scale = kScales[i % 12];
    const auto value = [&](int k) {
        return text(QString::number(scale.base + scale.step * ((i + k) % 5 - 2), 'f', scale.step < 0.25 ? 1 : scale.step < 1 ? 2 : 0));
    };
    item["previous"] = value(0);
    item["consensus"] = value(1);
    if (*scale.unit)
        item["unit"] = scale.unit;
    if (published)
        item["actual"] = value(3);
    return item;
}
} // namespace

CalendarFeed::CalendarFeed(FlashSocketService& service, QObject* parent) : QObject(parent), m_service(service)
{
    for (qint16 id : {qint16(2006), qint16(2007)})
        m_service.registerMessage(id, [this](FlashSession& s, qint16 messageId, corekit::ByteBufferHelper& r) { answerSocket(s, messageId, r); });
}

void CalendarFeed::answerSocket(FlashSession& session, qint16 messageId, corekit::ByteBufferHelper& r)
{
    const qint32 kind = r.readInt32();
    const QString date = r.readString();
    const qint32 requestId = r.readInt32();
    socketRequests.append(ordered_json{{"id", messageId}, {"kind", kind}, {"date", text(date)}, {"request_id", requestId}});
    const SocketMode mode = socketModes.value(kind);
    if (mode.silent)
        return;
    const QByteArray frame = calendarReply(kind, date, mode.requestId.value_or(requestId), itemsFor(kind, date));
    if (mode.lateMs <= 0) {
        session.send(frame);
        return;
    }
    QTimer::singleShot(mode.lateMs, this, [s = QPointer<FlashSession>(&session), frame] {
        if (s)
            s->send(frame);
    });
}

QDate CalendarFeed::monday() const
{
    if (pinnedMonday)
        return *pinnedMonday;
    const QDate today = beijingNow().date();
    return today.addDays(-(today.dayOfWeek() - 1));
}

ordered_json CalendarFeed::macroDay(const QDate& day) const
{
    const QDateTime clock = beijingNow();
    const bool today = day == clock.date();
    ordered_json items = ordered_json::array();
    // Today: published, due within half an hour, two at one later minute, later ones, and
    // one at midnight; other days: through the day.
    static const int todayMinutes[] = {-120, -60, -10, 10, 20, 90, 90, 150, 200, 260, 320};
    const QDateTime minute = bj(clock.date(), QTime(clock.time().hour(), clock.time().minute()));
    for (int i = 0; i < 12; ++i) {
        QDateTime when;
        if (i == 11) {
            when = bj(day, QTime(0, 0));
        } else if (today) {
            when = minute.addSecs(todayMinutes[i] * 60);
            if (when.date() != day)
                when = bj(day, when.date() < day ? QTime(0, 1) : QTime(23, 59));
        } else {
            when = bj(day, QTime(8 + i, i % 2 ? 30 : 0));
        }
        const bool published = today ? when <= clock && i != 11 : day < clock.date();
        ordered_json item = macroItem(filesBase, day, when, i, published, "");
        const auto released = m_released.constFind(item["data_id"].get<qint64>());
        if (released != m_released.constEnd())
            item["actual"] = text(*released);
        items.push_back(item);
    }
    // One id sent twice; on request, one element whose "actual" is a number, a form the
    // service does not send (readers skip it).
    ordered_json again = items[1];
    again["indicator_name"] = "重复项";
    items.push_back(again);
    if (numericActual) {
        ordered_json bad = items[2];
        bad["data_id"] = dayNumber(day) * 100 + 99;
        bad["actual"] = 3.5;
        items.push_back(bad);
    }
    return items;
}

ordered_json CalendarFeed::eventDay(const QDate& day) const
{
    ordered_json items = ordered_json::array();
    static const char* const contents[] = {"欧洲央行行长发表讲话。", "美联储公布利率决议。", "日本央行召开货币政策会议",
                                           "OPEC+举行部长级会议。", "英国央行公布会议纪要"};
    static const int minutes[] = {0, 9 * 60 + 30, 14 * 60, 20 * 60 + 30, 0};
    for (int i = 0; i < 5; ++i) {
        const QDateTime when = bj(day, QTime(minutes[i] / 60, minutes[i] % 60));
        ordered_json e{{"id", dayNumber(day) * 100 + 50 + i},
                       {"event_time", stamp(when)},
                       {"event_content", contents[i]},
                       {"star", i == 4 ? 2 : 3 + i % 3},
                       {"country", kCountries[(day.dayOfYear() + i) % 18]},
                       {"flag_url", text(filesBase + QStringLiteral("/calendar/flag_%1.png").arg((day.dayOfYear() + i) % 18, 2, 10, QLatin1Char('0')))}};
        if (i == 4)
            e["time_status"] = "待定";
        items.push_back(e);
    }
    return items;
}

ordered_json CalendarFeed::holidays() const
{
    const QDate first(monday().year(), monday().month(), 1);
    ordered_json items = ordered_json::array();
    static const char* const exchanges[] = {"纽约证券交易所", "伦敦证券交易所", "东京证券交易所", "香港交易所"};
    static const char* const countries[] = {"美国", "英国", "日本", "中国香港"};
    for (int i = 0; i < 4; ++i)
        items.push_back({{"id", 700 + i},
                         {"exchange_name", exchanges[i]},
                         {"rest_note", i % 2 ? "休市一天" : "提前收盘"},
                         {"country", countries[i]},
                         {"name", i % 2 ? "公众假期" : "节日"},
                         {"date", text(first.addDays(3 + i * 7).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"))},
                         {"flag_url", text(filesBase + QStringLiteral("/calendar/flag_%1.png").arg(i, 2, 10, QLatin1Char('0')))}});
    return ordered_json{{"data", items}};
}

ordered_json CalendarFeed::futuresDay(const QDate& day) const
{
    ordered_json items = ordered_json::array();
    for (int i = 0; i < 3; ++i)
        items.push_back(macroItem(filesBase, day, bj(day, QTime(9 + 2 * i, 0)), i, day < beijingNow().date(), "期货"));
    return items;
}

ordered_json CalendarFeed::aStockDay(const QDate& day) const
{
    const QString key = day.toString(QStringLiteral("yyyy-MM-dd"));
    ordered_json items = ordered_json::array();
    // A date without its space, a region of a map, a text and a number.
    items.push_back({{"id", dayNumber(day) * 10 + 1},
                     {"date", text(key + QStringLiteral("09:30:00"))},
                     {"event", "公司召开股东大会"},
                     {"region", ordered_json::array({ordered_json{{"name", "上海"}}, "深圳", 5})},
                     {"star", 3},
                     {"hot", 1},
                     {"effect", "利好"},
                     {"status", 1},
                     {"stocks", ordered_json::array({"600000"})}});
    items.push_back({{"id", dayNumber(day) * 10 + 2},
                     {"date", text(key + QStringLiteral(" 00:00:00"))},
                     {"event", "新股申购"},
                     {"region", ordered_json::array()},
                     {"star", 2},
                     {"time_status", "待定"}});
    items.push_back({{"id", dayNumber(day) * 10 + 3}, {"event", "日期未定的事项"}, {"star", 1}});
    return ordered_json{{"data", items}};
}

ordered_json CalendarFeed::hkDay(const QDate& day) const
{
    ordered_json items = ordered_json::array();
    for (int i = 0; i < 3; ++i)
        items.push_back(macroItem(filesBase, day, bj(day, QTime(10 + i, 0)), i, day < beijingNow().date(), "港股"));
    return items;
}

ordered_json CalendarFeed::usDay(const QDate& day) const
{
    ordered_json items = ordered_json::array();
    for (int i = 0; i < 3; ++i) {
        ordered_json item = macroItem(filesBase, day, bj(day, QTime(21 + i, 30)), i, day < beijingNow().date(), "美股");
        if (i == 2)
            item["time_status"] = "盘后";
        items.push_back(item);
    }
    return items;
}

ordered_json CalendarFeed::itemsFor(int kind, const QString& date) const
{
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    switch (kind) {
    case 0: return macroDay(day);
    case 2: return eventDay(day);
    case 3: return holidays();
    case 4: return aStockDay(day);
    case 6: return futuresDay(day);
    case 9: return usDay(day);
    case 12: return hkDay(day);
    default: return ordered_json::array();
    }
}

QString CalendarFeed::payloadFor(const ordered_json& items)
{
    const QByteArray json = corekit::dumpJson(items);
    uLongf size = compressBound(uLong(json.size()));
    QByteArray z(int(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(json.constData()), uLong(json.size()));
    z.resize(int(size));
    return QString::fromUtf8(corekit::dumpJson(ordered_json{{"data", z.toBase64().toStdString()}}));
}

QByteArray CalendarFeed::calendarReply(qint32 kind, const QString& date, qint32 requestId, const ordered_json& items)
{
    const QString payload = payloadFor(items);
    corekit::ByteBufferHelper w(64 + int(date.toUtf8().size()) + int(payload.toUtf8().size()));
    w.writeInt16(2006);
    w.writeInt32(kind);
    w.writeString(date);
    w.writeInt32(requestId);
    w.writeString(payload);
    return w.packet();
}

QStringList CalendarFeed::flagPaths()
{
    QStringList paths;
    for (int i = 0; i < 18; ++i)
        paths << QStringLiteral("calendar/flag_%1.png").arg(i, 2, 10, QLatin1Char('0'));
    return paths;
}

std::optional<ordered_json> CalendarFeed::release()
{
    const QDate today = beijingNow().date();
    for (const ordered_json& item : macroDay(today)) {
        if (item.contains("actual") || item["pub_time"].get<std::string>().substr(11) == "00:00:00")
            continue;
        const qint64 id = item["data_id"].get<qint64>();
        const QString actual = QStringLiteral("9.9");
        m_released.insert(id, actual);
        ordered_json data{{"country", item["country"]}, {"time_period", item["time_period"]},
                          {"name", item["indicator_name"]}, {"previous", item["previous"]},
                          {"consensus", item["consensus"]}, {"actual", text(actual)},
                          {"affect", item["affect"]}, {"star", item["star"]}, {"data_id", id}};
        if (item.contains("unit"))
            data["unit"] = item["unit"];
        ordered_json flash{{"id", text(QStringLiteral("cal%1").arg(id))}, {"action", 1}, {"type", 1}, {"important", 0},
                           {"time", item["pub_time"]}, {"channel", ordered_json::array({1})},
                           {"classify", ordered_json::array({12})}, {"data", data}};
        if (pushFlash)
            pushFlash(flash);
        return flash;
    }
    return std::nullopt;
}

QStringList CalendarFeed::httpRoutes() { return {QStringLiteral("/get/data"), QStringLiteral("/get/event"), QStringLiteral("/get/holiday")}; }

HttpReply CalendarFeed::answerHttp(const HttpCall& call, int kind, const QString& path)
{
    const QByteArray id = call.header("x-app-id");
    if (call.header("x-version") != "1.0.0" || id.isEmpty() || (!appId.isEmpty() && id != appId.toUtf8()))
        return HttpReply::envelope(nullptr, 401, QStringLiteral("bad headers"));
    const HttpMode mode = httpModes.value(path);
    HttpReply reply;
    if (mode.nonJson) {
        reply = HttpReply::text("<html>busy</html>", 200, "text/html");
    } else if (mode.status != 200) {
        reply = HttpReply::json(mode.message ? ordered_json{{"status", mode.status}, {"message", text(*mode.message)}}
                                             : ordered_json{{"status", mode.status}});
    } else {
        ordered_json items = itemsFor(kind, call.query.queryItemValue(QStringLiteral("date"), QUrl::FullyDecoded));
        ordered_json& list = items.is_object() ? items["data"] : items;
        if (mode.emptyList)
            list = ordered_json::array();
        if (mode.badElement && list.is_array() && !list.empty())
            list.insert(list.begin(), ordered_json("not an item"));
        reply = HttpReply::envelope(list);
    }
    reply.delayMs = mode.delayMs;
    return reply;
}

// The controls: how each road answers, the clock's week, releases and what was asked.

// {"kind": 0, "mode": "answer" | "silent" | "late", "ms": n, "request_id": n}
HttpReply CalendarFeed::setSocketMode(const HttpCall& call)
{
    const ordered_json b = call.json();
    if (!b.is_object() || !b.contains("kind") || !b["kind"].is_number_integer())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("kind?"));
    SocketMode m;
    const std::string mode = stringOf(b, "mode").value_or(QStringLiteral("answer")).toStdString();
    m.silent = mode == "silent";
    m.lateMs = mode == "late" ? int(intOf(b, "ms").value_or(0)) : 0;
    if (b.contains("request_id") && b["request_id"].is_number_integer())
        m.requestId = b["request_id"].get<qint32>();
    socketModes.insert(b["kind"].get<int>(), m);
    return HttpReply::envelope(b);
}

// {"path": "/get/data", "status": 500, "message": "...", "non_json": true, "bad_element": true, "delay_ms": n,
//  "empty": true}
HttpReply CalendarFeed::setHttpMode(const HttpCall& call)
{
    const ordered_json b = call.json();
    if (!b.is_object() || !b.contains("path") || !b["path"].is_string())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("path?"));
    HttpMode m;
    m.status = int(intOf(b, "status").value_or(200));
    if (b.contains("message") && b["message"].is_string())
        m.message = QString::fromStdString(b["message"].get<std::string>());
    m.nonJson = boolOf(b, "non_json").value_or(false);
    m.badElement = boolOf(b, "bad_element").value_or(false);
    m.delayMs = int(intOf(b, "delay_ms").value_or(0));
    m.emptyList = boolOf(b, "empty").value_or(false);
    httpModes.insert(QString::fromStdString(b["path"].get<std::string>()), m);
    return HttpReply::envelope(b);
}

HttpReply CalendarFeed::releaseControl()
{
    const std::optional<ordered_json> item = release();
    return item ? HttpReply::envelope(*item) : HttpReply::envelope(nullptr, 404, QStringLiteral("nothing unpublished today"));
}

// {"monday": "yyyy-MM-dd"} pins the seeded week; without it the current week again.
HttpReply CalendarFeed::pinWeek(const HttpCall& call)
{
    const ordered_json b = call.json();
    const QDate d = b.is_object() && b.contains("monday") && b["monday"].is_string()
                        ? QDate::fromString(QString::fromStdString(b["monday"].get<std::string>()), QStringLiteral("yyyy-MM-dd"))
                        : QDate();
    if (d.isValid())
        pinnedMonday = d;
    else
        pinnedMonday.reset();
    return HttpReply::envelope(ordered_json{{"monday", text(monday().toString(QStringLiteral("yyyy-MM-dd")))}});
}

// The recorded socket requests and HTTP calls (with their headers).
HttpReply CalendarFeed::requestsReply(const RouteTable& routes) const
{
    ordered_json http = ordered_json::array();
    for (const HttpCall& c : routes.callsOf(httpRoutes())) {
        ordered_json headers = ordered_json::object();
        for (const auto& h : c.headers)
            headers[h.first.toLower().toStdString()] = h.second.toStdString();
        http.push_back({{"path", text(c.path)}, {"query", text(c.query.toString(QUrl::FullyDecoded))}, {"headers", headers}});
    }
    ordered_json socket = ordered_json::array();
    for (const ordered_json& r : socketRequests)
        socket.push_back(r);
    return HttpReply::envelope(ordered_json{{"socket", socket}, {"http", http}});
}

void CalendarFeed::install(RouteTable& routes)
{
    routes.add("GET", QStringLiteral("/get/data"), [this](const HttpCall& c) { return answerHttp(c, 0, QStringLiteral("/get/data")); });
    routes.add("GET", QStringLiteral("/get/event"), [this](const HttpCall& c) { return answerHttp(c, 2, QStringLiteral("/get/event")); });
    routes.add("GET", QStringLiteral("/get/holiday"), [this](const HttpCall& c) { return answerHttp(c, 3, QStringLiteral("/get/holiday")); });

    routes.add("POST", QStringLiteral("/__sim/calendar/socket"), [this](const HttpCall& c) { return setSocketMode(c); });
    routes.add("POST", QStringLiteral("/__sim/calendar/http"), [this](const HttpCall& c) { return setHttpMode(c); });
    routes.add("POST", QStringLiteral("/__sim/calendar/release"), [this](const HttpCall&) { return releaseControl(); });
    routes.add("POST", QStringLiteral("/__sim/calendar/week"), [this](const HttpCall& c) { return pinWeek(c); });
    routes.add("GET", QStringLiteral("/__sim/calendar/requests"), [this, &routes](const HttpCall&) { return requestsReply(routes); });
}

} // namespace sim
