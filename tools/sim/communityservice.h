#pragma once

#include "identity.h"
#include "routetable.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace sim {

// The community posts of symbols: one path ("/community/" under the simulator's base),
// told apart by the query's "action": "getBySymbol", "comments/v1", "removeFeed", "like",
// "unlike" and "postComment". Changes need a "sid" token that the account service issued;
// likes are kept per token and post. The route table keeps the calls of kRoute. Controls
// under "/__sim/community/".
class CommunityService {
public:
    static constexpr const char* kDefaultSharedText = "QvPostSalt#13";
    static constexpr const char* kRoute = "/community/";

    CommunityService();
    void install(RouteTable& routes);

    // Who holds a token (the server's); none: nobody. Its nick signs posts' comments as
    // flash comments are signed; without one, "用户" and the id.
    const Identity* identity = nullptr;
    // Tokens the tests hand out themselves, token -> user id.
    QHash<QString, QString> tokens;
    // Mixed into the comment's "access_token" (the app's setting of the same default).
    QString sharedText = QString::fromLatin1(kDefaultSharedText);
    // Where the posts' pictures and avatars are ("<base>/files").
    std::function<QString()> filesBase;
    // The user that the seeded own posts belong to (the VIP account of the accounts file).
    QString ownerUid = QStringLiteral("10001");

    // The calls of one action, oldest first.
    [[nodiscard]] static QList<HttpCall> callsOf(const RouteTable& routes, const QString& action);

    // How the next replies of an action go wrong: "http500", "status500" (null data),
    // "status500List" ([] data, with "message" when given), "textStatus" (status "200"),
    // "nonObject", "empty"; waitMs delays them. An empty action applies to all.
    struct Behaviour {
        QString mode;
        QString message;
        int waitMs = 0;
    };
    QHash<QString, Behaviour> behaviours;

    // The seeded posts of a symbol, newest (highest id) first.
    QHash<QString, QList<ordered_json>> posts;
    // Seeded comments of a post, newest first.
    QHash<QString, QList<ordered_json>> comments;
    void reset(RouteTable& routes);

    // The pictures the posts name under the files host, by path.
    static QStringList picturePaths();

private:
    HttpReply handle(const HttpCall& call);
    HttpReply setBehaviour(const HttpCall& call);
    [[nodiscard]] static HttpReply callList(const RouteTable& routes);
    HttpReply resetControl(RouteTable& routes);
    HttpReply getBySymbol(const HttpCall& call, const Behaviour& b);
    HttpReply commentsOf(const HttpCall& call, const Behaviour& b);
    HttpReply removeFeed(const HttpCall& call);
    HttpReply likeAction(const HttpCall& call, bool like);
    HttpReply postComment(const HttpCall& call, const Behaviour& b);
    [[nodiscard]] QString userOf(const QByteArray& token) const;
    ordered_json* findPost(const QString& id);
    [[nodiscard]] ordered_json withViewer(ordered_json post, const QByteArray& token) const;
    void seed();

    QSet<QString> m_likes; // token + "\n" + post id
    int m_commentSerial = 0;
};

} // namespace sim
