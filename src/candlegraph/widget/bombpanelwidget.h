#pragma once

#include "candlegraph/model/bomb/bombmo.h"
#include "candlegraph/model/candle/candlemo.h"

#include <QColor>
#include <QPainterPath>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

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
    // Nothing is drawn until both arrows are in.
    void paint(QPainter& p, QSizeF size, const QColor& rise, const QColor& fall, const QString& fontFamily,
               const QImage& upArrow, const QImage& downArrow) const;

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

// The panel's rows list: four rows show, the others scroll into view by wheel or drag.
struct BombRowsScroll {
    static constexpr double kRowHeight = 28;
    static constexpr double kVisibleRows = 4;

    int rows = 0;
    double offset = 0; // pixels scrolled past the first row's top

    [[nodiscard]] double viewportHeight() const;
    [[nodiscard]] double contentHeight() const { return rows * kRowHeight; }
    [[nodiscard]] double maxOffset() const;
    [[nodiscard]] bool scrollable() const { return maxOffset() > 0; }
    void scrollBy(double dy);
    void setRows(int n);
    // The rows the viewport shows, wholly or partly: [first, last], or first > last when none.
    [[nodiscard]] int firstVisible() const;
    [[nodiscard]] int lastVisible() const;
    // The scrollbar's thumb inside a track of the viewport's height: top and length.
    [[nodiscard]] std::pair<double, double> thumb() const;
    // One row per wheel notch; a touchpad's pixels as they come. Positive scrolls down.
    [[nodiscard]] static double wheelPixels(QPoint pixelDelta, QPoint angleDelta);
};

// The floating panel itself: title row, column header and the rows with their gauges. While
// it shows, a transparent layer over the whole chart beneath it closes it on a tap outside;
// it fades in once placed.
class BombPanelWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double kScrollbarThickness = 3;
    static constexpr int kFadeInMs = 50;

    explicit BombPanelWidget(DataHolder& holder, QWidget* parent = nullptr);
    ~BombPanelWidget() override;
    void updateData();
    void close();
    // Placed again over a resized chart with the same rows.
    void rebuild();
    // Raised over its siblings with its tap-outside layer right under it.
    void raiseWithLayer();
    [[nodiscard]] const BombPanelModel& model() const { return m_model; }
    [[nodiscard]] const BombRowsScroll& scroll() const { return m_scroll; }
    // Where the rows list sits in the panel.
    [[nodiscard]] QRectF listRect() const;
    // The layer that takes a tap outside the panel; none before the panel first shows.
    [[nodiscard]] QWidget* outsideLayer() const { return m_layer; }
    [[nodiscard]] qreal opacity() const;
    [[nodiscard]] QRectF helpIconRect() const { return helpRect(); }
    [[nodiscard]] QRectF closeIconRect() const { return closeRect(); }
    [[nodiscard]] static QRectF badgeRect();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    [[nodiscard]] QRectF closeRect() const;
    [[nodiscard]] QRectF helpRect() const;
    void paintRows(QPainter& p);
    void place();

    DataHolder& m_holder;
    BombPanelModel m_model;
    BombRowsScroll m_scroll;
    // A drag on the rows: where it started and the offset then.
    std::optional<double> m_dragFromY;
    double m_dragFromOffset = 0;
    QPointer<QWidget> m_layer;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QPointer<QPropertyAnimation> m_fadeIn;
    QImage m_helpImage;
    QImage m_closeImage;
    QImage m_closeNightImage;
    QImage m_badgeImage;
    QImage m_badgeNightImage;
    QImage m_upArrow;
    QImage m_downArrow;
};

} // namespace candlegraph
