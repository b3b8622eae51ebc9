#pragma once

#include "app/chartdata/chartpreferencestore.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace app::chart {

// What the indicator picker is opened with: the symbol, whether VIP indicators are offered
// and the three choices it reports.
struct IndicatorPickerRequest {
    QString codeWithEx;
    bool showVipIndicator = true;
    // True only from the detail page; the tool bar passes false.
    bool fromDetail = false;
    std::function<void(const PriIndMo& entry)> onPrimaryChanged;
    std::function<void(const PriIndMo& entry)> onSecondaryChanged;
    std::function<void(const PriIndMo& entry)> onSetting;
};

// Builds the indicator picker. The picker lives in the indicator dialogs' subsystem, above
// this floor, and the composition root installs it; without one the panel says it is missing.
class IndicatorPickerFactory {
public:
    using Builder = std::function<QWidget*(const IndicatorPickerRequest& request, QWidget* parent)>;

    static IndicatorPickerFactory& instance();

    // An empty builder removes the installed picker.
    void setBuilder(Builder builder) { m_builder = std::move(builder); }
    [[nodiscard]] QWidget* build(const IndicatorPickerRequest& request, QWidget* parent) const;

private:
    Builder m_builder;
};

} // namespace app::chart
