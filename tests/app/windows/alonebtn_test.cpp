/*
 * Checks that the news float window is opened, restored and kept single, with a scripted window
 * service standing in for real windows. The fixture installs that fake through Neighbours and
 * resets the static state of AloneBtn and NewsMag before and after a test. A request passes from
 * AloneBtn through its operation lock to the hand-off file and then to the fake, whose call list
 * and saved arguments are compared with literals. Answers come on a later event loop turn, so the
 * tests must spin the loop before they look. The remaining tests cover the hand-off writer, a real
 * child process whose parent is killed, and the merging of repeated screen lock reports.
 */
#include "app/core/collectdatamag.h"
#include "app/core/neighbours.h"
#include "app/core/subwindowargs.h"
#include "app/windows/alonebtn.h"
#include "app/news/newsmag.h"
#include "app/windows/multiwindowmag.h"
#include "app/windows/screenunlocklistener.h"
#include "app/windows/subwindownewshandoff.h"
#include "corekit/apppaths.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "platform/desktop/localmultiwindow.h"
#include "procinfo.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

using app::AloneBtn;
using corekit::LocalStorageUtil;

namespace {

// A scripted sub-window service: replies come on the next turn, the restore can be held.
struct FakeSubWindows : app::SubWindowService {
    // Doubles as the registry the three queries read. A restore that gives an id and a create both
    // append to it, so the next open request finds a window and only fronts it.
    QList<qint64> news;               // open news windows
    // Empty stands for no saved window and sends the caller on to the position query and the
    // create.
    std::optional<qint64> restoreId;  // what a restore gives
    bool holdRestore = false;         // keep the restore reply until releaseRestore()
    app::SubWindowFrame topRight{QPointF(1490, 50), QSizeF(380, 160)};
    // A create answers with this id and does not advance it, so two creates in one test would both
    // give 7.
    qint64 nextId = 7;

    // The position query is logged too, as "topRight", which shows it falling between an empty
    // restore and the create.
    QStringList calls;                // in order: "front:7", "restore", "create:x,y,w,h", "skip:7"
    // One entry per restore and per create, in call order: when both happen, entry 0 belongs to
    // the restore and entry 1 to the create.
    QList<std::optional<ordered_json>> newsArgs;
    QFileInfo handoffAtRestore;       // the hand-off file as the restore saw it
    // Set only while a held restore waits, so a test can poll it as a bool to learn that the
    // restore was reached.
    std::function<void()> pendingRestore;

    bool hasWindowOfKind(const QString& k) const override { return k == "news" && !news.isEmpty(); }
    QList<qint64> windowIdsOfKind(const QString& k) const override { return k == "news" ? news : QList<qint64>{}; }
    QList<qint64> getAllWindowIds() const override { return news; }
    void bringSubWindowToFront(qint64 id) override { calls << QStringLiteral("front:%1").arg(id); }
    void setSubWindowSkipTaskbar(qint64 id) override { calls << QStringLiteral("skip:%1").arg(id); }

    // Logs at once and answers later. An id is put in news before the reply runs, so the caller
    // already sees that window as open; an empty restoreId opens nothing and is passed on as it
    // is.
    void restoreSubWindow(const std::optional<ordered_json>& arg, QObject* context, WindowIdReply reply) override
    {
        calls << QStringLiteral("restore");
        newsArgs << arg;
        handoffAtRestore = QFileInfo(app::SubWindowNewsHandoff::filePath());
        // restoreId is read when this runs, not when it is built, so its value at the time of the
        // answer counts.
        auto answer = [this, reply] {
            if (restoreId)
                news << *restoreId;
            reply(restoreId);
        };
        if (holdRestore) {
            // A released reply still goes through a zero timer, so releaseRestore() returns before
            // the caller has its answer.
            pendingRestore = [context, answer] { QTimer::singleShot(0, context, answer); };
            return;
        }
        QTimer::singleShot(0, context, answer);
    }
    void releaseRestore()
    {
        // A moved-from function has no defined content, hence the explicit reset. It makes a
        // second release do nothing.
        auto fn = std::move(pendingRestore);
        pendingRestore = nullptr;
        if (fn)
            fn();
    }
    void calculateTopRightWindowPosition(QObject* context, FrameReply reply) override
    {
        calls << QStringLiteral("topRight");
        QTimer::singleShot(0, context, [this, reply] { reply(topRight, {}); });
    }
    void createSubWindow(const std::optional<ordered_json>& arg, QPointF p, QSizeF s, QObject* context,
                         WindowIdReply reply) override
    {
        // Whole numbers print without decimals: position (1490, 50) with size 380 by 160 becomes
        // "create:1490,50,380,160".
        calls << QStringLiteral("create:%1,%2,%3,%4").arg(p.x()).arg(p.y()).arg(s.width()).arg(s.height());
        newsArgs << arg;
        QTimer::singleShot(0, context, [this, reply] {
            news << nextId;
            reply(nextId);
        });
    }
};

// Title and content are derived from the id, so items differ visibly: "n3" gets the title "标题n3".
// The other fields keep the model's defaults.
app::NewsModelPtr newsItem(const QString& id)
{
    auto m = std::make_shared<app::NewsModel>();
    m->id = id;
    m->title = QStringLiteral("标题") + id;
    m->content = QStringLiteral("内容") + id;
    return m;
}

// AloneBtn, NewsMag and Neighbours hold state that outlives a test, so it is reset on both sides
// of each one, and the fake is made anew with an empty call list.
class AloneBtnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both stores are pointed at the test's own folder first, because the setting written
        // below goes into that storage.
        LocalStorageUtil::init(dirs.supportDir());
        corekit::CollectStorageUtil::init(dirs.supportDir());
        LocalStorageUtil::setData(QStringLiteral("strOppKey"), true); // no device description
        app::NewsMag::instance().resetForTests();
        // Also clears the mark that lets the startup restore run once per process; without this
        // only the first startup test would see it act.
        AloneBtn::resetForTests();
        fake = std::make_shared<FakeSubWindows>();
        app::Neighbours::setSubWindows(fake);
    }
    void TearDown() override
    {
        AloneBtn::resetForTests();
        app::Neighbours::resetAll();
        app::NewsMag::instance().resetForTests();
    }

    // Puts items (newest first) into the main category.
    void seedNews(const QStringList& ids)
    {
        // The first id matters most, since the window argument is taken from it: {"n3", "n2",
        // "n1"} hands over n3.
        QList<app::NewsModelPtr> list;
        for (const QString& id : ids)
            list << newsItem(id);
        auto main = std::make_shared<app::NewsCategoryModel>(std::make_shared<std::vector<qint64>>(),
                                                             app::NewsMag::kInitialMainId, list,
                                                             app::NewsMag::kMainName);
        app::NewsMag::instance().setCurCategory(main);
    }

    // Pages of the usage records, in order.
    static QStringList usagePages()
    {
        QStringList pages;
        for (const auto& r : app::CollectDataMag::instance().queue()) {
            // The empty default turns a missing field into a failed check instead of an exception.
            // The fields common to the records are checked here, so callers compare only the page
            // names.
            EXPECT_EQ(r.value("opn", ""), "1");
            EXPECT_EQ(r.value("opt", ""), "按钮");
            EXPECT_EQ(r.value("opo", ""), "news");
            pages << QString::fromStdString(r.value("pn", ""));
        }
        return pages;
    }

    // Runs the manual entry and waits for its answer.
    QString openAndWait()
    {
        bool answered = false;
        // The start value differs from the empty string that means success, so a call that was
        // never answered cannot pass for a good one.
        QString error = QStringLiteral("<none>");
        AloneBtn::openOrRestoreNewsFloatWindow([&](const QString& e) {
            answered = true;
            error = e;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
        return error;
    }

    // True only says that the callback ran. It also runs when the restore failed or was skipped,
    // so callers must look at the fake's calls as well.
    bool startupAndWait()
    {
        bool done = false;
        AloneBtn::tryRestoreSubWindowOnStartup([&] { done = true; });
        return QTest::qWaitFor([&] { return done; }, 5000);
    }

    testkit::ScopedTestDirs dirs;
    std::shared_ptr<FakeSubWindows> fake;
};

// With windows 4 and 9 open, the first id is fronted. No restore is tried, no hand-off file is
// written and no usage record is made.
TEST_F(AloneBtnTest, OpenWindowIsOnlyBroughtToFront)
{
    fake->news = {4, 9};
    EXPECT_EQ(openAndWait(), QString());
    EXPECT_EQ(fake->calls, QStringList{"front:4"});
    EXPECT_FALSE(QFileInfo::exists(app::SubWindowNewsHandoff::filePath()));
    EXPECT_TRUE(usagePages().isEmpty());
}

// The restore answers empty, so the flow goes on to the position query and a create, then takes
// the new window 7 off the taskbar.
TEST_F(AloneBtnTest, NoSavedStateCreatesAtTopRightWithTheNewestItem)
{
    seedNews({"n3", "n2", "n1"});
    EXPECT_EQ(openAndWait(), QString());
    EXPECT_EQ(fake->calls, (QStringList{"restore", "topRight", "create:1490,50,380,160", "skip:7"}));
    // ASSERT rather than EXPECT, because the at() calls below would be out of range on a shorter
    // list.
    ASSERT_EQ(fake->newsArgs.size(), 2);
    ASSERT_TRUE(fake->newsArgs.at(0).has_value());
    EXPECT_EQ(fake->newsArgs.at(0)->value("id", ""), "n3");
    EXPECT_EQ(fake->newsArgs.at(1), fake->newsArgs.at(0));
    EXPECT_TRUE(fake->handoffAtRestore.exists()) << "the hand-off file is written before the window is asked for";
    // The empty restore leaves no record of its own; one request gives one record, named after its
    // outcome.
    EXPECT_EQ(usagePages(), QStringList{"创建浮窗"});
}

// An id from the restore ends the chain: no position is asked for and nothing is created.
TEST_F(AloneBtnTest, RestoredWindowLeavesTheTaskbarAndCountsAsRestore)
{
    fake->restoreId = 12;
    EXPECT_EQ(openAndWait(), QString());
    EXPECT_EQ(fake->calls, (QStringList{"restore", "skip:12"}));
    EXPECT_EQ(usagePages(), QStringList{"恢复浮窗"});
}

// Nothing is seeded, so both requests carry an empty optional. The hand-off file is written all
// the same, as an empty list in compact JSON.
TEST_F(AloneBtnTest, WithoutNewsTheWindowGetsNoNewsArgumentAndAnEmptyHandoff)
{
    EXPECT_EQ(openAndWait(), QString());
    ASSERT_EQ(fake->newsArgs.size(), 2);
    EXPECT_FALSE(fake->newsArgs.at(0).has_value());
    EXPECT_FALSE(fake->newsArgs.at(1).has_value());
    QFile f(app::SubWindowNewsHandoff::filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(R"({"items":[]})"));
}

// The first call restores window 3. The second must still call its completion, though it does not
// touch the service.
TEST_F(AloneBtnTest, StartupRestoreRunsOncePerProcess)
{
    fake->restoreId = 3;
    ASSERT_TRUE(startupAndWait());
    EXPECT_EQ(fake->calls, (QStringList{"restore", "skip:3"}));
    fake->news.clear(); // even with no window open, a second call does nothing
    ASSERT_TRUE(startupAndWait());
    EXPECT_EQ(fake->calls, (QStringList{"restore", "skip:3"}));
    EXPECT_EQ(usagePages(), QStringList{"恢复浮窗"});
}

// With nothing to restore, startup takes the same path as a click, down to the same usage record.
TEST_F(AloneBtnTest, StartupRestoreCreatesWhenNothingWasSaved)
{
    ASSERT_TRUE(startupAndWait());
    EXPECT_EQ(fake->calls, (QStringList{"restore", "topRight", "create:1490,50,380,160", "skip:7"}));
    EXPECT_EQ(usagePages(), QStringList{"创建浮窗"});
}

// Two separate reasons to leave the service alone, the setting and a window already open; in both
// cases the completion still runs.
TEST_F(AloneBtnTest, StartupRestoreHonoursTheSettingAndAnOpenWindow)
{
    LocalStorageUtil::setData(QStringLiteral("enable_auto_restore_sub_window"), false);
    ASSERT_TRUE(startupAndWait());
    EXPECT_TRUE(fake->calls.isEmpty());

    // Startup acts once per process, so the mark is cleared here. Otherwise the second half could
    // pass on the mark alone and say nothing about the open window.
    AloneBtn::resetForTests();
    LocalStorageUtil::remove(QStringLiteral("enable_auto_restore_sub_window"));
    fake->news = {5};
    ASSERT_TRUE(startupAndWait());
    EXPECT_TRUE(fake->calls.isEmpty()) << "an open window is neither restored nor brought forward";
    EXPECT_FALSE(QFileInfo::exists(app::SubWindowNewsHandoff::filePath()));
    EXPECT_TRUE(usagePages().isEmpty());
}

// Startup keeps the lock while its restore is unanswered. The click looks for a window only once
// its turn comes, finds 21 and fronts it instead of asking for a second restore.
TEST_F(AloneBtnTest, ClickDuringStartupRestoreWaitsThenBringsTheWindowForward)
{
    fake->restoreId = 21;
    fake->holdRestore = true;
    bool startupDone = false;
    AloneBtn::tryRestoreSubWindowOnStartup([&] { startupDone = true; });
    // Makes sure the restore has reached the fake, so the click below really comes second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(fake->pendingRestore); }, 5000));

    bool clickDone = false;
    AloneBtn::openOrRestoreNewsFloatWindow([&](const QString&) { clickDone = true; });
    // Lets the loop turn, so a click that was not held back would have had time to show itself.
    QTest::qWait(20);
    EXPECT_FALSE(clickDone);
    EXPECT_EQ(fake->calls, QStringList{"restore"}) << "the click must wait for the restore";

    fake->releaseRestore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return startupDone && clickDone; }, 5000));
    EXPECT_EQ(fake->calls, (QStringList{"restore", "skip:21", "front:21"}));
    // Fronting a window adds no usage record, so only the restore is counted.
    EXPECT_EQ(usagePages(), QStringList{"恢复浮窗"});
}

// The first click passes no callback, and the second queues behind it. By its turn window 7 is
// open, so the list ends in "front:7" with a single create.
TEST_F(AloneBtnTest, TwoQuickClicksMakeOneWindow)
{
    AloneBtn::openOrRestoreNewsFloatWindow();
    EXPECT_EQ(openAndWait(), QString());
    EXPECT_EQ(fake->calls, (QStringList{"restore", "topRight", "create:1490,50,380,160", "skip:7", "front:7"}));
}

// The lock: order of requests, release after every kind of failure.
TEST_F(AloneBtnTest, LockRunsInRequestOrderAndSurvivesFailures)
{
    // The log holds the steps of the operations and answers holds what their callers were told;
    // both are needed to see order and result.
    QStringList log;
    // Makes an operation that starts at once and finishes 5 ms later with the given error, where
    // empty means success. Name and error are copied because the timer fires after this call has
    // returned.
    auto laterOp = [&](QString name, QString error) {
        return [&log, name, error](AloneBtn::Done finished) {
            log << name + QStringLiteral(":start");
            QTimer::singleShot(5, qApp, [&log, name, error, finished] {
                log << name + QStringLiteral(":end");
                finished(error);
                finished(QStringLiteral("again")); // a second answer is ignored
            });
        };
    };
    QStringList answers;
    // Adds one line per answer, such as "a=boom". A second answer that got through would show up
    // as an extra "a=again" and break the order checked below.
    auto answer = [&](QString name) {
        return [&answers, name](const QString& e) { answers << name + QLatin1Char('=') + e; };
    };

    AloneBtn::withSubWindowOpLock(laterOp("a", "boom"), answer("a"));
    // The exception must become the answer text and the lock must pass on, or c and d would never
    // start.
    AloneBtn::withSubWindowOpLock([](AloneBtn::Done) { throw std::runtime_error("thrown"); }, answer("b"));
    AloneBtn::withSubWindowOpLock([](AloneBtn::Done) {}, answer("c")); // drops its completion
    AloneBtn::withSubWindowOpLock(laterOp("d", {}), answer("d"));
    // The event loop has not turned yet, so "a" was started inside its own call and the others
    // were only queued.
    EXPECT_EQ(log, QStringList{"a:start"}) << "the first operation starts at once, the rest wait";

    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 4; }, 5000));
    // b and c write nothing to the log, which is why d:start follows a:end directly.
    EXPECT_EQ(log, (QStringList{"a:start", "a:end", "d:start", "d:end"}));
    ASSERT_EQ(answers.size(), 4);
    EXPECT_EQ(answers.at(0), "a=boom");
    EXPECT_EQ(answers.at(1), "b=thrown");
    // The wording of this error is left open. "c=" is two characters long, so a greater size means
    // that some error text is there.
    EXPECT_TRUE(answers.at(2).startsWith("c=") && answers.at(2).size() > 2) << answers.at(2).toStdString();
    EXPECT_EQ(answers.at(3), "d=");
}

// The failure comes before the service is called, so the lock has to be released on that path too.
TEST_F(AloneBtnTest, FailedOpenReachesTheCallerAndReleasesTheLock)
{
    // A hand-off file that cannot be written: the support folder is a file.
    const QString support = dirs.root() + QStringLiteral("/blocked");
    QFile blocker(support);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    corekit::AppPaths::setSupportDirOverride(support);
    const QString error = openAndWait();
    // Must be put back before the second open below, which needs a folder it can write to.
    corekit::AppPaths::setSupportDirOverride(dirs.supportDir());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fake->calls, QStringList{}) << "no window without its hand-off";

    EXPECT_EQ(openAndWait(), QString()) << "the lock was released";
    EXPECT_EQ(fake->calls.first(), "restore");
}

// The same blocked folder on the startup path. Its completion carries no error, so the log is
// where the failure shows.
TEST_F(AloneBtnTest, FailedStartupRestoreIsLoggedAndDone)
{
    const QString support = dirs.root() + QStringLiteral("/blocked");
    QFile blocker(support);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    corekit::AppPaths::setSupportDirOverride(support);
    const bool done = startupAndWait();
    corekit::AppPaths::setSupportDirOverride(dirs.supportDir());
    EXPECT_TRUE(done);
    EXPECT_TRUE(corekit::LogUtils::pendingText().contains(QStringLiteral("自动恢复子窗口失败: ")));
    // A failed startup that kept the lock would leave this click waiting until the timeout.
    EXPECT_EQ(openAndWait(), QString());
}

// --- the hand-off file ---

TEST_F(AloneBtnTest, HandoffFileHoldsTheItemsInOrderAndReplacesTheOldOne)
{
    const QString path = app::SubWindowNewsHandoff::filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The inner scope flushes and closes the file before the writer replaces it. The old text
        // is not JSON, so anything left of it would break the parse below.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer than the new one ..................................");
    }
    const QList<app::NewsModelPtr> items{newsItem("b"), nullptr, newsItem("a")};
    QString error = QStringLiteral("<none>");
    // Declared after error and so destroyed before it; the callback that is given this context
    // writes to error.
    QObject ctx;
    app::SubWindowNewsHandoff::write(items, &ctx, [&](const QString& e) { error = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return error != QStringLiteral("<none>"); }, 5000));
    EXPECT_EQ(error, QString());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const ordered_json doc = corekit::parseJson(f.readAll());
    ASSERT_TRUE(doc.is_object());
    ASSERT_EQ(doc.size(), 1u);
    ASSERT_EQ(doc["items"].size(), 2u);
    EXPECT_EQ(doc["items"][0], items.at(0)->toJson());
    // Source index 2 lands at index 1 because the null entry takes no place.
    EXPECT_EQ(doc["items"][1], items.at(2)->toJson());
    // The writer goes through a temporary file beside the target, and none may stay behind after
    // success.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));
}

// The write must fail before the old file is touched, so a reader still finds complete JSON.
// writeNow() returns the error text directly, with empty meaning success.
TEST_F(AloneBtnTest, HandoffFailureKeepsTheOldFile)
{
    const QString path = app::SubWindowNewsHandoff::filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(R"({"items":[]})");
    }
    // A directory where the temporary file must go makes the write fail before the rename.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".tmp")));
    EXPECT_FALSE(app::SubWindowNewsHandoff::writeNow({newsItem("x")}).isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(R"({"items":[]})"));
}

// --- the float window's process ---

// Run only as the parent process of the test below: opens one window and waits to be killed.
TEST(FloatWindowParent, OpensAWindowAndWaits)
{
    if (qEnvironmentVariableIsEmpty("ORVANTA_FLOAT_PARENT"))
        GTEST_SKIP() << "parent-process half of FloatWindowProcess.WindowEndsWhenItsParentIsKilled";
    // Killed, it cleans nothing up: its files live in the other half's folder.
    LocalStorageUtil::init(qEnvironmentVariable("ORVANTA_FLOAT_PARENT"));
    // A window engine that never connects stays a child until the connect timeout.
    platform::desktop::MainMultiWindowEngine engine(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 60"), QStringLiteral("sh")});
    app::MultiWindowMag windows(&engine);
    QObject ctx;
    // The reply is ignored, as the shell never connects and only its process matters. The trailing
    // "sh" becomes the shell's $0, so arguments the engine appends land in parameters that nobody
    // reads.
    windows.createSubWindow(std::nullopt, QPointF(0, 0), QSizeF(380, 160), &ctx, [](std::optional<qint64>) {});
    QList<qint64> kids;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        kids = testkit::childrenOf(QCoreApplication::applicationPid());
        return !kids.isEmpty();
    }, 5000));
    // exec replaces the shell with sleep, so there is one process and its pid is the one to watch.
    ASSERT_EQ(kids.size(), 1);
    // The other half searches for exactly this form, "child ", the number and a newline; the two
    // must change together.
    printf("child %lld\n", kids.first());
    // Standard output is a pipe here and therefore buffered; unflushed, the line would be lost
    // with the kill.
    fflush(stdout);
    QTest::qWait(60000);
}

// A float window kept running as an orphan after its main process was killed; it now ends
// by itself when its parent is gone, however the parent ended.
TEST(FloatWindowProcess, WindowEndsWhenItsParentIsKilled)
{
    testkit::ScopedTestDirs dirs;
    // Three processes take part: this test, the parent, which is the same program running only the
    // half above, and the sleep that the parent starts.
    QProcess parent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_FLOAT_PARENT"), dirs.root() + QStringLiteral("/parent"));
    parent.setProcessEnvironment(env);
    parent.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FloatWindowParent.*")});
    ASSERT_TRUE(parent.waitForStarted(10000));
    qint64 child = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // peek() leaves the bytes in place, so a line that arrives in pieces is found whole on a
        // later poll and the failure message can still print all of it.
        const QByteArray out = parent.peek(parent.bytesAvailable());
        const qsizetype at = out.indexOf("child ");
        // Without its newline the number may be cut short: "child 12" could be the start of "child
        // 1234".
        if (at < 0 || out.indexOf('\n', at) < 0)
            return false;
        // The mark is 6 characters long. For "child 1234" at position 0 the newline is at 10, so
        // 10 - 0 - 6 = 4 digits are read.
        child = out.mid(at + 6, out.indexOf('\n', at) - at - 6).toLongLong();
        return true;
    }, 20000)) << parent.readAll().toStdString();
    // A failed conversion gives 0, and kill() with 0 would signal this test's whole process group.
    ASSERT_GT(child, 0);
    // Without this check a child that had died early would pass for one that ended with its
    // parent.
    ASSERT_TRUE(testkit::isRunning(child));

    parent.kill(); // SIGKILL: nothing of the parent runs any more
    ASSERT_TRUE(parent.waitForFinished(10000));
    // Two seconds are far below the 60 of the sleep, so the child cannot have gone merely by
    // running out.
    const bool gone = QTest::qWaitFor([&] { return !testkit::isRunning(child); }, 2000);
    // A survivor is ended here, so a failing run leaves no stray process.
    if (!gone)
        ::kill(pid_t(child), SIGKILL);
    EXPECT_TRUE(gone) << "the window outlived its parent";
}

// --- screen lock events ---

TEST(ScreenUnlockListener, LockSignalsAndHintGiveOneEventPerChange)
{
    // The signals and the hint report the same state from two sides, and the listener starts as
    // unlocked. An event is due only when the state changes.
    app::ScreenUnlockListener listener;
    QStringList seen;
    QObject::connect(&listener, &app::ScreenUnlockListener::events, [&](const QString& t) { seen << t; });
    listener.onLockedHint(false); // already unlocked
    listener.onSessionLock();
    listener.onLockedHint(true); // the locker's hint after the signal
    listener.onSessionUnlock();
    listener.onLockedHint(false);
    listener.onLockedHint(true); // a locker that only sets the hint
    listener.onLockedHint(false);
    listener.post(QStringLiteral("other"));
    // Eight calls give five events: the first hint and the two hints that follow a signal change
    // nothing. No loop is spun, so the events must be delivered directly.
    EXPECT_EQ(seen, (QStringList{"locked", "unlocked", "locked", "unlocked", "other"}));
}

} // namespace
