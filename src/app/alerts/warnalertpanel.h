#pragma once

#include "app/chart/pagestate.h"
#include "app/market/marketdatamo.h"

#include <QWidget>

namespace app {

class AssetHeaderWidget;
class IndicatorAlertView;
class PriceAlertView;
class WarnTabs;

// Where the user sets a new alert for one symbol: its live quote over the tabs "价格预警"
// and "指标预警". It records which tab the user looks at. Without fillHeight it is at most
// 500 high and its pages scroll.
class WarnAlertPanel : public QWidget, public chart::BaseState {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 500;

    WarnAlertPanel(const MarketCategoryMo& symbol, bool fillHeight, QWidget* parent = nullptr);

    [[nodiscard]] WarnTabs* tabs() const { return m_tabs; }
    [[nodiscard]] AssetHeaderWidget* header() const { return m_header; }
    [[nodiscard]] PriceAlertView* priceView() const { return m_price; }
    [[nodiscard]] IndicatorAlertView* indicatorView() const { return m_indicator; }

private:
    void recordTab(int index);

    MarketCategoryMo m_symbol;
    AssetHeaderWidget* m_header = nullptr;
    WarnTabs* m_tabs = nullptr;
    PriceAlertView* m_price = nullptr;
    IndicatorAlertView* m_indicator = nullptr;
    int m_recorded = -1;
};

} // namespace app
