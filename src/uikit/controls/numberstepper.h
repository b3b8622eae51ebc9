#pragma once

#include "uikit/controls/stepperfield.h"

namespace app {

// Bounded number box: minus, centred text, plus. Bounds apply on leaving the box and to
// the buttons, never while typing.
class NumberStepper : public StepperField {
    Q_OBJECT
public:
    NumberStepper(double value, double min, double max, double step, bool isInteger,
                  std::optional<double> width = std::nullopt, QWidget* parent = nullptr);
};

} // namespace app
