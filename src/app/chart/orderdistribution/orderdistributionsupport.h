#pragma once

#include "app/chart/orderdistribution/orderdistributioncontainer.h"
#include "app/chart/orderdistribution/orderdistributiontimers.h"
#include "app/market/chartconfigmo.h"
#include "app/market/marketdatamo.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace app::chart {

// The side column beside the single chart: while the order panel is shown, a 1 px divider
// and a fresh 120 px panel; otherwise nothing (the panel is removed and its state ends).
class OrderDistributionSide : public QWidget {
    Q_OBJECT
public:
    OrderDistributionSide(OrderChartLinkLookup chartLink, QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    [[nodiscard]] OrderDistributionContainer* container() const { return m_container; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    OrderChartLinkLookup m_chartLink;
    QPointer<OrderDistributionContainer> m_container;
    QMetaObject::Connection m_skin;
};

// Decides when the single chart shows its order panel (order data exist for the symbol,
// "挂单数据" is among the main indicators and the period is 15 min to a day), keeps the panel
// and the chart's resistance/support flag in step, and refreshes the data every 1800 s while
// the panel is shown.
class ChartHostSingleOrderSupport : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 1800 * 1000;
    static constexpr const char* kGdIndicator = "挂单数据";

    // What the single chart's body hands the support.
    struct Host {
        std::function<std::optional<MarketCategoryMo>()> orderMarketCategory;
        std::function<ChartConfigMo()> orderChartConfig;
        OrderChartLinkLookup chartLink; // the chart view beside the panel
        std::function<bool()> mounted;
        std::function<void()> rebuildBody;
    };

    explicit ChartHostSingleOrderSupport(Host host, QObject* parent = nullptr);
    ~ChartHostSingleOrderSupport() override;

    [[nodiscard]] static bool showsForPeriod(int period);

    void checkMarketOrderExist();
    void updateOrderUi();
    void restartOrderPeriodicTimerIfNeeded();
    // The side column for the chart layer; the support keeps it in step.
    [[nodiscard]] OrderDistributionSide* buildOrderDistributionSide(QWidget* parent);
    void syncSecondaryOrderUi();
    void disposeOrderSupport();

    [[nodiscard]] bool isOrderExist() const { return m_isOrderExist; }
    [[nodiscard]] bool orderExpanded() const { return m_orderExpanded; }
    [[nodiscard]] bool isRefreshRunning() const { return m_orderTimer && m_orderTimer->isActive(); }
    [[nodiscard]] OrderDistributionContainer* orderState() const;

signals:
    void orderExpandedChanged(bool expanded);

private:
    [[nodiscard]] bool mounted() const;
    void setOrderExpanded(bool expanded);
    void handOverSecondary(bool setFlag);
    void later(int ms, std::function<void()> fn);

    Host m_host;
    bool m_disposed = false;
    bool m_isOrderExist = false;
    bool m_orderExpanded = false;
    quint64 m_existCheck = 0;
    QPointer<OrderDistributionSide> m_side;
    std::unique_ptr<OrderTimer> m_orderTimer;
    struct OneShot {
        std::unique_ptr<OrderTimer> timer;
        bool fired = false;
    };
    std::vector<OneShot> m_oneShots;
    OrderTimer* m_running = nullptr;
};

} // namespace app::chart
