#pragma once

#include <QFont>
#include <QString>

namespace app {

// Text measurement behind the folding content of a news row. Every count is made with
// QTextLayout at the width the text is drawn at; newlines are hard breaks.
namespace newsfold {

inline const QString kExpandLabel = QStringLiteral(" 展\u2060开");
inline const QString kCollapseLabel = QStringLiteral(" 收\u2060起");
inline constexpr qreal kBadgeReserve = 44; // width kept for the leading plus badge
inline constexpr int kFoldedLines = 5;

struct LineStats {
    int lines = 0;
    qreal lastLineWidth = 0;
};

// Lines of `text` in `font` at `width`, without a limit.
[[nodiscard]] LineStats measure(const QString& text, const QFont& font, qreal width);
// Whether `text` followed by `tail` (in `tailFont`) takes more than `maxLines` lines.
[[nodiscard]] bool overflows(const QString& text, const QFont& font, qreal width, int maxLines,
                             const QString& tail = {}, const QFont& tailFont = {});
// More than 6 lines, or exactly 6 with a 6th line at least 0.9 of the width.
[[nodiscard]] bool isLongContent(const QString& text, const QFont& font, qreal width);
// The longest prefix (UTF-16 units) that, followed by "..." and `expandLabel`, fits in
// `maxLines` lines; a doubling and halving search, never splitting a surrogate pair.
[[nodiscard]] int fontNum(const QString& text, const QFont& font, const QString& expandLabel, const QFont& expandFont,
                          int maxLines, qreal width);
// Layouts made since the last reset (benchmarks and the search's cost test).
[[nodiscard]] int layoutCount();
void resetLayoutCount();

} // namespace newsfold
} // namespace app
