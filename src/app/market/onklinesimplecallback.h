#pragma once

#include "app/market/klinehistoryfiles.h"
#include "app/market/klinesubscriptionmanager.h"
#include "app/market/marketdetailconfigmo.h"
#include "app/market/onsocketcallback.h"
#include "candlegraph/util/klinetimeutil.h"
#include "candlegraph/util/tradetimeutil.h"
#include "corekit/localoffsets.h"
#include "corekit/backgroundguard.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace app {

// The client-side periods are built by merging base bars that share a segment: the segment
// rules every K-line listener shares.
namespace klinesegment {
// The bar length of a period in seconds (60 for any period without one).
[[nodiscard]] int periodSeconds(int period);
// The calendar rule on local time: the segment start in epoch seconds.
[[nodiscard]] qint64 calendarSegmentTime(qint64 ms, int period);
// The same rule with the local clock read through a run's offsets: a bucket of local seconds
// instead of two zone conversions a bar. Near a zone change it asks the plain rule.
[[nodiscard]] qint64 calendarSegmentTime(qint64 ms, int period, corekit::LocalOffsets& offsets);
// Sums that cannot overflow: file volumes are outside input.
[[nodiscard]] qint64 addVolume(qint64 a, qint64 b);

using SameSegment = std::function<bool(const KLineMo& newestOfGroup, const KLineMo& bar)>;
using Merge = std::function<KLineMo(const QList<KLineMo>& groupNewestFirst)>;
using Offer = std::function<void(const QList<KLineMo>& groupNewestFirst)>;
// Groups a newest-first list: each group closed inside the walk is offered (when offer is
// given), the last one only when offerLast is set. The merged bars, newest first.
[[nodiscard]] QList<KLineMo> group(const QList<KLineMo>& newestFirst, const SameSegment& same, const Merge& merge,
                                   const Offer& offer = {}, bool offerLast = false);

// What one grouping run works out once instead of once per comparison: the segment times,
// the symbol's session rows and day opens, and the zone's offsets so the local clock needs no
// zone look-up per bar. Valid only while the session tables and the zone stay as they are, so
// it lives for one run.
class SegmentMemo {
public:
    explicit SegmentMemo(int period) : m_period(period) {}
    [[nodiscard]] int period() const { return m_period; }
    [[nodiscard]] const qint64* segment(qint64 ms) const;
    void setSegment(qint64 ms, qint64 segment) { m_segments.put(ms, segment); }
    // Epoch seconds as the local wall clock reads them: one zone offset added.
    [[nodiscard]] qint64 localSeconds(qint64 seconds) { return seconds + m_offsets.offsetAt(seconds); }

    // The series' symbol as the segment rules look it up, worked out by the run's first bar.
    struct Symbol {
        bool sessionTable = false; // domestic futures and A shares: the fixed session table
        candlegraph::KlineTimeUtil::SymbolSeries series;
        candlegraph::TradeTimeUtil::SymbolSessions sessions;
    };
    std::optional<Symbol> symbol;
    [[nodiscard]] corekit::LocalOffsets& offsets() { return m_offsets; }
    [[nodiscard]] candlegraph::TradeTimeUtil::OpenMemo& opens() { return m_opens; }

private:
    // The last few answers: a grouping walk asks about its group's newest bar and the bar
    // beside it, over and over, and about no bar again once it has passed.
    template <class Key, class Value>
    class Recent {
    public:
        [[nodiscard]] const Value* find(Key key) const
        {
            for (size_t i = 0; i < m_used; ++i)
                if (m_keys[i] == key)
                    return &m_values[i];
            return nullptr;
        }
        void put(Key key, Value value)
        {
            m_keys[m_next] = key;
            m_values[m_next] = value;
            m_next = (m_next + 1) % kSize;
            m_used = std::max(m_used, m_next == 0 ? kSize : m_next);
        }

    private:
        static constexpr size_t kSize = 4;
        std::array<Key, kSize> m_keys{};
        std::array<Value, kSize> m_values{};
        size_t m_next = 0, m_used = 0;
    };

    int m_period;
    Recent<qint64, qint64> m_segments; // bar time in ms -> segment start in s
    corekit::LocalOffsets m_offsets;
    candlegraph::TradeTimeUtil::OpenMemo m_opens;
};

// Epoch seconds as the process's zone reads them on the wall clock (a zone look-up each).
[[nodiscard]] qint64 localSeconds(qint64 seconds);
} // namespace klinesegment

// The market feed's listener of one chart series (a symbol and a chart period): it subscribes
// the series, merges the first answer with the newest history page, appends older pages,
// builds the client-side periods, folds live bars into the newest bar and retries a failed
// newest page. The chart is reached only through the set, add and newest callbacks, each
// answering whether the chart took the data.
class OnKLineSimpleCallback : public QObject, public OnKLineCallback {
    Q_OBJECT
public:
    static constexpr qint64 kNewestTimestamp = std::numeric_limits<qint64>::max();
    static constexpr int kRetryDelayMs = 2000;
    static constexpr int kMaxRetries = 4;
    static constexpr int kHistoryWaitMs = 100;

    using ListCallback =
        std::function<bool(const QString& fullCode, int timeType, qint64 timestamp, const QList<KLineMo>& bars)>;
    using NewestCallback = std::function<bool(const QString& fullCode, int timeType, const KLineMo& bar)>;
    using AliveCallback = std::function<bool()>;
    using QuoteCallback = std::function<void(const QString& fullCode, const QuoteMo& quote)>;
    using Holder = std::shared_ptr<KLineSubscriptionHolderKey>;

    OnKLineSimpleCallback(QString fullCode, AliveCallback isAlive, NewestCallback newest, ListCallback add,
                          ListCallback set, int period, QuoteCallback onAdvancedQuote = {}, QObject* parent = nullptr);
    ~OnKLineSimpleCallback() override;

    [[nodiscard]] const QString& fullCode() const { return m_fullCode; }
    void setFullCode(const QString& code) { m_fullCode = code; }
    [[nodiscard]] int period() const { return m_period; }
    void setPeriod(int period);
    [[nodiscard]] int timeType() const;
    [[nodiscard]] const QString& callbackId() const { return m_callbackId; }
    [[nodiscard]] const QList<KLineMo>& heldBars() const { return m_held; }
    [[nodiscard]] const QList<KLineMo>& segmentBaseBars() const { return m_segmentBase; }
    [[nodiscard]] int retryCount() const { return m_retryCount; }
    [[nodiscard]] bool retryPending() const { return m_retryTimer.isActive(); }
    [[nodiscard]] bool isInvalidated() const { return m_invalidated; }

    // Subscribes the series again; without a holder the stored one stays.
    void getKLine(const Holder& subscriptionHolder = {});
    void invalidate();

    void onFirstKLine(const QString& fullCode, int timeType, const QList<KLineMo>& bars) override;
    void onKLineQuote(const QString& fullCode, int timeType, const KLineMo& bar) override;
    void onGetHistoryFile(const QString& fullCode, int timeType, qint64 timestamp,
                          const QList<KLineUrlMo>& files) override;

    virtual void handleGetHistoryFile(const QString& fullCode, int timeType, qint64 timestamp,
                                      const QList<KLineUrlMo>& files);
    // A live bar newer than the newest held bar.
    virtual void insertCandles(const KLineMo& bar);
    // The segment time in epoch seconds of a time in epoch ms.
    [[nodiscard]] virtual qint64 getSegmentTime(qint64 ms, int period) const;
    // Bar times in epoch seconds.
    [[nodiscard]] virtual bool isSameSegment(int period, qint64 a, qint64 b) const;
    [[nodiscard]] KLineMo mergeSegment(const QList<KLineMo>& groupNewestFirst, int period) const;
    // The grouping walk with this listener's rules.
    [[nodiscard]] QList<KLineMo> groupSegments(const QList<KLineMo>& newestFirst, int period,
                                               const klinesegment::Offer& offer = {}, bool offerLast = false) const;

    [[nodiscard]] static bool isDomesticFuture(const QString& fullCode);
    [[nodiscard]] static bool isSameCode(const QString& a, const QString& b);
    [[nodiscard]] static QStringList getCurYearCodeData(const QString& code);
    [[nodiscard]] static QStringList getLastYearCodeData(const QString& code);
    [[nodiscard]] static QString getLastYearFullCode(const QString& fullCode);

    // The futures-spot pairs of the remote configuration, and whether the user may see the
    // paired series; both replaceable for tests.
    static std::function<QList<StockFuturesMo>()>& pairingProvider();
    static std::function<bool()>& vipOrLiteOrSuperUser();

protected:
    [[nodiscard]] bool accepted() const;
    void trace(const QString& tag, const QString& text, const QString& reason = {}, qint64 bars = -1) const;
    // Called once for every history answer when its handling ended, however it ended.
    virtual void pageHandled(const QString& fullCode, int timeType)
    {
        Q_UNUSED(fullCode);
        Q_UNUSED(timeType);
    }

    // The local wall-clock seconds of a bar time, through the running grouping's memo when
    // there is one.
    [[nodiscard]] qint64 localSecondsOf(qint64 seconds) const;

    bool m_retryEnabled = true;
    QList<KLineMo> m_held; // what the chart holds, newest first

private:
    void failPage(const QString& fullCode, const QString& error, bool fromRemote, bool newest);
    void finishPage(const QString& fullCode, int timeType, qint64 timestamp, QList<KLineMo> pageBars);
    void offerSegmentBase(const QList<KLineMo>& group);
    static void recordError(const QString& text);
    [[nodiscard]] qint64 computeSegmentTime(qint64 ms, int period) const;
    [[nodiscard]] klinesegment::SegmentMemo::Symbol segmentSymbol(int minutes) const;
    [[nodiscard]] KLineMo mergeRun(const KLineMo* newestFirst, qsizetype count, int period) const;

    QString m_fullCode;
    int m_period;
    AliveCallback m_isAlive;
    NewestCallback m_newest;
    ListCallback m_add;
    ListCallback m_set;
    QString m_callbackId;
    int m_retryCount = 0;
    QTimer m_retryTimer;
    bool m_invalidated = false;
    Holder m_holder;
    candlegraph::KlineTimeUtil m_klineTimeUtil;
    std::map<int, std::map<qint64, KLineMo>> m_barsByTime;
    QList<KLineMo> m_segmentBase;
    corekit::BackgroundGuard m_cleanGuard{this};
    mutable klinesegment::SegmentMemo* m_segmentMemo = nullptr; // set only inside a grouping run
};

} // namespace app
