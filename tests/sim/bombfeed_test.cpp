/*
 * Starts an in-process simulator and checks the bomb records it serves, first over HTTP and then
 * by calling the feed's functions directly. For each code the test fetches the latest records of a
 * fixed window and the code's history, and both replies must agree on whether the code is known.
 * The direct calls at the end show that a record follows from its symbol and minute alone.
 */
#include "sim/bombfeed.h"
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <limits>

namespace {

ordered_json get(const QString& url)
{
    QNetworkAccessManager nam;
    QNetworkReply* r = nam.get(QNetworkRequest{QUrl(url)});
    // Waiting runs the event loop, which the reply needs in order to finish; a plain sleep here
    // would stall it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
    const ordered_json body = corekit::parseJson(r->readAll());
    delete r;
    return body;
}

} // namespace

TEST(QuvioSimBombs, SeededRecordsForTheThreeSymbolsOnly)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    struct Case { const char* code; bool known; };
    const Case cases[] = {{"XAUUSD", true}, {"XAGUSD", true}, {"USOIL", true}, {"XAUUSD.GOODS", true}, {"EURUSD", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromLatin1(c.code);
        // The window is 604800 seconds, seven days, and both of its ends count as inside.
        const ordered_json bombs = get(server.httpBase() + QStringLiteral("/symbol-historical-transaction/getLatest?code=")
                                       + code + QStringLiteral("&start_time=1700000000&end_time=1700604800"));
        ASSERT_EQ(bombs["status"], 200);
        ASSERT_TRUE(bombs["data"].is_array());
        EXPECT_EQ(bombs["data"].size(), c.known ? 3u : 0u);
        const ordered_json tx = get(server.httpBase() + QStringLiteral("/symbol-historical-transaction/getBombHistoryData?code=") + code);
        ASSERT_TRUE(tx["data"]["config"].is_string());
        // A JSON null also has size 0, so an unknown code may answer with null or an empty array
        // here, while the latest records must be an array.
        EXPECT_EQ(tx["data"]["data"].size(), c.known ? 120u : 0u);
        // Without this exit rows[0] below would index an empty list.
        if (!c.known)
            continue;
        // Newest first, on whole minutes, inside the window, shares from the turnovers.
        qint64 last = std::numeric_limits<qint64>::max();
        for (const ordered_json& b : bombs["data"]) {
            const qint64 t = b["time"].get<qint64>();
            EXPECT_LT(t, last);
            // The window starts 20 seconds into a minute, so the earliest time that can pass is
            // 1700000040.
            EXPECT_EQ(t % 60, 0);
            EXPECT_GE(t, 1700000000);
            EXPECT_LE(t, 1700604800);
            last = t;
            const double m = b["mul_order_tur"].get<double>(), s = b["short_order_tur"].get<double>();
            // Turnovers of 30 and 10 must give 0.75. Two zero turnovers would make the expected
            // value NaN and fail the check.
            EXPECT_NEAR(b["mul_per"].get<double>(), m / (m + s), 1e-9);
        }
        const ordered_json& rows = tx["data"]["data"];
        EXPECT_EQ(rows[0]["time"].get<qint64>() - rows[1]["time"].get<qint64>(), 60) << "one record a minute";
    }
    // The same minute gives the same record every time.
    EXPECT_EQ(sim::bombfeed::bombAt(QStringLiteral("XAUUSD"), 1700000040), sim::bombfeed::bombAt(QStringLiteral("XAUUSD"), 1700000040));
    EXPECT_NE(sim::bombfeed::bombAt(QStringLiteral("XAUUSD"), 1700000040), sim::bombfeed::bombAt(QStringLiteral("XAGUSD"), 1700000040));
    EXPECT_EQ(sim::bombfeed::tickCodeOf(QStringLiteral("USOIL.GOODS")), QStringLiteral("CL.FFE"));
}
