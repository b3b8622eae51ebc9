// The web mini window: its tabs, icon addresses, saved frame, the manager over the recording
// view facility, the bar and tab strip, the dark-mode push, and snapshots in both skins.
#include "waituntil.h"
#include "app/core/windowutil.h"
#include "app/windows/desktopwindowbridgeimpl.h"
#include "app/windows/miniwindowbounds.h"
#include "app/windows/myminiwindowmag.h"
#include "app/windows/webminipage.h"
#include "app/windows/webminitabs.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "platform/desktop/desktopbackends.h"
#include "platform/fake/fakebackends.h"
#include "platform/fake/fakemultiview.h"
#include "platform/platform.h"
#include "support/recordingwebbackend.h"
#include "testenv.h"
#include "testkit/snapshotcheck.h"
#include "uikit/controls/shotwidget.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/images.h"
#include "sim/simserver.h"
#include "sim/webpagesservice.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewpanel.h"

#include <QLayout>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

using app::MiniWindowKind;
using app::MyMiniWindowMag;
using app::WebMiniTabMag;
using app::WebMiniWebController;
using app::WebMiniWindowBounds;
using corekit::LocalStorageUtil;
using platform::fake::FakeMultiViewWindows;

namespace {

// SetUp stores this as the home page address, so it is what the tab list falls back to when its
// last tab is closed.
const QString kHome = QStringLiteral("https://home.example.test/");

// Titles come in the order of the tab list, so comparing the result checks order and count as well
// as names.
QStringList tabTitles()
{
    QStringList out;
    for (const auto& t : WebMiniTabMag::instance().tabs())
        out << t.title;
    return out;
}
QString activeTitle()
{
    // An empty string stands for "no active tab", so a comparison fails plainly instead of reading
    // through an empty result.
    const auto t = WebMiniTabMag::instance().activeTab();
    return t ? t->title : QString();
}
// Sets an environment variable for one test and puts the old value back, also when the
// test stops early.
class WebMiniScopedEnv {
public:
    // The old state is read in the initialisers, before the body overwrites it. Whether the
    // variable was set is kept apart from its value, because an unset variable and an empty one
    // both read as empty bytes.
    WebMiniScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~WebMiniScopedEnv()
    {
        // A variable that did not exist is removed rather than set to empty, since code that tests
        // for its presence would see a difference.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly after a later scope had changed
    // it.
    WebMiniScopedEnv(const WebMiniScopedEnv&) = delete;
    WebMiniScopedEnv& operator=(const WebMiniScopedEnv&) = delete;

private:
    // The pointer is stored, not the text, so the name must outlive this object; the tests pass
    // string literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Counts occurrences in the log text that is still pending. Callers take the count before and
// after a step and compare the difference, not the total.
int webMiniLogCount(const QString& text) { return int(corekit::LogUtils::pendingText().count(text)); }

// Stands in for the main window's handlers and counts the calls, so a test can tell which events
// were routed there and how often.
struct RecordingOps : app::WindowUtilDesktopOps {
    int closes = 0;
    int moved = 0;
    int resize = 0;
    int resized = 0;
    void myOnWindowClose() override { ++closes; }
    void myOnWindowMoved() override { ++moved; }
    void myOnWindowResize(app::WindowUtil&) override { ++resize; }
    void myOnWindowResized(app::WindowUtil&) override { ++resized; }
};

class WebMini : public ::testing::Test {
protected:
    testkit::ScopedTestDirs dirs;
    testsupport::RecordingWebBackend backend;
    // The Platform owns the fake; this pointer is borrowed and stays valid until TearDown replaces
    // the facility with null.
    FakeMultiViewWindows* views = nullptr;
    std::shared_ptr<app::DesktopWindowBridgeImpl> bridge;
    QStringList launched;
    // Tab icons: served from here by address, loopback addresses fetched for real, nothing
    // else leaves the machine.
    QStringList iconRequests;
    // An address that is missing here is answered as a failed load, which is how the tests get a
    // tab whose icon never arrives.
    QHash<QString, QByteArray> iconBytes;

    // Storage is ready before anything reads a saved frame, and the fake views are installed
    // before the event channel is bound to them. The bridge follows, because opening a window
    // needs its page factory.
    void SetUp() override
    {
        LocalStorageUtil::init(dirs.supportDir());
        LocalStorageUtil::setData(QStringLiteral("svc_home_page_url"), kHome.toStdString());
        auto fake = std::make_unique<FakeMultiViewWindows>();
        // The raw pointer has to be taken before the move; afterwards the local unique_ptr is
        // empty.
        views = fake.get();
        platform::Platform::instance().setMultiViews(std::move(fake));
        MyMiniWindowMag::ensureEventChannelBound();
        // The guard keeps its first binding, but each test installs a new fake. Without binding
        // again, later tests would raise events on a fake that has no handler.
        app::MultiWindowEventsGuard::rebindForTests();
        bridge = std::make_shared<app::DesktopWindowBridgeImpl>(); // installs the page factory
        // Addresses are recorded instead of opened, and true tells the caller that the launch
        // succeeded.
        app::UrlLauncher::install([this](const QString& url) {
            launched << url;
            return true;
        });
        app::MyCachedNetworkImage::setLoader(
            [this, fetch = app::MyCachedNetworkImage::loader()](const QUrl& url, QObject* context, std::function<void(bool, QByteArray)> done) {
                iconRequests << url.toString();
                if (url.host() == QLatin1String("127.0.0.1")) {
                    fetch(url, context, std::move(done));
                    return;
                }
                const auto it = iconBytes.constFind(url.toString());
                const bool ok = it != iconBytes.constEnd();
                // The answer comes on a later turn of the event loop, as a network reply would, so
                // the loading state can be seen. The bytes are copied into the lambda, and the
                // timer is dropped if the context object dies first.
                QTimer::singleShot(0, context, [ok, bytes = ok ? *it : QByteArray(), done = std::move(done)] { done(ok, bytes); });
            });
    }
    // The hooks and singletons outlive the fixture, so whatever a test installed or opened is
    // undone here. The loader and launcher lambdas capture this fixture and must not stay behind.
    void TearDown() override
    {
        app::MyCachedNetworkImage::setLoader({});
        app::UrlLauncher::install({});
        MyMiniWindowMag::instance().resetForTests();
        MyMiniWindowMag::instance().setPageFactory({});
        WebMiniTabMag::instance().reset();
        WebMiniWebController::instance().clearAll();
        // Objects released with deleteLater are destroyed now, while the fake views still exist.
        // Otherwise they would linger into the next test, after the facility they used had gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::Platform::instance().setMultiViews(nullptr);
        app::SkinMgr::setSkinIndex(0);
    }
    // Opens the window and adds its view; the view id.
    qint64 openShown(const QString& title, const QString& url)
    {
        // Opening merely requests a view. The window counts as open once addPending has delivered
        // it, so tests that need the stage in between make the two calls themselves.
        MyMiniWindowMag::instance().openWebMiniWindow(title, url);
        return views->addPending();
    }
    // Null when no web mini window is open or its page has another type. The pointer belongs to
    // the window, so it is fetched again after a close.
    app::WebMiniPage* page() const
    {
        auto* w = MyMiniWindowMag::instance().window(MiniWindowKind::webMini);
        return w ? qobject_cast<app::WebMiniPage*>(w->page()) : nullptr;
    }
};

} // namespace

// ---- tabs

TEST_F(WebMini, TabsOpenOnceByAddressAndTakeTheirTitleFromTheCallerOrTheAddress)
{
    auto& tabs = WebMiniTabMag::instance();
    // The address is trimmed before it is stored, so the third call, with the same address and no
    // spaces, finds this tab. It returns true, activates tab A and leaves its title alone.
    EXPECT_TRUE(tabs.openTab(QStringLiteral("A"), QStringLiteral("  https://a.test/x  ")));
    EXPECT_TRUE(tabs.openTab(QStringLiteral("other"), QStringLiteral("https://b.test/")));
    EXPECT_TRUE(tabs.openTab(QStringLiteral("A again"), QStringLiteral("https://a.test/x")));
    EXPECT_EQ(tabTitles(), (QStringList{"A", "other"}));
    EXPECT_EQ(activeTitle(), QStringLiteral("A"));
    EXPECT_EQ(tabs.tabs().front().url, QStringLiteral("https://a.test/x"));
    EXPECT_EQ(tabs.tabs().front().avatarUrl, QStringLiteral("https://a.test/favicon.ico"));
    EXPECT_TRUE(tabs.tabs().front().id.startsWith(QStringLiteral("wm_")));
    EXPECT_NE(tabs.tabs().front().id, tabs.tabs().back().id);

    // A blank title falls back to the address. With both empty the tab gets the generic title, and
    // it still counts as a tab.
    tabs.openTab(QStringLiteral("  "), QStringLiteral("https://c.test/"));
    tabs.openTab({}, {});
    EXPECT_EQ(tabTitles(), (QStringList{"A", "other", "https://c.test/", "新标签"}));
}

TEST_F(WebMini, OnlyWebAddressesOrAddressesWithoutASchemeBecomeTabs)
{
    // An address without a scheme is accepted, and so is an empty one. "host.test:8080/x" is the
    // awkward case: a URL parser may take the part before the colon for a scheme, yet it has to
    // open as host and port.
    struct Row {
        const char* url;
        bool opens;
    } rows[] = {
        {"https://a.test/", true}, {"http://a.test/", true},   {"a.b/c", true},           {"host.test:8080/x", true},
        {"", true},                {"file://h/x", false},      {"javascript:alert(1)", false}, {"otherapp://run", false},
    };
    for (const Row& r : rows) {
        // Each row starts from an empty list, so the expected size is 1 or 0 and does not depend
        // on earlier rows.
        WebMiniTabMag::instance().reset();
        EXPECT_EQ(WebMiniTabMag::instance().openTab(QStringLiteral("t"), QString::fromLatin1(r.url)), r.opens) << r.url;
        EXPECT_EQ(WebMiniTabMag::instance().tabs().size(), r.opens ? 1 : 0) << r.url;
    }
}

TEST_F(WebMini, ClosingATabActivatesTheOneBeforeAndTheLastGivesTheHomeTab)
{
    auto& tabs = WebMiniTabMag::instance();
    for (const char* n : {"A", "B", "C"})
        tabs.openTab(QString::fromLatin1(n), QStringLiteral("https://%1.test/").arg(QLatin1String(n)));
    // The id is looked up by the current position, which shifts after each close: index 0 is A at
    // first and B once A has gone.
    auto idOf = [&](int i) { return tabs.tabs().at(i).id; };
    tabs.closeTab(idOf(2));
    EXPECT_EQ(activeTitle(), QStringLiteral("B"));
    // The web controller keeps its own active id, and it must follow the tab list when a close
    // moves the selection.
    EXPECT_EQ(WebMiniWebController::instance().activeId(), tabs.activeTabId());
    // A is in the background, so closing it leaves the selection on B.
    tabs.closeTab(idOf(0));
    EXPECT_EQ(activeTitle(), QStringLiteral("B"));
    EXPECT_EQ(tabTitles(), QStringList{"B"});
    tabs.closeTab(QStringLiteral("wm_unknown"));
    EXPECT_EQ(tabTitles(), QStringList{"B"});
    // The list is not left empty: closing the last tab creates one at the stored home address.
    tabs.closeTab(idOf(0));
    ASSERT_EQ(tabs.tabs().size(), 1);
    EXPECT_EQ(activeTitle(), QStringLiteral("Quvio"));
    EXPECT_EQ(tabs.tabs().front().url, kHome);
}

TEST_F(WebMini, BlankTitlesNeverRenameATab)
{
    auto& tabs = WebMiniTabMag::instance();
    tabs.openTab(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    const QString id = tabs.tabs().front().id;
    // A page may report an empty title while it loads; the tab then keeps the name it has. Other
    // titles are trimmed, so " Page " becomes "Page".
    tabs.updateTabTitle(id, QStringLiteral("   "));
    EXPECT_EQ(activeTitle(), QStringLiteral("A"));
    tabs.updateTabTitle(id, QStringLiteral(" Page "));
    EXPECT_EQ(activeTitle(), QStringLiteral("Page"));
}

TEST(WebMiniIcons, IconAddressesComeFromThePageHost)
{
    qputenv("QUVIO_OWN_DOMAIN", "quvio.com");
    qputenv("QUVIO_ICON_URL", "https://own.test/icon.ico");
    // The icon address keeps the host and drops port, path, query and fragment. http stays http,
    // while ftp turns into https. The own domain matches itself and its subdomains in any letter
    // case, but "notquvio.com" merely ends in the same letters and is treated as a foreign host.
    struct Row {
        const char* page;
        const char* icon;
    } rows[] = {
        {"http://x.y:8080/p?q=1", "http://x.y/favicon.ico"},
        {"https://x.y/a#b", "https://x.y/favicon.ico"},
        {"ftp://x.y/f", "https://x.y/favicon.ico"},
        {"a.b/c", ""},
        {"not a url", ""},
        {"", ""},
        {"https://quvio.com/", "https://own.test/icon.ico"},
        {"https://VIP.Quvio.COM/x", "https://own.test/icon.ico"},
        {"https://notquvio.com/", "https://notquvio.com/favicon.ico"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(app::faviconUrlForPageUrl(QString::fromLatin1(r.page)), QString::fromLatin1(r.icon)) << r.page;
    // These variables belong to the whole process, and later tests would otherwise take the
    // own-domain branch.
    qunsetenv("QUVIO_OWN_DOMAIN");
    qunsetenv("QUVIO_ICON_URL");
}

// ---- saved frame

TEST_F(WebMini, SavedFramesAreLimitedWhenRead)
{
    // Sizes are raised to at least 400 by 300 and positions held within 100000 either way.
    // Coordinates are rounded, so 10.5 gives 11 and 10.4 gives 10. A value of the wrong type falls
    // back to its default one field at a time.
    struct Row {
        const char* name;
        const char* stored; // "" = nothing saved
        int x, y;
        double w, h;
        bool pinned;
    } rows[] = {
        {"nothing saved", "", 20, 20, 770, 550, false},
        {"too small", R"({"left":5,"top":6,"width":100,"height":50})", 5, 6, 400, 300, false},
        {"far away", R"({"left":250000.4,"top":-250000.6,"width":800,"height":600})", 100000, -100000, 800, 600, false},
        {"rounded", R"({"left":10.5,"top":10.4,"width":800,"height":600,"pinned":true})", 11, 10, 800, 600, true},
        {"wrong types", R"({"left":"a","width":"b","pinned":"yes"})", 20, 20, 770, 550, false},
    };
    for (const Row& r : rows) {
        // With nothing to store the key is removed, so the row does not read what an earlier row
        // left behind.
        if (*r.stored)
            LocalStorageUtil::setData(QString::fromUtf8(WebMiniWindowBounds::kKey), ordered_json::parse(r.stored));
        else
            LocalStorageUtil::remove(QString::fromUtf8(WebMiniWindowBounds::kKey));
        const WebMiniWindowBounds b = WebMiniWindowBounds::load();
        EXPECT_EQ(b.x(), r.x) << r.name;
        EXPECT_EQ(b.y(), r.y) << r.name;
        EXPECT_EQ(b.width, r.w) << r.name;
        EXPECT_EQ(b.height, r.h) << r.name;
        EXPECT_EQ(b.pinned, r.pinned) << r.name;
    }
}

TEST_F(WebMini, TheFrameIsSavedInLogicalPixelsNeverWhileMaximisedAndKeepsThePin)
{
    // The pin is written before any frame exists, so the later frame write has something it could
    // lose.
    WebMiniWindowBounds::persistPinned(true);
    const qint64 id = openShown(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    auto& rec = views->records[id];
    // Physical pixels are divided by the scale: 100, 60, 1540 and 1100 at scale 2 become 50, 30,
    // 770 and 550.
    rec.framePhysical = QRectF(100, 60, 1540, 1100);
    rec.scale = 2;
    // Counted from here: the log keeps the lines of earlier runs in this process.
    const QString savedLine = QStringLiteral("[WebMiniBounds] 已落盘(逻辑) left: 50, top: 30, width: 770, height: 550 scale=2 "
                                             "reason=mini_window_moved windowId=%1")
                                  .arg(id);
    const QString skippedLine = QStringLiteral("[WebMiniBounds] 跳过落盘(当前最大化) windowId=%1 reason=mini_window_resized").arg(id);
    const int savedBefore = webMiniLogCount(savedLine);
    const int skippedBefore = webMiniLogCount(skippedLine);
    views->raise(id, QStringLiteral("windowMoved"));
    ordered_json saved = LocalStorageUtil::getData(QString::fromUtf8(WebMiniWindowBounds::kKey));
    EXPECT_EQ(saved.value("left", 0.0), 50);
    EXPECT_EQ(saved.value("top", 0.0), 30);
    EXPECT_EQ(saved.value("width", 0.0), 770);
    EXPECT_EQ(saved.value("height", 0.0), 550);
    // The default is false, so a pin lost in the frame write would show up here.
    EXPECT_EQ(saved.value("pinned", false), true);
    EXPECT_EQ(webMiniLogCount(savedLine), savedBefore + 1);

    // The maximised frame would come out 1500 wide (3000 / 2). The stored width must stay at 770,
    // so that the next opening gets the normal size back.
    rec.zoomed = true;
    rec.framePhysical = QRectF(0, 0, 3000, 2000);
    views->raise(id, QStringLiteral("windowResized"));
    EXPECT_EQ(LocalStorageUtil::getData(QString::fromUtf8(WebMiniWindowBounds::kKey)).value("width", 0.0), 770);
    EXPECT_EQ(webMiniLogCount(skippedLine), skippedBefore + 1);

    // A frame below the minimum is stored at the minimum; the pin write keeps the frame.
    rec.zoomed = false;
    // At scale 1 the frame is 100 by 50 and is raised to 400 by 300, while its position is stored
    // as it is.
    rec.scale = 1;
    rec.framePhysical = QRectF(1, 2, 100, 50);
    views->raise(id, QStringLiteral("windowResized"));
    WebMiniWindowBounds::persistPinned(false);
    saved = LocalStorageUtil::getData(QString::fromUtf8(WebMiniWindowBounds::kKey));
    EXPECT_EQ(saved.value("width", 0.0), 400);
    EXPECT_EQ(saved.value("height", 0.0), 300);
    EXPECT_EQ(saved.value("left", 0.0), 1);
    // The default is true here, so a missing pin would fail the check instead of passing for "not
    // pinned".
    EXPECT_EQ(saved.value("pinned", true), false);
}

TEST_F(WebMini, AViewThatIsNotRegisteredSavesNothing)
{
    openShown(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    // No view was given the id 99. The open window's own frame must not be saved in answer to
    // another view's event.
    views->raise(99, QStringLiteral("windowMoved"));
    views->raise(99, QStringLiteral("windowResized"));
    EXPECT_FALSE(LocalStorageUtil::store().contains(QString::fromUtf8(WebMiniWindowBounds::kKey)));
    // The news mini kind has its own store; no window of it exists, so nothing is saved there.
    app::NewsMiniWindowBounds::persistNewsMiniBounds(QStringLiteral("x"));
    EXPECT_FALSE(LocalStorageUtil::store().contains(QString::fromUtf8(app::NewsMiniWindowBounds::kKey)));
}

// ---- manager

TEST_F(WebMini, TheFirstPageOpensTheWindowAtTheSavedFrameAndLaterPagesOnlyAddTabs)
{
    auto& mag = MyMiniWindowMag::instance();
    const QString restored = QStringLiteral("[WebMiniBounds] 读本地恢复  left: 20, top: 20, width: 770, height: 550 ");
    const int restoredBefore = webMiniLogCount(restored);
    mag.openWebMiniWindow(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    // The view has been requested but not added, and the manager does not call the window open at
    // this stage.
    EXPECT_FALSE(mag.isOpen());
    // A second page before the view exists joins the pending window.
    mag.openWebMiniWindow(QStringLiteral("B"), QStringLiteral("https://b.test/"));
    // The second page found a request under way, so it added a tab and asked for no second view.
    ASSERT_EQ(views->creates.size(), 1);
    const auto& req = views->creates.front();
    EXPECT_EQ(req.title, QStringLiteral("web迷你窗"));
    EXPECT_EQ(QRect(req.x, req.y, int(req.width), int(req.height)), QRect(20, 20, 770, 550));
    EXPECT_EQ(webMiniLogCount(restored), restoredBefore + 1);
    const qint64 id = views->addPending();
    EXPECT_TRUE(mag.isOpen());
    EXPECT_EQ(mag.getViewId(MiniWindowKind::webMini), id);
    EXPECT_FALSE(mag.getViewId(MiniWindowKind::newsMini));
    ASSERT_NE(page(), nullptr);
    // Both tabs were added before the page existed, so the page has to build panels for tabs
    // already in the list, not just for those that come later.
    EXPECT_EQ(page()->body()->panelCount(), 2);

    // The address matches tab A, so the existing window is raised, that tab is activated and the
    // new title "A2" is ignored.
    mag.openWebMiniWindow(QStringLiteral("A2"), QStringLiteral("https://a.test/"));
    EXPECT_EQ(views->creates.size(), 1);
    EXPECT_EQ(views->records[id].raises, 1);
    EXPECT_EQ(tabTitles(), (QStringList{"A", "B"}));
    EXPECT_EQ(activeTitle(), QStringLiteral("A"));
    EXPECT_FALSE(views->records[id].onTop);
}

TEST_F(WebMini, ASavedPinPutsTheNewViewOnTop)
{
    // The pin is read when the view is created, so it has to be stored before the window opens.
    WebMiniWindowBounds::persistPinned(true);
    const qint64 id = openShown(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    EXPECT_TRUE(views->records[id].onTop);
    EXPECT_TRUE(page()->bar()->pinned());
}

TEST_F(WebMini, ASchemeThatIsNotWebOpensNoWindow)
{
    // The tab list refuses the address, and that has to stop the window too; otherwise an empty
    // window would appear.
    MyMiniWindowMag::instance().openWebMiniWindow(QStringLiteral("x"), QStringLiteral("file:///etc/passwd"));
    EXPECT_TRUE(views->creates.isEmpty());
    EXPECT_TRUE(WebMiniTabMag::instance().tabs().isEmpty());
}

TEST_F(WebMini, ClosingTheMiniWindowForgetsItsTabsAndTheNextOpenStartsWithOne)
{
    auto& mag = MyMiniWindowMag::instance();
    const qint64 id = openShown(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    mag.openWebMiniWindow(QStringLiteral("B"), QStringLiteral("https://b.test/"));
    // The pages' controllers register some turns after their tabs open. Waiting for both makes
    // sure there is something for the close to clear.
    QTRY_COMPARE(WebMiniWebController::instance().count(), 2);
    // Calling the signal directly acts as a click. The close must empty the tab list and the
    // controllers along with the view, or the next window would come up with the old pages.
    page()->bar()->button(QStringLiteral("close"))->clicked();
    EXPECT_TRUE(views->records[id].closed);
    EXPECT_FALSE(mag.isOpen());
    EXPECT_TRUE(WebMiniTabMag::instance().tabs().isEmpty());
    EXPECT_EQ(WebMiniWebController::instance().count(), 0);

    const qint64 next = openShown(QStringLiteral("C"), QStringLiteral("https://c.test/"));
    // The reopened window gets a new view id, so an event still carrying the old id cannot be
    // taken for it.
    EXPECT_NE(next, id);
    EXPECT_EQ(tabTitles(), QStringList{"C"});
    EXPECT_EQ(views->creates.size(), 2);
}

TEST_F(WebMini, TheMainWindowsEventsTakeTheMainWindowsRoad)
{
    auto ops = std::make_shared<RecordingOps>();
    app::registerWindowUtilDesktopOps(ops);
    const qint64 id = openShown(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    // Id 0 is the main window. Of these seven events just three reach its handlers;
    // windowShouldClose in particular must not count as a close.
    for (const char* e : {"windowShouldClose", "windowMoveStart", "windowMove", "windowMoved", "windowResize", "windowResized", "other"})
        views->raise(0, QString::fromLatin1(e));
    EXPECT_EQ(ops->moved, 1);
    EXPECT_EQ(ops->resize, 1);
    EXPECT_EQ(ops->resized, 1);
    EXPECT_EQ(ops->closes, 0);
    EXPECT_FALSE(LocalStorageUtil::store().contains(QString::fromUtf8(WebMiniWindowBounds::kKey)));
    // Closing the main window through this channel leaves the mini window registered under its own
    // id.
    views->raise(0, QStringLiteral("close"));
    EXPECT_EQ(ops->closes, 1);
    EXPECT_TRUE(MyMiniWindowMag::instance().isOpen());
    EXPECT_EQ(MyMiniWindowMag::instance().getViewId(MiniWindowKind::webMini), id);
    // The registration is global, so it is withdrawn before later tests raise main-window events.
    app::registerWindowUtilDesktopOps(nullptr);
}

TEST_F(WebMini, ASecondBindingKeepsTheFirstHandler)
{
    int other = 0;
    // SetUp has already bound a handler, so this one must be ignored. The count of handler
    // installations is read afterwards, to show that the manager's own repeated call installs
    // nothing either.
    app::MultiWindowEventsGuard::ensureBound([&other](qint64, const QString&, const QVariant&) { ++other; });
    const int sets = views->handlerSets;
    MyMiniWindowMag::ensureEventChannelBound();
    EXPECT_EQ(views->handlerSets, sets);
    const qint64 id = openShown(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    views->raise(id, QStringLiteral("close"));
    EXPECT_EQ(other, 0);
    EXPECT_FALSE(MyMiniWindowMag::instance().isOpen());
}

// ---- bar and strip

TEST_F(WebMini, TabsShareTheStripWithinTheirWidthsAndTheWheelScrollsTheRow)
{
    app::WebMiniCardTabs strip;
    strip.resize(1000, 38);
    auto& tabs = WebMiniTabMag::instance();
    tabs.openTab(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    tabs.openTab(QStringLiteral("B"), QStringLiteral("https://b.test/"));
    // Two tabs could each have nearly 500 pixels, but the width stops at 220, so nothing needs
    // scrolling.
    EXPECT_EQ(strip.tabWidth(), 220);
    EXPECT_EQ(strip.maxScroll(), 0);
    for (int i = 2; i < 10; ++i)
        tabs.openTab(QString::number(i), QStringLiteral("https://t%1.test/").arg(i));
    // An even share would be (1000 - 54) / 10, about 95 pixels, so the lower limit of 160 applies.
    // Ten tabs and nine gaps of 6 take 1654 pixels, which leaves 654 to scroll.
    EXPECT_EQ(strip.tabWidth(), 160);
    EXPECT_EQ(strip.maxScroll(), 10 * 160 + 9 * 6 - 1000);
    // The last tab became active: the row runs to it.
    strip.finishScroll();
    EXPECT_EQ(strip.scrollOffset(), strip.maxScroll());
    EXPECT_GE(strip.tabRect(9).left(), 0);
    EXPECT_LE(strip.tabRect(9).right(), 1000);

    // The event carries its distance in the angle delta, as a mouse wheel does, and sendEvent
    // delivers it at once, so the offset can be read on the next line.
    auto wheel = [&strip](int dy) {
        QWheelEvent e(QPointF(10, 10), strip.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&strip, &e);
    };
    // A delta of -120 takes 36 off the offset, 0.3 pixels for each unit: 654 becomes 618. The huge
    // delta after it shows that the offset stops at 0.
    wheel(-120);
    EXPECT_DOUBLE_EQ(strip.scrollOffset(), strip.maxScroll() - 36);
    wheel(-100000);
    EXPECT_EQ(strip.scrollOffset(), 0);

    // Selecting the middle tab scrolls to position × (width + 6) − 0.35 × visible.
    tabs.selectTab(tabs.tabs().at(5).id);
    strip.finishScroll();
    // 5 × 166 is 830, less 350 gives 480. That lies between 0 and the limit of 654, so no clamping
    // hides the formula.
    EXPECT_DOUBLE_EQ(strip.scrollOffset(), 5 * 166 - 350);
}

TEST_F(WebMini, EachTabLoadsItsPagesIconOrTheOwnOneAndDrawsTheBuiltInUntilThen)
{
    const WebMiniScopedEnv domain("QUVIO_OWN_DOMAIN", "quvio.com");
    const WebMiniScopedEnv ownIcon("QUVIO_ICON_URL", "https://own.test/icon.ico");
    const QByteArray icon = sim::WebPagesService::favicon();
    iconBytes.insert(QStringLiteral("https://a.test/favicon.ico"), icon);
    iconBytes.insert(QStringLiteral("https://own.test/icon.ico"), icon);
    // The own icon serves the own domain and also the page without a scheme, whose host gives no
    // icon address. The last address has no bytes registered, so its load fails.
    struct Row {
        const char* name;
        const char* page;
        const char* requested;
        bool shown;
    } rows[] = {
        {"pageHost", "https://a.test/p?q=1", "https://a.test/favicon.ico", true},
        {"ownDomain", "https://www.quvio.com/x", "https://own.test/icon.ico", true},
        {"noScheme", "a.b/c", "https://own.test/icon.ico", true},
        {"failing", "https://down.test/", "https://down.test/favicon.ico", false},
    };
    app::WebMiniCardTabs strip;
    strip.resize(1000, 38);
    // A child widget reports itself visible only when its parent is shown, so the checks on
    // isVisible below need the strip on screen.
    strip.show();
    auto& tabs = WebMiniTabMag::instance();
    // Tabs are opened in row order, so index i means the same row, tab and rectangle in the loop
    // below.
    for (const Row& r : rows)
        tabs.openTab(QString::fromLatin1(r.name), QString::fromLatin1(r.page));
    ASSERT_EQ(strip.tabCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const Row& r = rows[i];
        app::MyCachedNetworkImage* image = strip.iconOf(tabs.tabs().at(i).id);
        ASSERT_NE(image, nullptr) << r.name;
        EXPECT_EQ(image->url(), QString::fromLatin1(r.requested)) << r.name;
        // The state leaves Loading on success and on failure alike, so one wait serves both kinds
        // of row.
        QTRY_VERIFY2(image->state() != app::MyCachedNetworkImage::State::Loading, r.name);
        // After a failure the image widget stays hidden, and what the strip paints beneath it
        // remains in view.
        EXPECT_EQ(image->isVisible(), r.shown) << r.name;
        EXPECT_EQ(image->size(), QSize(16, 16)) << r.name;
        // The icon starts 8 pixels inside the tab. It is centred in the height of 38: (38 - 16) /
        // 2 = 11.
        EXPECT_EQ(image->pos(), QPoint(qRound(strip.tabRect(i).left() + 8), 11)) << r.name;
        EXPECT_TRUE(image->testAttribute(Qt::WA_TransparentForMouseEvents)) << r.name << ": taps reach the tab";
    }
    // Two tabs use the same own address and still ask separately, so four tabs make four requests.
    EXPECT_EQ(iconRequests.size(), 4) << "one request a tab";
    const QImage shot = testkit::grabSnapshot(&strip, QStringLiteral("web_mini_tab_icons"));
    // The loaded icon's light centre and blue ring; the failing tab keeps the built-in icon.
    const QPointF c0(strip.tabRect(0).left() + 16, strip.tabRect(0).center().y());
    EXPECT_EQ(QColor(shot.pixel((c0 * shot.devicePixelRatio()).toPoint())), QColor(0xf4, 0xf4, 0xf4));
    EXPECT_EQ(QColor(shot.pixel(((c0 + QPointF(-5.5, 0)) * shot.devicePixelRatio()).toPoint())), QColor(0x3d, 0x7b, 0xd9));
    const QPointF c3(strip.tabRect(3).left() + 16, strip.tabRect(3).center().y());
    EXPECT_NE(QColor(shot.pixel((c3 * shot.devicePixelRatio()).toPoint())), QColor(0xf4, 0xf4, 0xf4));

    // The icons follow the tabs: the row scrolls them and a closed tab's icon goes.
    QPointer<app::MyCachedNetworkImage> first = strip.iconOf(tabs.tabs().at(0).id);
    // Six more tabs make ten, which overflow the strip at their least width, and the newly active
    // last tab scrolls the row away from the first.
    for (int i = 0; i < 6; ++i)
        tabs.openTab(QString::number(i), QStringLiteral("https://more%1.test/").arg(i));
    strip.finishScroll();
    ASSERT_GT(strip.scrollOffset(), 0);
    EXPECT_EQ(first->x(), qRound(strip.tabRect(0).left() + 8));
    tabs.closeTab(tabs.tabs().at(0).id);
    // The pointer clears itself when its object is destroyed, so this shows that the icon widget
    // is gone as soon as the tab closes, without waiting for the event loop.
    EXPECT_TRUE(first.isNull());
    // Four requests from before and six for the new tabs make ten. Rebuilding the remaining icons
    // after the close would raise the count.
    EXPECT_EQ(iconRequests.size(), 10) << "tabs that stay keep their icon";
}

TEST_F(WebMini, ATabOfASimulatorPageShowsTheSimulatorsIcon)
{
    // As the simulator's ports file sets it: its host is the service's own.
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    // The simulator runs on the loopback address, so naming that as the own domain sends its pages
    // down the own-icon branch. The icon address carries the server's port, which one derived from
    // the page host would lose.
    const WebMiniScopedEnv domain("QUVIO_OWN_DOMAIN", "127.0.0.1");
    const WebMiniScopedEnv ownIcon("QUVIO_ICON_URL", (server.httpBase() + QStringLiteral("/favicon.ico")).toUtf8());
    app::WebMiniCardTabs strip;
    strip.resize(600, 38);
    strip.show();
    WebMiniTabMag::instance().openTab(QStringLiteral("重要事件"), server.httpBase() + QStringLiteral("/topic/quvio_important_news.html"));
    app::MyCachedNetworkImage* image = strip.iconOf(WebMiniTabMag::instance().tabs().front().id);
    ASSERT_NE(image, nullptr);
    // The fixture passes loopback addresses to the real loader, so this is a true HTTP fetch and
    // is given longer than the default wait.
    QTRY_COMPARE_WITH_TIMEOUT(image->state(), app::MyCachedNetworkImage::State::Loaded, 10000);
    EXPECT_EQ(server.webPages().faviconGets, 1);
    EXPECT_TRUE(image->isVisible());
    const QImage shot = testkit::grabSnapshot(&strip, QStringLiteral("web_mini_tab_sim_icon"));
    const QPointF centre(strip.tabRect(0).left() + 16, strip.tabRect(0).center().y());
    EXPECT_EQ(QColor(shot.pixel((centre * shot.devicePixelRatio()).toPoint())), QColor(0xf4, 0xf4, 0xf4));
}

TEST_F(WebMini, TheBarPinsMaximisesAndTitlesTheWindow)
{
    const qint64 id = openShown(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    // The second page leaves B active and A in the background, which the title checks at the end
    // rely on.
    MyMiniWindowMag::instance().openWebMiniWindow(QStringLiteral("B"), QStringLiteral("https://b.test/"));
    app::WebMiniBar* bar = page()->bar();
    EXPECT_EQ(bar->height(), 38);

    // One click has to change three things together: the view's level, the stored pin and the
    // button's icon. The second click takes the view and the icon back.
    bar->button(QStringLiteral("pin"))->clicked();
    EXPECT_TRUE(views->records[id].onTop);
    EXPECT_EQ(LocalStorageUtil::getData(QString::fromUtf8(WebMiniWindowBounds::kKey)).value("pinned", false), true);
    EXPECT_TRUE(bar->button(QStringLiteral("pin"))->icon().endsWith(QStringLiteral("pinned.svg")));
    bar->button(QStringLiteral("pin"))->clicked();
    EXPECT_FALSE(views->records[id].onTop);
    EXPECT_TRUE(bar->button(QStringLiteral("pin"))->icon().endsWith(QStringLiteral("pin.svg")));

    bar->button(QStringLiteral("maximize"))->clicked();
    EXPECT_TRUE(views->records[id].zoomed);
    // The view is zoomed at once, but the button still shows its old icon. The bar learns the new
    // state later, hence the wait on the next line.
    EXPECT_TRUE(bar->button(QStringLiteral("maximize"))->icon().endsWith(QStringLiteral("maximize.svg")));
    QTRY_VERIFY(bar->button(QStringLiteral("maximize"))->icon().endsWith(QStringLiteral("restore.svg")));
    bar->button(QStringLiteral("maximize"))->clicked();
    EXPECT_FALSE(views->records[id].zoomed);
    QTRY_VERIFY(bar->button(QStringLiteral("maximize"))->icon().endsWith(QStringLiteral("maximize.svg")));

    bar->button(QStringLiteral("minimize"))->clicked();
    EXPECT_TRUE(views->records[id].minimized);

    // A background tab's page title renames the tab, not the window; selecting it does.
    const QString first = WebMiniTabMag::instance().tabs().front().id;
    // A known title is put on the window first, so an unwanted rename by the background tab could
    // be seen.
    views->records[id].title = QStringLiteral("web迷你窗");
    WebMiniTabMag::instance().updateTabTitle(first, QStringLiteral("Page A"));
    EXPECT_EQ(views->records[id].title, QStringLiteral("web迷你窗"));
    // The signal is emitted as the strip would do it, so the path from the bar's tabs to the tab
    // list and on to the window title is covered.
    emit bar->tabs()->selectRequested(first);
    EXPECT_EQ(activeTitle(), QStringLiteral("Page A"));
    EXPECT_EQ(views->records[id].title, QStringLiteral("Page A"));
}

TEST_F(WebMini, TheBrowserButtonHandsOnlyWebAddressesToTheSystem)
{
    // An address without a scheme gets https in front, while complete web addresses pass
    // unchanged. The empty address does open a tab, but the button then has nothing to hand over.
    struct Row {
        const char* url;
        const char* launched; // "" = nothing
    } rows[] = {
        {"a.b/c", "https://a.b/c"},
        {"https://x.test/p?q=1", "https://x.test/p?q=1"},
        {"http://x.test/", "http://x.test/"},
        {"", ""},
    };
    for (const Row& r : rows) {
        launched.clear();
        MyMiniWindowMag::instance().resetForTests();
        WebMiniTabMag::instance().reset();
        WebMiniTabMag::instance().openTab(QStringLiteral("t"), QString::fromLatin1(r.url));
        // The bar is built on its own, without a window, and takes the address from the shared tab
        // list.
        app::WebMiniBar bar;
        bar.button(QStringLiteral("browser"))->clicked();
        QTest::qWait(5); // the launcher runs on the next turn
        EXPECT_EQ(launched, *r.launched ? QStringList{QString::fromLatin1(r.launched)} : QStringList{}) << r.url;
    }
}

TEST_F(WebMini, ABrowserAddressOfAnotherSchemeGoesNowhere)
{
    // Such tabs are refused when opened; a tab list that holds one anyway still sends nothing.
    for (const char* url : {"javascript:x", "file://h/x"}) {
        launched.clear();
        WebMiniTabMag::instance().reset();
        app::WebMiniBar bar;
        WebMiniTabMag::instance().openTab(QStringLiteral("t"), QStringLiteral("https://ok.test/"));
        // Stand-in for an item whose address was not checked on the way in.
        const_cast<app::WebMiniTabItem&>(WebMiniTabMag::instance().tabs().front()).url = QString::fromLatin1(url);
        bar.openInBrowser();
        // The launcher runs on a later turn, so checking at once would pass even if an address had
        // been handed on.
        QTest::qWait(5);
        EXPECT_TRUE(launched.isEmpty()) << url;
    }
}

// ---- body and dark mode

TEST_F(WebMini, DarkModeReachesEveryReadyPageOnlyWhileTheWindowIsOpen)
{
    // Collects the second argument of each recorded executeJavaScript call, the script text. It
    // reads the record afresh each time, so it can be used inside a wait.
    auto scripts = [this] {
        QStringList out;
        for (const QVariant& a : backend.argsOf(QStringLiteral("executeJavaScript")))
            out << a.toList().value(1).toString();
        return out;
    };
    bridge->syncWebMiniDarkMode(true);
    EXPECT_TRUE(scripts().isEmpty());

    openShown(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    MyMiniWindowMag::instance().openWebMiniWindow(QStringLiteral("B"), QStringLiteral("https://b.test/"));
    auto* body = page()->body();
    const auto& tabs = WebMiniTabMag::instance().tabs();
    // Scripts go only to browsers that exist, and these are made some turns after their tabs open,
    // so both must be ready before the push.
    QTRY_VERIFY(body->panel(tabs[0].id)->controller()->isCreated());
    QTRY_VERIFY(body->panel(tabs[1].id)->controller()->isCreated());
    EXPECT_FALSE(body->panel(tabs[0].id)->options().vipAuth);
    QTest::qWait(30);
    // A third page whose browser is still being made is skipped.
    backend.holdCreate = true;
    MyMiniWindowMag::instance().openWebMiniWindow(QStringLiteral("C"), QStringLiteral("https://c.test/"));
    // The third page is registered although its browser is still held back, so the push has to
    // look at readiness and not just at the list of pages.
    QTRY_COMPARE(WebMiniWebController::instance().count(), 3);
    // Calls made while the pages opened are dropped, so the count below covers the push alone.
    backend.calls.clear();

    bridge->syncWebMiniDarkMode(true);
    QTRY_COMPARE(scripts().size(), 2);
    // Reaching two scripts does not rule out a third that comes late; the extra wait gives it time
    // to show.
    QTest::qWait(30);
    const QStringList sent = scripts();
    EXPECT_EQ(sent.size(), 2);
    for (const QString& s : sent) {
        EXPECT_TRUE(s.contains(QStringLiteral("window.webBridge.setDark(true)"))) << s.toStdString();
        // The script must carry its own try, as a page need not have the bridge object it calls.
        EXPECT_TRUE(s.contains(QStringLiteral("try"))) << s.toStdString();
    }
    // The held creation is let go, so that it is not left pending when the fixture tears down.
    backend.releaseCreate();
}

TEST_F(WebMini, OnlyTheActiveTabsBrowserShowsAndClosedTabsLoseTheirs)
{
    openShown(QStringLiteral("A"), QStringLiteral("https://a.test/"));
    auto* body = page()->body();
    EXPECT_FALSE(body->showsEmptyText());
    MyMiniWindowMag::instance().openWebMiniWindow(QStringLiteral("B"), QStringLiteral("https://b.test/"));
    const QString a = WebMiniTabMag::instance().tabs().at(0).id;
    const QString b = WebMiniTabMag::instance().tabs().at(1).id;
    webpane::WebViewPanel* panelA = body->panel(a);
    // Background tabs keep their panel and are merely marked as not visible.
    EXPECT_FALSE(panelA->options().visible);
    EXPECT_TRUE(body->panel(b)->options().visible);
    WebMiniTabMag::instance().selectTab(a);
    // Comparing pointers shows that switching tabs reuses the panel; a new one would load the page
    // again and lose its state.
    EXPECT_EQ(body->panel(a), panelA);
    WebMiniTabMag::instance().closeTab(b);
    EXPECT_EQ(body->panelCount(), 1);
    EXPECT_EQ(body->panel(a), panelA);
}

// ---- snapshots

TEST_F(WebMini, SnapshotsOfTheWindowInBothSkins)
{
    for (int skin : {0, 1}) {
        app::SkinMgr::setSkinIndex(skin);
        const QString suffix = skin ? QStringLiteral("_dark") : QStringLiteral("_light");
        // These counts cover the empty page, a single tab, two tabs and a strip that has to
        // scroll.
        for (int count : {0, 1, 2, 10}) {
            // The page reads shared singletons, so each picture starts from cleared ones and does
            // not depend on the picture before.
            MyMiniWindowMag::instance().resetForTests();
            WebMiniTabMag::instance().reset();
            WebMiniWebController::instance().clearAll();
            backend.holdCreate = true; // pages stay on their placeholder: no engine here
            app::WebMiniPage page;
            page.resize(770, 550);
            for (int i = 0; i < count; ++i)
                WebMiniTabMag::instance().openTab(QStringLiteral("页面标题 %1").arg(i + 1), QStringLiteral("https://p%1.test/").arg(i));
            // The last but one tab is selected: index 0 of two, index 8 of ten. With ten tabs this
            // leaves the last one inactive, so it can show the hovered look.
            if (count >= 2)
                WebMiniTabMag::instance().selectTab(WebMiniTabMag::instance().tabs().at(count - 2).id);
            page.show();
            QTest::qWait(20);
            page.bar()->tabs()->finishScroll();
            if (count == 10) {
                // The pointer rests on the last tab: the hovered look.
                QTest::mouseMove(page.bar()->tabs(), page.bar()->tabs()->tabRect(9).center().toPoint());
            }
            const QImage shot = testkit::grabSnapshot(&page, QStringLiteral("web_mini_%1_tabs%2").arg(count).arg(suffix));
            ASSERT_EQ(shot.size() / shot.devicePixelRatio(), QSize(770, 550));
            // The sampled area starts below the bar and should be filled with the skin's surface
            // colour, which catches a body that does not follow the skin.
            EXPECT_TRUE(testkit::hasGround(shot, app::SkinMgr::palette().surface, QRect(0, 100, 770, 400)));
            // A one-pixel outline sets the frameless window off from what lies behind it.
            const qreal dpr = shot.devicePixelRatio();
            // The outline colour is blended over the surface first, because what reaches the
            // screen is the mixture. The comparison allows each channel to differ by 2 for
            // rounding.
            const QColor outline = app::SkinMgr::blendOver(app::SkinMgr::palette().outLine, app::SkinMgr::palette().surface);
            auto isOutline = [&](int x, int y) {
                const QColor c(shot.pixel(int(x * dpr), int(y * dpr)));
                return std::abs(c.red() - outline.red()) <= 2 && std::abs(c.green() - outline.green()) <= 2
                    && std::abs(c.blue() - outline.blue()) <= 2;
            };
            // The samples lie on the left, right and bottom edges of the 770 by 550 page; the one
            // at x = 2 must already be past the line.
            EXPECT_TRUE(isOutline(0, 300));
            EXPECT_TRUE(isOutline(769, 300));
            EXPECT_TRUE(isOutline(300, 549));
            EXPECT_FALSE(isOutline(2, 300)) << "one pixel wide";
            EXPECT_TRUE(testkit::readsOn(shot, QRect(0, 0, 770, 38)));
            EXPECT_EQ(page.body()->showsEmptyText(), count == 0);
            EXPECT_EQ(page.bar()->tabs()->tabCount(), count);
            if (count == 10) {
                EXPECT_GT(page.bar()->tabs()->scrollOffset(), 0);
            }
            page.hide();
            // The held browser creations are let go while the page is still alive, since it is
            // destroyed at the end of this round.
            backend.releaseCreate();
            backend.holdCreate = false;
        }
    }
}

TEST_F(WebMini, SnapshotsOfThePinAndMaximiseStates)
{
    for (int skin : {0, 1}) {
        app::SkinMgr::setSkinIndex(skin);
        const qint64 id = openShown(QStringLiteral("页面"), QStringLiteral("https://a.test/"));
        app::WebMiniBar* bar = page()->bar();
        page()->resize(770, 550);
        bar->togglePin();
        bar->toggleMaximize();
        // The bar's zoomed state follows the view with a delay, and a picture taken earlier would
        // still show the old icon.
        QTRY_VERIFY(bar->zoomed());
        const QImage on = testkit::grabSnapshot(bar, QStringLiteral("web_mini_bar_pinned_zoomed_%1").arg(skin ? "dark" : "light"));
        bar->togglePin();
        bar->toggleMaximize();
        QTRY_VERIFY(!bar->zoomed());
        const QImage off = testkit::grabSnapshot(bar, QStringLiteral("web_mini_bar_plain_%1").arg(skin ? "dark" : "light"));
        EXPECT_NE(on, off);
        EXPECT_EQ(on.height() / on.devicePixelRatio(), 38);
        // The close event ends this window, so the next skin opens a fresh one instead of adding a
        // tab to it.
        views->raise(id, QStringLiteral("close"));
    }
}

// ---- the desktop view backend

TEST(LocalMultiViews, MovesSettleIntoOneMovedEventAndACloseIsReportedOnce)
{
    // A local Platform with fake window management keeps this test apart from the shared instance
    // that the fixture uses.
    platform::Platform p;
    p.setWindows(std::make_unique<platform::fake::FakeWindowManager>());
    auto views = platform::desktop::makeMultiViewWindows(p);
    QStringList events;
    // Each event is stored as "id name", for example "1 windowMoved", so counting a string checks
    // the view and the event together.
    views->setEventHandler([&events](qint64 id, const QString& e, const QVariant&) { events << QStringLiteral("%1 %2").arg(id).arg(e); });
    QObject context;
    qint64 added = 0;
    views->createView({QStringLiteral("web迷你窗"), 20, 20, 770, 550, nullptr}, &context, [&added](qint64 id) { added = id; });
    QTRY_COMPARE(added, 1);
    QWidget* view = views->view(1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("web迷你窗"));
    PASS_TIMERS_OF(300); // the new view's own move reports have passed
    events.clear();
    view->move(40, 40);
    view->move(60, 60);
    QCoreApplication::processEvents();
    // Each move is reported at once, while the settled event waits until the moves have stopped.
    EXPECT_EQ(events.count(QStringLiteral("1 windowMove")), 2);
    EXPECT_EQ(events.count(QStringLiteral("1 windowMoved")), 0);
    QTRY_COMPARE(events.count(QStringLiteral("1 windowMoved")), 1);
    // One settled event has arrived; a timer started separately for each move would deliver its
    // second one during this wait.
    PASS_TIMERS_OF(250);
    EXPECT_EQ(events.count(QStringLiteral("1 windowMoved")), 1);
    EXPECT_TRUE(views->close(1));
    EXPECT_EQ(events.count(QStringLiteral("1 close")), 1);
    // The view can no longer be found right after the close, even if its widget is destroyed
    // later.
    EXPECT_EQ(views->view(1), nullptr);
    // Pending deletions run here, while the backend and the platform that the widgets belong to
    // are still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(LocalMultiViews, AWebMiniViewCannotShrinkBelowTheLeastSavedFrame)
{
    // A smaller window would be saved and then open larger than it was left.
    platform::Platform p;
    p.setWindows(std::make_unique<platform::fake::FakeWindowManager>());
    auto views = platform::desktop::makeMultiViewWindows(p);
    QObject context;
    qint64 added = 0;
    views->createView({QStringLiteral("web迷你窗"), 20, 20, 770, 550, nullptr}, &context, [&added](qint64 id) { added = id; });
    QTRY_VERIFY(added > 0);
    QWidget* view = views->view(added);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->layout(), nullptr);
    auto* page = new app::WebMiniPage;
    // Adding the page to the layout makes the view its parent, so the view deletes it. It also
    // brings the page's minimum size to bear on the view.
    view->layout()->addWidget(page);
    view->resize(300, 200);
    // The layout applies the minimum while events are processed, so the requested 300 by 200 ends
    // up as 400 by 300, the same least size that a saved frame is raised to.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->minimumSize(), QSize(400, 300));
    EXPECT_EQ(view->size(), QSize(400, 300));
    EXPECT_TRUE(views->close(added));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No fixture cleans up after this test, so the shared tab list is cleared by hand.
    app::WebMiniTabMag::instance().reset();
}
