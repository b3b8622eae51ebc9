/*
 * Builds the paths and JSON for the bookmark calls and hands them to the shared DioHttps client.
 * The two list calls go straight to send as GETs, while the writes and the batch check go through
 * post. Nothing is kept here between calls: a result comes back only through the data or failed
 * callback given with the request. Turning a bookmark on or off wraps both callbacks in logged, so
 * the console line is written before the caller's own callback runs.
 */
#include "app/newsservices/bookmarkrequestmag.h"

#include "app/core/net/diohttps.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"
#include "corekit/net/neterror.h"

namespace app {

// Rethrows the stored error so the catch clauses can sort it by type, with std::exception and the
// catch-all last as the broadest. The pointer must hold an exception, because rethrowing a null
// one is undefined behaviour.
BookmarkFailure BookmarkFailure::of(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const corekit::NetError&) {
        return {true, QStringLiteral("请求失败")};
    } catch (const corekit::ApiError& e) {
        // A message of nothing but spaces counts as empty and gives way to the code: 404 becomes
        // "status 404", and -1 becomes "status missing".
        QString message = e.message().trimmed();
        if (message.isEmpty())
            message = QStringLiteral("status ") + (e.code() == -1 ? QStringLiteral("missing") : QString::number(e.code()));
        return {false, message};
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    } catch (...) {
        return {false, QStringLiteral("请求失败")};
    }
}

namespace {
// Every request of this class leaves through here. A GET passes std::nullopt as its body, and a
// POST passes an empty object as its query.
void send(QByteArray method, const QString& path, ordered_json query, std::optional<ordered_json> body, QObject* context,
          BookmarkRequestMag::Data data, BookmarkRequestMag::Failed failed)
{
    ServiceRequest r{ServiceFamily::Bookmark, std::move(method), path, std::move(query), std::move(body)};
    DioHttps::instance().call(std::move(r), context, std::move(data), std::move(failed));
}

void post(const QString& path, ordered_json body, QObject* context, BookmarkRequestMag::Data data, BookmarkRequestMag::Failed failed)
{
    send("POST", path, ordered_json::object(), std::move(body), context, std::move(data), std::move(failed));
}

// The writes that change a bookmark leave their answer in the console.
BookmarkRequestMag::Data logged(const char* head, BookmarkRequestMag::Data data)
{
    // Only the pointer `head` is captured, so its text must outlive the request; the string
    // literals used below do. An empty callback is allowed and leaves just the log line.
    return [head, data = std::move(data)](const ordered_json& answer) {
        corekit::Console::debug(QString::fromLatin1(head) + QString::fromUtf8(corekit::dumpJson(answer)));
        if (data)
            data(answer);
    };
}
BookmarkRequestMag::Failed logged(const char* head, BookmarkRequestMag::Failed failed)
{
    // The logged text comes from BookmarkFailure::of, but the caller still gets the original
    // exception. A failed transfer reads "activeBookmark : failed: 请求失败".
    return [head, failed = std::move(failed)](const std::exception_ptr& error) {
        corekit::Console::debug(QString::fromLatin1(head) + QStringLiteral("failed: ") + BookmarkFailure::of(error).message);
        if (failed)
            failed(error);
    };
}
} // namespace

void BookmarkRequestMag::listFolders(QObject* context, Data data, Failed failed)
{
    send("GET", QStringLiteral("/v1/bookmark-folders"), ordered_json::object(), std::nullopt, context, std::move(data),
         std::move(failed));
}

void BookmarkRequestMag::listBookmarks(qint64 folderId, const QString& cursor, QObject* context, Data data, Failed failed)
{
    // The offset is sent as text and the folder id as a number. An empty cursor asks for the first
    // page with "0"; any other cursor is sent unchanged.
    send("GET", QStringLiteral("/v1/bookmarks"),
         ordered_json{{"folder_id", folderId}, {"offset", cursor.isEmpty() ? std::string("0") : cursor.toStdString()}},
         std::nullopt, context, std::move(data), std::move(failed));
}

void BookmarkRequestMag::createFolder(const QString& name, QObject* context, Data data, Failed failed)
{
    post(QStringLiteral("/v1/bookmark-folder/create"), ordered_json{{"name", name.toStdString()}, {"sort_order", "1"}}, context,
         std::move(data), std::move(failed));
}

void BookmarkRequestMag::updateFolder(qint64 folderId, const QString& name, QObject* context, Data data, Failed failed)
{
    // Sends the same fixed sort_order as createFolder, so a rename never carries another position.
    post(QStringLiteral("/v1/bookmark-folder/update"),
         ordered_json{{"id", folderId}, {"name", name.toStdString()}, {"sort_order", "1"}}, context, std::move(data),
         std::move(failed));
}

void BookmarkRequestMag::deleteFolder(qint64 folderId, QObject* context, Data data, Failed failed)
{
    post(QStringLiteral("/v1/bookmark-folder/delete"), ordered_json{{"id", folderId}}, context, std::move(data),
         std::move(failed));
}

void BookmarkRequestMag::activeBookmark(const QString& itemId, const QString& itemType, qint64 folderId, QObject* context,
                                        Data data, Failed failed)
{
    // The type of the callback picks the overload of logged, so success and failure share one
    // prefix.
    post(QStringLiteral("/v1/bookmark/active"),
         ordered_json{{"item_id", itemId.toStdString()}, {"item_type", itemType.toStdString()}, {"folder_id", folderId}},
         context, logged("activeBookmark : ", std::move(data)), logged("activeBookmark : ", std::move(failed)));
}

void BookmarkRequestMag::deactivateBookmark(const QString& itemId, const QString& itemType, QObject* context, Data data,
                                            Failed failed)
{
    post(QStringLiteral("/v1/bookmark/deactivate"),
         ordered_json{{"item_id", itemId.toStdString()}, {"item_type", itemType.toStdString()}}, context,
         logged("deactivateBookmark : ", std::move(data)), logged("deactivateBookmark : ", std::move(failed)));
}

void BookmarkRequestMag::batchCheckBookmarks(const QStringList& keys, QObject* context, Data data, Failed failed)
{
    // Blank keys are skipped before they count toward the limit, and duplicates are kept: " a ",
    // "", "a" becomes ["a", "a"]. When no key is left, the request still goes out with an empty
    // array.
    ordered_json items = ordered_json::array();
    for (const QString& k : keys) {
        const QString t = k.trimmed();
        if (t.isEmpty())
            continue;
        items.push_back(t.toStdString());
        // Tested after each push, so the loop stops as soon as the array holds kMaxBatchKeys
        // entries and later keys are ignored.
        if (items.size() == kMaxBatchKeys)
            break;
    }
    post(QStringLiteral("/v1/bookmarks/batch-check"), ordered_json{{"items", items}}, context, std::move(data),
         std::move(failed));
}

} // namespace app
