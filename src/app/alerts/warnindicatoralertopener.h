#pragma once

#include "app/alerts/warnrecords.h"
#include "app/market/marketdatamo.h"

#include <QString>
#include <optional>

class QWidget;

namespace app {

class CommonPopupPanel;

// The editor of one indicator alert in a 414-wide popup titled "编辑 <name> 警报". The name
// chooses the editor whatever its case ("MACD", "KDJ", "BOLL", "MA", "RSI"); any other name
// opens nothing (none is returned).
CommonPopupPanel* openIndicatorAlertPanel(QWidget* context, const QString& name, const MarketCategoryMo& symbol,
                                          bool bIsEdit = false, std::optional<qint64> existingWarnID = std::nullopt);
// The edit panel of one price alert in a 414-wide popup titled "价格预警".
CommonPopupPanel* openPriceWarnEditPanel(QWidget* context, const MarketCategoryMo& symbol, const STWarn& warn);

} // namespace app
