#pragma once

#include <QString>

// The value forms of the market's diagnostic lines.
namespace app::logtext {

[[nodiscard]] inline QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

[[nodiscard]] inline QString n(qint64 v) { return QString::number(v); }

} // namespace app::logtext
