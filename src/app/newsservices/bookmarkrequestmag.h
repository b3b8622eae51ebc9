#pragma once

#include "corekit/json.h"
#include "corekit/net/headermap.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace app {

// How a write to the bookmark service ended. A missing reply was already reported by the
// HTTP client; a reply whose "status" is not 200 was not.
struct BookmarkWriteOutcome {
    bool ok = false;
    bool clientShown = false;
    QString message;
    [[nodiscard]] static BookmarkWriteOutcome of(const std::optional<ordered_json>& reply);
};

// The bookmark service's REST calls. Each gives what the HTTP client gives: the body, or
// nothing after an error the client has logged and shown.
class BookmarkRequestMag {
public:
    using Reply = std::function<void(std::optional<ordered_json> body)>;

    [[nodiscard]] static corekit::HeaderMap _headers();

    static void listFolders(QObject* context, Reply done);
    static void listBookmarks(qint64 folderId, const QString& cursor, QObject* context, Reply done);
    static void createFolder(const QString& name, QObject* context, Reply done);
    static void updateFolder(qint64 folderId, const QString& name, QObject* context, Reply done);
    static void deleteFolder(qint64 folderId, QObject* context, Reply done);
    static void activeBookmark(const QString& itemId, const QString& itemType, qint64 folderId, QObject* context, Reply done);
    static void deactivateBookmark(const QString& itemId, const QString& itemType, QObject* context, Reply done);
    // The keys trimmed, the empty ones dropped, at most the first 100.
    static void batchCheckBookmarks(const QStringList& keys, QObject* context, Reply done);
    static constexpr int kMaxBatchKeys = 100;
};

} // namespace app
