#pragma once

#include "app/alerts/warnrecords.h"
#include "app/chart/pagestate.h"
#include "app/market/marketdatamo.h"
#include "uikit/widgets/basestate.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace app {

class IndicatorWarnListWidget;
class WarnTabs;

// The price tab of the alert list: the held price alerts that have not fired by time, grouped
// by symbol, each with its condition, the "已提醒" tag of a triggered one and its edit icon.
// It follows the manager's list notification and, before each paint, the manager's count.
class PriceWarnListWidget : public QWidget, public BaseState {
    Q_OBJECT
public:
    explicit PriceWarnListWidget(QWidget* parent = nullptr);

    [[nodiscard]] const QList<STWarn>& shown() const { return m_shown; }
    [[nodiscard]] const QHash<QString, MarketCategoryMo>& symbols() const { return m_symbols; }
    // What an edit icon does.
    void editWarn(const STWarn& warn);
    void reload();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QList<STWarn> m_shown;
    QHash<QString, MarketCategoryMo> m_symbols;
    QVBoxLayout* m_col = nullptr;
    QWidget* m_content = nullptr;
    bool m_reloadPosted = false;
};

// The alert list of the chart head's "预警列表": the price and the indicator tab. Its tab tells
// the clean-up which kind of fired alerts to delete. At most 500 high.
class WarnListWidget : public QWidget, public chart::BaseState {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 500;

    explicit WarnListWidget(QWidget* parent = nullptr);

    // 0 price alerts, 1 indicator alerts.
    [[nodiscard]] int getCurrentTabIndex() const;
    [[nodiscard]] WarnTabs* tabs() const { return m_tabs; }
    [[nodiscard]] PriceWarnListWidget* priceList() const { return m_price; }
    [[nodiscard]] IndicatorWarnListWidget* indicatorList() const { return m_indicator; }

private:
    WarnTabs* m_tabs = nullptr;
    PriceWarnListWidget* m_price = nullptr;
    IndicatorWarnListWidget* m_indicator = nullptr;
};

} // namespace app
