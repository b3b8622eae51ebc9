/*
 * Assembles the main window's content: the menu panel, an app bar and a page stack, with a slot
 * for each tab in the pages and in the bars. Tab changes arrive as strHomeSwitch and window form
 * changes as strChangeWindows; both end in applyCurrentTab(), which creates missing pages, turns
 * both stacks to the current tab and tells the menu, the app bar and the stay trackers. Start-up
 * work is staggered: the update prompt runs on a timer, and the consent, auto-start and wallpaper
 * questions follow each other after the first show. m_current, m_narrow and m_expanded hold the
 * state the layout is derived from.
 */
#include "app/home/homepage.h"
#include "app/home/middletogglehandle.h"

#include "app/account/loginrequestmag.h"
#include "app/account/openwebviewmag.h"
#include "app/account/privacyconsentmag.h"
#include "app/account/settingspage.h"
#include "app/account/updatechecker.h"
#include "app/account/updatepage.h"
#include "app/account/vipwebview.h"
#include "app/calendar/calendarhomepage.h"
#include "corekit/console.h"
#include "corekit/timezonedata.h"
#include "uikit/sizehelper.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/sidepanels.h"
#include "uikit/widgets/statusviews.h"
#include "app/core/collectdatamag.h"
#include "app/core/neighbours.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/utils.h"
#include "app/windows/alonebtn.h"
#include "app/home/databasepage.h"
#include "app/home/homeleftpanel.h"
#include "app/home/windowappbar.h"
#include "app/newsview/newspageview.h"
#include "app/quotes/quotationhome.h"
#include "app/home/homeexitconfirmdialog.h"
#include "app/wallpaper/papertipsview.h"
#include "app/windows/screenunlocklistener.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

namespace app {
namespace {

// Milliseconds. The first is read in the constructor and the second after the first show, so tests
// must set them before creating a page.
int s_updateCheckDelayMs = 2000;
int s_restoreDelayMs = 3000;

// A slot of the page stack that can receive its page later (quotes) or anew (calendar).
QWidget* newSlot(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    return w;
}

void fillSlot(QWidget* slot, QWidget* content)
{
    // setParent() hides a widget, so show() must follow; the slot may already be on screen.
    content->setParent(slot);
    slot->layout()->addWidget(content);
    content->show();
}

} // namespace

void HomePage::setChoreDelaysForTests(int updateCheckMs, int restoreMs)
{
    s_updateCheckDelayMs = updateCheckMs;
    s_restoreDelayMs = restoreMs;
}

// The enum value serves as the index into both stacks and the page, bar and tracker arrays, so the
// values must run from 0 without gaps.
int HomePage::slot(HomeTab tab) { return int(tab); }

HomePage::HomePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomePage"));
    // Must come before buildBody(), which reads m_narrow for the bars and the layout.
    initializeApp();
    reEventData(m_current, false);
    setupEventListeners();
    buildBody();
    checkUpdate();
    SkinMgr::follow(this, [this] { update(); });
}

HomePage::~HomePage()
{
    disconnect(m_unlock);
    dispose();
}

// ---- start-up chores

void HomePage::initializeApp()
{
    try {
        // If this throws, the stored window form is not read and the page starts wide.
        LoginRequestMag::instance().initSocketServer();
        m_narrow = corekit::LocalStorageUtil::getBool(QStringLiteral("strMiniWindowType")).value_or(false);
    } catch (const std::exception& e) {
        corekit::Console::debug(QStringLiteral("初始化应用组件时发生错误: ") + QString::fromUtf8(e.what()));
        m_narrow = false;
    }
}

void HomePage::reEventData(HomeTab tab, bool isClick)
{
    UsageEventArgs args;
    args.opt = QStringLiteral("菜单");
    args.opo = HomePageIndex::label(tab);
    // Code 1 marks a tab switched to later, 7 the tab that is current at start.
    CollectDataMag::instance().addEventData(isClick ? QStringLiteral("1") : QStringLiteral("7"), QStringLiteral("首页"),
                                            args);
}

void HomePage::setupEventListeners()
{
    addNotify(corekit::NotifyKey::strHomeSwitch, [this](const QVariant& v) { onHomeSwitch(v.toInt()); });
    addNotify(corekit::NotifyKey::strChangeWindows, [this](const QVariant& v) { onChangeWindows(v.toBool()); });
    addNotify(corekit::NotifyKey::strWindowDestroy, [this](const QVariant&) { HomeExitConfirmDialog::show(this); });
    m_unlock = connect(&ScreenUnlockListener::instance(), &ScreenUnlockListener::events, this,
                       [this](const QString& text) { onScreenEvent(text); });
}

void HomePage::checkUpdate()
{
    // Nothing is fetched here: only a record that has already arrived can prompt.
    QTimer::singleShot(s_updateCheckDelayMs, this, [this] {
        const auto& record = UpdateChecker::instance().cached();
        // A record with the running build's own number does not prompt; its version must be
        // higher.
        if (!record || record->version <= UpdateChecker::kBuildNumber)
            return;
        if (auto* dialog = UpdatePage::open(this))
            dialog->setObjectName(QStringLiteral("update_dialog"));
    });
}

void HomePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent() comes again each time the window is hidden and shown, and the start-up questions
    // must not repeat.
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
}

void HomePage::afterFirstFrame()
{
    showDialogs();
    // A missing setting counts as true, so the restore runs unless it was switched off.
    if (corekit::LocalStorageUtil::getBool(QStringLiteral("enable_auto_restore_sub_window")).value_or(true))
        QTimer::singleShot(s_restoreDelayMs, this, [] { AloneBtn::tryRestoreSubWindowOnStartup(); });
}

void HomePage::showDialogs()
{
    // The answer may come after the page is gone; the QPointer is then null and the chain stops
    // here.
    QPointer<HomePage> self(this);
    PrivacyConsentMag::checkAndShowIfNeeded(this, [self] {
        if (self)
            self->askAutoStart();
    });
}

void HomePage::askAutoStart()
{
    const QString key = QStringLiteral("strTipsAutoStart");
    if (corekit::LocalStorageUtil::getBool(key).value_or(false)) {
        offerWallpaperTips();
        return;
    }
    // Stored before asking: a closed or failed dialog is never offered again.
    corekit::LocalStorageUtil::setData(key, true);
    DialogUtils::ConfirmOptions o;
    o.barrierDismissible = false;
    QPointer<HomePage> self(this);
    DialogUtils::showConfirmDialog(QStringLiteral("是否允许开机启动"), this, QStringLiteral("提示"), o,
                                   [self](std::optional<DialogResult> result) {
                                       corekit::Console::debug(QStringLiteral("shouldClose: ") + QString::number(result ? int(*result) : -1));
                                       // A dialog closed without an answer gives an empty
                                       // optional, which does not equal confirm, so auto-start
                                       // stays untouched.
                                       if (result == DialogResult::confirm)
                                           SettingUtils::setAutoStar();
                                       if (self)
                                           self->offerWallpaperTips();
                                   });
}

void HomePage::offerWallpaperTips()
{
    const QString key = QStringLiteral("strWallpaperTipsDialog");
    if (corekit::LocalStorageUtil::getBool(key).value_or(false))
        return;
    // Set before the panel opens, so the tips are not offered again however the panel is closed.
    corekit::LocalStorageUtil::setData(key, true);
    CommonPopupPanel::Options o;
    o.fWidth = int(SizeHelper::w(414));
    o.draggable = false;
    o.isDimissible = false;
    CommonPopupPanel::push(this, new PaperTipsView, o);
}

// ---- listeners

void HomePage::onHomeSwitch(int value)
{
    const HomeTab next = HomePageIndex::fromValueOrDefault(value);
    // The menu posts a notification even for a tap on the current tab; without this test that tap
    // would be counted as a visit.
    if (next == m_current)
        return;
    corekit::LogUtils::i(QStringLiteral("[HomePage] tab ") + HomePageIndex::label(m_current) + QStringLiteral("->") +
                         HomePageIndex::label(next));
    reEventData(next, true);
    Neighbours::market().setQuotationTabActive(next == HomeTab::quotation);
    m_current = next;
    // Once set, this stays set: applyCurrentTab() builds the quotes page on the first visit and
    // later visits find it in its slot.
    if (next == HomeTab::quotation)
        m_quotesCreated = true;
    applyCurrentTab();
}

void HomePage::onScreenEvent(const QString& text)
{
    corekit::LogUtils::i(QStringLiteral("屏幕锁屏解锁收到事件: ") + text);
    if (text != QLatin1String("unlocked"))
        return;
    corekit::LogUtils::i(QStringLiteral("屏幕已解锁！"));
    // The page is the timer's context, so the reconnects are dropped if it is destroyed within
    // this second.
    QTimer::singleShot(1000, this, [] {
        Neighbours::news().reconnectToNetwork();
        Neighbours::market().reConnectMarketSocket();
    });
}

void HomePage::onChangeWindows(bool narrow)
{
    corekit::Console::debug(QStringLiteral("bChangeWindows: ") + (narrow ? QStringLiteral("true") : QStringLiteral("false")));
    // Closed before the comparison, so an open side panel goes away even when the form does not
    // change.
    SidePanel::close();
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    applyLayout();
}

// ---- search

QString HomePage::searchUrl(const QString& keyword)
{
    // Encoding keeps reserved characters in the keyword from being read as address syntax: "a b&c"
    // becomes "a%20b%26c".
    return ServiceConfig::searchPrefix() + QString::fromLatin1(QUrl::toPercentEncoding(keyword));
}

void HomePage::onSearch(const QString& keyword)
{
    try {
        const QString url = searchUrl(keyword);
        corekit::Console::debug(QStringLiteral("strUrl: ") + url);
        ordered_json opp = ordered_json::object();
        opp["keyword"] = keyword.toStdString();
        opp["source_type"] = "flash";
        opp["url"] = url.toStdString();
        UsageEventArgs args;
        args.opt = QStringLiteral("按钮");
        args.opo = QStringLiteral("搜索");
        // The object is dumped and wrapped again, so opp carries JSON text as a string value, not
        // a nested object.
        args.opp = ordered_json(corekit::dumpJson(opp).toStdString());
        CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("普通搜索页"), args);
        OpenWebViewMag::instance().launchQuvioWebView(keyword, url);
    } catch (const std::exception& e) {
        corekit::Console::debug(QStringLiteral("搜索功能发生错误: ") + QString::fromUtf8(e.what()));
    }
}

// ---- layout

void HomePage::buildBody()
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_column->addLayout(m_row, 1);

    // Joins no layout yet: applyLayout() puts it in the row or the column.
    m_leftPanel = new HomeLeftPanel(m_expanded, HomePageIndex::value(m_current), this);
    m_leftPanel->setObjectName(QStringLiteral("left_panel"));

    m_bars = new QStackedWidget;
    m_bars->setObjectName(QStringLiteral("home_bars"));
    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("home_pages"));

    for (HomeTab tab : HomePageIndex::values()) {
        QWidget* page = nullptr;
        QWidget* bar = nullptr;
        QWidget* slotWidget = nullptr;
        switch (tab) {
        case HomeTab::news:
            page = new NewsPageView;
            bar = new NewNavbarView;
            break;
        case HomeTab::vip:
            page = new VipWebView;
            bar = new VipBarView;
            break;
        case HomeTab::quotation:
            slotWidget = newSlot(m_pages); // the page comes with the first visit
            bar = new QuotationBarView;
            break;
        case HomeTab::database:
            page = new DataBasePage;
            bar = new DataBaseBarView;
            break;
        case HomeTab::calendar:
            slotWidget = newSlot(m_pages); // the page is keyed by the date
            bar = m_calendarBar = new CalendarBarView(m_narrow);
            break;
        case HomeTab::settings:
            page = new SettingsPage;
            bar = new SettingBar;
            break;
        case HomeTab::login:
            // Login has no page of its own; empty widgets hold its place so that stack indexes
            // keep matching the enum.
            slotWidget = new QWidget(m_pages);
            bar = new QWidget;
            break;
        }
        m_pageOf[slot(tab)] = page;
        m_barOf[slot(tab)] = tab == HomeTab::login ? nullptr : bar;
        // insertWidget() appends when the index is beyond the end, so values() has to list the
        // tabs in enum order from 0 for slot() to match.
        m_pages->insertWidget(slot(tab), slotWidget ? slotWidget : page);
        m_bars->insertWidget(slot(tab), bar);
        // Quotes and calendar get their trackers when their pages are built.
        if (page && tab != HomeTab::login)
            m_stay[slot(tab)] = new PageStayTracker(HomePageIndex::label(tab), tab == m_current, this);
    }

    m_appBar = new WindowAppBar(m_bars, m_narrow, [this](const QString& k) { onSearch(k); },
                                m_current == HomeTab::news || !m_narrow, this);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(m_appBar);
    right->addWidget(m_pages, 1);
    m_row->addLayout(right, 1);

    m_toggle = new MiddleToggleHandle(m_expanded, [this](bool expanded) {
        // Set first, because placeToggle() computes the position from it.
        m_expanded = expanded;
        m_leftPanel->setExpanded(expanded);
        m_toggle->setExpanded(expanded);
        placeToggle();
    }, this);
    m_toggle->setObjectName(QStringLiteral("panel_toggle"));

    // Comes last: it uses the panel, the app bar, the toggle and the stacks created above.
    applyLayout();
}

void HomePage::applyLayout()
{
    // The panel is in one of the two layouts or in neither; removing it from a layout that lacks
    // it has no effect.
    m_column->removeWidget(m_leftPanel);
    m_row->removeWidget(m_leftPanel);
    if (m_narrow)
        m_column->addWidget(m_leftPanel);
    else
        m_row->insertWidget(0, m_leftPanel);
    // The panel takes its form from WindowUtil and not from m_narrow, so both have to agree by the
    // time this runs.
    m_leftPanel->rebuild();
    m_toggle->setVisible(!m_narrow);
    m_appBar->setNarrow(m_narrow);
    if (m_calendarBar)
        m_calendarBar->setNarrow(m_narrow);
    if (m_calendarPage)
        m_calendarPage->setNarrow(m_narrow);
    applyCurrentTab();
    placeToggle();
}

void HomePage::ensureCalendarForToday()
{
    // The calendar's "today" is the Beijing date, so its page turns at Beijing midnight.
    const QString key = corekit::TimeZoneData::beijingNow().date().toString(QStringLiteral("yyyy-MM-dd"));
    // Tested on tab and layout changes only, so a page left open over midnight is replaced at the
    // next such change. At 17:00 UTC the key is already the next day, as Beijing is eight hours
    // ahead.
    if (m_calendarPage && key == m_calendarKey)
        return;
    // A new date gives a new page: the calendar starts afresh after midnight.
    delete m_calendarPage;
    m_calendarKey = key;
    m_calendarPage = new CalendarHomePage(m_narrow);
    m_calendarPage->setObjectName(key);
    fillSlot(m_pages->widget(slot(HomeTab::calendar)), m_calendarPage);
    m_pageOf[slot(HomeTab::calendar)] = m_calendarPage;
    // The tracker is tied to the tab's label, not to the page object, so it is kept when the page
    // is replaced.
    if (!m_stay[slot(HomeTab::calendar)])
        m_stay[slot(HomeTab::calendar)] =
            new PageStayTracker(HomePageIndex::label(HomeTab::calendar), m_current == HomeTab::calendar, this);
}

void HomePage::applyCurrentTab()
{
    if (m_quotesCreated && !m_pageOf[slot(HomeTab::quotation)]) {
        auto* quotes = new QuotationHome;
        fillSlot(m_pages->widget(slot(HomeTab::quotation)), quotes);
        m_pageOf[slot(HomeTab::quotation)] = quotes;
        m_stay[slot(HomeTab::quotation)] = new PageStayTracker(HomePageIndex::label(HomeTab::quotation), false, this);
    }
    ensureCalendarForToday();
    m_pages->setCurrentIndex(slot(m_current));
    m_bars->setCurrentIndex(slot(m_current));
    for (HomeTab tab : HomePageIndex::values())
        if (PageStayTracker* t = m_stay[slot(tab)])
            t->setActive(tab == m_current);
    m_leftPanel->setTabValue(HomePageIndex::value(m_current));
    // The wide window shows the search box on all tabs, the narrow one on news.
    m_appBar->setShowSearchBox(m_current == HomeTab::news || !m_narrow);
}

void HomePage::placeToggle()
{
    if (!m_toggle || m_narrow)
        return;
    // The widths 189 and 90 must match those in HomeLeftPanel::rebuild(). Less 5, the handle
    // overlaps the panel's edge: unscaled, 184 expanded and 85 collapsed.
    const double left = (m_expanded ? SizeHelper::w(189) : SizeHelper::w(90)) - SizeHelper::w(5);
    m_toggle->place(int(left));
}

void HomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeToggle();
}

void HomePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
}

// ---- queries

QWidget* HomePage::page(HomeTab tab) const { return m_pageOf[slot(tab)]; }

// Null for login; page() is also null for quotes before the first visit.
QWidget* HomePage::bar(HomeTab tab) const { return m_barOf[slot(tab)]; }

QWidget* HomePage::visiblePage() const { return page(m_current); }

QWidget* HomePage::visibleBar() const { return bar(m_current); }

} // namespace app
