#pragma once

#include "app/chartdata/klinechartport.h"
#include "app/market/onklinelpsimplecallback.h"
#include "app/market/onklinesimplecallback.h"
#include "app/market/quotehub.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace app {

// Connects one chart view's chart to the market feed: it owns the chart's K-line listeners
// (main series, large period, and the futures-spot pair when there is one), registers them
// with the socket under keys of its own, turns their bars into candles and decides for every
// list or bar whether it still belongs to what the chart shows. The newest bar also follows
// the symbol's quotes from the hub, so the chart's last price is the one the screens show.
// Live bars and quotes are folded per painted frame: the newest state of each bar is kept and
// handed to the chart once a frame, so a burst of packets costs one computation, not one each.
class KLineDataBridge : public QObject {
    Q_OBJECT
public:
    struct Getters {
        std::function<QString()> fullCode;
        std::function<int()> period;
        std::function<int()> precision;
        std::function<bool()> isVisible;
        std::function<bool()> isAlive;
    };
    struct Callbacks {
        std::function<void()> clearLoadMoreStatus;
        std::function<bool()> isResetScroll;
        std::function<void()> afterSetData;
        std::function<void(const QuoteMo& quote)> onQuote;
    };
    // Series key (full code "_" period) -> whether the last page delivered for it had bars.
    using HasMoreMap = std::shared_ptr<QHash<QString, bool>>;
    using Holder = OnKLineSimpleCallback::Holder;

    // viewKey registers the main listener; lpKey and fssKey name the other two. Quotes come
    // from hub, the app's when none is given.
    KLineDataBridge(KLineChartPort& chart, const void* viewKey, QString lpKey, QString fssKey, Getters getters,
                    HasMoreMap hasMore, Callbacks callbacks, QuoteHub* hub = nullptr, QObject* parent = nullptr);
    ~KLineDataBridge() override;

    void recreateMainAndLpCallbacks(const Holder& holder);
    void bindFssCallback(int precision, const QString& futuresFullCode);
    void clearFssCallback();
    void dispose();

    bool onKLinesSetCallback(const QString& fullCode, int timeType, qint64 timestamp, const QList<KLineMo>& bars);
    bool onKLinesAddCallback(const QString& fullCode, int timeType, qint64 timestamp, const QList<KLineMo>& bars);
    bool onKLineNewestCallback(const QString& fullCode, int timeType, const KLineMo& bar);
    void onAdvancedQuoteCallback(const QString& fullCode, const QuoteMo& quote);
    // A quote of the hub: the newest bar closes at its price.
    void onLiveQuote(const QuoteMo& quote);
    // Whether live bars wait for the next frame.
    [[nodiscard]] bool isFramePending() const { return !m_pendingBars.empty(); }

    [[nodiscard]] OnKLineSimpleCallback* mainCallback() const { return m_main; }
    [[nodiscard]] OnKLineLpSimpleCallback* lpCallback() const { return m_lp; }
    [[nodiscard]] OnKLineSimpleCallback* fssCallback() const { return m_fss; }
    // The main listener's id as a number, 0 when there is none.
    [[nodiscard]] int callbackId() const;
    [[nodiscard]] const HasMoreMap& hasMore() const { return m_hasMore; }
    [[nodiscard]] const void* lpKey() const { return &m_lpKey; }
    [[nodiscard]] const void* fssKey() const { return &m_fssKey; }

    [[nodiscard]] static candlegraph::CandlePtr kLineToCandle(const KLineMo& bar, int precision, const QString& fullCode);
    [[nodiscard]] static candlegraph::CandleList kLinesToCandles(const QList<KLineMo>& bars, int precision,
                                                                 const QString& fullCode);
    // Whether the chart's candles and new bars agree in their first ten positions (always
    // false for lists of ten or fewer).
    [[nodiscard]] static bool isListEqual(const candlegraph::CandleList& candles, const QList<KLineMo>& bars);

private:
    [[nodiscard]] bool seriesMatches(const QString& fullCode, int timeType) const;
    [[nodiscard]] int currentTimeType() const;
    void rejectSet(const QString& reason) const;
    template <class T>
    static void drop(QPointer<T>& listener);
    // A live bar for the next frame; one of the same time replaces the one waiting.
    void queueLiveBar(const candlegraph::CandlePtr& candle, int timeType);
    void deliverFrame();
    struct PendingBar {
        candlegraph::CandlePtr candle;
        int timeType = 0;
    };

    KLineChartPort& m_chart;
    const void* m_viewKey;
    const QString m_lpKey;
    const QString m_fssKey;
    Getters m_get;
    HasMoreMap m_hasMore;
    Callbacks m_cb;
    QuoteHub* m_hub;
    QuoteHub::Subscription m_liveQuote;
    QPointer<OnKLineSimpleCallback> m_main;
    QPointer<OnKLineLpSimpleCallback> m_lp;
    QPointer<OnKLineSimpleCallback> m_fss;
    // Oldest first, one per bar time.
    std::vector<PendingBar> m_pendingBars;
    QTimer m_frame;
};

} // namespace app
