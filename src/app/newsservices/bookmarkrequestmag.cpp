#include "app/newsservices/bookmarkrequestmag.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/session.h"
#include "app/newsservices/bookmarkmodels.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"

namespace app {

BookmarkWriteOutcome BookmarkWriteOutcome::of(const std::optional<ordered_json>& reply)
{
    if (!reply)
        return {false, true, QStringLiteral("请求失败")};
    ordered_json obj;
    try {
        obj = bookmarkReplyObject(reply);
    } catch (const std::exception& e) {
        return {false, false, QString::fromUtf8(e.what())};
    }
    const ordered_json* status = obj.contains("status") ? &obj["status"] : nullptr;
    if (status && status->is_number() && status->get<double>() == 200)
        return {true, false, {}};
    QString message = corekit::jsonfield::textFormOf(obj, "message").value_or(QString()).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("status ") + (status ? QString::fromStdString(status->dump()) : QStringLiteral("missing"));
    return {false, false, message};
}

namespace {
void send(const QString& path, DioMethod method, ordered_json params, std::optional<ordered_json> body, QObject* context,
          BookmarkRequestMag::Reply done)
{
    DioOptions o;
    o.params = std::move(params);
    o.data = std::move(body);
    o.headers = BookmarkRequestMag::_headers();
    DioHttps::instance().request(ServiceConfig::url(ServiceHost::Bookmark, path), method, std::move(o), context,
                                 std::move(done));
}

BookmarkRequestMag::Reply logged(const char* head, BookmarkRequestMag::Reply done)
{
    return [head, done = std::move(done)](std::optional<ordered_json> body) {
        corekit::Console::debug(QString::fromLatin1(head) + (body ? QString::fromUtf8(corekit::dumpJson(*body)) : QStringLiteral("null")));
        if (done)
            done(std::move(body));
    };
}
} // namespace

corekit::HeaderMap BookmarkRequestMag::_headers()
{
    corekit::HeaderMap h;
    h.set(QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8"));
    h.set(QStringLiteral("x-app-id"), ServiceConfig::appId(HeaderFamily::Bookmark));
    h.set(QStringLiteral("x-version"), QStringLiteral("1.0"));
    h.set(QStringLiteral("x-token"), Session::current().token());
    return h;
}

void BookmarkRequestMag::listFolders(QObject* context, Reply done)
{
    send(QStringLiteral("/v1/bookmark-folders"), DioMethod::Get, ordered_json::object(), std::nullopt, context, std::move(done));
}

void BookmarkRequestMag::listBookmarks(qint64 folderId, const QString& cursor, QObject* context, Reply done)
{
    send(QStringLiteral("/v1/bookmarks"), DioMethod::Get,
         ordered_json{{"folder_id", folderId}, {"offset", cursor.isEmpty() ? std::string("0") : cursor.toStdString()}},
         std::nullopt, context, std::move(done));
}

void BookmarkRequestMag::createFolder(const QString& name, QObject* context, Reply done)
{
    send(QStringLiteral("/v1/bookmark-folder/create"), DioMethod::Post, ordered_json::object(),
         ordered_json{{"name", name.toStdString()}, {"sort_order", "1"}}, context, std::move(done));
}

void BookmarkRequestMag::updateFolder(qint64 folderId, const QString& name, QObject* context, Reply done)
{
    send(QStringLiteral("/v1/bookmark-folder/update"), DioMethod::Post, ordered_json::object(),
         ordered_json{{"id", folderId}, {"name", name.toStdString()}, {"sort_order", "1"}}, context, std::move(done));
}

void BookmarkRequestMag::deleteFolder(qint64 folderId, QObject* context, Reply done)
{
    send(QStringLiteral("/v1/bookmark-folder/delete"), DioMethod::Post, ordered_json::object(), ordered_json{{"id", folderId}},
         context, std::move(done));
}

void BookmarkRequestMag::activeBookmark(const QString& itemId, const QString& itemType, qint64 folderId, QObject* context,
                                        Reply done)
{
    send(QStringLiteral("/v1/bookmark/active"), DioMethod::Post, ordered_json::object(),
         ordered_json{{"item_id", itemId.toStdString()}, {"item_type", itemType.toStdString()}, {"folder_id", folderId}},
         context, logged("activeBookmark : ", std::move(done)));
}

void BookmarkRequestMag::deactivateBookmark(const QString& itemId, const QString& itemType, QObject* context, Reply done)
{
    send(QStringLiteral("/v1/bookmark/deactivate"), DioMethod::Post, ordered_json::object(),
         ordered_json{{"item_id", itemId.toStdString()}, {"item_type", itemType.toStdString()}}, context,
         logged("deactivateBookmark : ", std::move(done)));
}

void BookmarkRequestMag::batchCheckBookmarks(const QStringList& keys, QObject* context, Reply done)
{
    ordered_json items = ordered_json::array();
    for (const QString& k : keys) {
        const QString t = k.trimmed();
        if (t.isEmpty())
            continue;
        items.push_back(t.toStdString());
        if (items.size() == kMaxBatchKeys)
            break;
    }
    send(QStringLiteral("/v1/bookmarks/batch-check"), DioMethod::Post, ordered_json::object(), ordered_json{{"items", items}},
         context, std::move(done));
}

} // namespace app
