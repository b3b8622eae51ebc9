/*
 * Answers a simulated community feed over HTTP: posts by symbol, their comments, likes, new
 * comments and removal, from data held in memory. One route serves it all, and the "action" in the
 * query picks the handler. seed() fills the posts at construction and on reset, while a post's
 * comment list is generated when it is first asked for. handle() first looks up a behaviour set
 * through the control routes, which can replace the answer, alter it or delay it. The handlers
 * share posts, comments and likes, so a like or a new comment shows in later answers until a
 * reset.
 */
#include "communityservice.h"

#include "corekit/jsonfields.h"

#include <QCryptographicHash>
#include <QDateTime>

using corekit::jsonfield::intOf;
using corekit::jsonfield::stringOf;

namespace sim {

namespace {

// A missing key gives an empty string, so the callers test for emptiness instead of presence.
// Percent escapes are decoded, but a plus sign stays a plus, as QUrlQuery does not read it as a
// space.
QString q(const HttpCall& call, const char* key)
{
    return call.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

std::string s(const QString& t)
{
    return t.toStdString();
}

// Indexed by kind, 0 to 6. Only the first column is read, and the null in row 0 stands for an
// account without any type.
const char* const kVipKinds[][2] = {
    {nullptr, nullptr}, {"super", nullptr}, {"vip_黑金", nullptr}, {"vip_年", nullptr},
    {"vip", nullptr},   {"elite", nullptr}, {"plus", nullptr},
};

// `kind` is not range-checked, so callers must keep it within the table: they pass i % 7 (0 to 6)
// or 1 + n % 6 (1 to 6). Kind 0 yields an empty array, not an array holding null.
ordered_json vipTypes(int kind)
{
    ordered_json a = ordered_json::array();
    if (kVipKinds[kind][0])
        a.push_back(kVipKinds[kind][0]);
    return a;
}

const char* const kLongLines[] = {
    "第一行：今天的非农数据超出预期，美元指数短线拉升。",
    "第二行：黄金在 2330 附近获得支撑，多头仍有机会。",
    "第三行：白银跟随走弱，但跌幅有限。",
    "第四行：注意晚间美联储官员讲话。",
    "第五行：短线可以轻仓试多，止损放在前低下方。",
    "第六行：中线仍然看涨，回调就是机会。",
    "第七行：仅供参考，不构成投资建议。",
    "第八行：欢迎大家留言讨论。",
};

} // namespace

CommunityService::CommunityService()
{
    seed();
}

// These names must match the "@files/community/..." placeholders that seed() writes: ten pictures,
// 0 to 9, and two avatars. A new placeholder there needs its file listed here.
QStringList CommunityService::picturePaths()
{
    QStringList out;
    for (int i = 0; i < 10; ++i)
        out << QStringLiteral("community/pic-%1.png").arg(i);
    out << QStringLiteral("community/avatar-0.png") << QStringLiteral("community/avatar-1.png");
    return out;
}

// Tokens, the identity and the owner's uid are left as they are; only recorded calls, behaviours,
// likes, the comment serial and the content go back to the start. Clearing the likes goes together
// with reseeding, since the seeded like counts know nothing of earlier likes.
void CommunityService::reset(RouteTable& routes)
{
    routes.clearCalls(QString::fromLatin1(kRoute));
    behaviours.clear();
    m_likes.clear();
    m_commentSerial = 0;
    seed();
}

// Builds the posts afresh with times relative to now. The owner's uid is copied into the posts
// here, so a change to ownerUid shows only after the next reset.
void CommunityService::seed()
{
    posts.clear();
    comments.clear();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Picture addresses are written at answer time (the base is known only once bound).
    auto pictures = [](int n, int from) {
        ordered_json a = ordered_json::array();
        // The index wraps at ten to stay within the existing pictures: pictures(3, 8) names 8, 9
        // and 0.
        for (int k = 0; k < n; ++k)
            a.push_back(QStringLiteral("@files/community/pic-%1.png").arg((from + k) % 10).toStdString());
        return a;
    };
    // Each trait hangs on i modulo a small number, so neighbouring posts differ in shape and a
    // given post keeps its shape across resets. For i = 5 (gold post 500040): empty nick, no
    // avatar, type "elite", tags in the text, no pictures, a vote that has ended, no embedded
    // comment, the place in "city" and the time in milliseconds.
    auto makePost = [&](const QString& id, int i, const char* symbolName, const char* code) {
        ordered_json p = ordered_json::object();
        p["id"] = s(id);
        // Posts 1, 9, 17 and so on belong to the owner and can be removed with the owner's token.
        // Others get a "2" and the index padded to four digits: i = 3 gives "20003".
        p["uid"] = s(i % 8 == 1 ? ownerUid : QStringLiteral("2%1").arg(i, 4, 10, QLatin1Char('0')));
        p["nick"] = i == 5 ? std::string() : s(QStringLiteral("交易员%1").arg(i + 1));
        p["avatar"] = i % 4 == 0 ? s(QStringLiteral("@files/community/avatar-%1.png").arg(i % 8 == 0 ? 0 : 1)) : std::string();
        const int kind = i % 7;
        // Kind 6 carries the type "plus" and level 6 although is_vip is 0, so the flag and the
        // types do not always agree.
        p["is_vip"] = kind == 0 || kind == 6 ? 0 : 1;
        p["vip_types"] = vipTypes(kind);
        p["vip_level"] = kind;
        switch (i % 6) {
        case 0: p["content"] = s(QStringLiteral("%1今天走势偏强，关注一线支撑。").arg(QString::fromUtf8(symbolName))); break;
        case 1: p["content"] = s(QStringLiteral("$%1$ 亚盘震荡，欧盘或有突破，耐心等待信号。").arg(QString::fromUtf8(symbolName))); break;
        case 2: {
            QStringList lines;
            for (const char* l : kLongLines)
                lines << QString::fromUtf8(l);
            p["content"] = s(lines.join(QLatin1Char('\n')));
            break;
        }
        case 3:
            p["content"] = s(QStringLiteral("$%1$ 回踩到位，继续看多。").arg(QString::fromUtf8(symbolName)));
            p["channels"] = ordered_json::array({{{"id", 11}, {"name", "行情交流"}, {"feed_id", 7}}});
            p["symbols"] = ordered_json::array({{{"id", 1}, {"feed_id", s(id)}, {"symbol", code}, {"c_name", symbolName}}});
            break;
        case 4:
            p["content"] = s(QStringLiteral("长文分析：").repeated(1)
                             + QStringLiteral("从周线级别看，价格仍运行在上升通道之内，每一次回调都获得了买盘的承接，"
                                              "而日线级别的均线系统呈多头排列，短期的震荡并不改变大的趋势方向。").repeated(3));
            break;
        // The tags are stored as plain characters; nothing here escapes or strips them.
        default: p["content"] = s(QStringLiteral("<b>不是粗体</b> <a href='http://127.0.0.1:1/x'>不是链接</a> 请看图。")); break;
        }
        switch (i % 5) {
        case 1: p["data"] = pictures(1, i); break;
        case 2: p["data"] = pictures(3, i); break;
        case 3: p["data"] = pictures(10, i); break;
        case 4:
            // Here "data" holds only blank strings and the usable pictures are in "images".
            // withViewer() leaves the blanks alone because they lack the "@files/" prefix.
            p["data"] = ordered_json::array({"", "  "});
            p["images"] = pictures(2, i);
            break;
        default: break;
        }
        // This vote has an end time of 0. The other kind ended in the past, with the unit
        // depending on i: i = 5 writes milliseconds, i = 12 writes seconds. That one also has a
        // negative vote number and an option without a name.
        if (i % 7 == 2)
            p["votes"] = {{"id", i}, {"title", "下周走势"}, {"endTime", 0},
                          {"options", ordered_json::array({{{"id", 1}, {"name", "看涨"}, {"num", 1}},
                                                           {{"id", 2}, {"name", "看跌"}, {"num", 2}}})}};
        else if (i % 7 == 5)
            p["votes"] = {{"id", i}, {"title", "本周收盘"}, {"endTime", i % 2 ? (now - 3600) * 1000 : now - 7200},
                          {"options", ordered_json::array({{{"id", 1}, {"name", "站上"}, {"num", -5}},
                                                           {{"id", 2}, {"name", ""}, {"num", 3}}})}};
        if (i % 3 != 2) {
            // The id equals the one commentsOf() gives its first generated comment, "c500045-0"
            // for post 500045, but the nick and text differ.
            ordered_json c = {{"id", s(QStringLiteral("c%1-0").arg(id))}, {"nick", "热心网友"}, {"content", "说得对，我也这么看。"},
                              {"avatar", ""}, {"is_vip", i % 3 == 0 ? 1 : 0}, {"vip_types", vipTypes(1 + i % 6)},
                              {"created_at", now - 300}};
            p["comments"] = ordered_json::array({c});
        }
        // Even posts name the place in ip_location; odd ones have a blank province there and the
        // place in "city".
        if (i % 2 == 0)
            p["ip_location"] = {{"province", "广东"}, {"country", "中国"}};
        else {
            p["ip_location"] = {{"province", "  "}};
            p["city"] = "上海";
        }
        // Age grows with i while the ids fall, so the list is newest first by both. i = 2 lies 2 *
        // 977 + 30 = 1984 seconds back. Odd posts write the time in milliseconds, even ones in
        // seconds.
        const qint64 created = now - qint64(i) * 977 - 30;
        p["created_at"] = i % 2 ? created * 1000 : created;
        ordered_json counter = {{"id", i}, {"like_count", i % 4}, {"collect_count", 0}};
        // Post 7 has no comment_count at all, which is why postComment() checks for the key before
        // raising it.
        if (i != 7)
            counter["comment_count"] = 10;
        p["counter"] = counter;
        p["liked"] = 0;
        return p;
    };
    // Ids must fall along the list, here 500045 to 500001, because getBySymbol() pages by id and
    // stops at the limit without sorting. The silver ids are in a separate range, so findPost()
    // can search all symbols by id alone.
    QList<ordered_json>& gold = posts[QStringLiteral("XAUUSD.GOODS")];
    for (int i = 0; i < 45; ++i)
        gold << makePost(QString::number(500045 - i), i, "黄金", "XAUUSD.GOODS");
    QList<ordered_json>& silver = posts[QStringLiteral("XAGUSD.GOODS")];
    for (int i = 0; i < 3; ++i)
        silver << makePost(QString::number(400003 - i), i, "白银", "XAGUSD.GOODS");
}

QList<HttpCall> CommunityService::callsOf(const RouteTable& routes, const QString& action)
{
    QList<HttpCall> out;
    for (const HttpCall& c : routes.calls(QString::fromLatin1(kRoute)))
        if (q(c, "action") == action)
            out << c;
    return out;
}

// Tokens registered on this service win over the shared identity. An empty result means nobody is
// logged in, and the handlers answer it with 401.
QString CommunityService::userOf(const QByteArray& token) const
{
    if (token.isEmpty())
        return {};
    const QString t = QString::fromUtf8(token);
    if (tokens.contains(t))
        return tokens.value(t);
    return identity ? identity->userOf(token) : QString();
}

// The pointer leads into the stored list, so edits through it change the post itself. It holds
// only until that list changes: do not keep it across a removal or a reseed.
ordered_json* CommunityService::findPost(const QString& id)
{
    for (auto it = posts.begin(); it != posts.end(); ++it)
        for (ordered_json& p : *it)
            if (QString::fromStdString(p.value("id", std::string())) == id)
                return &p;
    return nullptr;
}

// Works on a copy, so the stored post keeps its placeholders and each answer uses the base current
// at that time. The like belongs to the token, not the user: it shows only if the "x-token" header
// equals the "sid" that likeAction() was given. The line break keeps token and id apart in the
// key.
ordered_json CommunityService::withViewer(ordered_json post, const QByteArray& token) const
{
    const QString id = QString::fromStdString(post.value("id", std::string()));
    post["liked"] = !token.isEmpty() && m_likes.contains(QString::fromUtf8(token) + QLatin1Char('\n') + id) ? 1 : 0;
    const QString base = filesBase ? filesBase() : QString();
    auto resolve = [&](ordered_json& v) {
        // Drops the seven characters of "@files/" and puts the base in front:
        // "@files/community/pic-3.png" becomes base + "/community/pic-3.png". Other strings, blank
        // ones included, pass unchanged.
        if (v.is_string() && v.get<std::string>().rfind("@files/", 0) == 0)
            v = (base + QLatin1Char('/') + QString::fromStdString(v.get<std::string>().substr(7))).toStdString();
    };
    for (const char* key : {"data", "images"})
        if (post.contains(key))
            for (auto& e : post[key])
                resolve(e);
    if (post.contains("avatar"))
        resolve(post["avatar"]);
    return post;
}

HttpReply CommunityService::handle(const HttpCall& call)
{
    const QString action = q(call, "action");
    // An entry for the action replaces the one under the empty action entirely; the two are not
    // merged. Entries are not used up by a call and stay until they are changed or reset.
    const Behaviour b = behaviours.value(action, behaviours.value(QString()));
    HttpReply reply;
    // The first four modes answer without running a handler, so a like or comment sent meanwhile
    // changes nothing. "http500" sets the HTTP status as well, while "status500" puts 500 in the
    // body and leaves the HTTP status to the default. Modes not named here, such as "empty", go on
    // to the handlers, some of which read them.
    if (b.mode == QLatin1String("http500")) {
        reply = HttpReply::json({{"status", 500}, {"message", "server error"}, {"data", nullptr}}, 500);
    } else if (b.mode == QLatin1String("status500")) {
        reply = HttpReply::json({{"status", 500}, {"message", "服务繁忙"}, {"data", nullptr}});
    } else if (b.mode == QLatin1String("status500List")) {
        ordered_json j = {{"status", 500}, {"data", ordered_json::array()}};
        if (!b.message.isEmpty())
            j["message"] = s(b.message);
        reply = HttpReply::json(j);
    } else if (b.mode == QLatin1String("nonObject")) {
        reply = HttpReply::json(ordered_json::array({1, 2, 3}));
    } else if (action == QLatin1String("getBySymbol")) {
        reply = getBySymbol(call, b);
    } else if (action == QLatin1String("comments/v1")) {
        reply = commentsOf(call, b);
    } else if (action == QLatin1String("removeFeed")) {
        reply = removeFeed(call);
    } else if (action == QLatin1String("like") || action == QLatin1String("unlike")) {
        reply = call.method == "POST" ? likeAction(call, action == QLatin1String("like"))
                                      : HttpReply::envelope(nullptr, 405, QStringLiteral("POST only"));
    } else if (action == QLatin1String("postComment")) {
        reply = call.method == "POST" ? postComment(call, b) : HttpReply::envelope(nullptr, 405, QStringLiteral("POST only"));
    } else {
        reply = HttpReply::envelope(nullptr, 400, QStringLiteral("unknown action"));
    }
    // Runs after the handler, so its changes are kept and only the type of the status differs. The
    // text "200" replaces whatever status the body had, a refusal's too.
    if (b.mode == QLatin1String("textStatus")) {
        ordered_json j = corekit::parseJson(reply.body);
        if (j.is_object()) {
            j["status"] = "200";
            reply.body = corekit::dumpJson(j);
        }
    }
    reply.delayMs = b.waitMs;
    return reply;
}

HttpReply CommunityService::getBySymbol(const HttpCall& call, const Behaviour& b)
{
    if (b.mode == QLatin1String("empty"))
        return HttpReply::envelope(ordered_json::array());
    const QList<ordered_json> all = posts.value(q(call, "symbol"));
    // A missing or unreadable limit reads as 0 and is raised to 1; 250 is cut to 100.
    const int limit = qBound(1, q(call, "limit").toInt(), 100);
    const QString maxId = q(call, "max_id");
    // max_id is exclusive, and empty or "0" means from the newest. With max_id 500043 and limit 2
    // the page holds 500042 and 500041, and the next request passes 500041. Text that is not a
    // number reads as 0, below which no seeded post lies, so the page is empty.
    const qint64 below = maxId.isEmpty() || maxId == QLatin1String("0") ? std::numeric_limits<qint64>::max() : maxId.toLongLong();
    ordered_json page = ordered_json::array();
    const QByteArray token = call.header("x-token");
    for (const ordered_json& p : all) {
        if (QString::fromStdString(p.value("id", std::string())).toLongLong() >= below)
            continue;
        if (int(page.size()) >= limit)
            break;
        page.push_back(withViewer(p, token));
    }
    return HttpReply::envelope(page);
}

HttpReply CommunityService::commentsOf(const HttpCall& call, const Behaviour& b)
{
    if (b.mode == QLatin1String("empty"))
        return HttpReply::envelope(ordered_json::array());
    const QString id = q(call, "item_id");
    // An unknown or removed post gives an empty list, not an error.
    if (!findPost(id))
        return HttpReply::envelope(ordered_json::array());
    // Generated only while the post has no entry, then stored, so ids and times stay the same on
    // later requests.
    if (!comments.contains(id)) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QList<ordered_json> list;
        for (int k = 0; k < 10; ++k) {
            ordered_json c = {{"id", s(QStringLiteral("c%1-%2").arg(id).arg(k))},
                              {"nick", k == 4 ? std::string() : s(QStringLiteral("评论者%1").arg(k))},
                              {"avatar", ""},
                              {"content", s(QStringLiteral("第%1条评论，观点不错。").arg(k + 1))},
                              {"is_vip", k % 4 == 0 ? 1 : 0},
                              {"vip_types", vipTypes(1 + k % 6)},
                              {"created_at", now - qint64(k) * 600 - 10}};
            // Comments 2, 5 and 8 reply to the one before them: k = 2 refers to uid 3001 and the
            // nick ending in 1.
            if (k % 3 == 2) {
                c["refer_uid"] = 3000 + k - 1;
                c["refer_nick"] = s(QStringLiteral("评论者%1").arg(k - 1));
            }
            if (k % 2)
                c["ip_location"] = {{"province", "北京"}};
            else
                c["city"] = "杭州";
            list << c;
        }
        comments.insert(id, list);
    }
    const int limit = qBound(1, q(call, "limit").toInt(), 100);
    ordered_json out = ordered_json::array();
    for (const ordered_json& c : comments.value(id).mid(0, limit))
        out.push_back(c);
    return HttpReply::envelope(out);
}

// The login is checked first, then the post is looked up, then its author is compared, so an
// unknown id gives 404 and someone else's post 403.
HttpReply CommunityService::removeFeed(const HttpCall& call)
{
    const QString user = userOf(q(call, "sid").toUtf8());
    if (user.isEmpty())
        return HttpReply::envelope(nullptr, 401, QStringLiteral("未登录或登录已过期"));
    const QString id = q(call, "id");
    for (auto it = posts.begin(); it != posts.end(); ++it)
        for (int i = 0; i < it->size(); ++i)
            if (QString::fromStdString((*it)[i].value("id", std::string())) == id) {
                if (QString::fromStdString((*it)[i].value("uid", std::string())) != user)
                    return HttpReply::envelope(nullptr, 403, QStringLiteral("只能删除自己的帖子"));
                // Removing shifts the list under the loop, which is harmless only because the
                // function returns at once.
                it->removeAt(i);
                return HttpReply::envelope(nullptr);
            }
    return HttpReply::envelope(nullptr, 404, QStringLiteral("帖子不存在"));
}

HttpReply CommunityService::likeAction(const HttpCall& call, bool like)
{
    const QByteArray sid = q(call, "sid").toUtf8();
    if (userOf(sid).isEmpty())
        return HttpReply::envelope(nullptr, 401, QStringLiteral("未登录或登录已过期"));
    const QString id = q(call, "id");
    ordered_json* p = findPost(id);
    if (!p)
        return HttpReply::envelope(nullptr, 404, QStringLiteral("帖子不存在"));
    const QString key = QString::fromUtf8(sid) + QLatin1Char('\n') + id;
    // The count moves only when the state does: a second like, or an unlike without a like, still
    // succeeds but changes nothing. Count and key must change together, or the number would drift
    // from the stored likes.
    if (like != m_likes.contains(key)) {
        ordered_json& counter = (*p)["counter"];
        const qint64 n = counter.value("like_count", qint64(0)) + (like ? 1 : -1);
        counter["like_count"] = std::max<qint64>(0, n);
        if (like)
            m_likes.insert(key);
        else
            m_likes.remove(key);
    }
    return HttpReply::json({{"status", 200}, {"message", "success"}});
}

// Checks run in a fixed order: login, body, signature, blank text, post. A wrong signature is
// therefore reported before blank text or an unknown post.
HttpReply CommunityService::postComment(const HttpCall& call, const Behaviour& b)
{
    const QString user = userOf(q(call, "sid").toUtf8());
    if (user.isEmpty())
        return HttpReply::envelope(nullptr, 401, QStringLiteral("未登录或登录已过期"));
    const ordered_json body = call.json();
    if (!body.is_object())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("body must be an object"));
    auto field = [&](const char* key) { return QString::fromStdString(body.value(key, std::string())); };
    const QString content = field("content");
    // The signature is the lower-case hex MD5 of device_token, content and the shared text, joined
    // in that order without separators. The content goes in exactly as sent; trimming it first
    // would break the match.
    const QByteArray expected = QCryptographicHash::hash((field("device_token") + content + sharedText).toUtf8(),
                                                         QCryptographicHash::Md5).toHex();
    if (field("access_token").toUtf8() != expected)
        return HttpReply::envelope(nullptr, 403, QStringLiteral("签名错误"));
    if (content.trimmed().isEmpty())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("评论内容不能为空"));
    const QString postId = field("item_id");
    ordered_json* p = findPost(postId);
    if (!p)
        return HttpReply::envelope(nullptr, 404, QStringLiteral("帖子不存在"));
    // Returns before anything is stored, so the comment neither appears in the list nor raises the
    // count.
    if (b.mode == QLatin1String("empty"))
        return HttpReply::envelope(ordered_json::array());
    const QString resolved = identity ? identity->nickOf(q(call, "sid").toUtf8()) : QString();
    const QString nick = resolved.isEmpty() ? QStringLiteral("用户%1").arg(user) : resolved;
    ordered_json c = {{"id", s(QStringLiteral("n%1").arg(++m_commentSerial))},
                      {"nick", s(nick)},
                      {"avatar", ""},
                      {"content", s(content)},
                      {"is_vip", 0},
                      {"vip_types", ordered_json::array()},
                      {"created_at", QDateTime::currentSecsSinceEpoch()},
                      {"city", "上海"}}; // where the flash comments place every writer
    const QString referId = field("refer_id");
    // The stored comments come before the one embedded in the post, and the first match wins, so
    // for an id in both the stored nick is used. An unknown refer_id is not refused: the comment
    // is saved without the refer fields.
    if (!referId.isEmpty()) {
        QList<ordered_json> known = comments.value(postId);
        if (p->contains("comments"))
            for (const auto& e : (*p)["comments"])
                known << e;
        for (const ordered_json& e : known)
            if (QString::fromStdString(e.value("id", std::string())) == referId) {
                c["refer_uid"] = 3000;
                c["refer_nick"] = e.value("nick", std::string());
                break;
            }
    }
    // Put in front to keep the list newest first, as commentsOf() generates it. This touches only
    // the comments, so `p` into the posts is still valid below.
    comments[postId].prepend(c);
    ordered_json& counter = (*p)["counter"];
    if (counter.contains("comment_count"))
        counter["comment_count"] = counter["comment_count"].get<qint64>() + 1;
    return HttpReply::envelope(c);
}

// {"action", "mode", "message", "waitMs"}; an empty mode clears the action's behaviour.
HttpReply CommunityService::setBehaviour(const HttpCall& call)
{
    const ordered_json b = call.json();
    if (!b.is_object())
        return HttpReply::envelope(nullptr, 400, QStringLiteral("body must be an object"));
    const QString action = stringOf(b, "action").value_or(QString());
    Behaviour be{stringOf(b, "mode").value_or(QString()), stringOf(b, "message").value_or(QString()), int(intOf(b, "waitMs").value_or(0))};
    // A delay alone is kept even with an empty mode: {"action": "like", "waitMs": 500} answers
    // normally but with delayMs 500. Without an action the entry goes under the empty key, which
    // handle() uses for actions that have none of their own.
    if (be.mode.isEmpty() && be.waitMs == 0)
        behaviours.remove(action);
    else
        behaviours.insert(action, be);
    return HttpReply::envelope(nullptr);
}

HttpReply CommunityService::callList(const RouteTable& routes)
{
    ordered_json list = ordered_json::array();
    for (const HttpCall& c : routes.calls(QString::fromLatin1(kRoute))) {
        ordered_json query = ordered_json::object();
        // Header names are lower-cased so that a reader need not know how the client spelled them.
        // A query key or header that occurs twice keeps its last value.
        for (const auto& [k, v] : c.query.queryItems(QUrl::FullyDecoded))
            query[k.toStdString()] = v.toStdString();
        ordered_json headers = ordered_json::object();
        for (const auto& [k, v] : c.headers)
            headers[k.toLower().toStdString()] = v.toStdString();
        list.push_back({{"method", c.method.toStdString()}, {"action", s(q(c, "action"))}, {"query", query},
                        {"headers", headers}, {"body", c.body.toStdString()}});
    }
    return HttpReply::envelope(list);
}

HttpReply CommunityService::resetControl(RouteTable& routes)
{
    reset(routes);
    return HttpReply::envelope(nullptr);
}

void CommunityService::install(RouteTable& routes)
{
    // Both methods lead to handle(), which itself refuses anything but POST for likes and
    // comments; the other actions accept either.
    for (const char* method : {"GET", "POST"})
        routes.add(method, QString::fromLatin1(kRoute), [this](const HttpCall& c) { return handle(c); });
    routes.add("POST", QStringLiteral("/__sim/community/behaviour"), [this](const HttpCall& c) { return setBehaviour(c); });
    // The handlers hold `this` and the table by reference, so both must outlive the installed
    // routes.
    routes.add("GET", QStringLiteral("/__sim/community/calls"), [&routes](const HttpCall&) { return callList(routes); });
    routes.add("POST", QStringLiteral("/__sim/community/reset"), [this, &routes](const HttpCall&) { return resetControl(routes); });
}

} // namespace sim
