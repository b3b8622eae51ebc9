#pragma once

#include "identity.h"
#include "routetable.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace sim {

// The comment service of flash items, under "/comment" on the HTTP port:
// GET "/count" {"total", "allowed"}; GET "/list" ("type", "item_id", "limit", "lt_id") a
// page of top-level comments with their replies, newest first; POST "" (the base address)
// a comment or a reply ("reply_id") by the account of "x-token"; POST "/delete" the
// author's own comment; POST "/up" a like (status 1) or its withdrawal (0) per account.
// Every request needs "x-app-id" and "x-version" "2.0". The route table keeps the calls
// and holds the failures and delays.
class CommentService {
public:
    static inline const QString kBase = QStringLiteral("/comment");
    static inline const QString kCountRoute = kBase + QStringLiteral("/count");

    struct Count {
        qint64 total = 0;
        qint64 allowed = 1;
    };
    struct Author {
        QString uid;
        QString nick;
    };
    struct Comment {
        QString id;
        QString itemId;
        Author author;
        QString text;
        ordered_json createdAt; // seconds, milliseconds or a date-time text, as seeded
        std::optional<QString> avatar;
        QString province, country;
        qint64 baseUp = 0;
        QSet<QString> likedBy; // uids
        int isVip = 0;
        QStringList vipTypes;
        int vipLevel = 0;
        std::optional<QString> parentNick;
        QList<Comment> replies;
        std::optional<qint64> subCount; // what "sub_count" says, when not the replies' number
    };
    void install(RouteTable& routes);
    // Every route of the service, and all but the count's.
    [[nodiscard]] static QStringList servedRoutes();
    [[nodiscard]] static QStringList otherRoutes();
    // HTTP 500 as the service fails ("/__sim/comment/fail" {"count"} sets the next ones).
    [[nodiscard]] static HttpReply serviceFailure() { return RouteTable::serverError(QStringLiteral("comment service failed")); }

    // Counts by item id; an item with stored comments but no count counts them.
    QHash<QString, Count> counts;
    // The "x-app-id" to accept; empty accepts any that is present.
    QString appId;
    // The next post is refused with this message.
    std::optional<QString> refuseNextPost;
    // The next post is accepted without "data".
    bool nextPostWithoutData = false;
    // Seeds a thread for an item the first time it is asked about.
    bool seedEveryItem = false;
    // The accounts whose comments every seeded thread carries (uid, nick).
    QList<Author> seedAuthors;

    // Who holds a token (the server's), besides the tokens added here.
    const Identity* identity = nullptr;
    void addToken(const QString& token, Author author) { m_tokens.insert(token, std::move(author)); }

    // A seeded thread of `topLevel` comments, newest first, some with replies.
    void seedItem(const QString& itemId, int topLevel = 12);
    [[nodiscard]] const QList<Comment>& thread(const QString& itemId) const;
    [[nodiscard]] QList<Comment>& editThread(const QString& itemId) { return m_threads[itemId]; }
    // The calls of one route ("/count", "/list", "", "/delete", "/up"), oldest first.
    [[nodiscard]] static QList<HttpCall> callsTo(const RouteTable& routes, const QString& route);
    [[nodiscard]] static ordered_json toJson(const Comment& c, const QString& viewer);

private:
    HttpReply count(const HttpCall& call);
    HttpReply list(const HttpCall& call);
    HttpReply post(const HttpCall& call);
    HttpReply remove(const HttpCall& call);
    HttpReply up(const HttpCall& call);
    HttpReply seedCount(const HttpCall& call);
    [[nodiscard]] static HttpReply countedItems(const RouteTable& routes);
    HttpReply seedThread(const HttpCall& call);
    HttpReply refusePost(const HttpCall& call);
    HttpReply postWithoutData();
    static HttpReply setFailures(RouteTable& routes, const HttpCall& call);
    std::optional<HttpReply> refused(const HttpCall& call);
    std::optional<Author> author(const HttpCall& call) const;
    QList<Comment>& threadFor(const QString& itemId);
    Comment* find(const QString& id, Comment** parent = nullptr);
    QString nextId() { return QString::number(++m_serial); }

    QHash<QString, QList<Comment>> m_threads;
    QHash<QString, Author> m_tokens;
    qint64 m_serial = 50000;
};

} // namespace sim
