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
// Both sections stacked in a scroll area as tall as they are (at most heightCap when it is
// above 0), each edit running refresh afterwards.
struct Sections {
    AlertSectionWidget* rise = nullptr;
    AlertSectionWidget* fall = nullptr;
    QWidget* scroll = nullptr;
};
// The sections' plain container (no parent yet: the scroll area takes it).
QWidget* newBody();
Sections sectionsIn(AlertSectionWidget* rise, AlertSectionWidget* fall, QWidget* body, int heightCap, QWidget* parent);
template <class Form>
Sections formSections(Form& form, std::function<void()> refresh, int heightCap, QWidget* parent)
{
    QWidget* body = newBody();
    auto* rise = riseSection(form.riseOn, form.risePrice, form.risePercent,
                             {[&form, refresh](bool on) { form.setRiseOn(on); refresh(); },
                              [&form, refresh](double v) { form.editRisePrice(v); refresh(); },
                              [&form, refresh](double v) { form.editRisePercent(v); refresh(); }},
                             body);
    auto* fall = fallSection(form.fallOn, form.fallPrice, form.fallPercent,
                             {[&form, refresh](bool on) { form.setFallOn(on); refresh(); },
                              [&form, refresh](double v) { form.editFallPrice(v); refresh(); },
                              [&form, refresh](double v) { form.editFallPercent(v); refresh(); }},
                             body);
    return sectionsIn(rise, fall, body, heightCap, parent);
}
// The 8-high band in surfaceLight between an editor's symbol header and its body.
QWidget* band(const QString& objectName, QWidget* parent);
// A full-width filled button; primary in the skin's primary colour, else its secondary one.
QWidget* button(const QString& text, bool primary, std::function<void()> onTap, QWidget* parent);

} // namespace alerteditor

} // namespace app
