/*
 * Joins a strip of tabs, a pager with one page per tab and two full-size overlays, and keeps one
 * quote registration in step with the tab in view. The tab bar loads the tabs and reports them;
 * the page then fills the pager from that list. Taps and swipes both end in m_selected, the index
 * that the bar, the pager and _subscribeQuotation have to agree on. The overlays follow m_moreOpen
 * and m_chartShown, which placeOverlays turns into geometry and visibility. Saving a new tab order
 * drops the tabs and starts again with a fresh bar.
 */
#include "app/quotes/quotationpage.h"

#include "app/chart/layout/charthost.h"
#include "app/chart/layoutmodel/chartlayoutcontroller.h"
#include "app/core/windowutil.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/symbolutil.h"
#include "app/quotes/favoritestockswidget.h"
#include "app/quotes/quotationcontent.h"
#include "app/quotes/quotationmoreview.h"
#include "app/quotes/quotationtabbar.h"
#include "app/quotes/quotesevents.h"
#include "app/quotes/taborderwidget.h"
#include "corekit/eventbus.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/statusviews.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSet>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace app {
namespace {

// Order does not matter: {A, B} equals {B, A}. The size test comes first because the sets drop
// duplicates, so {A, A, B} still differs from {A, B}.
bool sameCodes(const QStringList& a, const QStringList& b)
{
    return a.size() == b.size() && QSet<QString>(a.cbegin(), a.cend()) == QSet<QString>(b.cbegin(), b.cend());
}

} // namespace

// ---- paged view ----

QuotationPagedView::QuotationPagedView(QWidget* parent) : QWidget(parent)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
}

// Replaces all pages at once. A count of 0 leaves no slots and m_current at -1, and an initialPage
// past the end is clamped: 5 with three pages shows page 2. The page is shown through show() and
// not jumpToPage(), which is why no pageChanged goes out.
void QuotationPagedView::setPages(int count, int initialPage, Builder builder)
{
    for (QWidget* w : m_slots) {
        m_stack->removeWidget(w);
        w->hide();
        // Deletion waits for the event loop, so a handler still running inside an old page can
        // finish first.
        w->deleteLater();
    }
    m_slots.clear();
    m_builder = std::move(builder);
    m_count = count;
    m_initial = initialPage;
    m_current = -1;
    m_swipe = 0;
    for (int i = 0; i < count; ++i) {
        auto* slot = new QWidget(this);
        auto* lay = new QVBoxLayout(slot);
        lay->setContentsMargins(0, 0, 0, 0);
        m_slots << slot;
        m_stack->addWidget(slot);
    }
    if (count > 0)
        show(std::clamp(initialPage, 0, count - 1));
}

// A slot exists for each index from the start, but its layout stays empty until show() has built
// the page; that empty layout is what tells an unbuilt page here.
QWidget* QuotationPagedView::pageAt(int index) const
{
    if (index < 0 || index >= m_slots.size() || !m_slots[index]->layout()->count())
        return nullptr;
    return m_slots[index]->layout()->itemAt(0)->widget();
}

void QuotationPagedView::show(int index)
{
    m_current = index;
    QWidget* slot = m_slots[index];
    // The builder runs only while the slot is empty, so a page keeps its state when the user comes
    // back to it. A builder that returns null leaves the slot empty and is asked again at the next
    // showing.
    if (!slot->layout()->count() && m_builder)
        if (QWidget* page = m_builder(index, slot))
            slot->layout()->addWidget(page);
    m_stack->setCurrentIndex(index);
}

void QuotationPagedView::jumpToPage(int index)
{
    // The range test also ends swipes at the first and last page: a target of -1 or m_count
    // changes nothing and reports nothing.
    if (index < 0 || index >= m_count || index == m_current)
        return;
    show(index);
    emit pageChanged(index);
}

// Adds up sideways movement until it reaches kSwipeDelta, then turns one page. Deltas of -50, -50
// and -30 sum to -130, which brings the next page; the sum then restarts at 0 and the extra 10 is
// dropped. Movement back the other way cancels what was gathered.
void QuotationPagedView::wheelEvent(QWheelEvent* e)
{
    const int dx = e->pixelDelta().x() != 0 ? e->pixelDelta().x() : e->angleDelta().x();
    // Purely vertical scrolling goes to the base class, which ignores the event so that a parent
    // can take it.
    if (dx == 0) {
        QWidget::wheelEvent(e);
        return;
    }
    // Content moving left (a negative delta) brings the next page.
    m_swipe += dx;
    if (std::abs(m_swipe) >= kSwipeDelta) {
        const int target = m_current + (m_swipe < 0 ? 1 : -1);
        m_swipe = 0;
        jumpToPage(target);
    }
    e->accept();
}

// ---- page ----

QuotationPage::QuotationPage(Options options, QWidget* parent)
    : QWidget(parent), chart::BaseState(this), m_o(std::move(options))
{
    // Each hook the caller left empty gets its default here, so later code calls these without a
    // test. Only tabs and schedule stay as given; mag() and later() handle their absence.
    if (!m_o.updateHolder)
        m_o.updateHolder = [](const QStringList& codes) {
            QuoteSubscriptionManager::instance().updateHolder(QString::fromLatin1(kHolderKey), codes);
        };
    if (!m_o.removeHolder)
        m_o.removeHolder = [] { QuoteSubscriptionManager::instance().removeHolder(QString::fromLatin1(kHolderKey)); };
    if (!m_o.usage)
        m_o.usage = [](const QString& opn, const QString& pn, const UsageEventArgs& a) {
            CollectDataMag::instance().addEventData(opn, pn, a);
        };
    if (!m_o.favoritesPanel)
        m_o.favoritesPanel = [deps = m_o.listDeps](QWidget* parent) {
            FavoriteStocksWidget::Options fo;
            fo.listDeps = deps;
            return new FavoriteStocksWidget(fo, parent);
        };
    if (!m_o.recentBrowse)
        m_o.recentBrowse = [deps = m_o.listDeps](std::function<void()> closePopup, QWidget* parent) {
            RecentBrowseWidget::Options ro;
            ro.onPanelClose = std::move(closePopup);
            ro.listDeps = deps;
            return new RecentBrowseWidget(ro, parent);
        };
    if (!m_o.tabOrderEditor)
        m_o.tabOrderEditor = [tabs = m_o.tabs] {
            auto* w = new TabOrderWidget(tabs);
            QPointer<TabOrderWidget> editor(w);
            TabOrderEditor e;
            e.widget = w;
            // The popup owns the moment the editor goes away, so both callbacks look through a
            // QPointer. A vanished editor counts as unchanged, and done still runs after a save
            // request that found no editor.
            e.changed = [editor] { return editor && editor->isChanged(); };
            e.saveTabOrder = [editor](std::function<void()> done) {
                if (editor)
                    editor->saveTabOrder();
                done();
            };
            return e;
        };
    if (!m_o.chartHost)
        m_o.chartHost = [](chart::ChartLayoutController& controller, QWidget* parent) -> QWidget* {
            chart::ChartHostLayoutWidget::Options co;
            co.controller = &controller;
            QPointer<chart::ChartLayoutController> c(&controller);
            co.onLayoutGridSelected = [c](chart::ChartGridLayoutType type) {
                if (c)
                    c->setLayoutType(type);
            };
            co.showLayoutMenuInSingle = false;
            return new chart::ChartHostLayoutWidget(co, parent);
        };

    m_column = new QWidget(this);
    auto* col = new QVBoxLayout(m_column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_tabRow = new QWidget(m_column);
    auto* row = new QHBoxLayout(m_tabRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const auto iconButton = [this](const QString& tip, const QString& light, const QString& dark, std::function<void()> tap) {
        HoverableSvgIcon::Options o;
        o.normalImage = o.hoverImage = SkinMgr::assetPath(light, dark);
        o.size = {24, 24};
        o.message = tip;
        o.onTap = std::move(tap);
        auto* b = new HoverableSvgIcon(o, m_tabRow);
        b->setObjectName(tip);
        return b;
    };
    m_recentButton = iconButton(QString::fromUtf8(kRecentTitle), QStringLiteral("assets/svg/recent_icon.svg"),
                                QStringLiteral("assets/dark/dark_recent_icon.svg"), [this] { openRecentBrowse(); });
    m_channelButton = iconButton(QString::fromUtf8(kChannelTitle), QStringLiteral("assets/svg/sorted_list.svg"),
                                 QStringLiteral("assets/dark/dark_sorted_list.svg"), [this] { openChannelSettings(); });
    row->addWidget(m_recentButton);
    row->addSpacing(16);
    row->addWidget(m_channelButton);
    row->addSpacing(12);
    col->addWidget(m_tabRow);

    m_content = new QStackedWidget(m_column);
    const auto indicator = [this](const char* text) {
        auto* holder = new QWidget(m_content);
        auto* l = new QVBoxLayout(holder);
        l->addStretch(1);
        l->addWidget(new CommonLoadingWidget(QString::fromUtf8(text), holder), 0, Qt::AlignHCenter);
        l->addStretch(1);
        // contentStatusText() reads this property back from whichever holder is showing.
        holder->setProperty("statusText", QString::fromUtf8(text));
        return holder;
    };
    m_loadingView = indicator(kLoadingText);
    m_emptyView = indicator(kNoTabsText);
    m_pager = new QuotationPagedView(m_content);
    connect(m_pager, &QuotationPagedView::pageChanged, this, &QuotationPage::_onPageChanged);
    m_content->addWidget(m_loadingView);
    m_content->addWidget(m_emptyView);
    m_content->addWidget(m_pager);
    col->addWidget(m_content, 1);

    // The pager has to exist before the tab bar, because the bar starts loading in its constructor
    // and its report ends in m_pager->setPages().
    buildTabBar();
    showContent();

    QPointer<QuotationPage> self(this);
    corekit::EventBusManager::on<CloseQuotationMoreViewEvent>(*this, [self](const CloseQuotationMoreViewEvent&) {
        if (self && self->m_moreOpen)
            self->_closeMoreView();
    });
    // Forced, since the tab and its codes may be the same as last time and would otherwise be
    // skipped.
    corekit::EventBusManager::on<QuotationPanelResizeEndEvent>(*this, [self](const QuotationPanelResizeEndEvent&) {
        if (self && self->mounted())
            self->_subscribeQuotation(true);
    });
    corekit::EventBusManager::on<QuotationWindowEvent>(*this, [self](const QuotationWindowEvent& e) {
        if (!self)
            return;
        // The overlay is made before the flag is set, and placeOverlays then shows it. Hiding only
        // clears the flag, so the host and its controller are kept for the next time.
        if (e.action == QStringLiteral("showChartHost")) {
            self->_ensureChartHostOverlay();
            self->m_chartShown = true;
            self->placeOverlays();
        } else if (e.action == QStringLiteral("hideChartHost")) {
            self->m_chartShown = false;
            self->placeOverlays();
        }
    });
    // Does nothing while the chart is hidden. The next showChartHost takes the current symbol in
    // _ensureChartHostOverlay instead.
    corekit::EventBusManager::on<SwitchMarketCategoryEvent>(*this, [self](const SwitchMarketCategoryEvent& e) {
        if (!self || !self->m_chartShown || !self->m_overlay)
            return;
        const QString full = e.marketCategoryMo.fullCode();
        SymbolUtil::symbolUtil().setCurrentSymbol(full);
        self->m_overlay->changeColumnSymbol(0, full);
    });
    initState();
}

QuotationPage::~QuotationPage()
{
    ++m_metricsSeq; // a pending re-subscription goes with the page
    delete m_chartHost.data(); // the host works on the overlay controller: it goes first
    m_overlay.reset();
    chart::BaseState::dispose();
}

QuotationTabMag& QuotationPage::mag() const { return m_o.tabs ? *m_o.tabs : QuotationTabMag::instance(); }

// Runs fn only if the page still lives. A given scheduler knows nothing of the page, hence the
// QPointer; the timer has the page as its context object and is dropped with it.
void QuotationPage::later(int ms, std::function<void()> fn)
{
    if (m_o.schedule) {
        m_o.schedule(ms, [self = QPointer<QuotationPage>(this), fn = std::move(fn)] {
            if (self)
                fn();
        });
        return;
    }
    QTimer::singleShot(ms, this, std::move(fn));
}

// Gives null for an index outside the list, so callers can pass m_selected even while no tabs are
// loaded.
TabLabelRef QuotationPage::tabAt(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs[index] : nullptr;
}

// Puts a new bar at the left end of the row, ahead of the two buttons, and retires the one before
// it. The new bar starts with m_selected, so that must be set before this call.
void QuotationPage::buildTabBar()
{
    auto* row = static_cast<QHBoxLayout*>(m_tabRow->layout());
    if (m_tabBar) {
        row->removeWidget(m_tabBar);
        m_tabBar->hide();
        m_tabBar->deleteLater();
    }
    QuotationTabBar::Options o;
    o.selectedIndex = m_selected;
    o.onTap = [this](int index) { _onTabTap(index); };
    o.onDataLoaded = [this](const QList<TabLabelRef>& tabs, int count) { _onTabBarDataLoaded(tabs, count); };
    o.tabs = m_o.tabs;
    o.schedule = m_o.schedule;
    m_tabBar = new QuotationTabBar(o, m_tabRow);
    m_tabBar->setObjectName(QStringLiteral("tabBar_%1").arg(m_generation));
    row->insertWidget(0, m_tabBar, 1);
}

void QuotationPage::showContent()
{
    if (m_loading)
        m_content->setCurrentWidget(m_loadingView);
    else if (m_tabs.isEmpty())
        m_content->setCurrentWidget(m_emptyView);
    else
        m_content->setCurrentWidget(m_pager);
}

QString QuotationPage::contentStatusText() const
{
    QWidget* shown = m_content->currentWidget();
    return shown == m_pager ? QString() : shown->property("statusText").toString();
}

// Chooses the page by the tab's name. A tab without a name does not match the favourites name and
// gets a QuotationContent, as does a null tab.
QWidget* QuotationPage::buildPage(int index, QWidget* parent)
{
    const TabLabelRef tab = tabAt(index);
    if (tab && tab->name == QString::fromUtf8(QuotationTabMag::favoriteTabName))
        return m_o.favoritesPanel(parent);
    QPointer<QuotationPage> self(this);
    return new QuotationContent(tab, [self, tab](const QString& title, const MineChooseList& rows) {
        if (self)
            self->_onMore(tab, title, rows);
    }, parent);
}

// Ends the loading state, also for an empty list, where showContent() switches to the empty view.
// As setPages() emits no pageChanged, the first page is not reported as a swipe.
void QuotationPage::_onTabBarDataLoaded(const QList<TabLabelRef>& tabs, int count)
{
    m_tabs = tabs;
    m_tabCount = count;
    m_loading = false;
    // A selection beyond the new list falls back to the first tab: index 4 with three tabs becomes
    // 0.
    if (count > 0 && m_selected >= count)
        m_selected = 0;
    if (count > 0) {
        // The pages follow the tabs just reported, starting on the selected one.
        m_pager->setPages(count, m_selected, [this](int index, QWidget* parent) { return buildPage(index, parent); });
        m_tabBar->setSelectedIndex(m_selected);
    }
    showContent();
}

// A tap on the tab already selected changes neither the selection nor the page, but is still
// reported once there are pages.
void QuotationPage::_onTabTap(int index)
{
    if (index != m_selected) {
        // Must come before jumpToPage(): its pageChanged reaches _onPageChanged, which returns
        // early because the index already matches. Set later, one tap would be reported as "1" and
        // as "2".
        m_selected = index;
        _subscribeQuotation();
        m_tabBar->setSelectedIndex(index);
    }
    if (m_pager->pageCount() > 0) {
        m_pager->jumpToPage(index);
        _reportEvent(index, QStringLiteral("1"));
    }
}

// Does its work for swipes only, since a tap has moved m_selected beforehand. The pager already
// shows the page, so just the registration, the usage report and the bar are left to follow.
void QuotationPage::_onPageChanged(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    _subscribeQuotation();
    _reportEvent(index, QStringLiteral("2"));
    m_tabBar->setSelectedIndex(index);
}

// Opens the section over the page, replacing a view that is still open. A new child of a visible
// parent stays hidden until shown, which placeOverlays() does from m_moreOpen.
void QuotationPage::_onMore(const TabLabelRef& tab, const QString& title, const MineChooseList& rows)
{
    Q_UNUSED(title);
    m_moreOpen = true;
    m_moreRows = rows;
    delete m_moreView;
    m_moreView = new QuotationMoreView(m_moreRows, m_o.listDeps, this);
    placeOverlays();
    corekit::EventBusManager::fire(QuotationTabChangedEvent{tab});
}

// The pointer is cleared before placeOverlays(), which would otherwise go on handling a view
// waiting for deletion. Registering is forced because the tab underneath is usually the one last
// recorded. The event with a null tab pairs with the one _onMore fires.
void QuotationPage::_closeMoreView()
{
    m_moreOpen = false;
    m_moreRows.clear();
    if (m_moreView) {
        m_moreView->hide();
        m_moreView->deleteLater();
        m_moreView = nullptr;
    }
    placeOverlays();
    _subscribeQuotation(true);
    corekit::EventBusManager::fire(QuotationTabChangedEvent{nullptr});
}

// Registers the visible codes of the selected tab under the page's holder. Without force, a repeat
// for the same index with the same codes in any order is skipped; the same codes on another tab
// are sent. The favourites tab, or no tab at all, removes the holder.
void QuotationPage::_subscribeQuotation(bool force)
{
    const TabLabelRef tab = tabAt(m_selected);
    if (tab && tab->name != QString::fromUtf8(QuotationTabMag::favoriteTabName)) {
        const QStringList codes = tab->visibleCodes;
        if (force)
            m_lastSubscription.reset();
        else if (m_lastSubscription && m_lastSubscription->index == m_selected && sameCodes(m_lastSubscription->codes, codes))
            return;
        m_lastSubscription = Subscription{m_selected, codes};
        m_o.updateHolder(codes);
        return;
    }
    // The holder is gone, so a later visit of the same tab registers again.
    m_lastSubscription.reset();
    m_o.removeHolder();
}

// Can be called for each showing: the controller is made once, set back to a single chart if its
// layout differs, and given the current symbol again. The controller comes first because the host
// is built on it.
void QuotationPage::_ensureChartHostOverlay()
{
    if (!m_overlay)
        m_overlay = std::make_unique<chart::ChartLayoutController>(false);
    if (m_overlay->layoutType() != chart::ChartGridLayoutType::single)
        m_overlay->setLayoutType(chart::ChartGridLayoutType::single);
    const QString current = SymbolUtil::symbolUtil().currentSymbol();
    if (!current.isEmpty() && !m_overlay->columns().isEmpty())
        m_overlay->changeColumnSymbol(0, current);
    // The QPointer turns null if the host is destroyed elsewhere, and a new one is then built on
    // the same controller.
    if (!m_chartHost) {
        QWidget* host = m_o.chartHost(*m_overlay, this);
        host->setParent(this);
        host->setObjectName(QString::fromLatin1(kChartHostKey));
        host->hide();
        m_chartHost = host;
    }
}

// Callers pass "1" for a tap and "2" for a swipe. Tabs that are null, nameless or have an empty
// name are left out, as the name is the reported value.
void QuotationPage::_reportEvent(int index, const QString& opn)
{
    const TabLabelRef tab = tabAt(index);
    if (!tab || !tab->name || tab->name->isEmpty())
        return;
    UsageEventArgs args;
    args.opo = *tab->name;
    m_o.usage(opn, QStringLiteral("行情"), args);
}

void QuotationPage::openRecentBrowse()
{
    // The content needs a way to close its panel before the panel exists. Both share this pointer,
    // filled in after push(); a close before that, or after the panel has gone, does nothing.
    auto panel = std::make_shared<QPointer<CommonPopupPanel>>();
    const auto close = [panel] {
        if (*panel)
            (*panel)->hidePanel();
    };
    QWidget* content = m_o.recentBrowse(close, nullptr);
    CommonPopupPanel::Options o;
    o.title = QString::fromUtf8(kRecentTitle);
    o.fWidth = WindowUtil::instance().isMiniWindow() ? 414 : 474;
    *panel = CommonPopupPanel::push(this, content, o);
}

void QuotationPage::openChannelSettings()
{
    TabOrderEditor editor = m_o.tabOrderEditor();
    if (!editor.widget)
        return;
    CommonPopupPanel::Options o;
    o.title = QString::fromUtf8(kChannelTitle);
    o.fWidth = 414;
    // The panel runs this before its content goes, so the editor is still there to save.
    QPointer<QWidget> editorWidget(editor.widget);
    QPointer<QuotationPage> self(this);
    CommonPopupPanel::push(this, editor.widget, o, [self, editorWidget, editor] {
        // Nothing is reloaded unless the order was really changed, so closing the popup untouched
        // keeps the tabs, the pages and the selection.
        if (!self || !editorWidget || !editor.changed || !editor.changed() || !editor.saveTabOrder)
            return;
        editor.saveTabOrder([self] {
            if (self)
                self->afterTabOrderSaved();
        });
    });
}

// Starts over with the new order. The manager's tabs are cleared and the selection is reset before
// buildTabBar(), since the new bar copies m_selected and begins loading from that same manager at
// once. The old pages go too, because they were built for the old indexes.
void QuotationPage::afterTabOrderSaved()
{
    mag().clearTabs();
    ++m_generation;
    m_tabs.clear();
    m_tabCount = 0;
    m_loading = true;
    m_selected = 0;
    m_pager->setPages(0, 0, {});
    showContent();
    buildTabBar();
}

// Folds a burst of changes into one registration. Each call takes a new number, and a delayed step
// continues only if its number is still the latest: after calls 1, 2 and 3 within a second, only 3
// gets through, kMetricsResubscribeMs after its first step ran.
void QuotationPage::didChangeMetrics()
{
    chart::BaseState::didChangeMetrics();
    const quint64 seq = ++m_metricsSeq;
    later(0, [this, seq] {
        if (!mounted() || seq != m_metricsSeq)
            return;
        later(kMetricsResubscribeMs, [this, seq] {
            if (seq == m_metricsSeq)
                _subscribeQuotation(true);
        });
    });
}

// The column and the overlays are in no layout, so they get the page's full area here on each
// resize or change of flag. The chart is raised last and therefore covers the more view when both
// are open.
void QuotationPage::placeOverlays()
{
    m_column->setGeometry(rect());
    if (m_moreView) {
        m_moreView->setGeometry(rect());
        m_moreView->setVisible(m_moreOpen);
        m_moreView->raise();
    }
    if (m_chartHost) {
        m_chartHost->setGeometry(rect());
        m_chartHost->setVisible(m_chartShown);
        m_chartHost->raise();
    }
}

void QuotationPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placeOverlays();
}

void QuotationPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
}

} // namespace app
