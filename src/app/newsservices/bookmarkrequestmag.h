#pragma once

#include "app/core/net/servicecall.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>

namespace app {

// How a failed bookmark request is told. A failed transfer was already logged and shown by
// the HTTP client; a refused or unreadable reply was not.
struct BookmarkFailure {
    bool clientShown = false;
    QString message;
    [[nodiscard]] static BookmarkFailure of(const std::exception_ptr& error);
    // What a list shows for it: a list that got no reply has always said its body was missing.
    [[nodiscard]] QString listText() const
    {
        return clientShown ? QStringLiteral("Unsupported response type: null") : message;
    }
};

// The bookmark service's REST calls: each gives the reply's data, or one failure after the
// HTTP client has logged and shown a failed transfer.
class BookmarkRequestMag {
public:
    using Data = ServiceCall::Data;
    using Failed = ServiceCall::Failed;

    static void listFolders(QObject* context, Data data, Failed failed);
    static void listBookmarks(qint64 folderId, const QString& cursor, QObject* context, Data data, Failed failed);
    static void createFolder(const QString& name, QObject* context, Data data, Failed failed);
    static void updateFolder(qint64 folderId, const QString& name, QObject* context, Data data, Failed failed);
    static void deleteFolder(qint64 folderId, QObject* context, Data data, Failed failed);
    static void activeBookmark(const QString& itemId, const QString& itemType, qint64 folderId, QObject* context, Data data,
                               Failed failed);
    static void deactivateBookmark(const QString& itemId, const QString& itemType, QObject* context, Data data, Failed failed);
    // The keys trimmed, the empty ones dropped, at most the first 100.
    static void batchCheckBookmarks(const QStringList& keys, QObject* context, Data data, Failed failed);
    static constexpr int kMaxBatchKeys = 100;
};

} // namespace app
