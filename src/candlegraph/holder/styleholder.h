#pragma once

#include "candlegraph/enum/chartenums.h"
#include "candlegraph/util/textstyle.h"

#include <QColor>
#include <QString>

#include <optional>

namespace candlegraph {

class DataHolder;

// How one chart looks and how large its parts are. The controller copies the chart
// configuration in; the chart element derives the axis width and header height; the pane
// stack writes the heights of each frame.
class StyleHolder {
public:
    explicit StyleHolder(DataHolder* dataHolder);

    DataHolder* const dataHolder;

    // Chart type and sizes.
    MainChartTypeEnum mainChartType = MainChartTypeEnum::candle;
    bool autoChartHeight = true;
    double mainChartHeight = 250;
    double secondaryChartHeight = 70;
    double mainChartRealHeight = 0;
    int secondaryChartCount = 0;
    double secondaryChartRatio = 0.14;
    double screenHeight = 0.0;
    double candleWidth = 5.0;
    double lineSizeHalf = 0.15;
    bool priceAxisInside = true;
    double priceAxisWidth = 70;
    double scaleTextPadding = 5;
    double headerLeftPadding = 8;
    double extremeHeight = 0;
    double mainChartHeaderHeight = 0;
    double mainChartFooterHeight = 0;
    double klineChartDefaultOffset = 0;
    double drawPointDiameter = 10.0;
    double drawPointStrokeRadius = 15.0;
    double drawPointStrokeDiameter = 2 * 15.0;

    // Fonts and text.
    std::optional<QString> fontFamily;
    QString numberFontFamily = QStringLiteral("RobotoFont");
    double textSize = 11;
    double textSizeIndicator = 11;
    QColor textColorIndicator = QColor::fromRgba(0x80000000u);
    TextStyle horizontalScaleTextStyle;
    TextStyle verticalScaleTextStyle;

    // Colours.
    QColor bgColor = QColor::fromRgba(0xFFFFFFFFu);
    QColor darkBgColor = QColor::fromRgba(0xFFFFFFFFu);
    QColor accentColor = QColor::fromRgba(0xFF607EE1u);
    QColor headerTextColor = QColor::fromRgba(0xCC000000u);
    QColor textColor = QColor::fromRgba(0x80000000u);
    QColor lineColor = QColor::fromRgba(0x1A000000u);
    QColor riseColor = QColor::fromRgba(0xFFEB4539u);
    QColor fallColor = QColor::fromRgba(0xFF24901Fu);
    QColor crossColor = QColor::fromRgba(0x80000000u);
    QColor extremeTextColor = QColor::fromRgba(0xFF888888u);
    QColor avgLineColor = QColor::fromRgba(0xFFFF8747u);
    QColor bombMarkerColor = QColor::fromRgba(0x1A000000u);

    // Switches.
    bool scaleEnabled = false;
    bool showIndicatorSetting = false;
    bool showMainIndicatorHeader = true;
    bool showCourse = false;
    bool showCountdown = false;
    bool showFrame = true;
    bool showFullScreenButton = true;

    // Built once, replaced by each applied configuration.
    PaintStyle extremeLinePaint;

    // New objects on each read.
    [[nodiscard]] TextStyle textStyle() const;
    [[nodiscard]] TextStyle textIndicatorStyle() const;
    [[nodiscard]] TextStyle countdownTextStyle() const;
    [[nodiscard]] PaintStyle linePaint() const;
    [[nodiscard]] PaintStyle curveLinePaint() const;
    [[nodiscard]] PaintStyle crossLinePaint() const;

    // 28 when the legend row is switched off or has entries; 0 for a shown row without any.
    [[nodiscard]] double indicatorMainHeaderHeight() const;
    [[nodiscard]] int mainIndicatorHeaderRenderCount() const;
    // "mm:ss", "HH:mm:ss" or "" (no countdown) for the chart's period.
    [[nodiscard]] QString getCountdownFormat() const;
    [[nodiscard]] bool enableCountdown() const;
    // The bars' rest position for candle and time-line charts: 0 with the axis over the bars,
    // else room for three (four with an "HH:mm:ss" countdown) default slots.
    [[nodiscard]] double defaultOffsetNoTodayTimeLine() const;
    [[nodiscard]] double bombChartHeight() const;
    [[nodiscard]] double fssChartHeight() const;
};

} // namespace candlegraph
