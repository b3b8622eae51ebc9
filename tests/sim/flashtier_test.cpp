// VIP-only flash items by the viewer's tier, and bookmarks that keep the item's own copy.
#include "corekit/net/bytebufferhelper.h"
#include "corekit/net/xorcryptoutil.h"
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QWebSocket>

using corekit::ByteBufferHelper;
using corekit::XorCryptoUtil;

namespace {

// Each call has its own access manager, so no cookie or connection carries over and the viewer is
// known by the given headers alone. The method is sent as written, whatever the verb.
ordered_json callFlash(const QString& url, const QByteArray& method = "GET", const QByteArray& body = {},
                  const QList<QPair<QByteArray, QByteArray>>& headers = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    for (const auto& [k, v] : headers)
        req.setRawHeader(k, v);
    QNetworkReply* r = nam.sendCustomRequest(req, method, body);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
    const ordered_json out = corekit::parseJson(r->readAll());
    delete r;
    return out;
}

// A flash client logged in with a token; keeps the JSON of every 1000 it hears.
struct FlashClient {
    QWebSocket socket;
    // Empty until the handshake has come, which is how the handler tells the first frame from the
    // rest.
    QString key;
    QList<ordered_json> items;
    bool loggedIn = false;

    // The handler keeps a pointer to this object, so a client must not move once built; the test
    // holds its clients through unique_ptr for that reason.
    FlashClient(const QString& url, const QString& token)
    {
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket, [this, token](const QByteArray& frame) {
            // The first frame arrives unscrambled and yields the key. The login goes out at once,
            // and every later frame is read with that key.
            if (key.isEmpty()) {
                key = XorCryptoUtil::generateKey(frame);
                ByteBufferHelper login(512);
                // The fields carry no names, so their order and widths are the format; a swapped
                // or resized one would shift all that follow.
                login.writeInt16(4002);
                login.writeInt32(1);
                login.writeString(token);
                login.writeString(QStringLiteral("machine"));
                login.writeInt32(1);
                login.writeString(QStringLiteral("win"));
                login.writeString(QStringLiteral("0"));
                // XOR with the same key undoes itself, so decrypt() also scrambles what is sent.
                socket.sendBinaryMessage(XorCryptoUtil::decrypt(login.packet(), key));
                return;
            }
            auto in = ByteBufferHelper::fromBytes(XorCryptoUtil::decrypt(frame, key));
            // Reading the code moves the reader on, so readString() below starts at the payload.
            const qint16 id = in.readInt16();
            if (id == 4002)
                loggedIn = true;
            else if (id == 1000)
                items << corekit::parseJson(in.readString().toUtf8());
        });
        socket.open(QUrl(url));
    }
};

// A VIP-only item as the feed makes them: a lock title over its text.
ordered_json vipItem()
{
    // A braced list made up of pairs that each begin with a string becomes a JSON object, so the
    // outer list and "data" are objects, not arrays.
    return {{"id", "v1"}, {"type", 0}, {"time", "2026-12-17 10:00:00"},
            {"data", {{"content", "【机构】大额资金流入黄金ETF。"}, {"title", ""}, {"vip_title", "专享快讯，开通后查看"}}}};
}

} // namespace

TEST(FlashTiers, VipItemsReachAVipUnlockedAndEveryoneElseLocked)
{
    sim::SimServer server;
    // The last argument makes the token a VIP's; without it a granted token is merely known.
    server.identity().grant("vip-token", QString(), QString(), true);
    ASSERT_TRUE(server.start());

    struct Viewer {
        const char* token;
        bool unlocked;
    };
    // The plain token was never granted and the empty one is a guest. Both can still log in, and
    // both must see the locked form.
    const Viewer viewers[] = {{"vip-token", true}, {"plain-token", false}, {"", false}};
    std::vector<std::unique_ptr<FlashClient>> clients;
    for (const Viewer& v : viewers)
        clients.push_back(std::make_unique<FlashClient>(server.flashWsUrl(), QString::fromLatin1(v.token)));
    // All viewers must be logged in before the single push below, or one of them could miss it.
    for (auto& c : clients)
        QTRY_VERIFY_WITH_TIMEOUT(c->loggedIn, 10000);
    server.flashFeed().pushItem(1000, vipItem());
    for (size_t i = 0; i < clients.size(); ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(clients[i]->items.size(), 1, 10000);
        const ordered_json& data = clients[i]->items[0]["data"];
        // The lock is the presence of "vip_title": an unlocked viewer gets the item without that
        // field.
        EXPECT_EQ(data.contains("vip_title"), !viewers[i].unlocked) << viewers[i].token;
        EXPECT_EQ(data["content"], "【机构】大额资金流入黄金ETF。");
        if (viewers[i].unlocked) {
            EXPECT_EQ(data["vip_level"], 1) << "still marked a VIP item";
        }
    }

    // History pages follow the same rule by the request's token: every 24th item is VIP-only.
    auto vipRows = [&](const QByteArray& token) {
        // Counts the VIP-only rows a token sees: locked ones still have a "vip_title", open ones
        // have "vip_level" 1 and no such title. Ordinary rows count in neither.
        int locked = 0, open = 0;
        for (int page = 0; page < 10; ++page) {
            const ordered_json reply = callFlash(server.httpBase() + QStringLiteral("/get_flash_list?max_time=2026-12-17%2012:00:00"), "GET",
                                            {}, {{"x-token", token}});
            for (const ordered_json& row : reply["data"]) {
                locked += row["data"].contains("vip_title") ? 1 : 0;
                open += row["data"].value("vip_level", 0) == 1 && !row["data"].contains("vip_title") ? 1 : 0;
            }
        }
        return std::pair{locked, open};
    };
    const auto [vipLocked, vipOpen] = vipRows("vip-token");
    EXPECT_EQ(vipLocked, 0);
    // Shows that the pages did hold VIP items; otherwise finding none locked would prove nothing.
    EXPECT_GE(vipOpen, 1);
    const auto [plainLocked, plainOpen] = vipRows("plain-token");
    EXPECT_GE(plainLocked, 1);
    EXPECT_EQ(plainOpen, 0);
}

TEST(FlashTiers, ABookmarkKeepsTheItemsOwnTextAndTime)
{
    sim::SimServer server;
    // The bookmark routes answer only a token the identity store knows, so one is granted with a
    // user id first.
    server.identity().grant("tok", QStringLiteral("u1"));
    ASSERT_TRUE(server.start());
    const QList<QPair<QByteArray, QByteArray>> headers{{"x-token", "tok"}, {"x-version", "1.0"}, {"x-app-id", "t"}};
    // The page is fetched before anything is bookmarked, so the feed has already sent the item
    // when its id is saved.
    const ordered_json page = callFlash(server.httpBase() + QStringLiteral("/get_flash_list?max_time=2025-03-07%2012:00:00"));
    ASSERT_GE(page["data"].size(), 1u);
    const ordered_json item = page["data"][0];
    const std::string id = item["id"].get<std::string>();
    // The request carries only the id, type and folder. The text and time checked later must
    // therefore come from the server's side.
    callFlash(server.httpBase() + QStringLiteral("/v1/bookmark/active"), "POST",
         corekit::dumpJson(ordered_json{{"item_id", id}, {"item_type", "flash"}, {"folder_id", 0}}), headers);
    // One never sent: the service's generic copy.
    callFlash(server.httpBase() + QStringLiteral("/v1/bookmark/active"), "POST",
         corekit::dumpJson(ordered_json{{"item_id", "unknown-1"}, {"item_type", "flash"}, {"folder_id", 0}}), headers);
    const ordered_json list = callFlash(server.httpBase() + QStringLiteral("/v1/bookmarks?folder_id=0"), "GET", {}, headers);
    ASSERT_GE(list["data"]["list"].size(), 2u);
    // The list is newest first: the unknown id was saved last and stands at 0, the real item at 1.
    const ordered_json& unknown = list["data"]["list"][0];
    const ordered_json& saved = list["data"]["list"][1];
    ASSERT_EQ(saved["item_id"], id);
    // The bookmark's "data" is the whole flash item, which has a "data" of its own, hence the two
    // levels.
    EXPECT_EQ(saved["data"]["data"]["content"], item["data"]["content"]);
    // The newest row below the requested 12:00:00 is the one stamped a minute earlier.
    EXPECT_EQ(saved["data"]["time"], "2025-03-07 11:59:00") << "the item's time, not the bookmarking time";
    EXPECT_NE(saved["active_time"], saved["data"]["time"]);
    EXPECT_EQ(unknown["item_id"], "unknown-1");
    EXPECT_TRUE(unknown["data"].is_object());
}
