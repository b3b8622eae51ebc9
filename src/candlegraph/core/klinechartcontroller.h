#pragma once

#include "candlegraph/core/algorithmtable.h"
#include "candlegraph/core/klinechartview.h"
#include "candlegraph/enum/chartenums.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/model/klineconfigmo.h"

#include <QObject>
#include <QDateTime>
#include <QPointer>

#include <optional>

#include <memory>
#include <utility>
#include <vector>

class QVariantAnimation;

namespace candlegraph {

class AbsAlgorithm;
namespace builtin {
struct RsiTail;
struct AvgTail;
}
class StyleHolder;
struct ConfigHolder;

// The records setupIndicatorConfig may replace; an empty one leaves its holder field alone.
struct IndicatorConfigSet {
    std::shared_ptr<MaConfigMo> maConfig;
    std::shared_ptr<BollConfigMo> bollConfig;
    std::shared_ptr<SmcConfigMo> smcConfig;
    std::shared_ptr<FbrConfigMo> fbrConfig;
    std::shared_ptr<AstConfigMo> astConfig;
    std::shared_ptr<PinBarConfigMo> pinBarConfig;
    std::shared_ptr<VpConfigMo> vpConfig;
    std::shared_ptr<PglConfigMo> pglConfig;
    std::shared_ptr<EpiConfigMo> epiConfig;
    std::shared_ptr<MacdConfigMo> macdConfig;
    std::shared_ptr<KdjConfigMo> kdjConfig;
    std::shared_ptr<RsiConfigMo> rsiConfig;
    std::shared_ptr<AtrConfigMo> atrConfig;
    std::shared_ptr<AiTrendConfigMo> aiTrendConfig;
    std::shared_ptr<AiFibonacciConfigMo> aiFibonacciConfig;
    std::shared_ptr<AiVpcConfigMo> aiVpcConfig;
};

// The one object through which the app drives a chart: the market feed hands it pages and
// live bars (newest first), the chart screens register their callbacks and apply the chart's
// configuration. It keeps the chart's state in its data holder and asks the bound element
// to repaint; it draws nothing itself.
class KLineChartController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kAstKey = "银弹";
    static constexpr const char* kFssKey = "期现价差";
    static constexpr int kTwinkleMs = 1500;
    static constexpr int kBulletDelayMs = 500;

    explicit KLineChartController(QObject* parent = nullptr);
    ~KLineChartController() override;

    [[nodiscard]] DataHolder& dataHolder() { return *m_dataHolder; }
    [[nodiscard]] const DataHolder& dataHolder() const { return *m_dataHolder; }
    [[nodiscard]] StyleHolder& styleHolder() { return *m_dataHolder->styleHolder; }
    [[nodiscard]] ConfigHolder& configHolder() { return *m_dataHolder->configHolder; }
    [[nodiscard]] const std::shared_ptr<KLineConfigMo>& kLineConfig() const { return m_kLineConfig; }
    // The bound element, or none (never bound, disposed, or gone).
    [[nodiscard]] KLineChartView* state() const;
    [[nodiscard]] QVariantAnimation* twinkleController() const;
    [[nodiscard]] bool hasLoadedMore() const { return m_hasLoadedMore; }

    // The long-lived computations, in this order: "银弹", then "期现价差".
    [[nodiscard]] const std::vector<std::pair<QString, std::unique_ptr<AbsAlgorithm>>>& algorithms() const
    {
        return m_algorithms;
    }
    [[nodiscard]] AbsAlgorithm* algorithm(const QString& key) const;
    // Puts another long-lived computation in a key's place (tests fake the supertrend).
    void replaceAlgorithm(const QString& key, std::unique_ptr<AbsAlgorithm> algorithm);
    // What each pipeline step builds; a test may swap entries.
    [[nodiscard]] AlgorithmTable& algorithmTable() { return m_algorithmTable; }

    // The gesture handler registers itself when it starts and leaves with nullptr.
    void setGestureHandler(KLineGestureLink* handler) { m_gestureHandler = handler; }
    [[nodiscard]] KLineGestureLink* gestureHandlerState() const { return m_gestureHandler; }

    void bind(KLineChartView* view);
    void dispose();

    void rebuild();
    void rebuildKline();
    void rebuildBombPanel();
    void updateBombPanel();

    // Replaces every bar; always true.
    bool setData(const CandleList& list, bool isResetScroll = true);
    // The same, taking the list over (the caller gives up a list it built for the chart).
    bool setData(CandleList&& list, bool isResetScroll = true);
    // Appends an older page; false when no older page was expected.
    bool addData(const CandleList& page);
    // One live bar; false when there are no bars yet.
    bool addOrUpdate(const CandlePtr& candle);
    // Empties the bars, the LP and FSS series and the drawn lines (nothing on an empty chart).
    void clearData();
    // The shown bars themselves (not a copy), newest first.
    [[nodiscard]] const CandleList& getData() const { return m_dataHolder->candles; }
    // The oldest shown bar, or none.
    [[nodiscard]] CandlePtr getLastCandle() const;

    void loading();
    void changeLoadMoreStatus(LoadStatusEnum status);
    void stopScroll();
    void resetScrollAndScaleStatus();

    [[nodiscard]] QString fullCode() const { return m_dataHolder->fullCode; }
    [[nodiscard]] QString exchange() const { return m_dataHolder->exchange(); }

    // The paired series of the spread pane, newest first: replaced, an older page (false when
    // no older page was expected), one live bar (false before the series). Each lets the kept
    // spread computation catch up.
    bool setDataFss(const CandleList& list);
    bool addDataFss(const CandleList& page);
    bool addOrUpdateFss(const CandlePtr& candle);
    // The chart asks for the delta alerts now.
    void fetchDelta();

    // Brings every selected indicator up to date on the shown bars, in a fixed order, then
    // repaints. A same-time live bar (isUpdateData) skips the structure computations.
    void computeData(bool isAddData = false, bool isUpdateData = false, bool execPlayback = false);
    // Applies a chart configuration to the holders; the selection lists are taken over, not
    // copied, and sorted in place.
    void setupConfig(const std::shared_ptr<KLineConfigMo>& config);
    // Lets the bound element apply a new configuration, then recomputes and repaints.
    void changeConfig(const std::shared_ptr<KLineConfigMo>& config);
    // Replaces the given records; recomputes nothing (the caller runs computeData).
    void setupIndicatorConfig(const IndicatorConfigSet& configs);

    // The one step of an overlay; after a removal it clears what that step clears.
    void handleMainCompute(const AbsMainIndicatorEnum* indicator);
    void addMainIndicator(const AbsMainIndicatorEnum* indicator);
    void removeMainIndicator(const AbsMainIndicatorEnum* indicator);
    void addSecondaryIndicator(const AbsSecondaryIndicatorEnum* indicator);
    // The pane goes; its results stay on the bars.
    void removeSecondaryIndicator(const AbsSecondaryIndicatorEnum* indicator);

    // Start of the bar of `seconds` that holds the local time, epoch s.
    [[nodiscard]] static qint64 calculateStartTime(const QDateTime& local, int seconds);

    // Capital bomb: the bomb records (attached to bars), the transaction reply (false and
    // nothing stored when its threshold table is not a JSON object), the transactions alone.
    void setBombData(const BombList& bombs);
    bool setTransactionData(const TransactionListDataMo& data);
    void setTransactionList(const BombList& transactions);
    // The second price series of the supertrend overlay; always true.
    bool setDataLp(const CandleList& list);
    void showAiDraw(bool show);

    // Drawn lines. Picking a tool finishes pending drawing and starts a line of that kind in
    // edit state; the gestures place its anchors.
    void addDrawLine(DrawLineEnum kind);
    // Removes that very record (not an equal one) and leaves drawing mode.
    void removeDrawLine(const std::shared_ptr<DrawLineMo>& line);
    void showDrawLine(bool show);
    // Drops the lines that never got all their anchors and finishes the others.
    void clearDrawLinesNoComplete();
    void clearDrawLinesAndAi();

    // The crosshair one bar slot newer or older; nothing without a crosshair.
    void longPressNextCandle();
    void longPressPrevCandle();
    void removeLongPressStatus();
    void removeViewTimeshareStatus();
    void setMainChartType(MainChartTypeEnum type);
    void setYesterdayPrice(double price);
    // Note the order: the session's close comes first.
    void setupOpenCloseTime(const std::optional<QString>& close, const std::optional<QString>& open, int dayCount);
    void startPointTwinkleAnim();
    void stopPointTwinkleAnim();
    [[nodiscard]] bool isTwinkleRunning() const;
    void execBulletUpAnim();
    void execBulletDownAnim();
    // Time-point markers: kept; nothing makes markers of them yet.
    void setCalendarList(const std::vector<CalendarMo>& list);
    void setWhaleList(const std::vector<WhaleMo>& list);

    void setOnRenderCallback(DataHolder::VoidCallback cb) { m_dataHolder->onRender = std::move(cb); }
    void setOnCourseClickCallback(DataHolder::VoidCallback cb) { m_dataHolder->onCourseClick = std::move(cb); }
    void setOnMouseHoverExitCallback(DataHolder::VoidCallback cb) { m_dataHolder->onMouseHoverExit = std::move(cb); }
    void setOnMouseHoverVerUpdateCallback(DataHolder::LongPressCallback cb)
    {
        m_dataHolder->onMouseHoverVerUpdate = std::move(cb);
    }
    void setOnViewTimesharCallback(DataHolder::LongPressCallback cb) { m_dataHolder->onViewTimeshar = std::move(cb); }
    void setOnBombIntroduceCallback(DataHolder::VoidCallback cb) { m_dataHolder->onBombIntroduce = std::move(cb); }
    void setOnBombTriggerCallback(DataHolder::BombCallback cb) { m_dataHolder->onBombTrigger = std::move(cb); }
    void setOnDrawLineUpdateCallback(DataHolder::VoidCallback cb) { m_dataHolder->onDrawLineUpdate = std::move(cb); }
    void setOnIndicatorSettingCallback(DataHolder::IndicatorSettingCallback cb)
    {
        m_dataHolder->onIndicatorSetting = std::move(cb);
    }
    void setOnLoadMoreStatusChangedCallback(DataHolder::LoadMoreStatusCallback cb)
    {
        m_dataHolder->onLoadMoreStatusChanged = std::move(cb);
    }
    void setOnBombHelpCallback(DataHolder::VoidCallback cb) { m_dataHolder->onBombHelp = std::move(cb); }
    void setOnLoadMoreCallback(DataHolder::LoadMoreCallback cb) { m_dataHolder->onLoadMore = std::move(cb); }
    // Fired by the locked futures-spot pane.
    void setOnOpenVipCallback(DataHolder::VoidCallback cb) { m_dataHolder->onOpenVip = std::move(cb); }

private:
    // After the bars are in: scroll, load status, computations, the first frame asked for.
    void showNewBars(bool isResetScroll);
    void computeDelta();
    // Builds the step's computation from the table: reset first when asked, calculate when
    // `run` holds.
    // What changed since the last run: nothing known, the newest bar in place, one new bar.
    enum class Tick { none, updated, appended };
    void runStep(const QString& step, bool resetFirst, bool run, Tick tick = Tick::none);
    // Starts the selected pattern scripts' runs for a full pass (computeData).
    void startPatternRuns();
    void computeAst(bool isAddData);
    void computeFss();
    void computeMacd(bool newestOnly = false);
    void computeKdj(bool newestOnly = false);
    void computeRsi(bool newestOnly = false);
    void computeAvg(bool newestOnly = false);
    void computeBomb();
    void computeTransactionAmount();
    void computeTransaction();
    void moveCrosshair(double dx);
    [[nodiscard]] bool mainSelected(const AbsMainIndicatorEnum* e) const;
    [[nodiscard]] bool secondarySelected(const AbsSecondaryIndicatorEnum* e) const;
    [[nodiscard]] bool aiSelected(AiDrawEnum kind) const;

    const std::unique_ptr<DataHolder> m_dataHolder;
    std::shared_ptr<KLineConfigMo> m_kLineConfig = std::make_shared<KLineConfigMo>();
    KLineChartView* m_view = nullptr;
    QPointer<QObject> m_viewObject;
    KLineGestureLink* m_gestureHandler = nullptr;
    QPointer<QVariantAnimation> m_twinkle;
    bool m_hasLoadedMore = false;
    std::vector<std::pair<QString, std::unique_ptr<AbsAlgorithm>>> m_algorithms;
    std::unique_ptr<builtin::RsiTail> m_rsiTail; // Wilder's averages at the newest bars, for live ticks
    std::unique_ptr<builtin::AvgTail> m_avgTail; // the session's sums before the newest bar, for live ticks
    AlgorithmTable m_algorithmTable = AlgorithmTable::standard();
    bool m_twinkleRepeat = false;
};

} // namespace candlegraph
