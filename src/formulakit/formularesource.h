#pragma once

#include "value.h"

namespace formulakit {

// Fixed resources of the language, built once on first use (thread-safe statics).
struct FormulaResource {
    // {"Family": "iconfont", "Data": {id: {"Text", "Color"}}} as a lookup.
    [[nodiscard]] static QString iconSymbol(qint64 id);   // fallback 🚩 for an unknown id
    [[nodiscard]] static QString iconColor(qint64 id);    // empty for an unknown id
    [[nodiscard]] static bool isCustomVariant(const QString& name);
    [[nodiscard]] static qint64 pointDotRadius() { return 10; }
    [[nodiscard]] static qint64 circleDotRadius() { return 10; }
};

// Colour text of a COLOR…/RGBX… name.
[[nodiscard]] QString colorVarToRGB(const QString& name);

} // namespace formulakit
