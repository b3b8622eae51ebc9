/*
 * Keeps a custom title bar in step with the window. Presses on the drag area end as a window drag
 * or as taps counted by a timer, and the take-in button opens a small menu of window actions.
 * Window, membership, tab and skin changes are all routed to rebuild(), which works out the
 * background flag and hands a fresh state to the row; paintEvent() then fills the bar from that
 * same flag. The title widget is only borrowed, so the destructor must detach it before the child
 * widgets are destroyed.
 */
#include "app/home/windowappbar.h"
#include "uikit/widgets/colorbox.h"

#include "app/account/userinfomag.h"
#include "uikit/fonttable.h"
#include "uikit/sizehelper.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "app/core/windowutil.h"
#include "app/home/iconbtnwidget.h"
#include "app/home/winbarwidget.h"
#include "app/windows/aloneoverlaymenu.h"
#include "uikit/overlayentry.h"
#include "corekit/notifycenter.h"
#include "platform/platform.h"
#include "platform/windowmanager.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {
constexpr int kMenuIcon = 18;

// The window's drag area: a press that moves further than the drag distance hands the
// window to the window manager; a press released before that is a tap.
class DragRegion : public QWidget {
public:
    // Either callback may be empty; both are tested before they are called.
    DragRegion(std::function<void()> onTap, std::function<void()> onDragStart, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
        , m_onDragStart(std::move(onDragStart))
    {
        setCursor(Qt::SizeAllCursor);
    }

protected:
    // Qt delivers the second press of a double click as a double-click event, whose default
    // handler calls this method. That is why fast second taps are counted without another override
    // here.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        m_pressed = true;
        m_dragging = false;
        m_pressPos = event->position().toPoint();
        // Accepting keeps the press on this widget, so the moves and the release that follow come
        // here too.
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressed || m_dragging)
            return;
        // The distance is the horizontal and vertical parts added together, and reaching the limit
        // is enough. With a limit of 10, a move of 6 right and 3 down (9) is still a tap, while 6
        // right and 4 down (10) starts the drag.
        if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        // Set before the callback so that one press starts the drag once, however many moves
        // follow.
        m_dragging = true;
        if (m_onDragStart)
            m_onDragStart();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const bool tap = m_pressed && !m_dragging;
        // Both flags are cleared after a drag as well as after a tap. If a release does not arrive
        // because the window manager took over the mouse, the next press resets them anyway.
        m_pressed = m_dragging = false;
        if (tap && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap, m_onDragStart;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_dragging = false;
};

void post(corekit::NotifyKey key) { corekit::NotifyCenter::instance().postNotification(key); }
} // namespace

WindowAppBar::WindowAppBar(QWidget* titleContent, bool narrow, std::function<void(const QString&)> onSearch,
                           bool showSearchBox, QWidget* parent)
    : QWidget(parent)
    , m_title(titleContent)
    , m_narrow(narrow)
    , m_onSearch(std::move(onSearch))
    , m_showSearchBox(showSearchBox)
    , m_maximized(WindowUtil::instance().isMaximized())
    , m_tapTimer(new QTimer(this))
{
    setFixedHeight(static_cast<int>(SizeHelper::h(54)));
    m_tapTimer->setSingleShot(true);
    m_tapTimer->setInterval(kDoubleTapMs);
    connect(m_tapTimer, &QTimer::timeout, this, &WindowAppBar::onTapTimer);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_dragArea = new DragRegion([this] { handleTap(); }, [] { WindowUtil::instance().dragWindow(); }, this);
    m_dragArea->setObjectName(QStringLiteral("winbarDragArea"));
    outer->addWidget(m_dragArea);

    auto* dragLayout = new QVBoxLayout(m_dragArea);
    dragLayout->setContentsMargins(0, 0, 0, 0);
    dragLayout->setSpacing(0);
    // The 52-high box under the row: the bar colour, or clear over the gradient.
    auto* inner = new ColorBox(m_dragArea);
    m_innerBox = inner;
    // The bar is 54 units high and this box 52, so centring it leaves about one unit above and one
    // below where only the bar's own paint shows.
    m_innerBox->setFixedHeight(static_cast<int>(SizeHelper::h(52)));
    dragLayout->addWidget(m_innerBox, 0, Qt::AlignVCenter);

    // Created without a parent and before the row, because the row's constructor takes it as an
    // argument.
    m_takeIn = new IconBtnWidget(QString(), [this] { showTakeInMenu(); }, std::nullopt, 10);
    m_takeIn->setObjectName(QStringLiteral("winbarTakeIn"));

    auto* rowLayout = new QHBoxLayout(m_innerBox);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    m_row = new WinBarWidget(m_title, m_narrow, m_takeIn, m_maximized,
                             [this](const QString& keyword) {
                                 if (m_onSearch)
                                     m_onSearch(keyword);
                             },
                             m_showSearchBox, m_innerBox);
    rowLayout->addWidget(m_row);

    // The maximised flag is read again before rebuild(), since rebuild() passes on the stored flag
    // and does not ask the window itself. The returned id is needed to remove the listener later.
    m_windowListener = WindowUtil::instance().addListener([this] {
        m_maximized = WindowUtil::instance().isMaximized();
        rebuild();
    });
    connect(&UserInfoMag::instance(), &UserInfoMag::membershipChanged, this, [this] { rebuild(); });
    addNotify(corekit::NotifyKey::strHomeSwitch, [this](const QVariant&) { rebuild(); });
    addNotify(corekit::NotifyKey::strChangeWindows, [this](const QVariant&) { rebuild(); });
    SkinMgr::follow(this, [this] { rebuild(); });
}

WindowAppBar::~WindowAppBar()
{
    m_tapTimer->stop();
    dispose();
    // The listener captures a bare this, so it has to be unregistered before the bar is gone.
    WindowUtil::instance().removeListener(m_windowListener);
    // The title content is the home page's: hand it back to our parent rather than take it
    // down with us. While that parent is itself deleting its children (our slot in its list
    // is already cleared) the whole tree goes, the title with it.
    QWidget* owner = parentWidget();
    if (m_title && owner && owner->children().contains(this)) {
        // The order matters. The row first lets go of both borrowed widgets, so destroying it
        // cannot take the title along. The take-in button then has no parent to delete it and is
        // deleted by hand. Last, the title goes to the bar's parent; setParent() also hides it.
        m_row->releaseOwnerWidgets();
        delete m_takeIn;
        m_title->setParent(owner);
    }
}

void WindowAppBar::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    rebuild();
}

void WindowAppBar::setShowSearchBox(bool show)
{
    if (show == m_showSearchBox)
        return;
    m_showSearchBox = show;
    rebuild();
}

void WindowAppBar::rebuild()
{
    const bool dark = SkinMgr::isDark();
    // This asks the window for its mode and does not use m_narrow, which is the flag passed in by
    // the owner. It is set first because the box colour below and paintEvent() both depend on it.
    m_narrowPlus = WindowUtil::instance().isMiniWindow() && UserInfoMag::instance().isPlusMember();
    // The cast relies on the constructor having stored a ColorBox in m_innerBox.
    static_cast<ColorBox*>(m_innerBox)->setColor(m_narrowPlus ? QColor(Qt::transparent) : SkinMgr::topPanelColor());
    m_takeIn->setSvg(SkinMgr::assetPath(QStringLiteral("assets/svg/takeIn.svg"),
                                        dark ? QStringLiteral("assets/dark/dark_takeIn.svg") : QString()));
    m_row->setState({m_narrow, m_maximized, m_showSearchBox});
    // The row repaints itself, but the bar's own background needs this request to switch between
    // plain and gradient.
    update();
}

void WindowAppBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_narrowPlus) {
        p.fillRect(rect(), SkinMgr::topPanelColor());
        return;
    }
    // The two end colours are blended over the left panel colour first, then run from the left
    // edge to the right edge across the full bar, under the transparent inner box.
    const QColor base = SkinMgr::leftPanelColor();
    QLinearGradient g(QPointF(0, 0), QPointF(width(), 0));
    g.setColorAt(0, SkinMgr::blendOver(SkinMgr::plusGradLightStart(), base));
    g.setColorAt(1, SkinMgr::blendOver(SkinMgr::plusGradLightEnd(), base));
    p.fillRect(rect(), g);
}

void WindowAppBar::handleTap()
{
    // Restarting the timer makes the 200 ms count from the latest tap. Taps at 0 and 150 ms are
    // judged together at 350 ms with a count of 2.
    ++m_tapCount;
    m_tapTimer->start(); // restarts a running one
}

void WindowAppBar::onTapTimer()
{
    const int count = m_tapCount;
    // Reset before anything else runs, so the next tap starts a new run from zero. The overlay
    // notification goes out after each run, whatever its count; taps at 0, 150 and 300 ms give 3
    // and do nothing more.
    m_tapCount = 0;
    post(corekit::NotifyKey::strRemoveOverlay);
    // Exactly two: a third tap in the same run is not a second double click.
    if (count == 2)
        WindowUtil::instance().toggleMaximize();
}

std::optional<QPoint> WindowAppBar::menuAnchorBottomRight() const
{
    if (!m_takeIn || !m_takeIn->isVisible() || m_takeIn->geometry().isEmpty())
        return std::nullopt;
    // mapTo() needs an ancestor of the button, so a missing host, or the button itself as host,
    // gives no anchor.
    QWidget* host = OverlayEntry::hostFor(m_takeIn);
    if (!host || host == m_takeIn)
        return std::nullopt;
    const QPoint topRight = m_takeIn->mapTo(host, QPoint(m_takeIn->width(), 0));
    const QPoint bottomRight = m_takeIn->mapTo(host, QPoint(m_takeIn->width(), m_takeIn->height()));
    // With the button's right edge at x 900 and its bottom at y 45, the result is (710, 51): 900 -
    // 180 - 10 and 45 + 6. A menu 180 wide starting there ends 10 short of the button's right
    // edge.
    return QPoint(topRight.x() - kMenuWidth - 10, bottomRight.y() + 6);
}

QString WindowAppBar::miniIcon() const
{
    // The icon follows the same window mode that picks the width entry's text in showTakeInMenu(),
    // so the two agree.
    const bool dark = SkinMgr::isDark();
    if (WindowUtil::instance().isMiniWindow())
        return SkinMgr::assetPath(QStringLiteral("assets/svg/mini_win.svg"),
                                  dark ? QStringLiteral("assets/dark/window_narrow01.svg") : QString());
    return SkinMgr::assetPath(QStringLiteral("assets/svg/mini_win01.svg"),
                              dark ? QStringLiteral("assets/dark/window_narrow.svg") : QString());
}

void WindowAppBar::showTakeInMenu()
{
    const auto anchor = menuAnchorBottomRight();
    if (!anchor)
        return;
    const bool dark = SkinMgr::isDark();
    const bool narrow = WindowUtil::instance().isMiniWindow();
    // The entries run later, when the bar may already be gone, so they hold a guarded pointer and
    // test it before touching the bar.
    const QPointer<WindowAppBar> self(this);

    QWidget* floatItem = buildMenuItem(
        SkinMgr::assetPath(QStringLiteral("assets/svg/alone_icon.svg"),
                           dark ? QStringLiteral("assets/dark/dark_alone_icon.svg") : QString()),
        [] {
            AloneOverlayMenu::hide();
            desktopWindowBridge().openOrRestoreNewsFloatWindow();
        },
        QStringLiteral("浮窗"), QStringLiteral("takeInFloat"));

    const QString pinIcon = m_pinned ? SkinMgr::assetPath(QStringLiteral("assets/svg/svg_top01.svg"))
                                     : SkinMgr::assetPath(QStringLiteral("assets/svg/svg_top.svg"),
                                                          dark ? QStringLiteral("assets/dark/window_pin.svg") : QString());
    QWidget* pinItem = buildMenuItem(
        pinIcon,
        [self] {
            AloneOverlayMenu::hide();
            if (!self)
                return;
            // The flag is flipped first and its new value applied to the top-level window. The
            // entry's icon and text are chosen when the menu is next built.
            self->m_pinned = !self->m_pinned;
            if (QWidget* w = self->window())
                platform::Platform::instance().windows().setAlwaysOnTop(w, self->m_pinned);
            self->rebuild();
        },
        m_pinned ? QStringLiteral("取消置顶") : QStringLiteral("窗口置顶"), QStringLiteral("takeInPin"));

    QWidget* widthItem = buildMenuItem(
        miniIcon(),
        [self, narrow] {
            AloneOverlayMenu::hide();
            // Open popovers close before the window changes size under them.
            post(corekit::NotifyKey::strWindowBlur);
            // Uses the mode captured when the menu was built, so the action matches the text the
            // user clicked even if the window has changed since. The resize goes ahead without the
            // bar; only the rebuild needs it.
            if (narrow)
                WindowUtil::instance().setMaxWindow();
            else
                WindowUtil::instance().setMiniWindow();
            if (self)
                self->rebuild();
        },
        narrow ? QStringLiteral("宽窗口") : QStringLiteral("窄窗口"), QStringLiteral("takeInWidth"));

    AloneOverlayMenu::show({floatItem, pinItem, widthItem}, this, *anchor, kMenuWidth);
}

QWidget* WindowAppBar::buildMenuItem(const QString& svg, std::function<void()> onTap, const QString& text,
                                     const QString& name) const
{
    // The entry is returned without a parent, so the caller has to pass it on to an owner. Colours
    // are read once here, which is enough because each opening builds new entries.
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(new TintedSvgIcon(svg, QColor(), QSize(kMenuIcon, kMenuIcon)), 0, Qt::AlignVCenter);
    l->addSpacing(8);
    auto* label = new QLabel(text);
    label->setFont(FontTable::uiFont(14, 400));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
    label->setPalette(pal);
    l->addWidget(label, 1, Qt::AlignVCenter);

    HoverLightContainer::Options o;
    o.padding = {10, 12, 10, 12};
    o.onTap = std::move(onTap);
    auto* item = new HoverLightContainer(row, std::move(o));
    item->setObjectName(name);
    if (QLayout* inner = item->layout())
        inner->setAlignment(row, Qt::Alignment()); // the text fills the rest of the entry
    return item;
}

} // namespace app
