#pragma once

#include "app/news/newsmodel.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace app {

// --- Looks shared by the row views (pure, so tests read them without painting) ---

struct NewsRowColors {
    QColor text;
    QColor time;
};
// Plus-exclusive over VIP over important over the main text colour; the time only follows
// the important colour.
[[nodiscard]] NewsRowColors newsRowColors(const NewsModel& m);
[[nodiscard]] bool isFloating(NewsItemType place);
[[nodiscard]] QFont newsTimeFont(NewsItemType place);
[[nodiscard]] QFont newsTitleFont(NewsItemType place);
[[nodiscard]] QColor newsTitleColor(const NewsModel& m);
[[nodiscard]] QFont newsContentFont(const NewsModel& m);
[[nodiscard]] QColor newsContentColor(const NewsModel& m, const QColor& textColor);
// sourceTime (UTC) shown at UTC+8, "HH:mm:ss".
[[nodiscard]] QString newsTimeText(const NewsModel& m);
// The viewer holds a plus membership.
[[nodiscard]] bool viewerIsPlusMember();
// Only web addresses go to the system browser; anything else is logged and dropped.
[[nodiscard]] bool isWebAddress(const QString& url);
// `text` in at most `lines` lines of `width`, the last ending in "..." when the text is longer.
[[nodiscard]] QString elidedLines(const QString& text, const QFont& font, int width, int lines);
bool launchWebAddress(const QString& url);

struct CalendarNameLook {
    QColor color;
    int weight = 400;
};
[[nodiscard]] CalendarNameLook calendarNameLook(qint64 stars);

} // namespace app
