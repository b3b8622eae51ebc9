#include "candlegraph/core/klinechartcontroller.h"

#include "candlegraph/algorithm/aidrawalgorithms.h"
#include "candlegraph/algorithm/astalgorithm.h"
#include "candlegraph/algorithm/atralgorithm.h"
#include "candlegraph/algorithm/bollalgorithm.h"
#include "candlegraph/algorithm/deltaalgorithm.h"
#include "candlegraph/algorithm/epialgorithm.h"
#include "candlegraph/algorithm/fbralgorithm.h"
#include "candlegraph/algorithm/fssalgorithm.h"
#include "candlegraph/algorithm/maalgorithm.h"
#include "candlegraph/algorithm/nineturnsalgorithm.h"
#include "candlegraph/algorithm/pglalgorithm.h"
#include "candlegraph/algorithm/pinbaralgorithm.h"
#include "candlegraph/algorithm/smcalgorithm.h"
#include "candlegraph/algorithm/vpalgorithm.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/util/viewutil.h"

#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace candlegraph {
namespace {

template <class List, class Value>
bool contains(const List& list, const Value* value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

KLineChartController::KLineChartController(QObject* parent)
    : QObject(parent), m_dataHolder(std::make_unique<DataHolder>(this))
{
    m_algorithms.emplace_back(QString::fromUtf8(kAstKey), std::make_unique<AstAlgorithm>(this, m_dataHolder.get()));
    m_algorithms.emplace_back(QString::fromUtf8(kFssKey), std::make_unique<FssAlgorithm>(this, m_dataHolder.get()));
}

KLineChartController::~KLineChartController()
{
    dispose();
}

void KLineChartController::setAlgorithm(const QString& key, std::unique_ptr<AbsAlgorithm> algorithm)
{
    for (auto& [k, a] : m_algorithms)
        if (k == key)
            a = std::move(algorithm);
}

AbsAlgorithm* KLineChartController::algorithm(const QString& key) const
{
    for (const auto& [k, a] : m_algorithms)
        if (k == key)
            return a.get();
    return nullptr;
}

KLineChartView* KLineChartController::state() const { return m_viewObject ? m_view : nullptr; }

QVariantAnimation* KLineChartController::twinkleController() const { return m_twinkle.data(); }

void KLineChartController::bind(KLineChartView* view)
{
    m_view = view;
    m_viewObject = view ? view->viewObject() : nullptr;
    if (!m_viewObject)
        return;
    delete m_twinkle.data();
    // The animation lives on the element: it ends with it even when nobody disposes.
    auto* twinkle = new QVariantAnimation(m_viewObject.data());
    twinkle->setDuration(kTwinkleMs);
    twinkle->setStartValue(1.0);
    twinkle->setEndValue(0.0);
    connect(twinkle, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double value = v.toDouble();
        m_dataHolder->twinkleHaloValue = value * 0.3;
        m_dataHolder->twinkleValue = value;
        rebuildKline();
    });
    m_twinkle = twinkle;
}

void KLineChartController::dispose()
{
    if (m_twinkle) {
        m_twinkle->stop();
        delete m_twinkle.data();
    }
    m_twinkle = nullptr;
}

void KLineChartController::rebuild()
{
    if (KLineChartView* v = state())
        v->rebuild();
}

void KLineChartController::rebuildKline()
{
    if (KLineChartView* v = state())
        v->rebuildKline();
}

void KLineChartController::rebuildBombPanel()
{
    if (KLineChartView* v = state())
        v->rebuildBombPanel();
}

void KLineChartController::updateBombPanel()
{
    if (KLineChartView* v = state())
        v->updateBombPanel();
}

void KLineChartController::indexByTime(const CandleList& list)
{
    for (const auto& c : list)
        m_dataHolder->candleByTime[c->time] = c; // a later bar of the same time wins
}

bool KLineChartController::setData(const CandleList& list, bool isResetScroll)
{
    DataHolder& h = *m_dataHolder;
    h.allCandles = list;
    h.candles = list;
    h.candleByTime.clear();
    h.timePointByTime.clear();
    indexByTime(list);
    h.changeLoadMoreStatus(list.empty() ? LoadStatusEnum::idle : LoadStatusEnum::complete);
    stopScroll();
    if (m_hasLoadedMore || isResetScroll)
        h.scrollReset();
    else
        h.checkScrollAndComputeOffset(); // the kept scroll must fit the new list
    m_hasLoadedMore = false;
    if (KLineChartView* v = state())
        v->closeBombPanel();
    computeData();
    rebuild();
    for (const auto& [key, algo] : m_algorithms)
        algo->setData(list);
    return true;
}

bool KLineChartController::addData(const CandleList& page)
{
    m_hasLoadedMore = true;
    DataHolder& h = *m_dataHolder;
    if (h.loadMoreStatus != LoadStatusEnum::loading && h.loadMoreStatus != LoadStatusEnum::complete
        && h.loadMoreStatus != LoadStatusEnum::waiting)
        return false;
    h.candles.insert(h.candles.end(), page.begin(), page.end());
    h.allCandles.insert(h.allCandles.end(), page.begin(), page.end());
    indexByTime(page);
    h.changeLoadMoreStatus(page.empty() ? LoadStatusEnum::end : LoadStatusEnum::complete);
    h.handleTodayTimeLineStatus();
    computeData();
    rebuild();
    for (const auto& [key, algo] : m_algorithms)
        algo->addData(page);
    return true;
}

bool KLineChartController::addOrUpdate(const CandlePtr& candle)
{
    DataHolder& h = *m_dataHolder;
    if (h.candles.empty() || !candle)
        return false;
    const qint64 newest = h.allCandles.empty() ? h.candles.front()->time : h.allCandles.front()->time;
    if (candle->time == newest) {
        // Results the update does not recompute stay on the bar until their computations run.
        const CandlePtr& old = h.allCandles.empty() ? h.candles.front() : h.allCandles.front();
        candle->smc = old->smc;
        candle->ast = old->ast;
        candle->astLp = old->astLp;
        candle->fbr = old->fbr;
        candle->fss = old->fss;
        if (!h.allCandles.empty())
            h.allCandles.front() = candle;
        h.candles.front() = candle;
        computeData(false, true);
    } else if (candle->time > newest) {
        h.allCandles.insert(h.allCandles.begin(), candle);
        h.candles.insert(h.candles.begin(), candle);
        computeData(true, false);
    }
    // An older bar enters the time map only.
    h.candleByTime[candle->time] = candle;
    rebuild();
    for (const auto& [key, algo] : m_algorithms)
        algo->addOrUpdate(candle);
    return true;
}

void KLineChartController::clearData()
{
    if (getData().empty())
        return;
    setData({});
    DataHolder& h = *m_dataHolder;
    h.lpCandles.clear();
    h.fssCandles.clear();
    h.fssCandleByTime.clear();
    h.drawLines.clear();
    rebuild();
}

CandlePtr KLineChartController::getLastCandle() const
{
    return m_dataHolder->candles.empty() ? nullptr : m_dataHolder->candles.back();
}

void KLineChartController::loading()
{
    m_dataHolder->changeLoadMoreStatus(LoadStatusEnum::loading);
    rebuild();
}

void KLineChartController::changeLoadMoreStatus(LoadStatusEnum status) { m_dataHolder->changeLoadMoreStatus(status); }

void KLineChartController::stopScroll()
{
    if (m_gestureHandler)
        m_gestureHandler->stopFling();
}

void KLineChartController::resetScrollAndScaleStatus()
{
    stopScroll();
    m_dataHolder->scrollReset();
    m_dataHolder->scaleReset();
    rebuild();
}

bool KLineChartController::setDataFss(const CandleList& list)
{
    DataHolder& h = *m_dataHolder;
    h.fssCandles = list;
    h.fssCandleByTime.clear();
    for (const auto& c : list)
        h.fssCandleByTime[c->time] = c;
    rebuild();
    if (AbsAlgorithm* fss = algorithm(QString::fromUtf8(kFssKey)))
        fss->calculate();
    return true;
}

bool KLineChartController::addDataFss(const CandleList& page)
{
    DataHolder& h = *m_dataHolder;
    if (h.loadMoreStatus != LoadStatusEnum::loading && h.loadMoreStatus != LoadStatusEnum::complete
        && h.loadMoreStatus != LoadStatusEnum::waiting)
        return false;
    h.fssCandles.insert(h.fssCandles.end(), page.begin(), page.end());
    for (const auto& c : page)
        h.fssCandleByTime[c->time] = c;
    if (AbsAlgorithm* fss = algorithm(QString::fromUtf8(kFssKey)))
        fss->calculate();
    return true;
}

bool KLineChartController::addOrUpdateFss(const CandlePtr& candle)
{
    DataHolder& h = *m_dataHolder;
    if (h.fssCandles.empty() || !candle)
        return false;
    if (candle->time == h.fssCandles.front()->time)
        h.fssCandles.front() = candle;
    else if (candle->time > h.fssCandles.front()->time)
        h.fssCandles.insert(h.fssCandles.begin(), candle);
    h.fssCandleByTime[candle->time] = candle;
    rebuild();
    // The spread lives on the main bar of that time; handing the paired bar itself over would
    // write its spread against itself and leave the main bar stale.
    const auto main = h.candleByTime.find(candle->time);
    if (main != h.candleByTime.end() && main->second)
        if (AbsAlgorithm* fss = algorithm(QString::fromUtf8(kFssKey)))
            fss->addOrUpdate(main->second);
    return true;
}

void KLineChartController::fetchDelta()
{
    m_dataHolder->isDeltaRequested = true;
    computeDelta();
}

void KLineChartController::computeDelta()
{
    DeltaAlgorithm delta(this, m_dataHolder.get());
    delta.reset();
    if (!m_dataHolder->candles.empty() && contains(*m_dataHolder->mainIndicators, &MainIndicatorEnum::delta))
        delta.calculate();
}

void KLineChartController::setDataLp(const CandleList& list)
{
    m_dataHolder->lpCandles = list;
    computeAst(false);
    rebuild();
}

void KLineChartController::computeAst(bool isAddData)
{
    DataHolder& h = *m_dataHolder;
    AbsAlgorithm* ast = algorithm(QString::fromUtf8(kAstKey));
    if (!ast)
        return;
    if (h.candles.empty() || !contains(*h.mainIndicators, &MainIndicatorEnum::ast)) {
        ast->reset();
        return;
    }
    if (!isAddData) {
        ast->calculate();
        return;
    }
    // Appended bars: a newer bullet than before flies in shortly after.
    const qint64 before = h.newestBullet ? h.newestBullet->candleTime : 0;
    ast->calculate([this, before] {
        const std::shared_ptr<AstMo> bullet = m_dataHolder->newestBullet;
        if (!bullet || bullet->candleTime <= before)
            return;
        const bool down = bullet->type == 1;
        QTimer::singleShot(kBulletDelayMs, this, [this, down] {
            if (KLineChartView* v = state())
                down ? v->execBulletDownAnim() : v->execBulletUpAnim();
        });
    });
}

void KLineChartController::computeData(bool isAddData, bool isUpdateData, bool execPlayback)
{
    Q_UNUSED(execPlayback);
    DataHolder& h = *m_dataHolder;
    const bool any = !h.candles.empty();
    const auto main = [&](const MainIndicatorEnum& e) { return any && contains(*h.mainIndicators, &e); };

    {
        MaAlgorithm ma(this, &h);
        ma.reset();
        if (main(MainIndicatorEnum::ma))
            ma.calculate();
    }
    {
        BollAlgorithm boll(this, &h);
        boll.reset();
        if (main(MainIndicatorEnum::boll))
            boll.calculate();
    }
    if (main(MainIndicatorEnum::nineTurns))
        NineTurnsAlgorithm(this, &h).calculate();
    // A live bar that only replaced the newest one leaves the structure computations alone.
    if (!isUpdateData) {
        if (main(MainIndicatorEnum::smc))
            SmcAlgorithm(this, &h).calculate();
        computeAst(isAddData);
        if (main(MainIndicatorEnum::fbr))
            FbrAlgorithm(this, &h).calculate();
    }
    computeDelta();
    if (main(MainIndicatorEnum::pinBar))
        PinBarAlgorithm(this, &h).calculate();
    if (main(MainIndicatorEnum::vp))
        VpAlgorithm(this, &h).calculate();
    if (main(MainIndicatorEnum::pgl))
        PglAlgorithm(this, &h).calculate();
    if (main(MainIndicatorEnum::epi))
        EpiAlgorithm(this, &h).calculate();
    // MACD, KDJ and RSI are the controller's own and go here.
    if (contains(*h.secondaryIndicators, &SecondaryIndicatorEnum::atr))
        AtrAlgorithm(this, &h).calculate();
    // The average line, capital bombs and transactions go here.
    const auto ai = [&](AiDrawEnum kind) {
        return any && std::find(h.aiDraws->begin(), h.aiDraws->end(), AiDrawMo{false, kind}) != h.aiDraws->end();
    };
    if (ai(AiDrawEnum::trend))
        AiTrendAlgorithm(this, &h).calculate();
    if (ai(AiDrawEnum::vpc))
        AiVpcAlgorithm(this, &h).calculate();
    if (ai(AiDrawEnum::fibonacci))
        AiFibonacciAlgorithm(this, &h).calculate();
    rebuild();
}

void KLineChartController::setupConfig(const std::shared_ptr<KLineConfigMo>& config)
{
    if (!config)
        return;
    m_kLineConfig = config;
    const KLineConfigMo& c = *config;
    DataHolder& h = *m_dataHolder;
    StyleHolder& s = *h.styleHolder;

    h.fullCode = c.fullCode;
    h.setPeriod(c.period);
    h.precision = c.precision;
    h.timeFormat = c.timeFormat;
    h.mainIndicators = c.mainIndicators ? c.mainIndicators : std::make_shared<MainIndicatorList>();
    sortBySortNumber(*h.mainIndicators);
    h.secondaryIndicators = c.secondaryIndicators ? c.secondaryIndicators : std::make_shared<SecondaryIndicatorList>();
    sortBySortNumber(*h.secondaryIndicators);
    h.aiDraws = c.aiDraws ? c.aiDraws : std::make_shared<AiDrawList>();
    h.isRedRise = c.isRedRise;

    s.mainChartType = c.mainChartType;
    s.autoChartHeight = c.autoChartHeight;
    s.scaleEnabled = c.scaleEnabled;
    s.showIndicatorSetting = c.showIndicatorSetting;
    s.showMainIndicatorHeader = c.showMainIndicatorHeader;
    // Today's time line always has its price axis over the bars.
    s.priceAxisInside = c.mainChartType == MainChartTypeEnum::todayTimeLine ? true : c.priceAxisInside;
    s.showCourse = c.showCourse;
    s.showCountdown = c.showCountdown;
    s.fontFamily = c.fontFamily;
    s.numberFontFamily = c.numberFontFamily;
    s.textSize = c.textSize;
    s.textSizeIndicator = c.textSizeIndicator;
    s.textColorIndicator = c.textColorIndicator;
    s.headerLeftPadding = c.headerLeftPadding;
    s.accentColor = c.lineColor;
    s.bgColor = c.bgColor;
    s.darkBgColor = c.darkBgColor;
    s.headerTextColor = c.headerTextColor;
    s.textColor = c.subTextColor;
    s.lineColor = c.gridColor;
    s.fallColor = c.fallColor;
    s.crossColor = c.crossColor;
    s.riseColor = c.riseColor;
    s.extremeTextColor = c.extremeColor;
    s.bombMarkerColor = c.bombMarkerColor;
    // Not configurable: the scale font, one style for both scales, no frame, no full-screen button.
    s.horizontalScaleTextStyle = s.textStyle();
    s.verticalScaleTextStyle = s.textStyle();
    s.showFrame = false;
    s.showFullScreenButton = false;

    // Room on the price axis for the countdown when it is wider than the price.
    const double padding = c.scaleTextPadding;
    s.scaleTextPadding = padding;
    if (!h.candles.empty()) {
        QString countdown;
        switch (h.period) {
        case 1: case 2: case 3: case 13: case 14: case 22: case 220:
            countdown = QStringLiteral("00:00");
            break;
        case 4: case 16: case 18: case 19: case 20: case 21:
            countdown = QStringLiteral("00:00:00");
            break;
        default:
            break;
        }
        const double countdownWidth = ViewUtil::measureTextWidth(countdown, s.countdownTextStyle());
        const double priceWidth = ViewUtil::measureTextWidth(
            QString::number(h.candles.front()->close, 'f', std::max(0, h.precision)), s.verticalScaleTextStyle);
        if (countdownWidth > priceWidth + 2 * padding)
            s.scaleTextPadding = (countdownWidth - priceWidth) / 2;
    }

    KLineGlobal::setDarkMode(c.isDarkMode);
    s.extremeLinePaint = PaintStyle::stroke(c.extremeColor, 1.0);
}

} // namespace candlegraph
