/*
 * Builds the shared stepper box with the smart numeric rules and look, then sets its enabled
 * state.
 */
#include "uikit/controls/smartnumericinputfield.h"

namespace app {

SmartNumericInputField::SmartNumericInputField(double value, bool enabled, bool isPercent, QWidget* parent)
    : StepperField(Rules::of(SmartNumericRules{isPercent}), stepperlooks::smartNumeric, value, parent)
{
    setFieldEnabled(enabled);
}

} // namespace app
