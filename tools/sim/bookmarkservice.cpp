/*
 * Keeps folders and bookmarks for each account in memory and answers HTTP calls on them. install()
 * registers the "/v1/" handlers through route(), so each call first goes through checked(), which
 * finds the user, applies a pending refusal and hands the handler that user's Store. The
 * "/__sim/bookmark/" controls are registered directly and skip those checks; they change what
 * later calls meet, through refuseNext, batchShape, a reseeded store or the route table's failures
 * and delays. Within a Store the order of entries matters: the front is the newest, and paging
 * counts from there.
 */
#include "bookmarkservice.h"

#include "corekit/jsonfields.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <utility>

using corekit::jsonfield::intOf;
using corekit::jsonfield::textFormOf;

namespace sim {

namespace {
std::string s8(const QString& s) { return s.toStdString(); }

QString beijingNow()
{
    // The fixed offset of 28800 seconds makes the text independent of the machine's own time zone:
    // 20:00 UTC reads as 04:00 on the next day.
    return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(8 * 3600)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Wraps item data in the common flash envelope. The time is a constant, so copies made by
// defaultPayload() carry it too; only an entry's activeTime tells when it was bookmarked.
ordered_json flashPayload(const QString& id, const ordered_json& data, const ordered_json& remark = ordered_json::array(),
                          qint64 type = 0, qint64 important = 0)
{
    return {{"channel", {1, 3}}, {"data", data},  {"id", s8(id)}, {"important", important},
            {"remark", remark},  {"tags", ordered_json::array()}, {"time", "2025-03-07 08:30:00"}, {"type", type}};
}
} // namespace

// Creates the account on first use, so even a read such as listing folders can add and seed one.
// The reference points into m_stores and may not survive the adding of another account; use it
// within the current call and do not keep it.
BookmarkService::Store& BookmarkService::store(const QString& user)
{
    auto it = m_stores.find(user);
    if (it == m_stores.end()) {
        it = m_stores.insert(user, Store{});
        if (seedNewAccounts)
            seed(user);
    }
    return *it;
}

bool BookmarkService::isBookmarked(const QString& user, const QString& itemType, const QString& itemId) const
{
    // Looks up without store(), so asking about an unknown user neither creates nor seeds an
    // account.
    const auto it = m_stores.find(user);
    if (it == m_stores.end())
        return false;
    for (const Entry& e : it->entries)
        if (e.itemType == itemType && e.itemId == itemId)
            return true;
    return false;
}

QStringList BookmarkService::callPaths(const RouteTable& routes)
{
    QStringList out;
    for (const HttpCall& c : routes.callsOf(servedRoutes()))
        out << c.path;
    return out;
}

ordered_json BookmarkService::defaultPayload(const QString& itemId) const
{
    return flashPayload(itemId, {{"title", ""},
                                 {"content", s8(QStringLiteral("【收藏的快讯】快讯 %1 的正文，书签服务保存的副本。").arg(itemId))},
                                 {"pic", ""},
                                 {"source", ""},
                                 {"source_link", ""},
                                 {"vip_level", 0}});
}

// Replaces the whole store, so a second call drops the user's own folders and bookmarks and starts
// entry ids at 1 again. Set filesBase before this runs, because the picture and article links are
// built from it here and saved inside the entries.
void BookmarkService::seed(const QString& user)
{
    Store& s = m_stores[user];
    s = Store{};
    s.folders = {{1, QStringLiteral("宏观")}, {2, QStringLiteral("外汇")}};
    // Ids 1 and 2 are given by hand above, so the counter has to start past them or createFolder()
    // would hand out a duplicate.
    s.nextFolderId = 3;
    const QString pic = filesBase + QStringLiteral("/flash/pic1.png");
    // The article site is the web host the files live on.
    const QString article = QString(filesBase).replace(QRegularExpression(QStringLiteral("/files$")), QString()) + QStringLiteral("/article/");
    // A link typed with blanks in it, as some sources send them.
    auto spaced = [](QString link) { return link.replace(QStringLiteral("://"), QStringLiteral(" : / / ")).replace(QStringLiteral("/article/"), QStringLiteral("/ article/")); };
    // Shared by two entries: 90004 puts it in a flash envelope with type 1, and 90005 puts it
    // under "data" of a smaller object.
    const ordered_json calendarData{{"country", "美国"}, {"time_period", "2月"}, {"name", "非农就业人数"}, {"unit", "万人"},
                                    {"previous", "14.3"}, {"consensus", "16"},    {"actual", "15.1"},         {"affect", 0},
                                    {"star", 3},          {"data_id", 5102}};
    struct Seed {
        const char* itemId;
        const char* type;
        qint64 folder;
        const char* hot;
        ordered_json data;
    };
    // Listed newest first, since the loop below appends in this order and steps the time back. The
    // 14 entries are more than one page of 10, so paging has a second page with 4. The folder
    // numbers must be 0 or one of the two folders made above. Item types are compared as exact
    // text elsewhere, so "Flash" and "flash" count as different types.
    const QList<Seed> seeds = {
        {"90001", "flash", 1, "火",
         flashPayload(QStringLiteral("90001"),
                      {{"title", ""}, {"content", "【美联储】 维持利率不变，点阵图显示年内仍有两次降息。<br/>市场反应平稳。"}, {"vip_level", 0}},
                      ordered_json::array({{{"id", 11}, {"type", "link"}, {"title", "会议声明"}, {"link", s8(spaced(article + QStringLiteral("fomc")))}},
                                           {{"id", 12}, {"type", "link"}, {"title", ""}, {"link", s8(article + QStringLiteral("dots"))}},
                                           {{"id", 13}, {"type", "link"}, {"title", "内参"}, {"link", s8(article + QStringLiteral("vip"))}, {"lock", true}}}))},
        {"90002", "flash", 0, "",
         flashPayload(QStringLiteral("90002"), {{"title", "金价走高"}, {"content", "现货黄金日内涨超1%，站上关键阻力位。"}, {"pic", s8(pic)}, {"vip_level", 0}})},
        {"90003", "flash", 2, "",
         flashPayload(QStringLiteral("90003"),
                      {{"title", ""}, {"content", ""}, {"vip_title", "专享：机构调仓内幕"}, {"lock", true}, {"vip_level", 1}},
                      ordered_json::array({{{"id", 21}, {"type", "link"}, {"title", "解锁全文"}, {"lock", true}}}))},
        {"90004", "flash", 0, "沸", flashPayload(QStringLiteral("90004"), calendarData, ordered_json::array(), 1, 1)},
        {"90005", "calendar", 1, "热",
         {{"type", 1}, {"time", "2025-03-07 , 21 : 30 : 00"}, {"important", 1}, {"data", calendarData}}},
        {"90006", "calendar", 0, "",
         {{"type", 2}, {"name", "欧洲央行利率决议"}, {"country", "欧元区"}, {"previous", "2.9"}, {"star", 4}}},
        {"90007", "intp", 0, "",
         {{"id", 7001},
          {"interpretation", "<think>先看数据再看预期</think>## 解读\n- **就业** 强于预期\n* 美元 \\* 短线走强\n1\\. 黄金承压"},
          {"item_id", "90005"},
          {"item_type", "calendar"}}},
        {"90008", "interp", 0, "爆", {{"id", 7002}, {"interpretation", "  原油库存意外下降，油价或继续走高。  "}, {"item_id", "90008"}, {"item_type", "flash"}}},
        {"90009", "interp", 0, "", {{"id", 7003}, {"interpretation", ""}, {"item_id", "90009"}, {"item_type", "flash"}}},
        {"90010", "Flash", 0, "", {{"note", "大写的类型"}, {"count", 2}}},
        {"90011", "flash", 1, "",
         flashPayload(QStringLiteral("90011"),
                      {{"title", "长文快讯"},
                       {"content", "市场人士指出，近期数据波动加大，交易员对后续政策路径的分歧明显扩大，部分机构上调了年内降息次数的预期，"
                                   "另一些则认为通胀粘性仍强。分析师表示，若下周就业数据继续走弱，利率期货市场定价或将进一步变化，"
                                   "美元与黄金的走势也会随之调整。<br/>与此同时，欧洲与日本的央行也在评估各自的政策节奏，"
                                   "全球债券收益率在本周出现较大幅度的波动，新兴市场货币承压，部分国家已入场干预汇率。"
                                   "大宗商品方面，原油库存意外下降，油价短线走高，而铜价受需求前景拖累小幅回落。&amp;lt;完&amp;gt;"},
                       {"vip_level", 0}},
                      ordered_json::array(), 0, 1)},
        {"90012", "flash", 2, "", flashPayload(QStringLiteral("90012"), {{"title", ""}, {"content", "欧元兑美元跌破1.08。"}, {"vip_level", 0}})},
        {"90013", "flash", 2, "热", flashPayload(QStringLiteral("90013"), {{"title", ""}, {"content", "日元短线拉升，日本财务省官员发表讲话。"}, {"vip_level", 0}})},
        {"90014", "flash", 0, "", flashPayload(QStringLiteral("90014"), {{"title", ""}, {"content", "离岸人民币小幅走强。"}, {"vip_level", 0}})},
    };
    // Each entry is 10 minutes older than the one before: the first has 09:05:01, the second
    // 08:55:01 and the fourteenth 06:55:01.
    QDateTime t(QDate(2025, 3, 7), QTime(9, 5, 1));
    for (const Seed& seed : seeds) {
        Entry e;
        e.id = QString::number(s.nextEntryId++);
        e.itemId = QString::fromLatin1(seed.itemId);
        e.itemType = QString::fromUtf8(seed.type);
        e.folderId = seed.folder;
        e.activeTime = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The badge texts hold Chinese characters, so they need fromUtf8; the digits of itemId get
        // by with fromLatin1.
        e.hot = QString::fromUtf8(seed.hot);
        e.data = seed.data;
        s.entries << e;
        t = t.addSecs(-600);
    }
}

// Tokens added with addToken() win over the identity lookup, which is tried only when the token
// has no user there. Without a token or an identity object the result is empty, and checked()
// answers that with 401.
QString BookmarkService::userOf(const HttpCall& call) const
{
    const QByteArray token = call.header("x-token");
    if (token.isEmpty())
        return {};
    const QString direct = m_tokens.value(QString::fromUtf8(token));
    if (!direct.isEmpty())
        return direct;
    return identity ? identity->userOf(token) : QString();
}

// Failures, delays and the call list work on exactly these paths. A route added in install() but
// not here would be left out of all three.
QStringList BookmarkService::servedRoutes()
{
    return {QStringLiteral("/v1/bookmark-folders"),       QStringLiteral("/v1/bookmarks"),
            QStringLiteral("/v1/bookmark-folder/create"), QStringLiteral("/v1/bookmark-folder/update"),
            QStringLiteral("/v1/bookmark-folder/delete"), QStringLiteral("/v1/bookmark/active"),
            QStringLiteral("/v1/bookmark/deactivate"),    QStringLiteral("/v1/bookmarks/batch-check")};
}

void BookmarkService::route(RouteTable& routes, const QByteArray& method, const QString& path, Handler h)
{
    routes.add(method, path, [this, h](const HttpCall& call) { return checked(h, call); });
}

HttpReply BookmarkService::checked(Handler h, const HttpCall& call)
{
    const QByteArray id = call.header("x-app-id");
    const QString user = userOf(call);
    // The body repeats the 401 of the HTTP status. An empty appId skips the comparison, but the
    // header itself must still be present and not empty.
    if (call.header("x-version") != "1.0" || id.isEmpty() || (!appId.isEmpty() && id != appId.toUtf8()) || user.isEmpty())
        return HttpReply::json({{"status", 401}, {"message", "unauthorized"}, {"data", nullptr}}, 401);
    // Tested after the headers, so an unauthorized call does not use up the refusal. The exchange
    // clears it while handing out the message, which limits it to one call; it also returns before
    // store(), so a refused call creates no account.
    if (refuseNext)
        return HttpReply::envelope(nullptr, 500, *std::exchange(refuseNext, std::nullopt));
    return (this->*h)(store(user), call);
}

HttpReply BookmarkService::folders(Store& s, const HttpCall&)
{
    // Folder 0 exists only in this answer and not in s.folders, which is why the other handlers
    // treat id 0 as a special case or fail to find it.
    ordered_json list = ordered_json::array({{{"id", 0}, {"name", "所有书签"}, {"sort_order", 0}}});
    for (const Folder& f : s.folders)
        list.push_back({{"id", f.id}, {"name", s8(f.name)}, {"sort_order", 1}});
    return HttpReply::envelope({{"list", list}});
}

HttpReply BookmarkService::bookmarks(Store& s, const HttpCall& c)
{
    // A missing or unreadable folder_id becomes 0, which turns the filter off and lists the
    // bookmarks of all folders.
    const qint64 folder = c.query.queryItemValue(QStringLiteral("folder_id")).toLongLong();
    // The hook gets the offset as raw text. When it returns no list, the call goes on to the
    // stored entries.
    if (pageOverride)
        if (auto list = pageOverride(folder, c.query.queryItemValue(QStringLiteral("offset"))))
            return HttpReply::envelope({{"list", *list}});
    const int from = c.query.queryItemValue(QStringLiteral("offset")).toInt();
    ordered_json list = ordered_json::array();
    // Counts matches within the chosen folder from 1, not positions in s.entries. Each item sends
    // its place as "offset", and a client passes the last one back to go on: with 14 matches,
    // offset 0 gives places 1 to 10, offset 10 gives 11 to 14, and offset 14 gives an empty list.
    int place = 0;
    for (const Entry& e : s.entries) {
        if (folder != 0 && e.folderId != folder)
            continue;
        ++place;
        if (place <= from || place > from + kPageSize)
            continue;
        ordered_json j{{"id", s8(e.id)},           {"uid", 1},         {"item_id", s8(e.itemId)}, {"item_type", s8(e.itemType)},
                       {"folder_id", e.folderId}, {"active_time", s8(e.activeTime)}, {"offset", std::to_string(place)}};
        if (!e.hot.isEmpty())
            j["hot"] = s8(e.hot);
        j["data"] = e.data;
        list.push_back(j);
    }
    return HttpReply::envelope({{"list", list}});
}

HttpReply BookmarkService::createFolder(Store& s, const HttpCall& c)
{
    const QString name = textFormOf(c.json(), "name").value_or(QString()).trimmed();
    if (name.isEmpty())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("名称不能为空"));
    // The counter only goes up here and deleting does not lower it, so a deleted folder's id is
    // not given out again until the account is reseeded. Duplicate names are accepted.
    const Folder f{s.nextFolderId++, name};
    s.folders << f;
    return HttpReply::envelope({{"id", f.id}, {"name", s8(f.name)}});
}

HttpReply BookmarkService::updateFolder(Store& s, const HttpCall& c)
{
    const ordered_json b = c.json();
    for (Folder& f : s.folders)
        if (f.id == intOf(b, "id").value_or(0)) {
            f.name = textFormOf(b, "name").value_or(QString()).trimmed();
            return HttpReply::envelope(nullptr);
        }
    return HttpReply::envelope(nullptr, 404, QStringLiteral("文件夹不存在"));
}

HttpReply BookmarkService::deleteFolder(Store& s, const HttpCall& c)
{
    const qint64 id = intOf(c.json(), "id").value_or(0);
    for (int i = 0; i < s.folders.size(); ++i)
        if (s.folders[i].id == id && id != 0) {
            s.folders.removeAt(i);
            // Without this the entries would go on sending the id of a folder that no longer
            // exists. They stay in the list of folder 0, which does not filter.
            for (Entry& e : s.entries)
                if (e.folderId == id)
                    e.folderId = 0;
            return HttpReply::envelope(nullptr);
        }
    return HttpReply::envelope(nullptr, 404, QStringLiteral("文件夹不存在"));
}

// Adds a bookmark, or moves an existing one to the front with a new folder and time. A repeated
// call therefore keeps the entry's id, badge and saved data and makes no second entry for the same
// type and item id.
HttpReply BookmarkService::activate(Store& s, const HttpCall& c)
{
    const ordered_json b = c.json();
    const QString itemId = textFormOf(b, "item_id").value_or(QString()).trimmed();
    const QString type = textFormOf(b, "item_type").value_or(QString()).trimmed();
    const qint64 folder = intOf(b, "folder_id").value_or(0);
    if (itemId.isEmpty() || type.isEmpty())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("参数错误"));
    // Checked before any entry is taken out, so a request with an unknown folder leaves the store
    // as it was. Folder 0 needs no lookup.
    if (folder != 0 && std::none_of(s.folders.begin(), s.folders.end(), [folder](const Folder& f) { return f.id == folder; }))
        return HttpReply::envelope(nullptr, 404, QStringLiteral("文件夹不存在"));
    Entry e;
    for (int i = 0; i < s.entries.size(); ++i)
        if (s.entries[i].itemId == itemId && s.entries[i].itemType == type) {
            e = s.entries.takeAt(i);
            break;
        }
    // An empty id means the loop found nothing, because stored entries get their id from the
    // counter. Only then is a payload fetched; a missing hook and a hook that returns null both
    // lead to the generic copy.
    if (e.id.isEmpty()) {
        e.id = QString::number(s.nextEntryId++);
        e.itemId = itemId;
        e.itemType = type;
        e.data = payloadFor ? payloadFor(itemId, type) : ordered_json();
        if (e.data.is_null())
            e.data = defaultPayload(itemId);
    }
    e.folderId = folder;
    e.activeTime = beijingNow();
    // Putting the entry in front keeps the list newest first, which bookmarks() relies on as it
    // does not sort.
    s.entries.prepend(e);
    return HttpReply::envelope({{"id", s8(e.id)}});
}

HttpReply BookmarkService::deactivate(Store& s, const HttpCall& c)
{
    const ordered_json b = c.json();
    const QString itemId = textFormOf(b, "item_id").value_or(QString()).trimmed();
    const QString type = textFormOf(b, "item_type").value_or(QString()).trimmed();
    for (int i = 0; i < s.entries.size(); ++i)
        if (s.entries[i].itemId == itemId && s.entries[i].itemType == type) {
            // One removal is enough, since activate() keeps a single entry for each type and item
            // id. An item that is not bookmarked gets the same success answer below, so the call
            // can be repeated.
            s.entries.removeAt(i);
            return HttpReply::envelope(nullptr);
        }
    return HttpReply::envelope(nullptr);
}

// Each key is "type:id", such as "flash:90001". The answer holds the bookmarked keys in the order
// asked, and a key asked twice comes back twice. A body without an "items" array gives an empty
// answer.
HttpReply BookmarkService::batchCheck(Store& s, const HttpCall& c)
{
    const ordered_json b = c.json();
    ordered_json marked = ordered_json::array();
    if (b.is_object() && b.contains("items") && b["items"].is_array())
        for (const ordered_json& k : b["items"]) {
            // A key that is not text becomes empty and matches nothing, because the text built
            // from an entry contains at least the colon.
            const QString key = k.is_string() ? QString::fromStdString(k.get<std::string>()) : QString();
            for (const Entry& e : s.entries)
                if (e.itemType + QLatin1Char(':') + e.itemId == key) {
                    marked.push_back(s8(key));
                    break;
                }
        }
    if (batchShape == QLatin1String("list"))
        return HttpReply::envelope(marked);
    if (batchShape == QLatin1String("result"))
        return HttpReply::envelope({{"list", nullptr}, {"result", marked}});
    // Any other shape lands here too, including the empty one that setShape() stores when the body
    // names none.
    return HttpReply::envelope({{"items", marked}});
}

HttpReply BookmarkService::setFailures(RouteTable& routes, const HttpCall& c)
{
    // A missing count is passed on as 0. The control routes are not in servedRoutes(), so they are
    // not among the paths given to fail.
    routes.failNext(servedRoutes(), int(intOf(c.json(), "count").value_or(0)), serviceFailure());
    return HttpReply::envelope(nullptr);
}

HttpReply BookmarkService::refuse(const HttpCall& c)
{
    // Setting the optional is what arms the refusal, so a missing message still refuses, with
    // empty text. A second call before the refusal is used replaces the first message.
    refuseNext = textFormOf(c.json(), "message").value_or(QString());
    return HttpReply::envelope(nullptr);
}

HttpReply BookmarkService::setShape(const HttpCall& c)
{
    batchShape = textFormOf(c.json(), "shape").value_or(QString());
    return HttpReply::envelope(nullptr);
}

HttpReply BookmarkService::setDelay(RouteTable& routes, const HttpCall& c)
{
    routes.setDelay(servedRoutes(), int(intOf(c.json(), "ms").value_or(0)));
    return HttpReply::envelope(nullptr);
}

HttpReply BookmarkService::seedUser(const HttpCall& c)
{
    const QString user = textFormOf(c.json(), "user").value_or(QString());
    if (user.isEmpty())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("user missing"));
    // Runs whatever seedNewAccounts says and overwrites an account that already exists. It adds no
    // token, so the user still needs one from addToken() or the identity object.
    seed(user);
    return HttpReply::envelope(nullptr);
}

HttpReply BookmarkService::callList(const RouteTable& routes)
{
    ordered_json list = ordered_json::array();
    for (const HttpCall& c : routes.callsOf(servedRoutes()))
        list.push_back({{"method", c.method.toStdString()}, {"path", s8(c.path)}, {"body", s8(QString::fromUtf8(c.body))}});
    return HttpReply::envelope(list);
}

// The handlers keep this object's address, and some controls a reference to the table itself, so
// both must outlive the last call served. The "/v1/" paths must match servedRoutes().
void BookmarkService::install(RouteTable& routes)
{
    route(routes, "GET", QStringLiteral("/v1/bookmark-folders"), &BookmarkService::folders);
    route(routes, "GET", QStringLiteral("/v1/bookmarks"), &BookmarkService::bookmarks);
    route(routes, "POST", QStringLiteral("/v1/bookmark-folder/create"), &BookmarkService::createFolder);
    route(routes, "POST", QStringLiteral("/v1/bookmark-folder/update"), &BookmarkService::updateFolder);
    route(routes, "POST", QStringLiteral("/v1/bookmark-folder/delete"), &BookmarkService::deleteFolder);
    route(routes, "POST", QStringLiteral("/v1/bookmark/active"), &BookmarkService::activate);
    route(routes, "POST", QStringLiteral("/v1/bookmark/deactivate"), &BookmarkService::deactivate);
    route(routes, "POST", QStringLiteral("/v1/bookmarks/batch-check"), &BookmarkService::batchCheck);

    // Controls.
    routes.add("POST", QStringLiteral("/__sim/bookmark/fail"), [&routes](const HttpCall& c) { return setFailures(routes, c); });
    routes.add("POST", QStringLiteral("/__sim/bookmark/refuse"), [this](const HttpCall& c) { return refuse(c); });
    routes.add("POST", QStringLiteral("/__sim/bookmark/shape"), [this](const HttpCall& c) { return setShape(c); });
    routes.add("POST", QStringLiteral("/__sim/bookmark/delay"), [&routes](const HttpCall& c) { return setDelay(routes, c); });
    routes.add("POST", QStringLiteral("/__sim/bookmark/seed"), [this](const HttpCall& c) { return seedUser(c); });
    routes.add("GET", QStringLiteral("/__sim/bookmark/calls"), [&routes](const HttpCall&) { return callList(routes); });
}

} // namespace sim
