#pragma once

#include <QString>

#include <array>

namespace candlegraph {

// The AI drawings; each has a display name and an introduction page address.
enum class AiDrawEnum { vpc, trend, fibonacci };

[[nodiscard]] QString displayName(AiDrawEnum value);
[[nodiscard]] QString toString(AiDrawEnum value); // "AiDrawEnum.trend"
[[nodiscard]] const std::array<AiDrawEnum, 3>& aiDrawValues();

// The introduction addresses are deployment settings; they start empty.
[[nodiscard]] QString introductionUrl(AiDrawEnum value);
void setIntroductionUrl(AiDrawEnum value, const QString& url);
// The address of the first drawing with that display name, or "".
[[nodiscard]] QString getUrlByName(const QString& name);

} // namespace candlegraph
