#pragma once

#include "uikit/controls/stepperfield.h"

namespace app {

// Unbounded decimal box with 2 decimals; the buttons step by 1, or by 0.01 for a
// percentage. Disabled, it shows its value in the low-emphasis colour and does nothing.
class SmartNumericInputField : public StepperField {
    Q_OBJECT
public:
    SmartNumericInputField(double value, bool enabled, bool isPercent = false, QWidget* parent = nullptr);
};

} // namespace app
