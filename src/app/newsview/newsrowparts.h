#pragma once

#include <algorithm>
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// Small builders the row views share.
namespace app::newsrow {

inline const QColor kRed(0xFFE14454);

[[nodiscard]] QString css(const QColor& c);
// Plain text for a rich-text label: escaped, line breaks kept.
[[nodiscard]] QString richEscape(const QString& text);
QVBoxLayout* column(QWidget* w, int spacing = 0);
[[nodiscard]] QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wrap = true);
// A picture side at `scale` of its own, never below one pixel.
[[nodiscard]] inline int scaled(int side, double scale) { return scale >= 1.0 ? side : std::max(1, int(side * scale + 0.5)); }
// Bolder on dense screens, where 700 reads thin.
[[nodiscard]] int adaptiveTitleWeight(const QWidget* w);

} // namespace app::newsrow
