/*
 * Reads the comment service's JSON into value models, sends the comment requests and keeps the
 * comment counts. A request goes from NewsCommentRequestMag through sendComment to DioHttps, and
 * its answer comes back as JSON, a list, a comment or a yes or no; a failed post carries a
 * message, the other failures an empty or false result. NewsCommentMag joins the asks for one item
 * into a single request, stores the count, sets the item's notifier and then calls the waiters.
 * Its cache, waiters and notifiers share the trimmed item id as key.
 */
#include "app/newsservices/newscommentmag.h"

#include "app/account/userinfomag.h"
#include "app/core/session.h"
#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "corekit/clock.h"
#include "corekit/jsonfields.h"
#include "corekit/jsonwrite.h"
#include "corekit/net/httptransfer.h"
#include "corekit/net/neterror.h"

using corekit::jsonfield::intOrHexText;
using corekit::jsonwrite::putWhenSet;

namespace app {

// A value that is no object keeps the defaults, total 0 and allowed -1. Inside an object a missing
// field reads 0 instead, so {"total": 5} gives total 5 and allowed 0.
NewsCommentCountModel NewsCommentCountModel::fromJson(const ordered_json& d)
{
    NewsCommentCountModel m;
    if (!d.is_object())
        return m;
    // Counts come as numbers or as texts, some in hex.
    m.total = intOrHexText(d, "total").value_or(0);
    m.allowed = intOrHexText(d, "allowed").value_or(0);
    return m;
}

NewsCommentCountModel NewsCommentCountModel::fromResponse(const ordered_json& reply)
{
    // The key is looked for before it is read, because operator[] on a const JSON object must not
    // be given a missing key.
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object())
        return {};
    return fromJson(reply["data"]);
}

ordered_json NewsCommentCountModel::toJson() const { return {{"total", total}, {"allowed", allowed}}; }

namespace {

// Answers the envelope's data, or what the refusal says (empty when it says nothing).
void sendComment(ServiceFamily family, const QString& path, const QByteArray& method, ordered_json query,
                 std::optional<ordered_json> body, QObject* context, std::function<void(const ordered_json& data)> done,
                 std::function<void(const QString& refusal)> refused)
{
    ServiceRequest r{family, method, path, std::move(query), std::move(body)};
    DioHttps::instance().call(std::move(r), context, std::move(done), [refused = std::move(refused)](const std::exception_ptr& e) {
        QString message;
        try {
            // Rethrowing is how the type behind the exception_ptr is found. An ApiError hands over
            // its message; other exceptions end in the empty catch and leave the message empty.
            std::rethrow_exception(e);
        } catch (const corekit::ApiError& api) {
            message = api.message().trimmed();
        } catch (...) {
        }
        if (refused)
            refused(message);
    });
}

} // namespace

NewsCommentIpLocationModel NewsCommentIpLocationModel::fromJson(const ordered_json& j)
{
    NewsCommentIpLocationModel m;
    if (!j.is_object())
        return m;
    m.province = corekit::jsonfield::textFormOf(j, "province");
    m.country = corekit::jsonfield::textFormOf(j, "country");
    return m;
}

ordered_json NewsCommentIpLocationModel::toJson() const
{
    ordered_json j = ordered_json::object();
    putWhenSet(j, "province", province);
    putWhenSet(j, "country", country);
    return j;
}

QString NewsCommentIpLocationModel::display() const
{
    const QString p = province.value_or(QString()).trimmed();
    if (!p.isEmpty())
        return p;
    return country.value_or(QString()).trimmed();
}

// Missing texts fall back to "" and missing counts to 0, while avatar, created_at and parent_nick
// stay unset, so their absence can be told from an empty text. isPending is not read, so a parsed
// comment is not pending.
NewsCommentModel NewsCommentModel::fromJson(const ordered_json& j)
{
    NewsCommentModel m;
    if (!j.is_object())
        return m;
    m.id = corekit::jsonfield::textFormOf(j, "id").value_or(QString());
    m.itemId = corekit::jsonfield::textFormOf(j, "item_id").value_or(QString());
    m.type = corekit::jsonfield::textFormOf(j, "type").value_or(QStringLiteral("flash"));
    m.nick = corekit::jsonfield::textFormOf(j, "nick").value_or(QString());
    m.avatar = corekit::jsonfield::textFormOf(j, "avatar");
    m.text = corekit::jsonfield::textFormOf(j, "text").value_or(QString());
    m.createdAt = corekit::jsonfield::textFormOf(j, "created_at");
    if (auto it = j.find("ip_location"); it != j.end() && it->is_object())
        m.ipLocation = NewsCommentIpLocationModel::fromJson(*it);
    m.up = intOrHexText(j, "up").value_or(0);
    m.down = intOrHexText(j, "down").value_or(0);
    m.upped = intOrHexText(j, "upped").value_or(0);
    m.subCount = intOrHexText(j, "sub_count").value_or(0);
    // Replies run through this same fromJson by way of _parseSubItems, so the recursion goes as
    // deep as the "sub_item" arrays are nested.
    if (auto it = j.find("sub_item"); it != j.end())
        m.subItems = _parseSubItems(*it);
    m.parentNick = corekit::jsonfield::textFormOf(j, "parent_nick");
    m.uid = corekit::jsonfield::textFormOf(j, "uid").value_or(QString());
    m.isVip = intOrHexText(j, "is_vip").value_or(0);
    if (auto it = j.find("vip_types"); it != j.end())
        m.vipTypes = _toStringList(*it);
    m.vipLevel = intOrHexText(j, "vip_level").value_or(0);
    return m;
}

// Uses the keys fromJson reads and writes the replies recursively, as an array even when there are
// none. isPending has no key, so a pending comment written out and read back is an ordinary one.
ordered_json NewsCommentModel::toJson() const
{
    ordered_json j = ordered_json::object();
    j["id"] = id.toStdString();
    j["item_id"] = itemId.toStdString();
    j["type"] = type.toStdString();
    j["nick"] = nick.toStdString();
    putWhenSet(j, "avatar", avatar);
    j["text"] = text.toStdString();
    putWhenSet(j, "created_at", createdAt);
    if (ipLocation)
        j["ip_location"] = ipLocation->toJson();
    j["up"] = up;
    j["down"] = down;
    j["upped"] = upped;
    j["sub_count"] = subCount;
    ordered_json subs = ordered_json::array();
    for (const NewsCommentModel& r : subItems)
        subs.push_back(r.toJson());
    j["sub_item"] = std::move(subs);
    putWhenSet(j, "parent_nick", parentNick);
    j["uid"] = uid.toStdString();
    j["is_vip"] = isVip;
    ordered_json tags = ordered_json::array();
    for (const QString& t : vipTypes)
        tags.push_back(t.toStdString());
    j["vip_types"] = std::move(tags);
    j["vip_level"] = vipLevel;
    return j;
}

QList<NewsCommentModel> NewsCommentModel::_parseSubItems(const ordered_json& value)
{
    QList<NewsCommentModel> out;
    if (!value.is_array())
        return out;
    for (const ordered_json& e : value) {
        if (!e.is_object())
            continue;
        NewsCommentModel c = fromJson(e);
        // A comment without an id is left out because the panel finds rows, and the thread a reply
        // belongs to, by id.
        if (!c.id.isEmpty())
            out << std::move(c);
    }
    return out;
}

QList<NewsCommentModel> NewsCommentModel::listFromResponse(const ordered_json& reply)
{
    if (!reply.is_object())
        return {};
    auto data = reply.find("data");
    if (data == reply.end() || !data->is_object())
        return {};
    auto items = data->find("items");
    if (items == data->end() || !items->is_array())
        return {};
    return _parseSubItems(*items);
}

QStringList NewsCommentModel::_toStringList(const ordered_json& value)
{
    QStringList out;
    if (!value.is_array())
        return out;
    for (const ordered_json& e : value) {
        const QString t = corekit::jsonfield::textForm(e);
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

std::optional<QString> NewsCommentModel::region() const
{
    // None means no location was reported; an empty text means one was, with province and country
    // blank.
    if (!ipLocation)
        return std::nullopt;
    return ipLocation->display();
}

// A given argument replaces the field, even with 0; std::nullopt keeps it. copyWith(4, 0) sets up
// to 4 and upped to 0 and leaves subCount and the replies alone.
NewsCommentModel NewsCommentModel::copyWith(std::optional<qint64> up_, std::optional<qint64> upped_,
                                            std::optional<qint64> subCount_,
                                            std::optional<QList<NewsCommentModel>> subItems_) const
{
    NewsCommentModel c = *this;
    if (up_)
        c.up = *up_;
    if (upped_)
        c.upped = *upped_;
    if (subCount_)
        c.subCount = *subCount_;
    if (subItems_)
        c.subItems = std::move(*subItems_);
    return c;
}

// Starts from an empty comment and copies field by field, so votes, replies and vip marks begin at
// their defaults even when the service returned some.
NewsCommentModel NewsCommentModel::forPendingAfterSend(const NewsCommentModel* replyTo) const
{
    const UserInfoMag& user = UserInfoMag::instance();
    const qint64 now = corekit::Clock::nowMs();
    NewsCommentModel p;
    p.createdAt = QString::number(now);
    p.nick = nick.trimmed().isEmpty() ? user.strNick() : nick;
    if (avatar && !avatar->trimmed().isEmpty())
        p.avatar = avatar;
    else if (!user.strAvatar().trimmed().isEmpty())
        p.avatar = user.strAvatar();
    // A location with something to show wins. Next comes the user's own, stored as the province
    // because display() looks there first. With neither, the original stays, so a blank location
    // remains distinct from none.
    if (ipLocation && !ipLocation->display().isEmpty()) {
        p.ipLocation = ipLocation;
    } else if (const QString where = user.strLocation().trimmed(); !where.isEmpty()) {
        p.ipLocation = NewsCommentIpLocationModel{where, std::nullopt};
    } else {
        p.ipLocation = ipLocation;
    }
    // Rows are found by id, so a comment without one gets a local id from the clock: at
    // 1700000000000 ms it becomes "pending_1700000000000", the same moment as createdAt.
    p.id = id.trimmed().isEmpty() ? QStringLiteral("pending_") + QString::number(now) : id;
    p.uid = uid.trimmed().isEmpty() ? Session::current().userId() : uid;
    p.itemId = itemId;
    p.type = type;
    p.text = text;
    if (replyTo)
        p.parentNick = replyTo->nick;
    p.isPending = true;
    return p;
}

void NewsCommentRequestMag::fetchCount(const QString& itemId, QObject* context, Reply done)
{
    const QString id = itemId.trimmed();
    if (id.isEmpty()) {
        if (done)
            done(std::nullopt);
        return;
    }
    // The count is read from the reply as it comes, whatever its status says.
    sendComment(ServiceFamily::CommentCount, QStringLiteral("/count"), "GET", {{"type", "flash"}, {"item_id", id.toStdString()}},
                std::nullopt, context, [done](const ordered_json& reply) { if (done) done(reply); },
                [done](const QString&) { if (done) done(std::nullopt); });
}

void NewsCommentRequestMag::fetchList(const QString& itemId, const std::optional<QString>& ltId, QObject* context,
                                      ListDone done)
{
    const QString id = itemId.trimmed();
    if (id.isEmpty()) {
        if (done)
            done({});
        return;
    }
    ordered_json params = {{"type", "flash"}, {"item_id", id.toStdString()}, {"limit", kPageLimit}};
    if (ltId && !ltId->trimmed().isEmpty())
        params["lt_id"] = ltId->trimmed().toStdString();
    sendComment(ServiceFamily::Comment, QStringLiteral("/list"), "GET", std::move(params), std::nullopt, context,
                [done](const ordered_json& data) {
                    // sendComment hands over the envelope's data alone, while listFromResponse
                    // looks for it under "data", so it is wrapped again.
                    if (done)
                        done(NewsCommentModel::listFromResponse({{"data", data}}));
                },
                [done](const QString&) { if (done) done({}); });
}

void NewsCommentRequestMag::postComment(const QString& itemId, const std::optional<QString>& replyId, const QString& text,
                                        QObject* context, PostDone done)
{
    // Holds done by reference, which works because fail is called only before postComment returns.
    // The request's callbacks below keep their own copies.
    auto fail = [&done](const QString& message) {
        if (done)
            done(std::nullopt, NewsCommentError{message});
    };
    const QString id = itemId.trimmed();
    const QString body = text.trimmed();
    // The first check that fails answers inside the call, without a request. A blank text while
    // signed out therefore reports the empty text, not the missing sign-in.
    if (id.isEmpty())
        return fail(QStringLiteral("快讯 id 为空"));
    if (body.isEmpty())
        return fail(QStringLiteral("评论内容不能为空"));
    if (Session::current().token().isEmpty())
        return fail(QStringLiteral("未登录"));
    ordered_json data = {{"item_id", id.toStdString()}, {"type", "flash"}, {"text", body.toStdString()}};
    if (replyId && !replyId->trimmed().isEmpty())
        data["reply_id"] = replyId->trimmed().toStdString();
    // The post goes to the base address itself.
    sendComment(ServiceFamily::Comment, QString(), "POST", ordered_json::object(), std::move(data), context,
                [id, body, done](const ordered_json& data) {
                    if (!done)
                        return;
                    if (data.is_object()) {
                        NewsCommentModel c = NewsCommentModel::fromJson(data);
                        if (!c.id.isEmpty())
                            return done(std::move(c), std::nullopt);
                    }
                    // Accepted without the comment: a local one from what was sent.
                    NewsCommentModel local;
                    // This comment has no id, uid or time; forPendingAfterSend supplies them when
                    // the panel shows it.
                    local.itemId = id;
                    local.nick = UserInfoMag::instance().strNick();
                    if (const QString a = UserInfoMag::instance().strAvatar(); !a.isEmpty())
                        local.avatar = a;
                    local.text = body;
                    done(std::move(local), std::nullopt);
                },
                [done](const QString& refusal) {
                    if (done)
                        done(std::nullopt, NewsCommentError{refusal.isEmpty() ? QStringLiteral("发评论失败") : refusal});
                });
}

// An accepted request is enough for true, and its data is not looked at. Refusals and other
// failures both give false, without the reason; upComment answers the same way.
void NewsCommentRequestMag::deleteComment(const QString& commentId, QObject* context, BoolDone done)
{
    const QString id = commentId.trimmed();
    if (id.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    sendComment(ServiceFamily::Comment, QStringLiteral("/delete"), "POST", ordered_json::object(),
                ordered_json{{"id", id.toStdString()}}, context, [done](const ordered_json&) { if (done) done(true); },
                [done](const QString&) { if (done) done(false); });
}

void NewsCommentRequestMag::upComment(const QString& commentId, int status, QObject* context, BoolDone done)
{
    const QString id = commentId.trimmed();
    if (id.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    sendComment(ServiceFamily::Comment, QStringLiteral("/up"), "POST", ordered_json::object(),
                ordered_json{{"id", id.toStdString()}, {"status", status}}, context,
                [done](const ordered_json&) { if (done) done(true); }, [done](const QString&) { if (done) done(false); });
}

NewsCommentMag& NewsCommentMag::instance()
{
    static NewsCommentMag m;
    return m;
}

void NewsCommentMag::resetForTests()
{
    // Counts still in flight go silently instead of failing into the next test.
    corekit::HttpTransfer::dropAllOf(this);
    m_cache.clear();
    m_inFlight.clear();
    // An answer that still arrives carries the old generation and is ignored. Otherwise it could
    // take the waiters that a new request has entered under the same id.
    ++m_generation;
    // With deleteLater a notifier in the middle of its changed signal lives on until the event
    // loop runs. Pointers from countListenable must be asked for again after a reset.
    for (auto* n : std::as_const(m_notifiers))
        n->deleteLater();
    m_notifiers.clear();
}

QStringList NewsCommentMag::cachedIds() const
{
    QStringList ids;
    for (const auto& e : m_cache)
        ids << e.first;
    return ids;
}

// The position in m_cache is the age: when a is used, [a, b, c] becomes [b, c, a]. An unknown id
// changes nothing.
void NewsCommentMag::_touchCountCache(const QString& id)
{
    for (int i = 0; i < m_cache.size(); ++i)
        if (m_cache[i].first == id) {
            m_cache.append(m_cache.takeAt(i));
            return;
        }
}

// The old entry goes first, so an id occurs once and its new count stands at the recently used
// end.
void NewsCommentMag::_putCountCache(const QString& id, const NewsCommentCountModel& count)
{
    for (int i = 0; i < m_cache.size(); ++i)
        if (m_cache[i].first == id) {
            m_cache.removeAt(i);
            break;
        }
    m_cache.append({id, count});
}

void NewsCommentMag::_trimCountCache()
{
    while (m_cache.size() > kMaxCached)
        m_cache.removeFirst();
}

// The notifier is made on the first ask and kept until a reset, even after its count has left the
// cache, so listeners can hold on to the pointer. It starts with the cached count or the default,
// and this look does not refresh the entry's age.
NewsCommentCountNotifier* NewsCommentMag::_notifierFor(const QString& id)
{
    if (auto* n = m_notifiers.value(id))
        return n;
    NewsCommentCountModel initial;
    for (const auto& e : std::as_const(m_cache))
        if (e.first == id)
            initial = e.second;
    auto* n = new NewsCommentCountNotifier(initial, this);
    m_notifiers.insert(id, n);
    return n;
}

NewsCommentCountNotifier* NewsCommentMag::countListenable(const QString& itemId) { return _notifierFor(itemId.trimmed()); }

// Asks without the cache and without joining other requests. No reply, or one whose reading
// throws, gives the default count. done runs outside the try, so an exception of its own is not
// swallowed there.
void NewsCommentMag::fetchCommentCount(const QString& itemId, QObject* context, Done done)
{
    NewsCommentRequestMag::fetchCount(itemId, context, [done = std::move(done)](std::optional<ordered_json> reply) {
        NewsCommentCountModel count;
        try {
            if (reply)
                count = NewsCommentCountModel::fromResponse(*reply);
        } catch (...) {
            count = {};
        }
        if (done)
            done(count);
    });
}

// Tries the cache, then a running request for the id, then starts one. forceRefresh skips just the
// cache, so a forced ask still joins a request under way. A blank id gets the default count, which
// is not cached.
void NewsCommentMag::fetchCommentCountCached(const QString& itemId, QObject* context, Done done, bool forceRefresh)
{
    const QString id = itemId.trimmed();
    const Waiter waiter{context, context != nullptr, std::move(done)};
    // hadContext tells a context that died from one that was not given. Both leave a null pointer,
    // but a waiter without a context is still called.
    auto deliver = [](const Waiter& w, const NewsCommentCountModel& c) {
        if (w.done && (!w.hadContext || w.context))
            w.done(c);
    };
    if (id.isEmpty()) {
        deliver(waiter, {});
        return;
    }
    if (!forceRefresh)
        for (const auto& e : std::as_const(m_cache))
            if (e.first == id) {
                // Copied before the touch, which moves the entry so that e no longer refers to it.
                // The return then leaves the loop before it walks on through the changed list.
                const NewsCommentCountModel c = e.second;
                _touchCountCache(id);
                deliver(waiter, c);
                return;
            }
    auto it = m_inFlight.find(id);
    if (it != m_inFlight.end()) {
        it->append(waiter);
        return;
    }
    m_inFlight.insert(id, {waiter});
    // The manager itself is the request's context: the answer is cached even when the asker is gone.
    fetchCommentCount(id, this, [this, id, gen = m_generation, deliver](NewsCommentCountModel count) {
        if (gen != m_generation)
            return;
        // The entry is removed before the waiters run, so a waiter that forces a refresh starts a
        // new request instead of joining the finished one. Cache and notifier already hold the
        // count by then.
        const QList<Waiter> waiters = m_inFlight.take(id);
        _putCountCache(id, count);
        _trimCountCache();
        _notifierFor(id)->setValue(count);
        for (const Waiter& w : waiters)
            deliver(w, count);
    });
}

} // namespace app
