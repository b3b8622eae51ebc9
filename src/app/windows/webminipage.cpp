/*
 * Builds the web mini window: a bar with navigation buttons and page tabs over a stack that holds
 * one browser panel per tab. The tab list and the active tab live in WebMiniTabMag, not in the
 * widgets: the strip turns clicks into signals, the bar turns those into selectTab or closeTab,
 * and strip and body reread the list on tabsChanged or activeChanged. Back, forward and reload go
 * through WebMiniWebController, where the body registers page controllers by tab id and sets the
 * active id. Window actions look up the view id at the time of use and leave the window alone when
 * there is none. Icons and panels are hashed by tab id, so they must be matched to the list before
 * they are placed or shown.
 */
#include "app/windows/webminipage.h"

#include "app/newsview/newsitemviews.h"
#include "app/windows/myminiwindowmag.h"
#include "app/windows/webminitabs.h"
#include "platform/platform.h"
#include "uikit/mytooltip.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/images.h"
#include "webpane/webviewpanel.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>

namespace app {
namespace {
constexpr int kWebMiniButton = 28;
constexpr double kTabHeight = 28;
constexpr double kTabIcon = 16;

QString webMiniIcon(const char* name) { return QStringLiteral("assets/svg/web_mini_%1.svg").arg(QLatin1String(name)); }

// Asked afresh at each use instead of being stored, because the window may not exist yet or may be
// gone; callers must handle the empty case.
std::optional<qint64> webMiniViewId() { return MyMiniWindowMag::instance().getViewId(MiniWindowKind::webMini); }
} // namespace

WebMiniIconButton::WebMiniIconButton(const QString& name, const QString& icon, const QString& tooltip, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
{
    setObjectName(name);
    setFixedSize(kWebMiniButton, kWebMiniButton);
    setCursor(Qt::PointingHandCursor);
    setProperty("webMiniTip", tooltip);
}

void WebMiniIconButton::setIcon(const QString& icon)
{
    m_icon = icon;
    update();
}

void WebMiniIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(SkinMgr::palette().hoverColor);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    // A 20 px icon centred in the 28 px button leaves 4 px on each side.
    const QRectF r((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20);
    // One drawing per icon; the skin's text colour gives the light and dark variants.
    SvgIcon::paint(p, m_icon, r, SkinMgr::palette().onSurface);
}

void WebMiniIconButton::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void WebMiniIconButton::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

// Accepting the press keeps it from reaching the bar, which would start dragging the window, and
// makes this widget the one that gets the release.
void WebMiniIconButton::mousePressEvent(QMouseEvent* e) { e->accept(); }

// The click counts on release and only inside the button, so pressing, sliding off and letting go
// cancels it.
void WebMiniIconButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    e->accept();
}

// ---- tab strip

WebMiniCardTabs::WebMiniCardTabs(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("webMiniCardTabs"));
    // Without tracking, move events come only while a button is held and the hover highlight would
    // not follow the pointer.
    setMouseTracking(true);
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(WebMiniBar::kHeight);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(kScrollMs);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation frame goes through setOffset, so it is clamped to the current range and
    // carries the child icons along.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toDouble()); });
    auto& tabs = WebMiniTabMag::instance();
    // Both signals share one slot. When one action raises both, the second run finds count and
    // active id unchanged and does not scroll again.
    connect(&tabs, &WebMiniTabMag::tabsChanged, this, &WebMiniCardTabs::onTabsChanged);
    connect(&tabs, &WebMiniTabMag::activeChanged, this, &WebMiniCardTabs::onTabsChanged);
    SkinMgr::follow(this, [this] { update(); });
    // The count starts at the present value but m_lastActive stays empty, so the first change that
    // arrives with an active tab scrolls to it.
    m_lastCount = tabCount();
    syncIcons();
}

int WebMiniCardTabs::tabCount() const { return int(WebMiniTabMag::instance().tabs().size()); }

// Shares the strip's width equally, then clamps. At 600 px, 2 tabs would get 300 and are held to
// 220, 3 get 200, and 5 would get 120 and are held to 160, which makes the row scroll. No tabs
// gives 0, which avoids dividing by zero.
double WebMiniCardTabs::tabWidth() const
{
    const int n = tabCount();
    if (n == 0)
        return 0;
    return std::clamp(double(width()) / n, kMinTab, kMaxTab);
}

// How far the row can move left before its last tab meets the right edge. The width is shared out
// without the gaps, so 3 tabs in 600 px take 3 * 200 + 2 * 6 = 612 and leave 12 to scroll. Content
// that fits gives 0.
double WebMiniCardTabs::maxScroll() const
{
    const int n = tabCount();
    const double content = n * tabWidth() + std::max(0, n - 1) * kGap;
    return std::max(0.0, content - width());
}

// All hit tests, icons and painting derive from this rectangle, so they agree after a scroll. With
// 200 px tabs and an offset of 12, tab 2 starts at 2 * 206 - 12 = 400; its top is (38 - 28) / 2 =
// 5.
QRectF WebMiniCardTabs::tabRect(int index) const
{
    const double w = tabWidth();
    return QRectF(index * (w + kGap) - m_offset, (height() - kTabHeight) / 2, w, kTabHeight);
}

QRectF WebMiniCardTabs::iconRect(int index) const
{
    const QRectF r = tabRect(index);
    return QRectF(r.left() + 8, r.center().y() - kTabIcon / 2, kTabIcon, kTabIcon);
}

// Null for an unknown id, and also when the image has been destroyed, since the hash holds guarded
// pointers.
MyCachedNetworkImage* WebMiniCardTabs::iconOf(const QString& tabId) const { return m_icons.value(tabId).data(); }

// Matches the child images to the tab list in two passes: first it drops those whose tab is gone,
// then it makes the ones that lack an image. Images of tabs that stay are left alone, so they are
// not loaded again.
void WebMiniCardTabs::syncIcons()
{
    const auto& tabs = WebMiniTabMag::instance().tabs();
    for (auto it = m_icons.begin(); it != m_icons.end();) {
        const QString id = it.key();
        const bool kept = std::any_of(tabs.begin(), tabs.end(), [&id](const WebMiniTabItem& t) { return t.id == id; });
        // An entry whose image was destroyed elsewhere is dropped too, so that the second pass
        // makes a new one; deleting its null pointer does nothing.
        if (kept && it.value()) {
            ++it;
            continue;
        }
        delete it.value().data();
        it = m_icons.erase(it);
    }
    for (const WebMiniTabItem& t : tabs) {
        if (m_icons.contains(t.id))
            continue;
        MyCachedNetworkImage::Options o;
        o.size = QSize(int(kTabIcon), int(kTabIcon));
        o.circle = true;
        const QString url = t.avatarUrl.isEmpty() ? WebMiniConfig::ownIconUrl() : t.avatarUrl;
        auto* icon = new MyCachedNetworkImage(url, std::move(o), this);
        icon->setObjectName(QStringLiteral("webMiniTabIcon"));
        // Taps go to the tab beneath.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Sets the starting visibility by hand, because an image that is already loaded here would
        // send no later signal for it.
        icon->setVisible(icon->state() == MyCachedNetworkImage::State::Loaded);
        // The raw icon pointer is good in the slot because the icon is itself the sender. The
        // repaint adds or removes the built-in icon that paintEvent draws in its place.
        connect(icon, &MyCachedNetworkImage::stateChanged, this, [this, icon](MyCachedNetworkImage::State s) {
            icon->setVisible(s == MyCachedNetworkImage::State::Loaded);
            update();
        });
        m_icons.insert(t.id, icon);
    }
    placeIcons();
}

// The images are child widgets and do not move with m_offset by themselves, so this has to run
// after a change of offset, tab width or tab list.
void WebMiniCardTabs::placeIcons()
{
    const auto& tabs = WebMiniTabMag::instance().tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        if (MyCachedNetworkImage* icon = m_icons.value(tabs[i].id).data())
            icon->move(iconRect(i).topLeft().toPoint());
    }
}

// Mirrors iconRect from the right edge: in a 200 px tab at 0 the cross spans 176 to 192.
QRectF WebMiniCardTabs::closeRect(int index) const
{
    const QRectF r = tabRect(index);
    return QRectF(r.right() - 8 - kTabIcon, r.center().y() - kTabIcon / 2, kTabIcon, kTabIcon);
}

// The gaps between tabs and the space after the last one give -1, which the mouse handlers treat
// as part of the bar.
int WebMiniCardTabs::indexAt(QPointF pos) const
{
    for (int i = 0; i < tabCount(); ++i) {
        if (tabRect(i).contains(pos))
            return i;
    }
    return -1;
}

// The one place that writes m_offset, so the offset stays between 0 and maxScroll and the icons
// stay on their tabs.
void WebMiniCardTabs::setOffset(double offset)
{
    m_offset = std::clamp(offset, 0.0, maxScroll());
    placeIcons();
    update();
}

void WebMiniCardTabs::scrollToActive()
{
    const auto& tabs = WebMiniTabMag::instance().tabs();
    const auto active = WebMiniTabMag::instance().activeTabId();
    int at = -1;
    for (int i = 0; i < tabs.size(); ++i) {
        if (active && tabs[i].id == *active)
            at = i;
    }
    if (at < 0)
        return;
    // Puts the active tab's left edge about a third of the way in, so that earlier tabs stay in
    // sight. With 5 tabs of 160 in 600 px, tab 2 aims at 2 * 166 - 210 = 122; tab 3 aims at 288
    // but stops at the range's end, 224.
    const double target = std::clamp(at * (tabWidth() + kGap) - width() * 0.35, 0.0, maxScroll());
    if (std::abs(target - m_offset) < 1)
        return;
    m_anim->stop();
    // Starts from where the row is now, so interrupting a running scroll causes no jump.
    m_anim->setStartValue(m_offset);
    m_anim->setEndValue(target);
    m_anim->start();
}

// Stopping an animation leaves its value where it was, so the end value is read and applied by
// hand.
void WebMiniCardTabs::finishScroll()
{
    if (m_anim->state() == QAbstractAnimation::Running) {
        const double end = m_anim->endValue().toDouble();
        m_anim->stop();
        setOffset(end);
    }
}

// Icons are matched first, because setOffset places them. The row scrolls to the active tab only
// when the count or the active id differs from the last run; other changes leave a row that was
// scrolled by the wheel where it is.
void WebMiniCardTabs::onTabsChanged()
{
    const auto active = WebMiniTabMag::instance().activeTabId().value_or(QString());
    const int n = tabCount();
    syncIcons();
    setOffset(m_offset); // the range may have shrunk
    if (n != m_lastCount || active != m_lastActive) {
        m_lastCount = n;
        m_lastActive = active;
        scrollToActive();
    }
    update();
}

void WebMiniCardTabs::resizeEvent(QResizeEvent*)
{
    // A new width changes both the tab width and the scroll range, so the old offset is clamped
    // again and the icons are placed before the scroll starts.
    setOffset(m_offset);
    scrollToActive();
}

void WebMiniCardTabs::wheelEvent(QWheelEvent* e)
{
    if (tabCount() == 0) {
        e->ignore();
        return;
    }
    // A running animation would overwrite the wheel's offset on its next frame. A delta of 120
    // adds 36 px, and setOffset holds the row at its ends.
    m_anim->stop();
    setOffset(m_offset + e->angleDelta().y() * kWheelFactor);
    e->accept();
}

void WebMiniCardTabs::mouseMoveEvent(QMouseEvent* e)
{
    const int i = indexAt(e->position());
    // Repaints only when the pointer crosses into another tab or gap, not on every move.
    if (i != m_hover) {
        m_hover = i;
        update();
    }
    e->ignore(); // the bar drags over the empty part
}

void WebMiniCardTabs::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

// An ignored press goes on to the bar, which then drags the window. An accepted one on a tab stays
// here, so the bar never records a drag for it.
void WebMiniCardTabs::mousePressEvent(QMouseEvent* e)
{
    if (indexAt(e->position()) < 0)
        e->ignore();
    else
        e->accept();
}

void WebMiniCardTabs::mouseReleaseEvent(QMouseEvent* e)
{
    const int i = indexAt(e->position());
    if (i < 0 || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // A copy, not a reference: the slots may change the tab list while the signal is being
    // handled.
    const QString id = WebMiniTabMag::instance().tabs().at(i).id;
    // The cross lies inside its tab, so it is tested first; a click on it closes the tab without
    // selecting it.
    if (closeRect(i).contains(e->position()))
        emit closeRequested(id);
    else
        emit selectRequested(id);
    e->accept();
}

void WebMiniCardTabs::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkinPalette& pal = SkinMgr::palette();
    const auto& tabs = WebMiniTabMag::instance().tabs();
    if (tabs.isEmpty()) {
        p.setPen(pal.onSurfaceLow);
        p.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(kEmptyText));
        return;
    }
    const QString active = WebMiniTabMag::instance().activeTabId().value_or(QString());
    const QString ownIcon = QStringLiteral("assets/icon.svg");
    for (int i = 0; i < tabs.size(); ++i) {
        const QRectF r = tabRect(i);
        // Tabs scrolled wholly out of view are skipped, but i still counts them, so it stays the
        // index in the tab list.
        if (r.right() < 0 || r.left() > width())
            continue;
        const bool isActive = tabs[i].id == active;
        const bool lit = isActive || i == m_hover;
        p.setBrush(lit ? pal.hoverColor : Qt::transparent);
        if (isActive)
            p.setPen(Qt::NoPen);
        else
            p.setPen(QPen(pal.outLine, 0.5));
        // The inset is half the 0.5 px pen, which keeps the outline inside the tab's rectangle.
        p.drawRoundedRect(r.adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
        // The page's icon in a 16 px circle (a child image); the built-in one until it loads.
        const QRectF ic = iconRect(i);
        const MyCachedNetworkImage* icon = m_icons.value(tabs[i].id).data();
        if (!icon || icon->state() != MyCachedNetworkImage::State::Loaded) {
            // The saved state removes the round clip again; otherwise it would cut off the cross,
            // the title and the tabs that follow.
            p.save();
            QPainterPath clip;
            clip.addEllipse(ic);
            p.setClipPath(clip);
            SvgIcon::paint(p, ownIcon, ic);
            p.restore();
        }
        const QRectF cr = closeRect(i);
        SvgIcon::paint(p, webMiniIcon("close"), cr, pal.onSurfaceLow);
        // The title starts 6 px after the icon and ends 4 px before the cross, hence the 10. In a
        // 200 px tab that is 30 to 172, and longer titles are elided to those 142 px.
        const QRectF tr(ic.right() + 6, r.top(), cr.left() - ic.right() - 10, r.height());
        p.setPen(isActive ? pal.onSurface : pal.onSurfaceLow);
        p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(tabs[i].title, Qt::ElideRight, int(tr.width())));
    }
}

// ---- bar

WebMiniBar::WebMiniBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("webMiniBar"));
    setFixedHeight(kHeight);
    setCursor(Qt::SizeAllCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(2);
    // Makes a button, wires its click and adds it to the row, inside a tooltip wrapper if it has a
    // tip. The name becomes the object name by which button() finds it later.
    auto add = [this, row](const char* name, const char* icon, const QString& tip, auto slot) {
        auto* b = new WebMiniIconButton(QString::fromLatin1(name), webMiniIcon(icon), tip, this);
        connect(b, &WebMiniIconButton::clicked, this, slot);
        if (tip.isEmpty())
            row->addWidget(b);
        else
            row->addWidget(new MyToolTip(tip, b, Qt::AlignBottom | Qt::AlignHCenter, this));
        return b;
    };
    add("back", "back", {}, [] { WebMiniWebController::instance().goBack(); });
    add("forward", "forward", {}, [] { WebMiniWebController::instance().goForward(); });
    add("reload", "reload", QStringLiteral("刷新"), [] { WebMiniWebController::instance().reload(); });
    m_tabs = new WebMiniCardTabs(this);
    row->addSpacing(4);
    // The stretch gives the tabs the width that the buttons leave.
    row->addWidget(m_tabs, 1);
    row->addSpacing(4);
    // The selection comes first, since syncWindowTitle reads the title of whichever tab is active
    // by then; closing below follows the same order.
    connect(m_tabs, &WebMiniCardTabs::selectRequested, this, [this](const QString& id) {
        WebMiniTabMag::instance().selectTab(id);
        syncWindowTitle();
    });
    connect(m_tabs, &WebMiniCardTabs::closeRequested, this, [this](const QString& id) {
        WebMiniTabMag::instance().closeTab(id);
        syncWindowTitle();
    });
    add("pin", "pin", QStringLiteral("窗口置顶"), [this] { togglePin(); });
    add("browser", "browser", QStringLiteral("浏览器打开"), [this] { openInBrowser(); });
    add("minimize", "minimize", {}, [] {
        if (const auto id = webMiniViewId())
            platform::Platform::instance().multiViews().minimize(*id);
    });
    add("maximize", "maximize", {}, [this] { toggleMaximize(); });
    add("close", "close", {}, [] { MyMiniWindowMag::instance().close(); });
    SkinMgr::follow(this, [this] { update(); });
    // Reads the saved flag for the icon only; the window's own state is not changed here.
    m_pinned = WebMiniWindowBounds::load().pinned;
    if (const auto id = webMiniViewId())
        m_zoomed = platform::Platform::instance().multiViews().isZoomed(*id).value_or(false);
    // Must follow the creation of the pin and maximize buttons and the reading of both flags,
    // because applyIcons uses the buttons without a null check.
    applyIcons();
}

// findChild searches the whole subtree, so a button inside a tooltip wrapper is found as well. An
// unknown name gives null.
WebMiniIconButton* WebMiniBar::button(const QString& name) const
{
    return findChild<WebMiniIconButton*>(name);
}

void WebMiniBar::applyIcons()
{
    button(QStringLiteral("pin"))->setIcon(webMiniIcon(m_pinned ? "pinned" : "pin"));
    button(QStringLiteral("maximize"))->setIcon(webMiniIcon(m_zoomed ? "restore" : "maximize"));
}

// The new state is saved and shown even when there is no window to apply it to.
void WebMiniBar::togglePin()
{
    m_pinned = !m_pinned;
    if (const auto id = webMiniViewId())
        platform::Platform::instance().multiViews().setAlwaysOnTop(*id, m_pinned);
    WebMiniWindowBounds::persistPinned(m_pinned);
    applyIcons();
}

// m_zoomed is not flipped here. It keeps the last known state, which picks restore or maximize,
// until the window is asked again.
void WebMiniBar::toggleMaximize()
{
    const auto id = webMiniViewId();
    if (!id)
        return;
    auto& views = platform::Platform::instance().multiViews();
    if (m_zoomed)
        views.restore(*id);
    else
        views.maximize(*id);
    // The window manager answers late; ask again after a short pause.
    QTimer::singleShot(kZoomRequeryMs, this, [this, id] {
        // The window may have closed during the pause, which counts as not maximised. With the bar
        // as the timer's context, the call is dropped if the bar itself is gone.
        m_zoomed = platform::Platform::instance().multiViews().isZoomed(*id).value_or(false);
        applyIcons();
    });
}

// Turns the tab's text into a full address and hands it on only after checking it. A tab without
// an address, or with only spaces in it, does nothing.
void WebMiniBar::openInBrowser()
{
    const auto tab = WebMiniTabMag::instance().activeTab();
    if (!tab)
        return;
    const QString raw = tab->url.trimmed();
    if (raw.isEmpty())
        return;
    QUrl u(raw);
    const QString scheme = u.scheme().toLower();
    // "host:8080/x" reads as scheme "host": that is an address without a scheme too.
    const bool hostWithPort = !scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https")
        && webMiniAcceptsUrl(raw);
    // The prefix goes on the raw text, which is then parsed anew, because in the first parse the
    // host of "host:8080/x" sits in the scheme. A plain "host/x" has an empty scheme and takes the
    // same path.
    if (scheme.isEmpty() || hostWithPort)
        u = QUrl(QStringLiteral("https://") + raw);
    // The checks run on the very string that is launched, not on the tab's raw text.
    const QString address = u.toString();
    // Only web addresses reach the system browser, never a local file or another program.
    if (u.host().isEmpty() || !isWebAddress(address))
        return;
    (void)launchWebAddress(address);
}

// With no active tab or a blank title the window keeps the title it has.
void WebMiniBar::syncWindowTitle()
{
    const auto tab = WebMiniTabMag::instance().activeTab();
    const auto id = webMiniViewId();
    if (tab && id && !tab->title.trimmed().isEmpty())
        platform::Platform::instance().multiViews().setTitle(*id, tab->title.trimmed());
}

void WebMiniBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::palette().surface);
}

// First asks the platform to run the drag. If it declines, the distance from the view's corner to
// the pointer is kept: with the pointer at (500, 300) and the view at (420, 290) that is (80, 10).
void WebMiniBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const auto id = webMiniViewId();
    if (!id)
        return;
    auto& views = platform::Platform::instance().multiViews();
    if (!views.startDragging(*id)) {
        if (QWidget* view = views.view(*id))
            m_dragOffset = e->globalPosition().toPoint() - view->pos();
    }
    e->accept();
}

// Does nothing unless the press recorded an offset, so drags run by the platform and moves passed
// on by the tab strip have no effect. With an offset of (80, 10), a pointer at (510, 300) puts the
// view at (430, 290).
void WebMiniBar::mouseMoveEvent(QMouseEvent* e)
{
    const auto id = webMiniViewId();
    if (!m_dragOffset || !id || !(e->buttons() & Qt::LeftButton))
        return;
    if (QWidget* view = platform::Platform::instance().multiViews().view(*id))
        view->move(e->globalPosition().toPoint() - *m_dragOffset);
}

void WebMiniBar::mouseReleaseEvent(QMouseEvent*) { m_dragOffset.reset(); }

// ---- body

WebMiniBody::WebMiniBody(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("webMiniBody"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_empty = new QLabel(QString::fromUtf8(WebMiniCardTabs::kEmptyText), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    SkinMgr::follow(m_empty, [this] {
        QPalette pal = m_empty->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::palette().onSurfaceLow);
        m_empty->setPalette(pal);
    });
    auto& tabs = WebMiniTabMag::instance();
    connect(&tabs, &WebMiniTabMag::tabsChanged, this, &WebMiniBody::rebuild);
    connect(&tabs, &WebMiniTabMag::activeChanged, this, &WebMiniBody::rebuild);
    // The signals report later changes only, so tabs that are already open get their panels here.
    rebuild();
}

// Null for an unknown id or a panel that has been destroyed.
webpane::WebViewPanel* WebMiniBody::panel(const QString& tabId) const { return m_panels.value(tabId).data(); }
int WebMiniBody::panelCount() const { return int(m_panels.size()); }

bool WebMiniBody::showsEmptyText() const { return m_stack->currentWidget() == m_empty; }

// Brings the panels in line with the tab list: passes on the active id, removes panels of closed
// tabs, makes the missing ones, then shows the active one. It can run again at any change, because
// panels that already match are kept.
void WebMiniBody::rebuild()
{
    auto& mag = WebMiniTabMag::instance();
    const auto& tabs = mag.tabs();
    WebMiniWebController::instance().setActiveId(mag.activeTabId());
    // Browsers of closed tabs go; the others stay loaded.
    for (auto it = m_panels.begin(); it != m_panels.end();) {
        const QString id = it.key();
        const bool kept = std::any_of(tabs.begin(), tabs.end(), [&id](const WebMiniTabItem& t) { return t.id == id; });
        if (kept && it.value()) {
            ++it;
            continue;
        }
        // Deleting the widget also takes it out of the stacked layout, so no separate removal is
        // needed.
        delete it.value().data();
        it = m_panels.erase(it);
    }
    if (tabs.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // With tabs but no active id the first tab is shown, so the stack does not stay on the empty
    // text.
    const QString active = mag.activeTabId().value_or(tabs.front().id);
    for (const WebMiniTabItem& t : tabs) {
        // The address is used only when a panel is made; switching back to a tab shows its page as
        // it was, without loading it again.
        if (m_panels.contains(t.id))
            continue;
        webpane::WebViewPanel::Options o;
        o.url = t.url;
        o.vipAuth = false;
        o.visible = t.id == active;
        // The callbacks outlive this loop, so they capture their own copy of the id instead of the
        // reference t.
        const QString tabId = t.id;
        o.onWebViewCreated = [tabId](webpane::WebViewController* c) { WebMiniWebController::instance().registerController(tabId, c); };
        o.onTitleChanged = [tabId](const QString& title) {
            WebMiniTabMag::instance().updateTabTitle(tabId, title);
            // A page in the background may change its title too; that updates its tab but must not
            // rename the window.
            if (WebMiniTabMag::instance().activeTabId() == tabId) {
                if (const auto id = webMiniViewId())
                    platform::Platform::instance().multiViews().setTitle(*id, title);
            }
        };
        auto* panel = new webpane::WebViewPanel(std::move(o), this);
        m_panels.insert(t.id, panel);
        m_stack->addWidget(panel);
    }
    // Visits old and new panels alike, so the one that was active before is told that it is hidden
    // now.
    for (auto it = m_panels.cbegin(); it != m_panels.cend(); ++it) {
        if (it.value())
            it.value()->setPageVisible(it.key() == active);
    }
    if (auto* shown = m_panels.value(active).data())
        m_stack->setCurrentWidget(shown);
}

// ---- page

WebMiniPage::WebMiniPage(MiniWindowKind, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("webMiniPage"));
    // The window holding it cannot be made smaller than the saved frame's least size, which
    // is what it would open at again.
    setMinimumSize(int(WebMiniWindowBounds::kMinWidth), int(WebMiniWindowBounds::kMinHeight));
    auto* col = new QVBoxLayout(this);
    // Room for the outline: without a window frame the window would melt into a window of
    // the same ground behind it.
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    m_bar = new WebMiniBar(this);
    m_body = new WebMiniBody(this);
    col->addWidget(m_bar);
    // The stretch gives the body all the height below the fixed 38 px bar.
    col->addWidget(m_body, 1);
    SkinMgr::follow(this, [this] { update(); });
}

void WebMiniPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::palette().surface);
    p.setPen(SkinMgr::palette().outLine);
    p.setBrush(Qt::NoBrush);
    // A 1 px pen draws the right and bottom edges one pixel beyond the rectangle's size, so it is
    // made 1 smaller to stay in the widget. The line lies in the layout's margin, where the bar
    // and the body do not cover it.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace app
