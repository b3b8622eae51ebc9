/*
 * Checks that a token known to the identity store is recognised throughout the simulator. The
 * server is never started: requests are built by identityCall() and handed straight to the route
 * table. The first test logs in, takes the token from the reply and presents it to other routes
 * beside one that was not issued. The second grants a token by hand, then loads accounts from a
 * file and sees the market login policy switch on.
 */
#include "sim/simserver.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

sim::HttpCall identityCall(const QByteArray& method, const QString& path, QList<QPair<QByteArray, QByteArray>> headers = {},
                   QByteArray body = {})
{
    sim::HttpCall c;
    c.method = method;
    c.path = path;
    c.headers = std::move(headers);
    c.body = std::move(body);
    return c;
}

} // namespace

// A token issued by the user centre names the same user at every service that checks one;
// nobody wires the services to the accounts.
TEST(SimIdentity, ALoginsTokenIsKnownToEveryServiceThatChecksOne)
{
    sim::SimServer server;
    sim::SimAccount a;
    a.mobile = QStringLiteral("13800000005");
    a.password = QStringLiteral("pw");
    a.user = ordered_json{{"nick", "小明"}};
    server.accounts().addAccount(a);
    // The account holds the plain password, but the login request carries its hex MD5.
    const QByteArray md5 = QCryptographicHash::hash("pw", QCryptographicHash::Md5).toHex();
    const auto login = server.routes().dispatch(
        identityCall("POST", QStringLiteral("/login"), {}, R"({"mobile":"13800000005","password":")" + md5 + "\"}"));
    ASSERT_TRUE(login);
    const ordered_json user = corekit::parseJson(login->body)["data"];
    const QByteArray token = QByteArray::fromStdString(user["token"].get<std::string>());
    // The login reply gives the id as a number, while the identity store keeps user ids as text.
    const QString uid = QString::number(user["id"].get<qint64>());
    // An empty token would make the later requests those of a guest, so the test stops here.
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(server.identity().userOf(token), uid);
    EXPECT_EQ(server.identity().nickOf(token), QStringLiteral("小明"));

    struct Row {
        const char* name;
        QByteArray method;
        QString path;
        QList<QPair<QByteArray, QByteArray>> headers; // the token goes in "x-token" too
    };
    const QList<Row> rows{
        {"bookmarks", "GET", QStringLiteral("/v1/bookmark-folders"), {{"x-version", "1.0"}, {"x-app-id", "t"}}},
        {"user config", "GET", QStringLiteral("/config/list"), {{"x-version", "1.0.0"}, {"x-app-id", "t"}}},
    };
    for (const Row& r : rows) {
        // The two requests differ only in the token, so a 401 for the stranger cannot come from
        // another header.
        auto signedIn = r.headers;
        signedIn.append(qMakePair(QByteArray("x-token"), token));
        auto stranger = r.headers;
        stranger.append(qMakePair(QByteArray("x-token"), QByteArray("not-issued")));
        const auto mine = server.routes().dispatch(identityCall(r.method, r.path, signedIn));
        const auto theirs = server.routes().dispatch(identityCall(r.method, r.path, stranger));
        ASSERT_TRUE(mine && theirs) << r.name;
        EXPECT_EQ(mine->status, 200) << r.name;
        EXPECT_EQ(theirs->status, 401) << r.name;
    }
    // The page takes the token from a cookie, not from the "x-token" header used above.
    const auto page = server.routes().dispatch(identityCall("GET", QStringLiteral("/"), {{"Cookie", "x-token=" + token}}));
    ASSERT_TRUE(page);
    EXPECT_TRUE(QString::fromUtf8(page->body).contains(QStringLiteral("已登录：") + uid));
}

// Accounts read from a file make a market login carry one of their tokens; granted tokens
// count as known.
TEST(SimIdentity, GrantedTokensAndTheMarketPolicy)
{
    sim::SimServer server;
    EXPECT_FALSE(server.identity().marketLoginNeedsKnownToken);
    // The arguments are token, user id, nick and VIP mark.
    server.identity().grant("vip", QStringLiteral("7"), QStringLiteral("钻石VIP"), true);
    EXPECT_TRUE(server.identity().knows("vip"));
    EXPECT_TRUE(server.identity().isVip("vip"));
    EXPECT_FALSE(server.identity().knows("other"));
    // An unknown token yields an empty user id, not an error.
    EXPECT_TRUE(server.identity().userOf("other").isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("accounts.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"accounts":[{"mobile":"13800000006","password":"p","user":{"nick":"n"}}]})");
    // Closing flushes the buffered text, which loadAccounts() needs to find on disk.
    f.close();
    QString why;
    EXPECT_TRUE(server.loadAccounts(path, &why)) << why.toStdString();
    EXPECT_EQ(server.accounts().accountCount(), 1);
    // Nothing in this test sets the flag directly; loading the file turned it on.
    EXPECT_TRUE(server.identity().marketLoginNeedsKnownToken);
}
