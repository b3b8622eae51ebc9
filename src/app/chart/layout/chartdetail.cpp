/*
 * Builds the page for a single chart: head, tool bar row and a stack that shows either the chart
 * with its order side or the content of another tab. The first column of the layout controller is
 * the source of symbol and session id. Controller, skin, tab and panel events all end in rebuild,
 * which compares that column with the widgets it has and replaces only what no longer fits. The
 * chart panel reports its session later, and the real tool bar waits for that report. Work that
 * needs the new layout is put off through afterFrame.
 */
#include "app/chart/layout/chartdetail.h"

#include "app/detail/capitalflowview.h"
#include "app/detail/flashnews.h"
#include "app/detail/fluctuationview.h"
#include "app/detail/headlines.h"
#include "app/detail/pivotpointview.h"
#include "app/detail/post/postview.h"
#include "app/detail/proview.h"
#include "uikit/widgets/colorbox.h"

#include "app/chart/chartboard.h"
#include "app/chart/head/chartheadwidget.h"
#include "app/chart/view/klineinfowidget.h"
#include "app/core/windowutil.h"
#include "app/market/chartperiodswitchlog.h"
#include "app/market/symbolutil.h"
#include "corekit/json.h"
#include "uikit/skinmgr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace app::chart {

namespace {

// Translates the detail's arguments into those of ChartHeadWidget, which carries layout types as
// int. The layout callback is wrapped to cast the int back to the enum, and stays empty when the
// caller gave none, so the head can tell the two cases apart.
ChartHeadWidget::Args headArgs(const ChartDetailHeadArgs& a)
{
    ChartHeadWidget::Args h;
    h.symbol = a.symbol;
    h.onTab = a.onTabChanged;
    h.layoutType = int(a.layoutType);
    if (a.onLayoutGridSelected)
        h.onLayout = [pick = a.onLayoutGridSelected](int t) { pick(ChartGridLayoutType(t)); };
    for (ChartGridLayoutType t : a.layoutTypes)
        h.layoutTypes << int(t);
    return h;
}

// The single chart's head as the detail drives it.
class DetailChartHead : public ChartHeadWidget, public ChartDetailHead {
public:
    DetailChartHead(const ChartDetailHeadArgs& args, QWidget* parent) : ChartHeadWidget(headArgs(args), parent) {}
    QWidget* view() override { return this; }
    void updateArgs(const ChartDetailHeadArgs& args) override { updateWidget(headArgs(args)); }
    void switchToFirstTab() override { ChartHeadWidget::switchToFirstTab(); }
};

} // namespace


namespace {

QLabel* centredText(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPixelSize(16);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

} // namespace

// ---------------------------------------------------------------- tab content

QWidget* ChartHostTabContent::build(const detail::TabItem& tab, bool fullscreen, QWidget* parent)
{
    // The left inset is 16 in a window and 0 in fullscreen. It applies to the fluctuation, capital
    // flow, dingpan and pro views; the pivot view has 16 in both modes, and the flash, news and
    // post views get no inset here.
    const int inset = fullscreen ? 0 : 16;
    switch (tab.type) {
    case detail::MarketTabType::chart:
    case detail::MarketTabType::data:
    case detail::MarketTabType::contract:
    case detail::MarketTabType::futures:
        // These types get an empty widget, so the caller can lay out and delete the result without
        // a null check. A type that matches no case gets the same from the return at the end.
        return new QWidget(parent);
    case detail::MarketTabType::flash: return new detail::FlashNewsView(parent);
    case detail::MarketTabType::news: return new detail::HeadlinesView(parent);
    case detail::MarketTabType::post: return new detail::PostView(parent);
    case detail::MarketTabType::pivot: {
        auto* w = new detail::PivotPointView(parent);
        w->setContentsMargins(16, 0, 0, 0);
        return w;
    }
    case detail::MarketTabType::fluctuation: {
        auto* w = new detail::FluctuationView(parent);
        w->setContentsMargins(inset, 0, 0, 0);
        return w;
    }
    case detail::MarketTabType::capitalFlow: {
        auto* w = new detail::CapitalFlowView(tab.tabMo ? tab.tabMo->extraData : QVariantMap(), parent);
        w->setContentsMargins(inset, 0, 0, 0);
        return w;
    }
    case detail::MarketTabType::dingpan: {
        auto* w = new detail::WatchToolView(tab.tabMo ? tab.tabMo->clickUrl : QString(), parent);
        w->setContentsMargins(inset, 0, 0, 0);
        return w;
    }
    case detail::MarketTabType::pro: {
        // proConfig is optional, and its url is read only after this check; a pro tab without one
        // shows the kNoProText message instead.
        if (!tab.proConfig)
            return centredText(QString::fromUtf8(kNoProText), SkinMgr::onSurfaceLow(), parent);
        auto* w = new detail::ProView(tab.proConfig->url, parent);
        w->setContentsMargins(inset, 0, 0, 0);
        return w;
    }
    }
    return new QWidget(parent);
}

// ---------------------------------------------------------------- body

ChartHostSingleDetailBody::ChartHostSingleDetailBody(Options options, QWidget* parent)
    : QWidget(parent)
    , BaseState(this)
    , m_options(std::move(options))
    , m_orderLink([this] { return m_klineKey ? m_klineKey->currentState() : nullptr; })
{
    // The keys are made before any panel exists. panelArgs hands them to each panel, and
    // m_orderLink asks m_klineKey for the current chart state on each use, so the order code does
    // not hold on to a chart that a rebuild has replaced.
    m_klineKey = new KLineViewKey(this);
    m_toolBarKey = new ChartToolBarKey(this);
    ChartHostSingleOrderSupport::Host h;
    h.orderMarketCategory = [this] { return orderMarketCategory(); };
    h.orderChartConfig = [this] { return orderChartConfig(); };
    // Gives the order code no link once dispose has begun or while there is no chart view, so
    // users of this hook must handle null.
    h.chartLink = [this]() -> OrderChartLink* { return !m_disposed && klineView() ? &m_orderLink : nullptr; };
    h.mounted = [this] { return mounted(); };
    h.rebuildBody = [this] { rebuild(); };
    m_order = new ChartHostSingleOrderSupport(std::move(h), this);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_status = centredText(QString(), SkinMgr::onSurface(), this);
    box->addWidget(m_status, 1);

    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_headInset = new QWidget(m_column);
    auto* headBox = new QHBoxLayout(m_headInset);
    headBox->setSpacing(0);
    column->addWidget(m_headInset);
    m_band = new ColorBox(m_column);
    m_band->setFixedHeight(kBandHeight);
    column->addWidget(m_band);
    m_toolBarInset = new QWidget(m_column);
    auto* barBox = new QHBoxLayout(m_toolBarInset);
    barBox->setSpacing(0);
    column->addWidget(m_toolBarInset);
    m_divider = new ColorBox(m_column);
    m_divider->setFixedHeight(1);
    column->addWidget(m_divider);
    m_stackHost = new QWidget(m_column);
    // Page 0 is the chart layer and page 1 the holder for the other tabs. rebuild selects them by
    // these numbers, so the two addWidget calls below must keep their order.
    m_stack = new QStackedLayout(m_stackHost);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_chartLayer = new QWidget(m_stackHost);
    m_chartRow = new QHBoxLayout(m_chartLayer);
    m_chartRow->setContentsMargins(0, 0, 0, 0);
    m_chartRow->setSpacing(0);
    m_nonChartHolder = new QWidget(m_stackHost);
    auto* paneBox = new QVBoxLayout(m_nonChartHolder);
    paneBox->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_chartLayer);
    m_stack->addWidget(m_nonChartHolder);
    column->addWidget(m_stackHost, 1);
    m_page = new ChartHostDetailHost(m_column, this);
    box->addWidget(m_page, 1);

    // The host must exist before _initTabScopeSession, which passes it to the new scope, and the
    // session must exist before the first rebuild, which reads its symbol without a null check.
    m_tabScopeHost = std::make_shared<ChartSessionHost>();
    m_tabScopeHost->showVipIndicator = true;
    initState();
    _initTabScopeSession();
    if (m_options.controller)
        // Registered before anything that rebuilds on the same signal, and it runs first.
        m_controllerWatch = connect(m_options.controller, &ChartLayoutController::changed, this, [this] {
            // This has to come before rebuild. rebuild also stores the new symbol in m_lastSymbol,
            // and _onControllerChanged would then see no change and skip the return to the chart
            // tab, the browse record and the order check.
            _onControllerChanged();
            rebuild();
        });
    SkinMgr::follow(this, [this] { rebuild(); });
    rebuild();
}

ChartHostSingleDetailBody::~ChartHostSingleDetailBody() { dispose(); }

// May be called directly and again by the destructor; the flag makes the second call do nothing.
// The flag is set first, so rebuild, the deferred calls and the chart link are already shut off
// while the order support and the page are taken down. The page is deleted here because child
// widgets left to the QWidget destructor would outlive this class's members.
void ChartHostSingleDetailBody::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(m_controllerWatch);
    m_order->disposeOrderSupport();
    // The panel and the order side go while the link they use is still here.
    delete m_page.data();
    BaseState::dispose();
}

std::optional<ChartColumnConfig> ChartHostSingleDetailBody::firstColumn() const
{
    if (!m_options.controller)
        return std::nullopt;
    const QList<ChartColumnConfig> columns = m_options.controller->columns();
    if (columns.isEmpty())
        return std::nullopt;
    return columns.first();
}

QList<ChartGridLayoutType> ChartHostSingleDetailBody::layoutTypes() const
{
    if (!m_options.layoutGridOptions.isEmpty())
        return m_options.layoutGridOptions;
    return QList<ChartGridLayoutType>(std::begin(ChartGridLayoutTypeX::all), std::end(ChartGridLayoutTypeX::all));
}

std::optional<MarketCategoryMo> ChartHostSingleDetailBody::_resolveCategory(const QString& symbol)
{
    return SymbolUtil::symbolUtil().findMarketCategory(symbol);
}

std::optional<MarketCategoryMo> ChartHostSingleDetailBody::orderMarketCategory() const
{
    const std::optional<ChartColumnConfig> first = firstColumn();
    if (!first)
        return std::nullopt;
    return _resolveCategory(first->symbol);
}

// The panel's session holds the configuration of the chart on show, so it wins. Until the panel
// has a session, the tab scope's configuration stands in, and a default one if that is absent too.
ChartConfigMo ChartHostSingleDetailBody::orderChartConfig() const
{
    if (m_panel && m_panel->session())
        return m_panel->session()->config;
    return m_tabScopeSession ? m_tabScopeSession->config : ChartConfigMo{};
}

// A selected tab decides by its type, not by its position. The index counts only before a tab has
// been stored, when index 0 stands for the chart.
bool ChartHostSingleDetailBody::isChartTabShown() const
{
    if (m_selectedTab)
        return m_selectedTab->type == detail::MarketTabType::chart;
    return m_selectedTabIndex == 0;
}

QString ChartHostSingleDetailBody::statusText() const
{
    // isHidden tells whether the label itself was hidden, whereas isVisible would also be false
    // while the window is not yet shown. The text is therefore reported even before the first
    // show.
    return m_status && !m_status->isHidden() ? m_status->text() : QString();
}

// Runs fn on a later turn of the event loop, once the current handler has returned. The callers
// capture a raw this, so fn is dropped if the body was destroyed, unmounted or disposed in the
// meantime.
void ChartHostSingleDetailBody::afterFrame(std::function<void()> fn)
{
    QPointer<ChartHostSingleDetailBody> self(this);
    QTimer::singleShot(0, this, [self, fn = std::move(fn)] {
        if (self && self->mounted() && !self->m_disposed)
            fn();
    });
}

void ChartHostSingleDetailBody::setTabScopeSymbol(const QString& symbol)
{
    // A change of symbol means a new session, as the symbol is given at construction. Id and
    // configuration are copied from the old session before it is replaced, so they carry over to
    // the new symbol.
    const QString id = m_tabScopeSession ? m_tabScopeSession->sessionId() : QString::fromLatin1(ChartSession::kDefaultSessionId);
    const ChartConfigMo config = m_tabScopeSession ? m_tabScopeSession->config : ChartConfigMo{};
    m_tabScopeSession = std::make_shared<ChartSession>(id, symbol, config);
    // The views below look the scope up as a direct child: one at a time.
    delete m_tabScope.data();
    m_tabScope = new ChartSessionScope(m_tabScopeSession, _resolveCategory(symbol), m_tabScopeHost, m_stackHost);
}

// Picks the starting id and symbol. Without a column both defaults apply; a column with an empty
// symbol still gives its session id but keeps kFallbackSymbol. m_lastSymbol is set to match, so
// the first controller signal with the same symbol is not taken for a change.
void ChartHostSingleDetailBody::_initTabScopeSession()
{
    QString id = QString::fromLatin1(ChartSession::kDefaultSessionId);
    QString symbol = QString::fromLatin1(kFallbackSymbol);
    if (const std::optional<ChartColumnConfig> first = firstColumn()) {
        id = first->sessionId;
        if (!first->symbol.isEmpty())
            symbol = first->symbol;
    }
    m_tabScopeSession = std::make_shared<ChartSession>(id, symbol, ChartConfigMo{});
    setTabScopeSymbol(symbol);
    m_lastSymbol = symbol;
}

void ChartHostSingleDetailBody::_onControllerChanged()
{
    if (!mounted() || m_disposed)
        return;
    const std::optional<ChartColumnConfig> first = firstColumn();
    // Only a new, non-empty symbol passes. A change of layout alone, or of another column, stops
    // here and is left to the rebuild that follows in the signal handler.
    if (!first || first->symbol.isEmpty() || first->symbol == m_lastSymbol)
        return;
    m_lastSymbol = first->symbol;
    setTabScopeSymbol(first->symbol);
    // A new symbol returns the page to the chart tab. Index and tab item are set together because
    // isChartTabShown trusts the item first; a stale news item would keep the news pane up even
    // with index 0. Clearing the recorded flag lets the chart tab be logged once more for the new
    // symbol.
    m_selectedTabIndex = 0;
    detail::TabItem chart;
    chart.title = QStringLiteral("图表");
    chart.highlight = false;
    chart.type = detail::MarketTabType::chart;
    m_selectedTab = chart;
    m_initialChartTabRecorded = false;
    rebuild();
    if (ChartDetailHead* h = head())
        h->switchToFirstTab();
    _recordRecentBrowseForSymbol(first->symbol);
    _recordInitialChartTabIfNeeded();
    // Put off so that the order check and the refresh run after this handler and the rebuild that
    // follows it.
    afterFrame([this] {
        m_order->checkMarketOrderExist();
        if (OrderDistributionContainer* state = m_order->orderState())
            state->refreshSymbol();
    });
}

ChartPanelWidget::Args ChartHostSingleDetailBody::panelArgs() const
{
    const std::optional<ChartColumnConfig> first = firstColumn();
    ChartPanelWidget::Args a;
    a.symbol = first ? first->symbol : QString::fromLatin1(kFallbackSymbol);
    a.sessionId = first ? first->sessionId : QString::fromLatin1(ChartSession::kDefaultSessionId);
    a.columnIndex = 0;
    a.isFocused = true;
    a.isSingle = true;
    // The panel's own header and tool bar are turned off because this body places its own head and
    // asks the panel for a tool bar to put in a separate row.
    a.hideHeader = true;
    a.hideToolBar = true;
    a.klineViewKey = m_klineKey;
    a.toolBarKey = m_toolBarKey;
    // The callbacks are stored in the panel's arguments, so they hold a guarded pointer and do
    // nothing once the body is gone. The const_cast is needed because this method is const while
    // the handlers change the body.
    QPointer<ChartHostSingleDetailBody> self(const_cast<ChartHostSingleDetailBody*>(this));
    a.onSessionReady = [self] {
        if (self)
            self->_onPanelSessionReady();
    };
    a.onChartConfigChanged = [self] {
        if (self)
            self->onChartConfigChanged();
    };
    a.onHostRequestRebuild = [self] {
        if (self)
            self->_onHostRequestRebuild();
    };
    a.visualSettingsHost = m_options.visualSettingsHost;
    return a;
}

void ChartHostSingleDetailBody::updateHead(const MarketCategoryMo& category)
{
    ChartDetailHeadArgs args;
    args.symbol = category;
    QPointer<ChartHostSingleDetailBody> self(this);
    args.onTabChanged = [self](int index, const detail::TabItem& tab) {
        if (self)
            self->onTabChanged(index, tab);
    };
    args.layoutType = m_options.controller ? m_options.controller->layoutType() : ChartGridLayoutType::single;
    // Left empty when the option is off. headArgs then sets no layout callback either.
    if (m_options.showLayoutMenuInSingle)
        args.onLayoutGridSelected = m_options.onLayoutGridSelected;
    args.layoutTypes = layoutTypes();
    // The head is created once, by the factory if there is one, and afterwards only given new
    // arguments. This way its own state, such as the selected tab, is not thrown away by each
    // rebuild.
    if (!m_headView) {
        m_head = m_options.headFactory ? m_options.headFactory(args, m_headInset) : new DetailChartHead(args, m_headInset);
        m_headView = m_head->view();
        m_headInset->layout()->addWidget(m_headView);
        m_headView->show();
    } else {
        m_head->updateArgs(args);
    }
}

// Brings the widgets in line with the first column and can be called at any time, repeatedly. The
// status label and the page take turns: with no column or no category the label shows and the
// method returns early, leaving an existing panel alive but hidden, so it can come back without
// being built again.
void ChartHostSingleDetailBody::rebuild()
{
    if (m_disposed || !m_page)
        return;
    const std::optional<ChartColumnConfig> first = firstColumn();
    if (!first) {
        m_status->setText(QStringLiteral("加载中..."));
        QPalette pal = m_status->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        m_status->setPalette(pal);
        m_status->show();
        m_page->hide();
        return;
    }
    // Catches a symbol change that did not go through _onControllerChanged, for example one made
    // while the body was not mounted. It moves the tab scope along but leaves the selected tab
    // alone.
    if (!first->symbol.isEmpty() && first->symbol != m_tabScopeSession->symbol()) {
        setTabScopeSymbol(first->symbol);
        m_lastSymbol = first->symbol;
    }
    const std::optional<MarketCategoryMo> category = _resolveCategory(first->symbol);
    if (!category) {
        m_status->setText(QStringLiteral("品种数据未就绪"));
        QPalette pal = m_status->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
        m_status->setPalette(pal);
        m_status->show();
        m_page->hide();
        return;
    }
    m_status->hide();
    m_page->show();

    const bool fullscreen = ChartBoard::current().isFullscreen();
    const bool narrow = WindowUtil::instance().isMiniWindow();
    const bool chartTab = isChartTabShown();

    // Head.
    m_headInset->layout()->setContentsMargins(fullscreen ? 16 : 12, 0, fullscreen ? 16 : 12, 0);
    updateHead(*category);

    // The band keeps its height on other tabs and only turns transparent, so the layout below does
    // not jump. The colour is read from the current palette on each rebuild, which is how a skin
    // change reaches it.
    static_cast<ColorBox*>(m_band)->setColor(chartTab ? [] {
        QColor c = SkinMgr::palette().background;
        c.setAlphaF(0.5);
        return c;
    }() : QColor(Qt::transparent));
    static_cast<ColorBox*>(m_divider)->setColor(SkinMgr::palette().surfaceLight);

    // Chart panel: one for the body's life, unless the first column becomes another cell.
    if (m_panel && m_panelSessionId != first->sessionId) {
        // Deleting the panel also schedules its inset for deletion through the destroyed
        // connection below. Clearing m_panelReady brings back the placeholder row until the new
        // panel reports its session, and clearing m_toolBarRowSession keeps a new session that
        // lands on the same address from being taken for the old one.
        delete m_panel.data();
        m_panel = nullptr;
        m_panelReady = false;
        m_toolBarRowSession = nullptr;
    }
    if (!m_panel) {
        auto* inset = new QWidget(m_chartLayer);
        auto* box = new QVBoxLayout(inset);
        box->setSpacing(0);
        m_panel = new ChartPanelWidget(panelArgs(), inset);
        m_panelSessionId = first->sessionId;
        box->addWidget(m_panel);
        // Inserted at 0 so that a replacement panel stays to the left of the order side already in
        // the row.
        m_chartRow->insertWidget(0, inset, 1);
        inset->show();
        connect(m_panel, &QObject::destroyed, inset, &QObject::deleteLater);
    } else if (m_panel->args().symbol != first->symbol) {
        // Same session id but another symbol: the panel is kept and given new arguments. For
        // example, session s1 going from symbol A to B comes here, while going from s1 to s2
        // rebuilds the panel above.
        m_panel->setArguments(panelArgs());
    }
    if (QWidget* inset = m_panel->parentWidget())
        inset->layout()->setContentsMargins(fullscreen ? 0 : 16, 0, narrow ? 16 : 0, 0);
    // The side is requested on every rebuild but added only when the row does not hold it yet, so
    // repeated rebuilds do not insert it again.
    if (OrderDistributionSide* side = m_order->buildOrderDistributionSide(m_chartLayer); m_chartRow->indexOf(side) < 0)
        m_chartRow->addWidget(side);

    // Tool bar row, only above the chart.
    m_toolBarInset->setVisible(chartTab);
    m_toolBarInset->layout()->setContentsMargins(fullscreen ? 0 : 12, 0, fullscreen ? 0 : 12, 0);
    _buildChartToolbarRow();

    _buildNonChartPane();
    m_stack->setCurrentIndex(chartTab ? 0 : 1);
}

void ChartHostSingleDetailBody::retireToolBarRow()
{
    // The bar's own menus may be what asked for this rebuild: it goes after their call.
    if (QWidget* old = m_toolBarRow.data()) {
        m_toolBarRow = nullptr;
        old->hide();
        m_toolBarInset->layout()->removeWidget(old);
        old->deleteLater();
    }
}

// The row has two forms: an empty placeholder of fixed height until the panel is ready, then the
// real tool bar. Either form is kept as long as it still fits, so frequent rebuilds do not close
// or reset a bar in use.
void ChartHostSingleDetailBody::_buildChartToolbarRow()
{
    // Loaded: the panel has reported its first session, a turn after it was built.
    const bool ready = m_panel && m_panelReady;
    if (!ready) {
        if (m_toolBarRow && m_toolBarRowIsPlace)
            return;
        retireToolBarRow();
        m_toolBarRow = new QWidget(m_toolBarInset);
        m_toolBarRow->setFixedHeight(kToolBarPlaceHeight);
        m_toolBarRowIsPlace = true;
        m_toolBarRowSession = nullptr;
        m_toolBarRowCrossPanel.reset();
        m_toolBarInset->layout()->addWidget(m_toolBarRow);
        m_toolBarRow->show();
        return;
    }
    const std::shared_ptr<ChartSession>& session = m_panel->session();
    const bool cross = session->config.showCrossInfoPanel;
    // Compares the session and the cross-info flag the row was built for. If the flag goes from
    // false to true in the same session, the row is rebuilt with KlineInfoWidget around the bar.
    // The session pointer is kept for this comparison and is not dereferenced.
    if (m_toolBarRow && !m_toolBarRowIsPlace && m_toolBarRowSession == session.get() && m_toolBarRowCrossPanel == cross)
        return;
    retireToolBarRow();
    auto* row = new QWidget(m_toolBarInset);
    auto host = std::make_shared<ChartSessionHost>();
    host->showVipIndicator = m_panel->showVipIndicator();
    QPointer<ChartHostSingleDetailBody> self(this);
    host->onRequestRebuild = [self] {
        if (self)
            self->_onHostRequestRebuild();
    };
    // The scope becomes a direct child of the row before the bar is built, so it is already there
    // when views in the row look for their session.
    new ChartSessionScope(session, m_panel->marketCategory(), host, row);
    auto* box = new QVBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (cross) {
        // The read-out shows the bar and swaps it for its row while a bar is read out.
        box->addWidget(new KlineInfoWidget(m_panel->buildChartToolBar(row), row));
    } else {
        box->addWidget(m_panel->buildChartToolBar(row));
    }
    m_toolBarRow = row;
    m_toolBarRowIsPlace = false;
    m_toolBarRowSession = session.get();
    m_toolBarRowCrossPanel = cross;
    m_toolBarInset->layout()->addWidget(row);
    row->show();
}

void ChartHostSingleDetailBody::_buildNonChartPane()
{
    const bool empty = !m_selectedTab || m_selectedTab->type == detail::MarketTabType::chart;
    // The pane is identified by tab type and symbol. A rebuild with the same pair keeps the view
    // and its state; a new type or symbol replaces it. The chart tab has an empty key and an empty
    // widget, so going to the chart and back builds the other view afresh.
    const QString key = empty ? QString() : detail::marketTabTypeName(m_selectedTab->type) + QLatin1Char('_') + m_lastSymbol;
    if (m_nonChartView && key == m_nonChartKey)
        return;
    delete m_nonChartView.data();
    m_nonChartKey = key;
    m_nonChartView = empty ? new QWidget(m_nonChartHolder)
                           : ChartHostTabContent::build(*m_selectedTab, ChartBoard::current().isFullscreen(), m_nonChartHolder);
    m_nonChartHolder->layout()->addWidget(m_nonChartView);
    m_nonChartView->show();
}

void ChartHostSingleDetailBody::onTabChanged(int index, const detail::TabItem& tab)
{
    if (!mounted() || m_disposed)
        return;
    m_selectedTabIndex = index;
    m_selectedTab = tab;
    // The selection is stored first because both rebuild and the usage record read it from the
    // members.
    rebuild();
    _recordTabChangeEventData();
}

void ChartHostSingleDetailBody::onChartConfigChanged()
{
    m_order->updateOrderUi();
    if (m_panel && m_panel->session() && !m_panel->session()->config.secondaryCharts.isEmpty())
        m_order->syncSecondaryOrderUi();
}

void ChartHostSingleDetailBody::_recordTabChangeEventData()
{
    const std::optional<MarketCategoryMo> category = orderMarketCategory();
    const ordered_json opp{{"code", category ? category->code.toStdString() : std::string()},
                           {"exchange", category ? category->exchange.toStdString() : std::string()}};
    UsageEventArgs a;
    a.mn = QStringLiteral("导航块");
    if (m_selectedTab)
        a.opo = m_selectedTab->title;
    // The code and exchange pair is dumped to text and stored as one JSON string, not as a nested
    // object. The ordered type keeps code before exchange. Both are empty strings when no category
    // is found.
    a.opp = ordered_json(corekit::dumpJson(opp).toStdString());
    const QString opn = QStringLiteral("1");
    const QString pn = QStringLiteral("行情详情页");
    // A callback in the options takes the place of the shared collector, so an event goes to one
    // of them and not to both.
    if (m_options.usage)
        m_options.usage(opn, pn, a);
    else
        CollectDataMag::instance().addEventData(opn, pn, a);
    ChartPeriodSwitchLog::ChromeFields f;
    f.tabLabel = m_selectedTab ? m_selectedTab->title : QString();
    ChartPeriodSwitchLog::singleChrome(QStringLiteral("tab changed"),
                                       category ? std::optional(category->fullCode()) : std::nullopt,
                                       QStringLiteral("SINGLE_TAB"), f);
}

// Logs the chart tab as opened without a click, once per symbol. Both a symbol change and the
// panel's ready report come here, so the flag is set before the deferred call; otherwise both
// could queue an event in the same turn.
void ChartHostSingleDetailBody::_recordInitialChartTabIfNeeded()
{
    if (m_initialChartTabRecorded || m_selectedTabIndex != 0)
        return;
    if (m_selectedTab && m_selectedTab->type != detail::MarketTabType::chart)
        return;
    m_initialChartTabRecorded = true;
    afterFrame([this] { _recordTabChangeEventData(); });
}

void ChartHostSingleDetailBody::_recordRecentBrowse(const std::optional<MarketCategoryMo>& category)
{
    if (!category)
        return;
    const QString full = category->fullCode();
    // Drops a repeat of the last recorded code only: A, A is added once, while A, B, A is added
    // three times. A category with an empty code is skipped and does not replace the remembered
    // one.
    if (category->code.isEmpty() || full == m_lastRecentFullCode)
        return;
    m_lastRecentFullCode = full;
    ChartBoard::current().addRecentBrowse(*category);
}

void ChartHostSingleDetailBody::_recordRecentBrowseForSymbol(const QString& symbol)
{
    if (const std::optional<MarketCategoryMo> category = _resolveCategory(symbol))
        _recordRecentBrowse(category);
}

void ChartHostSingleDetailBody::_onPanelSessionReady()
{
    if (!mounted() || m_disposed)
        return;
    ChartPeriodSwitchLog::ChromeFields f;
    if (m_panel && m_panel->session()) {
        f.sessionId = m_panel->session()->sessionId();
        f.showCrossInfoPanel = m_panel->session()->config.showCrossInfoPanel;
        f.period = m_panel->session()->config.period;
    }
    ChartPeriodSwitchLog::singleChrome(QStringLiteral("panel session ready"),
                                       m_panel && m_panel->session() ? std::optional(m_panel->session()->symbol())
                                                                     : std::nullopt,
                                       QStringLiteral("SINGLE_SESSION"), f);
    // Set before rebuild, which only then swaps the placeholder for the real tool bar. The period
    // sync below is deferred and looks the bar up again when it runs, with 0 as the period if the
    // panel has no session by then.
    m_panelReady = true;
    rebuild();
    _recordRecentBrowse(orderMarketCategory());
    m_order->checkMarketOrderExist();
    _recordInitialChartTabIfNeeded();
    afterFrame([this] {
        if (ChartToolBar* bar = toolBar())
            bar->syncPeriodFromConfig(m_panel && m_panel->session() ? m_panel->session()->config.period : 0);
    });
}

void ChartHostSingleDetailBody::_onHostRequestRebuild()
{
    if (!mounted() || m_disposed)
        return;
    // The flag is read here for the log only. The rebuild below reads it again and replaces the
    // tool bar row if it has changed.
    const bool cross = m_panel && m_panel->session() && m_panel->session()->config.showCrossInfoPanel;
    ChartPeriodSwitchLog::crossPanel(QStringLiteral("host_rebuild"),
                                     m_panel ? std::optional(m_panelSessionId) : std::nullopt, cross, {});
    rebuild();
}

} // namespace app::chart
