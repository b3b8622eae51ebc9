#pragma once

#include "app/chart/head/chartdetailtabs.h"
#include "app/market/marketdatamo.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace app::chart {

// The market detail's side tab strip. The detail tabs come with their own subsystem; until
// then the strip offers the one chart tab ("图表").
class MarketChartTabView : public QWidget {
    Q_OBJECT
public:
    using OnTab = std::function<void(int index, const TabItem& tab)>;
    static constexpr int kHeight = 36;

    MarketChartTabView(int initialIndex, OnTab onTab, MarketCategoryMo symbol, QWidget* parent = nullptr);

    // Selects index 0 without calling back; nothing when it is selected already.
    void switchToFirstTab();
    // The user's tap: a new index is selected and reported.
    void selectTab(int index);

    [[nodiscard]] int currentIndex() const { return m_index; }
    [[nodiscard]] const QList<TabItem>& tabs() const { return m_tabs; }
    [[nodiscard]] int buildCount() const { return m_builds; }
    [[nodiscard]] QRect tabRect(int index) const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();

    QList<TabItem> m_tabs;
    OnTab m_onTab;
    MarketCategoryMo m_symbol;
    int m_index;
    int m_builds = 0;
};

using MarketChartTabViewState = MarketChartTabView;

} // namespace app::chart
