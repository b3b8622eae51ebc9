/*
 * Stands between the socket's listeners and the chart port. Lists and older pages of the main
 * series go to the chart at once, after a check against the symbol and period the view has now,
 * since an answer may arrive after a switch. Live bars and hub quotes of that series wait in
 * m_pendingBars until a single-shot timer empties the queue into the chart. The quote subscription
 * is made for the code of the moment, so recreateMainAndLpCallbacks has to run again after a
 * symbol switch.
 */
#include "app/chartdata/klinedatabridge.h"

#include "app/market/chartperiodswitchlog.h"
#include "app/market/socketfactory.h"

#include <algorithm>

namespace app {

using candlegraph::CandleList;
using candlegraph::CandleMo;
using candlegraph::CandlePtr;

// All getters must be set, as they are called without a test, while each function in callbacks may
// be empty. A null has-more map is replaced by a new one, and a null hub means the shared
// instance.
KLineDataBridge::KLineDataBridge(KLineChartPort& chart, const void* viewKey, QString lpKey, QString fssKey,
                                 Getters getters, HasMoreMap hasMore, Callbacks callbacks, QuoteHub* hub,
                                 QObject* parent)
    : QObject(parent), m_chart(chart), m_viewKey(viewKey), m_lpKey(std::move(lpKey)), m_fssKey(std::move(fssKey)),
      m_get(std::move(getters)), m_hasMore(hasMore ? std::move(hasMore) : std::make_shared<QHash<QString, bool>>()),
      m_cb(std::move(callbacks)), m_hub(hub)
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(QuoteHub::kFrameMs);
    connect(&m_frame, &QTimer::timeout, this, &KLineDataBridge::deliverFrame);
}

KLineDataBridge::~KLineDataBridge() { dispose(); }

int KLineDataBridge::currentTimeType() const { return SocketFactory::periodToTimeType(m_get.period()); }

// Callers take the listener off the socket first. One that is already deleted reads as null
// through the QPointer and is skipped.
template <class T>
void KLineDataBridge::drop(QPointer<T>& listener)
{
    // A replaced listener may be the one whose callback runs right now: it goes quiet at once
    // and is deleted later, so no late retry asks for a series the chart left.
    if (listener) {
        listener->invalidate();
        listener->deleteLater();
    }
    listener = nullptr;
}


// The code and period given to the new listeners are read once here, but their callbacks compare
// against the getters again when data arrives. The holder is used for the trace only.
void KLineDataBridge::recreateMainAndLpCallbacks(const Holder& holder)
{
    const QString code = m_get.fullCode();
    const int period = m_get.period();
    auto* main = new OnKLineSimpleCallback(
        code, m_get.isAlive,
        [this](const QString& c, int tt, const KLineMo& bar) { return onKLineNewestCallback(c, tt, bar); },
        [this](const QString& c, int tt, qint64 ts, const QList<KLineMo>& bars) {
            return onKLinesAddCallback(c, tt, ts, bars);
        },
        [this](const QString& c, int tt, qint64 ts, const QList<KLineMo>& bars) {
            return onKLinesSetCallback(c, tt, ts, bars);
        },
        period, [this](const QString& c, const QuoteMo& q) { onAdvancedQuoteCallback(c, q); }, this);
    const QString tag = QStringLiteral("RECREATE_CALLBACK");
    if (ChartPeriodSwitchLog::isTagEnabled(tag)) {
        ChartPeriodSwitchLog::StepFields f;
        f.fullCode = code;
        f.period = period;
        f.holder = holder ? QString::number(::qHash(quintptr(holder.get()))) : QStringLiteral("null");
        f.callbackId = main->callbackId();
        ChartPeriodSwitchLog::step(tag, QStringLiteral("新建 OnKLineSimpleCallback 并注册 Socket 回调"), f);
    }
    auto* lp = new OnKLineLpSimpleCallback(
        code, m_get.isAlive,
        [this](const QString& c, int tt, qint64, const QList<KLineMo>& bars) {
            if (c != m_get.fullCode() || tt != currentTimeType() || !m_get.isVisible())
                return false;
            return m_chart.setDataLp(kLinesToCandles(bars, m_get.precision(), c));
        },
        period, this);

    SocketFactory& socket = SocketFactory::instance();
    // The new listeners take over the same two keys, so the removal has to come first; done after
    // the adding, it would take the new ones off. The keys are addresses, which keeps two bridges
    // with equal key texts apart.
    socket.removeOnKLineCallback(m_viewKey);
    socket.removeOnKLineCallback(lpKey());
    drop(m_main);
    drop(m_lp);
    m_main = main;
    m_lp = lp;
    socket.addOnKLineCallback(m_viewKey, main);
    socket.addOnKLineCallback(lpKey(), lp);

    // The bar pushes and the quotes travel apart and at their own rates; without this the
    // chart's last price trails the one the head and the lists show.
    QuoteHub& hub = m_hub ? *m_hub : QuoteHub::instance();
    m_liveQuote = hub.subscribe(code, this, [this](const QuoteMo& quote) { onLiveQuote(quote); });
}

void KLineDataBridge::bindFssCallback(int precision, const QString& futures)
{
    // Precision and futures code stay as they were at binding, while the time type is read when a
    // page arrives. The quote callback is empty, so a futures quote does not touch the yesterday
    // price of the main symbol.
    auto* fss = new OnKLineSimpleCallback(
        futures, m_get.isAlive,
        [this, precision](const QString& c, int, const KLineMo& bar) {
            return m_chart.addOrUpdateFss(kLineToCandle(bar, precision, c));
        },
        [this, precision](const QString& c, int, qint64, const QList<KLineMo>& bars) {
            return m_chart.addDataFss(kLinesToCandles(bars, precision, c));
        },
        [this, precision, futures](const QString& c, int, qint64, const QList<KLineMo>& bars) {
            m_chart.setDataFss(kLinesToCandles(bars, precision, c));
            // Pages run newest first, so back() is the oldest bar and the history request starts
            // from its time. An empty page has no such bar and asks for nothing.
            if (!bars.isEmpty())
                SocketFactory::instance().getKLineHistoryFile(futures, currentTimeType(), bars.back().time);
            return true;
        },
        m_get.period(), [](const QString&, const QuoteMo&) {}, this);
    SocketFactory::instance().removeOnKLineCallback(fssKey());
    drop(m_fss);
    m_fss = fss;
    SocketFactory::instance().addOnKLineCallback(fssKey(), fss);
}

void KLineDataBridge::clearFssCallback()
{
    SocketFactory::instance().removeOnKLineCallback(fssKey());
    drop(m_fss);
}

void KLineDataBridge::dispose()
{
    // The sources are cut off before the queue is emptied and the listeners are dropped, so
    // nothing refills it. The destructor calls this too, which matters because the listeners'
    // lambdas hold this object.
    SocketFactory& socket = SocketFactory::instance();
    socket.removeOnKLineCallback(m_viewKey);
    socket.removeOnKLineCallback(lpKey());
    socket.removeOnKLineCallback(fssKey());
    m_liveQuote.cancel();
    m_frame.stop();
    m_pendingBars.clear();
    drop(m_main);
    drop(m_lp);
    drop(m_fss);
}

int KLineDataBridge::callbackId() const
{
    if (!m_main)
        return 0;
    bool ok = false;
    // An id that is not a number gives 0 as well, the same answer as having no listener.
    const int id = m_main->callbackId().toInt(&ok);
    return ok ? id : 0;
}

bool KLineDataBridge::seriesMatches(const QString& fullCode, int timeType) const
{
    // Serves older pages and live bars, and again at delivery; onKLinesSetCallback compares the
    // code strings directly instead.
    return OnKLineSimpleCallback::isSameCode(fullCode, m_get.fullCode()) && timeType == currentTimeType();
}

void KLineDataBridge::rejectSet(const QString& reason) const
{
    const QString tag = QStringLiteral("UI_SET_DATA");
    if (!ChartPeriodSwitchLog::isTagEnabled(tag))
        return;
    ChartPeriodSwitchLog::StepFields f;
    f.fullCode = m_get.fullCode();
    f.period = m_get.period();
    f.accepted = false;
    f.reason = reason;
    ChartPeriodSwitchLog::step(tag, QStringLiteral("onKLinesSetCallback 丢弃"), f);
}

bool KLineDataBridge::onKLinesSetCallback(const QString& fullCode, int timeType, qint64 timestamp,
                                          const QList<KLineMo>& bars)
{
    const QString current = m_get.fullCode();
    if (fullCode != current) {
        rejectSet(QStringLiteral("fullCode不匹配 expect=") + current);
        return false;
    }
    if (timeType != currentTimeType()) {
        rejectSet(QStringLiteral("timeType不匹配 expect=") + QString::number(currentTimeType()));
        return false;
    }
    // Read once, so the logged reason fits the decision. Visibility is asked for whole lists only;
    // older pages and live bars are also taken while the chart is hidden.
    const bool alive = m_get.isAlive();
    if (!alive || !m_get.isVisible()) {
        rejectSet(alive ? QStringLiteral("isVisible=false") : QStringLiteral("consumer dead"));
        return false;
    }
    // When the chart already shows these bars it is left alone and waiting live bars stay queued,
    // yet the load status, the has-more entry and afterSetData are still handled, and the result
    // is true.
    const bool needSetData = !isListEqual(m_chart.getData(), bars);
    if (m_cb.clearLoadMoreStatus)
        m_cb.clearLoadMoreStatus();
    m_hasMore->insert(current + QLatin1Char('_') + QString::number(m_get.period()), !bars.isEmpty());
    if (needSetData) {
        // Live bars that came before this page are older than it: handed over after it they
        // would put an earlier state of its newest bar back.
        m_pendingBars.clear();
        m_frame.stop();
    }
    // The scroll flag has to be read before afterSetData runs, because KLineCoreController lowers
    // it there.
    if (needSetData)
        m_chart.setData(kLinesToCandles(bars, m_get.precision(), fullCode), m_cb.isResetScroll && m_cb.isResetScroll());
    const QString tag = QStringLiteral("UI_SET_DATA");
    if (ChartPeriodSwitchLog::isTagEnabled(tag)) {
        ChartPeriodSwitchLog::StepFields f;
        f.fullCode = current;
        f.bars = bars.size();
        ChartPeriodSwitchLog::step(tag,
                                   QStringLiteral("onKLinesSetCallback timeStamp=") + QString::number(timestamp)
                                       + QStringLiteral(" needSetData=") + (needSetData ? QStringLiteral("true") : QStringLiteral("false"))
                                       + QStringLiteral(" result=true"),
                                   f);
    }
    if (m_cb.afterSetData)
        m_cb.afterSetData();
    return true;
}

bool KLineDataBridge::onKLinesAddCallback(const QString& fullCode, int timeType, qint64, const QList<KLineMo>& bars)
{
    if (!m_get.isAlive() || !seriesMatches(fullCode, timeType))
        return false;
    // The key uses the view's own code, not the argument, so this writes the same entry as
    // onKLinesSetCallback, such as ABC_5. An empty page marks the series as having no more.
    m_hasMore->insert(m_get.fullCode() + QLatin1Char('_') + QString::number(m_get.period()), !bars.isEmpty());
    return m_chart.addData(kLinesToCandles(bars, m_get.precision(), fullCode));
}

bool KLineDataBridge::onKLineNewestCallback(const QString& fullCode, int timeType, const KLineMo& bar)
{
    // An empty chart takes no live bar, as its controller refuses one.
    if (!m_get.isAlive() || !seriesMatches(fullCode, timeType) || m_chart.getData().empty())
        return false;
    // True means the bar was queued; what the chart answers at delivery is not reported back.
    queueLiveBar(kLineToCandle(bar, m_get.precision(), fullCode), timeType);
    return true;
}

void KLineDataBridge::queueLiveBar(const CandlePtr& candle, int timeType)
{
    // Keeps the queue ascending by time with one entry per time. With 100 and 200 waiting, a bar
    // of 200 replaces the second, 150 goes between them and 300 goes to the end.
    auto at = std::partition_point(m_pendingBars.begin(), m_pendingBars.end(),
                                   [&](const PendingBar& p) { return p.candle->time < candle->time; });
    if (at != m_pendingBars.end() && at->candle->time == candle->time)
        *at = PendingBar{candle, timeType};
    else
        m_pendingBars.insert(at, PendingBar{candle, timeType});
    // A running timer is not restarted, as a steady stream of bars would then push the delivery
    // back again and again.
    if (!m_frame.isActive())
        m_frame.start();
}

void KLineDataBridge::deliverFrame()
{
    // The queue is emptied before the chart is called, so a bar queued during delivery waits for
    // the next frame and does not disturb this loop.
    const std::vector<PendingBar> bars = std::exchange(m_pendingBars, {});
    for (const PendingBar& p : bars) {
        // The chart may have left the series since the bar came.
        if (!m_get.isAlive() || !seriesMatches(p.candle->fullCode, p.timeType))
            continue;
        m_chart.addOrUpdate(p.candle);
    }
}

void KLineDataBridge::onAdvancedQuoteCallback(const QString& fullCode, const QuoteMo& quote)
{
    if (fullCode != m_get.fullCode())
        return;
    // Set before onQuote, so a handler that looks at the chart finds the new value.
    m_chart.setYesterdayPrice(quote.histClose);
    if (m_cb.onQuote)
        m_cb.onQuote(quote);
}

void KLineDataBridge::onLiveQuote(const QuoteMo& quote)
{
    // A price of 0 is a quote without a trade, not a price.
    if (!(quote.price > 0) || quote.fullCode != m_get.fullCode() || !m_get.isAlive())
        return;
    const CandleList& candles = m_chart.getData();
    // Right after a symbol switch the chart still holds the last symbol's bars until the new
    // history arrives: this quote must not become their newest bar.
    if (candles.empty() || !candles.front() || candles.front()->fullCode != quote.fullCode)
        return;
    // The newest bar is the one waiting for this frame when it is as new as the chart's.
    const CandlePtr& shown = candles.front();
    // The chart's list is newest first, the queue oldest first, hence front() against back(). With
    // 200 shown, a waiting 200 is used as the base, while a waiting 100 is passed over for the
    // shown bar.
    const bool waiting = !m_pendingBars.empty() && m_pendingBars.back().candle->time >= shown->time;
    const CandleMo& newest = waiting ? *m_pendingBars.back().candle : *shown;
    if (newest.close == quote.price)
        return;
    // Handed over as a live bar of the same time: the chart replaces its newest bar and
    // recomputes it, as it does for a bar push.
    auto live = std::make_shared<CandleMo>();
    live->time = newest.time;
    live->updateTime = newest.updateTime;
    live->open = newest.open;
    // The range only widens: high 10.5 and low 10.1 with a quote of 10.6 give high 10.6, low 10.1
    // and close 10.6. The volume stays, as the quote's is not added.
    live->high = std::max(newest.high, quote.price);
    live->low = std::min(newest.low, quote.price);
    live->close = quote.price;
    live->volume = newest.volume;
    live->precision = newest.precision;
    live->fullCode = newest.fullCode;
    // A bar built on a waiting one keeps that one's time type, so deliverFrame still drops it if
    // the period has changed since. The queue may replace the waiting entry here, so newest must
    // not be used afterwards.
    queueLiveBar(live, waiting ? m_pendingBars.back().timeType : currentTimeType());
}

// The code stored in the candle is what onLiveQuote and deliverFrame later use to tell whether it
// belongs to the current symbol.
CandlePtr KLineDataBridge::kLineToCandle(const KLineMo& bar, int precision, const QString& fullCode)
{
    auto c = std::make_shared<CandleMo>();
    c->time = bar.time;
    c->updateTime = bar.updateTime;
    c->high = bar.high;
    c->open = bar.open;
    c->low = bar.low;
    c->close = bar.close;
    c->volume = bar.volume;
    c->precision = precision;
    c->fullCode = fullCode;
    return c;
}

CandleList KLineDataBridge::kLinesToCandles(const QList<KLineMo>& bars, int precision, const QString& fullCode)
{
    CandleList out;
    out.reserve(size_t(bars.size()));
    for (const KLineMo& b : bars)
        out.push_back(kLineToCandle(b, precision, fullCode));
    return out;
}

bool KLineDataBridge::isListEqual(const CandleList& candles, const QList<KLineMo>& bars)
{
    // With 10 entries on either side the answer is false and the list is set again; from 11 on,
    // positions 0 to 9 are compared. Differences further back, or only in low or volume, do not
    // count.
    if (candles.size() <= 10 || bars.size() <= 10)
        return false;
    for (int i = 0; i < 10; ++i) {
        const CandleMo& c = *candles[size_t(i)];
        const KLineMo& b = bars[i];
        if (c.time != b.time || c.open != b.open)
            return false;
        // Position 0 is the newest bar, whose close and high move with live bars and quotes, so
        // there only time and open have to agree.
        if (i > 0 && (c.close != b.close || c.high != b.high))
            return false;
    }
    return true;
}

} // namespace app
