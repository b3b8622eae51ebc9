/*
 * Keeps one user's bookmark state in memory and feeds it from the bookmark service. Answers come
 * back asynchronously: each request remembers the generation number it was sent under, and
 * forgetting a user raises that number, so an answer that arrives too late leaves the state alone.
 * Folder lists pass through the locally stored order before they are cached, and a version number
 * tells listeners that the list may have changed. A separate lookup turns item ids into hot levels
 * and gives an empty map where it has no answer.
 */
#include "app/newsservices/bookmarkcachemag.h"

#include "app/account/userinfomag.h"
#include "app/core/net/diohttps.h"
#include "app/newsservices/bookmarklistcontroller.h"
#include "app/newsservices/bookmarkrequestmag.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/net/httptransfer.h"

#include <QPointer>
#include <algorithm>

namespace app {

BookmarkCacheMag& BookmarkCacheMag::instance()
{
    static BookmarkCacheMag m;
    return m;
}

BookmarkCacheMag::BookmarkCacheMag() : m_list(std::make_unique<BookmarkListController>())
{
    auto& account = UserInfoMag::instance();
    connect(&account, &UserInfoMag::loggedOut, this, [this] { onLoggedOut(); });
    // The user id is read when the signal arrives, not when the connection is made, so each
    // sign-in brings its own id.
    connect(&account, &UserInfoMag::loginSucceeded, this, [this] { onLoginSucceeded(UserInfoMag::instance().strUserId()); });
}

// Defined here because the header only forward declares BookmarkListController, and the unique_ptr
// needs the complete type to delete it.
BookmarkCacheMag::~BookmarkCacheMag() = default;

QString BookmarkCacheMag::buildKey(const QString& id, const QString& type)
{
    return type.trimmed() + QLatin1Char(':') + id.trimmed();
}

void BookmarkCacheMag::setBookmarkedKey(const QString& key, bool bookmarked)
{
    const QString k = key.trimmed();
    // The comparison is true when the key is already in the wanted state, so adding a present key
    // or removing an absent one emits nothing.
    if (k.isEmpty() || m_keys.contains(k) == bookmarked)
        return;
    QSet<QString> next = m_keys;
    if (bookmarked)
        next.insert(k);
    else
        next.remove(k);
    m_keys = std::move(next);
    emit changed();
}

QStringList BookmarkCacheMag::_parseBatchCheckKeys(const ordered_json& answer)
{
    const ordered_json* data = &answer;
    if (data->is_object()) {
        // In an object the first non-null member in this order wins, whatever its type: {"list":
        // null, "items": ["flash:1"]} gives the items. An object with none of them leaves the
        // pointer null, and the result is empty.
        const ordered_json* picked = nullptr;
        for (const char* k : {"list", "items", "data", "result"})
            if (const ordered_json* v = corekit::jsonfield::member(*data, k); v && !v->is_null()) {
                picked = v;
                break;
            }
        data = picked;
    }
    QStringList keys;
    if (data && data->is_array())
        for (const ordered_json& e : *data) {
            const QString t = e.is_null() ? QString() : corekit::jsonfield::textForm(e).trimmed();
            if (!t.isEmpty())
                keys << t;
        }
    return keys;
}

void BookmarkCacheMag::syncBatchCheck(const QStringList& keys, std::function<void(QString)> done)
{
    QStringList sent;
    for (const QString& k : keys)
        if (const QString t = k.trimmed(); !t.isEmpty())
            sent << t;
    if (sent.isEmpty()) {
        if (done)
            done({});
        return;
    }
    // Cut before the lambda below copies it: keys beyond the limit are not asked about, so the
    // answer must not drop them from the set.
    sent = sent.mid(0, BookmarkRequestMag::kMaxBatchKeys);
    BookmarkRequestMag::batchCheckBookmarks(
        sent, this,
        [this, sent, gen = m_generation, done](const ordered_json& answer) {
            corekit::Console::debug(QStringLiteral("syncBatchCheck raw: ") + QString::fromUtf8(corekit::dumpJson(answer)));
            // An answer from before a forget changes no keys, yet done still runs, with an empty
            // error.
            if (gen == m_generation) {
                // Works on a copy so that listeners hear of the net difference once. With flash:1
                // and flash:2 held and both sent, an answer listing flash:2 leaves just flash:2;
                // an answer listing both emits nothing.
                QSet<QString> next = m_keys;
                for (const QString& k : sent)
                    next.remove(k);
                for (const QString& k : _parseBatchCheckKeys(answer))
                    next.insert(k);
                if (next != m_keys) {
                    m_keys = std::move(next);
                    emit changed();
                }
            }
            if (done)
                done({});
        },
        [done](const std::exception_ptr& error) {
            const BookmarkFailure f = BookmarkFailure::of(error);
            corekit::Console::debug(QStringLiteral("syncBatchCheck failed: ") + f.message);
            if (done)
                done(f.message);
        });
}

void BookmarkCacheMag::getFolderList(QObject* context, FoldersDone done, bool forceRefresh)
{
    QPointer<QObject> ctx(context);
    // A QPointer is null both when no context was given and when it has died. This flag tells the
    // two apart: without a context done still runs, with a dead one it does not.
    const bool hadContext = context != nullptr;
    auto deliver = [ctx, hadContext, done](std::optional<Folders> f, QString error) {
        if (done && (!hadContext || ctx))
            done(std::move(f), std::move(error));
    };
    // A cached list is delivered before this method returns, while a fetched one comes later, so
    // callers must cope with both.
    if (m_folders && !forceRefresh) {
        deliver(m_folders, {});
        return;
    }
    BookmarkRequestMag::listFolders(
        this,
        [this, gen = m_generation, deliver](const ordered_json& answer) {
            corekit::LogUtils::i(QStringLiteral("getFolderList : ") + QString::fromUtf8(corekit::dumpJson(answer)));
            Folders folders;
            // An answer that can't be read is reported as an error and leaves the cached list as
            // it was.
            try {
                folders = BookmarkFolderOrderMag::applyOrder(BookmarkFolderListData::fromJson(answer).list);
            } catch (const std::exception& e) {
                deliver(std::nullopt, QString::fromUtf8(e.what()));
                return;
            }
            // The list belongs to a user who has since been forgotten; caching it would show it to
            // the next one.
            if (gen != m_generation) {
                deliver(std::nullopt, QStringLiteral("账号已变更"));
                return;
            }
            m_folders = folders;
            deliver(folders, {});
        },
        [deliver](const std::exception_ptr& error) {
            const QString text = BookmarkFailure::of(error).listText();
            corekit::LogUtils::i(QStringLiteral("getFolderList failed: ") + text);
            deliver(std::nullopt, text);
        });
}

void BookmarkCacheMag::refreshFolderListFromServer(QObject* context, FoldersDone done)
{
    QPointer<QObject> ctx(context);
    const bool hadContext = context != nullptr;
    // Passes this object as the context, not the caller's, so the version rises on success even
    // when the caller is gone by then. The caller's context is checked separately before done.
    getFolderList(
        this,
        [this, ctx, hadContext, done](std::optional<Folders> f, QString error) {
            if (f)
                bumpFolderListVersion();
            if (done && (!hadContext || ctx))
                done(std::move(f), std::move(error));
        },
        true);
}

void BookmarkCacheMag::setFolderListCache(const Folders& folders)
{
    m_folders = BookmarkFolderOrderMag::applyOrder(folders);
    bumpFolderListVersion();
}

void BookmarkCacheMag::bumpFolderListVersion()
{
    ++m_version;
    emit folderListVersionChanged(m_version);
}

void BookmarkCacheMag::forgetUser()
{
    // Raised before any signal goes out, so requests that listeners start in response already
    // count as the new generation.
    ++m_generation;
    m_folders.reset();
    m_list->clear();
    if (!m_keys.isEmpty()) {
        m_keys.clear();
        emit changed();
    }
    bumpFolderListVersion();
}

void BookmarkCacheMag::onLoggedOut()
{
    // With no owner left, the next sign-in doesn't count as a change of user and forgets nothing a
    // second time.
    m_owner.clear();
    forgetUser();
}

void BookmarkCacheMag::onLoginSucceeded(const QString& userId)
{
    // With owner "7", a sign-in of "7" keeps everything and one of "9" forgets. With no owner yet,
    // what was loaded so far is kept.
    const bool another = !m_owner.isEmpty() && m_owner != userId;
    m_owner = userId;
    if (another)
        forgetUser();
}

void BookmarkCacheMag::clearForTests()
{
    // Requests still in flight go silently: answered or failed later, they would report
    // (a toast, a log line) into whatever runs next.
    corekit::HttpTransfer::dropAllOf(this);
    // The list controller's requests are dropped separately from those made under this object.
    corekit::HttpTransfer::dropAllOf(m_list.get());
    ++m_generation;
    m_owner.clear();
    m_folders.reset();
    m_list->clear();
    m_version = 0;
    if (!m_keys.isEmpty()) {
        m_keys.clear();
        emit changed();
    }
}

QList<qint64> BookmarkFolderOrderMag::loadOrderIds()
{
    const std::optional<ordered_json> list = corekit::LocalStorageUtil::getList(kKey);
    QList<qint64> ids;
    if (!list || !list->is_array())
        return ids;
    for (const ordered_json& e : *list) {
        if (e.is_number()) {
            // A fractional number loses its fraction, so 3.7 is read as 3. Other elements count
            // when their text is a whole number and are skipped otherwise.
            ids << (e.is_number_float() ? qint64(e.get<double>()) : e.get<qint64>());
            continue;
        }
        bool ok = false;
        const qint64 n = corekit::jsonfield::textForm(e).trimmed().toLongLong(&ok);
        if (ok)
            ids << n;
    }
    return ids;
}

void BookmarkFolderOrderMag::saveOrderIds(const QList<qint64>& ids)
{
    // For example 5, 0, 3, 5, -1 is stored as 5, 3. Folder 0 needs no stored place because
    // applyOrder puts it first.
    ordered_json out = ordered_json::array();
    QSet<qint64> seen;
    for (qint64 id : ids)
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            out.push_back(id);
        }
    corekit::LocalStorageUtil::setData(kKey, std::move(out));
}

QList<BookmarkFolderModel> BookmarkFolderOrderMag::applyOrder(const QList<BookmarkFolderModel>& folders)
{
    if (folders.isEmpty())
        return {};
    // Folder 0 comes first, then the stored ids, then the rest by rising id. Folders 0, 4, 2, 9
    // with the stored order 9, 7 come out as 0, 9, 2, 4: the unknown 7 is passed over. Of folders
    // sharing an id, the last one's data is kept, once.
    QHash<qint64, BookmarkFolderModel> byId;
    for (const auto& f : folders)
        byId.insert(f.id, f);
    QList<BookmarkFolderModel> out;
    QSet<qint64> placed;
    auto place = [&](qint64 id) {
        if (placed.contains(id) || !byId.contains(id))
            return;
        placed.insert(id);
        out << byId.value(id);
    };
    place(0);
    for (qint64 id : loadOrderIds())
        if (id != 0)
            place(id);
    QList<qint64> rest;
    for (const auto& f : folders)
        if (!placed.contains(f.id) && !rest.contains(f.id))
            rest << f.id;
    std::sort(rest.begin(), rest.end());
    for (qint64 id : rest)
        place(id);
    return out;
}

QList<BookmarkFolderModel> BookmarkFolderOrderMag::withoutAllBookmarks(const QList<BookmarkFolderModel>& folders)
{
    QList<BookmarkFolderModel> out;
    for (const auto& f : folders)
        if (f.id != 0)
            out << f;
    return out;
}

QHash<QString, QString> BookmarkHotLookupMag::parseReply(const std::optional<ordered_json>& reply)
{
    QHash<QString, QString> out;
    if (!reply || !reply->is_object())
        return out;
    const ordered_json* data = corekit::jsonfield::member(*reply, "data");
    if (!data || !data->is_array())
        return out;
    for (const ordered_json& e : *data) {
        if (!e.is_object())
            continue;
        const QString id = corekit::jsonfield::textFormOf(e, "id").value_or(QString()).trimmed();
        const QString hot = corekit::jsonfield::textFormOf(e, "hot").value_or(QString()).trimmed();
        // An entry without an id or a level is left out; for a repeated id the later entry wins.
        if (!id.isEmpty() && !hot.isEmpty())
            out.insert(id, hot);
    }
    return out;
}

void BookmarkHotLookupMag::lookupByItemIds(const QStringList& ids, QObject* context, Done done)
{
    if (ids.isEmpty()) {
        if (done)
            done({});
        return;
    }
    ordered_json list = ordered_json::array();
    for (const QString& id : ids)
        list.push_back(id.toStdString());
    // The nested braces make a JSON object, so the body is {"ids": [...]}.
    ServiceRequest r{ServiceFamily::BookmarkHot, "POST", QStringLiteral("/flash/hot"), ordered_json::object(),
                     ordered_json{{"ids", list}}};
    // No levels is what a failed lookup gives: the cards show none.
    DioHttps::instance().call(
        std::move(r), context,
        [done](const ordered_json& reply) {
            QHash<QString, QString> map;
            try {
                map = parseReply(reply);
            } catch (const std::exception&) {
                map.clear();
            }
            // Called outside the try block, so an exception from the caller's own code is not
            // taken for an unreadable reply.
            if (done)
                done(map);
        },
        [done](const std::exception_ptr&) {
            if (done)
                done({});
        });
}

} // namespace app
