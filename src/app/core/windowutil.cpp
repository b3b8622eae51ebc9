/*
 * Keeps the main window's mode, maximised state and sizes, and passes window commands to an
 * exchangeable operations object. A command on WindowUtil goes to the registered operations, which
 * act on the widget and write the outcome back into the WindowUtil they are given. In the other
 * direction the desktop operations filter the widget's events, and a resize runs through two
 * timers: the first checks whether the width crossed 800, the later one ends the resize, saves the
 * frame and notifies. The desktop operations have to be registered before WindowUtil::init, or
 * init reaches the no-op and takes up no measured size.
 */
#include "app/core/windowutil.h"

#include "app/core/neighbours.h"
#include "app/core/trayservice.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "platform/platform.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace app {
namespace {
constexpr int kNarrowBelow = 800;
constexpr int kNarrowWidth = 500;

std::shared_ptr<WindowUtilDesktopOps>& opsSlot()
{
    // Built on first use with a no-op inside, so windowUtilDesktopOps() can dereference it before
    // anything has been registered.
    static std::shared_ptr<WindowUtilDesktopOps> s = std::make_shared<NoOpWindowUtilDesktopOps>();
    return s;
}

std::shared_ptr<DesktopWindowBridge>& bridgeSlot()
{
    static std::shared_ptr<DesktopWindowBridge> s = std::make_shared<NoOpDesktopWindowBridge>();
    return s;
}

void post(corekit::NotifyKey key, const QVariant& data = {})
{
    corekit::NotifyCenter::instance().postNotification(key, data);
}
} // namespace

WindowUtilDesktopOps& windowUtilDesktopOps() { return *opsSlot(); }
void registerWindowUtilDesktopOps(std::shared_ptr<WindowUtilDesktopOps> ops)
{
    // A null pointer is replaced by the no-op, which keeps the accessor's dereference valid. The
    // slot also gives up its share of the previous object, so a reference fetched earlier may
    // dangle; fetch it anew for each use.
    opsSlot() = ops ? std::move(ops) : std::make_shared<NoOpWindowUtilDesktopOps>();
}

DesktopWindowBridge& desktopWindowBridge() { return *bridgeSlot(); }
void registerDesktopWindowBridge(std::shared_ptr<DesktopWindowBridge> bridge)
{
    // Same rule as for the operations: the slot is not left null, and the bridge it held before
    // loses this owner.
    bridgeSlot() = bridge ? std::move(bridge) : std::make_shared<NoOpDesktopWindowBridge>();
}

// --- WindowUtil ---

WindowUtil& WindowUtil::instance()
{
    static WindowUtil s;
    return s;
}

WindowUtil::WindowUtil()
    : m_modeStartMs(corekit::Clock::nowMs())
{
}

void WindowUtil::init()
{
    // The stored mode is read here as well as in the desktop operations, so it is right under the
    // no-op too, and listeners called during the operations' init already see it. A missing
    // setting means wide.
    m_isMiniWindow = corekit::LocalStorageUtil::getBool(QStringLiteral("strMiniWindowType")).value_or(false);
    m_modeStartMs = corekit::Clock::nowMs();
    windowUtilDesktopOps().init(*this);
}

std::optional<QRectF> WindowUtil::loadWindowBounds() { return windowUtilDesktopOps().loadWindowBounds(); }
// The commands from here pass resize = true, which makes the operations change the widget's width.
// The resize check passes false, because there the window already has its new width.
void WindowUtil::setMiniWindow() { windowUtilDesktopOps().setMiniWindow(*this, true); }
void WindowUtil::setMaxWindow() { windowUtilDesktopOps().setMaxWindow(*this, true); }
void WindowUtil::toggleMaximize() { windowUtilDesktopOps().toggleMaximize(*this); }
void WindowUtil::minimize() { windowUtilDesktopOps().minimize(); }
void WindowUtil::dragWindow() { windowUtilDesktopOps().dragWindow(); }
void WindowUtil::toggleCloseWin() { windowUtilDesktopOps().toggleCloseWin(); }
void WindowUtil::toMinWindow() { windowUtilDesktopOps().toMinWindow(); }
void WindowUtil::myOnWindowClose()
{
    // The operations run first because they save the frame, which has to be read before the tray
    // service closes the window.
    windowUtilDesktopOps().myOnWindowClose();
    TrayService::instance().closeWindow();
}
void WindowUtil::myOnWindowMoved() { windowUtilDesktopOps().myOnWindowMoved(); }
void WindowUtil::myOnWindowResize() { windowUtilDesktopOps().myOnWindowResize(*this); }
void WindowUtil::myOnWindowResized() { windowUtilDesktopOps().myOnWindowResized(*this); }

void WindowUtil::resetWindowModeStartMs() { m_modeStartMs = corekit::Clock::nowMs(); }

// Has to run before setMiniWindows: the switch is recognised by comparing the target with the flag
// still in force. With the flag already changed, both sides would be equal and nothing would be
// sent.
void WindowUtil::reportWindowModeSwitchIfNeeded(bool toNarrow)
{
    if (toNarrow == m_isMiniWindow)
        return;
    const qint64 now = corekit::Clock::nowMs();
    const qint64 elapsed = now - m_modeStartMs;
    // Whole seconds spent in the mode being left: 65500 ms gives 65, and 999 ms gives 0. A clock
    // that was set back makes the difference negative, which is reported as 0.
    const qint64 seconds = elapsed > 0 ? elapsed / 1000 : 0;
    // The next mode's time counts from this moment, so consecutive reports do not overlap.
    m_modeStartMs = now;
    const char* from = m_isMiniWindow ? "mini" : "max";
    const char* to = toNarrow ? "mini" : "max";
    ordered_json opp = {{"from", from}, {"to", to}};
    ordered_json rec = ordered_json::object();
    rec["pn"] = "窗口";
    rec["opn"] = "1";
    rec["opt"] = "宽窄模式";
    rec["opo"] = toNarrow ? "切换到窄窗口" : "切换到宽窗口";
    rec["pt"] = seconds;
    rec["opp"] = opp.dump();
    Neighbours::usage().addEventData(rec);
}

int WindowUtil::addListener(std::function<void()> listener)
{
    // Ids count up from 1 and are not handed out again after a removal, so a stale id cannot
    // remove a later listener. The map is ordered by id, so listeners are called in the order they
    // were added.
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void WindowUtil::removeListener(int id) { m_listeners.erase(id); }

void WindowUtil::notifyListeners()
{
    // A snapshot: a listener that removes itself must not break the walk.
    const auto snapshot = m_listeners;
    // Because the walk is over the copy, a listener removed by an earlier one is still called in
    // this round, and one added meanwhile waits for the next. Calling an empty function would
    // throw, hence the check.
    for (const auto& [id, fn] : snapshot)
        if (fn)
            fn();
}

// --- WindowUtilDesktopOpsImpl ---

WindowUtilDesktopOpsImpl::WindowUtilDesktopOpsImpl(QWidget* mainWindow)
    : m_window(mainWindow)
{
    // Single shot with 200 ms: starting it again while it runs pushes the timeout back, so a
    // stream of resize events leads to one check after the stream pauses. The settle timer gets
    // its interval at each start instead, because its delay can be changed.
    m_resizeTimer.setSingleShot(true);
    m_resizeTimer.setInterval(200);
    m_settleTimer.setSingleShot(true);
    if (m_window)
        m_window->installEventFilter(this);
}

WindowUtilDesktopOpsImpl::~WindowUtilDesktopOpsImpl()
{
    // The window is not owned and may be gone first; the QPointer is null then and there is no
    // filter left to remove.
    if (m_window)
        m_window->removeEventFilter(this);
}

// Turns widget events into calls on the WindowUtil singleton, which hands resize and move back to
// whichever operations are registered. The base class result lets the event go on to the window,
// so nothing is swallowed here.
bool WindowUtilDesktopOpsImpl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            WindowUtil::instance().myOnWindowResize();
            break;
        case QEvent::Move:
            WindowUtil::instance().myOnWindowMoved();
            break;
        case QEvent::WindowDeactivate:
            post(corekit::NotifyKey::strWindowBlur);
            break;
        case QEvent::WindowStateChange:
            // Maximising can also come from the system rather than toggleMaximize, so the flag is
            // read again from the platform whenever the window state changes.
            syncWindowState(WindowUtil::instance());
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowUtilDesktopOpsImpl::init(WindowUtil& util)
{
    syncWindowState(util);
    util.setMiniWindows(corekit::LocalStorageUtil::getBool(QStringLiteral("strMiniWindowType")).value_or(false));
    // The time in the current mode counts from the end of start-up, not from the construction of
    // the singleton.
    util.resetWindowModeStartMs();
    if (m_window)
        util.setCurrentSize(m_window->size());
}

// Asks the platform for the real state instead of assuming that a request succeeded. The listeners
// are told even if nothing changed or there is no window.
void WindowUtilDesktopOpsImpl::syncWindowState(WindowUtil& util)
{
    if (m_window)
        util.setMaximized(platform::Platform::instance().windows().isMaximized(m_window));
    util.notifyListeners();
}

std::optional<QRectF> WindowUtilDesktopOpsImpl::loadWindowBounds()
{
    // The members are those written by saveWindowBounds. Its "DPI" member is not needed for a
    // frame to be accepted.
    const auto map = corekit::LocalStorageUtil::getMap(QStringLiteral("last_window_bounds"));
    if (!map)
        return std::nullopt;
    // Numbers are read as doubles whether or not they carry a fraction; a frame that is
    // missing a member is treated as absent so start-up goes on with the default.
    for (const char* k : {"x", "y", "width", "height"})
        if (!map->contains(k) || !(*map)[k].is_number())
            return std::nullopt;
    return QRectF((*map)["x"].get<double>(), (*map)["y"].get<double>(),
                  (*map)["width"].get<double>(), (*map)["height"].get<double>());
}

void WindowUtilDesktopOpsImpl::saveWindowBounds()
{
    if (!m_window)
        return;
    const QRect g = m_window->geometry();
    const double dpr = m_window->devicePixelRatioF();
    ordered_json b = ordered_json::object();
    b["x"] = double(g.x());
    b["y"] = double(g.y());
    // The saved frame has a floor of 500 by 600: a window of 450 by 580 is stored as 500 by 600,
    // so the next start does not read back a smaller one.
    b["width"] = double(std::max(g.width(), 500));
    b["height"] = double(std::max(g.height(), 600));
    b["DPI"] = dpr;
    corekit::LocalStorageUtil::setData(QStringLiteral("last_window_bounds"), b);
}

// Changes the width alone; the top left corner and the height stay. The resulting resize event
// starts the timers in myOnWindowResize just as a drag by the user does.
void WindowUtilDesktopOpsImpl::setWindowWidth(int width)
{
    if (!m_window)
        return;
    QRect g = m_window->geometry();
    g.setWidth(width);
    m_window->setGeometry(g);
}

void WindowUtilDesktopOpsImpl::setMiniWindow(WindowUtil& util, bool resize)
{
    // Reported before the flag changes, since the report compares against the old mode.
    util.reportWindowModeSwitchIfNeeded(true);
    util.setMiniWindows(true);
    if (resize && m_window) {
        // Both sizes are taken before the width is cut to 500, because the wide size could not be
        // read from the widget afterwards. setMaxWindow uses wideSize to return even if the resize
        // has not settled yet.
        util.setCurrentSize(m_window->size());
        util.setWideSize(m_window->size());
        setWindowWidth(kNarrowWidth);
    }
    corekit::LocalStorageUtil::setData(QStringLiteral("strMiniWindowType"), true);
    post(corekit::NotifyKey::strChangeWindows, true);
}

void WindowUtilDesktopOpsImpl::setMaxWindow(WindowUtil& util, bool resize)
{
    // As in setMiniWindow, the report needs the flag as it was before the switch.
    util.reportWindowModeSwitchIfNeeded(false);
    util.setMiniWindows(false);
    if (resize) {
        // Finds the width to return to. After a settled switch from 1280 to 500, myOnWindowResized
        // has put 1280 back into currentSize, so 1280 is used. If currentSize is itself narrow,
        // say 500, the result is 900, which lies above the limit of 800; a width below it would
        // make the next resize check switch back to narrow. A wideSize still held from an
        // unsettled switch overrides both.
        int width = util.currentSize().width();
        if (width < kNarrowBelow)
            width = 900;
        if (util.wideSize())
            width = util.wideSize()->width();
        setWindowWidth(width);
    }
    corekit::LocalStorageUtil::setData(QStringLiteral("strMiniWindowType"), false);
    post(corekit::NotifyKey::strChangeWindows, false);
}

void WindowUtilDesktopOpsImpl::toggleMaximize(WindowUtil& util)
{
    if (!m_window)
        return;
    auto& wm = platform::Platform::instance().windows();
    if (util.isMaximized())
        wm.restore(m_window);
    else
        wm.maximize(m_window);
    // Reads back what the platform really did, so the next toggle picks the right direction.
    syncWindowState(util);
    // Starts the resize timers directly, so the size, the mode and the saved frame are brought up
    // to date even if no resize event follows.
    myOnWindowResize(util);
    util.notifyListeners();
}

void WindowUtilDesktopOpsImpl::minimize()
{
    if (m_window)
        platform::Platform::instance().windows().minimize(m_window);
}

void WindowUtilDesktopOpsImpl::dragWindow()
{
    if (m_window)
        platform::Platform::instance().windows().startSystemMove(m_window);
}

void WindowUtilDesktopOpsImpl::toggleCloseWin()
{
    // The frame is saved while the window still has it, before the tray service closes the window.
    saveWindowBounds();
    Neighbours::account().setQuvioWebViewState(QStringLiteral("close"), QStringLiteral("close"));
    TrayService::instance().closeWindow();
}

void WindowUtilDesktopOpsImpl::toMinWindow()
{
    if (!m_window)
        return;
    const QScreen* s = QGuiApplication::primaryScreen();
    const int screenHeight = s ? s->geometry().height() : 10000;
    // Equal minimum and maximum widths pin the window at 500, while the height may run from 600 up
    // to the screen's height, or 10000 when there is no primary screen. The mode flag is not
    // touched here; it follows through the resize check once the width has changed.
    m_window->setMinimumSize(500, 600);
    m_window->setMaximumSize(500, screenHeight);
    setWindowWidth(kNarrowWidth);
}

void WindowUtilDesktopOpsImpl::myOnWindowClose() { saveWindowBounds(); }

// The frame is saved on close and after every resize; a move alone writes nothing, so a drag
// does not rewrite the settings file at every step.
void WindowUtilDesktopOpsImpl::myOnWindowMoved() {}

// Called for each resize event, so it does little itself: it keeps the wide size from before the
// resize and restarts both timers. The util passed in is captured by reference and has to outlive
// their timeouts.
void WindowUtilDesktopOpsImpl::myOnWindowResize(WindowUtil& util)
{
    // currentSize still holds the size from before this resize, as the events themselves do not
    // update it. It is taken once per resize; a check during a pause in the drag would otherwise
    // replace it with a size from halfway.
    if (!m_wideSizeTaken && util.currentSize().width() >= kNarrowBelow) {
        m_rememberedWideSize = util.currentSize();
        m_wideSizeTaken = true;
    }
    // Drops the connection made by the previous event. Without this, twenty resize events would
    // leave twenty connections and the check would run twenty times on one timeout.
    m_resizeTimer.disconnect(this);
    connect(&m_resizeTimer, &QTimer::timeout, this, [this, &util] {
        if (!m_window)
            return;
        util.setCurrentSize(m_window->size());
        checkWindowSize(util, m_window->width());
        if (m_window->width() < kNarrowBelow)
            m_wentNarrow = true;
    });
    m_resizeTimer.start();

    // There is no separate "resize ended" event here: the resize has ended when no resize
    // event came for a while after the debounced check.
    m_settleTimer.disconnect(this);
    connect(&m_settleTimer, &QTimer::timeout, this, [this, &util] { myOnWindowResized(util); });
    // With the default delay of 300 this fires about 500 ms after the last event, and so about 300
    // ms after the check. The check has to come first, because it sets m_wentNarrow, which
    // myOnWindowResized reads.
    m_settleTimer.start(200 + m_settleDelayMs);
}

void WindowUtilDesktopOpsImpl::checkWindowSize(WindowUtil& util, int width)
{
    // 799 counts as narrow and 800 as wide. The mode changes only when the width has crossed that
    // limit, so a resize within one mode sends no mode notification. After a switch by command the
    // flag already matches and this returns early.
    const bool narrow = width < kNarrowBelow;
    if (narrow == util.isMiniWindow())
        return;
    if (narrow) {
        // Posted ahead of the mode change, so overlays are told to go before strChangeWindows
        // reaches the screens.
        post(corekit::NotifyKey::strRemoveOverlay);
        // No resize here: the user has just chosen this width, and forcing 500 would move the
        // window's edge.
        setMiniWindow(util, false);
    } else {
        setMaxWindow(util, false);
    }
}

// Ends one resize: settles currentSize, clears the state kept during it, then saves and notifies.
void WindowUtilDesktopOpsImpl::myOnWindowResized(WindowUtil& util)
{
    if (!m_window)
        return;
    // After a resize that went narrow, currentSize deliberately keeps the wide size. Going from
    // 1280 to 600 leaves 1280 here, and setMaxWindow later widens the window to that. Code that
    // needs the real width has to ask the widget.
    if (m_wentNarrow && m_rememberedWideSize)
        util.setCurrentSize(*m_rememberedWideSize);
    else
        util.setCurrentSize(m_window->size());
    // From here on currentSize carries the width to return to. A wideSize left over would override
    // it in setMaxWindow with an older value.
    util.setWideSize(std::nullopt);
    m_rememberedWideSize.reset();
    m_wideSizeTaken = false;
    m_wentNarrow = false;
    // The remembered state is cleared before the save and the notifications, so a receiver that
    // starts another resize begins afresh.
    saveWindowBounds();
    post(corekit::NotifyKey::strOnWinResized);
    syncWindowState(util);
}

} // namespace app
