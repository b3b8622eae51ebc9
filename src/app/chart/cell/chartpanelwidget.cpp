/*
 * Runs one chart cell from session load to live chart. A load waits for the symbol store, finds
 * the market category, builds a new ChartSession and publishes it through a ChartSessionScope;
 * rebuild() then shows either a status text or the content, which it creates the first time it is
 * needed. The view and the tool bar are looked up through keys at the moment of use, so a missing
 * one is skipped. Deferred steps hold a QPointer and test m_disposed, and a generation counter
 * drops outdated loads. Changes of symbol, secondary indicators or period are passed on to the
 * bomb feed, whose results return through a sink. Pointer moves inside the view reach its
 * crosshair through an event filter.
 */
#include "app/chart/cell/chartpanelwidget.h"

#include "app/chart/cell/chartpanelheader.h"
#include "app/chart/cell/panelbombfeed.h"
#include "app/core/session.h"
#include "app/market/chartperiodswitchlog.h"
#include "app/chartdata/chartpreferencestore.h"
#include "app/market/showvipindicatorresolver.h"
#include "app/market/symbolutil.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QChildEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace app::chart {

namespace {

// The cover over a cell until its first frame is shown.
class LoadingCover : public QWidget {
public:
    // The cover stays a target for mouse events, so clicks during loading do not reach the chart
    // beneath it.
    explicit LoadingCover(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents, false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), SkinMgr::surface());
        QFont f = font();
        f.setPixelSize(16);
        p.setFont(f);
        p.setPen(SkinMgr::onSurface());
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("加载中..."));
    }
};

} // namespace

// ---------------------------------------------------------------- hover region

KLineHoverRegion::KLineHoverRegion(KLineView* view, std::function<void(QSizeF)> onResize, QWidget* parent)
    : QWidget(parent), m_view(view), m_onResize(std::move(onResize))
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // Adding the view to the layout makes it a child of this region, whatever parent it was
    // created with. A null view leaves an empty region that still reports its resizes.
    if (view)
        box->addWidget(view);
    // Without mouse tracking Qt delivers move events only while a button is held, and the
    // crosshair would not follow a plain hover.
    setMouseTracking(true);
    if (view)
        watch(view);
}

// Installs the filter on the object and, recursively, on the widgets already below it; later ones
// are picked up through ChildAdded. Watching an object twice does no harm, because Qt keeps a
// given filter once per object.
void KLineHoverRegion::watch(QObject* object)
{
    object->installEventFilter(this);
    if (auto* w = qobject_cast<QWidget*>(object))
        w->setMouseTracking(true);
    for (QObject* child : object->children())
        if (child->isWidgetType())
            watch(child);
}

// Expects the position in the view's own coordinates, so both callers map it first. m_view is a
// QPointer and turns null when the view is deleted, which makes this call do nothing.
void KLineHoverRegion::forwardHover(QPointF localPosition)
{
    if (m_view)
        m_view->applyHoverCrosshair(localPosition);
}

void KLineHoverRegion::forwardExit()
{
    if (m_view)
        m_view->clearHoverCrosshair();
}

// Observes without consuming: the base result is returned, so the view and its children still
// handle their own mouse events.
bool KLineHoverRegion::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // A child announced from its own constructor has no children yet. The filter that watch()
        // puts on it reports those when they are added.
        if (auto* ce = static_cast<QChildEvent*>(event); ce->child() && ce->child()->isWidgetType())
            watch(ce->child());
        break;
    case QEvent::MouseMove:
        // mapTo() needs m_view to be the widget itself or one of its ancestors, which holds
        // because watching starts at the view and goes down. For a child placed at (40, 10) in the
        // view, a pointer at (5, 5) becomes (45, 15).
        if (auto* w = qobject_cast<QWidget*>(watched); w && m_view) {
            const auto* me = static_cast<QMouseEvent*>(event);
            forwardHover(QPointF(w->mapTo(m_view, me->position().toPoint())));
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Enter and Leave are handled for the region itself, not through the filter. Moving from the
// region into one of its children is no Leave for the region, so the crosshair survives crossing
// the view's inner widgets.
bool KLineHoverRegion::event(QEvent* event)
{
    if (event->type() == QEvent::Enter && m_view) {
        const auto* ee = static_cast<QEnterEvent*>(event);
        forwardHover(QPointF(m_view->mapFrom(this, ee->position().toPoint())));
    } else if (event->type() == QEvent::Leave) {
        forwardExit();
    }
    return QWidget::event(event);
}

void KLineHoverRegion::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_onResize)
        m_onResize(QSizeF(event->size()));
}

// ---------------------------------------------------------------- panel

namespace {
// The bomb feed's way into the cell's chart view; the view can be rebuilt, so it is looked
// up on every call and a call without a view does nothing.
class PanelViewBombSink final : public PanelBombSink {
public:
    explicit PanelViewBombSink(const ChartPanelWidget* panel) : m_panel(panel) {}
    void setSecondaryIndicator(bool on) override
    {
        if (KLineView* v = m_panel->klineView())
            v->setSecondaryIndicator(on);
    }
    void setBombData(const candlegraph::BombList& bombs) override
    {
        if (KLineView* v = m_panel->klineView())
            v->setBombData(bombs);
    }
    void setTransactionData(const candlegraph::TransactionListDataMo& data) override
    {
        if (KLineView* v = m_panel->klineView())
            v->setTransactionData(data);
    }
    void setTransactionList(const candlegraph::BombList& transactions) override
    {
        if (KLineView* v = m_panel->klineView())
            v->setTransactionList(transactions);
    }

private:
    // The panel owns the sink, so this plain pointer stays valid for as long as the sink exists.
    const ChartPanelWidget* m_panel;
};
} // namespace

// Keys, widgets, host and feed are set up first and the load is started last, because the load can
// finish inside this constructor.
ChartPanelWidget::ChartPanelWidget(Args args, QWidget* parent) : QWidget(parent), m_args(std::move(args))
{
    // Trimming serves the test alone: a symbol of blanks becomes the fallback, while any other
    // symbol is kept exactly as given, outer blanks included.
    const QString symbol = m_args.symbol.trimmed().isEmpty() ? QString::fromLatin1(kFallbackSymbol) : m_args.symbol;
    m_session = std::make_shared<ChartSession>(m_args.sessionId, symbol);
    m_host = std::make_shared<ChartSessionHost>();
    // The callbacks below are stored in objects that are shared or owned elsewhere and may outlive
    // the panel, so they capture this guarded pointer instead of a bare this.
    QPointer<ChartPanelWidget> self(this);
    // The panel rebuilds itself before the owner is told, so the owner finds the cell already up
    // to date.
    m_host->onRequestRebuild = [self] {
        if (!self || self->m_disposed)
            return;
        self->rebuild();
        if (self->m_args.onHostRequestRebuild)
            self->m_args.onHostRequestRebuild();
    };
    // The sink has to exist before the feed, whose constructor takes a reference to it.
    m_bombSink = std::make_unique<PanelViewBombSink>(this);
    m_bombFeed = new PanelBombFeed(m_args.sessionId, *m_bombSink, this);
    m_host->onBombList = [self](const candlegraph::BombList& list) {
        if (self && !self->m_disposed && self->m_bombFeed)
            self->m_bombFeed->handleBombList(list);
    };

    // A key is created here when the owner supplied none. It is a child of the panel and goes with
    // it.
    if (!m_args.klineViewKey)
        m_ownKlineKey = new KLineViewKey(this);
    if (!m_args.toolBarKey)
        m_ownToolBarKey = new ChartToolBarKey(this);
    // Both keys are settled before the settings host and the first rebuild() use them. They are
    // held as QPointers, so an owner that deletes its key makes klineView() or toolBar() return
    // null instead of a dangling pointer.
    m_klineKey = m_args.klineViewKey ? m_args.klineViewKey.data() : m_ownKlineKey;
    m_toolBarKey = m_args.toolBarKey ? m_args.toolBarKey.data() : m_ownToolBarKey;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_status = new QLabel(this);
    m_status->setAlignment(Qt::AlignCenter);
    column->addWidget(m_status, 1);
    // The cover is kept out of the layout so that it can lie over the other widgets. Its geometry
    // is therefore set by hand, in rebuild() and in resizeEvent().
    m_cover = new LoadingCover(this);

    if (m_args.visualSettingsHost) {
        m_args.visualSettingsHost->registerColumn(m_args.columnIndex, m_klineKey);
        m_args.visualSettingsHost->registerColumnSessionReloader(m_args.columnIndex, [self] {
            if (self)
                self->reloadSessionAfterDetailReturn();
        });
    }
    // The session is not ready yet, so this first pass shows the loading text and builds no
    // content.
    rebuild();
    SkinMgr::follow(this, [this] { rebuild(); });
    // With a filled symbol store the load calls back at once and runs rebuild() within this call,
    // so everything rebuild() touches has to exist by now.
    initPanel();
}

ChartPanelWidget::~ChartPanelWidget()
{
    // Set first, because the guarded pointers are still non-null while this body runs. The flag is
    // what stops a callback triggered by the teardown steps below.
    m_disposed = true;
    // The feed leaves the socket facade before the view it feeds goes.
    m_bombFeed->dispose();
    if (m_args.visualSettingsHost) {
        m_args.visualSettingsHost->unregisterColumn(m_args.columnIndex, m_klineKey);
        m_args.visualSettingsHost->unregisterColumnSessionReloader(m_args.columnIndex);
    }
    trace(QStringLiteral("PANEL_DISPOSE"), QStringLiteral("ChartPanelWidget dispose column=")
                                               + QString::number(m_args.columnIndex) + QStringLiteral(" session=")
                                               + m_args.sessionId + QStringLiteral(" symbol=") + sessionSymbol());
    // The view goes before the scope it reads.
    if (KLineView* view = klineView())
        view->dispose();
}

QString ChartPanelWidget::sessionSymbol() const { return m_session ? m_session->symbol() : QString(); }

// The tag test saves the log entry, not the cost of the text, which the caller has already put
// together.
void ChartPanelWidget::trace(const QString& tag, const QString& text) const
{
    if (!ChartPeriodSwitchLog::isTagEnabled(tag))
        return;
    ChartPeriodSwitchLog::StepFields f;
    f.fullCode = sessionSymbol();
    ChartPeriodSwitchLog::step(tag, text, f);
}

// Starts the first load and reveals the cell in two passes: the content is built under the cover,
// then the cover is lifted on the next turn of the event loop.
void ChartPanelWidget::initPanel()
{
    QPointer<ChartPanelWidget> self(this);
    loadSession([self] {
        if (!self || self->m_disposed)
            return;
        // This is reached even when the load ended without applying a session. Without a market
        // category, rebuild() then changes from the loading text to the no-data text.
        self->m_sessionReady = true;
        self->rebuild();
        QTimer::singleShot(0, self, [self] {
            if (!self || self->m_disposed)
                return;
            // Cleared before rebuild(), which takes the cover's visibility from this flag. The
            // view is updated after that, and onSessionReady comes last so that the owner meets a
            // finished cell.
            self->m_showLoadingCover = false;
            self->rebuild();
            self->refreshIndicatorConfigToController();
            self->syncPanelFocusToKline();
            self->scheduleSyncBombDataHost();
            if (self->m_args.onSessionReady)
                self->m_args.onSessionReady();
        });
    });
}

// Calls then at once if the store is filled, otherwise after a single wait of kSymbolStoreWaitMs.
// A store filled after 60 ms gives true at the 100 ms check; one filled after 150 ms gives false,
// as there is no second check. If the panel is deleted while waiting, then is not called.
void ChartPanelWidget::ensureSymbolUtilReady(std::function<void(bool ready)> then)
{
    const auto ready = [] {
        const SymbolUtil& s = SymbolUtil::symbolUtil();
        return s.marketData().has_value() && s.indexedKeyCount() > 0;
    };
    if (ready()) {
        then(true);
        return;
    }
    QPointer<ChartPanelWidget> self(this);
    QTimer::singleShot(kSymbolStoreWaitMs, this, [self, ready, then] {
        then(self && !self->m_disposed && ready());
    });
}

void ChartPanelWidget::loadSession(std::function<void()> done)
{
    trace(QStringLiteral("PANEL_LOAD"), QStringLiteral("loadSession start"));
    // The fallback session takes over the present config, so the cell's settings hold until the
    // load replaces them.
    if (sessionSymbol().trimmed().isEmpty())
        m_session = std::make_shared<ChartSession>(m_args.sessionId, QString::fromLatin1(kFallbackSymbol), m_session->config);
    // Runs may overlap (start, symbol change, reload): only the latest one applies.
    const int generation = ++m_loadGeneration;
    QPointer<ChartPanelWidget> self(this);
    ensureSymbolUtilReady([self, generation, done](bool ready) {
        if (!self) {
            return;
        }
        self->onSymbolStoreChecked(generation, ready, done);
    });
}

// Applies one load run. The new session is completed in a local variable and published at the end,
// so the rest of the panel does not see it half merged.
void ChartPanelWidget::onSymbolStoreChecked(int generation, bool ready, const std::function<void()>& done)
{
    if (m_disposed)
        return;
    // Suppose the start run has generation 1 and waits while a symbol change begins generation 2.
    // When run 1 wakes, 1 differs from 2 and it leaves the session alone. It still calls done, so
    // done callbacks have to cope with a run that applied nothing.
    if (!ready || generation != m_loadGeneration) {
        if (done)
            done();
        return;
    }
    QString symbol = sessionSymbol();
    m_marketCategory = SymbolUtil::symbolUtil().findMarketCategory(symbol);
    // An unknown symbol turns the whole session into one for the fallback symbol. If that is not
    // found either, the category stays empty and rebuild() shows the no-data text.
    if (!m_marketCategory) {
        symbol = QString::fromLatin1(kFallbackSymbol);
        m_marketCategory = SymbolUtil::symbolUtil().findMarketCategory(symbol);
    }
    // Resolved before the session is built, since fromPreferences() and both apply calls below
    // take the result. Without a category the exchange is passed as an empty string.
    m_showVipIndicator =
        ShowVipIndicatorResolver::instance().resolve(m_marketCategory ? m_marketCategory->exchange : QString(), symbol);
    // The config comes from preferences here, so the one that changeSymbol() carried over counts
    // just until a run is applied.
    auto next = std::make_shared<ChartSession>(
        ChartSession::fromPreferences(m_args.sessionId, symbol, Session::current().isVip(), m_showVipIndicator));
    // Development columns get a seeded period once.
    if (next->preferenceScope() == PreferenceScope::column) {
        // The test for a stored period comes first, so a period the column already has is not
        // overwritten by the seed.
        if (ChartPreferenceStore::instance().hasDefaultPeriod(m_args.sessionId)) {
            trace(QStringLiteral("PANEL_SEED_PERIOD"), QStringLiteral("skip: column period sp exists"));
        } else if (m_args.sessionId == QLatin1String("panel_dev_0") || m_args.sessionId == QLatin1String("panel_dev_1")) {
            trace(QStringLiteral("PANEL_SEED_PERIOD"), QStringLiteral("seed default period"));
            // panel_dev_0 starts with 22 and panel_dev_1 with 5; other columns keep what
            // fromPreferences() gave them.
            next->config.period = m_args.sessionId == QLatin1String("panel_dev_0") ? 22 : 5;
            next->persistPeriod();
        }
    }
    next->seedColumnIndicatorsFromGlobalIfNeeded();
    next->seedColumnDrawSettingsFromGlobalIfNeeded();
    next->applyPrimaryIndicators(m_showVipIndicator, symbol);
    next->applySecondaryIndicators(m_showVipIndicator, symbol);
    if (m_args.isSingle) {
        // Read before the merge, which may change the flag, so that the trace can show both
        // values.
        const bool before = next->config.showCrossInfoPanel;
        MultiChartVisualSettingsHost::mergeGlobalCrossInfoPanelForSingle(next->config);
        ChartPeriodSwitchLog::CrossFields f;
        f.prevSession = before;
        f.globalValue = MultiChartVisualSettingsHost::globalShowCrossInfoPanel();
        ChartPeriodSwitchLog::crossPanel(QStringLiteral("panel_load_merge"), m_args.sessionId,
                                         next->config.showCrossInfoPanel, f);
    } else {
        MultiChartVisualSettingsHost::mergeGlobalVisualIntoSession(next->config);
    }
    // From here on next is empty and m_session has to be used. The host's flag is set before the
    // scope is replaced, so views reading the new scope find session and flag in agreement.
    m_session = std::move(next);
    m_host->showVipIndicator = m_showVipIndicator;
    replaceScope();
    trace(QStringLiteral("PANEL_LOAD"), QStringLiteral("loadSession done scope=")
                                            + preferenceScopeName(m_session->preferenceScope()) + QStringLiteral(" period=")
                                            + QString::number(m_session->config.period) + QStringLiteral(" main=")
                                            + m_session->config.mainIndicators.join(QLatin1Char(','))
                                            + QStringLiteral(" secondary=")
                                            + m_session->config.secondaryCharts.join(QLatin1Char(',')));
    if (done)
        done();
}

void ChartPanelWidget::replaceScope()
{
    // The views below look the scope up as a direct child: only one may exist.
    delete m_scope.data();
    // A scope is built from one session and one category, so it has to be made anew after either
    // changes. As a child of the panel, the last one is deleted with it.
    m_scope = new ChartSessionScope(m_session, m_marketCategory, m_host, this);
}

void ChartPanelWidget::changeSymbol(const QString& symbol)
{
    if (symbol.trimmed().isEmpty() || symbol == sessionSymbol())
        return;
    // Swapped in before the load so that sessionSymbol() names the new symbol at once. The load
    // reads it from there, and a second call with the same symbol returns early.
    m_session = std::make_shared<ChartSession>(m_args.sessionId, symbol, m_session->config);
    QPointer<ChartPanelWidget> self(this);
    loadSession([self] {
        if (self && !self->m_disposed)
            self->refreshSymbol();
    });
}

void ChartPanelWidget::refreshSymbol()
{
    // Comes first because it may be the call that creates the view, which the next step looks up.
    rebuild();
    if (KLineView* view = klineView(); view && m_marketCategory)
        view->refreshSymbol(*m_marketCategory);
    refreshIndicatorConfigToController();
    scheduleSyncBombDataHost();
}

void ChartPanelWidget::setArguments(Args next)
{
    Args old = std::move(m_args);
    m_args = std::move(next);
    // The keys are fixed for the panel's life.
    m_args.klineViewKey = old.klineViewKey;
    m_args.toolBarKey = old.toolBarKey;
    if (old.visualSettingsHost != m_args.visualSettingsHost || old.columnIndex != m_args.columnIndex) {
        if (old.visualSettingsHost)
            old.visualSettingsHost->unregisterColumn(old.columnIndex, m_klineKey);
        if (m_args.visualSettingsHost)
            m_args.visualSettingsHost->registerColumn(m_args.columnIndex, m_klineKey);
    }
    // The symbol has to differ from the previous argument as well as from the session. If the
    // owner asked for A and the load fell back to another symbol, passing A again does not start a
    // new load at each owner rebuild.
    if (!m_args.symbol.isEmpty() && m_args.symbol != old.symbol && m_args.symbol != sessionSymbol())
        changeSymbol(m_args.symbol);
    rebuild();
    if (old.isFocused != m_args.isFocused || old.columnIndex != m_args.columnIndex)
        syncPanelFocusToKline();
}

QString ChartPanelWidget::statusText() const
{
    // isHidden() reports an explicit hide, not whether the widget is on screen, so the text is
    // also returned before the panel itself is shown.
    return m_status && !m_status->isHidden() ? m_status->text() : QString();
}

// Brings the widgets in line with the present state and may be called at any time and repeatedly.
// Existing content is hidden or refreshed, not recreated.
void ChartPanelWidget::rebuild()
{
    if (m_disposed)
        return;
    const bool showContent = m_sessionReady && m_marketCategory.has_value();
    if (!showContent) {
        QFont f = m_status->font();
        f.setPixelSize(16);
        m_status->setFont(f);
        QPalette pal = m_status->palette();
        if (!m_sessionReady) {
            m_status->setText(QStringLiteral("加载中..."));
            pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        } else {
            m_status->setText(QStringLiteral("品种数据未就绪"));
            pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
        }
        m_status->setPalette(pal);
        m_status->show();
        if (m_content)
            m_content->hide();
    } else {
        m_status->hide();
        // The scope has to be in place before buildContent(), as the view looks it up while it is
        // being created.
        if (!m_scope)
            replaceScope();
        // Runs once in the panel's life, so hideHeader and hideToolBar take effect with the values
        // they have at this moment.
        if (!m_content)
            buildContent();
        m_content->show();
        if (m_header) {
            m_header->setShowDetailEntry(m_args.isFocused);
            m_header->didUpdateWidget();
        }
        if (m_divider) {
            QPalette pal = m_divider->palette();
            pal.setColor(QPalette::Window, SkinMgr::outLine());
            m_divider->setPalette(pal);
        }
    }
    m_cover->setVisible(m_showLoadingCover);
    m_cover->setGeometry(rect());
    // Content created after the cover stacks above it, so the cover has to be raised again.
    m_cover->raise();
    update();
}

void ChartPanelWidget::buildContent()
{
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<ChartPanelWidget> self(this);
    if (!m_args.hideHeader) {
        ChartPanelHeader::Options o;
        o.quoteHolderKey = ChartPanelHeader::holderKeyFor(m_args.sessionId);
        o.showDetailEntry = m_args.isFocused;
        o.onDetailTap = [self] {
            if (self)
                self->onPanelDetailTap();
        };
        o.onSymbolTap = [self] {
            if (self && self->m_args.onSymbolTap)
                self->m_args.onSymbolTap();
        };
        o.onHeaderTap = [self] {
            if (self && self->m_args.onFocus)
                self->m_args.onFocus();
        };
        auto* inset = new QWidget(m_content);
        auto* box = new QVBoxLayout(inset);
        box->setContentsMargins(12, 8, 12, 0);
        m_header = new ChartPanelHeader(std::move(o), inset);
        box->addWidget(m_header);
        column->addWidget(inset);
    }
    if (!m_args.hideToolBar) {
        auto* inset = new QWidget(m_content);
        auto* box = new QVBoxLayout(inset);
        box->setContentsMargins(12, 0, 12, 0);
        box->addWidget(buildChartToolBar(inset));
        column->addWidget(inset);
        m_divider = new QWidget(m_content);
        m_divider->setFixedHeight(1);
        // Makes the divider paint its palette's Window colour, which rebuild() sets from the skin.
        // Without this the line would show no colour of its own.
        m_divider->setAutoFillBackground(true);
        column->addWidget(m_divider);
    }
    // The view is built inside the scope, so it reads the session as it is created.
    auto* view = new KLineView(m_content);
    // Registers the view so that klineView() can find it. If the owner's key is already gone, the
    // view is still shown but klineView() returns null and calls meant for it are skipped.
    if (m_klineKey)
        m_klineKey->setCurrentState(view);
    m_area = new KLineHoverRegion(view, [self](QSizeF size) {
        if (self)
            self->logKlineGeometryIfNeeded(size);
    }, m_content);
    // The stretch gives the chart the height left over by the header and tool bar rows.
    column->addWidget(m_area, 1);
    // The status label shares this layout. rebuild() hides one of the two, and a hidden widget
    // takes no room, so the other fills the cell.
    layout()->addWidget(m_content);
}

ChartToolBar* ChartPanelWidget::buildChartToolBar(QWidget* parent)
{
    QPointer<ChartPanelWidget> self(this);
    ChartToolBarInputs in;
    // This flag and showSettings are handed over with their present values, so a bar built before
    // a load finishes carries the values from before it.
    in.showVipIndicator = m_showVipIndicator;
    in.klineKey = m_klineKey;
    in.showSettings = m_args.isSingle;
    in.onPeriodSelected = [self](const TabMo& tab) {
        if (self)
            self->applyPeriod(tab);
    };
    in.onPrimaryIndicatorChanged = [self](const PriIndMo& e) {
        if (!self)
            return;
        if (KLineView* v = self->klineView())
            v->onPrimaryIndicatorChanged(e);
        if (self->m_args.onChartConfigChanged)
            self->m_args.onChartConfigChanged();
    };
    in.onSecondaryIndicatorChanged = [self](const PriIndMo& e) {
        if (!self)
            return;
        if (KLineView* v = self->klineView())
            v->onSecondaryIndicatorChanged(e);
        // The feed is given the list of secondary charts, so this handler has to pass the change
        // on, unlike the primary one. It does so after the view has handled the change, to read
        // the config as it then stands.
        self->scheduleSyncBombDataHost();
        if (self->m_args.onChartConfigChanged)
            self->m_args.onChartConfigChanged();
    };
    in.onIndicatorSetting = [self](const PriIndMo& e) {
        if (!self)
            return;
        if (KLineView* v = self->klineView())
            v->tapSetting(e);
    };
    auto* bar = new ChartToolBar(std::move(in), parent);
    if (m_toolBarKey)
        m_toolBarKey->setCurrentState(bar);
    return bar;
}

void ChartPanelWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_cover->setGeometry(rect());
}

void ChartPanelWidget::paintEvent(QPaintEvent*)
{
    // The rows above the chart sit on the skin's surface.
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
}

void ChartPanelWidget::logKlineGeometryIfNeeded(QSizeF size)
{
    // Tested before the size is stored, so sizes seen while the tag is off do not count as logged.
    if (!ChartPeriodSwitchLog::isTagEnabled(QStringLiteral("PANEL_GEOMETRY")))
        return;
    // Skips a size when both sides are within a pixel of the last logged one: after 400 x 300,
    // 400.6 x 300.4 is skipped and 401 x 300 is logged. Small steps add up, because skipped sizes
    // are not stored.
    if (m_lastLoggedAreaSize && std::abs(m_lastLoggedAreaSize->width() - size.width()) < 1
        && std::abs(m_lastLoggedAreaSize->height() - size.height()) < 1)
        return;
    m_lastLoggedAreaSize = size;
    ++m_geometryTraces;
    const QStringList secondary = m_session ? m_session->config.secondaryCharts : QStringList{};
    trace(QStringLiteral("PANEL_GEOMETRY"),
          QStringLiteral("kline area w=%1 h=%2 screenH=%3 secCount=%4 sec=%5")
              .arg(size.width())
              .arg(size.height())
              .arg(window() ? window()->height() : 0)
              .arg(secondary.size())
              .arg(secondary.join(QLatin1Char(','))));
}

void ChartPanelWidget::refreshIndicatorConfigToController()
{
    QPointer<ChartPanelWidget> self(this);
    // The view is looked up when the timer fires, so one created later in the current turn is
    // found too.
    QTimer::singleShot(0, this, [self] {
        if (!self || self->m_disposed)
            return;
        if (KLineView* v = self->klineView())
            v->applyIndicatorConfigToController();
    });
}

void ChartPanelWidget::syncPanelFocusToKline(bool retried)
{
    // Both fields start empty, and an empty optional equals no value, so the first call goes
    // through even for an unfocused cell in column 0.
    if (m_lastSyncedFocus == m_args.isFocused && m_lastSyncedColumn == m_args.columnIndex)
        return;
    if (KLineView* v = klineView()) {
        v->notifyPanelFocusChange(m_args.columnIndex, m_args.isFocused);
        ++m_focusNotifications;
        // Recorded only once a view has been told. While there is no view the state stays pending,
        // and a later call tries again.
        m_lastSyncedFocus = m_args.isFocused;
        m_lastSyncedColumn = m_args.columnIndex;
        return;
    }
    // A missing view earns one more try on the next turn; this stops the call from queueing itself
    // without end.
    if (retried)
        return;
    QPointer<ChartPanelWidget> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !self->m_disposed)
            self->syncPanelFocusToKline(true);
    });
}

void ChartPanelWidget::reloadSessionAfterDetailReturn()
{
    QPointer<ChartPanelWidget> self(this);
    loadSession([self] {
        if (!self || self->m_disposed)
            return;
        if (KLineView* v = self->klineView())
            v->applyGlobalCrossInfoPanel(self->m_session->config.showCrossInfoPanel);
        self->rebuild();
        self->refreshIndicatorConfigToController();
        self->scheduleSyncBombDataHost();
        if (self->m_args.onHostRequestRebuild)
            self->m_args.onHostRequestRebuild();
        // The owner's callback above may have led to a new tool bar. Waiting a turn lets toolBar()
        // return the one that is current by then.
        QTimer::singleShot(0, self, [self] {
            if (self && !self->m_disposed)
                self->syncChartToolBarPeriod();
        });
    });
}

void ChartPanelWidget::syncChartToolBarPeriod()
{
    const int period = m_session->config.period;
    // A period of 0 is not passed on, and the bar keeps its selection.
    if (period == 0)
        return;
    trace(QStringLiteral("TOOLBAR_PERIOD_SYNC"),
          QStringLiteral("sync panel toolbar period from config period=") + QString::number(period));
    if (ChartToolBar* bar = toolBar())
        bar->syncPeriodFromConfig(period);
}

void ChartPanelWidget::onPanelDetailTap()
{
    ChartPeriodSwitchLog::panelDetailTap(m_args.columnIndex, m_args.sessionId, sessionSymbol());
    if (m_args.onEnterDetail)
        m_args.onEnterDetail();
}

// The old code is read before the config is overwritten, because the switch log needs both. Going
// from 5 to 22 stores 22, logs 5 and 22, and then gives 22 to the view and the feed; the owner is
// told last.
void ChartPanelWidget::applyPeriod(const TabMo& tab)
{
    const int old = m_session->config.period;
    const int code = tab.period.type();
    m_session->config.period = code;
    ChartPeriodSwitchLog::beginSwitch(old, m_marketCategory ? m_marketCategory->fullCode() : QString(), code);
    trace(QStringLiteral("PANEL_TOOLBAR"), QStringLiteral("用户选择周期 tab=") + tab.name);
    if (KLineView* v = klineView())
        v->changedPeriod(code);
    scheduleSyncBombDataHost();
    if (m_args.onChartConfigChanged)
        m_args.onChartConfigChanged();
}

// Hands the values over at once, read from the current session. Callers therefore have to change
// the session first and call this afterwards.
void ChartPanelWidget::scheduleSyncBombDataHost()
{
    if (m_disposed || !m_bombFeed || !m_session)
        return;
    m_bombFeed->setSymbol(sessionSymbol());
    m_bombFeed->setSecondaryIndicators(m_session->config.secondaryCharts);
    m_bombFeed->setPeriod(m_session->config.period);
}

} // namespace app::chart
