#pragma once

#include "app/news/newscategory.h"

#include <QList>
#include <QString>
#include <functional>

namespace app {

// The user-facing effects of a new item. Each is a seam: the app wires the chime to the
// sound manager and the notification to the platform layer; tests record them.
struct NewsSideEffects {
    std::function<void()> playChime;
    std::function<void(const QString& title, const QString& text)> showNotification;
    // Who decides on side effects; none means the visibility policy.
    std::function<bool(const NewsModel&)> shouldRunUserSideEffects;
    // The calendar value impact label shown in a calendar item's notification; none means
    // the impact label of the item's calendar value.
    std::function<QString(const NewsModel&)> calendarDisplayText;

    static NewsSideEffects& current();
};

// Operations applied to one live item.
class NewRecHandle {
public:
    static constexpr int kHandoffLimit = 30;
    static constexpr const char* kSubWindowMethod = "newsDataUpdatedKey";

    // False for content with markup or an id the category holds.
    static bool insertFlashNews(const NewsModelPtr& item, NewsCategoryModel& category);
    static NewsModelPtr handleUpdateNews(const NewsModelPtr& item, NewsCategoryModel& category);
    static void handleDeleteNews(const NewsModelPtr& item, NewsCategoryModel& category);
    static void runAddNewsSideEffects(const NewsModel& item);
    static void broadcastNewsModelToSubWindow(const NewsModel& item);
    [[nodiscard]] static QList<NewsModelPtr> getQuvioNewsModelsForHandoff();
    [[nodiscard]] static NewsModelPtr getQuvioLatestNewsModel();

    // The notification text of an item ("--" for missing calendar values).
    [[nodiscard]] static QString notificationText(const NewsModel& item);
    [[nodiscard]] static bool hasMarkup(const QString& content);
};

} // namespace app
