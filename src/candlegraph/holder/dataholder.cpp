#include "candlegraph/holder/dataholder.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/holder/topholder.h"
#include "candlegraph/util/errorutil.h"
#include "candlegraph/util/klinetimeutil.h"
#include "candlegraph/util/periodutil.h"
#include "candlegraph/util/tradetimeutil.h"
#include "candlegraph/util/viewutil.h"

#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace candlegraph {

DataHolder::DataHolder(KLineChartController* owner)
    : controller(owner), tradeTimeUtil(&TradeTimeUtil::instance()),
      styleHolder(std::make_unique<StyleHolder>(this)), resourceHolder(std::make_unique<ResourceHolder>()),
      configHolder(std::make_unique<ConfigHolder>()), topHolder(std::make_unique<TopHolder>(this)),
      klineTimeUtil(std::make_unique<KlineTimeUtil>())
{
    m_loadMoreTimer.setSingleShot(true);
    // The timer is a member: its death with the holder ends the guard.
    QObject::connect(&m_loadMoreTimer, &QTimer::timeout, &m_loadMoreTimer, [this] {
        // The request went unanswered: fail quietly (no status callback) and show the notice.
        loadMoreStatus = LoadStatusEnum::fail;
        rebuildChart();
    });
}

namespace {

void dropTogether(CandleList& a, CandleList& b)
{
    for (size_t i = 0, n = std::min(a.size(), b.size()); i < n; ++i) {
        a[i].reset();
        b[i].reset();
    }
    a.clear();
    b.clear();
}

// A long history's bars are let go of on the thread pool: the next frame needs none of them,
// and a hundred thousand counts (and the frees of the bars no one else holds) are a tenth of
// a chart's data-in. Each bar dies with whichever owner lets go of it last.
constexpr size_t kDropOnThePoolFrom = 4096;

// How many bars ahead a walk over the bars asks for the memory it reads.
constexpr size_t kReadAhead = 24;

// The bars of one block of the waiting lines: small enough for every line's block to stay
// near while its bars are written.
constexpr size_t kLineBlock = 256;

// The bars one share of the walk takes (a whole number of blocks).
constexpr size_t kShareBars = 16 * kLineBlock;
constexpr int kMaxHelpers = 3;

// Runs body(i) for every i in [0, count), on this thread and on up to `helpers` pool threads,
// and returns once every call has ended. Each thread takes the next i in turn; a helper that
// the pool starts late finds none left and ends without calling body, so this thread waits
// only on calls already under way, never on a busy pool. This thread runs `before` first,
// while the helpers start on the shares.
void shareOut(size_t count, int helpers, const std::function<void(size_t)>& body,
              const std::function<void()>& before = {})
{
    struct Work {
        std::atomic<size_t> next{0};
        size_t count = 0;
        const std::function<void(size_t)>* body = nullptr;
        std::mutex mutex;
        std::condition_variable allDone;
        size_t done = 0;
        // Takes shares until none is left; each ended share is counted.
        void take()
        {
            for (size_t i; (i = next.fetch_add(1)) < count;) {
                (*body)(i);
                const std::lock_guard lock(mutex);
                if (++done == count)
                    allDone.notify_one();
            }
        }
    };
    auto work = std::make_shared<Work>();
    work->count = count;
    work->body = &body;
    for (int t = 0; t < helpers; ++t)
        QThreadPool::globalInstance()->start([work] { work->take(); });
    if (before)
        before();
    work->take();
    std::unique_lock lock(work->mutex);
    work->allDone.wait(lock, [&] { return work->done == work->count; });
}

void releaseTogether(CandleList& a, CandleList& b)
{
    if (a.size() + b.size() < kDropOnThePoolFrom) {
        dropTogether(a, b);
        return;
    }
    (void)QtConcurrent::run([a = std::move(a), b = std::move(b)]() mutable { dropTogether(a, b); });
    a.clear();
    b.clear();
}

} // namespace

DataHolder::~DataHolder()
{
    releaseTogether(m_replacedAll, m_replaced);
    releaseTogether(allCandles, candles);
}

void DataHolder::replaceBars()
{
    // Lines still waiting belong to the bars going out.
    writeResultLines();
    // Two lists replaced before a frame: the older goes now.
    releaseTogether(m_replacedAll, m_replaced);
    m_replacedAll = std::move(allCandles);
    m_replaced = std::move(candles);
    allCandles.clear();
    candles.clear();
}

void DataHolder::releaseReplacedBars()
{
    if (!m_replacedAll.empty() || !m_replaced.empty())
        releaseTogether(m_replacedAll, m_replaced);
}

void DataHolder::setBars(const CandleList& list)
{
    replaceBars();
    m_passCloses.reset();
    m_closesToRead.reset();
    candles.reserve(list.size());
    if (!m_inPass) {
        candles.assign(list.begin(), list.end());
        return;
    }
    // Each bar is reached for its count anyway: its close is read while it is near, not in a
    // second walk over a long history.
    auto closes = std::make_shared<std::vector<double>>();
    closes->reserve(list.size());
    for (const CandlePtr& c : list) {
        candles.push_back(c);
        closes->push_back(c->close);
    }
    std::reverse(closes->begin(), closes->end());
    m_passCloses = std::move(closes);
    notePassBars();
}

void DataHolder::setBars(CandleList&& list)
{
    replaceBars();
    m_passCloses.reset();
    m_closesToRead.reset();
    candles = std::move(list);
    list.clear();
    if (!m_inPass)
        return;
    // The closes are read as the result lines go on the bars, each bar reached once for both.
    auto closes = std::make_shared<std::vector<double>>();
    closes->reserve(candles.size());
    m_closesToRead = closes;
    m_passCloses = std::move(closes);
    notePassBars();
}

void DataHolder::readCloses(size_t upTo)
{
    std::vector<double>* closes = m_closesToRead.get();
    if (!closes)
        return;
    const size_t n = candles.size();
    upTo = std::min(upTo, n);
    // Within the room reserved for the whole list: the column's data stays where it is.
    for (size_t j = closes->size(); j < upTo; ++j) {
        if (j + kReadAhead < n)
            prefetchBarSlots(candles[n - 1 - j - kReadAhead].get(), &CandleMo::close, &CandleMo::macd, true);
        closes->push_back(candles[n - 1 - j]->close);
    }
    if (closes->size() == n)
        m_closesToRead.reset();
}

void DataHolder::keepAllBars()
{
    if (allCandles.empty())
        allCandles = candles;
}

void DataHolder::notePassBars()
{
    m_passFront = candles.empty() ? nullptr : candles.front().get();
    m_passBack = candles.empty() ? nullptr : candles.back().get();
}

std::shared_ptr<const std::vector<double>> DataHolder::closesOldestFirst()
{
    // The column serves while the shown list is the one it was read from.
    if (m_inPass && m_passCloses && (m_passCloses->size() == candles.size() || m_closesToRead)
        && (candles.empty() || (candles.front().get() == m_passFront && candles.back().get() == m_passBack))) {
        // One still being read is read on as the result lines go on the bars, block by block
        // before their fills run.
        return m_passCloses;
    }
    m_closesToRead.reset();
    // Reserved, not sized: a long history's column is written once, not zeroed first.
    auto out = std::make_shared<std::vector<double>>();
    out->reserve(candles.size());
    for (size_t i = candles.size(); i-- > 0;)
        out->push_back(candles[i]->close);
    if (m_inPass) {
        m_passCloses = out;
        notePassBars();
    }
    return out;
}

void DataHolder::putResultLines(std::vector<LineSlot> lineSlots, size_t from, LineFill fill, Blocks blocks)
{
    if (lineSlots.empty() || lineSlots.size() > kMaxLines || !fill)
        return;
    const CandleMo* front = candles.empty() ? nullptr : candles.front().get();
    const CandleMo* back = candles.empty() ? nullptr : candles.back().get();
    if (!m_lines.empty() && (m_linesBars != candles.size() || m_linesFront != front || m_linesBack != back))
        writeResultLines(); // taken for another list: those go on it first
    m_linesBars = candles.size();
    m_linesFront = front;
    m_linesBack = back;
    // Room is made here, where a failure reaches the step, not while the lines are written.
    m_lineBuffer.resize((m_lines.size() + 1) * kMaxLines * kLineBlock);
    m_lineOut.resize((m_lines.size() + 1) * kMaxLines);
    m_lines.push_back({std::move(lineSlots), from, std::move(fill), blocks});
    if (!m_inPass)
        writeResultLines();
}

void DataHolder::writeResultLines()
{
    if (m_lines.empty())
        return;
    const std::vector<ResultLines> runs = std::exchange(m_lines, {});
    const size_t n = candles.size();
    // Lines of a list the chart no longer shows have no bars to go on.
    if (n == 0 || n != m_linesBars || candles.front().get() != m_linesFront || candles.back().get() != m_linesBack)
        return;
    if (writeResultLinesShared(runs))
        return;
    constexpr size_t kBlock = kLineBlock;
    double* const buffer = m_lineBuffer.data();
    double** const out = m_lineOut.data();
    for (size_t j0 = 0; j0 < n; j0 += kBlock) {
        const size_t j1 = std::min(n, j0 + kBlock);
        // The block's closes first: its bars are near for the lines right after.
        readCloses(j1);
        for (size_t r = 0; r < runs.size(); ++r) {
            const size_t a = std::max(j0, runs[r].from);
            if (a >= j1)
                continue;
            double** lines = out + r * kMaxLines;
            for (size_t k = 0; k < runs[r].lineSlots.size(); ++k)
                lines[k] = buffer + (r * kMaxLines + k) * kBlock;
            runs[r].fill(a, j1, lines);
        }
        for (size_t j = j0; j < j1; ++j) {
            if (j + kReadAhead < n)
                prefetchBarSlots(candles[n - 1 - j - kReadAhead].get(), &CandleMo::close, &CandleMo::macd, true);
            CandleMo& bar = *candles[n - 1 - j];
            for (size_t r = 0; r < runs.size(); ++r) {
                const ResultLines& run = runs[r];
                if (j < run.from)
                    continue;
                const size_t at = j - std::max(j0, run.from);
                for (size_t k = 0; k < run.lineSlots.size(); ++k)
                    bar.*run.lineSlots[k] = out[r * kMaxLines + k][at];
            }
        }
    }
}

bool DataHolder::writeResultLinesShared(const std::vector<ResultLines>& runs)
{
    const size_t n = candles.size();
    const int helpers = std::min(kMaxHelpers, QThreadPool::globalInstance()->maxThreadCount() - 1);
    if (n < shareWalkFrom || helpers < 1)
        return false;
    constexpr size_t kBlock = kLineBlock;
    const size_t shares = (n + kShareBars - 1) / kShareBars;
    const auto shareEnd = [&](size_t i) { return std::min(n, (i + 1) * kShareBars); };
    // The closes first, every share of them: a block's fills read the closes before it too.
    if (std::vector<double>* closes = m_closesToRead.get()) {
        const size_t read = closes->size();
        closes->resize(n); // within the room reserved for the list: the column stays put
        double* const column = closes->data();
        shareOut(shares, helpers, [&](size_t i) {
            const size_t j1 = shareEnd(i);
            for (size_t j = std::max(read, i * kShareBars); j < j1; ++j) {
                if (j + kReadAhead < j1)
                    prefetchBarSlots(candles[n - 1 - j - kReadAhead].get(), &CandleMo::close, &CandleMo::close, false);
                column[j] = candles[n - 1 - j]->close;
            }
        });
        m_closesToRead.reset();
    }
    // The runs that must see their blocks in order go through them on this thread, into
    // lines over the whole list, block by block as the walk on one thread gives them.
    std::vector<size_t> wholeAt(runs.size(), 0);
    size_t whole = 0;
    for (size_t r = 0; r < runs.size(); ++r)
        if (runs[r].blocks == Blocks::inOrder) {
            wholeAt[r] = whole;
            whole += runs[r].lineSlots.size() * n;
        }
    // Kept from walk to walk (every chart walks on this thread): a long history's lines are
    // written into memory in use, not fresh pages; past a few hundred thousand bars' worth
    // they are made for the walk alone rather than held for good.
    constexpr size_t kKeepLines = size_t(1) << 21;
    static std::vector<double> keptLines;
    std::vector<double> ownLines;
    std::vector<double>& inOrderLines = whole <= kKeepLines ? keptLines : ownLines;
    inOrderLines.resize(std::max(inOrderLines.size(), whole));
    double* const wholeLines = inOrderLines.data();
    // The shares whose in-order lines are all worked out.
    std::atomic<size_t> inOrderDone{whole == 0 ? shares : 0};
    std::mutex inOrderMutex;
    std::condition_variable inOrderMoved;
    const auto inOrder = [&] {
        std::array<double*, kMaxLines> lines{};
        for (size_t i = 0; i < shares; ++i) {
            for (size_t j0 = i * kShareBars, end = shareEnd(i); j0 < end; j0 += kBlock) {
                const size_t j1 = std::min(end, j0 + kBlock);
                for (size_t r = 0; r < runs.size(); ++r) {
                    const size_t a = std::max(j0, runs[r].from);
                    if (runs[r].blocks != Blocks::inOrder || a >= j1)
                        continue;
                    for (size_t k = 0; k < runs[r].lineSlots.size(); ++k)
                        lines[k] = wholeLines + wholeAt[r] + k * n + a;
                    runs[r].fill(a, j1, lines.data());
                }
            }
            {
                const std::lock_guard lock(inOrderMutex);
                inOrderDone.store(i + 1, std::memory_order_release);
            }
            inOrderMoved.notify_all();
        }
    };
    // Then the bars, share by share: the other runs' blocks worked out and every line put on.
    // This thread works the in-order lines out first, far ahead of the shares that wait on them.
    shareOut(shares, helpers, [&](size_t i) {
        std::vector<double> buffer(runs.size() * kMaxLines * kBlock);
        std::array<double*, kMaxLines> lines{};
        for (size_t j0 = i * kShareBars, end = shareEnd(i); j0 < end; j0 += kBlock) {
            const size_t j1 = std::min(end, j0 + kBlock);
            for (size_t r = 0; r < runs.size(); ++r) {
                const size_t a = std::max(j0, runs[r].from);
                if (runs[r].blocks != Blocks::standAlone || a >= j1)
                    continue;
                for (size_t k = 0; k < runs[r].lineSlots.size(); ++k)
                    lines[k] = buffer.data() + (r * kMaxLines + k) * kBlock;
                runs[r].fill(a, j1, lines.data());
            }
            if (inOrderDone.load(std::memory_order_acquire) <= i) {
                // Asleep, not spinning: on a busy machine a spinning helper takes the core
                // this thread needs to get the lines out.
                std::unique_lock lock(inOrderMutex);
                inOrderMoved.wait(lock, [&] { return inOrderDone.load(std::memory_order_acquire) > i; });
            }
            for (size_t j = j0; j < j1; ++j) {
                if (j + kReadAhead < end)
                    prefetchBarSlots(candles[n - 1 - j - kReadAhead].get(), &CandleMo::close, &CandleMo::macd, true);
                CandleMo& bar = *candles[n - 1 - j];
                for (size_t r = 0; r < runs.size(); ++r) {
                    const ResultLines& run = runs[r];
                    if (j < run.from)
                        continue;
                    if (run.blocks == Blocks::inOrder) {
                        const double* at = wholeLines + wholeAt[r] + j;
                        for (size_t k = 0; k < run.lineSlots.size(); ++k)
                            bar.*run.lineSlots[k] = at[k * n];
                    } else {
                        const size_t at = j - std::max(j0, run.from);
                        for (size_t k = 0; k < run.lineSlots.size(); ++k)
                            bar.*run.lineSlots[k] = buffer[(r * kMaxLines + k) * kBlock + at];
                    }
                }
            }
        }
    }, whole == 0 ? std::function<void()>() : std::function<void()>(inOrder));
    return true;
}

bool DataHolder::isTodayTimeLine() const { return styleHolder->mainChartType == MainChartTypeEnum::todayTimeLine; }

double DataHolder::candleRange() const
{
    const double gap = isTodayTimeLine() ? 0 : 0.5;
    return styleHolder->candleWidth + 2 * gap;
}

int DataHolder::klineDrawCount() const { return isTodayTimeLine() ? visibleCount : visibleCount + 1; }

QString DataHolder::code() const
{
    const QStringList parts = fullCode.split(QLatin1Char('.'));
    return parts.size() == 2 ? parts[0] : QString();
}

QString DataHolder::exchange() const
{
    const QStringList parts = fullCode.split(QLatin1Char('.'));
    return parts.size() == 2 ? parts[1] : QString();
}

double DataHolder::screenIndexToPhysicalLocX(int i) const
{
    const double r = candleRange();
    return chartWidth - r * i + scrollRemainder + styleHolder->lineSizeHalf - r / 2;
}

int DataHolder::physicalLocXToScreenIndex(double x) const
{
    const double r = candleRange();
    if (r <= 0)
        return 0;
    const double slotCount = std::trunc((chartWidth - x + scrollRemainder + styleHolder->lineSizeHalf) / r);
    const int i = int(std::clamp(slotCount, 0.0, double(std::max(0, klineDrawCount()))));
    if (isTodayTimeLine())
        return i;
    // A slot cut by an edge of the bar area gives the nearest slot wholly inside. Every slot
    // sits half a grid line right of its place, so at rest the newest slot passes the right
    // edge by that much; it still counts as inside, or the newest bar could not be pointed at.
    const double lsh = styleHolder->lineSizeHalf;
    const double left = chartWidth - r * i + scrollRemainder + lsh - r;
    if (left < 0)
        return i - int(std::ceil(std::abs(left) / r));
    if (left + r > chartWidth + lsh)
        return i + int(std::ceil((left + r - chartWidth - lsh) / r));
    return i;
}

void DataHolder::updateVisibleCount()
{
    const double r = candleRange();
    if (r <= 0) {
        visibleCount = 0;
        return;
    }
    const double slotCount = (chartWidth + scrollRemainder) / r;
    visibleCount = std::max(0, int(isTodayTimeLine() ? std::round(slotCount) : std::floor(slotCount)));
}

double DataHolder::klineMaxScroll() const
{
    return double(candles.size()) * candleRange() - chartWidth + klineMaxOffset;
}

double DataHolder::computeKlineMinScroll() const
{
    if (isTodayTimeLine())
        return styleHolder->klineChartDefaultOffset;
    if (!styleHolder->priceAxisInside)
        return -0.7 * chartWidth;
    if (!candles.empty()) {
        try {
            const QString price = QString::number(candles.front()->close, 'f', std::max(0, precision));
            const double w = ViewUtil::layoutTextWidth(price, styleHolder->verticalScaleTextStyle);
            return -(w + 2 * styleHolder->scaleTextPadding + 10);
        } catch (...) {
            ErrorUtil::instance().recordCurrent();
        }
    }
    return -styleHolder->priceAxisWidth;
}

void DataHolder::scroll(double dx)
{
    if (isTodayTimeLine() || isLongPressIng())
        return;
    const double r = candleRange();
    const double n = double(candles.size());
    if (n * r + klineMaxOffset + std::abs(computeKlineMinScroll()) < chartWidth)
        return; // everything fits
    pendingScroll += dx;
    if (std::abs(pendingScroll) < r)
        return;
    // Whole slotCount only; the rest of the drag is dropped below.
    const double k = std::floor(std::abs(pendingScroll) / r);
    const double s = pendingScroll > 0 ? 1 : -1;
    scrollX += k * r * s;
    scrollRemainder += k * r * s;
    const double maxScroll = klineMaxScroll();
    if ((scrollX > maxScroll - 100 && loadMoreStatus == LoadStatusEnum::complete)
        || loadMoreStatus == LoadStatusEnum::loading) {
        scrollX = maxScroll - 100; // the oldest bar at the left edge
        if (controller)
            controller->stopScroll();
        callbackLoadMore();
    }
    checkScrollAndComputeOffset();
}

void DataHolder::checkScrollAndComputeOffset()
{
    const double r = candleRange();
    const double maxScroll = klineMaxScroll();
    if (!candles.empty() && double(candles.size()) * r + 100 < chartWidth && scrollRemainder > 0) {
        scrollX = 0;
        scrollRemainder = 0;
    } else {
        const double minScroll = computeKlineMinScroll();
        if (scrollX < minScroll) {
            scrollX = minScroll;
            scrollRemainder = minScroll;
        } else if (scrollX > maxScroll && maxScroll > 0) {
            scrollX = maxScroll;
        } else if (scrollX > 0 && maxScroll <= 0) {
            // The bars no longer reach past the left edge (a shorter list replaced them):
            // a scroll kept from before would start the window past the oldest bar.
            scrollX = 0;
            scrollRemainder = 0;
        }
    }
    if (scrollX > 0 && r > 0) {
        const double k = std::floor(scrollX / r);
        startIndex = klineStartIndex = int(k);
        scrollRemainder = scrollX - k * r;
    } else {
        startIndex = klineStartIndex = 0;
    }
    pendingScroll = 0;
}

void DataHolder::scrollReset()
{
    scrollX = styleHolder->klineChartDefaultOffset;
    scrollRemainder = styleHolder->klineChartDefaultOffset;
    startIndex = klineStartIndex = 0;
}

void DataHolder::scaleBegin(QPointF focal)
{
    if (isTodayTimeLine())
        return;
    scaleFocalPoint = focal;
    scaleBeginX = scaleX;
    scaleLastFactor = 1.0;
}

void DataHolder::scaleUpdate(double factor)
{
    if (isTodayTimeLine() || isLongPressIng() || scaleFocalPoint == QPointF(0, 0))
        return;
    if (minScaleX > kMaxScaleX)
        return; // no usable range: keep the zoom
    const double next = std::clamp(scaleX + scaleBeginX * (factor - scaleLastFactor), minScaleX, kMaxScaleX);
    scaleLastFactor = factor;
    if (next != scaleX)
        applyScale(next);
}

void DataHolder::scaleEnd()
{
    scaleFocalPoint = QPointF(0, 0);
    scaleLastFactor = 1.0;
}

void DataHolder::scaleMouseUpdate(QPointF focal, double factor)
{
    if (factor == 1)
        return;
    if (minScaleX > kMaxScaleX)
        return;
    scaleFocalPoint = focal;
    const double step = factor > 1 ? 0.1 : -0.1;
    applyScale(std::clamp(scaleX + step, minScaleX, kMaxScaleX));
}

void DataHolder::applyScale(double next)
{
    const double old = scaleX;
    scaleX = next;
    // The slot under the focus, with the old candle width.
    const int i = physicalLocXToScreenIndex(scaleFocalPoint.x());
    const double r0 = candleRange();
    styleHolder->candleWidth = 5 * scaleX;
    const double r1 = candleRange();
    const double delta = i * r1 - i * r0;
    scrollX = (next / old) * scrollRemainder + startIndex * r1 + delta;
    scrollRemainder += delta;
    checkScrollAndComputeOffset();
}

void DataHolder::scaleReset()
{
    scaleX = styleHolder->mainChartType == MainChartTypeEnum::candle ? 1 : minScaleX;
    styleHolder->candleWidth = 5 * scaleX;
}

void DataHolder::computeScaleIfTodayTimeLine()
{
    if (!(chartWidth > 0) || !isTodayTimeLine() || dayCandleCount <= 0)
        return;
    styleHolder->candleWidth = chartWidth / dayCandleCount;
    scaleX = minScaleX = chartWidth / dayCandleCount / 5;
    // The part of the day not traded yet stays empty on the right.
    styleHolder->klineChartDefaultOffset = -(candleRange() * (dayCandleCount - todayOpenIndex));
    scrollReset();
    scaleReset();
}

void DataHolder::handleTodayTimeLineStatus()
{
    if (!isTodayTimeLine() || !openTime || !closeTime || candles.empty())
        return;
    if (openTime->split(QLatin1Char(':')).size() != 2 || closeTime->split(QLatin1Char(':')).size() != 2)
        return;
    const qint64 dayOpen = tradeTimeUtil->preFirstOpenTime(code() + QLatin1Char('.') + exchange(), candles.front()->time);
    const auto before = candles.size();
    if (candles.back()->time < dayOpen)
        keepAllBars();
    candles.erase(std::remove_if(candles.begin(), candles.end(), [&](const CandlePtr& c) { return c->time < dayOpen; }),
                  candles.end());
    if (candles.size() != before)
        changeLoadMoreStatus(LoadStatusEnum::end); // today's line asks for no older page
}

void DataHolder::setupOpenCloseTime(const std::optional<QString>& close, const std::optional<QString>& open,
                                    int dayCount)
{
    closeTime = close;
    openTime = open;
    dayCandleCount = dayCount;
    handleTodayTimeLineStatus();
    computeScaleIfTodayTimeLine();
}

void DataHolder::setPeriod(int code)
{
    if (code == period)
        return;
    period = code;
    klineTimeUtil->init(periodToSeconds(code) / 60);
}

void DataHolder::callbackLoadMore()
{
    if (loadMoreStatus != LoadStatusEnum::complete && loadMoreStatus != LoadStatusEnum::fail)
        return;
    changeLoadMoreStatus(LoadStatusEnum::loading);
    if (onLoadMore)
        onLoadMore(fullCode, period, candles.empty() ? 0 : candles.back()->time);
    rebuildChart();
}

void DataHolder::callbackLoadMoreForDraw()
{
    if (loadMoreStatus != LoadStatusEnum::complete)
        return;
    changeLoadMoreStatus(LoadStatusEnum::loading);
    if (onLoadMore)
        onLoadMore(fullCode, period, candles.empty() ? 0 : candles.back()->time);
}

void DataHolder::changeLoadMoreStatus(LoadStatusEnum status)
{
    if (status == loadMoreStatus)
        return;
    const LoadStatusEnum before = loadMoreStatus;
    loadMoreStatus = status;
    if (onLoadMoreStatusChanged)
        onLoadMoreStatusChanged(status, before);
    m_loadMoreTimer.stop();
    // A callback that moved the status on meanwhile owns the state now.
    if (status == LoadStatusEnum::loading && loadMoreStatus == LoadStatusEnum::loading)
        m_loadMoreTimer.start(loadMoreGuardMs);
}

void DataHolder::canvasSave(QPainter& painter)
{
    painter.save();
    ++canvasSaveCount;
}

void DataHolder::canvasRestore(QPainter& painter)
{
    painter.restore();
    --canvasSaveCount;
}

std::shared_ptr<DrawLineMo> DataHolder::findDrawEditLine() const
{
    for (const auto& line : drawLines)
        if (line && line->isEdit)
            return line;
    return nullptr;
}

qint64 DataHolder::computeTargetThreshold(int hour) const
{
    return bombThresholdConfig ? bombThresholdConfig->thresholdForHour(hour) : 0;
}

void DataHolder::rebuildChart()
{
    if (controller)
        controller->rebuild();
}

} // namespace candlegraph
