/*
 * Holds the settings one chart is drawn from: what it shows, which switches are on, and its fonts,
 * sizes and colours. It only stores values: nothing here checks a range or keeps two fields in
 * step.
 */
#pragma once

#include "candlegraph/enum/chartenums.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/model/candle/candlemo.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace candlegraph {

using AiDrawList = std::vector<AiDrawMo>;

// One chart's configuration, made by the chart screen and applied by the controller. The
// three selection lists are shared with the chart's data holder, which sorts them in place.
struct KLineConfigMo {
    QString fullCode;
    int period = 0;
    int precision = 2;
    bool showCountdown = false;
    QString timeFormat = QStringLiteral("MM-dd HH:mm");
    MainChartTypeEnum mainChartType = MainChartTypeEnum::timeLine;
    // A default-made config gets three empty lists of its own, not null pointers. Copying a config
    // copies the pointers, so both copies then see the same entries in the same order.
    std::shared_ptr<MainIndicatorList> mainIndicators = std::make_shared<MainIndicatorList>();
    std::shared_ptr<SecondaryIndicatorList> secondaryIndicators = std::make_shared<SecondaryIndicatorList>();
    std::shared_ptr<AiDrawList> aiDraws = std::make_shared<AiDrawList>();
    bool isDarkMode = false;
    bool autoChartHeight = false;
    // Stands apart from riseColor and fallColor: setting it to false does not swap them here.
    bool isRedRise = true;
    bool scaleEnabled = false;
    bool showIndicatorSetting = false;
    bool showMainIndicatorHeader = true;
    bool priceAxisInside = true;
    bool showCourse = false;
    std::optional<QString> fontFamily;
    QString numberFontFamily = QStringLiteral("RobotoFont");
    double textSize = 11;
    double textSizeIndicator = 11;
    double headerLeftPadding = 8;
    double scaleTextPadding = 5;
    // Colours are 0xAARRGGBB and go through fromRgba, which keeps the alpha that QColor's plain
    // QRgb constructor ignores: 0x80000000 is black at 128/255, about half opaque.
    QColor lineColor = QColor::fromRgba(0xFF607EE1u);
    QColor bgColor = QColor::fromRgba(0xFFFFFFFFu);
    QColor darkBgColor = QColor::fromRgba(0xFFFFFFFFu);
    QColor headerTextColor = QColor::fromRgba(0x80000000u);
    QColor subTextColor = QColor::fromRgba(0x80000000u);
    QColor textColorIndicator = QColor::fromRgba(0x80000000u);
    QColor gridColor = QColor::fromRgba(0x1A000000u);
    QColor fallColor = QColor::fromRgba(0xFF49AA76u);
    QColor crossColor = QColor::fromRgba(0x80000000u);
    QColor riseColor = QColor::fromRgba(0xFFE14454u);
    QColor extremeColor = QColor::fromRgba(0xFF888888u);
    QColor bombMarkerColor = QColor::fromRgba(0x1A000000u);
};

} // namespace candlegraph
