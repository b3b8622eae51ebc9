#include "commentservice.h"

#include "corekit/jsonfields.h"

#include <QDateTime>
#include <QTimeZone>

using corekit::jsonfield::intOf;

namespace sim {

namespace {
QString textOf(const ordered_json& b, const char* key)
{
    if (!b.is_object() || !b.contains(key) || b[key].is_null())
        return {};
    const ordered_json& v = b[key];
    return (v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump())).trimmed();
}
} // namespace

std::optional<CommentService::Author> CommentService::author(const HttpCall& call) const
{
    const QByteArray token = call.header("x-token");
    if (token.isEmpty())
        return std::nullopt;
    if (auto it = m_tokens.constFind(QString::fromUtf8(token)); it != m_tokens.constEnd())
        return *it;
    if (!identity)
        return std::nullopt;
    const QString uid = identity->userOf(token);
    if (uid.isEmpty())
        return std::nullopt;
    return Author{uid, identity->nickOf(token)};
}

std::optional<HttpReply> CommentService::refused(const HttpCall& call)
{
    const QByteArray id = call.header("x-app-id");
    if (call.header("x-version") != "2.0" || id.isEmpty() || (!appId.isEmpty() && id != appId.toUtf8()))
        return HttpReply::envelope(nullptr, 401, QStringLiteral("bad headers"));
    return std::nullopt;
}

void CommentService::seedItem(const QString& itemId, int topLevel)
{
    QList<Comment>& t = m_threads[itemId];
    t.clear();
    static const char* const nicks[] = {"财经观察", "老股民", "", "宏观研究员", "期货小白", "黄金多头"};
    static const char* const texts[] = {"数据超预期，市场反应还算平稳。", "这个消息利好有色板块吧？", "<b>x</b> 先观望一下",
                                        "美联储的态度才是关键。", "收藏了，晚上再细看。", "关注后续政策落地情况 😀"};
    static const char* const provinces[] = {"广东", " ", "浙江", "", "北京", "四川"};
    static const char* const countries[] = {"中国", "日本", "中国", "", "中国", "中国"};
    const QList<QStringList> tags = {{}, {QStringLiteral("vip"), QStringLiteral("super")}, {QStringLiteral("plus")},
                                     {QStringLiteral("vip_年")}, {QStringLiteral("elite")}, {QStringLiteral("vip_黑金")}};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < topLevel; ++i) {
        Comment c;
        c.id = nextId();
        c.itemId = itemId;
        c.author = {QStringLiteral("9%1").arg(100 + i), QString::fromUtf8(nicks[i % 6])};
        c.text = QString::fromUtf8(texts[i % 6]);
        const QDateTime at = now.addSecs(-qint64(i) * 1800 - 40);
        // Three forms of the same clock, as the service has sent them over time.
        if (i % 3 == 0)
            c.createdAt = at.toSecsSinceEpoch();
        else if (i % 3 == 1)
            c.createdAt = at.toMSecsSinceEpoch();
        else
            // Beijing time with its offset, so a machine in any zone reads the same instant.
            c.createdAt = at.toTimeZone(QTimeZone(8 * 3600)).toString(Qt::ISODate).toStdString();
        c.province = QString::fromUtf8(provinces[i % 6]);
        c.country = QString::fromUtf8(countries[i % 6]);
        c.baseUp = (i * 7) % 5;
        c.isVip = tags[i % 6].isEmpty() ? 0 : 1;
        c.vipTypes = tags[i % 6];
        c.vipLevel = c.isVip;
        if (i % 4 == 1) {
            for (int r = 0; r < 2; ++r) {
                Comment reply;
                reply.id = nextId();
                reply.itemId = itemId;
                reply.author = {QStringLiteral("8%1").arg(200 + i * 2 + r), QString::fromUtf8(nicks[(i + r + 1) % 6])};
                reply.text = r == 0 ? QStringLiteral("同意楼上的看法") : QStringLiteral("不一定，还要看成交量");
                reply.createdAt = at.addSecs(60 * (r + 1)).toSecsSinceEpoch();
                reply.province = QStringLiteral("上海");
                reply.parentNick = r == 0 ? c.author.nick : reply.author.nick;
                reply.baseUp = r;
                c.replies << reply;
            }
        }
        t << c;
    }
    // One comment of each seeded account, newest.
    for (const Author& a : std::as_const(seedAuthors)) {
        Comment c;
        c.id = nextId();
        c.itemId = itemId;
        c.author = a;
        c.text = a.nick + QStringLiteral("：这条快讯很及时。");
        c.createdAt = now.addSecs(-20).toSecsSinceEpoch();
        c.province = QStringLiteral("上海");
        t.prepend(c);
    }
}

QList<CommentService::Comment>& CommentService::threadFor(const QString& itemId)
{
    if (!m_threads.contains(itemId) && seedEveryItem && !itemId.isEmpty())
        seedItem(itemId);
    return m_threads[itemId];
}

const QList<CommentService::Comment>& CommentService::thread(const QString& itemId) const
{
    static const QList<Comment> none;
    auto it = m_threads.constFind(itemId);
    return it == m_threads.constEnd() ? none : *it;
}

CommentService::Comment* CommentService::find(const QString& id, Comment** parent)
{
    for (auto& t : m_threads)
        for (Comment& c : t) {
            if (c.id == id) {
                if (parent)
                    *parent = nullptr;
                return &c;
            }
            for (Comment& r : c.replies)
                if (r.id == id) {
                    if (parent)
                        *parent = &c;
                    return &r;
                }
        }
    return nullptr;
}

ordered_json CommentService::toJson(const Comment& c, const QString& viewer)
{
    ordered_json j = ordered_json::object();
    j["id"] = c.id.toStdString();
    j["item_id"] = c.itemId.toStdString();
    j["type"] = "flash";
    j["nick"] = c.author.nick.toStdString();
    if (c.avatar)
        j["avatar"] = c.avatar->toStdString();
    j["text"] = c.text.toStdString();
    j["created_at"] = c.createdAt;
    j["ip_location"] = {{"province", c.province.toStdString()}, {"country", c.country.toStdString()}};
    j["up"] = c.baseUp + c.likedBy.size();
    j["down"] = 0;
    j["upped"] = !viewer.isEmpty() && c.likedBy.contains(viewer) ? 1 : 0;
    j["sub_count"] = c.subCount.value_or(c.replies.size());
    ordered_json subs = ordered_json::array();
    for (const Comment& r : c.replies)
        subs.push_back(toJson(r, viewer));
    j["sub_item"] = std::move(subs);
    if (c.parentNick)
        j["parent_nick"] = c.parentNick->toStdString();
    j["uid"] = c.author.uid.toStdString();
    j["is_vip"] = c.isVip;
    ordered_json tags = ordered_json::array();
    for (const QString& t : c.vipTypes)
        tags.push_back(t.toStdString());
    j["vip_types"] = std::move(tags);
    j["vip_level"] = c.vipLevel;
    return j;
}

QStringList CommentService::servedRoutes() { return QStringList{kCountRoute} + otherRoutes(); }

QStringList CommentService::otherRoutes()
{
    return {kBase + QStringLiteral("/list"), kBase, kBase + QStringLiteral("/"), kBase + QStringLiteral("/delete"), kBase + QStringLiteral("/up")};
}

QList<HttpCall> CommentService::callsTo(const RouteTable& routes, const QString& route)
{
    if (route.isEmpty())
        return routes.callsOf({kBase, kBase + QLatin1Char('/')});
    return routes.calls(kBase + route);
}

HttpReply CommentService::count(const HttpCall& call)
{
    HttpReply reply;
    if (auto r = refused(call)) {
        reply = *r;
    } else if (call.query.queryItemValue(QStringLiteral("type")) != QLatin1String("flash")) {
        reply = HttpReply::envelope(nullptr, 400, QStringLiteral("bad type"));
    } else {
        const QString item = call.query.queryItemValue(QStringLiteral("item_id"));
        Count c{0, 0};
        if (counts.contains(item)) {
            c = counts.value(item);
        } else if (const QList<Comment>& t = threadFor(item); !t.isEmpty()) {
            c.allowed = 1;
            for (const Comment& x : t)
                c.total += 1 + x.replies.size();
        }
        reply = HttpReply::envelope(ordered_json{{"total", c.total}, {"allowed", c.allowed}});
    }
    return reply;
}

HttpReply CommentService::list(const HttpCall& call)
{
    if (auto r = refused(call))
        return *r;
    if (call.query.queryItemValue(QStringLiteral("type")) != QLatin1String("flash"))
        return HttpReply::envelope(nullptr, 400, QStringLiteral("bad type"));
    const QString item = call.query.queryItemValue(QStringLiteral("item_id"));
    bool ok = false;
    int limit = call.query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
    if (!ok || limit <= 0)
        limit = 10;
    const QString ltId = call.query.queryItemValue(QStringLiteral("lt_id"));
    const std::optional<Author> viewer = author(call);
    const QList<Comment>& t = threadFor(item);
    int start = 0;
    if (!ltId.isEmpty()) {
        start = int(t.size());
        for (int i = 0; i < t.size(); ++i)
            if (t[i].id == ltId)
                start = i + 1;
    }
    ordered_json items = ordered_json::array();
    for (int i = start; i < t.size() && int(items.size()) < limit; ++i)
        items.push_back(toJson(t[i], viewer ? viewer->uid : QString()));
    return HttpReply::envelope(ordered_json{{"items", std::move(items)}});
}

HttpReply CommentService::post(const HttpCall& call)
{
    if (auto r = refused(call))
        return *r;
    const std::optional<Author> who = author(call);
    if (!who)
        return HttpReply::envelope(nullptr, 401, QStringLiteral("未登录"));
    if (refuseNextPost) {
        const QString message = *refuseNextPost;
        refuseNextPost.reset();
        return HttpReply::envelope(nullptr, 400, message);
    }
    const ordered_json b = call.json();
    const QString item = textOf(b, "item_id");
    const QString text = textOf(b, "text");
    if (item.isEmpty() || text.isEmpty() || textOf(b, "type") != QLatin1String("flash"))
        return HttpReply::envelope(nullptr, 400, QStringLiteral("参数错误"));
    Comment c;
    c.id = nextId();
    c.itemId = item;
    c.author = *who;
    c.text = text;
    c.createdAt = QDateTime::currentSecsSinceEpoch();
    c.province = QStringLiteral("上海");
    const QString replyId = textOf(b, "reply_id");
    QList<Comment>& t = threadFor(item);
    if (!replyId.isEmpty()) {
        Comment* parent = nullptr;
        Comment* target = find(replyId, &parent);
        if (!target || target->itemId != item)
            return HttpReply::envelope(nullptr, 404, QStringLiteral("评论不存在"));
        c.parentNick = target->author.nick;
        Comment* top = parent ? parent : target;
        top->replies.prepend(c);
    } else {
        t.prepend(c);
    }
    if (auto it = counts.find(item); it != counts.end())
        ++it->total;
    if (nextPostWithoutData) {
        nextPostWithoutData = false;
        return HttpReply::json({{"status", 200}, {"message", "success"}});
    }
    return HttpReply::envelope(toJson(c, who->uid));
}

HttpReply CommentService::remove(const HttpCall& call)
{
    if (auto r = refused(call))
        return *r;
    const std::optional<Author> who = author(call);
    if (!who)
        return HttpReply::envelope(nullptr, 401, QStringLiteral("未登录"));
    const QString id = textOf(call.json(), "id");
    Comment* parent = nullptr;
    Comment* c = find(id, &parent);
    if (!c)
        return HttpReply::envelope(nullptr, 404, QStringLiteral("评论不存在"));
    if (c->author.uid != who->uid)
        return HttpReply::envelope(nullptr, 403, QStringLiteral("只能删除自己的评论"));
    const QString item = c->itemId;
    const qsizetype gone = parent ? 1 : 1 + c->replies.size();
    if (parent)
        parent->replies.removeIf([&](const Comment& r) { return r.id == id; });
    else
        m_threads[item].removeIf([&](const Comment& x) { return x.id == id; });
    if (auto it = counts.find(item); it != counts.end())
        it->total = std::max<qint64>(0, it->total - gone);
    return HttpReply::envelope(nullptr);
}

HttpReply CommentService::up(const HttpCall& call)
{
    if (auto r = refused(call))
        return *r;
    const std::optional<Author> who = author(call);
    if (!who)
        return HttpReply::envelope(nullptr, 401, QStringLiteral("未登录"));
    const ordered_json b = call.json();
    Comment* c = find(textOf(b, "id"));
    if (!c)
        return HttpReply::envelope(nullptr, 404, QStringLiteral("评论不存在"));
    const QString status = textOf(b, "status");
    if (status == QLatin1String("1"))
        c->likedBy.insert(who->uid);
    else if (status == QLatin1String("0"))
        c->likedBy.remove(who->uid);
    else
        return HttpReply::envelope(nullptr, 400, QStringLiteral("参数错误"));
    return HttpReply::envelope(nullptr);
}

// {"item_id", "total", "allowed"} seeds one item's count.
HttpReply CommentService::seedCount(const HttpCall& call)
{
    const ordered_json b = call.json();
    if (!b.is_object() || !b.contains("item_id") || !b["item_id"].is_string())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("item_id missing"));
    counts.insert(QString::fromStdString(b["item_id"].get<std::string>()), Count{intOf(b, "total").value_or(0), intOf(b, "allowed").value_or(1)});
    return HttpReply::envelope(nullptr);
}

HttpReply CommentService::countedItems(const RouteTable& routes)
{
    ordered_json list = ordered_json::array();
    for (const HttpCall& c : routes.calls(kCountRoute))
        list.push_back(c.query.queryItemValue(QStringLiteral("item_id")).toStdString());
    return HttpReply::envelope(list);
}

// {"item_id", "count"?} seeds a thread.
HttpReply CommentService::seedThread(const HttpCall& call)
{
    const ordered_json b = call.json();
    const QString item = textOf(b, "item_id");
    if (item.isEmpty())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("item_id missing"));
    seedItem(item, b.contains("count") && b["count"].is_number_integer() ? b["count"].get<int>() : 12);
    return HttpReply::envelope(nullptr);
}

// {"message"}: the next post is refused with it.
HttpReply CommentService::refusePost(const HttpCall& call)
{
    refuseNextPost = textOf(call.json(), "message");
    return HttpReply::envelope(nullptr);
}

HttpReply CommentService::postWithoutData()
{
    nextPostWithoutData = true;
    return HttpReply::envelope(nullptr);
}

// {"count"}: the next that many requests fail.
HttpReply CommentService::setFailures(RouteTable& routes, const HttpCall& call)
{
    const ordered_json b = call.json();
    const int count = b.is_object() && b.contains("count") && b["count"].is_number_integer() ? b["count"].get<int>() : 1;
    routes.failNext(servedRoutes(), count, serviceFailure());
    return HttpReply::envelope(nullptr);
}

void CommentService::install(RouteTable& routes)
{
    routes.add("GET", kCountRoute, [this](const HttpCall& c) { return count(c); });
    routes.add("GET", kBase + QStringLiteral("/list"), [this](const HttpCall& c) { return list(c); });
    for (const QString& path : {kBase, kBase + QStringLiteral("/")})
        routes.add("POST", path, [this](const HttpCall& c) { return post(c); });
    routes.add("POST", kBase + QStringLiteral("/delete"), [this](const HttpCall& c) { return remove(c); });
    routes.add("POST", kBase + QStringLiteral("/up"), [this](const HttpCall& c) { return up(c); });
    routes.add("POST", QStringLiteral("/__sim/comment/count"), [this](const HttpCall& c) { return seedCount(c); });
    routes.add("GET", QStringLiteral("/__sim/comment/calls"), [&routes](const HttpCall&) { return countedItems(routes); });
    routes.add("POST", QStringLiteral("/__sim/comment/seed"), [this](const HttpCall& c) { return seedThread(c); });
    routes.add("POST", QStringLiteral("/__sim/comment/refuse"), [this](const HttpCall& c) { return refusePost(c); });
    routes.add("POST", QStringLiteral("/__sim/comment/nodata"), [this](const HttpCall&) { return postWithoutData(); });
    routes.add("POST", QStringLiteral("/__sim/comment/fail"), [&routes](const HttpCall& c) { return setFailures(routes, c); });
}

} // namespace sim
