#pragma once

#include "candlegraph/core/klinechartview.h"
#include "candlegraph/enum/chartenums.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/model/klineconfigmo.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class QVariantAnimation;

namespace candlegraph {

class AbsAlgorithm;
class StyleHolder;
struct ConfigHolder;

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
    // Puts another computation in a kept one's place (tests hand in recorders).
    void setAlgorithm(const QString& key, std::unique_ptr<AbsAlgorithm> algorithm);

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
    // The supertrend's second series, newest first: replaced, and the supertrend rerun.
    void setDataLp(const CandleList& list);
    // The chart asks for the delta alerts now.
    void fetchDelta();

    // Brings every selected indicator up to date on the shown bars, in a fixed order, then
    // repaints. A same-time live bar (isUpdateData) skips the structure computations.
    void computeData(bool isAddData = false, bool isUpdateData = false, bool execPlayback = false);
    // Applies a chart configuration to the holders; the selection lists are taken over, not
    // copied, and sorted in place.
    void setupConfig(const std::shared_ptr<KLineConfigMo>& config);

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
    void indexByTime(const CandleList& list);
    void computeDelta();
    void computeAst(bool isAddData);

    const std::unique_ptr<DataHolder> m_dataHolder;
    std::shared_ptr<KLineConfigMo> m_kLineConfig = std::make_shared<KLineConfigMo>();
    KLineChartView* m_view = nullptr;
    QPointer<QObject> m_viewObject;
    KLineGestureLink* m_gestureHandler = nullptr;
    QPointer<QVariantAnimation> m_twinkle;
    bool m_hasLoadedMore = false;
    std::vector<std::pair<QString, std::unique_ptr<AbsAlgorithm>>> m_algorithms;
};

} // namespace candlegraph
