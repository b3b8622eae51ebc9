/*
 * Builds the bounded number box by handing its limits, look and starting value to StepperField,
 * adding no behaviour of its own.
 */
#include "uikit/controls/numberstepper.h"

namespace app {
namespace {
StepperFieldStyle styleOf(std::optional<double> width)
{
    StepperFieldStyle style = stepperlooks::numberStepper;
    // The cast drops the fraction, so 80.9 becomes 80.
    if (width)
        style.width = int(*width);
    return style;
}
} // namespace

NumberStepper::NumberStepper(double value, double min, double max, double step, bool isInteger,
                             std::optional<double> width, QWidget* parent)
    : StepperField(Rules::of(NumberStepperRules{min, max, step, isInteger}), styleOf(width), value, parent)
{
}

} // namespace app
