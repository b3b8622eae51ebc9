/*
 * Answers socket logins and speaker roles, invents news items and keeps the history that pushes
 * and HTTP pages share. generateItem draws an item; pushItem stores it through remember and
 * record, then sends each session the plain or the VIP packet, as decided at login. historyRows
 * reads the stored timeline and extends it into the past with generated rows, while madeUpRows
 * leaves it alone. historyReply finishes a history call and uses up the one-time overrides. The
 * random generator and the id counter are shared, so an item generated for a page shifts the ones
 * generated after it.
 */
#include "flashfeed.h"

#include "corekit/jsonfields.h"
#include "corekit/net/bytebufferhelper.h"
#include "flashsocketservice.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <QWebSocket>
#include <zlib.h>

using corekit::jsonfield::stringOf;

namespace sim {

namespace {
// Writes the message id, then the count if there is one, then the strings in order. An absent
// count is left out, not written as zero, so the two layouts differ by four bytes.
QByteArray textPacket(int id, const QList<QString>& strings, std::optional<qint32> count = std::nullopt)
{
    // Room for the id and the count, the latter reserved even when it is not written. Each string
    // adds 2 plus its UTF-8 length, which is not its QString length: "央行" has 2 characters but 6
    // bytes, so it adds 8.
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
    // Both handlers capture this, so the feed has to live as long as the service may call them.
    m_service.registerMessage(4002, [this](FlashSession& s, qint16, corekit::ByteBufferHelper& r) { onLogin(s, r); });
    m_service.registerMessage(4007, [this](FlashSession& s, qint16, corekit::ByteBufferHelper& r) { onSpeakerRole(s, r); });
}

void FlashFeed::onLogin(FlashSession& session, corekit::ByteBufferHelper& r)
{
    // A silent feed leaves before reading anything, so loginCount and the last login fields do not
    // change either.
    if (m_silent)
        return;
    // The reads follow the field order of the packet; moving one would shift every field after it.
    const qint32 userId = r.readInt32();
    const QString token = r.readString();
    const QString machine = r.readString();
    const qint32 code = r.readInt32();
    const QString platform = r.readString();
    const QString language = r.readString();
    // Taken after the last read, so that position() covers all six fields and anything behind them
    // is cut off. A login that is answered with "bad login" below is recorded and counted too.
    lastLoginPacket = r.bytes().left(r.position());
    lastToken = token;
    ++loginCount;
    // Decided once per login and kept on the session, where pushItem and pushCached look to choose
    // the packet. Without an identity nobody is a VIP.
    session.vip = !token.isEmpty() && identity && identity->isVip(token.toUtf8());
    // Membership code to user level: plus 4, VIP 1, lite (elite) 3, otherwise 0.
    const int level = code == 4 ? 4 : code == 1 ? 1 : code == 3 ? 3 : 0;
    const bool wellFormed = platform == QLatin1String("win") && language == QLatin1String("0") && !machine.isEmpty();
    ordered_json reply{{"status", wellFormed ? loginStatus : 0}, {"user_level", level},
                       {"message", wellFormed ? "ok" : "bad login"}, {"uid", userId}};
    session.send(textPacket(4002, {dump(reply)}));
    // Runs after the reply is sent, so whatever the callback pushes follows the login answer.
    if (wellFormed && loginStatus == 1 && afterLogin)
        afterLogin(session);
}

void FlashFeed::onSpeakerRole(FlashSession& session, corekit::ByteBufferHelper& r)
{
    const QString role = r.readString();
    // Recorded even while silent; pushVoice names the last role as its speaker.
    speakerRoles << role;
    if (!m_silent)
        session.send(textPacket(4007, {role}));
}

void FlashFeed::sendAll(const QByteArray& packet)
{
    if (m_silent)
        return;
    for (FlashSession* s : m_service.sessions())
        if (s)
            s->send(packet);
}

// Stores the item before the silence check, so an item pushed in silence still appears in history
// pages and can be given a voice; only the sending is skipped.
void FlashFeed::pushItem(int messageId, const ordered_json& item)
{
    if (item.is_object() && item.contains("id") && item["id"].is_string())
        pushedIds.insert(QString::fromStdString(item["id"].get<std::string>()));
    remember(item);
    record(item);
    if (m_silent)
        return;
    // unlockForVip works on a list of rows, so the item goes in as a list of one and comes out as
    // its first element. The stored copies stay locked.
    ordered_json unlocked = ordered_json::array({item});
    unlockForVip(unlocked);
    // Each variant is encoded once, however many sessions there are.
    const QByteArray plain = textPacket(messageId, {dump(item)});
    const QByteArray forVip = textPacket(messageId, {dump(unlocked[0])});
    for (FlashSession* s : m_service.sessions())
        if (s)
            s->send(s->vip ? forVip : plain);
}

void FlashFeed::remember(const ordered_json& item)
{
    if (!item.is_object() || !item.contains("id") || !item["id"].is_string())
        return;
    const QString id = QString::fromStdString(item["id"].get<std::string>());
    // An id is queued only the first time. A later item with the same id replaces the stored one
    // but keeps its old place, so the ids first seen longest ago are dropped first: the 5001st id
    // pushes out the first.
    if (!m_sent.contains(id))
        m_sentOrder << id;
    m_sent.insert(id, item);
    // A long session's memory stays bounded.
    while (m_sentOrder.size() > 5000)
        m_sent.remove(m_sentOrder.takeFirst());
}

// Looks in the remembered items before the timeline, so the latest push of an id wins, even when
// that push was a delete and the timeline no longer has the row.
ordered_json FlashFeed::sentItem(const QString& id) const
{
    if (m_sent.contains(id))
        return m_sent.value(id);
    // Served in a history page: the timeline holds it.
    const ordered_json* row = timelineItem(id);
    return row ? *row : ordered_json();
}

// Changes the rows in place, so callers pass a copy of what they keep. Input that holds no list of
// rows is left as it is.
void FlashFeed::unlockForVip(ordered_json& rows)
{
    ordered_json* list = &rows;
    if (rows.is_object() && rows.contains("rows"))
        list = &rows["rows"];
    if (!list->is_array())
        return;
    for (ordered_json& row : *list) {
        if (!row.is_object() || !row.contains("data") || !row["data"].is_object())
            continue;
        ordered_json& data = row["data"];
        // The title marks a locked row; it gives way to vip_level 1. Rows without it, such as
        // those with exclusive_to, are not touched.
        if (data.contains("vip_title")) {
            data.erase("vip_title");
            data["vip_level"] = 1;
        }
    }
}

void FlashFeed::record(const ordered_json& item)
{
    // What was pushed is history from now on: an add or update takes its place by time, a
    // delete leaves.
    if (!item.is_object() || !item.contains("id") || !item["id"].is_string())
        return;
    const std::string id = item["id"].get<std::string>();
    // Removing the old row first keeps each id in the timeline at most once and lets an update
    // with a new time move. The lookups here read "id" and "time" unchecked, so every row in the
    // timeline must have both as strings.
    std::erase_if(m_timeline, [&](const ordered_json& r) { return r["id"].get<std::string>() == id; });
    const ordered_json* action = item.contains("action") ? &item["action"] : nullptr;
    if (action && action->is_number_integer() && action->get<int>() == 3)
        return;
    // Without a time the item has no place in the order. Its earlier row is already gone by now.
    if (!item.contains("time") || !item["time"].is_string())
        return;
    const std::string t = item["time"].get<std::string>();
    // Finds the first strictly older row, so an item with the same time as others goes behind
    // them. With rows at 12:02 and 12:00, a new one at 12:01 lands between them; if none is older
    // it goes to the end.
    auto at = std::find_if(m_timeline.begin(), m_timeline.end(),
                           [&](const ordered_json& r) { return r["time"].get<std::string>() < t; });
    m_timeline.insert(at, item);
}

// The pointer leads into the timeline vector and is good only until the timeline next changes, so
// copy the row before calling record or historyRows.
const ordered_json* FlashFeed::timelineItem(const QString& id) const
{
    const std::string key = id.toStdString();
    for (const ordered_json& r : m_timeline)
        if (r["id"].get<std::string>() == key)
            return &r;
    return nullptr;
}

// Does not check that the id was pushed; voiceControl does that first. While silent nothing is
// sent, but the voice is still returned.
ordered_json FlashFeed::pushVoice(const QString& id)
{
    const QString base = filesBase + QStringLiteral("/voice/");
    const ordered_json voice{{"id", id.toStdString()},
                             {"skip", false},
                             {"action", 1},
                             {"title_voice", (base + id + QStringLiteral("_title.wav")).toStdString()},
                             {"content_voice", (base + id + QStringLiteral("_content.wav")).toStdString()},
                             {"speaker", speakerRoles.isEmpty() ? "xiaochen" : speakerRoles.last().toStdString()},
                             {"is_vip", false}};
    sendAll(textPacket(1006, {dump(voice)}));
    return voice;
}

// Builds a 44-byte header followed by 16-bit samples. The length must not be negative.
QByteArray FlashFeed::silentWav(double seconds)
{
    // Appends the lowest byte first on any host: 8000 is 0x1f40, so four bytes come out as 40 1f
    // 00 00.
    auto le = [](QByteArray& b, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    const quint32 rate = 8000;
    // Cut to whole samples before doubling, so the data never ends in half a sample. For 0.3 s
    // that is 2400 samples, 4800 bytes.
    const quint32 dataSize = quint32(rate * seconds) * 2;
    QByteArray out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the data, 4836 for 0.3 s.
    le(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2);        // PCM
    le(out, 1, 2);        // mono
    le(out, rate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample; all three follow from
    // mono 16-bit and must change together with the sample format.
    le(out, rate * 2, 4);
    le(out, 2, 2);
    le(out, 16, 2);
    out += "data";
    le(out, dataSize, 4);
    out += QByteArray(qsizetype(dataSize), '\0');
    return out;
}

void FlashFeed::pushActions(const ordered_json& actions, const QString& plusText)
{
    sendAll(textPacket(1005, {dump(actions), plusText}));
}

// The items travel inside an object under "data", not as a bare array.
void FlashFeed::pushHot(const ordered_json& items) { sendAll(textPacket(1110, {dump(ordered_json{{"data", items}})})); }

// Sends all items in one packet with their number in front; an empty list gives a count of 0 and
// no strings. Unlike pushItem it stores nothing, so these items do not enter the history.
void FlashFeed::pushCached(const QList<ordered_json>& items)
{
    if (m_silent)
        return;
    QList<QString> texts, vipTexts;
    for (const ordered_json& i : items) {
        texts << dump(i);
        ordered_json one = ordered_json::array({i});
        unlockForVip(one);
        vipTexts << dump(one[0]);
    }
    const QByteArray plain = textPacket(1200, texts, qint32(items.size()));
    const QByteArray forVip = textPacket(1200, vipTexts, qint32(items.size()));
    for (FlashSession* s : m_service.sessions())
        if (s)
            s->send(s->vip ? forVip : plain);
}

// Uses one id and three draws per item, whatever kind it becomes, which keeps the texts of a seed
// in step. The time comes from the clock and is not repeatable.
ordered_json FlashFeed::generateItem()
{
    static const char* const subjects[] = {"美联储", "欧洲央行", "日本央行", "现货黄金", "美元指数", "WTI原油"};
    static const char* const verbs[] = {"宣布维持利率不变", "短线拉升", "跌破关键支撑", "创日内新高", "公布会议纪要"};
    const int id = m_nextId++;
    const QDateTime beijing = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(8 * 3600));
    std::uniform_int_distribution<int> pick(0, 1000);
    // Separate declarators are evaluated left to right, so a, b and c always get the draws in this
    // order; as arguments of one call their order would be open.
    const int a = pick(m_rng), b = pick(m_rng), c = pick(m_rng);
    // With a = 7, b = 12 and c = 35 the text names subject 1 and verb 2 at price 1007.12, and the
    // item is important, on channel 1 and has a link remark. The first arg call fills %1, used
    // twice, and %2; the later ones fill %3 and %4.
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
        item["remark"] = ordered_json::array({{{"type", "link"}, {"title", "原文"}, {"link", pageLink(QStringLiteral("sim%1").arg(id))}}});
    // Ready voices, so that history reading has something to play.
    if (!filesBase.isEmpty()) {
        // The same file names as in pushVoice; voiceFile answers any such .wav name, so no file
        // has to exist.
        const QString voice = filesBase + QStringLiteral("/voice/sim%1").arg(id);
        item["voices"] = {{"title", (voice + QStringLiteral("_title.wav")).toStdString()},
                          {"content", (voice + QStringLiteral("_content.wav")).toStdString()}};
        item["voice_status"] = "ready";
    }
    // Needs the content set above and may replace the remark. It must also come before the kind
    // below, because it can turn the item into a calendar value by setting type 1.
    addKind(item, id);
    // The plus filter's kinds (1 央行, 2 数据, 3 地缘) follow what the item is about, so a
    // filter by kind treats an item alike in the live feed and on every page.
    const int kind = item["type"] == 1 ? 2 : a % 6 < 3 ? 1 : 3;
    // The child id is the kind plus 10, so kind 1 carries 11; passesFilter accepts either number.
    item["kinds"] = ordered_json::array({{{"id", kind}, {"cids", ordered_json::array({kind + 10})}}});
    return item;
}

// Joins the name as it is, without escaping, so it has to be fit for a URL already.
std::string FlashFeed::pageLink(const QString& name) const
{
    return (articleBase + name).toStdString();
}

// The first entries differ in form: padded and blank links, a relative path, a missing or blank
// badge, an id given as text and an element that is no object. A reader of the list has to cope
// with each.
QByteArray FlashFeed::showcaseSlides(const QString& pagePrefix)
{
    const std::string prefix = pagePrefix.toStdString();
    // The mini-program link uses the app's default prefix, so it is rewritten only while
    // ORVANTA_MINIPRO_LINK_PREFIX is left unset.
    ordered_json list = ordered_json::array({
        {{"id", 1}, {"title", "美联储议息"}, {"web_redirect_url", "  " + prefix + "fomc  "}, {"ndata", {{"badge", "热"}}}},
        {{"id", 2}, {"title", "非农前瞻"}, {"web_redirect_url", "pages/a?x=1"}},
        {{"id", 3},
         {"title", "黄金专题"},
         {"web_redirect_url", "https://minipro.quvio.com/link?path=pages/b&y=2"},
         {"ndata", {{"badge", "新"}}}},
        {{"id", 4}, {"title", "央行动态"}, {"web_redirect_url", "   "}, {"ndata", {{"badge", "  "}}}},
        {{"id", "5"}, {"title", "原油库存周报"}, {"web_redirect_url", prefix + "oil"}},
        "not a slide",
    });
    // Enough to go round the ten chip colours once more.
    static const char* const more[] = {"欧元区通胀", "日元汇率", "美股财报季", "比特币", "铜价走势", "国债收益率"};
    // Ids 6 to 11, which with the five slides above makes eleven; each id also ends its page's
    // address.
    int id = 6;
    for (const char* title : more) {
        list.push_back({{"id", id}, {"title", title}, {"web_redirect_url", prefix + "topic/" + std::to_string(id)}});
        ++id;
    }
    return dump(list).toUtf8();
}

QStringList FlashFeed::picturePaths()
{
    QStringList out;
    for (int i = 1; i <= 3; ++i)
        out << QStringLiteral("flash/pic%1.png").arg(i);
    return out;
}

// Goes round the three pictures: 4 % 3 = 1 gives pic2.png. A negative n would fall outside the
// list.
QString FlashFeed::pictureUrl(int n) const
{
    const QStringList paths = picturePaths();
    return filesBase + QLatin1Char('/') + paths.at(n % paths.size());
}

// Every twelfth id repeats the same mix of kinds; the draws of the text stay as they were, so
// an id keeps its words whatever kind it is shown as.
void FlashFeed::addKind(ordered_json& item, int id) const
{
    // Refers into item. ordered_json keeps its keys in a vector, so adding a new key to item can
    // move this object; do not use data after that. The calendar case sets "type" first, which is
    // fine because that key already exists.
    ordered_json& data = item["data"];
    const std::string text = data["content"].get<std::string>();
    switch (id % 12) {
    case 3: // long enough to fold
        data["content"] = text + std::string("市场人士指出，近期数据波动加大，交易员对后续政策路径的分歧明显扩大，"
                                             "部分机构上调了年内降息次数的预期，另一些则认为通胀粘性仍强。")
            + std::string("分析师表示，若下周就业数据继续走弱，利率期货市场定价或将进一步变化，"
                          "美元与黄金的走势也会随之调整，投资者需关注风险。").append(std::string("<br/>"))
            + std::string("后续仍有多位官员讲话，市场将从中寻找政策线索。")
            + std::string("与此同时，欧洲与日本的央行也在评估各自的政策节奏，全球债券收益率在本周出现较大幅度的波动，"
                          "新兴市场货币承压，部分国家已入场干预汇率。大宗商品方面，原油库存意外下降，"
                          "油价短线走高，而铜价受需求前景拖累小幅回落。分析人士提醒，年末流动性偏紧，"
                          "价格波动可能被放大，建议投资者控制仓位、做好风险管理，并密切关注即将公布的重要经济数据与官员表态。");
        break;
    case 4: // picture with its text
        data["pic"] = pictureUrl(id).toStdString();
        break;
    case 6: // remarks of every kind, and a hot label
        item["hot"] = "火";
        // Replaces the link remark that generateItem may have added. The two pictures use id and
        // id + 1, so they always differ.
        item["remark"] = ordered_json::array(
            {{{"type", "link"}, {"title", "相关链接"}, {"link", pageLink(QStringLiteral("related-%1").arg(id))}},
             {{"type", "content"}, {"title", "背景"}, {"content", "此前市场普遍预期本次会议维持不变。"}},
             {{"type", "topic"}, {"title", "专题"}, {"topic_id", "88"}},
             {{"type", "quotes"}, {"title", "现货黄金"}, {"symbol", "XAUUSD.GOODS"}},
             {{"type", "flash-pics"}, {"title", ""}, {"pics", ordered_json::array({pictureUrl(id).toStdString(),
                                                                                  pictureUrl(id + 1).toStdString()})}}});
        break;
    case 7: // article
        data["link"] = articleBase.toStdString() + std::to_string(id);
        data["content"] = text + "......";
        data["pic"] = pictureUrl(id).toStdString();
        break;
    case 8:
        item["hot"] = "热";
        break;
    case 9: { // calendar value
        item["type"] = 1;
        // Division first, then the remainder: id 9 gives 2 stars, 21 gives 3, 33 gives 4 and 45
        // starts again at 2.
        const int star = 2 + id / 12 % 3;
        // Replaces the whole object, so a calendar item has neither title nor content; readers
        // have to allow for that.
        data = ordered_json{{"country", "美国"}, {"time_period", "11月"}, {"name", "CPI年率"}, {"unit", "%"},
                            {"previous", "3.2"}, {"consensus", "3.1"}, {"actual", id / 12 % 2 ? "3.3" : "2.9"},
                            {"affect", 0}, {"star", star}, {"data_id", 5000 + id}};
        break;
    }
    case 10: // group article: a news remark carries the article
        item["remark"] = ordered_json::array({{{"type", "news"},
                                               {"newsTitle", "深度：央行政策的下一步"},
                                               {"content", "多位分析师解读本轮政策调整的影响与后续路径。"},
                                               {"pic", pictureUrl(id).toStdString()},
                                               {"newsID", std::to_string(9000 + id)}}});
        break;
    case 11: // picture only
        data["content"] = "<a href=\"" + pictureUrl(id).toStdString() + "\"><img src=\"" + pictureUrl(id).toStdString()
            + "\"></a>";
        break;
    case 0: // locked: plus-exclusive and VIP in turn
        // Id 12 gives 1 and becomes plus-exclusive, id 24 gives 2 and becomes a VIP item, the only
        // one of the two that unlockForVip opens.
        if (id / 12 % 2)
            data["exclusive_to"] = ordered_json::array({"plus"});
        else
            data["vip_title"] = "专享快讯，开通后查看";
        break;
    default: break; // plain
    }
}

// Asking again for the same time returns the same rows, unless a push has changed that stretch,
// because rows made here stay in the timeline.
ordered_json FlashFeed::historyRows(const QString& maxTime, int count)
{
    ordered_json rows = ordered_json::array();
    const QDateTime max = QDateTime::fromString(maxTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!max.isValid())
        return rows;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const std::string bound = max.toString(format).toStdString();
    // The first row older than the bound; the timeline grows below its oldest row (or the
    // bound, when that lies further back) until the page is full.
    auto first = std::find_if(m_timeline.begin(), m_timeline.end(),
                              [&](const ordered_json& r) { return r["time"].get<std::string>() < bound; });
    auto held = qsizetype(std::distance(first, m_timeline.end()));
    // With rows at 12:05 and 11:59, a bound of 12:00 and a count of 3, one row is held. Rows for
    // 11:58 and 11:57 are added, and the page is 11:59, 11:58, 11:57.
    if (held < count) {
        QDateTime t = max;
        if (!m_timeline.empty()) {
            const QDateTime oldest = QDateTime::fromString(QString::fromStdString(m_timeline.back()["time"].get<std::string>()), format);
            // Starting from the older of the two times keeps the new rows below every stored one,
            // so appending them preserves the newest-first order.
            if (oldest.isValid() && oldest < t)
                t = oldest;
        }
        for (; held < count; ++held) {
            ordered_json row = generateItem();
            t = t.addSecs(-60);
            row["time"] = t.toString(format).toStdString();
            m_timeline.push_back(std::move(row));
        }
        // push_back may have moved the vector's storage, which makes the earlier iterator
        // unusable.
        first = std::find_if(m_timeline.begin(), m_timeline.end(),
                             [&](const ordered_json& r) { return r["time"].get<std::string>() < bound; });
    }
    for (auto it = first; it != m_timeline.end() && int(rows.size()) < count; ++it)
        rows.push_back(*it);
    return rows;
}

// These rows are remembered, so sentItem finds them, but they never join the timeline and a
// repeated call makes new ones.
ordered_json FlashFeed::madeUpRows(const QString& maxTime, int count)
{
    QDateTime t = QDateTime::fromString(maxTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ordered_json rows = ordered_json::array();
    if (!t.isValid())
        return rows;
    for (int i = 0; i < count; ++i) {
        ordered_json row = generateItem();
        t = t.addSecs(-60);
        row["time"] = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        remember(row);
        rows.push_back(row);
    }
    return rows;
}

// Takes the data by value, so unlocking cannot reach the timeline. Without a call the rows stay
// locked.
HttpReply FlashFeed::historyReply(ordered_json data, const HttpCall* call)
{
    const int status = nextHistoryStatus.value_or(200);
    // Replacement data goes out exactly as given, with no unlocking even for a VIP.
    if (nextHistoryData)
        data = *nextHistoryData;
    else if (call && identity && identity->isVip(call->header("x-token")))
        unlockForVip(data);
    // Both are cleared together, even if just one was set. A request refused before it gets here,
    // such as one with bad params, leaves them for the next.
    nextHistoryStatus.reset();
    nextHistoryData.reset();
    return HttpReply::envelope(std::move(data), status);
}

namespace {
QStringList words(const ordered_json& f, const char* key)
{
    QStringList out;
    if (f.contains(key) && f[key].is_array())
        for (const ordered_json& w : f[key])
            if (w.is_string() && !QString::fromStdString(w.get<std::string>()).trimmed().isEmpty())
                out << QString::fromStdString(w.get<std::string>()).trimmed();
    return out;
}
// Zero and negative numbers are dropped, so a list of only those counts as no condition.
QSet<qint64> ints(const ordered_json& f, const char* key)
{
    QSet<qint64> out;
    if (f.contains(key) && f[key].is_array())
        for (const ordered_json& v : f[key])
            if (v.is_number_integer() && v.get<qint64>() > 0)
                out.insert(v.get<qint64>());
    return out;
}
} // namespace

// The row must be an object, and its title and content, where present, must be strings; the JSON
// library throws otherwise.
bool FlashFeed::passesFilter(const ordered_json& f, const ordered_json& row)
{
    const QSet<qint64> inK = ints(f, "include_kinds"), exK = ints(f, "exclude_kinds");
    const QStringList inW = words(f, "include_keywords"), exW = words(f, "exclude_keywords");
    // Parent and child ids share one set, so a filter can name either level.
    QSet<qint64> kinds;
    if (row.contains("kinds") && row["kinds"].is_array())
        for (const ordered_json& k : row["kinds"]) {
            if (!k.is_object())
                continue;
            if (k.contains("id") && k["id"].is_number_integer())
                kinds.insert(k["id"].get<qint64>());
            if (k.contains("cids") && k["cids"].is_array())
                for (const ordered_json& c : k["cids"])
                    if (c.is_number_integer())
                        kinds.insert(c.get<qint64>());
        }
    const ordered_json data = row.value("data", ordered_json::object());
    const QString title = QString::fromStdString(data.value("title", std::string()));
    const QString content = QString::fromStdString(data.value("content", std::string()));
    auto found = [&](const QStringList& l) {
        return std::any_of(l.begin(), l.end(), [&](const QString& w) { return title.contains(w) || content.contains(w); });
    };
    if (inK.isEmpty() && exK.isEmpty() && inW.isEmpty() && exW.isEmpty())
        return true;
    // Exclusions come first and win over any inclusion, in both match modes.
    if (kinds.intersects(exK) || found(exW))
        return false;
    // An empty list matches nothing, so whether a list was given is tracked apart from whether it
    // matched; otherwise a missing list would reject every row.
    const bool kindExists = !inK.isEmpty(), wordExists = !inW.isEmpty();
    const bool kindHolds = kinds.intersects(inK), wordHolds = found(inW);
    // For kind 1 and the word "黄金", a row of kind 3 that contains the word passes under "any" but
    // fails otherwise, where each given list must match.
    if (stringOf(f, "match_mode").value_or(QString()) == QLatin1String("any"))
        return (!kindExists && !wordExists) || (kindExists && kindHolds) || (wordExists && wordHolds);
    return (!kindExists || kindHolds) && (!wordExists || wordHolds);
}

void FlashFeed::dropConnections()
{
    for (FlashSession* s : m_service.sessions())
        if (s && s->socket())
            s->socket()->abort();
}

} // namespace sim
