// The float window end to end: this program is the main window (the news engine on the
// simulator, the registry on the Linux multi-window engine) and starts itself as the float
// window's engine, which reports its list back over the same channel.
#include "app/core/collectdatamag.h"
#include "app/news/flashvisibility.h"
#include "app/news/newsfixture.h"
#include "app/news/newwebsocket1.h"
#include "app/newsview/newsitemviews.h"
#include "app/core/subwindowargs.h"
#include "app/windows/subwindowinitializer.h"
#include "app/windows/alonebtn.h"
#include "app/windows/maintosubchannel.h"
#include "app/windows/multiwindowmag.h"
#include "app/windows/subnewsmag.h"
#include "app/windows/subtomainchannel.h"
#include "app/windows/subwindowpage.h"
#include "app/windows/subwindowrecords.h"
#include "app/windows/subwindowtitlebar.h"
#include "corekit/apppaths.h"
#include "corekit/notifycenter.h"
#include "platform/desktop/desktopbackends.h"
#include "platform/desktop/localmultiwindow.h"
#include "platform/platform.h"
#include "procinfo.h"
#include "sim/simserver.h"
#include "support/fakesession.h"
#include "uikit/controls/customswitchadvanced.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace app;
namespace rec = app::subwindowrecords;

namespace {

// Plays two parts: being set makes the program act as the float window, and its value is the main
// window's support folder.
constexpr char kChildVar[] = "ORVANTA_FLOAT_SIM_CHILD";

// Sets an environment variable for the life of the object (children inherit it).
class ScopedEnv {
public:
    // Keeps the pointer and not a copy, so the name must outlive the object, as a constant does.
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name) { qputenv(name, value); }
    // Unsets the variable and does not bring back an earlier value.
    ~ScopedEnv() { qunsetenv(m_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
};

// Gives text such as "h2=...,h1=..." in list order, so startsWith() on it tests the item at the
// top. Nothing is escaped.
QString itemsText(const QList<NewsModelPtr>& list)
{
    QStringList out;
    for (const auto& n : list)
        out << n->id + QLatin1Char('=') + n->title;
    return out.join(QLatin1Char(','));
}

} // namespace

// Run only as the float window of the test below. Each change of its list goes to the main
// window as "test.list"; "test.cardColor" taps the menu's switch, "test.exit" the exit item.
TEST(FloatWindowSimChild, RunsTheFloatEngine)
{
    if (!qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP() << "the float-window half of FloatWindowSim.ItemsLoginMenuAndExitCrossTheChannel";
    const QStringList all = QCoreApplication::arguments();
    // The test filter comes earlier on the command line; the window's own arguments start at this
    // word and are parsed from there.
    const qsizetype at = all.indexOf(QStringLiteral("multi_window"));
    ASSERT_GE(at, 0);
    // Otherwise Qt would leave exec() as soon as the last window closes, instead of when the
    // window's own exit code asks for it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The main window's folder, where its hand-off file is.
    corekit::AppPaths::setSupportDirOverride(qEnvironmentVariable(kChildVar));
    QTimer tick;
    tick.setInterval(20);
    QString lastSent;
    bool wrapped = false;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // There is nothing to report to until the initializer below has made the channel, so
        // earlier ticks just return.
        auto* channel = SubToMainChannel::instance();
        if (!channel)
            return;
        auto& engine = platform::Platform::instance().multiWindows();
        // Done once, and only after the channel exists. The new handler picks out the two test
        // messages and passes the rest on, so the real channel still gets its traffic.
        if (!wrapped) {
            wrapped = true;
            engine.setMethodHandler([channel](const QString& method, const QVariant& args, qint64 sender) {
                // Looked up for each message. Without a page a test message falls through to the
                // channel like any other.
                auto* page = qobject_cast<SubWindowPage*>(platform::Platform::instance().multiWindows().attachedWindow());
                if (method == QLatin1String("test.cardColor") && page) {
                    page->titleBar()->showSettingsMenu();
                    // The menu is shown first so that its switch can be found by object name. If
                    // it is not found nothing is tapped, and the main test fails by timeout.
                    auto* sw = page->window()->findChild<CustomSwitchAdvanced*>(QStringLiteral("subCardColor"));
                    if (sw)
                        sw->tap();
                } else if (method == QLatin1String("test.exit") && page) {
                    page->titleBar()->exitFloatWindow();
                } else {
                    channel->handleMessage(method, rec::fromWire(args), sender);
                }
            });
        }
        const QString now = itemsText(SubNewsMag::instance().newsCache());
        // lastSent moves on only when the main window, id 0, is connected. A change seen before
        // that stays pending and is sent by a later tick.
        if (now != lastSent && engine.isConnected(0)) {
            lastSent = now;
            engine.invokeMethod(0, QStringLiteral("test.list"), now);
        }
    });
    tick.start();
    // As the app's own float-window branch starts it.
    const auto map = parseSubWindowArguments(all.mid(at));
    ASSERT_TRUE(map && (*map)["windowId"].is_number_integer());
    // The engine is put in place before the initializer runs, so the window is built on this id's
    // connection to the main window.
    platform::Platform::instance().setMultiWindows(platform::desktop::makeSubWindowEngine((*map)["windowId"].get<qint64>()));
    auto running = SubWindowInitializer::initialize(map);
    EXPECT_EQ(qApp->exec(), 0);
    // Stopped before the window's objects are released, so that no tick reaches for a channel that
    // is going away.
    tick.stop();
    running.reset();
}

namespace {

// A push travels from the simulator through the socket and the news engine to the child window,
// and comes back as a "test.list" message. waitList() polls that echo, so it tests the whole round
// trip.
class FloatWindowSim : public NewsHubFixture {
protected:
    void SetUp() override
    {
        NewsHubFixture::SetUp();
        NewsFilterFacade::resetAll();
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        ASSERT_TRUE(server.start());
        // The server is started first because its base address goes into these variables.
        for (const char* v : {"QUVIO_FLASH_URL", "QUVIO_FLASH_EXTRAS_URL", "QUVIO_USER_URL", "QUVIO_REFERENCE_URL"})
            qputenv(v, server.httpBase().toUtf8());
        session.setToken(QStringLiteral("tk1"));
        AloneBtn::resetForTests();
        // Opening a window starts this same program again, with a filter that runs only the child
        // half.
        engine = std::make_unique<platform::desktop::MainMultiWindowEngine>(
            QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--gtest_filter=FloatWindowSimChild.*")});
        // The registry gets a plain pointer to the engine, so TearDown() must release the registry
        // first.
        windows = std::make_shared<MultiWindowMag>(engine.get());
        Neighbours::setSubWindows(windows);
        // The channel's own handler, with the child's list reports taken out first.
        engine->setMethodHandler([this](const QString& method, const QVariant& args, qint64 sender) {
            if (method == QLatin1String("test.list"))
                floatList = args.toString();
            else
                windows->channel().handleMessage(method, rec::fromWire(args), sender);
        });
    }
    void TearDown() override
    {
        // The feed is closed first, so no push arrives while the windows are closing.
        socket.closeSocket1();
        windows->closeAllWindows();
        // Waits while the engine still exists. A child left over would also spoil the no-children
        // checks of the next test.
        EXPECT_TRUE(QTest::qWaitFor([] { return testkit::childrenOf(QCoreApplication::applicationPid()).isEmpty(); }, 5000));
        Neighbours::setSubWindows(nullptr);
        windows.reset();
        engine.reset();
        AloneBtn::resetForTests();
        for (const char* v : {"QUVIO_FLASH_URL", "QUVIO_FLASH_EXTRAS_URL", "QUVIO_USER_URL", "QUVIO_REFERENCE_URL"})
            qunsetenv(v);
        NewsFilterFacade::resetAll();
        NewsHubFixture::TearDown();
    }
    void connectFeed()
    {
        // The four tiers share one simulator address, so it does not matter which of them the
        // login selects.
        for (auto t : {FlashSocketTier::normal, FlashSocketTier::vip, FlashSocketTier::plus, FlashSocketTier::plusVip})
            socket.setEndpoint(t, server.flashWsUrl());
        socket.loginInfoProvider = [] {
            return NewWebSocket1::LoginInfo{QStringLiteral("1"), QStringLiteral("tk1"), QStringLiteral("M1"), 0};
        };
        socket.connectToWebSocket1();
        // Both sides must be ready, the socket keyed and the login seen by the server, before a
        // test pushes anything.
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.isKeyed() && server.flashFeed().loginCount >= 1; }, 5000));
    }
    // False means timeout; callers then print floatList to show the last list that arrived.
    bool waitList(const std::function<bool(const QString&)>& ok, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return ok(floatList); }, ms);
    }
    // The tests use action 1 to add, 2 to change and 3 to delete. %1 stands in two places, so the
    // id "p1" also gives the content "正文p1".
    static ordered_json push(const char* id, int action, const char* title)
    {
        return ordered_json::parse(QStringLiteral(R"({"id":"%1","action":%2,"type":0,"important":0,"time":"2026-12-17 09:00:00",
            "channel":[1],"data":{"title":"%3","content":"正文%1"}})")
                                       .arg(QLatin1String(id)).arg(action).arg(QString::fromUtf8(title)).toStdString());
    }

    testsupport::FakeSession session;
    // Declared before the socket and so destroyed after it, which keeps the server there for as
    // long as its client.
    sim::SimServer server;
    NewWebSocket1 socket;
    std::unique_ptr<platform::desktop::MainMultiWindowEngine> engine;
    std::shared_ptr<MultiWindowMag> windows;
    // Holds the latest report and is not cleared between steps, so a wait has to ask for something
    // the previous list did not satisfy.
    QString floatList;
};

} // namespace

TEST_F(FloatWindowSim, ItemsLoginMenuAndExitCrossTheChannel)
{
    // Must be set before the window is opened, since a child takes its environment at start.
    ScopedEnv child(kChildVar, m_dirs.supportDir().toUtf8());
    mag().receiveMsg(item("h1", 1), mag().mainId(), true);
    mag().receiveMsg(item("h2", 1), mag().mainId(), true);
    ASSERT_FALSE(ids(main()).isEmpty());

    // "浮窗": the hand-off reaches the new window.
    bool opened = false;
    // An error leaves opened false, so a failed open shows up as a timeout of the wait below.
    AloneBtn::openOrRestoreNewsFloatWindow([&](const QString& e) { opened = e.isEmpty(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 15000));
    ASSERT_EQ(windows->windowIdsOfKind(QStringLiteral("news")).size(), 1);
    const qint64 id = windows->windowIdsOfKind(QStringLiteral("news")).first();
    // h2 was received last and must be on top; h1 proves that the hand-off carried more than the
    // newest item.
    ASSERT_TRUE(waitList([](const QString& l) { return l.startsWith(QStringLiteral("h2=")) && l.contains("h1="); }))
        << floatList.toStdString();

    // Live pushes: add, change, delete.
    connectFeed();
    server.flashFeed().pushItem(1000, push("p1", 1, "新"));
    ASSERT_TRUE(waitList([](const QString& l) { return l.startsWith(QStringLiteral("p1=新")); })) << floatList.toStdString();
    server.flashFeed().pushItem(1000, push("p1", 2, "改"));
    ASSERT_TRUE(waitList([](const QString& l) { return l.startsWith(QStringLiteral("p1=改")); })) << floatList.toStdString();
    server.flashFeed().pushItem(1000, push("p1", 3, "改"));
    // Only the id is looked for, so the item must be gone whatever title it had.
    ASSERT_TRUE(waitList([](const QString& l) { return !l.contains(QStringLiteral("p1=")); })) << floatList.toStdString();

    // A login hands the newest items over again; the window reloads them.
    mag().receiveMsg(item("q1", 1), mag().mainId(), false); // in the list, never broadcast
    // q1 was not broadcast, so it can reach the window only through the reload that this login
    // sets off.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strLoginSucces);
    ASSERT_TRUE(waitList([](const QString& l) { return l.startsWith(QStringLiteral("q1=")); })) << floatList.toStdString();

    // A menu change lands in the saved state.
    engine->invokeMethod(id, QStringLiteral("test.cardColor"), {});
    ASSERT_TRUE(QTest::qWaitFor([] {
        // The default of true makes a missing key count as not changed yet, so the wait ends only
        // when false has really been saved.
        const auto s = corekit::LocalStorageUtil::getMap(QStringLiteral("sub_windows_state"));
        return s && s->value("cardColorMode", true) == false;
    }, 10000));

    // The exit: its state, one close event, one removal.
    int changes = 0;
    // Registered only now, so the change caused by opening the window is not counted.
    const int observer = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strChangeSubWindows,
                                                                        [&](const QVariant&) { ++changes; });
    engine->invokeMethod(id, QStringLiteral("test.exit"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows->getAllWindowIds().isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return testkit::childrenOf(QCoreApplication::applicationPid()).isEmpty(); }, 10000));
    // The waits above end with the first removal. This extra time lets a repeated close event
    // arrive, so that the counts below would catch it.
    QTest::qWait(100);
    corekit::NotifyCenter::instance().removeCallback(observer);
    EXPECT_EQ(changes, 1);
    int closes = 0;
    // The queue also holds the record of opening the window, so only the close records are
    // counted; each match adds 1.
    for (const auto& r : CollectDataMag::instance().queue())
        closes += r.value("pn", std::string()) == "关闭浮窗";
    EXPECT_EQ(closes, 1);
    const auto saved = corekit::LocalStorageUtil::getMap(QStringLiteral("sub_windows_state"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains("position"));
    EXPECT_TRUE(saved->contains("size"));
}

// A reply has to come even when the child stays silent, because AloneBtn keeps its lock until the
// service answers.
TEST_F(FloatWindowSim, AChildThatNeverConnectsIsEndedAndGivesNoWindow)
{
    // The sleep lasts 30 seconds and the waits below 5 at most, so a child that is gone was ended
    // and did not finish by itself.
    platform::desktop::MainMultiWindowEngine silent(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 30"), QStringLiteral("sh")});
    silent.setConnectTimeoutMs(300);
    // A registry of its own on the silent engine. The fixture's engine has started nothing here,
    // so the child check below concerns only this sleep.
    MultiWindowMag registry(&silent);
    bool answered = false;
    std::optional<qint64> id;
    QObject ctx;
    registry.createSubWindow(std::nullopt, QPointF(0, 0), QSizeF(380, 160), &ctx, [&](std::optional<qint64> r) {
        answered = true;
        id = r;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    // answered tells an empty reply from no reply, since id is empty in both cases.
    EXPECT_EQ(id, std::nullopt);
    EXPECT_TRUE(registry.getAllWindowIds().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([] { return testkit::childrenOf(QCoreApplication::applicationPid()).isEmpty(); }, 5000))
        << "the child was ended";
}
