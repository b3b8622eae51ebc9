#pragma once

#include "app/chart/indicatordialogs.h"
#include "app/chart/toolbar/indicatorpicker.h"

class QWidget;

namespace app {
class CommonPopupPanel;
}

namespace app::indicators {

// The dialog of a request's row with the request's record; null for a name not in the table
// or a record of another class.
[[nodiscard]] QWidget* buildIndicatorDialog(const chart::IndicatorDialogRequest& request);
// The dialog pushed in a panel titled as the row, 360 wide, over the request's context.
CommonPopupPanel* openIndicatorDialog(const chart::IndicatorDialogRequest& request);
[[nodiscard]] QWidget* buildIndicatorPicker(const chart::IndicatorPickerRequest& request, QWidget* parent);

// Installs the picker and the dialogs into the chart's factories.
void installIndicatorSeams();

} // namespace app::indicators
