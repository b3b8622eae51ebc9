#pragma once

#include "app/calendar/calendarmorelessitem.h"
#include "app/news/newsmodel.h"

#include <QColor>
#include <QWidget>
#include <optional>

class QBoxLayout;
class QLabel;

namespace app {

class CalendarMoreLessItem;
class IconStar;

class NewsCalendarWidget : public QWidget {
    Q_OBJECT
public:
    // `width` is what the row gives the view (0: unknown). The market detail's flash tab is
    // as narrow as a float window in a small main window and wider than the main feed in a
    // large one, so there the layout follows the width.
    NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                       QWidget* parent = nullptr, int width = 0);
    // A bookmark card's calendar value: its time line is `bookmarkTime` (none when empty).
    NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, const QString& bookmarkTime,
                       QWidget* parent = nullptr);
    [[nodiscard]] bool isNarrow() const { return m_narrow; }
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    // A bookmark card's view given another value (a card keeps its view from entry to entry):
    // it shows it as a view made for it would; false when that takes other parts (a time line
    // or none, the values stacked or side by side, ...) and a new view is needed.
    bool refill(const NewsModelPtr& model, const QColor& timeColor, const QString& bookmarkTime);

private:
    NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                       const std::optional<QString>& bookmarkTime, QWidget* parent, int width);
    // What decides the bookmark form's parts.
    struct Shape {
        bool value = false;
        bool timeLine = false;
        bool stacked = false;
        bool hot = false;
        double fontSize = 0;
        bool operator==(const Shape&) const = default;
    };
    [[nodiscard]] static Shape bookmarkShape(const NewsModel& model, const QString& bookmarkTime, const QFont& valueFont);
    bool m_narrow = false;
    QLabel* m_name = nullptr;
    // The bookmark form's parts, which a refill sets.
    std::optional<Shape> m_bookmarkShape;
    QLabel* m_time = nullptr;
    IconStar* m_stars = nullptr;
    CalendarMoreLessItem* m_chip = nullptr;
    QLabel* m_values[3] = {};
};

} // namespace app
