// The seeded data a user reads: prices near where the symbols trade, each period its own bars,
// events that quote the live price, calendar values in their units, times with their zone.
#include "sim/simserver.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cstring>
#include <time.h>

TEST(SeededData, KnownSymbolsTradeNearTheirLevelsAndLondonGoldWithSpotGold)
{
    sim::SimServer server;
    struct Row {
        const char* code;
        double level;
    };
    const Row rows[] = {{"XAUUSD.GOODS", 2648}, {"XAUUSD.FXCM", 2648}, {"XAGUSD.GOODS", 31.2}, {"USOIL.GOODS", 70.4},
                        {"USDJPY.FXCM", 153.4}, {"EURUSD.FXCM", 1.051}, {"600519.SH", 1520}};
    for (const Row& r : rows) {
        // The feed holds prices as whole numbers in millionths: 2648000000 stands for 2648.
        const double price = double(server.marketFeed().priceOf(QString::fromLatin1(r.code))) / 1e6;
        EXPECT_NEAR(price, r.level, r.level * 0.05) << r.code;
    }
}

TEST(SeededData, QuarterAndYearHistoriesHaveTheirOwnBarsSince1990)
{
    sim::SimServer server;
    struct Row {
        int timeType;
        qint64 seconds;
    };
    // Each row pairs a time type with the length of its bar in seconds. Type 8 is 91 days, so
    // 7862400, and type 20 is eight hours, so 28800.
    for (const Row r : {Row{6, 7 * 86400}, Row{7, 30 * 86400}, Row{8, 91 * 86400}, Row{9, 365 * 86400}, Row{20, 8 * 3600}}) {
        const auto bars = server.marketFeed().barsOf(QStringLiteral("XAUUSD.GOODS"), r.timeType);
        // An ASSERT, since the lines below index the first two bars and would read past a shorter
        // list.
        ASSERT_GE(bars.size(), 3) << r.timeType;
        // Only the first gap is measured here. The paging test below measures every gap for types
        // 6 to 9.
        EXPECT_EQ(bars[1].time - bars[0].time, r.seconds) << r.timeType;
        EXPECT_GE(bars.front().time, QDateTime(QDate(1989, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()) << r.timeType;
        // The last bar ends in the live price.
        EXPECT_EQ(bars.back().close, server.marketFeed().priceOf(QStringLiteral("XAUUSD.GOODS"))) << r.timeType;
    }
}

// A long period's history pages are the series' own walk back to its first bar: no other
// walk spliced on before it (a short old stretch and a jump), nothing older, and its newest
// bar (made of the live minutes) no spike beside the bars before it.
TEST(SeededData, LongPeriodPagesAreTheSeriesWalkBackToItsFirstBar)
{
    sim::SimServer server;
    const QString gold = QStringLiteral("XAUUSD.GOODS");
    struct Row {
        int timeType;
        qint64 seconds;
    };
    for (const Row r : {Row{6, 7 * 86400}, Row{7, 30 * 86400}, Row{8, 91 * 86400}, Row{9, 365 * 86400}}) {
        const auto held = server.marketFeed().barsOf(gold, r.timeType);
        ASSERT_GE(held.size(), 3) << r.timeType;
        // Asks for 50 bars more than the feed holds, ending at the newest one. Any older bars put
        // in front of the series would then come back too and make the count differ.
        const QByteArray page = server.marketFeed().historyRecords(gold, r.timeType, held.back().time, int(held.size()) + 50);
        struct Bar {
            qint64 time, high, open, low, close;
        };
        std::vector<Bar> bars; // oldest first
        // A record is 48 bytes, six 64-bit numbers in the machine's own byte order, and the page
        // runs from newest to oldest. Reading from the end turns it round: a page of 144 bytes is
        // read at 96, 48, then 0. The copy through memcpy avoids reading numbers from an address
        // that may not be aligned for them. The sixth number is copied but not kept.
        for (qsizetype at = page.size() - 48; at >= 0; at -= 48) {
            qint64 f[6];
            std::memcpy(f, page.constData() + at, 48);
            bars.push_back({f[0], f[1], f[2], f[3], f[4]});
        }
        // Must stop the test when it fails: the equal count, with at least three held bars, is
        // what makes front() and back() below valid.
        ASSERT_EQ(bars.size(), size_t(held.size())) << "time type " << r.timeType << ": bars before the first";
        EXPECT_EQ(bars.front().time, held.front().time) << r.timeType;
        for (size_t i = 1; i < bars.size(); ++i) {
            ASSERT_EQ(bars[i].time - bars[i - 1].time, r.seconds) << r.timeType << " bar " << i;
            // One walk: each bar opens where the one before closed (the live bar within a tick).
            EXPECT_NEAR(double(bars[i].open), double(bars[i - 1].close), double(bars[i].open) * 1e-4)
                << "time type " << r.timeType << " bar " << i;
        }
        double widest = 0;
        // Stops one short of the last bar, so the live bar cannot widen the limit it is measured
        // against.
        for (size_t i = 0; i + 1 < bars.size(); ++i)
            widest = std::max(widest, double(bars[i].high - bars[i].low) / double(bars[i].open));
        const Bar& live = bars.back();
        // Ranges are taken relative to the open, so bars at very different price levels compare
        // fairly. If the widest older bar spans 4% of its open, the live one may span up to 8%.
        EXPECT_LE(double(live.high - live.low) / double(live.open), 2 * widest) << "time type " << r.timeType;
        // An older page than the first bar holds nothing.
        EXPECT_TRUE(server.marketFeed().historyRecords(gold, r.timeType, held.front().time - r.seconds, 500).isEmpty())
            << r.timeType;
    }
}

TEST(SeededData, TheNewestFluctuationQuotesTheLivePrice)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    sim::HttpCall c;
    c.method = "GET";
    c.path = QStringLiteral("/events");
    c.query = QUrlQuery(QStringLiteral("code=XAUUSD.GOODS&limit=1"));
    // Goes straight to the route table, with no HTTP in between. The server is started first, as
    // in the next test, and the query is set apart from the path because the path alone picks the
    // route.
    const auto reply = server.routes().dispatch(c);
    ASSERT_TRUE(reply.has_value());
    const ordered_json events = corekit::parseJson(reply->body)["data"];
    ASSERT_EQ(events.size(), 1u);
    const QString text = QString::fromStdString(events[0]["text"].get<std::string>());
    const double live = double(server.marketFeed().priceOf(QStringLiteral("XAUUSD.GOODS"))) / 1e6;
    // Takes what follows the first 报 up to the next space, so "报2648.10 ..." gives 2648.10. A text
    // without that mark gives an empty string, which reads as 0 and fails the check below.
    const QString quoted = text.section(QStringLiteral("报"), 1).section(QLatin1Char(' '), 0, 0);
    // One percent of room, about 26 at a gold price of 2648, since the quote and the live price
    // are read at different moments.
    EXPECT_NEAR(quoted.toDouble(), live, live * 0.01) << text.toStdString();
}

TEST(SeededData, FluctuationTimesAreBeijingWallClockTextsNewestFirst)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    sim::HttpCall c;
    c.method = "GET";
    c.path = QStringLiteral("/events");
    c.query = QUrlQuery(QStringLiteral("code=XAUUSD.GOODS&limit=20"));
    const auto reply = server.routes().dispatch(c);
    ASSERT_TRUE(reply.has_value());
    const ordered_json events = corekit::parseJson(reply->body)["data"];
    ASSERT_GE(events.size(), 10u);
    const QDateTime beijingNow = QDateTime::currentDateTimeUtc().toOffsetFromUtc(8 * 3600);
    // Rebuilt from date and time alone, which drops the offset. The parsed texts have no zone
    // either, so both sides are read the same way and compare as plain clock readings.
    const QDateTime wallNow(beijingNow.date(), beijingNow.time());
    QDateTime previous;
    for (const ordered_json& e : events) {
        const QString text = QString::fromStdString(e["time"].get<std::string>());
        if (!text.contains(QLatin1Char('-')))
            continue; // the deliberately short and malformed ones
        const QDateTime at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        ASSERT_TRUE(at.isValid()) << text.toStdString();
        // Zone-less Beijing texts: never ahead of Beijing's clock, the newest a few minutes back.
        EXPECT_LE(at, wallNow.addSecs(5)) << text.toStdString();
        // Equal times are allowed between neighbours. Only the first well-formed event has no
        // predecessor, and it must be at most five minutes old.
        if (previous.isValid())
            EXPECT_LE(at, previous) << text.toStdString();
        else
            EXPECT_GE(at, wallNow.addSecs(-300)) << text.toStdString();
        previous = at;
    }
}

// On a machine far from Beijing, the detail tabs' texts still read Beijing's clock and calendar.
// Between them the zones are a day off Beijing's calendar at every hour.
TEST(SeededData, DetailFlashAndHeadlineTextsAreBeijingWallClockOnAnyMachine)
{
    // Pago Pago runs 19 hours behind Beijing and Kiritimati 6 hours ahead. At noon in Beijing it
    // is 17:00 the day before in Pago Pago, and at 20:00 it is 02:00 the next day in Kiritimati. A
    // text built from the local date is therefore wrong in at least one zone, whatever the hour of
    // the run.
    for (const char* tz : {"America/Los_Angeles", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        SCOPED_TRACE(tz);
        const testkit::ScopedTimeZone zone(tz);
        // One reading of the clock serves both the seeded data and the expected texts, so they can
        // be compared to the second.
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        const QDateTime beijing = QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone(8 * 3600));
        const ordered_json flash = sim::DetailService::seededFlash(QStringLiteral("XAUUSD.GOODS"), nowMs, QStringLiteral("http://a/"));
        ASSERT_GE(flash.size(), 3u);
        // The first three carry the time under each of the keys the service uses.
        const struct {
            const char* key;
            int index;
        } rows[] = {{"time", 0}, {"display_datetime", 1}, {"publish_time", 2}};
        for (const auto& r : rows) {
            // Entry i lies 60 + 600 * i seconds before now. With Beijing at 10:00:00 the three
            // texts read 09:59:00, 09:49:00 and 09:39:00.
            const ordered_json& e = flash[size_t(r.index)];
            ASSERT_TRUE(e.contains(r.key)) << r.key;
            EXPECT_EQ(QString::fromStdString(e[r.key].get<std::string>()),
                      beijing.addSecs(-600 * r.index - 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                << r.key;
        }
        const ordered_json headlines = sim::DetailService::seededHeadlines(QStringLiteral("XAUUSD.GOODS"), QStringLiteral("http://f"),
                                                                           QStringLiteral("http://a/"));
        ASSERT_FALSE(headlines.empty());
        const QString day = QDateTime::currentDateTimeUtc().toOffsetFromUtc(8 * 3600).date().toString(QStringLiteral("yyyy-MM-dd"));
        EXPECT_TRUE(QString::fromStdString(headlines[0]["time"].get<std::string>()).startsWith(day))
            << headlines[0]["time"].get<std::string>();
    }
}

// Sorts the day's items by words in their names and counts the matches, so a day without rates or
// payrolls fails instead of passing with nothing checked.
TEST(SeededData, CalendarValuesAreTextsInTheirIndicatorsUnits)
{
    sim::SimServer server;
    const QDate day(2025, 1, 6);
    int payrolls = 0, rates = 0;
    for (const ordered_json& item : server.calendarFeed().macroDay(day)) {
        const QString name = QString::fromStdString(item["indicator_name"].get<std::string>());
        const std::string unit = item.value("unit", std::string());
        if (name.contains(QStringLiteral("失业率")) || name.contains(QStringLiteral("利率决议")) || name.contains(QStringLiteral("CPI"))) {
            EXPECT_EQ(unit, "%") << name.toStdString();
            ++rates;
        }
        if (name.contains(QStringLiteral("非农"))) {
            // 万人 means ten thousand people, so a payroll value of 20 in this unit is 200,000 jobs.
            EXPECT_EQ(unit, "万人");
            ++payrolls;
        }
        for (const char* key : {"previous", "consensus", "actual"}) {
            // A missing value is fine, as for a figure not yet out. One that is present must be
            // text.
            if (item.contains(key)) {
                EXPECT_TRUE(item[key].is_string()) << key << ' ' << name.toStdString();
            }
        }
    }
    EXPECT_GE(rates, 3);
    EXPECT_GE(payrolls, 1);
    // The refused numeric form only when asked for.
    server.calendarFeed().numericActual = true;
    // The same feed and day are read again after the switch, so the change shows without a new
    // server. One numeric value is enough.
    bool numeric = false;
    for (const ordered_json& item : server.calendarFeed().macroDay(day))
        numeric = numeric || (item.contains("actual") && item["actual"].is_number());
    EXPECT_TRUE(numeric);
    for (const ordered_json& e : server.calendarFeed().eventDay(day))
        EXPECT_FALSE(QString::fromStdString(e["event_content"].get<std::string>()).contains(QStringLiteral("。。")));
}

TEST(SeededData, CommentTimesWrittenAsTextCarryTheirZone)
{
    sim::SimServer server;
    server.comments().seedItem(QStringLiteral("sim1"));
    int texts = 0;
    for (const auto& c : server.comments().thread(QStringLiteral("sim1"))) {
        // Comments also carry times in forms other than text, and those are passed over. The count
        // checked at the end makes sure at least one text was seen.
        if (!c.createdAt.is_string())
            continue;
        ++texts;
        const QDateTime at = QDateTime::fromString(QString::fromStdString(c.createdAt.get<std::string>()), Qt::ISODate);
        ASSERT_TRUE(at.isValid());
        // A text ending in +08:00 gives 28800 here. One ending in Z gives 0, and one with no zone
        // gets the machine's own offset.
        EXPECT_EQ(at.offsetFromUtc(), 8 * 3600);
        // The same instant wherever the machine is: within the seeded hours before now.
        EXPECT_LE(at.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch());
    }
    EXPECT_GE(texts, 1);
}

TEST(SeededData, CalendarTimesAreBeijingTimesOnAMachineInAnyZone)
{
    // qgetenv returns an empty array both for an unset variable and for an empty one, so whether
    // TZ was set is kept apart. The end of the test needs it to put back the exact state.
    const QByteArray oldTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    for (const char* zone : {"UTC", "America/New_York", "Asia/Shanghai"}) {
        qputenv("TZ", zone);
        // The C library takes up the new TZ only on this call, so it comes before the server is
        // built and any local time is worked out.
        tzset();
        sim::SimServer server;
        // 10:00 in Beijing.
        const QDateTime instant(QDate(2025, 1, 6), QTime(2, 0), QTimeZone::utc());
        // The feed's clock is fixed at one instant but handed over in local time. In New York it
        // reads 21:00 on January 5, so code that used those fields as they stand would land on the
        // wrong day.
        server.calendarFeed().now = [instant] { return instant.toLocalTime(); };
        const QDate day(2025, 1, 6);
        int published = 0;
        for (const ordered_json& item : server.calendarFeed().macroDay(day)) {
            const std::string text = item["pub_time"].get<std::string>();
            // A fixed offset of eight hours, whatever TZ says. 1736128800 becomes 2025-01-06
            // 10:00:00 here in each of the three zones.
            const QDateTime at = QDateTime::fromSecsSinceEpoch(item["pub_time_unix"].get<qint64>(), QTimeZone(8 * 3600));
            EXPECT_EQ(text, at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()) << zone;
            EXPECT_EQ(at.date(), day) << zone << ' ' << text;
            // From position 11 the text holds only the time of day. Items at exactly midnight are
            // left out; any other item with an actual value must not lie after the fixed instant.
            if (item.contains("actual") && text.substr(11) != "00:00:00") {
                EXPECT_LE(at, instant) << zone << ' ' << text;
                ++published;
            }
        }
        EXPECT_GE(published, 2) << zone;
        for (const ordered_json& e : server.calendarFeed().eventDay(day))
            EXPECT_EQ(e["event_time"].get<std::string>().substr(0, 10), "2025-01-06") << zone;
    }
    // The checks above are all EXPECTs, so a failed one still reaches this point and later tests
    // in the process get their zone back.
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    tzset();
}
