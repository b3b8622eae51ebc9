#pragma once

#include "app/calendar/calendarmorelessitem.h"
#include "app/news/newsmodel.h"

#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;

namespace app {

class NewsCalendarWidget : public QWidget {
    Q_OBJECT
public:
    NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                       QWidget* parent = nullptr);
    // A bookmark card's calendar value: its time line is `bookmarkTime` (none when empty).
    NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, const QString& bookmarkTime,
                       QWidget* parent = nullptr);
    [[nodiscard]] bool isNarrow() const { return m_narrow; }
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }

private:
    NewsCalendarWidget(const NewsModelPtr& model, const QColor& timeColor, NewsItemType place,
                       const std::optional<QString>& bookmarkTime, QWidget* parent);
    bool m_narrow = false;
    QLabel* m_name = nullptr;
};

} // namespace app
