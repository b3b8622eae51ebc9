#pragma once

#include "app/chart/orderdistribution/orderdistributiontimers.h"
#include "app/chart/pagestate.h"
#include "app/market/marketordermo.h"
#include "app/market/period.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace app::chart {

// Draws the pending orders of one symbol as two-sided bars on the price scale of the chart's
// main pane: buy volume to the right of the centre line, sell volume to the left. Levels run
// from the highest price to the lowest.
class OrderDistributionChartPainter {
public:
    // One level's bars in body coordinates (origin on the centre line).
    struct Bar {
        int index = 0;
        QRectF buy;
        QRectF sell;
    };

    OrderDistributionChartPainter(const KLineMainBodyData& body, const MarketOrderMo& order, QColor rise, QColor fall);

    // Moves 8 px in, clips to the area and draws the body over the width minus 16.
    void paint(QPainter& p, const QSizeF& size);
    void drawBody(QPainter& p, const QSizeF& body);
    // The bars drawBody fills; empty when there is nothing to draw (no levels, a flat pane,
    // no step).
    [[nodiscard]] QList<Bar> bars(const QSizeF& body);

    [[nodiscard]] int getStartIndex(double highest) const;
    [[nodiscard]] int getEndIndex(double lowest) const;
    [[nodiscard]] double getMaxOL(int first, int last) const;
    [[nodiscard]] double getMaxOS(int first, int last) const;
    [[nodiscard]] double getMaxOfLS(int first, int last) const;

    [[nodiscard]] int firstIndex() const { return m_first; }
    [[nodiscard]] int lastIndex() const { return m_last; }

private:
    KLineMainBodyData m_body;
    MarketOrderMo m_order;
    QList<LevelMo> m_levels;
    QColor m_rise;
    QColor m_fall;
    int m_first = 0;
    int m_last = -1;
};

// The chart between the order panel's header and its analysis area. A press held for a
// moment is a long press: it and its moves ask the chart for a cross-hair at that height;
// its end is passed on one second later (a tap within that second ends it at once). A tap
// otherwise shows the tip of the side it hit.
class OrderDistributionChartWidget : public QWidget, public BaseState {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    static constexpr int kLongPressEndMs = 1000;

    explicit OrderDistributionChartWidget(QWidget* parent = nullptr);
    ~OrderDistributionChartWidget() override;

    void setData(const std::optional<KLineMainBodyData>& body, const std::optional<MarketOrderMo>& order);
    std::function<void(QPointF)> onLongPress;
    std::function<void(QPointF)> onLongPressEnd;

    [[nodiscard]] bool isLongPressing() const { return m_longPressing; }
    // The tip shown last ("right" or "left"), and the popup while it is open.
    [[nodiscard]] QString lastTip() const { return m_lastTip; }
    [[nodiscard]] QWidget* openTip() const { return m_tip; }

    // The gestures as the mouse handlers report them (tests call them directly).
    void longPressStart(QPointF local);
    void longPressMove(QPointF local);
    void longPressEnd(QPointF local);
    void tap(QPointF local);

    void showRightTips();
    void showLeftTips();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showTip(bool right);

    std::optional<KLineMainBodyData> m_body;
    std::optional<MarketOrderMo> m_order;
    bool m_longPressing = false;
    bool m_pressed = false;
    QPointF m_pressAt;
    std::unique_ptr<OrderTimer> m_holdTimer;
    std::unique_ptr<OrderTimer> m_endDebounce;
    QPointF m_endAt;
    QString m_lastTip;
    QPointer<QWidget> m_tip;
};

} // namespace app::chart
