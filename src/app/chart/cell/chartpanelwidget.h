#pragma once

#include "app/chart/cell/chartpanelheader.h"
#include "app/chart/multichartvisualsettingshost.h"
#include "app/chart/toolbar/charttoolbar.h"
#include "app/chart/view/klineview.h"
#include "app/chartdata/chartsession.h"
#include "app/market/marketdatamo.h"
#include "candlegraph/model/bomb/bombmo.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace app::chart {

class KLineHoverRegion;
class PanelBombFeed;
class PanelBombSink;

// One chart cell: it loads the cell's chart session (its own column scope, or the global
// "default" one), publishes it through a ChartSessionScope and shows under it the quote
// header, the tool bar row, a divider and one KLineView, which it keeps told of focus,
// pointer hover and the tool bar's choices.
class ChartPanelWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFallbackSymbol = "XAUUSD.GOODS";
    static constexpr int kSymbolStoreWaitMs = 100;

    struct Args {
        QString symbol;
        QString sessionId = QString::fromLatin1(ChartSession::kDefaultSessionId);
        int columnIndex = 0;
        bool isFocused = false;
        std::function<void()> onEnterDetail;
        std::function<void()> onSymbolTap;
        std::function<void()> onFocus;
        bool isSingle = false;
        bool hideHeader = false;
        bool hideToolBar = false;
        // Keys of an owner that reaches the view and the bar itself; none: the panel's own.
        QPointer<KLineViewKey> klineViewKey;
        QPointer<ChartToolBarKey> toolBarKey;
        std::function<void()> onSessionReady;
        std::function<void()> onChartConfigChanged;
        std::function<void()> onHostRequestRebuild;
        QPointer<MultiChartVisualSettingsHost> visualSettingsHost;
    };

    explicit ChartPanelWidget(Args args, QWidget* parent = nullptr);
    ~ChartPanelWidget() override;

    // Loads the session; done runs when this run ended (applied or superseded).
    void loadSession(std::function<void()> done = {});
    void changeSymbol(const QString& symbol);
    void refreshSymbol();
    // The owner rebuilt the cell with new arguments.
    void setArguments(Args next);
    // What the visual-settings host may call when the user comes back from the detail page.
    void reloadSessionAfterDetailReturn();
    // The cell's tool bar, for an owner that places it itself (the single chart hides the
    // panel's own row); the tool bar key follows the newest one.
    ChartToolBar* buildChartToolBar(QWidget* parent);

    [[nodiscard]] const std::shared_ptr<ChartSession>& session() const { return m_session; }
    [[nodiscard]] ChartConfigMo& panelConfig() { return m_session->config; }
    [[nodiscard]] const std::optional<MarketCategoryMo>& marketCategory() const { return m_marketCategory; }
    [[nodiscard]] bool sessionReady() const { return m_sessionReady; }
    [[nodiscard]] bool showsLoadingCover() const { return m_showLoadingCover; }
    [[nodiscard]] bool showVipIndicator() const { return m_showVipIndicator; }
    [[nodiscard]] const Args& args() const { return m_args; }
    [[nodiscard]] KLineViewKey* klineKey() const { return m_klineKey; }
    [[nodiscard]] ChartToolBarKey* toolBarKey() const { return m_toolBarKey; }
    [[nodiscard]] KLineView* klineView() const { return m_klineKey ? m_klineKey->currentState() : nullptr; }
    [[nodiscard]] ChartToolBar* toolBar() const { return m_toolBarKey ? m_toolBarKey->currentState() : nullptr; }
    [[nodiscard]] ChartPanelHeader* header() const { return m_header; }
    [[nodiscard]] KLineHoverRegion* klineArea() const { return m_area; }
    [[nodiscard]] QWidget* divider() const { return m_divider; }
    // The centred text while loading or without symbol data; empty when the chart shows.
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] int focusNotifications() const { return m_focusNotifications; }
    [[nodiscard]] int geometryTraces() const { return m_geometryTraces; }

    // Size changes of at least a pixel are traced (while the chart trace is on).
    void logKlineGeometryIfNeeded(QSizeF areaSize);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void initPanel();
    void rebuild();
    void buildContent();
    void replaceScope();
    void onSymbolStoreChecked(int generation, bool ready, const std::function<void()>& done);
    void ensureSymbolUtilReady(std::function<void(bool ready)> then);
    void refreshIndicatorConfigToController();
    void syncPanelFocusToKline(bool retried = false);
    void syncChartToolBarPeriod();
    void onPanelDetailTap();
    void applyPeriod(const TabMo& tab);
    // The capital-bomb feed of the cell follows the session and its indicators from here.
    void scheduleSyncBombDataHost();
    void trace(const QString& tag, const QString& text) const;
    [[nodiscard]] QString sessionSymbol() const;

    Args m_args;
    std::shared_ptr<ChartSession> m_session;
    std::shared_ptr<ChartSessionHost> m_host;
    QPointer<ChartSessionScope> m_scope;
    std::optional<MarketCategoryMo> m_marketCategory;
    bool m_sessionReady = false;
    bool m_showLoadingCover = true;
    bool m_showVipIndicator = true;
    bool m_disposed = false;
    int m_loadGeneration = 0;
    KLineViewKey* m_ownKlineKey = nullptr;
    ChartToolBarKey* m_ownToolBarKey = nullptr;
    QPointer<KLineViewKey> m_klineKey;
    QPointer<ChartToolBarKey> m_toolBarKey;
    std::optional<QSizeF> m_lastLoggedAreaSize;
    std::optional<bool> m_lastSyncedFocus;
    std::optional<int> m_lastSyncedColumn;
    int m_focusNotifications = 0;
    int m_geometryTraces = 0;

    // The capital-bomb and transaction lists of the cell and the feed that fills them; the
    // feed reaches the chart through the sink, which finds the cell's current view each call.
    candlegraph::BombList m_bombList;
    candlegraph::BombList m_transactionList;
    std::unique_ptr<PanelBombSink> m_bombSink;
    PanelBombFeed* m_bombFeed = nullptr;

    QLabel* m_status = nullptr;
    QWidget* m_content = nullptr;
    QPointer<ChartPanelHeader> m_header;
    QWidget* m_divider = nullptr;
    KLineHoverRegion* m_area = nullptr;
    QWidget* m_cover = nullptr;
};

// The pointer region around a cell's chart view: enter and move hover the chart at the
// pointer, leaving clears it.
class KLineHoverRegion : public QWidget {
    Q_OBJECT
public:
    KLineHoverRegion(KLineView* view, std::function<void(QSizeF)> onResize, QWidget* parent = nullptr);

    void forwardHover(QPointF localPosition);
    void forwardExit();
    [[nodiscard]] KLineView* view() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void watch(QObject* object);

    QPointer<KLineView> m_view;
    std::function<void(QSizeF)> m_onResize;
};

} // namespace app::chart
