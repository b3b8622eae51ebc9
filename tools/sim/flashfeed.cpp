#include "flashfeed.h"

#include "corekit/net/bytebufferhelper.h"
#include "flashsocketservice.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <QWebSocket>

namespace sim {

namespace {
QByteArray textPacket(int id, const QList<QString>& strings, std::optional<qint32> count = std::nullopt)
{
    int size = 2 + 4;
    for (const QString& s : strings)
        size += 2 + int(s.toUtf8().size());
    corekit::ByteBufferHelper w(size);
    w.writeInt16(id);
    if (count)
        w.writeInt32(*count);
    for (const QString& s : strings)
        w.writeString(s);
    return w.packet();
}
QString dump(const ordered_json& j) { return QString::fromUtf8(corekit::dumpJson(j)); }
} // namespace

FlashFeed::FlashFeed(FlashSocketService& service, quint32 seed, QObject* parent)
    : QObject(parent), m_service(service), m_rng(seed)
{
    m_service.registerMessage(4002, [this](FlashSession& session, qint16, corekit::ByteBufferHelper& r) {
        if (m_silent)
            return;
        const qint32 userId = r.readInt32();
        const QString token = r.readString();
        const QString machine = r.readString();
        const qint32 code = r.readInt32();
        const QString platform = r.readString();
        const QString language = r.readString();
        lastLoginPacket = r.bytes().left(r.position());
        lastToken = token;
        ++loginCount;
        // Membership code to user level: plus 4, VIP 1, lite (elite) 3, otherwise 0.
        const int level = code == 4 ? 4 : code == 1 ? 1 : code == 3 ? 3 : 0;
        const bool wellFormed = platform == QLatin1String("win") && language == QLatin1String("0") && !machine.isEmpty();
        ordered_json reply{{"status", wellFormed ? loginStatus : 0}, {"user_level", level},
                           {"message", wellFormed ? "ok" : "bad login"}, {"uid", userId}};
        session.send(textPacket(4002, {dump(reply)}));
    });
    m_service.registerMessage(4007, [this](FlashSession& session, qint16, corekit::ByteBufferHelper& r) {
        if (!m_silent)
            session.send(textPacket(4007, {r.readString()}));
    });
}

void FlashFeed::sendAll(const QByteArray& packet)
{
    if (m_silent)
        return;
    for (FlashSession* s : m_service.sessions())
        if (s)
            s->send(packet);
}

void FlashFeed::pushItem(int messageId, const ordered_json& item) { sendAll(textPacket(messageId, {dump(item)})); }

void FlashFeed::pushActions(const ordered_json& actions, const QString& plusText)
{
    sendAll(textPacket(1005, {dump(actions), plusText}));
}

void FlashFeed::pushHot(const ordered_json& items) { sendAll(textPacket(1110, {dump(ordered_json{{"data", items}})})); }

void FlashFeed::pushCached(const QList<ordered_json>& items)
{
    QList<QString> texts;
    for (const ordered_json& i : items)
        texts << dump(i);
    sendAll(textPacket(1200, texts, qint32(items.size())));
}

ordered_json FlashFeed::generateItem()
{
    static const char* const subjects[] = {"美联储", "欧洲央行", "日本央行", "现货黄金", "美元指数", "WTI原油"};
    static const char* const verbs[] = {"宣布维持利率不变", "短线拉升", "跌破关键支撑", "创日内新高", "公布会议纪要"};
    const int id = m_nextId++;
    const QDateTime beijing = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(8 * 3600));
    std::uniform_int_distribution<int> pick(0, 1000);
    const int a = pick(m_rng), b = pick(m_rng), c = pick(m_rng);
    ordered_json item{{"id", QStringLiteral("sim%1").arg(id).toStdString()},
                      {"action", 1},
                      {"type", 0},
                      {"important", c % 5 == 0 ? 1 : 0},
                      {"time", beijing.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()},
                      {"channel", ordered_json::array({c % 2 ? 1 : 5})},
                      {"classify", ordered_json::array({12})},
                      {"data", {{"content", QStringLiteral("【%1】%1%2，报%3.%4。<br/>详情稍后。")
                                                .arg(QString::fromUtf8(subjects[a % 6]), QString::fromUtf8(verbs[b % 5]))
                                                .arg(1000 + a).arg(b % 100)
                                                .toStdString()},
                                {"title", ""}}}};
    if (c % 7 == 0)
        item["remark"] = ordered_json::array({{{"type", "link"}, {"title", "原文"}, {"link", "https://example.org/a"}}});
    return item;
}

void FlashFeed::dropConnections()
{
    for (FlashSession* s : m_service.sessions())
        if (s && s->socket())
            s->socket()->abort();
}

void FlashFeed::install(RouteTable& routes)
{
    routes.add("GET", QStringLiteral("/get_channel_list"), [this](const HttpCall& c) {
        restCalls.append(c);
        return HttpReply::envelope(ordered_json::array({{{"id", -8200}, {"name", "Quvio快讯"}, {"real_channels", {1, 5}}}}),
                                   listStatus);
    });
    routes.add("GET", QStringLiteral("/classify"), [this](const HttpCall& c) {
        restCalls.append(c);
        return HttpReply::envelope(ordered_json::array(
            {{{"name", "外汇"}, {"id", 3}, {"isNew", false}, {"child", {{{"id", 12}, {"name", "欧元"}}, {{"id", 13}, {"name", "日元"}}}}},
             {{"name", "商品"}, {"id", 4}, {"isNew", true}, {"child", {{{"id", 21}, {"name", "黄金"}}}}}}),
            listStatus);
    });
    // Hot labels: one per id, "沸" for every third id, else "".
    routes.add("POST", QStringLiteral("/flash/hot"), [this](const HttpCall& c) {
        restCalls.append(c);
        const ordered_json body = c.json();
        ordered_json out = ordered_json::array();
        if (body.is_object() && body.contains("ids") && body["ids"].is_array()) {
            int n = 0;
            for (const ordered_json& id : body["ids"])
                out.push_back(ordered_json{{"id", id}, {"hot", n++ % 3 == 0 ? "沸" : ""}});
        }
        return HttpReply::envelope(out);
    });
    // Hot history: generated rows older than "max_time", tagged with the asked hot level
    // and channel or classify ids.
    routes.add("GET", QStringLiteral("/flash"), [this](const HttpCall& c) {
        restCalls.append(c);
        const ordered_json params = corekit::parseJson(c.query.queryItemValue(QStringLiteral("params"), QUrl::FullyDecoded).toUtf8());
        if (!params.is_object())
            return HttpReply::envelope(nullptr, 400, QStringLiteral("bad params"));
        const QString maxTime = params.contains("max_time") && params["max_time"].is_string()
                                    ? QString::fromStdString(params["max_time"].get<std::string>())
                                    : QString();
        QDateTime t = QDateTime::fromString(maxTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!t.isValid())
            return HttpReply::envelope(nullptr, 400, QStringLiteral("bad max_time"));
        const std::string hot = params.contains("hot") && params["hot"].is_array() && !params["hot"].empty() &&
                                        params["hot"][0].is_string()
                                    ? params["hot"][0].get<std::string>()
                                    : std::string();
        ordered_json rows = ordered_json::array();
        for (int i = 0; i < 3; ++i) {
            ordered_json row = generateItem();
            t = t.addSecs(-60);
            row["time"] = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
            row["hot"] = hot;
            if (params.contains("classify")) {
                row["classify"] = params["classify"];
                row.erase("channel");
            } else if (params.contains("channel")) {
                row["channel"] = params["channel"];
            }
            rows.push_back(row);
        }
        return HttpReply::envelope(rows);
    });
    // Item details: an id starting with "gone" has none.
    routes.add("GET", QStringLiteral("/get_flash_detail"), [this](const HttpCall& c) {
        restCalls.append(c);
        const QString id = c.query.queryItemValue(QStringLiteral("flash_id"), QUrl::FullyDecoded);
        if (id.isEmpty() || id.startsWith(QLatin1String("gone")))
            return HttpReply::envelope(nullptr, 404, QStringLiteral("not found"));
        ordered_json item = generateItem();
        item["id"] = id.toStdString();
        item["vip"] = 1;
        return HttpReply::envelope(item);
    });
    // Control: {"id": 1000, "item": {...}} pushes one item; without "item" a generated one.
    routes.add("POST", QStringLiteral("/__sim/flash/push"), [this](const HttpCall& c) {
        const ordered_json body = c.json();
        const int id = body.is_object() ? body.value("id", 1000) : 1000;
        const ordered_json item = body.is_object() && body.contains("item") ? body["item"] : generateItem();
        pushItem(id, item);
        return HttpReply::envelope(item);
    });
    routes.add("POST", QStringLiteral("/__sim/flash/drop"), [this](const HttpCall&) {
        dropConnections();
        return HttpReply::envelope(nullptr);
    });
    // {"on": true} stops answering; {"on": false} resumes.
    routes.add("POST", QStringLiteral("/__sim/flash/silence"), [this](const HttpCall& c) {
        const ordered_json body = c.json();
        setSilent(body.is_object() && body.value("on", false));
        return HttpReply::envelope(nullptr);
    });
}

} // namespace sim
