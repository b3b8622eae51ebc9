#pragma once

#include "identity.h"
#include "routetable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace sim {

// The bookmark service: folders and bookmarks of each account, the eight "/v1/..." routes
// and controls under "/__sim/bookmark/". Every call needs "x-app-id", "x-version" "1.0"
// and a known "x-token" (else HTTP 401). Folder 0 is all bookmarks and is listed first;
// a deleted folder's bookmarks stay under 0. Pages hold 10 entries, each with its place
// as its text offset, and the list ends on an empty page. The route table keeps the calls of
// servedRoutes() and holds their failures and delays.
class BookmarkService {
public:
    static constexpr int kPageSize = 10;
    struct Folder {
        qint64 id = 0;
        QString name;
    };
    struct Entry {
        QString id;
        QString itemId, itemType;
        qint64 folderId = 0;
        QString activeTime;
        QString hot; // empty: none sent
        ordered_json data = ordered_json::object();
    };
    struct Store {
        QList<Folder> folders;  // the real ones, by creation
        QList<Entry> entries;   // newest first
        qint64 nextFolderId = 1;
        qint64 nextEntryId = 1;
    };

    void install(RouteTable& routes);
    // The "/v1/..." routes.
    [[nodiscard]] static QStringList servedRoutes();
    // HTTP 500 as the service fails ("/__sim/bookmark/fail" {"count"} sets the next ones).
    [[nodiscard]] static HttpReply serviceFailure() { return RouteTable::serverError(QStringLiteral("bookmark service failed")); }

    // Who holds a token (the server's); none: nobody.
    const Identity* identity = nullptr;
    void addToken(const QString& token, const QString& user) { m_tokens.insert(token, user); }

    [[nodiscard]] Store& store(const QString& user);
    // Two folders and a bookmark of every kind a card shows (pictures under filesBase).
    void seed(const QString& user);
    [[nodiscard]] bool isBookmarked(const QString& user, const QString& itemType, const QString& itemId) const;

    // The "x-app-id" to accept; empty accepts any that is present.
    QString appId;
    // Where seeded pictures are served ("<http base>/files"); set at start.
    QString filesBase;
    // Accounts seen for the first time get the seeded set (the running simulator).
    bool seedNewAccounts = false;
    // The next write (or list) answers status 500 with this message, once.
    std::optional<QString> refuseNext;
    // How the batch check answers: "items" {"data":{"items":[…]}}, "list" {"data":[…]},
    // "result" {"data":{"list":null,"result":[…]}}.
    QString batchShape = QStringLiteral("items");
    // The paths of every "/v1/..." call, oldest first.
    [[nodiscard]] static QStringList callPaths(const RouteTable& routes);

    // When set, "/v1/bookmarks" answers this list (shaped pages for tests); none: the store.
    std::function<std::optional<ordered_json>(qint64 folderId, const QString& offset)> pageOverride;
    // The payload stored for an item bookmarked through "/v1/bookmark/active".
    // The saved copy of a newly bookmarked item; a null answer falls back to a generic copy.
    std::function<ordered_json(const QString& itemId, const QString& itemType)> payloadFor;

private:
    using Handler = HttpReply (BookmarkService::*)(Store& store, const HttpCall& call);
    // The route's calls pass the header and token checks (else 401) and any refusal first.
    void route(RouteTable& routes, const QByteArray& method, const QString& path, Handler h);
    HttpReply checked(Handler h, const HttpCall& call);
    HttpReply folders(Store& s, const HttpCall& call);
    HttpReply bookmarks(Store& s, const HttpCall& call);
    HttpReply createFolder(Store& s, const HttpCall& call);
    HttpReply updateFolder(Store& s, const HttpCall& call);
    HttpReply deleteFolder(Store& s, const HttpCall& call);
    HttpReply activate(Store& s, const HttpCall& call);
    HttpReply deactivate(Store& s, const HttpCall& call);
    HttpReply batchCheck(Store& s, const HttpCall& call);
    static HttpReply setFailures(RouteTable& routes, const HttpCall& call);
    HttpReply refuse(const HttpCall& call);
    HttpReply setShape(const HttpCall& call);
    static HttpReply setDelay(RouteTable& routes, const HttpCall& call);
    HttpReply seedUser(const HttpCall& call);
    [[nodiscard]] static HttpReply callList(const RouteTable& routes);
    [[nodiscard]] QString userOf(const HttpCall& call) const;
    [[nodiscard]] ordered_json defaultPayload(const QString& itemId) const;

    QHash<QString, Store> m_stores;
    QHash<QString, QString> m_tokens;
};

} // namespace sim
