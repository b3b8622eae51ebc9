// In a program of its own: the engine keeps its helper processes for the life of the process,
// which the other start-up tests count as children.
// The VIP tab, the feedback page and the page window with the real browser engine, against
// pages quvio-sim serves in process.
#include "support/recordingwebbackend.h"

#include "app/account/feedbackpage.h"
#include "app/account/vipwebview.h"
#include "app/windows/desktopwindowbridgeimpl.h"
#include "app/windows/myminiwindowmag.h"
#include "app/windows/webminipage.h"
#include "app/windows/webminitabs.h"
#include "corekit/notifycenter.h"
#include "sim/simserver.h"
#include "snapshotcheck.h"
#include "waituntil.h"
#include "testenv.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/sidepanels.h"
#include "webengine/webenginehost.h"
#include "webpane/pagecover.h"
#include "webpane/webview.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewmanager.h"
#include "webpane/webviewpanel.h"

#include <QApplication>
#include <QMenu>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEngineView>

using corekit::NotifyCenter;
using corekit::NotifyKey;

namespace {

// Runs whole pages in a real engine against an in-process server and checks both ends: the widgets
// on this side, and what each page reported back to the server. The fixture sets the service
// addresses, installs the engine host and offers helpers to build the VIP tab, run scripts and
// open context menus. Control mostly enters through notifications or window managers, and since
// the engine answers asynchronously, nearly every step polls a report, a title or a grabbed
// picture with a deadline. Singletons such as the skin, the tabs and the mini window are shared by
// the tests, so TearDown resets them.
constexpr int kPageWait = 15000;

void postTab(int value) { NotifyCenter::instance().postNotification(NotifyKey::strHomeSwitch, value); }

// Sets environment variables and puts the old state back when the object dies. In the fixture that
// is after TearDown, so the addresses stay in force while the window and the host are taken down.
class EngineEnv {
public:
    void set(const char* name, const QByteArray& value)
    {
        // The old value is read before the new one is written, together with whether the variable
        // existed at all, as an unset one also reads as empty.
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~EngineEnv()
    {
        // Undone from last to first, so a name set twice ends at its first value: after X goes
        // from a to b to c, the records hold a and b, and the walk restores b and then a.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    // The name is kept as a bare pointer, so it must outlive this object; the callers here pass
    // string literals.
    struct Saved { const char* name; QByteArray value; bool had; };
    std::vector<Saved> m_saved;
};

class EnginePages : public ::testing::Test {
protected:
    testkit::ScopedTestDirs dirs;
    EngineEnv env;
    sim::SimServer server;
    testsupport::FakeWebAuth auth;
    std::unique_ptr<webengine::WebEngineHost> host;
    std::unique_ptr<QWidget> window;
    // Both widgets belong to the window through its layout, so these pointers are valid only as
    // long as the window built by buildVipTab lives.
    app::VipBarView* bar = nullptr;
    app::VipWebView* page = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        env.set("QUVIO_WEB_URL", server.httpBase().toUtf8());
        env.set("QUVIO_FILES_URL", (server.httpBase() + QStringLiteral("/files")).toUtf8());
        env.set("QUVIO_COOKIE_DOMAIN", "127.0.0.1");
        webpane::WebviewManager::instance().resetForTests();
        host = std::make_unique<webengine::WebEngineHost>();
        host->install();
    }
    void TearDown() override
    {
        // Leaving the VIP tab makes its page close the browser, so this comes before the window is
        // destroyed.
        postTab(0);
        window.reset();
        app::MyMiniWindowMag::instance().resetForTests();
        app::WebMiniTabMag::instance().reset();
        app::WebMiniWebController::instance().clearAll();
        // Gives the event loop a moment to finish closing views before the engine host goes away.
        QTest::qWait(20);
        host.reset();
        webpane::WebviewManager::instance().resetForTests();
        app::SkinMgr::setSkinIndex(0);
    }
    // The VIP tab as the home window stacks it: the bar over the page.
    void buildVipTab(int width = 1280, int height = 800)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        bar = new app::VipBarView;
        bar->setFixedHeight(48);
        page = new app::VipWebView;
        column->addWidget(bar);
        // The stretch of 1 hands the page all the height that the bar leaves: 800 less 48 is 752
        // pixels.
        column->addWidget(page, 1);
        // The lambda holds the raw widget pointer rather than reading the fixture's window member,
        // which a test may reset or replace.
        app::SkinMgr::follow(window.get(), [w = window.get()] {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, app::SkinMgr::surface());
            w->setPalette(pal);
            w->setAutoFillBackground(true);
        });
        window->show();
        // The pointer rests on the page, not on a bar button whose tooltip would show.
        QTest::mouseMove(window.get(), QPoint(width / 2, height / 2));
    }
    ordered_json report(const char* pageName, const char* key)
    {
        // The server keeps what the pages send, so a test can see from outside whether a script
        // ran; tests poll this until the awaited value appears.
        return server.webPages().lastReport(QString::fromLatin1(pageName), QString::fromLatin1(key));
    }
    QVariant evaluate(const QString& script)
    {
        QVariant out;
        bool done = false;
        // Needs a page with a live controller, so it can be called only after the VIP tab has been
        // opened.
        page->controller()->evaluateJavascript(script, window.get(), [&](const QVariant& v) { out = v; done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kPageWait));
        return out;
    }
    webpane::WebView* view() const { return page->controller() ? page->controller()->view() : nullptr; }
    // The widget that takes the page's input.
    QWidget* input() const
    {
        // Qt's web view passes its input to an inner widget set as its focus proxy. Events sent to
        // the outer surface would miss the page, so the proxy is preferred when there is one. The
        // result is null until a browser view exists.
        QWidget* surface = view() ? view()->surfaceWidget() : nullptr;
        return surface && surface->focusProxy() ? surface->focusProxy() : surface;
    }
    void openVipPage()
    {
        buildVipTab();
        // The tab switch is sent after the page is built, because the page has to exist to hear
        // it.
        postTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(report("vip", "marker") == "object", kPageWait);
        // The page's report shows that its script ran, and this second wait makes sure there is a
        // widget to send clicks and keys to.
        QTRY_VERIFY_WITH_TIMEOUT(input() != nullptr, kPageWait);
    }
    // Right-clicks the middle of the element and gives the menu's entries (none when no menu).
    QPoint centreOf(const QString& elementId)
    {
        // The rectangle is relative to the viewport, so its centre serves directly as a position
        // in the input widget. An element at left 20 with a width of 100 gives x = 20 + 50 = 70.
        const QVariantList box = evaluate(QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                                         "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                                              .arg(elementId))
                                     .toList();
        EXPECT_EQ(box.size(), 2);
        return {box.value(0).toInt(), box.value(1).toInt()};
    }
    QStringList menuAt(const QString& elementId)
    {
        // The menu opens only after the engine has answered the click, hence the wait. Where none
        // is expected, the full two seconds pass and the list stays empty.
        QTest::mouseClick(input(), Qt::RightButton, {}, centreOf(elementId));
        QStringList entries;
        (void)QTest::qWaitFor([&] { return view()->openMenu() != nullptr; }, 2000);
        if (QMenu* menu = view()->openMenu()) {
            for (QAction* a : menu->actions())
                entries << a->text();
            menu->close();
            // Waits for the menu to be gone, so that the next call cannot pick up this one's
            // entries.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !view()->menuShowing(); }, 2000));
        }
        return entries;
    }
};

} // namespace

TEST_F(EnginePages, VipTabMakesTheBrowserAndAnyOtherTabClosesIt)
{
    buildVipTab();
    postTab(1);
    QTRY_VERIFY_WITH_TIMEOUT(report("vip", "load").is_object(), kPageWait);
    EXPECT_EQ(host->browserCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!window->findChildren<QWebEngineView*>().isEmpty(), kPageWait);
    postTab(3);
    // The browser closes asynchronously, so the count is polled; once it is zero, the view and the
    // panel must be gone as well.
    QTRY_COMPARE(host->browserCount(), 0);
    EXPECT_TRUE(window->findChildren<QWebEngineView*>().isEmpty());
    EXPECT_EQ(page->panel(), nullptr);
}

TEST_F(EnginePages, BackArrowGoesBackAfterANavigation)
{
    openVipPage();
    // A real click: the engine skips history entries that a script made without one.
    QTest::mouseClick(input(), Qt::LeftButton, {}, centreOf(QStringLiteral("second")));
    // The title and the address are awaited separately, as they reach this side as separate
    // changes.
    QTRY_VERIFY_WITH_TIMEOUT(bar->title() == QStringLiteral("VIP第二页"), kPageWait);
    QTRY_VERIFY_WITH_TIMEOUT(page->panel()->currentUrl().endsWith(QStringLiteral("/vip/second")), kPageWait);
    // The back arrow is exercised through the notification, not through a click on the bar.
    NotifyCenter::instance().postNotification(NotifyKey::strVipWebGoback);
    QTRY_VERIFY_WITH_TIMEOUT(bar->title() == QStringLiteral("VIP专区"), kPageWait);
    EXPECT_TRUE(page->panel()->currentUrl().endsWith(QStringLiteral("/?quvio_desktop=1"))) << page->panel()->currentUrl().toStdString();
}

TEST_F(EnginePages, ContextMenuFollowsTheSelectionAndTheEditableElement)
{
    openVipPage();
    EXPECT_TRUE(menuAt(QStringLiteral("sel")).isEmpty()) << "no selection, no menu";
    // The script selects the text of the element, so the right-click that follows lands on a
    // selection and gets copy and select all, but no paste, as the element cannot be edited.
    evaluate(QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents(document.getElementById('sel'));"
                            "var s=getSelection();s.removeAllRanges();s.addRange(r);return s.toString();})()"));
    EXPECT_EQ(menuAt(QStringLiteral("sel")), (QStringList{QStringLiteral("复制"), QStringLiteral("全选")}));
    // Focusing the field and selecting its text adds paste to the same two entries.
    evaluate(QStringLiteral("(function(){var f=document.getElementById('field');f.focus();f.select();return f.value;})()"));
    EXPECT_EQ(menuAt(QStringLiteral("field")), (QStringList{QStringLiteral("复制"), QStringLiteral("全选"), QStringLiteral("粘贴")}));
}

TEST_F(EnginePages, ArrowsAndTabStayInThePage)
{
    openVipPage();
    int fired = 0;
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Tab}) {
        // Qt first offers a key to the focused widget as a shortcut override, and the window's
        // shortcut fires only if that widget declines it. These shortcuts therefore count the keys
        // that escaped from the page.
        auto* s = new QShortcut(QKeySequence(key), window.get());
        QObject::connect(s, &QShortcut::activated, window.get(), [&] { ++fired; });
    }
    auto* ctrlLeft = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), window.get());
    int ctrlFired = 0;
    QObject::connect(ctrlLeft, &QShortcut::activated, window.get(), [&] { ++ctrlFired; });
    window->activateWindow();
    input()->setFocus();
    // The keys below go to whichever widget has the focus, so the test would prove nothing if the
    // page did not hold it yet.
    QTRY_VERIFY(input()->hasFocus());
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Tab})
        QTest::keyClick(QApplication::focusWidget(), key);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
    // Leaves time for a shortcut that fires late, since the zero expected for the plain keys could
    // otherwise be read too early.
    QTest::qWait(50);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(ctrlFired, 1) << "keys with a modifier still reach the window";
    EXPECT_TRUE(view()->isAncestorOf(QApplication::focusWidget())) << "Tab kept the focus in the page";
}

TEST_F(EnginePages, FeedbackPageHearsTheBridgeAnswers)
{
    // The token is set before the page is built, so it is already there for the address and the
    // cookie checked at the end.
    auth.setToken(QStringLiteral("tok"));
    window = std::make_unique<QWidget>();
    window->resize(480, 700);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new app::FeedbackWebView);
    window->show();
    // The failing answer is the one waited for; the check of the successful answer below relies on
    // that report having come in by then.
    QTRY_VERIFY_WITH_TIMEOUT(report("feedback", "answerBad").is_object(), kPageWait);
    // The result travels as JSON text inside a string, not as a nested object, and the flag marks
    // the failure: false with code 200, true with code 500.
    EXPECT_EQ(report("feedback", "answer"), (ordered_json{{"flag", false}, {"result", "{\"code\":200}"}}));
    EXPECT_EQ(report("feedback", "answerBad"), (ordered_json{{"flag", true}, {"result", "{\"code\":500}"}}));
    const QString query = QString::fromStdString(report("feedback", "query").get<std::string>());
    EXPECT_TRUE(query.startsWith(QStringLiteral("?appId="))) << query.toStdString();
    EXPECT_TRUE(query.contains(QStringLiteral("token=tok&")));
    const auto gets = server.webPages().getsOf(QStringLiteral("/files/quvioclient/dist/feedback/index.html"));
    // Stops the test here when nothing was fetched, because last() must not be called on an empty
    // list.
    ASSERT_FALSE(gets.isEmpty());
    EXPECT_TRUE(gets.last().cookie.contains("x-token=tok"));
}

struct SnapCase {
    const char* name;
    int skin;
    int width;
};

// GoogleTest finds this function by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the existing fixture, so the snapshot cases use the same server, engine
// and helpers.
class VipSnapshots : public EnginePages, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(VipSnapshots, BarOverTheRenderedPage)
{
    // The skin is chosen before the tab is built, so the page starts in it and its first dark
    // report can be compared with the case.
    app::SkinMgr::setSkinIndex(GetParam().skin);
    buildVipTab(GetParam().width, 720);
    postTab(1);
    QTRY_VERIFY_WITH_TIMEOUT(report("vip", "dark") == (GetParam().skin != 0), kPageWait);
    QTest::mouseMove(window.get(), QPoint(window->width() / 2, window->height() - 20)); // no hover tooltip in the picture
    const QRect pageArea = testkit::areaOf(window.get(), page);
    // The simulator's page follows the pushed skin: white in the light one, #1b1d22 in the dark.
    const QColor pageGround = GetParam().skin ? QColor(0x1b, 0x1d, 0x22) : QColor(Qt::white);
    QTRY_VERIFY_WITH_TIMEOUT(testkit::hasGround(window->grab().toImage(), pageGround, pageArea), kPageWait); // the engine has painted it
    const QImage shot = testkit::grabSnapshot(window.get(), QStringLiteral("vip_tab_%1").arg(QString::fromLatin1(GetParam().name)));
    const QRect barArea = testkit::areaOf(window.get(), bar);
    EXPECT_EQ(barArea.height(), 48);
    EXPECT_TRUE(testkit::hasGround(shot, app::SkinMgr::surface(), barArea));
    // The title is looked up by object name, so renaming that widget in the bar breaks this check.
    EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(window.get(), bar->findChild<QWidget*>(QStringLiteral("vip_title")))));
    EXPECT_TRUE(testkit::hasGround(shot, pageGround, pageArea));
    // Only the upper half of the page is searched for text: of the 672 pixels under the bar, the
    // lower 336 are cut off.
    EXPECT_TRUE(testkit::readsOn(shot, pageArea.adjusted(0, 0, 0, -pageArea.height() / 2)));
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("vip_refresh")), nullptr);
}

// The last argument turns each case's name into the test's suffix, as in dark_1280, so names must
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Skins, VipSnapshots,
                         ::testing::Values(SnapCase{"light_1280", 0, 1280}, SnapCase{"dark_1280", 1, 1280},
                                           SnapCase{"light_414", 0, 414}, SnapCase{"dark_1920", 1, 1920}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnginePages, PlaceholderSpinnerShowsBeforeTheBrowserExists)
{
    for (int skin : {0, 1}) {
        app::SkinMgr::setSkinIndex(skin);
        testsupport::RecordingWebBackend held; // no engine: the create reply is held back
        // Must be set before the panel is made; otherwise the create request could be answered and
        // the placeholder would give way to a browser.
        held.holdCreate = true;
        // Declared after the backend, so the frame and its panel are destroyed first, while the
        // backend still exists.
        QWidget frame;
        frame.resize(480, 320);
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        webpane::WebViewPanel::Options o;
        o.url = server.httpBase() + QStringLiteral("/");
        auto* panel = new webpane::WebViewPanel(std::move(o));
        column->addWidget(panel);
        app::SkinMgr::follow(&frame, [&frame] {
            QPalette pal = frame.palette();
            pal.setColor(QPalette::Window, app::SkinMgr::surface());
            frame.setPalette(pal);
            frame.setAutoFillBackground(true);
        });
        frame.show();
        EXPECT_TRUE(panel->showingPlaceholder());
        const QImage shot = testkit::grabSnapshot(&frame, skin ? QStringLiteral("webpane_placeholder_dark") : QStringLiteral("webpane_placeholder_light"));
        EXPECT_TRUE(testkit::hasGround(shot, app::SkinMgr::surface()));
        // The square is the middle of the frame: its centre is 200 + 40 = 240 and 120 + 40 = 160,
        // half of 480 by 320. More than 20 pixels near the primary colour show that the spinner is
        // drawn there.
        EXPECT_GT(testkit::pixelsNear(shot, app::SkinMgr::primary(), 40, QRect(200, 120, 80, 80)), 20);
        // The held request is answered before the round ends, so none is left pending when the
        // panel and the backend go out of scope.
        held.holdCreate = false;
        held.releaseCreate();
    }
    // Back to the engine for the fixture's end.
    host->install();
}

TEST_F(EnginePages, FeedbackPanelAndPageWindowSnapshots)
{
    for (int skin : {0, 1}) {
        app::SkinMgr::setSkinIndex(skin);
        // Without this, the second round's wait would be met at once by the reports of the first,
        // before its own page had loaded.
        server.webPages().reports.clear();
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        app::SkinMgr::follow(window.get(), [w = window.get()] {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, app::SkinMgr::background());
            w->setPalette(pal);
            w->setAutoFillBackground(true);
        });
        window->show();
        // The popup's own rule (a user record) is tested with the account; here the panel itself.
        auto* body = new app::FeedbackWebView;
        auto* panel = app::RightSlidePopupPanel::push(window.get(), body, app::RightSlidePopupPanel::title(QStringLiteral("意见反馈")), 480);
        ASSERT_NE(panel, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(report("feedback", "answerBad").is_object(), kPageWait);
        // Rests the pointer to the left of the panel, which starts at 1280 - 480 = 800, so that no
        // hover state gets into the picture.
        QTest::mouseMove(window.get(), QPoint(200, 400));
        const QColor pageGround = skin ? QColor(0x1b, 0x1d, 0x22) : QColor(Qt::white);
        // The slide has ended and the engine has painted the page where it stopped.
        QTRY_VERIFY_WITH_TIMEOUT(testkit::animationsSettled(window.get())
                                     && testkit::hasGround(window->grab().toImage(), pageGround, testkit::areaOf(window.get(), body)),
                                 kPageWait);
        const QImage shot = testkit::grabSnapshot(window.get(), skin ? QStringLiteral("feedback_panel_dark") : QStringLiteral("feedback_panel_light"));
        const QRect box = panel->panelRect();
        EXPECT_EQ(box.width(), 480);
        // QRect::right() is the last column inside the rectangle: 800 + 480 - 1 = 1279, one less
        // than the window's width.
        EXPECT_EQ(box.right(), window->width() - 1);
        const QRect bodyArea = testkit::areaOf(window.get(), body);
        EXPECT_TRUE(testkit::readsOn(shot, bodyArea));
        // The page takes the skin from its address's "dark" value.
        EXPECT_TRUE(testkit::hasGround(shot, skin ? QColor(0x1b, 0x1d, 0x22) : QColor(Qt::white), bodyArea));
        EXPECT_TRUE(testkit::hasGround(shot, app::SkinMgr::background(), QRect(0, 0, 400, 400)));

        // Pages opened on their own are tabs of the web mini window, a view of this process.
        app::DesktopWindowBridgeImpl bridgeImpl;
        // bridgeImpl is a new object in each round of the loop, so the calls that bind the window
        // events are made again after it.
        app::MyMiniWindowMag::ensureEventChannelBound();
        app::MultiWindowEventsGuard::rebindForTests();
        auto& mag = app::MyMiniWindowMag::instance();
        mag.openWebMiniWindow(QStringLiteral("用户协议"), server.httpBase() + QStringLiteral("/privacy/index.html#agreement"));
        QTRY_VERIFY_WITH_TIMEOUT(mag.isOpen(), kPageWait);
        auto* pageWindow = qobject_cast<app::WebMiniPage*>(mag.window(app::MiniWindowKind::webMini)->page());
        ASSERT_NE(pageWindow, nullptr);
        // Tabs are looked up by id, and the panel in the window's body is found with the same id.
        const QString firstTab = app::WebMiniTabMag::instance().tabs().front().id;
        QTRY_VERIFY_WITH_TIMEOUT(!pageWindow->body()->panel(firstTab)->showingPlaceholder(), kPageWait);
        // A browser does not send the part after # to the server, so the request is looked up by
        // the bare path.
        QTRY_VERIFY_WITH_TIMEOUT(!server.webPages().getsOf(QStringLiteral("/privacy/index.html")).isEmpty(), kPageWait);
        QWidget* view = pageWindow->window();
        // The engine's first frame is its own white one: wait until the page itself is painted.
        const QColor miniGround = skin ? QColor(0x1b, 0x1d, 0x22) : QColor(Qt::white);
        webpane::WebViewPanel* firstPanel = pageWindow->body()->panel(firstTab);
        const QRect pageArea = testkit::areaOf(view, firstPanel);
        // In the light skin the right ground colour proves nothing, as the engine's own first
        // frame is white too. So the wait also asks for readable content, for a cover that is gone
        // or hidden, and for animations that have ended.
        QTRY_VERIFY_WITH_TIMEOUT(testkit::animationsSettled(view) && (!firstPanel->cover() || !firstPanel->cover()->isVisible())
                                     && testkit::hasGround(view->grab().toImage(), miniGround)
                                     && testkit::readsOn(view->grab().toImage(), pageArea),
                                 kPageWait);
        const QImage win = testkit::grabSnapshot(view, skin ? QStringLiteral("web_mini_window_dark") : QStringLiteral("web_mini_window_light"));
        EXPECT_EQ(view->size(), QSize(770, 550));
        EXPECT_TRUE(testkit::readsOn(win, QRect(0, 0, win.width(), 120)));
        EXPECT_TRUE(testkit::hasGround(win, skin ? QColor(0x1b, 0x1d, 0x22) : QColor(Qt::white)));
        // A second page is a second tab of the same window.
        mag.openWebMiniWindow(QStringLiteral("隐私政策"), server.httpBase() + QStringLiteral("/privacy/index.html#privacy"));
        // The same page object shows that the open window was reused; the tab list and the body
        // must then agree on two entries.
        EXPECT_EQ(mag.window(app::MiniWindowKind::webMini)->page(), pageWindow);
        EXPECT_EQ(app::WebMiniTabMag::instance().tabs().size(), 2);
        EXPECT_EQ(pageWindow->body()->panelCount(), 2);
        mag.close();
        QTRY_VERIFY_WITH_TIMEOUT(!mag.isOpen(), kPageWait);
        EXPECT_TRUE(app::WebMiniTabMag::instance().tabs().isEmpty());
        // Carries out pending deleteLater calls now, while bridgeImpl still exists and before the
        // next round opens its own window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
    }
}

TEST_F(EnginePages, SimulatorPagesTitleTheirTabsAndTheWindowAndHearTheDarkValue)
{
    // As the simulator's ports file sets it: its pages are the service's own, with its icon.
    env.set("QUVIO_OWN_DOMAIN", "127.0.0.1");
    // Set before any tab is opened, as the icon checks further down expect this address on each
    // tab.
    env.set("QUVIO_ICON_URL", (server.httpBase() + QStringLiteral("/favicon.ico")).toUtf8());
    app::DesktopWindowBridgeImpl bridgeImpl;
    app::MyMiniWindowMag::ensureEventChannelBound();
    app::MultiWindowEventsGuard::rebindForTests();
    auto& mag = app::MyMiniWindowMag::instance();
    auto& tabs = app::WebMiniTabMag::instance();
    bridgeImpl.openWebMiniWindow(QStringLiteral("重要事件"),
                                 server.httpBase() + QStringLiteral("/topic/quvio_important_news.html?from=web_homepage"));
    QTRY_VERIFY_WITH_TIMEOUT(mag.isOpen(), kPageWait);
    auto* pageWindow = qobject_cast<app::WebMiniPage*>(mag.window(app::MiniWindowKind::webMini)->page());
    ASSERT_NE(pageWindow, nullptr);
    QWidget* view = pageWindow->window();
    // The id is kept because the tab's title is about to change and could not be used to find it
    // again.
    const QString topic = tabs.tabs().front().id;
    QTRY_VERIFY_WITH_TIMEOUT(report("topic", "load").is_object(), kPageWait);
    EXPECT_EQ(report("topic", "load")["search"], "?from=web_homepage");
    // The tab opens with the caller's title, and the page's own title then replaces it, first in
    // the tab and from there in the window.
    QTRY_COMPARE_WITH_TIMEOUT(tabs.activeTab()->title, QStringLiteral("重要事件专题"), kPageWait);
    QTRY_COMPARE_WITH_TIMEOUT(view->windowTitle(), QStringLiteral("重要事件专题"), kPageWait);

    // A slide's mini-program page: a second tab that names itself; the window follows it.
    bridgeImpl.openWebMiniWindow(QStringLiteral("非农前瞻"), server.httpBase() + QStringLiteral("/minipro/index.html#pages/a?x=1"));
    // An assertion, since the lines below index the second tab.
    ASSERT_EQ(tabs.tabs().size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(report("minipro", "load").is_object(), kPageWait);
    // Everything after # belongs to the fragment, so ?x=1 arrives as part of the hash and not as
    // the page's search.
    EXPECT_EQ(report("minipro", "load")["hash"], "#pages/a?x=1");
    QTRY_COMPARE_WITH_TIMEOUT(tabs.tabs().at(1).title, QStringLiteral("小程序页面"), kPageWait);
    QTRY_COMPARE_WITH_TIMEOUT(view->windowTitle(), QStringLiteral("小程序页面"), kPageWait);
    // The second page's title must not leak into the tab that is no longer active.
    EXPECT_EQ(tabs.tabs().at(0).title, QStringLiteral("重要事件专题"));

    // Both pages are ready: the dark value reaches each, and each draws it.
    QTRY_COMPARE_WITH_TIMEOUT(app::WebMiniWebController::instance().count(), 2, kPageWait);
    app::SkinMgr::setSkinIndex(1);
    // Changing the skin and pushing the dark value to the pages are two separate calls; the
    // reports awaited next show that the value arrived in both pages, the hidden one included.
    bridgeImpl.syncWebMiniDarkMode(true);
    QTRY_COMPARE_WITH_TIMEOUT(report("topic", "dark"), ordered_json(true), kPageWait);
    QTRY_COMPARE_WITH_TIMEOUT(report("minipro", "dark"), ordered_json(true), kPageWait);

    // Each tab shows the simulator's icon.
    for (const auto& t : tabs.tabs()) {
        app::MyCachedNetworkImage* icon = pageWindow->bar()->tabs()->iconOf(t.id);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->url(), server.httpBase() + QStringLiteral("/favicon.ico"));
        // The address is known at once but the picture is fetched over HTTP, so only the state
        // needs a wait.
        QTRY_COMPARE_WITH_TIMEOUT(icon->state(), app::MyCachedNetworkImage::State::Loaded, kPageWait);
    }
    // At least one, not two: both tabs use the same icon address, so a single fetch may serve
    // both.
    EXPECT_GE(server.webPages().faviconGets, 1);
    // The area starts at y = 100 to leave out the tab strip, whose own colours are not the page's;
    // the strip is checked by the 38 pixels at the top.
    QTRY_VERIFY_WITH_TIMEOUT(testkit::hasGround(view->grab().toImage(), QColor(0x1b, 0x1d, 0x22), QRect(0, 100, 770, 400)), kPageWait);
    const QImage shot = testkit::grabSnapshot(view, QStringLiteral("web_mini_sim_pages_dark"));
    EXPECT_TRUE(testkit::hasGround(shot, QColor(0x1b, 0x1d, 0x22), QRect(0, 100, 770, 400)));
    EXPECT_TRUE(testkit::readsOn(shot, QRect(0, 0, 770, 38)));

    // Back on the first tab, the window takes its title again.
    tabs.selectTab(topic);
    // Ends the strip's scrolling, so that tabRect(0) is the place where the tab really is when the
    // click is sent there.
    pageWindow->bar()->tabs()->finishScroll();
    QTest::mouseClick(pageWindow->bar()->tabs(), Qt::LeftButton, {}, pageWindow->bar()->tabs()->tabRect(0).center().toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(view->windowTitle(), QStringLiteral("重要事件专题"), kPageWait);
    mag.close();
    QTRY_VERIFY_WITH_TIMEOUT(!mag.isOpen(), kPageWait);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Needs neither the fixture nor an engine, because a refused address must leave no tab and no
// window behind. The three cases are a local file, a script and an app scheme.
TEST(WebMiniWindow, OpensWebAddressesOnly)
{
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "quvio://x"}) {
        app::MyMiniWindowMag::instance().openWebMiniWindow(QStringLiteral("t"), QString::fromLatin1(url));
        EXPECT_TRUE(app::WebMiniTabMag::instance().tabs().isEmpty()) << url;
        EXPECT_FALSE(app::MyMiniWindowMag::instance().isOpen()) << url;
    }
}
