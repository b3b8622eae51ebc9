/*
 * Exercises usage-event recording from queue to upload, and the device identity helpers it draws
 * on. Events enter through addEventData and are mirrored in collect_storage.json; the twentieth
 * record or a forced flush posts the queue, and records leave it only once the server confirms
 * them. The fixture points storage at temporary directories and uploads at a simulated server, and
 * fixes the clock. These settings are process-wide, so TearDown undoes them. Tests that set
 * "strOppKey" beforehand keep the one-time device description out of their first record.
 */
#include "app/core/collectdatamag.h"
#include "app/core/systeminfoservice.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTest>

using app::CollectDataMag;
using app::SystemInfoService;

namespace {

// A file that cannot be opened gives an empty value, so the caller's own size or equality check
// fails.
ordered_json readStoreFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return corekit::parseJson(f.readAll());
}

// Returns the names in stored order. Since ordered_json keeps insertion order, comparing the
// result checks the order of the fields as well as their presence.
std::vector<std::string> keys(const ordered_json& o)
{
    std::vector<std::string> out;
    for (auto it = o.begin(); it != o.end(); ++it)
        out.push_back(it.key());
    return out;
}

// GoogleTest builds a new fixture for each test, so directories, time zone and server start fresh,
// while the stores, clock and environment variable are shared by the process and must be set and
// reset by hand.
class UsageEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        // A path that does not exist forces the machine id to fall back to the stored
        // "local_uuid".
        SystemInfoService::setMachineIdFile(m_dirs.root() + QStringLiteral("/no-machine-id"));
        // The server has to be running before its base address is read for the variable below. A
        // failed assertion here also skips the test body.
        ASSERT_TRUE(m_sim.start());
        qputenv("QUVIO_LOG_URL", m_sim.httpBase().toUtf8());
        corekit::Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5)));
    }
    void TearDown() override
    {
        qunsetenv("QUVIO_LOG_URL");
        corekit::Clock::setSource({});
        SystemInfoService::setMachineIdFile(QStringLiteral("/etc/machine-id"));
        // Moves both stores off this test's directory, so that later tests do not go on using its
        // data.
        corekit::LocalStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
        corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
    }
    // Turns the asynchronous flush into a plain result by processing events until the callback
    // runs. The optional stays empty on a timeout, which is recorded as a failure of its own, so a
    // test that expects false cannot pass just because no answer came.
    bool flush(CollectDataMag& mag)
    {
        std::optional<bool> ok;
        QObject ctx;
        mag.forceFlush(&ctx, [&](bool r) { ok = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ok.has_value(); }, 10000));
        return ok.value_or(false);
    }
    QString storeFile() const { return m_dirs.supportDir() + QStringLiteral("/collect_storage.json"); }

    testkit::ScopedTestDirs m_dirs;
    // Fixes the local zone, so the expected "+08:00" does not depend on the machine running the
    // test.
    testkit::ScopedTimeZone m_tz{"Asia/Shanghai"};
    sim::SimServer m_sim;
};

TEST_F(UsageEvents, RecordShapeAndDeviceDescriptionOnTheFirstEvent)
{
    CollectDataMag mag;
    mag.setUserProvider([] {
        app::UsageUser u;
        u.userId = QStringLiteral("12345");
        u.vipTypePosition = 5;
        u.vipLevel = 3;
        return u;
    });
    app::UsageEventArgs a;
    a.mn = QStringLiteral("功能块");
    a.opo = QStringLiteral("open");
    // This builds a JSON string holding the text, not a parsed object, which is why the second
    // record is compared with text below.
    a.opp = ordered_json("{\"k\":1}");
    mag.addEventData(QStringLiteral("语音播报"), QStringLiteral("设置页"), a);
    mag.addEventData(QStringLiteral("语音播报"), QStringLiteral("设置页"), a);

    const ordered_json q = readStoreFile(storeFile())["track_event_cache"];
    ASSERT_EQ(q.size(), 2u);
    // The fields opt and pt appear although the test never sets them, so their defaults are
    // written too.
    EXPECT_EQ(keys(q[0]), (std::vector<std::string>{"pn", "opn", "opt", "t", "mn", "opo", "opp", "pt", "ci", "cv", "cl"}));
    EXPECT_EQ(q[0]["t"], QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5)).toMSecsSinceEpoch());
    // The client id is the user id plus 10 in upper-case hex: 12345 + 10 = 12355, which is 0x3043.
    EXPECT_EQ(q[0]["ci"], "3043");
    EXPECT_EQ(q[0]["cv"], "3");
    EXPECT_EQ(q[0]["cl"], "L3");
    // On the first record the device description takes the place of the caller's opp, and it is an
    // object rather than text.
    const ordered_json& d = q[0]["opp"];
    ASSERT_TRUE(d.is_object());
    EXPECT_EQ(keys(d), (std::vector<std::string>{"userId", "machineId", "ipAddress", "os", "osVersion", "gpu", "language",
        "resolution", "dpi", "timezone", "installPath", "upgradeStatus", "upgradeVersionFrom", "upgradeVersionTo",
        "upgradeTimestamp", "networkType", "ping"}));
    EXPECT_EQ(d["timezone"], "+08:00");
    EXPECT_EQ(d["ping"], 42);
    EXPECT_EQ(d["upgradeVersionTo"], "1.3.17");
    EXPECT_EQ(d["networkType"], "Unknown");
    // No machine-id file: the machine id is the stored "local_uuid".
    const QString uuid = corekit::LocalStorageUtil::getString(QStringLiteral("local_uuid")).value_or(QString());
    EXPECT_EQ(uuid.size(), 32);
    EXPECT_EQ(d["machineId"], uuid.toStdString());
    // The flag is stored once the description has been attached; it is what keeps the description
    // out of later records.
    EXPECT_EQ(corekit::LocalStorageUtil::getBool(QStringLiteral("strOppKey")), true);
    // The second event keeps its own parameters.
    EXPECT_EQ(q[1]["opp"], "{\"k\":1}");
}

TEST_F(UsageEvents, SignedOutRecordsHaveNoClientOrMembershipCode)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
    CollectDataMag mag;
    app::UsageEventArgs a;
    // An empty opt drops the key from the record altogether instead of writing a null.
    a.opt = std::nullopt;
    a.pt = 12;
    mag.addEventData(QStringLiteral("停留"), QStringLiteral("快讯页"), a);
    const ordered_json r = mag.queue()[0];
    // Without a user provider both ci and cv are left out, while cl is still written, as level 0.
    EXPECT_EQ(keys(r), (std::vector<std::string>{"pn", "opn", "t", "pt", "cl"}));
    EXPECT_EQ(r["pt"], 12);
    EXPECT_EQ(r["cl"], "L0");
}

TEST_F(UsageEvents, TwentiethRecordPostsAllAndARecordAddedDuringThePostIsKept)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
    CollectDataMag mag;
    // Nineteen records stay one below the posting threshold, so nothing may have reached the
    // server yet.
    for (int i = 0; i < 19; ++i)
        mag.addEventData(QStringLiteral("op%1").arg(i), QStringLiteral("快讯页"));
    EXPECT_TRUE(m_sim.log().batches().isEmpty());
    bool addedDuringPost = false;
    m_sim.log().onPost = [&](const ordered_json&) {
        // The second upload calls this handler too. Without the flag, each post would add another
        // record and draining would not come to an end.
        if (addedDuringPost)
            return;
        addedDuringPost = true; // the client is still waiting for this reply
        mag.addEventData(QStringLiteral("late"), QStringLiteral("快讯页"));
    };
    mag.addEventData(QStringLiteral("op19"), QStringLiteral("快讯页"));
    // The post is only started by the twentieth record; the reply is handled later by the event
    // loop, hence the wait below.
    EXPECT_TRUE(mag.isDraining());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mag.isDraining(); }, 10000));

    const auto& batches = m_sim.log().batches();
    // The late record arrives after the first batch was put together, so it must neither join that
    // batch nor be removed with it. It goes out alone in a second post.
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].size(), 20u);
    EXPECT_EQ(batches[0][0]["opn"], "op0");
    EXPECT_EQ(batches[0][19]["opn"], "op19");
    ASSERT_EQ(batches[1].size(), 1u);
    EXPECT_EQ(batches[1][0]["opn"], "late");
    EXPECT_TRUE(mag.queue().empty());
    // A drained queue is saved as an empty array, so a restart does not send the records again.
    EXPECT_EQ(readStoreFile(storeFile())["track_event_cache"], ordered_json::array());

    // HTTP header names are case-insensitive, so the lookup is too. A missing header gives an
    // empty string, which fails the comparisons below.
    auto header = [&](const char* n) {
        for (const auto& [k, v] : m_sim.log().lastHeaders)
            if (k.compare(n, Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(v);
        return QString();
    };
    EXPECT_EQ(header("x-app-id"), QStringLiteral("Hs4VpQe9Yd2GwLc6"));
    // With no machine-id file, the did header carries the same stored id as the machineId field of
    // the device description.
    EXPECT_EQ(header("did"), corekit::LocalStorageUtil::getString(QStringLiteral("local_uuid")).value_or(QString()));
    EXPECT_EQ(header("appname"), QStringLiteral("quvio"));
    EXPECT_EQ(header("env"), QStringLiteral("pc_rel"));
    EXPECT_EQ(header("appver"), QStringLiteral("linux_base_1.3.17"));
}

TEST_F(UsageEvents, QueueSurvivesAFailedPostAndARestart)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
    // Listening briefly yields a port number that was free; once the scope closes the listener,
    // connections to that port are refused.
    quint16 closed = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        closed = s.serverPort();
    }
    qputenv("QUVIO_LOG_URL", QStringLiteral("http://127.0.0.1:%1").arg(closed).toUtf8());
    {
        CollectDataMag mag;
        for (int i = 0; i < 3; ++i)
            mag.addEventData(QStringLiteral("op%1").arg(i), QStringLiteral("设置页"));
        EXPECT_FALSE(flush(mag));
        EXPECT_TRUE(corekit::LogUtils::pendingText().contains(QStringLiteral("埋点上报失败: ")));
        EXPECT_EQ(readStoreFile(storeFile())["track_event_cache"].size(), 3u);
    }
    // A new process: the store is read again from disk.
    corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/elsewhere"));
    corekit::CollectStorageUtil::init(m_dirs.supportDir());
    qputenv("QUVIO_LOG_URL", m_sim.httpBase().toUtf8());
    CollectDataMag mag;
    // The first collector is gone, so these three records can only have come from the store file.
    EXPECT_EQ(mag.queue().size(), 3u);
    EXPECT_TRUE(flush(mag));
    ASSERT_EQ(m_sim.log().batches().size(), 1);
    EXPECT_EQ(m_sim.log().batches()[0].size(), 3u);
    EXPECT_TRUE(mag.queue().empty());
}

TEST_F(UsageEvents, APostWithoutAReceiptKeepsTheQueue)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
    // Each with HTTP 200: only a number status of 200 says the batch was taken.
    struct Row { const char* what; sim::HttpReply reply; };
    const Row rows[] = {
        {"an envelope status", sim::HttpReply::envelope(nullptr, 500, QStringLiteral("rejected"))},
        {"a text status", sim::HttpReply::json({{"status", "error"}, {"message", "rejected"}})},
        {"no status", sim::HttpReply::json({{"message", "ok"}})},
        {"a page in between", sim::HttpReply::text(QByteArrayLiteral("<html>sign in to the network</html>"), 200, "text/html")},
    };
    CollectDataMag mag;
    mag.addEventData(QStringLiteral("op"), QStringLiteral("设置页"));
    // The same record goes through all four replies. A size of 1 after each shows that it was
    // neither dropped nor queued twice.
    for (const Row& r : rows) {
        m_sim.routes().setFailure(QString::fromLatin1(sim::LogService::kRoute), r.reply);
        EXPECT_FALSE(flush(mag)) << r.what;
        EXPECT_EQ(mag.queue().size(), 1u) << r.what;
    }
}

TEST_F(UsageEvents, SubWindowEngineRecordsNothing)
{
    CollectDataMag mag;
    mag.setSubWindowEngine(true);
    mag.addEventData(QStringLiteral("op"), QStringLiteral("设置页"));
    EXPECT_TRUE(mag.queue().empty());
}

TEST(UsageCodes, ClientIdAndMembershipCode)
{
    EXPECT_EQ(CollectDataMag::hexUid(QStringLiteral("12345")), QStringLiteral("3043"));
    // Zero is a valid id: 0 + 10 = 10, written as "A". Empty and non-numeric ids give an empty
    // code instead.
    EXPECT_EQ(CollectDataMag::hexUid(QStringLiteral("0")), QStringLiteral("A"));
    EXPECT_EQ(CollectDataMag::hexUid(QString()), QString());
    EXPECT_EQ(CollectDataMag::hexUid(QStringLiteral("abc")), QString());
    auto cv = [](int pos, bool normal = false, const char* zh = "", const char* en = "") {
        app::UsageUser u;
        u.userId = QStringLiteral("1");
        u.normalUser = normal;
        u.vipTypePosition = pos;
        u.vipNameZh = QString::fromUtf8(zh);
        u.vipNameEn = QString::fromUtf8(en);
        return CollectDataMag::buildCvString(u);
    };
    // No user id gives an empty code, which differs from the "0" of a signed-in user without a
    // membership.
    EXPECT_EQ(CollectDataMag::buildCvString({}), QString());
    // The normal-user flag wins over the position, whatever membership the position would stand
    // for.
    EXPECT_EQ(cv(3, true), QStringLiteral("0"));
    EXPECT_EQ(cv(1), QStringLiteral("2"));
    EXPECT_EQ(cv(2), QStringLiteral("1"));
    EXPECT_EQ(cv(4), QStringLiteral("1"));
    EXPECT_EQ(cv(5), QStringLiteral("3"));
    // A gold name in either language gives "4" for positions 6 and 0; position 6 without a name
    // falls back to "0".
    EXPECT_EQ(cv(6, false, "黄金会员"), QStringLiteral("4"));
    EXPECT_EQ(cv(0, false, "", "gold"), QStringLiteral("4"));
    EXPECT_EQ(cv(6), QStringLiteral("0"));
}

TEST(SystemInfo, MachineIdMaskAndZone)
{
    // Surrounding blanks, braces and hyphens are removed. An id of zeros alone or the word
    // "Unknown" counts as no id and becomes empty.
    EXPECT_EQ(SystemInfoService::normalizeMachineCode(QStringLiteral(" {AB12-CD34} \n")), QStringLiteral("AB12CD34"));
    EXPECT_EQ(SystemInfoService::normalizeMachineCode(QStringLiteral("0000-0000")), QString());
    EXPECT_EQ(SystemInfoService::normalizeMachineCode(QStringLiteral("Unknown")), QString());
    // Only the last two parts of an IPv4 address are hidden; an IPv6 address passes through
    // unchanged.
    EXPECT_EQ(SystemInfoService::maskIp(QStringLiteral("192.168.1.23")), QStringLiteral("192.168.***.***"));
    EXPECT_EQ(SystemInfoService::maskIp(QStringLiteral("fe80::1")), QStringLiteral("fe80::1"));
    EXPECT_EQ(SystemInfoService::maskIp(QString()), QString());
    // The first run of digits and dots is taken, so the "-18-amd64" suffix is cut off. A number
    // without dots is accepted as well.
    EXPECT_EQ(SystemInfoService::osVersionFromText(QStringLiteral("6.1.0-18-amd64")), QStringLiteral("6.1.0"));
    EXPECT_EQ(SystemInfoService::osVersionFromText(QStringLiteral("build 22631")), QStringLiteral("22631"));
    EXPECT_EQ(SystemInfoService::osVersionFromText(QStringLiteral("none")), QStringLiteral("Unknown"));
    {
        // A negative half-hour offset checks that hours and minutes are split from the absolute
        // value: -12600 seconds is -03:30, not -04:30. The inner scope restores the zone before
        // the next one is set.
        testkit::ScopedTimeZone tz("America/St_Johns");
        EXPECT_EQ(SystemInfoService::timezoneText(QDateTime(QDate(2026, 1, 15), QTime(12, 0))), QStringLiteral("-03:30"));
    }
    testkit::ScopedTimeZone tz("Asia/Kolkata");
    EXPECT_EQ(SystemInfoService::timezoneText(QDateTime(QDate(2026, 1, 15), QTime(12, 0))), QStringLiteral("+05:30"));
}

TEST(SystemInfo, MachineIdFileWinsOverLocalUuid)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    const QString file = dirs.root() + QStringLiteral("/machine-id");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("3f2a9c1e7b6d4e5f8a9b0c1d2e3f4a5b\n");
    f.close();
    SystemInfoService::setMachineIdFile(file);
    // The trailing newline of the file must not become part of the id.
    EXPECT_EQ(SystemInfoService::initMachineId(), QStringLiteral("3f2a9c1e7b6d4e5f8a9b0c1d2e3f4a5b"));
    EXPECT_EQ(SystemInfoService::machineId(), QStringLiteral("3f2a9c1e7b6d4e5f8a9b0c1d2e3f4a5b"));
    // Opening for writing only truncates the file, so the zeros replace the former id.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("00000000000000000000000000000000\n");
    f.close();
    // Zeros alone count as no id, so initialising again moves from the file to the stored
    // "local_uuid".
    const QString fallback = SystemInfoService::initMachineId();
    EXPECT_EQ(fallback, corekit::LocalStorageUtil::getString(QStringLiteral("local_uuid")).value_or(QString()));
    EXPECT_EQ(SystemInfoService::initMachineId(), fallback); // stable across calls
    // The path is process-wide, and the temporary directory goes away with this test.
    SystemInfoService::setMachineIdFile(QStringLiteral("/etc/machine-id"));
    corekit::LocalStorageUtil::init(dirs.supportDir() + QStringLiteral("/gone"));
}

} // namespace
