#pragma once

#include "app/chart/chartparams.h"
#include "app/chart/multichartvisualsettingshost.h"
#include "app/chart/pagestate.h"
#include "app/chartdata/indicatorconfigmanager.h"
#include "app/chartdata/klinecorecontroller.h"
#include "app/chartdata/klinedatabridge.h"
#include "app/market/marketdetailconfigmo.h"
#include "app/market/marketrecords.h"
#include "app/market/period.h"
#include "app/market/quotemo.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/model/bomb/bombmo.h"
#include "candlegraph/widget/klinechartwidget.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app::chart {

class KlineInfoWidget;

// One chart pane: a live K-line chart of the symbol and period of the session it sits in,
// fed from the market feed, with the session's period and drawn lines kept per cell. It
// owns the chart controller and the three companions that reach the feed (core controller,
// data bridge, indicator manager); the panel and other owners reach it through a QPointer.
class KLineView : public QWidget, public BaseState, public ChartParamsMixin, public RiseFallColorTarget {
    Q_OBJECT
public:
    static constexpr int kReadoutDelayMs = 10;
    static constexpr int kRestoreLinesDelayMs = 100;
    static constexpr int kDefaultPeriod = 22;
    static constexpr const char* kHolderLabel = "kline";
    static constexpr const char* kFundBombPage = "/activities/2023/6/fundbomb/index.html#/";
    static constexpr const char* kVipPaymentPage = "/vip/payment/index.html";
    static constexpr const char* kIndicatorIntroPage = "/activities/2025/indicator_intro/index.html";

    using MainBodyListener = std::function<void(const KLineMainBodyData& data)>;

    explicit KLineView(QWidget* parent = nullptr);
    ~KLineView() override;

    // --- data feed
    void fetchKLine();
    void refreshSymbol(const MarketCategoryMo& symbol);
    void changedPeriod(int period);
    void setBombData(const candlegraph::BombList& bombs);
    void setTransactionData(const candlegraph::TransactionListDataMo& data);
    void setTransactionList(const candlegraph::BombList& transactions);

    // Called at once when there is a latest value and the chart has bars; one listener per
    // owner, a second registration replaces the first. An owner that goes is dropped.
    void addOnKLineMainBodyDataChangedImmediately(QObject* owner, MainBodyListener listener);
    void removeOnKLineMainBodyDataChanged(QObject* owner);
    void callOnKLineMainBodyDataChanged();

    [[nodiscard]] QString fullCode() const;
    [[nodiscard]] int period() const;
    [[nodiscard]] int precision() const;

    // --- tables
    [[nodiscard]] static QString periodToTimeFormat(int period);
    // The capital-bomb bucket in seconds; 0 where the chart shows no bomb markers.
    [[nodiscard]] static int bombBucketSeconds(int period);
    [[nodiscard]] static bool offersDelta(const QString& fullCode, int period);

    // --- hooks of the core controller (public for the owners' tests)
    void reCreateKlineCallback();
    void updateFssData();
    bool setupOpenCloseTime();
    void setBombExtraData();
    void getDeltaData();
    void onLoadMore(const QString& fullCode, int period, qint64 oldestTime);
    void onLoadMoreStatusChanged(candlegraph::LoadStatusEnum now, candlegraph::LoadStatusEnum before);
    // The member lock follows the user record, not only the set-up.
    void refreshMemberLock();

    // --- indicator commands
    void saveIndicatorParam(const QString& key, const candlegraph::BaseConfigMo& record);
    void onPrimaryIndicatorChanged(const PriIndMo& entry);
    void onSecondaryIndicatorChanged(const PriIndMo& entry);
    void setSecondaryIndicator(bool showBomb);
    void applyIndicatorConfigToController();
    void tapSetting(const PriIndMo& entry);
    void openIndicatorSetting(const QString& name);

    // --- drawing commands
    void onShowDrawLine(bool show);
    void onClearDrawLine();
    void onAddDrawLine(const QString& name);
    void onAiDrawSelected(const QStringList& names);

    // --- display commands
    void onToggleCrossInfoPanel(bool show);
    void applyGlobalCrossInfoPanel(bool show);
    void onChangeRiseFallColorType(int type);
    void applyGlobalRiseFallColorType(int type) override;

    // --- pointer commands
    void applyHoverCrosshair(QPointF position);
    void clearHoverCrosshair();
    void longPressByOrder(std::optional<QPointF> position);

    void notifyPanelFocusChange(int columnIndex, bool focused);

    void dispose() override;

    // --- what owners and tests read
    [[nodiscard]] candlegraph::KLineChartController& chartController() { return *m_chart; }
    [[nodiscard]] candlegraph::KLineChartWidget* chartWidget() const { return m_chartWidget; }
    [[nodiscard]] const std::shared_ptr<candlegraph::KLineConfigMo>& klineConfig() const { return m_config; }
    [[nodiscard]] KLineCoreController* core() const { return m_core.get(); }
    [[nodiscard]] KLineDataBridge* dataBridge() const { return m_dataBridge.get(); }
    [[nodiscard]] IndicatorConfigManager* indicatorManager() const { return m_indicatorManager.get(); }
    [[nodiscard]] const std::shared_ptr<KLineSubscriptionHolderKey>& holderKey() const { return m_holderKey; }
    [[nodiscard]] const KLineDataBridge::HasMoreMap& loadMoreStatusMap() const { return m_hasMore; }
    [[nodiscard]] const std::optional<QuoteMo>& lastQuote() const { return m_lastQuote; }
    [[nodiscard]] const std::optional<StockFuturesMo>& fssPair() const { return m_fssPair; }
    [[nodiscard]] const std::optional<BETimeMo>& beTime() const { return m_beTime; }
    [[nodiscard]] const std::optional<KLineMainBodyData>& mainBodyData() const { return m_mainBody; }
    [[nodiscard]] int mainBodyListenerCount() const;
    [[nodiscard]] QString lpCallbackKey() const { return m_lpKey; }
    [[nodiscard]] QString fssCallbackKey() const { return m_fssKey; }
    [[nodiscard]] bool isPaneVisible() const { return m_visible; }
    void setPaneVisible(bool visible) { m_visible = visible; }
    // The session's record, or the view's own default one without a session.
    [[nodiscard]] ChartConfigMo& configRecord();
    [[nodiscard]] ChartSession* session() const;
    [[nodiscard]] KlineInfoWidget* infoWindow() const;
    // Repaints of the chart body the view asked for (commands, the server clock).
    [[nodiscard]] int bodyRepaintRequests() const { return m_bodyRepaints; }

private:
    class ChartAdapter;

    void initCore();
    void initIndicatorManager();
    void initDataBridge();
    void initData();
    void build();
    [[nodiscard]] int initialPeriodFromSession() const;
    [[nodiscard]] ordered_json loadDrawLinesMapFromStore() const;
    void saveDrawLinesMapToStore(const ordered_json& map) const;
    void persistSessionPeriod(int period);
    void persistSessionChartConfig();
    void applyRiseFallColorType(int type);
    void repaintBody();
    void rebuildView();
    void openWebPage(const QString& id, const QString& path) const;
    void requestHistory(const QString& fullCode, int period, qint64 before) const;

    std::shared_ptr<KLineSubscriptionHolderKey> m_holderKey;
    std::shared_ptr<candlegraph::KLineConfigMo> m_config;
    // Deleted explicitly after the chart widget that is bound to it.
    candlegraph::KLineChartController* m_chart = nullptr;
    std::unique_ptr<CandleChartPort> m_port;
    std::unique_ptr<ChartAdapter> m_adapter;
    QPointer<candlegraph::KLineChartWidget> m_chartWidget;
    std::unique_ptr<KLineCoreController> m_core;
    std::unique_ptr<IndicatorConfigManager> m_indicatorManager;
    std::unique_ptr<KLineDataBridge> m_dataBridge;
    KLineDataBridge::HasMoreMap m_hasMore = std::make_shared<QHash<QString, bool>>();
    QString m_lpKey;
    QString m_fssKey;
    ChartConfigMo m_ownConfig;
    std::optional<BETimeMo> m_beTime;
    std::optional<QuoteMo> m_lastQuote;
    std::optional<StockFuturesMo> m_fssPair;
    std::optional<KLineMainBodyData> m_mainBody;
    std::vector<std::pair<QPointer<QObject>, MainBodyListener>> m_mainBodyListeners;
    // The previous contract's key and the oldest bar's time it was asked before.
    std::optional<std::pair<QString, qint64>> m_lastPreviousContractRequest;
    bool m_visible = true;
    bool m_timeListenerAdded = false;
    int m_bodyRepaints = 0;
};

// The chart-view state is the view itself.
using KLineViewState = KLineView;

// A handle that outlives the view it names: owners keep it, the view behind it may come and
// go. The colour host reaches the view through it.
class KLineViewKey : public QObject, public RiseFallColorTarget {
public:
    explicit KLineViewKey(QObject* parent = nullptr) : QObject(parent) {}
    [[nodiscard]] KLineView* currentState() const { return m_view.data(); }
    void setCurrentState(KLineView* view) { m_view = view; }
    void applyGlobalRiseFallColorType(int type) override
    {
        if (m_view)
            m_view->applyGlobalRiseFallColorType(type);
    }

private:
    QPointer<KLineView> m_view;
};

} // namespace app::chart
