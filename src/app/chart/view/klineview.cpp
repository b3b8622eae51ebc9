/*
 * Shows one candle chart and ties its controller to the market feed, the indicator settings, the
 * stored preferences and the page around it. The constructor builds the core, the indicator
 * manager and the data bridge, then initData wires the chart's callbacks and asks for the first
 * bars. Symbol and period changes go to the core, which comes back into the view through its
 * hooks, while requests for older bars go out through the socket factory. After a render the
 * body's geometry goes to the registered listeners. The view, the core and the bridge share
 * m_hasMore, and dispose undoes the registrations before the parts are destroyed.
 */
#include "app/chart/view/klineview.h"

#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/chart/view/klineinfowidget.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/session.h"
#include "app/market/chartperiodswitchlog.h"
#include "app/chartdata/chartpreferencestore.h"
#include "app/chartdata/chartsession.h"
#include "app/market/configutil.h"
#include "app/market/marketcolorutil.h"
#include "app/market/marketevents.h"
#include "app/market/markettimeutil.h"
#include "app/market/servertimeutil.h"
#include "app/market/socketfactory.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/widget/klinechartwidget.h"
#include "corekit/eventbus.h"
#include "corekit/logutils.h"
#include "uikit/skinmgr.h"

#include <QTimer>
#include <QVBoxLayout>

namespace app::chart {

using namespace candlegraph;

namespace {

// The id is the object's address, so two objects alive at the same time get different ids; an
// address may come back once its object is gone.
QString hashOf(const void* p) { return QString::number(quintptr(p)); }

// A record without a code has no full code (its fullCode() would be ".").
QString fullCodeOf(const MarketCategoryMo& m) { return m.code.isEmpty() ? QString() : m.fullCode(); }

} // namespace

// What the indicator manager asks of the chart, on this view's controller.
class KLineView::ChartAdapter : public IndicatorChartController {
public:
    explicit ChartAdapter(KLineView& view) : m_view(view) {}

    // The argument is ignored: the manager was built over *m_config, so the view's shared record
    // is what the chart is given.
    void changeConfig(const KLineConfigMo&) override { m_view.m_chart->changeConfig(m_view.m_config); }
    void setupIndicatorConfig(const QString& key, std::shared_ptr<BaseConfigMo> record) override
    {
        IndicatorConfigSet set;
        // Casts the record to the type of the field it is put in; a record of another type gives a
        // null pointer there.
        const auto put = [&record](auto& field) {
            using T = typename std::decay_t<decltype(field)>::element_type;
            field = std::dynamic_pointer_cast<T>(record);
        };
        if (key == QLatin1String("maConfig")) put(set.maConfig);
        else if (key == QLatin1String("bollConfig")) put(set.bollConfig);
        else if (key == QLatin1String("smcConfig")) put(set.smcConfig);
        else if (key == QLatin1String("astConfig")) put(set.astConfig);
        else if (key == QLatin1String("fbrConfig")) put(set.fbrConfig);
        else if (key == QLatin1String("vpConfig")) put(set.vpConfig);
        else if (key == QLatin1String("pinBarConfig")) put(set.pinBarConfig);
        else if (key == QLatin1String("pglConfig")) put(set.pglConfig);
        else if (key == QLatin1String("epiConfig")) put(set.epiConfig);
        else if (key == QLatin1String("macdConfig")) put(set.macdConfig);
        else if (key == QLatin1String("kdjConfig")) put(set.kdjConfig);
        else if (key == QLatin1String("rsiConfig")) put(set.rsiConfig);
        else if (key == QLatin1String("atrConfig")) put(set.atrConfig);
        else if (key == QLatin1String("aiVpcConfig")) put(set.aiVpcConfig);
        else if (key == QLatin1String("aiTrendConfig")) put(set.aiTrendConfig);
        else if (key == QLatin1String("aiFibonacciConfig")) put(set.aiFibonacciConfig);
        // At most the one matching field has been filled; with a key outside the chain the set
        // goes out as it was constructed.
        m_view.m_chart->setupIndicatorConfig(set);
    }
    void computeData() override { m_view.m_chart->computeData(); }
    void addMainIndicator(const MainIndicatorEnum* kind) override { m_view.m_chart->addMainIndicator(kind); }
    void removeMainIndicator(const MainIndicatorEnum* kind) override { m_view.m_chart->removeMainIndicator(kind); }
    void addSecondaryIndicator(const AbsSecondaryIndicatorEnum* kind) override
    {
        m_view.m_chart->addSecondaryIndicator(kind);
    }
    void removeSecondaryIndicator(const AbsSecondaryIndicatorEnum* kind) override
    {
        m_view.m_chart->removeSecondaryIndicator(kind);
    }

private:
    KLineView& m_view;
};

KLineView::KLineView(QWidget* parent)
    : QWidget(parent), BaseState(this), ChartParamsMixin(this),
      m_holderKey(std::make_shared<KLineSubscriptionHolderKey>(QString::fromLatin1(kHolderLabel))),
      m_config(std::make_shared<KLineConfigMo>()), m_chart(new KLineChartController)
{
    // The port and the adapter come first because the core, the bridge and the indicator manager
    // are built on references to them.
    m_port = std::make_unique<CandleChartPort>(*m_chart);
    m_adapter = std::make_unique<ChartAdapter>(*this);
    m_lpKey = QStringLiteral("kline_lp_") + hashOf(this);
    m_fssKey = QStringLiteral("kline_fss_") + hashOf(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    BaseState::initState();
    m_config->isDarkMode = false;
    // The order counts: initDataBridge attaches the bridge to the core and its getters read the
    // core, and initData uses the core and the indicator manager.
    initCore();
    initIndicatorManager();
    initDataBridge();
    initData();
    m_chart->loading();

    build();
    // A skin change runs build() again, which rewrites the colours in the shared config and keeps
    // the chart element.
    SkinMgr::follow(this, [this] { rebuildView(); });
}

KLineView::~KLineView()
{
    KLineView::dispose();
    // The chart element unbinds its controller when it goes; it goes first.
    delete m_chartWidget.data();
    // The core was handed the bridge as a raw pointer, so it goes before the bridge. The
    // controller goes last because these parts reach it through the port and the adapter.
    m_core.reset();
    m_dataBridge.reset();
    m_indicatorManager.reset();
    delete m_chart;
}

// ---------------------------------------------------------------- set-up

int KLineView::initialPeriodFromSession() const
{
    // configRecord() is not const since it hands out a writable reference; here it is only read.
    const ChartConfigMo& c = const_cast<KLineView*>(this)->configRecord();
    // A period of 0 means none is set. A record holding 14 gives 14 at once; one holding 0 falls
    // through to the period stored for the session, or to the global one outside a session.
    if (c.period != 0)
        return c.period;
    if (const ChartSession* s = session())
        return ChartPreferenceStore::instance().loadDefaultPeriod(s->preferenceScope(), s->sessionId());
    return ChartPreferenceStore::instance().loadDefaultPeriod(PreferenceScope::global);
}

void KLineView::initCore()
{
    KLineCoreController::Hooks h;
    h.holderId = [this] { return hashOf(m_holderKey.get()); };
    h.timeFormat = [](int period) { return periodToTimeFormat(period); };
    // Reads what setupOpenCloseTime last found, so it gives nothing until that has succeeded once.
    h.todaySessionTimes = [this]() -> std::optional<std::pair<QString, QString>> {
        if (!m_beTime)
            return std::nullopt;
        return std::make_pair(m_beTime->begin, m_beTime->end);
    };
    h.recreateCallbacks = [this] { reCreateKlineCallback(); };
    h.updateFss = [this] { updateFssData(); };
    // done runs before this returns, and also when no times were found, so the core's next step
    // does not hang on the lookup.
    h.setupOpenCloseTimes = [this](std::function<void()> done) {
        setupOpenCloseTime();
        if (done)
            done();
    };
    h.fetchDelta = [this] { getDeltaData(); };
    h.setBombExtraData = [this] { setBombExtraData(); };
    // The last quote belongs to the old symbol. Without it the hover read-out stays silent until
    // the bridge reports a new quote, so no change is measured against the wrong previous close.
    h.onSymbolSwitch = [this] { m_lastQuote.reset(); };
    h.isShowDrawLine = [this] { return configRecord().isShowDrawLine; };
    h.persistPeriod = [this](int period) { persistSessionPeriod(period); };
    h.loadDrawLinesMap = [this] { return loadDrawLinesMapFromStore(); };
    h.saveDrawLinesMap = [this](const ordered_json& map) { saveDrawLinesMapToStore(map); };
    const MarketCategoryMo symbol = getMarketCategory();
    m_core = std::make_unique<KLineCoreController>(*m_port, m_config, m_holderKey, this, m_hasMore, fullCodeOf(symbol),
                                                   initialPeriodFromSession(), symbol.decimal, std::move(h));
}

void KLineView::initIndicatorManager()
{
    IndicatorConfigManager::Providers p;
    p.getChartConfig = [this]() -> ChartConfigMo& { return configRecord(); };
    p.getSymbolCode = [this] { return fullCodeOf(getMarketCategory()); };
    p.getSession = [this] { return session(); };
    // The VIP indicators are hidden only when a host is there and says so; without a scope or a
    // host they are shown.
    p.getShowVipIndicator = [this] {
        const ChartSessionScope* scope = ChartSessionScope::maybeOf(this);
        return !scope || !scope->host() || scope->host()->showVipIndicator;
    };
    // Unlike getSymbolCode above, this falls back to the session's symbol when the page has no
    // market record.
    p.getFullCode = [this] {
        const MarketCategoryMo m = getMarketCategory();
        if (!m.code.isEmpty())
            return m.fullCode();
        const ChartSession* s = session();
        return s ? s->symbol() : QString();
    };
    m_indicatorManager = std::make_unique<IndicatorConfigManager>(*m_adapter, *m_config, std::move(p));
}

void KLineView::initDataBridge()
{
    KLineDataBridge::Getters g;
    g.fullCode = [this] { return m_core->fullCode(); };
    g.period = [this] { return m_core->period(); };
    g.precision = [this] { return m_core->precision(); };
    g.isVisible = [this] { return m_visible; };
    // Both must hold: dispose marks the holder key first, so data arriving during the teardown
    // already finds the view not alive.
    g.isAlive = [this] { return mounted() && m_holderKey->isAlive(); };
    KLineDataBridge::Callbacks cb;
    // The map is the one the view and the core hold too, so clearing it also forgets the contracts
    // that onLoadMoreStatusChanged found exhausted.
    cb.clearLoadMoreStatus = [this] { m_hasMore->clear(); };
    cb.isResetScroll = [this] { return m_core->isResetScroll(); };
    cb.afterSetData = [this] { m_core->afterSetData(); };
    cb.onQuote = [this](const QuoteMo& quote) { m_lastQuote = quote; };
    m_dataBridge = std::make_unique<KLineDataBridge>(*m_port, this, m_lpKey, m_fssKey, std::move(g), m_hasMore,
                                                     std::move(cb));
    m_core->attach(m_dataBridge.get());
}

void KLineView::initData()
{
    KLineConfigMo& c = *m_config;
    // The core has already settled symbol, period and precision; they are copied so that the chart
    // and the core start from the same values.
    c.fullCode = m_core->fullCode();
    c.period = m_core->period();
    c.precision = m_core->precision();
    c.mainChartType = MainChartTypeEnum::timeLine;
    c.timeFormat = periodToTimeFormat(c.period);
    c.autoChartHeight = true;
    c.scaleEnabled = true;
    c.showIndicatorSetting = true;
    // Off: the main legend row keeps its 28 px with no main indicator selected, so the body
    // does not move when one is picked.
    c.showMainIndicatorHeader = false;
    c.priceAxisInside = false;
    {
        const AppConfigMo& app = ConfigUtil::configUtil().appConfig();
        // Without a market detail config the list is empty, and showCourse is then false for every
        // exchange.
        const QStringList exchanges =
            app.marketDetailConfig ? app.marketDetailConfig->vipIndicator.enableVarietiesExchanges : QStringList{};
        c.showCourse = exchanges.contains(getMarketCategory().exchange);
    }
    c.fontFamily = QStringLiteral("AppFont");
    c.numberFontFamily = QStringLiteral("AppFont");
    c.textSize = 14;
    c.textSizeIndicator = 12;
    c.headerLeftPadding = 16;
    c.scaleTextPadding = 10;
    m_chart->setupConfig(m_config);
    // Only kDefaultPeriod starts as a line, any other period as candles, whatever type was put in
    // the config above.
    m_chart->setMainChartType(c.period == kDefaultPeriod ? MainChartTypeEnum::timeLine : MainChartTypeEnum::candle);

    m_indicatorManager->loadIndicatorParams();
    applyIndicatorConfigToController();

    // The callbacks hold the view through a QPointer, which turns null when the view is destroyed,
    // so a late call does nothing.
    QPointer<KLineView> self(this);
    m_chart->setOnLoadMoreCallback([self](const QString& code, int period, qint64 time) {
        if (self)
            self->onLoadMore(code, period, time);
    });
    m_chart->setOnLoadMoreStatusChangedCallback([self](LoadStatusEnum now, LoadStatusEnum before) {
        if (self)
            self->onLoadMoreStatusChanged(now, before);
    });
    m_chart->setOnIndicatorSettingCallback([self](const QString& name) {
        if (self)
            self->openIndicatorSetting(name);
    });
    m_chart->setOnDrawLineUpdateCallback([self] {
        if (self && self->mounted())
            self->m_core->saveDrawLines();
    });
    m_chart->setOnBombTriggerCallback([self](const BombMo& bomb) {
        if (!self)
            return;
        const ChartSessionScope* scope = ChartSessionScope::maybeOf(self);
        // The host takes a list, so the single bomb is copied into a list of one.
        if (scope && scope->host() && scope->host()->onBombList)
            scope->host()->onBombList(BombList{std::make_shared<BombMo>(bomb)});
    });
    m_chart->setOnBombHelpCallback([self] {
        if (self)
            self->openWebPage(QString::fromLatin1(kFundBombPage), QString::fromLatin1(kFundBombPage));
    });
    m_chart->setOnBombIntroduceCallback([self] {
        if (self)
            self->openWebPage(QStringLiteral("Bomb介绍"), QString::fromLatin1(kFundBombPage));
    });
    m_chart->setOnOpenVipCallback([self] {
        if (self)
            self->openWebPage(QStringLiteral("VIP支付"), QString::fromLatin1(kVipPaymentPage));
    });
    m_chart->setOnCourseClickCallback([self] {
        if (self)
            self->openWebPage(QStringLiteral("指标教程"), QString::fromLatin1(kIndicatorIntroPage));
    });
    m_chart->setOnViewTimesharCallback([](const LongPressDataMo&) {});
    m_chart->setOnMouseHoverVerUpdateCallback([self](const LongPressDataMo& data) {
        // The read-out needs the quote for its previous close, so hovering before the first quote
        // shows nothing.
        if (!self || !self->m_lastQuote)
            return;
        QPointer<KlineInfoWidget> info = self->infoWindow();
        if (!info || !data.candle || !data.preCandle)
            return;
        const CandlePtr bar = data.candle;
        const CandlePtr previous = data.preCandle;
        // The two bars are captured with the timer. The view, the read-out widget and the last
        // quote can each go during the delay, the quote by a symbol switch, so all three are
        // checked again when it fires.
        QTimer::singleShot(kReadoutDelayMs, self, [self, info, bar, previous] {
            if (!self || !self->mounted() || !info || !self->m_lastQuote)
                return;
            info->onLongPressUpdate(*bar, *previous, self->period(), *self->m_lastQuote);
        });
    });
    m_chart->setOnMouseHoverExitCallback([self] {
        if (!self || !self->m_lastQuote)
            return;
        if (KlineInfoWidget* info = self->infoWindow())
            info->onLongPressEnd();
    });
    // Geometry and price range are known once the body has been drawn, so the listeners are told
    // from here and not when data arrives.
    m_chart->setOnRenderCallback([self] {
        if (self)
            self->callOnKLineMainBodyDataChanged();
    });

    reCreateKlineCallback();

    refreshMemberLock();
    // A user who signs in or pays meanwhile sees the locked panes open.
    connect(&Session::current(), &Session::changed, this, [this] { refreshMemberLock(); });
    UserInfoMag& user = UserInfoMag::instance();
    connect(&user, &UserInfoMag::loginSucceeded, this, [this] { refreshMemberLock(); });
    connect(&user, &UserInfoMag::membershipChanged, this, [this] { refreshMemberLock(); });
    connect(&user, &UserInfoMag::loggedOut, this, [this] { refreshMemberLock(); });

    m_core->restoreDrawLines();

    corekit::EventBusManager::on<SwitchMarketCategoryEvent>(*this, [self](const SwitchMarketCategoryEvent&) {
        if (!self || !self->mounted())
            return;
        // Clears the old symbol's trading hours at once, so they are not applied to the new one
        // while its own are still to be set.
        self->m_chart->setupOpenCloseTime(std::nullopt, std::nullopt, 0);
        // The view may be disposed or destroyed before the timer fires, so both are asked again
        // inside it.
        QTimer::singleShot(kRestoreLinesDelayMs, self, [self] {
            if (self && self->mounted())
                self->m_core->restoreDrawLines();
        });
    });

    // The listener is registered under this view's address; m_timeListenerAdded tells dispose that
    // it has to be removed.
    ServerTimeUtil::instance().addTimeChangedListener(this, [self](qint64 seconds) {
        if (!self || !self->mounted())
            return;
        KLineGlobal::setServerTime(seconds);
        // The body only: the view itself is not rebuilt every second.
        self->repaintBody();
    });
    m_timeListenerAdded = true;

    // Asked for last, when the config, the callbacks and the subscriptions that the answer needs
    // are in place.
    fetchKLine();
}

void KLineView::build()
{
    // Runs for the first build and for each skin change. The colours are written into the record
    // the chart already shares, so a colour set elsewhere in these fields lasts only until the
    // next skin change.
    KLineConfigMo& c = *m_config;
    c.isDarkMode = SkinMgr::isDark();
    c.lineColor = SkinMgr::isDark() ? QColor::fromRgba(0xFF4267C2u) : QColor::fromRgba(0xFF5A82E6u);
    c.bgColor = SkinMgr::surface();
    c.darkBgColor = SkinMgr::surfaceLight();
    c.headerTextColor = SkinMgr::onSurface();
    c.textColorIndicator = SkinMgr::onSurface();
    c.subTextColor = SkinMgr::onSurfaceLow();
    c.crossColor = SkinMgr::onSurfaceLow();
    c.extremeColor = SkinMgr::onSurfaceLow();
    c.gridColor = SkinMgr::outLine();
    c.bombMarkerColor = SkinMgr::onSurfaceLowest();
    const MarketColorUtil& colors = MarketColorUtil::marketColorUtil();
    c.isRedRise = colors.isRedRise();
    c.riseColor = colors.getRiseColor();
    c.fallColor = colors.getFallColor();
    // The element is created once; later runs only apply the config to it, so the controller stays
    // bound and the loaded bars stay.
    if (!m_chartWidget) {
        m_chartWidget = new KLineChartWidget(m_config, m_chart, this);
        layout()->addWidget(m_chartWidget);
    } else {
        m_chartWidget->applyConfig(m_config);
    }
}

void KLineView::rebuildView()
{
    if (!mounted())
        return;
    build();
    update();
}

void KLineView::repaintBody()
{
    ++m_bodyRepaints;
    m_chart->rebuildKline();
}

// ---------------------------------------------------------------- feed

void KLineView::fetchKLine()
{
    if (m_core && mounted())
        m_core->fetchKLine();
}

void KLineView::refreshSymbol(const MarketCategoryMo& symbol)
{
    if (m_core && mounted())
        m_core->refreshSymbol(symbol);
}

void KLineView::changedPeriod(int period)
{
    if (m_core && mounted())
        m_core->changedPeriod(period);
}

void KLineView::setBombData(const BombList& bombs)
{
    // The bucket length goes in before the bombs, so the chart never receives them with the length
    // of an earlier period.
    setBombExtraData();
    m_chart->setBombData(bombs);
}

void KLineView::setTransactionData(const TransactionListDataMo& data)
{
    setBombExtraData();
    m_chart->setTransactionData(data);
}

void KLineView::setTransactionList(const BombList& transactions) { m_chart->setTransactionList(transactions); }

// The core may not exist yet or any more; the answers are then an empty code, period 0 and 2
// decimals.
QString KLineView::fullCode() const { return m_core ? m_core->fullCode() : QString(); }
int KLineView::period() const { return m_core ? m_core->period() : 0; }
int KLineView::precision() const { return m_core ? m_core->precision() : 2; }

QString KLineView::periodToTimeFormat(int period)
{
    // Chooses the time axis pattern by period code: 14 gives "HH:mm", 6 gives "yyyy-MM-dd", and a
    // code not listed, such as 4, gives date and time together.
    switch (period) {
    case 1: case 2: case 3: case 13: case 14: case 22: case 220:
        return QStringLiteral("HH:mm");
    case 5:
        return QStringLiteral("MM-dd");
    case 6: case 7: case 8: case 9:
        return QStringLiteral("yyyy-MM-dd");
    default:
        return QStringLiteral("MM-dd HH:mm");
    }
}

int KLineView::bombBucketSeconds(int period)
{
    // Seconds of one bar for the periods that can carry bombs: 2 gives 300 and 14 gives 900. The 0
    // of all other periods is what switches bombs off in setBombExtraData.
    switch (period) {
    case 1: case 22: case 220:
        return 60;
    case 2:
        return 300;
    case 13:
        return 600;
    case 14:
        return 900;
    default:
        return 0;
    }
}

bool KLineView::offersDelta(const QString& fullCode, int period)
{
    // Both conditions are needed: the period whose bars last 900 seconds, and a symbol listed in
    // the delta configs.
    return period == 14 && KLineGlobal::deltaConfigs().contains(fullCode);
}

void KLineView::reCreateKlineCallback()
{
    // The core is built before the bridge and holds this as a hook, so the bridge may still be
    // missing.
    if (!m_dataBridge)
        return;
    m_dataBridge->recreateMainAndLpCallbacks(m_holderKey);
    updateFssData();
}

void KLineView::updateFssData()
{
    // The pair is worked out afresh on each call, so one left from the last symbol or membership
    // is never kept.
    m_fssPair.reset();
    const QList<StockFuturesMo> pairs =
        OnKLineSimpleCallback::pairingProvider() ? OnKLineSimpleCallback::pairingProvider()() : QList<StockFuturesMo>{};
    const auto& member = OnKLineSimpleCallback::vipOrLiteOrSuperUser();
    // The pair is looked up only for members; an unset member check counts as not a member.
    if (!pairs.isEmpty() && member && member()) {
        const QString code = fullCode();
        // The first pair whose stock equals the chart's code wins. With pairs A to X and B to Y
        // and the chart on B, the callback is bound to Y.
        for (const StockFuturesMo& pair : pairs)
            if (pair.stock == code) {
                m_fssPair = pair;
                break;
            }
    }
    if (!m_dataBridge)
        return;
    // Without a pair the old callback has to be cleared, or the former symbol's futures would go
    // on feeding this chart.
    if (m_fssPair)
        m_dataBridge->bindFssCallback(precision(), m_fssPair->futures);
    else
        m_dataBridge->clearFssCallback();
}

bool KLineView::setupOpenCloseTime()
{
    const int p = period();
    // Only these three periods use the session's hours; for others the chart's hours are left
    // untouched.
    if (p != 5 && p != 22 && p != 220)
        return false;
    const QString code = fullCode();
    m_beTime = MarketTimeUtil::instance().getBETime(code);
    if (!m_beTime)
        return false;
    const int minutes = MarketTimeUtil::instance().getTimeSharOneDayNum(code);
    m_chart->setupOpenCloseTime(m_beTime->end, m_beTime->begin, minutes);
    return true;
}

void KLineView::setBombExtraData()
{
    DataHolder& h = m_chart->dataHolder();
    h.bombPeriodSeconds = bombBucketSeconds(period());
    // Follows from the line above: period 13 gives 600 and enables bombs, period 3 gives 0 and
    // disables them.
    h.bombEnabled = h.bombPeriodSeconds > 0;
}

void KLineView::getDeltaData()
{
    if (offersDelta(fullCode(), period()))
        m_chart->fetchDelta();
}

void KLineView::requestHistory(const QString& fullCode, int period, qint64 before) const
{
    // Only sends the request for bars older than the given time; nothing is returned here.
    SocketFactory::instance().getKLineHistoryFile(fullCode, SocketFactory::periodToTimeType(period), before);
}

void KLineView::onLoadMore(const QString& code, int period, qint64 oldestTime)
{
    // A request raised for the former symbol or period is dropped, as its bars would no longer
    // belong to this chart.
    if (!mounted() || code != m_config->fullCode || period != m_config->period)
        return;
    requestHistory(code, period, oldestTime);
    const DataHolder& h = m_chart->dataHolder();
    // The paired futures page back from their own oldest bar, since that series need not reach as
    // far as the main one. The last element is the oldest.
    if (m_fssPair && m_dataBridge && m_dataBridge->fssCallback() && !h.fssCandles.empty())
        requestHistory(m_fssPair->futures, period, h.fssCandles.back()->time);
}

void KLineView::onLoadMoreStatusChanged(LoadStatusEnum now, LoadStatusEnum)
{
    // Acts only when a domestic future runs out of bars: the chart then goes on with the contract
    // before it, so history reaches past a single contract.
    if (!mounted() || now != LoadStatusEnum::end || !OnKLineSimpleCallback::isDomesticFuture(m_chart->fullCode()))
        return;
    const CandleList& bars = m_chart->getData();
    if (bars.empty())
        return;
    const CandlePtr& oldest = bars.back();
    // The oldest bar's own code is used because earlier rounds may have brought in an older
    // contract; starting from the chart's code would ask for the same contract again. Bars without
    // a code belong to the chart's symbol.
    const QString oldestCode = oldest->fullCode.isEmpty() ? m_chart->fullCode() : oldest->fullCode;
    const QString previous = OnKLineSimpleCallback::getLastYearFullCode(oldestCode);
    const QString key = previous + QLatin1Char('_') + QString::number(period());
    // A stored false means this contract has nothing older. A key that is absent means it has not
    // been found out yet, so the request below may go out.
    if (m_hasMore->contains(key) && !m_hasMore->value(key)) {
        m_chart->changeLoadMoreStatus(LoadStatusEnum::end);
        return;
    }
    // An empty page of the previous contract ends here too: the bridge records only the
    // chart's own key, so the same request would otherwise go out on every end.
    if (m_lastPreviousContractRequest && m_lastPreviousContractRequest->first == key
        && m_lastPreviousContractRequest->second == oldest->time) {
        m_hasMore->insert(key, false);
        return;
    }
    m_lastPreviousContractRequest = std::make_pair(key, oldest->time);
    // The status leaves end before the request goes out, as more bars are now expected.
    m_chart->changeLoadMoreStatus(LoadStatusEnum::waiting);
    requestHistory(previous, period(), oldest->time);
}

void KLineView::refreshMemberLock()
{
    if (!mounted())
        return;
    const auto& member = OnKLineSimpleCallback::vipOrLiteOrSuperUser();
    // Locked unless a member check is set and answers yes.
    const bool locked = !(member && member());
    DataHolder& h = m_chart->dataHolder();
    // Several signals lead here for one sign-in, so an unchanged state returns before the costly
    // rebuild.
    if (h.specialChartLocked == locked)
        return;
    h.specialChartLocked = locked;
    m_chart->rebuild();
}

// ---------------------------------------------------------------- persistence

ChartSession* KLineView::session() const
{
    // Looked up on each call; null when the view stands outside a session scope.
    const ChartSessionScope* scope = ChartSessionScope::maybeOf(this);
    return scope ? scope->session().get() : nullptr;
}

ChartConfigMo& KLineView::configRecord()
{
    // Within a session this is the session's own record, so a change made through the reference is
    // seen by whoever shares that session. Otherwise the view's private record serves.
    if (ChartSession* s = session())
        return s->config;
    return m_ownConfig;
}

ordered_json KLineView::loadDrawLinesMapFromStore() const
{
    // Lines are kept per session when there is one; save and load must choose by the same rule, or
    // saved lines would not be found again.
    if (const ChartSession* s = session())
        return ChartPreferenceStore::instance().loadDrawLinesMap(s->preferenceScope(), s->sessionId());
    return ChartPreferenceStore::instance().loadDrawLinesMap();
}

void KLineView::saveDrawLinesMapToStore(const ordered_json& map) const
{
    if (const ChartSession* s = session())
        ChartPreferenceStore::instance().saveDrawLinesMap(map, s->preferenceScope(), s->sessionId());
    else
        ChartPreferenceStore::instance().saveDrawLinesMap(map);
}

void KLineView::persistSessionPeriod(int period)
{
    if (ChartSession* s = session()) {
        // The record is changed first, because persistPeriod() takes no argument and the next
        // initialPeriodFromSession reads this field.
        s->config.period = period;
        s->persistPeriod();
    } else {
        ChartPreferenceStore::instance().saveDefaultPeriod(period);
    }
}

// ---------------------------------------------------------------- main-body data

void KLineView::addOnKLineMainBodyDataChangedImmediately(QObject* owner, MainBodyListener listener)
{
    if (!owner || !listener)
        return;
    // A late listener gets the last drawn geometry at once and need not wait for the next render;
    // with no bars loaded that geometry would be stale.
    if (m_mainBody && !m_chart->getData().empty())
        listener(*m_mainBody);
    // One entry per owner: adding again replaces the listener and keeps its place in the order.
    for (auto& [o, fn] : m_mainBodyListeners)
        if (o == owner) {
            fn = std::move(listener);
            return;
        }
    m_mainBodyListeners.emplace_back(owner, std::move(listener));
}

void KLineView::removeOnKLineMainBodyDataChanged(QObject* owner)
{
    // Entries whose owner has been destroyed are swept out along with the one asked for.
    std::erase_if(m_mainBodyListeners, [owner](const auto& e) { return e.first.isNull() || e.first == owner; });
}

int KLineView::mainBodyListenerCount() const
{
    int n = 0;
    // Destroyed owners can stay in the list until the next sweep, so only living ones are counted.
    for (const auto& e : m_mainBodyListeners)
        n += !e.first.isNull();
    return n;
}

void KLineView::callOnKLineMainBodyDataChanged()
{
    const DataHolder& h = m_chart->dataHolder();
    // Without bars there is no newest price; the listeners hear nothing and m_mainBody keeps its
    // last value.
    if (h.candles.empty())
        return;
    KLineMainBodyData d;
    d.mainChartBodyRawTop = h.mainBodyTop;
    d.mainChartBodySize = h.mainBodySize;
    d.mainChartHighest = h.mainHighest;
    d.mainChartLowest = h.mainLowest;
    // Bars run from newest to oldest, so the front one holds the current price.
    d.newestPrice = h.candles.front()->close;
    // 0.0 stands for no cross-hair, so a listener must not read it as a price.
    d.longPressPrice = h.crossValue.value_or(0.0);
    // Stored before the calls, so that a listener added from within one already gets this frame.
    m_mainBody = d;
    // Over a snapshot of the owners; one removed meanwhile is not called.
    std::vector<QPointer<QObject>> owners;
    owners.reserve(m_mainBodyListeners.size());
    for (const auto& e : m_mainBodyListeners)
        owners.push_back(e.first);
    for (const QPointer<QObject>& owner : owners) {
        if (!owner)
            continue;
        // The listener is looked up again and copied: a call may add, replace or remove entries,
        // which would invalidate a reference into the list.
        MainBodyListener fn;
        for (const auto& e : m_mainBodyListeners)
            if (e.first == owner)
                fn = e.second;
        if (fn)
            fn(d);
    }
    std::erase_if(m_mainBodyListeners, [](const auto& e) { return e.first.isNull(); });
}

// ---------------------------------------------------------------- lookups

KlineInfoWidget* KLineView::infoWindow() const
{
    // Null when the view is on no page or the page has no read-out; the callers check for it.
    BaseWindowsPageState* page = pageState();
    return page ? page->findChildState<KlineInfoWidget>() : nullptr;
}

void KLineView::openWebPage(const QString& id, const QString& path) const
{
    OpenWebViewMag::instance().launchQuvioWebView(id, ServiceConfig::url(ServiceHost::MainSite, path), QString());
}

// ---------------------------------------------------------------- disposal

void KLineView::dispose()
{
    // Runs from the destructor as well, so a view that was disposed earlier must get through here
    // without a second teardown.
    if (!mounted())
        return;
    // Marked before anything is released, so the bridge's isAlive getter already answers no during
    // the steps below.
    m_holderKey->markDisposed();
    ChartPeriodSwitchLog::StepFields f;
    // Read while the core still stands; the log would otherwise lose the code and period.
    f.fullCode = fullCode();
    f.period = period();
    ChartPeriodSwitchLog::step(QStringLiteral("KLINE_DISPOSE"),
                               QStringLiteral("KLineView dispose holder=") + hashOf(m_holderKey.get()), f);
    if (m_timeListenerAdded) {
        ServerTimeUtil::instance().removeTimeChangedListener(this);
        m_timeListenerAdded = false;
    }
    if (m_dataBridge)
        m_dataBridge->dispose();
    // Removed after the bridge is disposed and before the core is, while m_holderKey is still held
    // by the view.
    KLineSubscriptionManager::instance().removeHolder(m_holderKey);
    if (m_core)
        m_core->dispose();
    m_mainBodyListeners.clear();
    // Ends the sign-in and membership connections now; the QObject itself may live on for a while
    // after being disposed.
    disconnect(&Session::current(), nullptr, this, nullptr);
    disconnect(&UserInfoMag::instance(), nullptr, this, nullptr);
    BaseState::dispose();
}

} // namespace app::chart
