#include "app/core/collectdatamag.h"
#include "app/core/neighbours.h"
#include "app/core/subwindowargs.h"
#include "app/windows/alonebtn.h"
#include "app/news/newsmag.h"
#include "app/windows/childprocesssubwindows.h"
#include "app/windows/screenunlocklistener.h"
#include "app/windows/subwindownewshandoff.h"
#include "corekit/apppaths.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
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
    QList<qint64> news;               // open news windows
    std::optional<qint64> restoreId;  // what a restore gives
    bool holdRestore = false;         // keep the restore reply until releaseRestore()
    app::SubWindowFrame topRight{QPointF(1490, 50), QSizeF(380, 160)};
    qint64 nextId = 7;

    QStringList calls;                // in order: "front:7", "restore", "create:x,y,w,h", "skip:7"
    QList<std::optional<ordered_json>> newsArgs;
    QFileInfo handoffAtRestore;       // the hand-off file as the restore saw it
    std::function<void()> pendingRestore;

    bool hasWindowOfKind(const QString& k) const override { return k == "news" && !news.isEmpty(); }
    QList<qint64> windowIdsOfKind(const QString& k) const override { return k == "news" ? news : QList<qint64>{}; }
    QList<qint64> getAllWindowIds() const override { return news; }
    void bringSubWindowToFront(qint64 id) override { calls << QStringLiteral("front:%1").arg(id); }
    void setSubWindowSkipTaskbar(qint64 id) override { calls << QStringLiteral("skip:%1").arg(id); }

    void restoreSubWindow(const std::optional<ordered_json>& arg, QObject* context, WindowIdReply reply) override
    {
        calls << QStringLiteral("restore");
        newsArgs << arg;
        handoffAtRestore = QFileInfo(app::SubWindowNewsHandoff::filePath());
        auto answer = [this, reply] {
            if (restoreId)
                news << *restoreId;
            reply(restoreId);
        };
        if (holdRestore) {
            pendingRestore = [context, answer] { QTimer::singleShot(0, context, answer); };
            return;
        }
        QTimer::singleShot(0, context, answer);
    }
    void releaseRestore()
    {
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
        calls << QStringLiteral("create:%1,%2,%3,%4").arg(p.x()).arg(p.y()).arg(s.width()).arg(s.height());
        newsArgs << arg;
        QTimer::singleShot(0, context, [this, reply] {
            news << nextId;
            reply(nextId);
        });
    }
};

app::NewsModelPtr newsItem(const QString& id)
{
    auto m = std::make_shared<app::NewsModel>();
    m->id = id;
    m->title = QStringLiteral("标题") + id;
    m->content = QStringLiteral("内容") + id;
    return m;
}

class AloneBtnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalStorageUtil::init(dirs.supportDir());
        corekit::CollectStorageUtil::init(dirs.supportDir());
        LocalStorageUtil::setData(QStringLiteral("strOppKey"), true); // no device description
        app::NewsMag::instance().resetForTests();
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
        QString error = QStringLiteral("<none>");
        AloneBtn::openOrRestoreNewsFloatWindow([&](const QString& e) {
            answered = true;
            error = e;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
        return error;
    }

    bool startupAndWait()
    {
        bool done = false;
        AloneBtn::tryRestoreSubWindowOnStartup([&] { done = true; });
        return QTest::qWaitFor([&] { return done; }, 5000);
    }

    testkit::ScopedTestDirs dirs;
    std::shared_ptr<FakeSubWindows> fake;
};

TEST_F(AloneBtnTest, OpenWindowIsOnlyBroughtToFront)
{
    fake->news = {4, 9};
    EXPECT_EQ(openAndWait(), QString());
    EXPECT_EQ(fake->calls, QStringList{"front:4"});
    EXPECT_FALSE(QFileInfo::exists(app::SubWindowNewsHandoff::filePath()));
    EXPECT_TRUE(usagePages().isEmpty());
}

TEST_F(AloneBtnTest, NoSavedStateCreatesAtTopRightWithTheNewestItem)
{
    seedNews({"n3", "n2", "n1"});
    EXPECT_EQ(openAndWait(), QString());
    EXPECT_EQ(fake->calls, (QStringList{"restore", "topRight", "create:1490,50,380,160", "skip:7"}));
    ASSERT_EQ(fake->newsArgs.size(), 2);
    ASSERT_TRUE(fake->newsArgs.at(0).has_value());
    EXPECT_EQ(fake->newsArgs.at(0)->value("id", ""), "n3");
    EXPECT_EQ(fake->newsArgs.at(1), fake->newsArgs.at(0));
    EXPECT_TRUE(fake->handoffAtRestore.exists()) << "the hand-off file is written before the window is asked for";
    EXPECT_EQ(usagePages(), QStringList{"创建浮窗"});
}

TEST_F(AloneBtnTest, RestoredWindowLeavesTheTaskbarAndCountsAsRestore)
{
    fake->restoreId = 12;
    EXPECT_EQ(openAndWait(), QString());
    EXPECT_EQ(fake->calls, (QStringList{"restore", "skip:12"}));
    EXPECT_EQ(usagePages(), QStringList{"恢复浮窗"});
}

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

TEST_F(AloneBtnTest, StartupRestoreCreatesWhenNothingWasSaved)
{
    ASSERT_TRUE(startupAndWait());
    EXPECT_EQ(fake->calls, (QStringList{"restore", "topRight", "create:1490,50,380,160", "skip:7"}));
    EXPECT_EQ(usagePages(), QStringList{"创建浮窗"});
}

TEST_F(AloneBtnTest, StartupRestoreHonoursTheSettingAndAnOpenWindow)
{
    LocalStorageUtil::setData(QStringLiteral("enable_auto_restore_sub_window"), false);
    ASSERT_TRUE(startupAndWait());
    EXPECT_TRUE(fake->calls.isEmpty());

    AloneBtn::resetForTests();
    LocalStorageUtil::remove(QStringLiteral("enable_auto_restore_sub_window"));
    fake->news = {5};
    ASSERT_TRUE(startupAndWait());
    EXPECT_TRUE(fake->calls.isEmpty()) << "an open window is neither restored nor brought forward";
    EXPECT_FALSE(QFileInfo::exists(app::SubWindowNewsHandoff::filePath()));
    EXPECT_TRUE(usagePages().isEmpty());
}

TEST_F(AloneBtnTest, ClickDuringStartupRestoreWaitsThenBringsTheWindowForward)
{
    fake->restoreId = 21;
    fake->holdRestore = true;
    bool startupDone = false;
    AloneBtn::tryRestoreSubWindowOnStartup([&] { startupDone = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(fake->pendingRestore); }, 5000));

    bool clickDone = false;
    AloneBtn::openOrRestoreNewsFloatWindow([&](const QString&) { clickDone = true; });
    QTest::qWait(20);
    EXPECT_FALSE(clickDone);
    EXPECT_EQ(fake->calls, QStringList{"restore"}) << "the click must wait for the restore";

    fake->releaseRestore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return startupDone && clickDone; }, 5000));
    EXPECT_EQ(fake->calls, (QStringList{"restore", "skip:21", "front:21"}));
    EXPECT_EQ(usagePages(), QStringList{"恢复浮窗"});
}

TEST_F(AloneBtnTest, TwoQuickClicksMakeOneWindow)
{
    AloneBtn::openOrRestoreNewsFloatWindow();
    EXPECT_EQ(openAndWait(), QString());
    EXPECT_EQ(fake->calls, (QStringList{"restore", "topRight", "create:1490,50,380,160", "skip:7", "front:7"}));
}

// The lock: order of requests, release after every kind of failure.
TEST_F(AloneBtnTest, LockRunsInRequestOrderAndSurvivesFailures)
{
    QStringList log;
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
    auto answer = [&](QString name) {
        return [&answers, name](const QString& e) { answers << name + QLatin1Char('=') + e; };
    };

    AloneBtn::withSubWindowOpLock(laterOp("a", "boom"), answer("a"));
    AloneBtn::withSubWindowOpLock([](AloneBtn::Done) { throw std::runtime_error("thrown"); }, answer("b"));
    AloneBtn::withSubWindowOpLock([](AloneBtn::Done) {}, answer("c")); // drops its completion
    AloneBtn::withSubWindowOpLock(laterOp("d", {}), answer("d"));
    EXPECT_EQ(log, QStringList{"a:start"}) << "the first operation starts at once, the rest wait";

    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 4; }, 5000));
    EXPECT_EQ(log, (QStringList{"a:start", "a:end", "d:start", "d:end"}));
    ASSERT_EQ(answers.size(), 4);
    EXPECT_EQ(answers.at(0), "a=boom");
    EXPECT_EQ(answers.at(1), "b=thrown");
    EXPECT_TRUE(answers.at(2).startsWith("c=") && answers.at(2).size() > 2) << answers.at(2).toStdString();
    EXPECT_EQ(answers.at(3), "d=");
}

TEST_F(AloneBtnTest, FailedOpenReachesTheCallerAndReleasesTheLock)
{
    // A hand-off file that cannot be written: the support folder is a file.
    const QString support = dirs.root() + QStringLiteral("/blocked");
    QFile blocker(support);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    corekit::AppPaths::setSupportDirOverride(support);
    const QString error = openAndWait();
    corekit::AppPaths::setSupportDirOverride(dirs.supportDir());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fake->calls, QStringList{}) << "no window without its hand-off";

    EXPECT_EQ(openAndWait(), QString()) << "the lock was released";
    EXPECT_EQ(fake->calls.first(), "restore");
}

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
    EXPECT_EQ(openAndWait(), QString());
}

// --- the hand-off file ---

TEST_F(AloneBtnTest, HandoffFileHoldsTheItemsInOrderAndReplacesTheOldOne)
{
    const QString path = app::SubWindowNewsHandoff::filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer than the new one ..................................");
    }
    const QList<app::NewsModelPtr> items{newsItem("b"), nullptr, newsItem("a")};
    QString error = QStringLiteral("<none>");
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
    EXPECT_EQ(doc["items"][1], items.at(2)->toJson());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));
}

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

// --- the child-process windows ---

TEST(ChildProcessSubWindows, CreationArguments)
{
    ordered_json item = ordered_json::parse(R"({"id":"n1","data":{"title":"标题"}})");
    const ordered_json args = app::ChildProcessSubWindows::creationArguments(3, true, item, QPointF(10, 20.5),
                                                                              QSizeF(380, 160));
    std::vector<std::string> keys;
    for (auto it = args.begin(); it != args.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"windowId", "subWindowKind", "isPlusMember", "newsJson", "x", "y",
                                              "width", "height"}));
    EXPECT_EQ(args["windowId"], 3);
    EXPECT_EQ(args["subWindowKind"], "news");
    EXPECT_EQ(args["isPlusMember"], true);
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(args["newsJson"].get<std::string>()));
    EXPECT_EQ(corekit::parseJson(decoded), item);
    EXPECT_TRUE(decoded.contains("标题")) << "UTF-8 text, not escapes";
    EXPECT_EQ(args["y"], 20.5);

    const QStringList argv = app::ChildProcessSubWindows::processArguments(3, args);
    ASSERT_EQ(argv.size(), 3);
    EXPECT_EQ(argv.at(0), "multi_window");
    EXPECT_EQ(argv.at(1), "3");
    EXPECT_EQ(corekit::parseJson(argv.at(2).toUtf8()), args);

    // What the sub-window engine reads back.
    const auto parsed = app::parseSubWindowArguments(argv);
    ASSERT_TRUE(parsed.has_value());
    const auto frame = app::ChildProcessSubWindows::frameOfCreationArguments(*parsed);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(*frame, QRectF(10, 20.5, 380, 160));
}

TEST(ChildProcessSubWindows, EmptyOrMissingNewsAndStatePassNothing)
{
    for (const std::optional<ordered_json>& news :
         {std::optional<ordered_json>{}, std::optional<ordered_json>{ordered_json::object()}}) {
        const ordered_json args = app::ChildProcessSubWindows::creationArguments(1, false, news, {}, QSizeF(380, 160),
                                                                                  ordered_json::object());
        EXPECT_FALSE(args.contains("newsJson"));
        EXPECT_FALSE(args.contains("windowState"));
        EXPECT_EQ(args["isPlusMember"], false);
    }
    const ordered_json state = ordered_json::parse(R"({"position":{"x":1,"y":2},"opacity":0.5})");
    const ordered_json args =
        app::ChildProcessSubWindows::creationArguments(1, false, std::nullopt, {}, QSizeF(380, 160), state);
    EXPECT_EQ(args["windowState"], state);
    EXPECT_FALSE(app::ChildProcessSubWindows::frameOfCreationArguments(ordered_json::parse(R"({"x":1,"y":2})")));
    EXPECT_FALSE(app::ChildProcessSubWindows::frameOfCreationArguments(
        ordered_json::parse(R"({"x":1,"y":2,"width":"380","height":160})")));
}

struct SavedFrameCase {
    const char* name;
    const char* state;
    std::optional<QRectF> frame;
};

void PrintTo(const SavedFrameCase& c, std::ostream* os) { *os << c.name; }

class SavedFrame : public ::testing::TestWithParam<SavedFrameCase> {};

TEST_P(SavedFrame, ReadsTheSavedRecord)
{
    const auto frame = app::ChildProcessSubWindows::savedFrame(ordered_json::parse(GetParam().state));
    ASSERT_EQ(frame.has_value(), GetParam().frame.has_value());
    if (frame) {
        EXPECT_EQ(QRectF(frame->position, frame->size), *GetParam().frame);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedFrame,
    ::testing::Values(
        SavedFrameCase{"full", R"({"position":{"x":100.0,"y":-20.0},"size":{"width":500.0,"height":300.0}})",
                       QRectF(100, -20, 500, 300)},
        SavedFrameCase{"tooSmall", R"({"position":{"x":1,"y":2},"size":{"width":100,"height":40}})",
                       QRectF(1, 2, 380, 160)},
        SavedFrameCase{"emptyMaps", R"({"position":{},"size":{}})", QRectF(0, 0, 380, 160)},
        SavedFrameCase{"noSize", R"({"position":{"x":1,"y":2},"opacity":1})", std::nullopt},
        SavedFrameCase{"noPosition", R"({"size":{"width":500,"height":300}})", std::nullopt},
        SavedFrameCase{"positionNotAMap", R"({"position":[1,2],"size":{"width":500,"height":300}})", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChildProcessSubWindows, TopRightFrameScalesWithTheScreen)
{
    using W = app::ChildProcessSubWindows;
    const auto one = W::topRightFrame(QRectF(0, 0, 1920, 1040), 1.0);
    EXPECT_EQ(one.position, QPointF(1490, 50));
    EXPECT_EQ(one.size, QSizeF(380, 160));
    const auto two = W::topRightFrame(QRectF(100, 30, 1280, 700), 2.0);
    EXPECT_EQ(two.position, QPointF(200 + 2560 - 760 - 100, 60 + 100));
    EXPECT_EQ(two.size, QSizeF(760, 320));
    EXPECT_EQ(W::topRightFrame(QRectF(0, 0, 1920, 1040), 0).size, QSizeF(380, 160)) << "no scale reads as 1";
}

class ChildProcesses : public ::testing::Test {
protected:
    void SetUp() override { LocalStorageUtil::init(dirs.supportDir()); }

    std::optional<qint64> create(app::ChildProcessSubWindows& windows)
    {
        bool answered = false;
        std::optional<qint64> id;
        windows.createSubWindow(std::nullopt, QPointF(0, 0), QSizeF(380, 160), &ctx, [&](std::optional<qint64> r) {
            answered = true;
            id = r;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
        return id;
    }

    testkit::ScopedTestDirs dirs;
    QObject ctx;
};

TEST_F(ChildProcesses, TracksChildrenUntilTheyExit)
{
    app::ChildProcessSubWindows windows;
    // A stand-in window that ignores its arguments; no shell is involved in the app's own launch.
    windows.setProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 30"), QStringLiteral("sh")});
    const auto first = create(windows);
    const auto second = create(windows);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);
    EXPECT_TRUE(windows.hasWindowOfKind(QStringLiteral("news")));
    EXPECT_EQ(windows.windowIdsOfKind(QStringLiteral("news")), (QList<qint64>{1, 2}));
    EXPECT_TRUE(windows.windowIdsOfKind(QStringLiteral("web")).isEmpty());

    QSignalSpy removed(&windows, &app::ChildProcessSubWindows::windowRemoved);
    windows.closeAllWindows();
    EXPECT_TRUE(windows.getAllWindowIds().isEmpty());
    EXPECT_EQ(removed.count(), 2);

    windows.setProgram(QStringLiteral("/bin/true"));
    const auto third = create(windows);
    ASSERT_EQ(third, 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows.getAllWindowIds().isEmpty(); }, 10000))
        << "a child that exits is forgotten";
}

TEST_F(ChildProcesses, ProgramThatCannotStartGivesNoWindow)
{
    app::ChildProcessSubWindows windows;
    windows.setProgram(dirs.root() + QStringLiteral("/no-such-program"));
    EXPECT_EQ(create(windows), std::nullopt);
    EXPECT_FALSE(windows.hasWindowOfKind(QStringLiteral("news")));
}

TEST_F(ChildProcesses, RestoreNeedsAFrameInTheSavedState)
{
    app::ChildProcessSubWindows windows;
    windows.setProgram(QStringLiteral("/bin/true"));
    auto restore = [&] {
        bool answered = false;
        std::optional<qint64> id;
        windows.restoreSubWindow(std::nullopt, &ctx, [&](std::optional<qint64> r) {
            answered = true;
            id = r;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
        return id;
    };
    EXPECT_EQ(restore(), std::nullopt);
    LocalStorageUtil::setData(QStringLiteral("sub_windows_state"), ordered_json::parse(R"({"opacity":0.4})"));
    EXPECT_EQ(restore(), std::nullopt);
    LocalStorageUtil::setData(QStringLiteral("sub_windows_state"),
                              ordered_json::parse(R"({"position":{"x":5,"y":6},"size":{"width":400,"height":200}})"));
    EXPECT_TRUE(restore().has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows.getAllWindowIds().isEmpty(); }, 10000));
}

// Run only as the parent process of the test below: opens one window and waits to be killed.
TEST(FloatWindowParent, OpensAWindowAndWaits)
{
    if (qEnvironmentVariableIsEmpty("ORVANTA_FLOAT_PARENT"))
        GTEST_SKIP() << "parent-process half of ChildProcesses.WindowEndsWhenItsParentIsKilled";
    // Killed, it cleans nothing up: its files live in the other half's folder.
    LocalStorageUtil::init(qEnvironmentVariable("ORVANTA_FLOAT_PARENT"));
    app::ChildProcessSubWindows windows;
    windows.setProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 60"), QStringLiteral("sh")});
    QObject ctx;
    std::optional<qint64> id;
    windows.createSubWindow(std::nullopt, QPointF(0, 0), QSizeF(380, 160), &ctx, [&](std::optional<qint64> r) { id = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return id.has_value(); }, 10000));
    const QList<qint64> kids = testkit::childrenOf(QCoreApplication::applicationPid());
    ASSERT_EQ(kids.size(), 1);
    printf("child %lld\n", kids.first());
    fflush(stdout);
    QTest::qWait(60000);
}

// A float window kept running as an orphan after its main process was killed; it now ends
// by itself when its parent is gone, however the parent ended.
TEST_F(ChildProcesses, WindowEndsWhenItsParentIsKilled)
{
    QProcess parent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_FLOAT_PARENT"), dirs.root() + QStringLiteral("/parent"));
    parent.setProcessEnvironment(env);
    parent.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FloatWindowParent.*")});
    ASSERT_TRUE(parent.waitForStarted(10000));
    qint64 child = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QByteArray out = parent.peek(parent.bytesAvailable());
        const qsizetype at = out.indexOf("child ");
        if (at < 0 || out.indexOf('\n', at) < 0)
            return false;
        child = out.mid(at + 6, out.indexOf('\n', at) - at - 6).toLongLong();
        return true;
    }, 20000)) << parent.readAll().toStdString();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(testkit::isRunning(child));

    parent.kill(); // SIGKILL: nothing of the parent runs any more
    ASSERT_TRUE(parent.waitForFinished(10000));
    const bool gone = QTest::qWaitFor([&] { return !testkit::isRunning(child); }, 2000);
    if (!gone)
        ::kill(pid_t(child), SIGKILL);
    EXPECT_TRUE(gone) << "the window outlived its parent";
}

// --- screen lock events ---

TEST(ScreenUnlockListener, LockSignalsAndHintGiveOneEventPerChange)
{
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
    EXPECT_EQ(seen, (QStringList{"locked", "unlocked", "locked", "unlocked", "other"}));
}

} // namespace
