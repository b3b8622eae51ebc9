#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace app {

// Breaks a text into the lines it takes at a width; with maxLines > 0 the text stops
// after that many lines and the last one ends in an ellipsis when text was cut.
[[nodiscard]] QStringList wrapText(const QString& text, const QFont& font, qreal width, int maxLines = 0);

} // namespace app
