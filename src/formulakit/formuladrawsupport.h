#pragma once

// What the drawing functions of every drawing source share: the record they build and the
// tests they put to arguments.
#include "formulaoption.h"
#include "value.h"

namespace formulakit::drawsupport {

inline const QString kDrawData = QStringLiteral("DrawData");
inline const QString kDrawType = QStringLiteral("DrawType");

[[nodiscard]] inline bool truthy(const Value& v) { return FormulaUtil::jsIsTrue(v); }
[[nodiscard]] inline bool equalsNumber(const Value& v, double d) { return v.isNumber() && !v.isNaN() && v.toReal() == d; }

[[nodiscard]] inline Value record(const Value& drawData, const QString& type)
{
    return makeMap({{kDrawData, drawData}, {kDrawType, type}});
}

} // namespace formulakit::drawsupport
