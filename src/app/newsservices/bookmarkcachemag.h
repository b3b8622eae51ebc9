#pragma once

#include "app/newsservices/bookmarkmodels.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class BookmarkListController;

// The bookmark feature's memory in the main window: which items are bookmarked (keys
// "flash:<id>"), the folder list in the user's order and its version, and the one list
// controller every bookmark panel shares. All of it belongs to the signed-in user and is
// emptied when that user signs out or another signs in.
class BookmarkCacheMag : public QObject {
    Q_OBJECT
public:
    using Folders = QList<BookmarkFolderModel>;
    // Folders, or none and the failure's text.
    using FoldersDone = std::function<void(std::optional<Folders> folders, QString error)>;

    static BookmarkCacheMag& instance();
    BookmarkCacheMag();
    ~BookmarkCacheMag() override;

    // The trimmed type, ":" and the trimmed id.
    [[nodiscard]] static QString buildKey(const QString& id, const QString& type);

    [[nodiscard]] const QSet<QString>& bookmarkedKeys() const { return m_keys; }
    [[nodiscard]] bool isBookmarked(const QString& key) const { return m_keys.contains(key); }
    // Adds or removes one trimmed key; `changed` once when the set changes.
    void setBookmarkedKey(const QString& key, bool bookmarked);
    // Asks which of the keys are bookmarked. Only a reply with status 200 is applied (the
    // sent keys are dropped, the returned ones added); otherwise the set stays and done
    // gets the error.
    void syncBatchCheck(const QStringList& keys, std::function<void(QString error)> done);
    // The keys a batch check's data lists (a list, or an object holding one).
    [[nodiscard]] static QStringList _parseBatchCheckKeys(const ordered_json& answer);

    // The cached list (a copy) unless forced or none is cached; else fetched, ordered and
    // cached. done runs unless context died.
    void getFolderList(QObject* context, FoldersDone done, bool forceRefresh = false);
    // A forced fetch that raises the version when it succeeds.
    void refreshFolderListFromServer(QObject* context, FoldersDone done);
    void setFolderListCache(const Folders& folders);
    void bumpFolderListVersion();
    [[nodiscard]] int folderListVersion() const { return m_version; }
    [[nodiscard]] std::optional<Folders> cachedFolderList() const { return m_folders; }

    [[nodiscard]] BookmarkListController& listController() { return *m_list; }

    // Another user's data must not show: keys, folders and lists go, the version rises.
    void forgetUser();
    // The account's sequences: a sign-out forgets; a sign-in of another user forgets.
    void onLoggedOut();
    void onLoginSucceeded(const QString& userId);

    void clearForTests();

signals:
    void changed();
    void folderListVersionChanged(int version);

private:
    QSet<QString> m_keys;
    std::optional<Folders> m_folders;
    int m_version = 0;
    quint64 m_generation = 0; // a forget drops the answers of requests made before it
    QString m_owner;
    std::unique_ptr<BookmarkListController> m_list;
};

// The user's folder order, kept on this machine only.
class BookmarkFolderOrderMag {
public:
    static inline const QString kKey = QStringLiteral("news.bookmark.folder_order_v1");
    [[nodiscard]] static QList<qint64> loadOrderIds();
    // Keeps the ids above 0, the first of repeats.
    static void saveOrderIds(const QList<qint64>& ids);
    [[nodiscard]] static QList<BookmarkFolderModel> applyOrder(const QList<BookmarkFolderModel>& folders);
    [[nodiscard]] static QList<BookmarkFolderModel> withoutAllBookmarks(const QList<BookmarkFolderModel>& folders);
};

// Hot levels of flash items from the flash service; never fails towards its caller.
class BookmarkHotLookupMag {
public:
    using Done = std::function<void(QHash<QString, QString> hotById)>;
    static void lookupByItemIds(const QStringList& ids, QObject* context, Done done);
    [[nodiscard]] static QHash<QString, QString> parseReply(const std::optional<ordered_json>& reply);
};

} // namespace app
