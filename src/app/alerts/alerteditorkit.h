#pragma once

#include "app/market/marketdatamo.h"

#include <QString>
#include <functional>

class QWidget;

namespace app {

class AlertSectionWidget;

// What both price editors share.
namespace alerteditor {

// Closes the popup or side panel that holds the editor (the nearest one above it).
void closeHolder(QWidget* editor);
// The usage record of a confirm: "设置价格预警" or "修改价格预警" on the alert page.
void recordUsage(const QString& operation, const MarketCategoryMo& symbol);
// The two sections: "设置上涨提醒" and "设置下跌提醒" with their rows.
struct SectionCallbacks {
    std::function<void(bool)> onSwitch;
    std::function<void(double)> onPrice;
    std::function<void(double)> onPercent;
};
AlertSectionWidget* riseSection(bool on, double price, double percent, SectionCallbacks cb, QWidget* parent);
AlertSectionWidget* fallSection(bool on, double price, double percent, SectionCallbacks cb, QWidget* parent);
// A full-width filled button; primary in the skin's primary colour, else its secondary one.
QWidget* button(const QString& text, bool primary, std::function<void()> onTap, QWidget* parent);

} // namespace alerteditor

} // namespace app
