/*
 * Checks the flash feed's HTTP side: a control that slows and fails the two list routes, and the
 * agreement of history pages, item details and pushed items. The first test times each request
 * through call(). The second walks back page by page, using the time of the last row as the next
 * upper bound, then pushes and deletes an item through the feed object and looks for the effect in
 * the pages.
 */
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

// When ms is given it receives the time from just before sending until the reply has finished. The
// caller owns the access manager, so requests of one test can share it.
ordered_json call(QNetworkAccessManager& nam, const QString& url, const QByteArray& method, const QByteArray& body = {},
                  qint64* ms = nullptr)
{
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QElapsedTimer t;
    t.start();
    QNetworkReply* r = method == "POST" ? nam.post(req, body) : nam.get(req);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
    if (ms)
        *ms = t.elapsed();
    const ordered_json out = corekit::parseJson(r->readAll());
    delete r;
    return out;
}

} // namespace

TEST(QuvioSimFlashLists, TheControlHoldsBothListRepliesAndSetsTheirStatus)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    QNetworkAccessManager nam;
    call(nam, server.httpBase() + QStringLiteral("/__sim/flash/lists"), "POST", R"({"ms":400,"status":500})");
    for (const char* path : {"/get_channel_list", "/classify"}) {
        qint64 ms = 0;
        const ordered_json reply = call(nam, server.httpBase() + QString::fromLatin1(path), "GET", {}, &ms);
        // Allows 20 ms less than the 400 asked for, since timers may fire a little early.
        EXPECT_GE(ms, 380) << path;
        // A reply without a status reads as 0 and fails here instead of throwing.
        EXPECT_EQ(reply.value("status", 0), 500) << path;
    }
    // An empty object puts both settings back, so the next reply is quick and has status 200.
    call(nam, server.httpBase() + QStringLiteral("/__sim/flash/lists"), "POST", R"({})");
    qint64 ms = 0;
    const ordered_json reply = call(nam, server.httpBase() + QStringLiteral("/get_channel_list"), "GET", {}, &ms);
    EXPECT_LT(ms, 380);
    EXPECT_EQ(reply.value("status", 0), 200);
    // Two slowed requests and one normal one; the posts to the control are not among them.
    EXPECT_EQ(server.routes().callsOf(sim::FlashFeed::restRoutes()).size(), 3);
}

TEST(QuvioSimFlashLists, PagesDetailsAndPushesShareOneTimeline)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    sim::FlashFeed& feed = server.flashFeed();
    feed.pageSize = 20;
    QNetworkAccessManager nam;
    // Feed times are wall clock text at UTC+8, so 02:00 UTC is asked for as 10:00.
    const QString now = QDateTime::currentDateTimeUtc().addSecs(8 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The time is percent-encoded for its space and colons, while vip is appended as it stands and
    // must bring its own "&".
    auto page = [&](const QString& maxTime, const char* vip = "") {
        const QString url = server.httpBase() + QStringLiteral("/get_flash_list?max_time=")
            + QString::fromLatin1(QUrl::toPercentEncoding(maxTime)) + QString::fromLatin1(vip);
        return call(nam, url, "GET")["data"];
    };
    auto timeOf = [](const ordered_json& row) { return QString::fromStdString(row["time"].get<std::string>()); };

    // Two pages in a row: each of the page size, newest first, the second wholly older.
    const ordered_json first = page(now);
    ASSERT_EQ(first.size(), 20u);
    const ordered_json second = page(timeOf(first.back()));
    ASSERT_EQ(second.size(), 20u);
    QStringList times;
    for (const ordered_json* p : {&first, &second})
        for (const ordered_json& r : *p)
            times << timeOf(r);
    // Fixed-width times sort as text in time order. The comparison from row 19 to row 20 crosses
    // the pages and, being strict, also catches a row repeated at the join.
    for (int i = 1; i < times.size(); ++i)
        EXPECT_LT(times[i], times[i - 1]) << i;

    // The same page asked again is the same rows.
    EXPECT_EQ(page(now), first);

    // A pushed item is history from then on; a delete takes it out again.
    ordered_json live = feed.generateItem();
    feed.pushItem(1000, live);
    // The bound is set 5 seconds ahead because the item was generated after now was taken and
    // could be later than it.
    const ordered_json after = page(QDateTime::currentDateTimeUtc().addSecs(8 * 3600 + 5).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0]["id"], live["id"]);
    EXPECT_EQ(after[1]["id"], first[0]["id"]);
    // Action 3 turns the same item into its own delete; the id stays, so the feed can tell which
    // row to drop.
    live["action"] = 3;
    feed.pushItem(1000, live);
    EXPECT_EQ(page(now)[0]["id"], first[0]["id"]);

    // A row's detail is that row: same time, same text.
    const ordered_json vipPage = page(now, "&vip=1");
    const std::string vipId = vipPage[1]["id"].get<std::string>();
    // The detail is asked for with vip=1 like the page, so both sides are compared in the same
    // view.
    const ordered_json detail = call(nam, server.httpBase() + QStringLiteral("/get_flash_detail?vip=1&flash_id=") + QString::fromStdString(vipId), "GET")["data"];
    EXPECT_EQ(detail["time"], vipPage[1]["time"]);
    EXPECT_EQ(detail["data"]["content"], vipPage[1]["data"]["content"]);

    // Kinds follow the item: calendar values are data items.
    for (const ordered_json& r : first) {
        if (r["type"] == 1) {
            EXPECT_EQ(r["kinds"][0]["id"], 2) << r["id"];
        }
    }
}
