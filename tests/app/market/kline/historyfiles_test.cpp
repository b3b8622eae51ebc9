// History K-line files: decoding, the hour-long cache, the second download of a broken
// file, the clean-up, the refused names; and what the listener makes of a page read from the
// cache (validation, the segment base of a one-segment page).
#include "app/market/klinehistoryfiles.h"
#include "app/market/onklinesimplecallback.h"
#include "candlegraph/util/errorutil.h"
#include "corekit/clock.h"
#include "corekit/net/bytebuffer.h"
#include "klinefixture.h"
#include "sim/marketfeed.h"
#include "sim/simserver.h"

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace app;
using klinetest::at;
using klinetest::bar;

namespace {

// Builds the uncompressed content of a history file: per bar six 8-byte fields, 48 bytes in all,
// in the order time, high, open, low, close, volume. High comes before open, so the fields can't
// be written in the order bar() takes them.
QByteArray records(const QList<KLineMo>& bars)
{
    corekit::ByteBuffer w;
    // Prices are stored as whole millionths, so 1.5 becomes 1500000. The step through qint64 is
    // needed for negative prices such as -150, because converting a negative double straight to an
    // unsigned type is undefined.
    auto p = [](double v) { return quint64(qint64(v * 1e6)); };
    for (const KLineMo& b : bars)
        w.writeUint64(quint64(b.time)).writeUint64(p(b.high)).writeUint64(p(b.open)).writeUint64(p(b.low))
            .writeUint64(p(b.close)).writeUint64(quint64(b.volume));
    return w.toBuffer();
}

// Puts a file in place whose age, as the cache measures it from the modification time, is ageMs. A
// failed assertion here only leaves this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes, qint64 ageMs)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.flush(); // a later flush would move the modification time again
    ASSERT_TRUE(f.setFileTime(QDateTime::fromMSecsSinceEpoch(corekit::Clock::nowMs() - ageMs),
                              QFileDevice::FileModificationTime));
}

// The default url does not lead to the simulator, so a page built with it can succeed only from a
// file already in the cache.
KLineUrlMo fileOf(const QString& name, const QString& url = QStringLiteral("http://127.0.0.1:1/none"))
{
    KLineUrlMo f;
    f.fileName = name;
    f.url = url;
    return f;
}

// Collects what one reader reports. The reader's callbacks hold a reference to it, so it has to be
// declared before the reader and outlive it.
struct PageRun {
    bool done = false;
    KLineHistoryPageReader::Result result;
    QList<KLineMo> bars;
    QStringList recorded;
};

// Starts a reader and hands over its ownership. The callers keep the pointer in a local until the
// run is done, even where they never use it again.
std::unique_ptr<KLineHistoryPageReader> read(PageRun& run, const QString& code, int timeType,
                                            const QList<KLineUrlMo>& files)
{
    auto reader = std::make_unique<KLineHistoryPageReader>(code, timeType, files);
    // The first callback always answers true, so these runs are never called off. Bars arrive one
    // by one, and the result callback marks the end of the run.
    reader->start([] { return true; }, [&run](const KLineMo& b) { run.bars << b; },
                  [&run](const KLineHistoryPageReader::Result& r) {
                      run.done = true;
                      run.result = r;
                  },
                  [&run](const QString& t) { run.recorded << t; });
    return reader;
}

class HistoryFiles : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // without its server.
    void SetUp() override { ASSERT_TRUE(sim.start()); }
    [[nodiscard]] QString url(const QString& code, int tt, const QString& name) const
    {
        // The path carries symbol, time type and file name. It has to match the route under which
        // the simulator serves history files, since the tests count calls on that route.
        return sim.httpBase() + QStringLiteral("/files/kline/") + code + QLatin1Char('/') + QString::number(tt)
            + QLatin1Char('/') + name;
    }
    // Declared before the server, so the directories are destroyed after it.
    testkit::ScopedTestDirs dirs;
    sim::SimServer sim;
};

} // namespace

TEST(HistoryDecoding, RecordsAndShortContent)
{
    // Two records of 48 bytes plus 4 stray bytes make 100. The stray bytes are too few for a
    // record, and parsing must ignore them instead of failing or inventing a third bar.
    const QByteArray two = records({bar(1700000000, 1.5, 2.25, 7), bar(1700000060, 3, 4, 8)}) + QByteArray(4, 'x');
    ASSERT_EQ(two.size(), 100);
    const auto content = KLineHistoryFiles::gunzip(sim::MarketFeed::gzip(two));
    ASSERT_TRUE(content);
    const QList<KLineMo> bars = KLineHistoryFiles::parseRecords(*content);
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars[0].time, 1700000000);
    // A record has no field for the update time, so it is taken from the bar's time.
    EXPECT_EQ(bars[0].updateTime, 1700000000);
    EXPECT_DOUBLE_EQ(bars[0].open, 1.5);
    EXPECT_DOUBLE_EQ(bars[0].close, 2.25);
    EXPECT_EQ(bars[1].volume, 8);
    // One byte short of a record: the result is an empty list, not a bar read past the end.
    EXPECT_TRUE(KLineHistoryFiles::parseRecords(QByteArray(47, '\0')).isEmpty());
    // Not gzip, cut short, empty.
    const QByteArray gz = sim::MarketFeed::gzip(two);
    // The half file still starts with a valid gzip header, so it shows that a stream that ends
    // early gives no value at all, not the part unpacked so far.
    for (const QByteArray& broken : {QByteArray("plain text"), gz.left(gz.size() / 2), QByteArray()})
        EXPECT_FALSE(KLineHistoryFiles::gunzip(broken).has_value());
}

TEST(HistoryDecoding, NamesThatWouldLeaveTheCacheAreRefused)
{
    testkit::ScopedTestDirs dirs;
    // Each bad name is tried both as file name and as symbol, because both become part of the
    // path. Refusal shows as an empty path, which callers have to check for.
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("a\\b"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        EXPECT_FALSE(KLineHistoryFiles::isSafeName(bad)) << bad.toStdString();
        EXPECT_TRUE(KLineHistoryFiles::targetPath(QStringLiteral("XAUUSD.GOODS"), 2, bad).isEmpty());
        EXPECT_TRUE(KLineHistoryFiles::targetPath(bad, 2, QStringLiteral("f")).isEmpty());
    }
    // The time type is put before the file name, so files of the same name for different time
    // types can share a symbol's folder.
    EXPECT_EQ(KLineHistoryFiles::targetPath(QStringLiteral("XAUUSD.GOODS"), 2, QStringLiteral("f1")),
              KLineHistoryFiles::rootDir() + QStringLiteral("/XAUUSD.GOODS/2_f1"));

    // The empty symbol's "." never clears the root.
    writeFile(KLineHistoryFiles::rootDir() + QStringLiteral("/EURUSD.FX/2_a"), "x", 0);
    KLineHistoryFiles::clearCacheFile(QStringLiteral("."));
    KLineHistoryFiles::clearCacheFile(QString());
    EXPECT_TRUE(QFile::exists(KLineHistoryFiles::rootDir() + QStringLiteral("/EURUSD.FX/2_a")));
    // A proper symbol does lose its whole folder, while the root above it stays.
    KLineHistoryFiles::clearCacheFile(QStringLiteral("EURUSD.FX"));
    EXPECT_FALSE(QDir(KLineHistoryFiles::rootDir() + QStringLiteral("/EURUSD.FX")).exists());
    EXPECT_TRUE(QDir(KLineHistoryFiles::rootDir()).exists());

    // A page with such a name fails without touching anything.
    PageRun run;
    auto reader = read(run, QStringLiteral("XAUUSD.GOODS"), 2, {fileOf(QStringLiteral("../../escape"))});
    WAIT_UNTIL(run.done);
    EXPECT_FALSE(run.result.ok);
    EXPECT_TRUE(run.result.error.contains(QStringLiteral("invalid history file name")));
}

TEST(HistoryDecoding, CleanUpSparesTheOwnSymbol)
{
    testkit::ScopedTestDirs dirs;
    const QString root = KLineHistoryFiles::rootDir();
    // These ages lie one minute either side of the hour: 3660000 ms is too old and 3540000 ms is
    // still good.
    const qint64 stale = 61 * 60 * 1000, fresh = 59 * 60 * 1000;
    writeFile(root + QStringLiteral("/XAUUSD.GOODS/2_old"), "x", stale);
    writeFile(root + QStringLiteral("/XAUUSD.GOODS.X/2_old"), "x", stale); // contains the own code
    writeFile(root + QStringLiteral("/EURUSD.FX/2_old"), "x", stale);
    writeFile(root + QStringLiteral("/EURUSD.FX/2_new"), "x", fresh);
    writeFile(root + QStringLiteral("/GBPUSD.FX/2_old"), "x", stale);
    // The current time is passed in, and ages are judged against it. The call is given the symbol
    // whose files must survive at any age.
    KLineHistoryFiles::cleanInvalidResource(QStringLiteral("XAUUSD.GOODS"), corekit::Clock::nowMs());
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/XAUUSD.GOODS/2_old")));
    // The name only contains the symbol's code, yet its stale file survives too: sparing does not
    // need an exact match.
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/XAUUSD.GOODS.X/2_old")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/EURUSD.FX/2_old")));
    // Within one folder files are judged singly: the stale neighbour goes and this one stays,
    // which also keeps the folder.
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/EURUSD.FX/2_new")));
    // Its only file was stale, so the emptied folder is removed as well.
    EXPECT_FALSE(QDir(root + QStringLiteral("/GBPUSD.FX")).exists());
}

TEST_F(HistoryFiles, AnHourOldFileIsFetchedAgainAYoungerOneIsRead)
{
    const QString code = QStringLiteral("XAUUSD.GOODS");
    const qint64 newest = 1700000100;
    // The simulator makes up its answer from this name: here three bars, the newest at 1700000100.
    // The cached copy holds a single bar at time 42, so the bars themselves tell where a page came
    // from.
    const QString name = QStringLiteral("b%1n3").arg(newest);
    const QByteArray cached = sim::MarketFeed::gzip(records({bar(42, 1, 1)}));
    const QList<KLineUrlMo> files{fileOf(name, url(code, 2, name))};

    writeFile(KLineHistoryFiles::targetPath(code, 2, name), cached, 59 * 60 * 1000);
    PageRun young;
    auto r1 = read(young, code, 2, files);
    WAIT_UNTIL(young.done);
    ASSERT_TRUE(young.result.ok) << young.result.error.toStdString();
    EXPECT_FALSE(young.result.fromRemote);
    ASSERT_EQ(young.bars.size(), 1);
    EXPECT_EQ(young.bars[0].time, 42);
    // No request at all reached the file route, so the young file was used without asking the
    // server.
    EXPECT_EQ(sim.routes().calls(QString::fromLatin1(sim::MarketFeed::kHistoryFileRoute)).size(), 0);

    // The same content is written again, now 61 minutes old, so age is the only difference between
    // the two runs.
    writeFile(KLineHistoryFiles::targetPath(code, 2, name), cached, 61 * 60 * 1000);
    PageRun old;
    auto r2 = read(old, code, 2, files);
    WAIT_UNTIL(old.done);
    ASSERT_TRUE(old.result.ok) << old.result.error.toStdString();
    EXPECT_TRUE(old.result.fromRemote);
    ASSERT_EQ(old.bars.size(), 3);
    EXPECT_EQ(old.bars[0].time, newest);
    // The count runs over the whole test. The first run added nothing, so this one call belongs to
    // the stale file.
    EXPECT_EQ(sim.routes().calls(QString::fromLatin1(sim::MarketFeed::kHistoryFileRoute)).size(), 1);
    // The download replaced the stale file and left no temporary beside it.
    EXPECT_EQ(QDir(KLineHistoryFiles::symbolDir(code)).entryList(QDir::Files), QStringList{QStringLiteral("2_") + name});
    // The replacement counts its hour from the download, not from the time of the file it
    // replaced.
    EXPECT_TRUE(KLineHistoryFiles::isFresh(KLineHistoryFiles::targetPath(code, 2, name), corekit::Clock::nowMs()));
}

TEST_F(HistoryFiles, ABrokenGzipIsFetchedOnceMore)
{
    const QString code = QStringLiteral("XAUUSD.GOODS");
    const QString name = QStringLiteral("b1700000100n5");
    // The fault is used up by one download, so the second attempt gets a good file.
    sim.marketFeed().corruptNextDownload(name);
    PageRun run;
    auto reader = read(run, code, 2, {fileOf(name, url(code, 2, name))});
    WAIT_UNTIL(run.done);
    ASSERT_TRUE(run.result.ok) << run.result.error.toStdString();
    EXPECT_EQ(run.bars.size(), 5);
    // One request brought the broken file and one the good one. The five bars above show that
    // nothing of the first attempt was delivered twice.
    EXPECT_EQ(sim.routes().calls(QString::fromLatin1(sim::MarketFeed::kHistoryFileRoute)).size(), 2);
    // The text ends in true because the content that failed to unpack came from the network and
    // not from the cache.
    EXPECT_EQ(run.recorded, QStringList{QStringLiteral("解析GZip异常, 从网络加载：true")});

    // Twice broken fails the page.
    sim.marketFeed().corruptNextDownload(name);
    // The second call adds to the first: each one spoils one download, so both attempts of the
    // next run fail.
    sim.marketFeed().corruptNextDownload(name);
    // The successful run left a fresh copy under this name. Without removing it the next run would
    // read that copy and never meet the two spoiled downloads.
    QFile::remove(KLineHistoryFiles::targetPath(code, 2, name));
    PageRun twice;
    auto again = read(twice, code, 2, {fileOf(name, url(code, 2, name))});
    WAIT_UNTIL(twice.done);
    EXPECT_FALSE(twice.result.ok);

    // An HTTP failure fails the page too.
    sim.routes().failNext(QString::fromLatin1(sim::MarketFeed::kHistoryFileRoute), 1, sim::MarketFeed::downloadFailure());
    PageRun failed;
    // The name has not been used before, so no cached copy can hide the failed request.
    auto third = read(failed, code, 2, {fileOf(QStringLiteral("b1n1"), url(code, 2, QStringLiteral("b1n1")))});
    WAIT_UNTIL(failed.done);
    EXPECT_FALSE(failed.result.ok);
}

namespace {

// A listener whose pages come from files placed in the cache.
class CachedPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink belongs to a process-wide object and captures this fixture, so it must be taken
        // out before the fixture goes.
        candlegraph::ErrorUtil::instance().setSink([this](const candlegraph::ErrorRecord& r) {
            errors << r.error.message;
        });
    }
    void TearDown() override { candlegraph::ErrorUtil::instance().setSink({}); }

    // Builds a listener whose callbacks sort its output into three lists: newest for live bars,
    // added for older pages, sets for a page that replaces the series. They return true
    // throughout, so the listener sees each delivery as accepted.
    std::unique_ptr<OnKLineSimpleCallback> make(int period, const QString& listenerCode = {})
    {
        return std::make_unique<OnKLineSimpleCallback>(
            listenerCode.isEmpty() ? code : listenerCode, [] { return true; },
            [this](const QString&, int, const KLineMo& b) {
                newest << b;
                return true;
            },
            [this](const QString&, int, qint64, const QList<KLineMo>& bars) {
                added << bars;
                return true;
            },
            [this](const QString&, int, qint64, const QList<KLineMo>& bars) {
                sets << bars;
                return true;
            },
            period);
    }
    // Writes the bars as a gzip file of age zero, so the reader takes it from the cache. The time
    // type here must equal the one later passed to handleGetHistoryFile, since it is part of the
    // file's path.
    QList<KLineUrlMo> place(const QString& name, const QList<KLineMo>& bars, int timeType, const QString& fileCode = {})
    {
        writeFile(KLineHistoryFiles::targetPath(fileCode.isEmpty() ? code : fileCode, timeType, name),
                  sim::MarketFeed::gzip(records(bars)), 0);
        return {fileOf(name)};
    }

    testkit::ScopedTestDirs dirs;
    // at() and the segment rules work in local time, so the zone is fixed to get the same results
    // on any machine.
    testkit::ScopedTimeZone tz{"Asia/Shanghai"};
    const QString code = QStringLiteral("XAUUSD.GOODS");
    QList<QList<KLineMo>> sets, added;
    QList<KLineMo> newest;
    QStringList errors;
};

} // namespace

TEST_F(CachedPages, AValueBelowMinusHundredPassesOnlyInTheNewestPosition)
{
    struct Case {
        int position;
        bool ok;
    };
    // Position 0 is the newest bar. The same low of -150 is accepted there and makes the page fail
    // one place further on.
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        sets.clear();
        errors.clear();
        auto l = make(1);
        QList<KLineMo> bars{bar(1700000120, 1, 2), bar(1700000060, 1, 2)};
        // bar() had filled in high 3 and low 0 from open 1 and close 2. Only the low is replaced,
        // which gives the numbers in the message expected below.
        bars[c.position].low = -150;
        const auto files = place(QStringLiteral("p%1").arg(c.position), bars, 1);
        l->handleGetHistoryFile(code, 1, OnKLineSimpleCallback::kNewestTimestamp, files);
        // The wait ends on either outcome, so a wrong one shows up in the checks below and not as
        // a timeout.
        WAIT_UNTIL(sets.size() == 1 || !errors.isEmpty());
        EXPECT_EQ(sets.size(), c.ok ? 1 : 0) << c.position;
        if (!c.ok) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains(QStringLiteral("数据异常 high: 3, open: 1, low: -150, close: 2")))
                << errors[0].toStdString();
            // The text says false because the page was read from the cache.
            EXPECT_TRUE(errors[0].startsWith(QStringLiteral("解析K线失败，从网络加载：false，错误：")));
            // The failed page took the symbol's cache folder with it and a retry is due.
            EXPECT_FALSE(QDir(KLineHistoryFiles::symbolDir(code)).exists());
            EXPECT_EQ(l->retryCount(), 1);
            EXPECT_TRUE(l->retryPending());
        }
    }
}

// A rolling contract's listener takes last year's pages too: they are read from and cleared
// in last year's folder, never from this year's files of the same name.
TEST_F(CachedPages, LastYearsPageReadsLastYearsFolder)
{
    // The two codes differ by one contract year, which is why a listener made for the first
    // accepts pages of the second.
    const QString current = QStringLiteral("rb2501.DCE"), previous = QStringLiteral("rb2401.DCE");
    auto l = make(1, current);
    place(QStringLiteral("p"), {bar(1700000120, 5, 6)}, 1, current);
    // Both files have the same name and time type, so only the folder and the bar times,
    // 1700000120 and 1600000120, tell them apart.
    const auto files = place(QStringLiteral("p"), {bar(1600000120, 1, 2)}, 1, previous);
    // The timestamp is not the newest marker, so the page counts as an older one and arrives in
    // added, not in sets.
    l->handleGetHistoryFile(previous, 1, 1600000200, files);
    WAIT_UNTIL(added.size() == 1 || !errors.isEmpty());
    ASSERT_EQ(added.size(), 1);
    ASSERT_EQ(added[0].size(), 1);
    EXPECT_EQ(added[0][0].time, 1600000120);

    // A broken page of last year's contract takes its own folder, not this year's.
    writeFile(KLineHistoryFiles::targetPath(previous, 1, QStringLiteral("q")), "not gzip", 0);
    l->handleGetHistoryFile(previous, 1, 1600000100, {fileOf(QStringLiteral("q"))});
    // Other errors may be reported before the page is given up, so the whole list is searched and
    // not just its first entry.
    const auto pageFailed = [this] {
        return std::any_of(errors.cbegin(), errors.cend(),
                           [](const QString& e) { return e.startsWith(QStringLiteral("解析K线失败")); });
    };
    WAIT_UNTIL(pageFailed());
    EXPECT_FALSE(QDir(KLineHistoryFiles::symbolDir(previous)).exists());
    EXPECT_TRUE(QDir(KLineHistoryFiles::symbolDir(current)).exists());
}

TEST_F(CachedPages, ATimeOutsideTheDateRangeFailsThePage)
{
    auto l = make(1);
    const auto files = place(QStringLiteral("t"), {bar(9'000'000'000'000, 1, 2)}, 1);
    l->handleGetHistoryFile(code, 1, OnKLineSimpleCallback::kNewestTimestamp, files);
    WAIT_UNTIL(!errors.isEmpty());
    // The message shows the largest 64-bit value, not the 9000000000000 seconds from the file.
    EXPECT_TRUE(errors[0].contains(QStringLiteral("时间戳异常 9223372036854775807")));
    EXPECT_TRUE(sets.isEmpty());
}

TEST_F(CachedPages, AOneSegmentNewestPageIsTheSegmentBaseOfLiveBars)
{
    // Period 14 has 15-minute bars which the listener builds itself from 5-minute ones, so pages
    // and live bars below come with time type 2.
    auto l = make(14);
    // 5-minute base bars of one 15-minute segment, newest first.
    const auto files = place(QStringLiteral("one"),
                             {bar(at("2025-03-04 10:05"), 2, 3, 20), bar(at("2025-03-04 10:00"), 1, 2, 10)}, 2);
    l->handleGetHistoryFile(code, 2, OnKLineSimpleCallback::kNewestTimestamp, files);
    WAIT_UNTIL(sets.size() == 1);
    ASSERT_EQ(sets[0].size(), 1);
    EXPECT_EQ(sets[0][0].time, at("2025-03-04 10:00"));
    // The two base bars add up: 10 + 20 = 30.
    EXPECT_EQ(sets[0][0].volume, 30);
    // The base bars are kept one by one beside the merged bar, so a later live bar can be added to
    // them or replace one of them.
    EXPECT_EQ(l->segmentBaseBars().size(), 2);

    // The next base bar of the segment: open kept, the page's bars counted.
    l->onKLineQuote(code, 2, bar(at("2025-03-04 10:10"), 3, 5, 7, 9, -0.5));
    ASSERT_EQ(newest.size(), 1);
    EXPECT_EQ(newest[0].time, at("2025-03-04 10:00"));
    // The open still comes from the 10:00 bar of the page, while the close comes from the live
    // bar.
    EXPECT_EQ(newest[0].open, 1);
    EXPECT_EQ(newest[0].close, 5);
    EXPECT_EQ(newest[0].high, 9);
    EXPECT_EQ(newest[0].low, -0.5);
    // The page's 30 plus the live bar's 7.
    EXPECT_EQ(newest[0].volume, 37);
    // The same live bar again replaces itself in the base.
    l->onKLineQuote(code, 2, bar(at("2025-03-04 10:10"), 3, 6, 8));
    // 30 + 8 = 38. Had the repeated bar been added to the earlier one, the sum would be 45.
    EXPECT_EQ(newest.back().volume, 38);
    // The next segment's first bar starts a new bar.
    l->onKLineQuote(code, 2, bar(at("2025-03-04 10:15"), 6, 7, 4));
    EXPECT_EQ(newest.back().time, at("2025-03-04 10:15"));
    EXPECT_EQ(newest.back().volume, 4);
    // The finished segment stays in the list, with the new one placed before it.
    ASSERT_EQ(l->heldBars().size(), 2);
    EXPECT_EQ(l->heldBars()[0].time, at("2025-03-04 10:15"));
}

TEST_F(CachedPages, FirstAnswerBeatsTheFileAndOlderPagesAreAppended)
{
    auto l = make(1);
    // Two of these bars must be dropped: the one with time 0 and the one with zero open and close.
    // The latter gets a tiny high and low because bar() takes 0 there as not given and would fill
    // in 1 and -1.
    l->onFirstKLine(code, 1, {bar(1700000120, 5, 5), bar(0, 1, 1), bar(1700000180, 0, 0, 1, 0.0001, -0.0001)});
    const auto files = place(QStringLiteral("n"), {bar(1700000120, 9, 9), bar(1700000060, 8, 8)}, 1);
    l->handleGetHistoryFile(code, 1, OnKLineSimpleCallback::kNewestTimestamp, files);
    WAIT_UNTIL(sets.size() == 1);
    // The first answer leaves its bar at 1700000120 and the file adds the one at 1700000060. For
    // the time both have, the bar already held wins.
    ASSERT_EQ(sets[0].size(), 2);
    EXPECT_EQ(sets[0][0].open, 5); // the first answer's bar
    EXPECT_EQ(sets[0][1].open, 8);

    const auto older = place(QStringLiteral("o"), {bar(1700000060, 7, 7), bar(1700000000, 6, 6)}, 1);
    l->handleGetHistoryFile(code, 1, 1700000060, older);
    WAIT_UNTIL(added.size() == 1);
    ASSERT_EQ(added[0].size(), 1); // the bar at ...060 was had already
    EXPECT_EQ(added[0][0].time, 1700000000);
    // The held times are now 1700000120, 1700000060 and 1700000000, each once.
    EXPECT_EQ(l->heldBars().size(), 3);

    // Answers of another series are dropped.
    l->handleGetHistoryFile(QStringLiteral("XAGUSD.GOODS"), 1, OnKLineSimpleCallback::kNewestTimestamp, files);
    // The symbol is right this time but the time type is not; each of the two has to match.
    l->handleGetHistoryFile(code, 2, OnKLineSimpleCallback::kNewestTimestamp, files);
    // There is nothing to wait for when an answer is dropped, so the event loop runs a while to
    // let a wrongly accepted page arrive.
    QTest::qWait(100);
    EXPECT_EQ(sets.size(), 1);
}
