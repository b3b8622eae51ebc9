#pragma once

#include "candlegraph/renderer/secondary/secondarychartrenderer.h"

#include <QColor>

namespace candlegraph {

// The capital-bomb pane: the newest large transaction's state in a header band (the bomb
// icon, the contract value, a gauge towards the threshold or, under the crosshair, the bar's
// long/short split) and a marker band with one dot per bar and a marker on every bar with
// bombs, whose tap opens the detail panel. Locked, it shows the lock animation instead.
class SecondaryBombChartRenderer final : public BaseSecondaryChartRenderer {
public:
    enum class Marker { grey, yellow, red };

    using BaseSecondaryChartRenderer::BaseSecondaryChartRenderer;

    void onInit(QSizeF parentSize, QSizeF size) override;
    void onDrawBasic(QPainter& p, QSizeF size) override;
    void onComputeData(QSizeF size) override;
    void onDrawStaticEnd(QPainter& p, QSizeF size) override;
    void onDrawDynamic(QPainter& p, QSizeF size) override;
    void drawHeader(QPainter& p, QSizeF size) override;
    void drawBody(QPainter& p, QSizeF size) override;
    void drawScale(QPainter&, QSizeF) override {}

    // The state marker centred at (w - 13, 8): the grey icon drawn, the yellow and red bombs
    // asked of the overlay layer as animations.
    void drawGrayBombGif(QPainter& p, double w);
    void drawYellowBombGif(double w, const QString& suffix);
    void drawRedBombGif(double w, const QString& suffix);
    void drawHeaderProgress(QPainter& p, QSizeF size);
    static void drawHeaderBar(QPainter& p, QSizeF size, int percent, const QColor& rise, const QColor& fall);
    void drawBombNotOpen(QPainter& p, QSizeF size);
    void drawLockBody(QPainter& p, QSizeF size);

    // The bar under the crosshair while bombs apply, or none.
    [[nodiscard]] CandlePtr selectedCandle() const;
    [[nodiscard]] Marker marker(const CandlePtr& selected) const;
    // "ic_kline_bomb_lock_" + width-dark[-paneCount].
    [[nodiscard]] QString lockKey(double width) const;
    // The gauge's colours, left to right.
    [[nodiscard]] std::vector<QColor> gaugeColors() const;

    // > 1e8: "x.xx亿美元", else "x.xx万美元".
    [[nodiscard]] static QString formatAmount(double x);
    [[nodiscard]] static double sumBombsAmount(const BombList& list);
    [[nodiscard]] static double sumBombsLongTur(const BombList& list);
    [[nodiscard]] static double sumBombsShortTur(const BombList& list);
    // The long share in whole per cent, halves away from zero; none when nothing traded.
    [[nodiscard]] static std::optional<int> longPercent(double longTur, double shortTur);

    double markerBandTop = 20;
    double bandHeight = 16;
    double latestRatio = 0;
    double latestAmount = 0;
    QColor latestColor = QColor::fromRgba(0xFF808080u);

private:
    [[nodiscard]] const BombList& transactionsOf(const CandleMo& bar) const;
    [[nodiscard]] TextStyle amountStyle(const QColor& color, bool bold) const;
};

} // namespace candlegraph
