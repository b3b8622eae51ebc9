#pragma once

#include "candlegraph/model/bomb/bombmo.h"
#include "candlegraph/model/candle/candlemo.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace candlegraph {

class DataHolder;

// The long/short gauge of a panel row: two parts meeting in a slanted cut that never comes
// closer than 10 % of the width to either end.
class BombBarPainter {
public:
    static constexpr double kAngle = 70;

    explicit BombBarPainter(double percent) : percent(percent), split(10 + 0.8 * percent) {}
    // The horizontal run of the slant at this height.
    [[nodiscard]] static double calAngleW(double height);
    [[nodiscard]] QPainterPath longPath(QSizeF size) const;
    [[nodiscard]] QPainterPath shortPath(QSizeF size) const;
    void paint(QPainter& p, QSizeF size, const QColor& rise, const QColor& fall, const QString& fontFamily) const;

    const double percent;
    const double split; // per cent of the width
};

// What the capital-bomb panel shows for the tapped marker: one merged row per bar with
// transactions within 5 physical pixels of it, newest first, and where it sits.
class BombPanelModel {
public:
    explicit BombPanelModel(DataHolder& holder) : m_holder(holder) {}

    void updateData();
    [[nodiscard]] const BombList& rows() const { return m_rows; }
    [[nodiscard]] double panelWidth() const { return m_panelWidth; }
    // Neighbours on each side: floor(5 / (candleRange / devicePixelRatio)).
    [[nodiscard]] int neighbourCount() const;
    // The left edge for a marker at x, clamped into the chart.
    [[nodiscard]] double leftEdge(double markerX, double chartWidth) const;
    // The badge: "$" for one row, else the count up to 99.
    [[nodiscard]] QString num() const;
    // The row's time: "HH:mm", or "HH:mm-HH:mm" for bars longer than a minute.
    [[nodiscard]] QString time(const BombMo& row) const;

    [[nodiscard]] static std::optional<BombMo> mergeToOne(const BombList& list);
    // > 1e8: "x.xx亿", else "x.xx万".
    [[nodiscard]] static QString formatAmount(double x);

private:
    [[nodiscard]] const BombList& transactionsOf(const CandleMo& bar) const;

    DataHolder& m_holder;
    BombList m_rows;
    double m_panelWidth = 220;
};

// The floating panel itself: title row, column header and the rows with their gauges.
class BombPanelWidget : public QWidget {
    Q_OBJECT
public:
    explicit BombPanelWidget(DataHolder& holder, QWidget* parent = nullptr);
    void updateData();
    void close();
    [[nodiscard]] const BombPanelModel& model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] double listHeight() const;
    [[nodiscard]] QRectF closeRect() const;
    [[nodiscard]] QRectF helpRect() const;

    DataHolder& m_holder;
    BombPanelModel m_model;
};

} // namespace candlegraph
