#pragma once

#include "candlegraph/enum/chartenums.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/gesture/gestureevents.h"
#include "candlegraph/holder/doublenotifier.h"
#include "candlegraph/model/bomb/bombmo.h"
#include "candlegraph/model/candle/candlemo.h"
#include "candlegraph/model/drawlinemo.h"
#include "candlegraph/model/klineconfigmo.h"

#include "corekit/debouncer.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace candlegraph {

struct ConfigHolder;
struct PatternMemo;
struct PatternRows;
class KLineChartController;
class KlineTimeUtil;
struct ResourceHolder;
class StyleHolder;
class TopHolder;
class TradeTimeUtil;

enum class Orientation { portrait, landscape };

// The state of one chart: its bars, selections and callbacks, the visible window, scroll and
// zoom, the crosshair, the load-more state and what the computations leave for the panes.
// Everything runs on the UI thread; nothing here is locked.
class DataHolder {
public:
    static constexpr int kLoadMoreGuardMs = 5000;
    static constexpr double kMaxScaleX = 4.0;

    using VoidCallback = std::function<void()>;
    using LoadMoreCallback = std::function<void(const QString& fullCode, int period, qint64 oldestTime)>;
    using LoadMoreStatusCallback = std::function<void(LoadStatusEnum now, LoadStatusEnum before)>;
    using IndicatorSettingCallback = std::function<void(const QString& name)>;
    using LongPressCallback = std::function<void(const LongPressDataMo& data)>;
    using BombCallback = std::function<void(const BombMo& bomb)>;
    using ClickCallback = std::function<void(const PathRectMo& region, const TapEvent& event)>;

    explicit DataHolder(KLineChartController* controller = nullptr);
    ~DataHolder();
    DataHolder(const DataHolder&) = delete;
    DataHolder& operator=(const DataHolder&) = delete;

    KLineChartController* const controller;
    // Where trading days open; the process-wide table unless a test gives its own.
    TradeTimeUtil* tradeTimeUtil;

    // Symbol, period and formatting.
    QString fullCode;
    int period = 0; // changed through setPeriod
    int precision = 2;
    QString timeFormat = QStringLiteral("MM-dd HH:mm");
    bool isRedRise = true;

    // Selections (shared with the applied configuration) and callbacks.
    std::shared_ptr<MainIndicatorList> mainIndicators = std::make_shared<MainIndicatorList>();
    std::shared_ptr<SecondaryIndicatorList> secondaryIndicators = std::make_shared<SecondaryIndicatorList>();
    std::shared_ptr<AiDrawList> aiDraws = std::make_shared<AiDrawList>();
    LoadMoreCallback onLoadMore;
    LoadMoreStatusCallback onLoadMoreStatusChanged;
    IndicatorSettingCallback onIndicatorSetting;
    LongPressCallback onMouseHoverVerUpdate;
    VoidCallback onMouseHoverExit;
    VoidCallback onRender;
    VoidCallback onBombIntroduce;
    VoidCallback onOpenVip;
    LongPressCallback onViewTimeshar;
    BombCallback onBombTrigger;
    VoidCallback onBombHelp;
    VoidCallback onDrawLineUpdate;
    VoidCallback onCourseClick;

    // Series, newest first. `candles` are the shown bars; `allCandles` holds every bar only
    // while the two differ (today's time line drops the bars of earlier trading days) and is
    // empty otherwise: a long history is held once. Read every bar through allBars().
    CandleList allCandles;
    CandleList candles;
    [[nodiscard]] const CandleList& allBars() const { return allCandles.empty() ? candles : allCandles; }
    // The shown bars become `list`, with no second list. Inside a ComputePass the closes column
    // of the pass is taken in the same walk (each bar of a long history is reached once).
    void setBars(const CandleList& list);
    // The same, taking `list` over: no bar is shared a second time.
    void setBars(CandleList&& list);
    // Before `candles` loses bars that `allCandles` should keep: the full list is split off.
    void keepAllBars();
    // The bars a setBars replaced are let go of once the frame that shows the new ones is
    // painted (the painter calls this), else with the next replacement or the holder: let go
    // of beside the new bars' computations and their frame, a long history's frees slowed
    // those through the shared allocator and memory (a symbol switch took a third longer
    // than a first load).
    void releaseReplacedBars();

    // While one lives, the shown bars do not change: the computations of the pass share one
    // column of their closes (oldest first) instead of each reading every bar again.
    class ComputePass {
    public:
        explicit ComputePass(DataHolder& h) : m_h(h), m_outer(h.m_inPass) { h.m_inPass = true; }
        ~ComputePass()
        {
            m_h.m_inPass = m_outer;
            if (!m_outer) {
                m_h.writeResultLines();
                m_h.m_passCloses.reset();
                m_h.m_closesToRead.reset();
            }
        }
        ComputePass(const ComputePass&) = delete;
        ComputePass& operator=(const ComputePass&) = delete;

    private:
        DataHolder& m_h;
        bool m_outer;
    };
    // The shown bars' closes, oldest first: the pass's column inside a ComputePass, read
    // afresh outside one. Inside a pass that took its list over, the column is read as the
    // result lines go on the bars: it is for the lines' fills (putResultLines), which find it
    // read up to their block.
    [[nodiscard]] std::shared_ptr<const std::vector<double>> closesOldestFirst();
    // A full run's lines over the shown bars (oldest first), worked out block by block as
    // they are put on the bars: fill(j0, j1, out) writes the values of bars j0..j1-1 of each
    // line k into out[k][j - j0]; blocks come in rising order, none before `from`.
    using LineFill = std::function<void(size_t j0, size_t j1, double* const* out)>;
    using LineSlot = double CandleMo::*;
    // Inside a ComputePass the lines wait and go on the bars together when the pass ends
    // (computeData does it before it asks for the frame): a long history's bars are far apart
    // in memory, and one visit a bar for every line costs a fraction of one walk a line.
    // Outside one they go on the bars at once. Up to kMaxLines lines a run.
    static constexpr size_t kMaxLines = 8;
    // A fill that carries a state from block to block (a recursion) sees its blocks one after
    // another; one whose every block stands alone may be given blocks out of order and from
    // several threads at once, each with its own `out`.
    enum class Blocks { inOrder, standAlone };
    void putResultLines(std::vector<LineSlot> lineSlots, size_t from, LineFill fill, Blocks blocks = Blocks::inOrder);
    // From this many bars the walk that puts the lines on is shared out with the thread pool:
    // one thread reaches a long history's bars at a fraction of what the memory can give.
    static constexpr size_t kShareWalkFrom = 32768;
    size_t shareWalkFrom = kShareWalkFrom;
    // Puts every run's lines waiting so far on the bars, in the order they came.
    void writeResultLines();
    CandleList lpCandles;
    CandleList fssCandles;
    // The chart's bar of `time` (of every trading day), or null; found by its place in time.
    [[nodiscard]] CandlePtr candleAt(qint64 time) const
    {
        return candleAtTime(allBars(), time);
    }
    // The paired series' bar of `time`, or null.
    [[nodiscard]] CandlePtr fssCandleAt(qint64 time) const { return candleAtTime(fssCandles, time); }
    // The last run of each pattern script (by script text): a live tick that leaves the
    // completed bars as they were reuses its marks and its converted bars.
    std::map<QString, std::shared_ptr<PatternMemo>> patternMemos;
    // The pattern scripts' input rows of the last completed bars: converted once for all
    // the scripts of the chart.
    std::shared_ptr<PatternRows> patternRows;

    // Window and geometry.
    double totalWidth = 0;
    double chartWidth = 0;
    double chartHeight = 0;
    int visibleCount = 0;
    int startIndex = 0;
    int klineStartIndex = 0;
    Orientation orientation = Orientation::portrait;
    double devicePixelRatio = 1.0;
    double mainBodyLeft = 0;
    double mainBodyTop = 0;
    QSizeF mainBodySize;

    // Scroll and zoom.
    double scrollX = 0;
    double scrollRemainder = 0;
    double pendingScroll = 0;
    double klineMaxOffset = 100;
    double scaleX = 1;
    double minScaleX = 0.5;
    QPointF scaleFocalPoint;
    double scaleBeginX = 1;
    double scaleLastFactor = 1.0;

    // Crosshair, hover and drawing; (-1, -1) is no point.
    QPointF longPressOffset{-1, -1};
    QPointF hoverOffset{-1, -1};
    CandlePtr longPressCandle;
    std::optional<double> crossValue;
    bool isViewTimeshare = false;
    std::vector<std::shared_ptr<DrawLineMo>> drawLines;
    bool isDrawMode = false;
    bool isShowDrawBoard = false;
    // Where the drawing board was dragged to; until then it takes a spot clear of the legends.
    std::optional<QPointF> drawBoardOffset;
    // The pointer the chart was last used with: a new line waits for a mouse click to place
    // its first anchor, while for a finger it starts on the middle bar to be dragged.
    PointerKind lastPointerKind = PointerKind::mouse;
    std::vector<std::pair<std::shared_ptr<PathRectMo>, ClickCallback>> clickRegions;
    // The indicator legends of the last frame, in the chart view's coordinates.
    std::vector<QRectF> legendRects;

    // Painting bookkeeping.
    double translateX = 0;
    double translateY = 0;
    int canvasSaveCount = 0;
    double mainHighest = 0.0;
    double mainLowest = 0.0;
    double maxHigh = 0.0;
    int maxHighIndex = 0;
    double minLow = 0.0;
    int minLowIndex = 0;
    bool isIndicatorHeaderExpand = true;
    // The newest point's twinkle on today's time line: halo opacity and point opacity.
    double twinkleHaloValue = 0.3;
    double twinkleValue = 1.0;

    // Load-more and trading session.
    LoadStatusEnum loadMoreStatus = LoadStatusEnum::idle;
    int loadMoreGuardMs = kLoadMoreGuardMs;
    std::optional<QString> openTime;
    std::optional<QString> closeTime;
    int dayCandleCount = 0;
    int todayOpenIndex = 0;
    double yesterdayPrice = 0.0;

    // Capital bomb and transactions.
    BombList bombs;
    BombList transactions;
    std::map<qint64, BombList> transactionsByBar;
    std::optional<BombThresholdConfigMo> bombThresholdConfig;
    qint64 currentThreshold = 0;
    bool bombEnabled = false;
    int bombPeriodSeconds = 0;
    bool specialChartLocked = false;
    QString bombLockKey;
    DoubleNotifier bombLockOpacity{0.0};
    corekit::Debouncer bombGifDebouncer{std::chrono::milliseconds(1000)};
    BombPtr lastTriggeredBomb;
    bool bombPanelOpen = false;
    CandlePtr bombPanelCandle;
    double bombPanelX = 0.0;

    // Time-point markers; nothing fills them yet.
    std::map<qint64, TimePointMo> timePointByTime;
    std::vector<CalendarMo> calendarList;
    std::vector<WhaleMo> whaleList;

    // What the indicator computations leave for the panes.
    CandleMap smcSwingOrderBlocks;
    CandleMap smcInternalOrderBlocks;
    CandleMap smcStructureBreaks;
    CandleMap fbrSwingOrderBlocks;
    CandleMap fbrInternalOrderBlocks;
    std::shared_ptr<AstMo> newestBullet;
    CandleMap astObData;
    std::shared_ptr<VpMo> vpData = std::make_shared<VpMo>();
    std::vector<std::shared_ptr<DeltaItemMo>> deltaItems;
    std::map<qint64, std::shared_ptr<DeltaItemMo>> deltaItemByTime;
    qint64 deltaFetchTime = 0;
    bool isDeltaRequested = false;
    // Changes with every delta request sent and every clearing: a reply meant for an older
    // state is dropped.
    quint64 deltaRequestSeq = 0;
    std::vector<int> aiTrendHighIndexes;
    std::vector<int> aiTrendLowIndexes;
    std::vector<double> aiVpcLevels;
    std::map<int, double> aiFibonacciLevels;

    // Support and resistance, set by the chart screen.
    std::vector<double> resistanceLevels;
    std::vector<double> supportLevels;
    bool isShowResistanceSupport = false;

    // Owned holders and utilities.
    const std::unique_ptr<StyleHolder> styleHolder;
    const std::unique_ptr<ResourceHolder> resourceHolder;
    const std::unique_ptr<ConfigHolder> configHolder;
    const std::unique_ptr<TopHolder> topHolder;
    const std::unique_ptr<KlineTimeUtil> klineTimeUtil;

    // Derived values.
    [[nodiscard]] bool isTodayTimeLine() const;
    // One bar slot: the candle width and half a pixel of gap on each side (no gap on today's
    // time line).
    [[nodiscard]] double candleRange() const;
    [[nodiscard]] double candleRangeHalf() const { return candleRange() / 2; }
    [[nodiscard]] int klineDrawCount() const;
    [[nodiscard]] int klineEndIndex() const { return klineStartIndex + klineDrawCount(); }
    [[nodiscard]] QString code() const;
    [[nodiscard]] QString exchange() const;
    [[nodiscard]] bool isLongPressIng() const { return longPressOffset.x() >= 0 || longPressOffset.y() >= 0; }
    [[nodiscard]] bool isHoverIng() const { return hoverOffset.x() >= 0 && hoverOffset.y() >= 0; }

    // Slot geometry: slot 0 is the rightmost.
    [[nodiscard]] double screenIndexToPhysicalLocX(int screenIndex) const;
    [[nodiscard]] int physicalLocXToScreenIndex(double x) const;
    [[nodiscard]] int physicalLocXToIndex(double x) const { return physicalLocXToScreenIndex(x) + startIndex; }
    // The whole slots that fit the bar area (the pane stack sets it each frame).
    void updateVisibleCount();

    // Scroll: a positive dx moves the bars right and brings older ones in.
    [[nodiscard]] double klineMaxScroll() const;
    [[nodiscard]] double computeKlineMinScroll() const;
    void scroll(double dx);
    void checkScrollAndComputeOffset();
    void scrollReset();

    // Zoom within [minScaleX, 4.0] about the bar under the focus.
    void scaleBegin(QPointF focal);
    void scaleUpdate(double factor);
    void scaleEnd();
    void scaleMouseUpdate(QPointF focal, double factor);
    void scaleReset();

    // Today's time line.
    void computeScaleIfTodayTimeLine();
    void handleTodayTimeLineStatus();
    // Note the order: the session's close comes first.
    void setupOpenCloseTime(const std::optional<QString>& close, const std::optional<QString>& open, int dayCount);

    void setPeriod(int code);

    // Load more.
    void callbackLoadMore();
    void callbackLoadMoreForDraw();
    void changeLoadMoreStatus(LoadStatusEnum status);
    [[nodiscard]] const QTimer& loadMoreTimer() const { return m_loadMoreTimer; }

    void canvasSave(QPainter& painter);
    void canvasRestore(QPainter& painter);

    [[nodiscard]] std::shared_ptr<DrawLineMo> findDrawEditLine() const;
    // The capital-bomb threshold of a local clock hour, or 0.
    [[nodiscard]] qint64 computeTargetThreshold(int hour) const;

private:
    void applyScale(double newScale);
    void rebuildChart();

    QTimer m_loadMoreTimer;
    void notePassBars();

    bool m_inPass = false;
    CandleList m_replacedAll, m_replaced; // what the last setBars replaced, until a frame is painted
    void replaceBars();
    std::shared_ptr<const std::vector<double>> m_passCloses;
    // The pass's column while it is still being read (oldest first, up to its size): the
    // result lines read it block by block as they go on the bars.
    std::shared_ptr<std::vector<double>> m_closesToRead;
    // Reads the column on to bar upTo (oldest first).
    void readCloses(size_t upTo);
    // The runs waiting to be put on the bars, and the shown list they were taken for.
    struct ResultLines {
        std::vector<LineSlot> lineSlots;
        size_t from = 0;
        LineFill fill;
        Blocks blocks = Blocks::inOrder;
    };
    // A long history's walk shared out with the thread pool; false when it stays on this thread.
    bool writeResultLinesShared(const std::vector<ResultLines>& runs);
    std::vector<ResultLines> m_lines;
    // One block of every waiting run's lines, made room for as the runs come.
    std::vector<double> m_lineBuffer;
    std::vector<double*> m_lineOut;
    size_t m_linesBars = 0;
    const CandleMo* m_linesFront = nullptr;
    const CandleMo* m_linesBack = nullptr;
    // The ends of the list the column was read from.
    const CandleMo* m_passFront = nullptr;
    const CandleMo* m_passBack = nullptr;
};

} // namespace candlegraph
