/*
 * Drives a candlestick chart: it stores bars, indicator choices, drawings and transactions on one
 * shared DataHolder, computes results from them and asks the bound view to redraw. Bars are newest
 * first, so a live bar goes to the front and a page of history to the end. The main bar feeds
 * change the lists, run computeData with its fixed order of steps, then hand the bars to two
 * long-lived algorithms; the other scripts are created by name for a single step. A live tick
 * tries to bring just the newest bar up to date and falls back to a full run. Without a view, data
 * is still kept and computed.
 */
#include "candlegraph/core/klinechartcontroller.h"

#include "candlegraph/algorithm/fssalgorithm.h"
#include "candlegraph/algorithm/astalgorithm.h"
#include "candlegraph/algorithm/patternalgorithm.h"
#include "candlegraph/core/builtinindicators.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/util/errorutil.h"
#include "candlegraph/util/logutil.h"
#include "candlegraph/util/viewutil.h"

#include "corekit/clock.h"
#include "corekit/timezonedata.h"

#include <QThreadPool>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <stdexcept>

namespace candlegraph {
namespace {

// Compares addresses, not contents: an indicator counts as selected when the list holds a pointer
// to the very same enum object.
template <class List, class Value>
bool contains(const List& list, const Value* value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

KLineChartController::KLineChartController(QObject* parent)
    : QObject(parent), m_dataHolder(std::make_unique<DataHolder>(this))
{
    // These two live as long as the controller because they are fed bar by bar and can finish a
    // calculation later; runStep's algorithms last for one call.
    m_algorithms.emplace_back(QString::fromUtf8(kAstKey), std::make_unique<AstAlgorithm>(this, m_dataHolder.get()));
    m_algorithms.emplace_back(QString::fromUtf8(kFssKey), std::make_unique<FssAlgorithm>(this, m_dataHolder.get()));
}

KLineChartController::~KLineChartController()
{
    dispose();
}

// The pointer stays owned by m_algorithms and dies when replaceAlgorithm swaps that key, so
// callers look it up each time instead of keeping it. An unknown key gives null.
AbsAlgorithm* KLineChartController::algorithm(const QString& key) const
{
    for (const auto& [k, a] : m_algorithms)
        if (k == key)
            return a.get();
    return nullptr;
}

// Swaps the algorithm under a key that already exists. With an unknown key nothing is added, and
// the algorithm passed in is destroyed on return.
void KLineChartController::replaceAlgorithm(const QString& key, std::unique_ptr<AbsAlgorithm> algo)
{
    for (auto& [k, a] : m_algorithms)
        if (k == key) {
            a = std::move(algo);
            return;
        }
}

// m_view is a plain pointer, so it is handed out only while m_viewObject is set. Callers here must
// test the result for null each time.
KLineChartView* KLineChartController::state() const { return m_viewObject ? m_view : nullptr; }

QVariantAnimation* KLineChartController::twinkleController() const { return m_twinkle.data(); }

// May be called again for another view: the earlier animation is deleted first, so two never drive
// the same twinkle values. With a null view it returns before touching the animation.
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
    // One leg runs from 1 to 0; the halo gets 0.3 of the value, so 0.5 gives a halo of 0.15. Each
    // step redraws through rebuildKline, not the wider rebuild.
    connect(twinkle, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double value = v.toDouble();
        m_dataHolder->twinkleHaloValue = value * 0.3;
        m_dataHolder->twinkleValue = value;
        rebuildKline();
    });
    // Forwards and backwards without end while it is meant to run.
    connect(twinkle, &QAbstractAnimation::finished, this, [this, twinkle] {
        // stopPointTwinkleAnim clears this flag, which is what ends the otherwise endless chain of
        // restarts.
        if (!m_twinkleRepeat)
            return;
        // A leg that faded 1 to 0 is followed by one from 0 to 1, so the brightness never jumps
        // between legs.
        twinkle->setDirection(twinkle->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                  : QAbstractAnimation::Forward);
        twinkle->start();
    });
    m_twinkle = twinkle;
}

// Can run more than once: after the first call the pointer is null and nothing is left to stop.
// The destructor calls it too, for a controller that was never disposed by hand.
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

// Copying form, for callers that keep their list. The bars are stored and computed before the
// long-lived algorithms see them, and those can be given `list` itself since it is left intact.
bool KLineChartController::setData(const CandleList& list, bool isResetScroll)
{
    DataHolder& h = *m_dataHolder;
    // A caller may pass the holder's own list back in. setBars would then read from the list it is
    // replacing, so a copy goes to the moving overload instead; that copy is a new object and
    // passes the same test there.
    if (&list == &h.candles || &list == &h.allCandles)
        return setData(CandleList(list), isResetScroll);
    // One pass from the bars in to the computations: the closes are read as the list is taken.
    const DataHolder::ComputePass pass(h);
    h.setBars(list);
    showNewBars(isResetScroll);
    for (const auto& [key, algo] : m_algorithms)
        algo->setData(list);
    return true;
}

// Moving form: `list` must not be read after setBars has taken it, which is why the algorithms are
// fed from the holder afterwards.
bool KLineChartController::setData(CandleList&& list, bool isResetScroll)
{
    DataHolder& h = *m_dataHolder;
    if (&list == &h.candles || &list == &h.allCandles)
        return setData(CandleList(list), isResetScroll);
    const DataHolder::ComputePass pass(h);
    h.setBars(std::move(list));
    showNewBars(isResetScroll);
    // Today's time line may have split the shown bars off: the scripts get every bar taken.
    for (const auto& [key, algo] : m_algorithms)
        algo->setData(h.allBars());
    return true;
}

// Shared second half of both setData forms. It expects the new bars to be on the holder already,
// and settles scroll and panel before computing and drawing.
void KLineChartController::showNewBars(bool isResetScroll)
{
    DataHolder& h = *m_dataHolder;
    h.timePointByTime.clear();
    h.changeLoadMoreStatus(h.candles.empty() ? LoadStatusEnum::idle : LoadStatusEnum::complete);
    // A fling still running would go on moving the scroll position that is about to be reset or
    // fitted.
    stopScroll();
    // Once older pages were loaded, the kept scroll may point at history the new list lacks, so
    // the position is reset even when the caller did not ask for it.
    if (m_hasLoadedMore || isResetScroll)
        h.scrollReset();
    else
        h.checkScrollAndComputeOffset(); // the kept scroll must fit the new list
    m_hasLoadedMore = false;
    // An open panel belongs to the bars just replaced.
    if (KLineChartView* v = state())
        v->closeBombPanel();
    computeData();
    rebuild();
}

// Appends a page of history, whose bars must be older than those held and newest first themselves.
// Returns false, with no bar added, unless the load status is loading, complete or waiting.
bool KLineChartController::addData(const CandleList& page)
{
    m_hasLoadedMore = true;
    DataHolder& h = *m_dataHolder;
    if (h.loadMoreStatus != LoadStatusEnum::loading && h.loadMoreStatus != LoadStatusEnum::complete
        && h.loadMoreStatus != LoadStatusEnum::waiting)
        return false;
    h.candles.insert(h.candles.end(), page.begin(), page.end());
    // allCandles is filled only while the shown bars are a part of the whole; when it is, both
    // lists take the page so that they stay in step.
    if (!h.allCandles.empty())
        h.allCandles.insert(h.allCandles.end(), page.begin(), page.end());
    // An empty page means the history is used up. The `end` status then makes further addData
    // calls return false until the status is changed again.
    h.changeLoadMoreStatus(page.empty() ? LoadStatusEnum::end : LoadStatusEnum::complete);
    h.handleTodayTimeLineStatus();
    computeData();
    rebuild();
    for (const auto& [key, algo] : m_algorithms)
        algo->addData(page);
    return true;
}

// Takes a live bar. With a newest time of 1000, a bar of 1000 replaces the front, 1060 goes in
// before it, and 940 leaves the lists alone but still reaches the algorithms and returns true.
// False means there are no bars yet or the candle is null.
bool KLineChartController::addOrUpdate(const CandlePtr& candle)
{
    DataHolder& h = *m_dataHolder;
    if (h.candles.empty() || !candle)
        return false;
    const qint64 newest = h.allBars().front()->time;
    if (candle->time == newest) {
        // Results the update does not recompute stay on the bar until their computations run.
        const CandlePtr& old = h.allBars().front();
        // The new object takes the old bar's place in the lists, and computeData skips smc, ast
        // and fbr for an update. Without these copies their marks would vanish from the newest bar
        // on each tick.
        candle->setRecord(&CandleRecords::smc, old->sharedRecord(&CandleRecords::smc));
        candle->setRecord(&CandleRecords::ast, old->sharedRecord(&CandleRecords::ast));
        candle->setRecord(&CandleRecords::astLp, old->sharedRecord(&CandleRecords::astLp));
        candle->setRecord(&CandleRecords::fbr, old->sharedRecord(&CandleRecords::fbr));
        candle->fss = old->fss;
        if (!h.allCandles.empty())
            h.allCandles.front() = candle;
        h.candles.front() = candle;
        computeData(false, true);
    } else if (candle->time > newest) {
        // As in addData, the full list follows only when it is in use; an empty one must stay
        // empty, since that is how the holder's users tell there is no split.
        if (!h.allCandles.empty())
            h.allCandles.insert(h.allCandles.begin(), candle);
        h.candles.insert(h.candles.begin(), candle);
        computeData(true, false);
    }
    // An older bar changes no list: only the algorithms see it.
    rebuild();
    for (const auto& [key, algo] : m_algorithms)
        algo->addOrUpdate(candle);
    return true;
}

void KLineChartController::clearData()
{
    if (getData().empty())
        return;
    // Clearing takes the normal route of a new list, so load status, scroll, bomb panel and both
    // algorithms are brought to the empty state as well.
    setData({});
    DataHolder& h = *m_dataHolder;
    h.lpCandles.clear();
    h.fssCandles.clear();
    h.drawLines.clear();
    rebuild();
}

// Drops each drawing whose status is neither 2 nor 3 and ends editing of the rest. Afterwards all
// remaining lines have status 3 and none is in edit, which addDrawLine relies on.
void KLineChartController::clearDrawLinesNoComplete()
{
    DataHolder& h = *m_dataHolder;
    h.isDrawMode = false;
    h.isShowDrawBoard = false;
    // The unfinished records themselves go: an equal anchor must not take a finished line along.
    std::erase_if(h.drawLines, [](const std::shared_ptr<DrawLineMo>& l) { return !l || (l->status != 2 && l->status != 3); });
    for (const auto& l : h.drawLines) {
        l->isEdit = false;
        l->status = 3;
    }
    rebuild();
}

void KLineChartController::addDrawLine(DrawLineEnum kind)
{
    // Comes first so that the line added below is the one line being edited; a half-drawn earlier
    // one is discarded.
    clearDrawLinesNoComplete();
    DataHolder& h = *m_dataHolder;
    h.isDrawMode = true;
    auto line = std::make_shared<DrawLineMo>(kind);
    if (kind == DrawLineEnum::fibonacciLine) {
        line->size = 1;
        line->step = 2;
        line->span = 2;
    }
    line->isEdit = true;
    h.drawLines.push_back(std::move(line));
    rebuild();
}

void KLineChartController::removeDrawLine(const std::shared_ptr<DrawLineMo>& line)
{
    DataHolder& h = *m_dataHolder;
    h.isDrawMode = false;
    h.isShowDrawBoard = false;
    // Matches the shared pointer, so of two lines with equal anchors just the given one goes. A
    // line not in the list is ignored, though draw mode still ends.
    const auto it = std::find(h.drawLines.begin(), h.drawLines.end(), line);
    if (it != h.drawLines.end())
        h.drawLines.erase(it);
    rebuild();
}

// Hiding and showing both end drawing first: an unfinished line is removed, not hidden.
void KLineChartController::showDrawLine(bool show)
{
    clearDrawLinesNoComplete();
    for (const auto& l : m_dataHolder->drawLines)
        l->isHidden = !show;
    rebuild();
}

void KLineChartController::clearDrawLinesAndAi()
{
    DataHolder& h = *m_dataHolder;
    h.isDrawMode = false;
    h.isShowDrawBoard = false;
    h.drawLines.clear();
    h.aiDraws->clear();
    rebuild();
}

// Last in list order, which is the oldest loaded bar because the list is newest first; the live
// bar is at the front. Null when there are no bars.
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
    // The fling has to stop before the reset, or its next step would move the chart away again.
    stopScroll();
    m_dataHolder->scrollReset();
    m_dataHolder->scaleReset();
    rebuild();
}

bool KLineChartController::setDataFss(const CandleList& list)
{
    DataHolder& h = *m_dataHolder;
    h.fssCandles = list;
    rebuild();
    if (AbsAlgorithm* fss = algorithm(QString::fromUtf8(kFssKey)))
        fss->calculate();
    return true;
}

// Passes the same status gate as addData but leaves the status alone: the page of main bars
// decides whether more history can be asked for.
bool KLineChartController::addDataFss(const CandleList& page)
{
    DataHolder& h = *m_dataHolder;
    if (h.loadMoreStatus != LoadStatusEnum::loading && h.loadMoreStatus != LoadStatusEnum::complete
        && h.loadMoreStatus != LoadStatusEnum::waiting)
        return false;
    h.fssCandles.insert(h.fssCandles.end(), page.begin(), page.end());
    if (AbsAlgorithm* fss = algorithm(QString::fromUtf8(kFssKey)))
        fss->calculate();
    return true;
}

// Same three cases as addOrUpdate for the paired list, except that an older bar may replace its
// equal in time. Null, or an empty paired list, returns false.
bool KLineChartController::addOrUpdateFss(const CandlePtr& candle)
{
    DataHolder& h = *m_dataHolder;
    if (h.fssCandles.empty() || !candle)
        return false;
    if (candle->time == h.fssCandles.front()->time)
        h.fssCandles.front() = candle;
    else if (candle->time > h.fssCandles.front()->time)
        h.fssCandles.insert(h.fssCandles.begin(), candle);
    else {
        // An older paired bar takes the place of the bar of its time, if the list has one.
        const auto older = std::partition_point(h.fssCandles.begin(), h.fssCandles.end(),
                                                [&](const CandlePtr& c) { return !c || c->time >= candle->time; });
        // Times fall along the list, so `older` is the first bar older than the candle and the one
        // before it is the only possible match. With times 300, 200, 100, a candle of 200 finds
        // 100 and replaces the bar before it; one of 250 finds 200, sees 300 before it and changes
        // nothing.
        if (older != h.fssCandles.begin() && (*std::prev(older))->time == candle->time)
            *std::prev(older) = candle;
    }
    rebuild();
    // The spread lives on the main bar of that time; handing the paired bar itself over would
    // write its spread against itself and leave the main bar stale.
    if (const CandlePtr main = h.candleAt(candle->time))
        if (AbsAlgorithm* fss = algorithm(QString::fromUtf8(kFssKey)))
            fss->addOrUpdate(main);
    return true;
}

// The flag is raised before the step runs, as the algorithm is handed the holder and can read it
// there.
void KLineChartController::fetchDelta()
{
    m_dataHolder->isDeltaRequested = true;
    computeDelta();
}

bool KLineChartController::mainSelected(const AbsMainIndicatorEnum* e) const
{
    return contains(*m_dataHolder->mainIndicators, e);
}

bool KLineChartController::secondarySelected(const AbsSecondaryIndicatorEnum* e) const
{
    return contains(*m_dataHolder->secondaryIndicators, e);
}

// Looks at the kind alone, so a drawing hidden by showAiDraw still counts as selected and goes on
// being computed.
bool KLineChartController::aiSelected(AiDrawEnum kind) const
{
    const auto& list = *m_dataHolder->aiDraws;
    return std::any_of(list.begin(), list.end(), [&](const AiDrawMo& a) { return a.type == kind; });
}

// Runs one named script on a fresh instance that is dropped on return. `resetFirst` means old
// results must be cleared even when the script is off; `run` means it is selected and there are
// bars. With neither, or with a name the table does not know, nothing happens.
void KLineChartController::runStep(const QString& step, bool resetFirst, bool run, Tick tick)
{
    if (!resetFirst && !run)
        return;
    std::unique_ptr<AbsAlgorithm> algo = m_algorithmTable.create(step, this, m_dataHolder.get());
    if (!algo)
        return;
    // True means the newest bar is done and the older ones stand. On false the call goes on to the
    // full reset and calculation below, so a script without a tick path still ends up right.
    if (tick != Tick::none && run && algo->calculateTick(tick == Tick::appended))
        return;
    // The script is off. Its older bars were cleared by the full reset when it was removed or at
    // the last full pass, so a tick clears the newest bar alone.
    if (resetFirst && tick != Tick::none && !run) {
        guarded([&] { algo->resetNewest(); });
        return;
    }
    // A run that overwrites everything a reset would clear reports so, which saves walking the
    // bars twice.
    if (resetFirst && !(run && algo->runCoversReset()))
        guarded([&] { algo->reset(); });
    if (run)
        algo->calculate();
}

// Resets in each case, so removing the indicator or emptying the list also removes the old
// results.
void KLineChartController::computeDelta()
{
    runStep(QStringLiteral("delta"), true, !m_dataHolder->candles.empty() && mainSelected(&MainIndicatorEnum::delta));
}

// Calculates the ast results and, for an appended bar, plays the bullet animation if a newer
// bullet came out of it. Updates, new lists and setting changes pass false, so old signals are not
// played again.
void KLineChartController::computeAst(bool isAddData)
{
    DataHolder& h = *m_dataHolder;
    // Must be read before the calculation replaces newestBullet. With no bullet yet it is 0, so
    // the first one with a positive time counts as new.
    const qint64 before = h.newestBullet ? h.newestBullet->candleTime : 0;
    AbsAlgorithm* ast = algorithm(QString::fromUtf8(kAstKey));
    if (!ast)
        return;
    if (h.candles.empty() || !mainSelected(&MainIndicatorEnum::ast)) {
        guarded([&] { ast->reset(); });
        return;
    }
    // The callback may run after this call has returned, when the controller can already be gone;
    // the guarded pointer turns it into a no-op then.
    QPointer<KLineChartController> self(this);
    ast->calculate([self, isAddData, before] {
        if (!self || !isAddData)
            return;
        const auto now = self->m_dataHolder->newestBullet;
        // With `before` at 1000, a bullet on the bar of 1000 was known already and stays silent;
        // one on 1060 plays.
        if (!now || now->candleTime <= before)
            return;
        const bool down = now->type == 1;
        // The controller is the timer's context object, so Qt drops the pending shot if it is
        // destroyed during the delay.
        QTimer::singleShot(kBulletDelayMs, self.data(), [self, down] {
            if (!self)
                return;
            down ? self->execBulletDownAnim() : self->execBulletUpAnim();
        });
    });
}

// computeData does not call this: the main feeds hand their bars to the fss algorithm directly. It
// serves the moment the indicator is added.
void KLineChartController::computeFss()
{
    AbsAlgorithm* fss = algorithm(QString::fromUtf8(kFssKey));
    if (!fss)
        return;
    if (!m_dataHolder->candles.empty() && secondarySelected(&SecondaryOtherIndicatorEnum::fss))
        fss->calculate();
    else
        guarded([&] { fss->reset(); });
}

void KLineChartController::computeMacd(bool newestOnly)
{
    DataHolder& h = *m_dataHolder;
    if (h.candles.size() < 2 || !secondarySelected(&SecondaryIndicatorEnum::macd))
        return;
    const MacdConfigMo& c = *h.configHolder->macdConfig;
    // A live tick reads its two bars and writes the newest; a full walk takes the closes from
    // the pass's column and leaves its lines with the holder, to go on the bars beside the
    // other lines.
    if (newestOnly && h.candles.size() >= 3 && h.candles[1]->dea != CandleMo::invalid) {
        // Steps from bar 1's stored averages, so bar 1 must hold some. The oldest bar is never
        // written, hence at least 3 bars: with 2, bar 1 is the oldest and the full walk is needed.
        builtin::computeMacd(h.candles, c.fastPeriodConfig.value, c.slowPeriodConfig.value, c.signalPeriodConfig.value,
                             true);
        return;
    }
    // The members stand in the order in which macdLines fills out[0..4]; changing one side alone
    // would put values in the wrong slots. The 1 is the first bar written, counted from the
    // oldest.
    h.putResultLines({&CandleMo::emaFast, &CandleMo::emaSlow, &CandleMo::dif, &CandleMo::dea, &CandleMo::macd}, 1,
                     builtin::macdLines(h.closesOldestFirst(), c.fastPeriodConfig.value, c.slowPeriodConfig.value,
                                        c.signalPeriodConfig.value));
}

void KLineChartController::computeKdj(bool newestOnly)
{
    DataHolder& h = *m_dataHolder;
    if (!secondarySelected(&SecondaryIndicatorEnum::kdj))
        return;
    const KdjConfigMo& c = *h.configHolder->kdjConfig;
    // The config names do not match the parameters one to one: kConfig is the window n, dConfig
    // the smoothing m1 and jConfig the smoothing m2.
    builtin::computeKdj(h.candles, int(c.kConfig.value), int(c.dConfig.value), int(c.jConfig.value), newestOnly);
}

void KLineChartController::computeRsi(bool newestOnly)
{
    DataHolder& h = *m_dataHolder;
    if (h.candles.empty() || !secondarySelected(&SecondaryIndicatorEnum::rsi))
        return;
    const RsiConfigMo& c = *h.configHolder->rsiConfig;
    const int n1 = int(c.period1Config.value), n2 = int(c.period2Config.value), n3 = int(c.period3Config.value);
    // Kept between calls, as the newest-bar path needs the averages the last run left behind.
    if (!m_rsiTail)
        m_rsiTail = std::make_unique<builtin::RsiTail>();
    // computeRsiNewest returns false when the tail does not fit the present bars, for instance
    // after other periods or a new list; the full run then refills the tail for the next tick.
    if (!(newestOnly && builtin::computeRsiNewest(h.candles, n1, n2, n3, *m_rsiTail)))
        builtin::computeRsi(h.candles, n1, n2, n3, *m_rsiTail);
}

// Besides the average line this sets todayOpenIndex and the default offset or scale of the chart,
// so it runs whether or not an indicator is selected. It needs both session times and at least one
// bar.
void KLineChartController::computeAvg(bool newestOnly)
{
    DataHolder& h = *m_dataHolder;
    if (!h.openTime || !h.closeTime || h.candles.empty())
        return;
    // "09:30" gives 570. Text that cannot be read is logged and taken as midnight, so the pass
    // goes on.
    const auto minute = [](const QString& text) {
        if (const auto m = builtin::minuteOfDay(text))
            return *m;
        LogUtil::e(QStringLiteral("unreadable session time: ") + text, QStringLiteral("KLineChartController"));
        return 0;
    };
    const int open = minute(*h.openTime);
    const int close = minute(*h.closeTime);
    // The session is the one holding the newest bar, not the one of the present moment, so a
    // closed market still shows its last session.
    const qint64 t = h.candles.front()->time;
    const qint64 openTime = builtin::openTimeByCurTime(t, open, close);
    // Equals the number of bars when the session began before the oldest loaded bar, so it is not
    // always a valid index into the list.
    const int index = builtin::oneDayOpenIndex(h.candles, openTime, open, close);
    h.todayOpenIndex = index;
    if (h.isTodayTimeLine())
        h.computeScaleIfTodayTimeLine();
    else
        h.styleHolder->klineChartDefaultOffset = h.styleHolder->defaultOffsetNoTodayTimeLine();
    if (!m_avgTail)
        m_avgTail = std::make_unique<builtin::AvgTail>();
    if (!(newestOnly && builtin::computeAvgNewest(h.candles, index, *m_avgTail)))
        builtin::computeAvg(h.candles, index, *m_avgTail);
}

// Hands each bomb to the bar whose time span holds it. Bars are taken newest first, and a bomb
// once placed is not looked at again.
void KLineChartController::computeBomb()
{
    DataHolder& h = *m_dataHolder;
    if (h.candles.empty() || h.bombs.empty() || !h.bombEnabled || h.bombPeriodSeconds == 0
        || h.styleHolder->candleWidth == 0)
        return;
    // Copies the list but not the bombs: h.bombs stays complete for the next pass, while the begin
    // and end times written below land on the shared objects.
    BombList remaining = h.bombs;
    const qint64 len = h.bombPeriodSeconds;
    for (const CandlePtr& bar : h.candles) {
        // The bars outlive a pass, so without this each recomputation would add the same bombs
        // again.
        bar->bombs.clear();
        const qint64 begin = bar->time;
        // Filters in place: `keep` never runs ahead of `it`, so unplaced bombs move forward in
        // their order and the erase after the loop cuts off the rest.
        auto keep = remaining.begin();
        for (auto it = remaining.begin(); it != remaining.end(); ++it) {
            BombMo& b = **it;
            // The end is exclusive. For a bar at 1200 with a length of 300, a bomb at 1499 belongs
            // to it and one at 1500 to the next bar, so none is counted twice.
            if (b.time >= begin && b.time < begin + len) {
                b.candleBeginTime = begin;
                b.candleEndTime = begin + len;
                bar->bombs.push_back(*it);
            } else {
                *keep++ = *it;
            }
        }
        remaining.erase(keep, remaining.end());
    }
}

void KLineChartController::computeTransactionAmount()
{
    DataHolder& h = *m_dataHolder;
    if (h.candles.empty() || !h.bombThresholdConfig)
        return;
    // The table's hours are the market's (Beijing) hours, as the records' feed clock reads them.
    h.currentThreshold = h.computeTargetThreshold(corekit::TimeZoneData::beijingNow().time().hour());
}

// Groups the transactions by bar, then reports the newest one if it reaches the threshold.
// computeTransactionAmount must have run before, as it sets that threshold.
void KLineChartController::computeTransaction()
{
    DataHolder& h = *m_dataHolder;
    if (h.candles.empty() || h.transactions.empty() || !h.bombEnabled || h.bombPeriodSeconds == 0)
        return;
    const int len = h.bombPeriodSeconds;
    // For bars of 5, 10 or 15 minutes the key is the bar's start: with 300, a record at 09:37:20
    // local time goes under 09:35:00. For other lengths the record's own time is the key.
    const bool grouped = len == 300 || len == 600 || len == 900;
    h.transactionsByBar.clear();
    for (const BombPtr& t : h.transactions) {
        if (!t)
            continue;
        const qint64 key = grouped ? calculateStartTime(QDateTime::fromSecsSinceEpoch(t->time), len) : t->time;
        h.transactionsByBar[key].push_back(t);
    }
    // Zero means no threshold applies, and it must not reach the division below. The grouping
    // above is done by then.
    if (h.currentThreshold == 0)
        return;
    const BombPtr& newest = h.transactions.front();
    // The threshold itself is enough: at 100, a volume of 99 gives 0.99 and is passed over, while
    // 100 gives 1 and triggers.
    if (!newest || double(newest->volume) / double(h.currentThreshold) < 1)
        return;
    // computeData comes through here on each tick, so the same newest record is seen many times.
    // Comparing the fields, not the pointer, also catches a record delivered again as a new
    // object.
    if (const BombPtr& last = h.lastTriggeredBomb) {
        if (last->volume == newest->volume && last->amount == newest->amount && last->time == newest->time
            && last->candleBeginTime == newest->candleBeginTime && last->candleEndTime == newest->candleEndTime)
            return;
    }
    // Stored before the callback, so a callback that leads back into computeData does not trigger
    // twice. Both get clones, so later changes to the record or by the receiver do not disturb the
    // comparison.
    h.lastTriggeredBomb = newest->clone();
    if (h.onBombTrigger)
        h.onBombTrigger(*newest->clone());
}

qint64 KLineChartController::calculateStartTime(const QDateTime& local, int seconds)
{
    return builtin::calculateStartTime(local, seconds);
}

// Recomputes all that depends on the bars, apart from fss. With both flags false it is a full
// pass; `isAddData` means one bar was put in front, `isUpdateData` that the newest was replaced.
void KLineChartController::computeData(bool isAddData, bool isUpdateData, bool execPlayback)
{
    Q_UNUSED(execPlayback);
    DataHolder& h = *m_dataHolder;
    // Covers the whole pass to the end of the function; when the call comes from setData, an outer
    // one is already open.
    const DataHolder::ComputePass pass(h);
    const bool any = !h.candles.empty();
    const auto main = [&](const MainIndicatorEnum& e) { return any && mainSelected(&e); };

    // A live tick (the newest bar updated, or one bar appended) leaves every older bar's
    // value as it stands: the steps that can bring the newest bar up to date alone do so.
    const bool tick = isAddData || isUpdateData;
    const Tick kind = isUpdateData ? Tick::updated : (isAddData ? Tick::appended : Tick::none);
    // The pattern scripts share one walk's columns of the completed bars and their marked
    // bars. On a full pass all but the first start here, on the thread pool, and go on beside
    // the steps before theirs; each step takes its own marks.
    h.patternRows = std::make_shared<PatternRows>();
    // The shared rows must exist before a run starts on the pool. A tick starts none here and
    // leaves the work to the steps themselves.
    if (kind == Tick::none)
        startPatternRuns();
    // ma and boll are cleared even when off; the steps passing false as second argument do nothing
    // at all when not selected.
    runStep(QStringLiteral("ma"), true, main(MainIndicatorEnum::ma), kind);
    runStep(QStringLiteral("boll"), true, main(MainIndicatorEnum::boll), kind);
    runStep(QStringLiteral("nineTurns"), false, main(MainIndicatorEnum::nineTurns), kind);
    // A same-time live bar leaves the structure computations where they are.
    if (!isUpdateData) {
        // addOrUpdate copies the smc, ast and fbr records to the replacing bar because of this
        // skip. A step moved in or out of this block needs the matching change there.
        runStep(QStringLiteral("smc"), false, main(MainIndicatorEnum::smc));
        computeAst(isAddData);
        runStep(QStringLiteral("fbr"), false, main(MainIndicatorEnum::fbr));
    }
    computeDelta();
    runStep(QStringLiteral("pinBar"), false, main(MainIndicatorEnum::pinBar), kind);
    runStep(QStringLiteral("vp"), false, main(MainIndicatorEnum::vp), kind);
    runStep(QStringLiteral("pgl"), false, main(MainIndicatorEnum::pgl), kind);
    runStep(QStringLiteral("epi"), false, main(MainIndicatorEnum::epi), kind);
    // The scripts' shared bars served this pass; each script's memo keeps what it needs.
    h.patternRows.reset();
    // The newest bar of MACD and KDJ reads only its predecessor's stored values.
    computeMacd(tick);
    computeKdj(tick);
    computeRsi(tick);
    runStep(QStringLiteral("atr"), false, secondarySelected(&SecondaryIndicatorEnum::atr), kind);
    computeAvg(tick);
    computeBomb();
    // Sets the threshold for the present hour, so it has to stay ahead of computeTransaction,
    // which compares against it.
    computeTransactionAmount();
    computeTransaction();
    runStep(QStringLiteral("aiTrend"), false, any && aiSelected(AiDrawEnum::trend));
    runStep(QStringLiteral("aiVpc"), false, any && aiSelected(AiDrawEnum::vpc));
    runStep(QStringLiteral("aiFibonacci"), false, any && aiSelected(AiDrawEnum::fibonacci));
    // The full runs' lines go on the bars together, before the frame that shows them.
    h.writeResultLines();
    // Drawn after writeResultLines, since the lines left with the holder, such as MACD's, are not
    // on the bars before that.
    rebuild();
}

void KLineChartController::startPatternRuns()
{
    if (m_dataHolder->candles.empty())
        return;
    // Listed in the order of computeData's steps, so the script held back for this thread is the
    // one whose step comes up first.
    const std::pair<const char*, const AbsMainIndicatorEnum*> scripts[] = {
        {"pinBar", &MainIndicatorEnum::pinBar}, {"pgl", &MainIndicatorEnum::pgl}, {"epi", &MainIndicatorEnum::epi}};
    // Where the pool has a thread for every script besides this one, all of them run there,
    // beside this thread's other steps. With fewer (two cores), the first script's step runs it
    // on this thread while the pool runs the others, so that this thread's steps and a run do
    // not fight over one core.
    bool first = QThreadPool::globalInstance()->maxThreadCount() < int(std::size(scripts)) + 1;
    // An unselected script is skipped before `first` is used up. With 2 pool threads and pinBar
    // off, pgl is the one left to its own step and epi goes to the pool; with 4 threads none is
    // held back.
    for (const auto& [step, e] : scripts) {
        if (!mainSelected(e) || std::exchange(first, false))
            continue;
        const std::unique_ptr<AbsAlgorithm> algo = m_algorithmTable.create(QString::fromLatin1(step), this, m_dataHolder.get());
        // The cast also yields null when the table had no such script, so that case needs no test
        // of its own.
        if (auto* pattern = dynamic_cast<PatternAlgorithm*>(algo.get()))
            guarded([&] { pattern->startRun(); });
    }
}

// Serves both adding and removing, so the selection list must be changed before the call. After a
// removal `run` is false: ma, boll, delta and ast are reset, and the remaining scripts do nothing.
// gd has no step.
void KLineChartController::handleMainCompute(const AbsMainIndicatorEnum* e)
{
    DataHolder& h = *m_dataHolder;
    const bool run = !h.candles.empty() && mainSelected(e);
    if (e == &MainIndicatorEnum::ma)
        runStep(QStringLiteral("ma"), true, run);
    else if (e == &MainIndicatorEnum::boll)
        runStep(QStringLiteral("boll"), true, run);
    else if (e == &MainIndicatorEnum::delta)
        computeDelta();
    else if (e == &MainIndicatorEnum::ast)
        computeAst(false);
    else if (e && e != &MainIndicatorEnum::gd)
        runStep(e->identifier, false, run);
}

void KLineChartController::addMainIndicator(const AbsMainIndicatorEnum* e)
{
    if (!e || mainSelected(e))
        return;
    m_dataHolder->mainIndicators->push_back(e);
    handleMainCompute(e);
    rebuildKline();
}

void KLineChartController::removeMainIndicator(const AbsMainIndicatorEnum* e)
{
    auto& list = *m_dataHolder->mainIndicators;
    const auto it = std::find(list.begin(), list.end(), e);
    if (it != list.end())
        list.erase(it);
    // Called after the erase, so that the indicator is found unselected and its results are
    // cleared where it has a reset.
    handleMainCompute(e);
    rebuildKline();
}

// Computes just the added indicator over the bars already held. The push comes first because each
// compute method checks the selection itself.
void KLineChartController::addSecondaryIndicator(const AbsSecondaryIndicatorEnum* e)
{
    if (!e || secondarySelected(e))
        return;
    m_dataHolder->secondaryIndicators->push_back(e);
    if (e == &SecondaryOtherIndicatorEnum::fss)
        computeFss();
    else if (e == &SecondaryIndicatorEnum::macd)
        computeMacd();
    else if (e == &SecondaryIndicatorEnum::kdj)
        computeKdj();
    else if (e == &SecondaryIndicatorEnum::rsi)
        computeRsi();
    else if (e == &SecondaryIndicatorEnum::atr)
        runStep(QStringLiteral("atr"), false, true);
    rebuildKline();
}

// The values stay on the bars; without its entry in the list the indicator is no longer computed,
// and adding it again recomputes it.
void KLineChartController::removeSecondaryIndicator(const AbsSecondaryIndicatorEnum* e)
{
    auto& list = *m_dataHolder->secondaryIndicators;
    const auto it = std::find(list.begin(), list.end(), e);
    if (it != list.end())
        list.erase(it);
    rebuildKline();
}

// Stores settings and computes nothing; they take effect with the next computation.
void KLineChartController::setupIndicatorConfig(const IndicatorConfigSet& c)
{
    ConfigHolder& h = *m_dataHolder->configHolder;
    // An unset field keeps the present setting, so a caller may pass a set holding just the one it
    // wants to change.
    const auto put = [](auto& field, const auto& value) {
        if (value)
            field = value;
    };
    put(h.maConfig, c.maConfig);
    put(h.bollConfig, c.bollConfig);
    put(h.smcConfig, c.smcConfig);
    put(h.fbrConfig, c.fbrConfig);
    put(h.astConfig, c.astConfig);
    put(h.pinBarConfig, c.pinBarConfig);
    put(h.vpConfig, c.vpConfig);
    put(h.pglConfig, c.pglConfig);
    put(h.epiConfig, c.epiConfig);
    put(h.macdConfig, c.macdConfig);
    put(h.kdjConfig, c.kdjConfig);
    put(h.rsiConfig, c.rsiConfig);
    put(h.atrConfig, c.atrConfig);
    put(h.aiTrendConfig, c.aiTrendConfig);
    put(h.aiFibonacciConfig, c.aiFibonacciConfig);
    put(h.aiVpcConfig, c.aiVpcConfig);
}

void KLineChartController::changeConfig(const std::shared_ptr<KLineConfigMo>& config)
{
    // The settings must be applied first, as the computation after it reads them from the holder.
    if (KLineChartView* v = state())
        v->applyConfig(config);
    computeData();
    rebuild();
}

void KLineChartController::setBombData(const BombList& bombs)
{
    m_dataHolder->bombs = bombs;
    computeBomb();
    rebuild();
}

bool KLineChartController::setTransactionData(const TransactionListDataMo& data)
{
    QString error;
    // Parsed before anything is stored: when the text cannot be read, the error is recorded, false
    // is returned and the old table and transactions stay in use.
    auto config = BombThresholdConfigMo::fromText(data.config, &error);
    if (!config) {
        ErrorUtil::instance().record(
            ErrorUtil::fromException(std::runtime_error(error.toStdString()), {}, QStringLiteral("setTransactionData")));
        return false;
    }
    m_dataHolder->bombThresholdConfig = std::move(*config);
    m_dataHolder->transactions = data.data;
    computeTransactionAmount();
    computeTransaction();
    rebuild();
    return true;
}

void KLineChartController::setTransactionList(const BombList& transactions)
{
    m_dataHolder->transactions = transactions;
    computeTransactionAmount();
    computeTransaction();
    rebuild();
}

bool KLineChartController::setDataLp(const CandleList& list)
{
    m_dataHolder->lpCandles = list;
    // Passes false because a changed lp list is not a new bar, so no bullet animation follows.
    computeAst(false);
    rebuild();
    return true;
}

void KLineChartController::showAiDraw(bool show)
{
    for (AiDrawMo& a : *m_dataHolder->aiDraws)
        a.isHide = !show;
    rebuild();
}

void KLineChartController::moveCrosshair(double dx)
{
    DataHolder& h = *m_dataHolder;
    QPointF* anchor = nullptr;
    // Both coordinates below zero mean there is no crosshair. A long press is preferred to a
    // hover, and with neither the move is ignored.
    if (h.longPressOffset.x() >= 0 || h.longPressOffset.y() >= 0)
        anchor = &h.longPressOffset;
    else if (h.hoverOffset.x() >= 0 || h.hoverOffset.y() >= 0)
        anchor = &h.hoverOffset;
    if (!anchor)
        return;
    anchor->setX(anchor->x() + dx);
    rebuild();
}

void KLineChartController::longPressNextCandle() { moveCrosshair(m_dataHolder->candleRange()); }

void KLineChartController::longPressPrevCandle() { moveCrosshair(-m_dataHolder->candleRange()); }

// Puts the position back to the (-1, -1) that moveCrosshair takes as no long press. It does not
// redraw; that is left to the caller.
void KLineChartController::removeLongPressStatus()
{
    DataHolder& h = *m_dataHolder;
    h.longPressOffset = QPointF(-1, -1);
    h.longPressCandle.reset();
    h.crossValue.reset();
}

void KLineChartController::removeViewTimeshareStatus()
{
    m_dataHolder->isViewTimeshare = false;
    removeLongPressStatus();
    rebuildKline();
}

void KLineChartController::setMainChartType(MainChartTypeEnum type)
{
    DataHolder& h = *m_dataHolder;
    StyleHolder& s = *h.styleHolder;
    if (type == s.mainChartType)
        return;
    s.mainChartType = type;
    // Apart from today's time line, the choice comes from the stored config, so setupConfig must
    // have run before this.
    s.priceAxisInside = type == MainChartTypeEnum::todayTimeLine ? true : m_kLineConfig->priceAxisInside;
    if (type == MainChartTypeEnum::todayTimeLine) {
        computeAvg();
        const double w = h.chartWidth;
        const int count = h.dayCandleCount;
        if (std::isfinite(w) && w > 0 && count >= 1) {
            // Fits the whole day into the width: 480 wide with 240 bars gives a bar width of 2 and
            // a least scale of 0.4. The branch below then sets the scale to 0.4 and the width to 5
            // * 0.4, which is 2 again.
            s.candleWidth = w / count;
            h.minScaleX = w / count / 5;
            startPointTwinkleAnim();
        } else {
            // No usable width or day count yet: the ordinary least scale is taken and the end
            // point does not twinkle.
            h.minScaleX = 0.5;
            stopPointTwinkleAnim();
        }
    } else {
        h.minScaleX = 0.5;
        s.klineChartDefaultOffset = s.defaultOffsetNoTodayTimeLine();
        stopPointTwinkleAnim();
    }
    // Candles start at scale 1 with width 5; the other types start zoomed out as far as allowed,
    // which at 0.5 is a width of 2.5.
    if (type == MainChartTypeEnum::candle) {
        h.scaleX = 1;
        s.candleWidth = 5.0;
    } else {
        h.scaleX = h.minScaleX;
        s.candleWidth = 5 * h.scaleX;
    }
    h.scrollReset();
    rebuild();
}

void KLineChartController::setYesterdayPrice(double price)
{
    m_dataHolder->yesterdayPrice = price;
    rebuild();
}

// Note the order of the arguments, close before open. The average is recomputed at once because
// the session's first bar depends on these times.
void KLineChartController::setupOpenCloseTime(const std::optional<QString>& close, const std::optional<QString>& open,
                                              int dayCount)
{
    m_dataHolder->setupOpenCloseTime(close, open, dayCount);
    computeAvg();
}

void KLineChartController::startPointTwinkleAnim()
{
    if (!m_twinkle || m_twinkle->state() == QAbstractAnimation::Running)
        return;
    // Set before the start, as the finished handler reads it to decide whether to run the next
    // leg.
    m_twinkleRepeat = true;
    m_twinkle->setDirection(QAbstractAnimation::Forward);
    m_twinkle->start();
}

void KLineChartController::stopPointTwinkleAnim()
{
    // Cleared ahead of the stop, so that a leg ending at this point is not restarted.
    m_twinkleRepeat = false;
    if (m_twinkle && m_twinkle->state() == QAbstractAnimation::Running)
        m_twinkle->stop();
}

bool KLineChartController::isTwinkleRunning() const
{
    return m_twinkle && m_twinkle->state() == QAbstractAnimation::Running;
}

void KLineChartController::execBulletUpAnim()
{
    if (KLineChartView* v = state())
        v->execBulletUpAnim();
}

void KLineChartController::execBulletDownAnim()
{
    if (KLineChartView* v = state())
        v->execBulletDownAnim();
}

void KLineChartController::setCalendarList(const std::vector<CalendarMo>& list)
{
    m_dataHolder->calendarList = list;
    // Just an emptied list asks for a redraw here; a filled one is stored.
    if (list.empty())
        rebuildKline();
}

void KLineChartController::setWhaleList(const std::vector<WhaleMo>& list)
{
    m_dataHolder->whaleList = list;
    if (list.empty())
        rebuildKline();
}

// Copies the config onto the data and style holders. It neither computes nor redraws, and null
// leaves everything as it was.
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
    // The holder shares the config's own list. The sort below, and indicators added or removed
    // later, therefore change the config's list too; the secondary list and aiDraws are shared in
    // the same way.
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
    // Names cross over here: the config's lineColor becomes the accent, its gridColor the style's
    // lineColor and its subTextColor the style's textColor.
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
    // Has to be set before the price width is measured with it further down.
    s.verticalScaleTextStyle = s.textStyle();
    s.showFrame = false;
    s.showFullScreenButton = false;

    // Room on the price axis for the countdown when it is wider than the price.
    const double padding = c.scaleTextPadding;
    s.scaleTextPadding = padding;
    // Without a bar there is no price to measure, and the configured padding stands.
    if (!h.candles.empty()) {
        QString countdown;
        // Reads the period set by setPeriod above and picks a sample text as wide as the countdown
        // gets for it, with or without an hours part.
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
        // Measures the newest close as the axis writes it; a negative precision is taken as 0
        // decimals.
        const double priceWidth = ViewUtil::measureTextWidth(
            QString::number(h.candles.front()->close, 'f', std::max(0, h.precision)), s.verticalScaleTextStyle);
        // Widens the padding until price and padding together match the countdown. With a price of
        // 40, padding 5 and countdown 60, 60 exceeds 50 and the padding becomes 10, so 40 + 20 =
        // 60; a countdown of 48 fits and keeps 5.
        if (countdownWidth > priceWidth + 2 * padding)
            s.scaleTextPadding = (countdownWidth - priceWidth) / 2;
    }

    // Unlike the settings above, this one goes to KLineGlobal and not to this controller's
    // holders.
    KLineGlobal::setDarkMode(c.isDarkMode);
    s.extremeLinePaint = PaintStyle::stroke(c.extremeColor, 1.0);
}

} // namespace candlegraph
