#pragma once

#include <QString>
#include <QStringList>

namespace app {

struct NewsModel;

// The one place that decides whether an item is listed, drawn, given side effects and voiced.
class FlashVisibilityPolicy {
public:
    [[nodiscard]] static bool passesMajorArticleFilters(const NewsModel& item);
    [[nodiscard]] static bool passesNormalListFilters(const NewsModel& item);
    [[nodiscard]] static bool shouldRenderInMainList(const NewsModel& item);
    [[nodiscard]] static bool shouldRunUserSideEffects(const NewsModel& item);
    [[nodiscard]] static bool shouldEnqueueVoice(const NewsModel* item);
    // Lists outside the main feed (a symbol's flash tab) show every item; locked ones draw their lock.
    [[nodiscard]] static bool passesVipGate(const NewsModel& item);
};

// The user's list filters: important only, articles only, hot levels.
class NewsFilterFacade {
public:
    [[nodiscard]] static bool importantOnly();
    [[nodiscard]] static bool articleOnly();
    [[nodiscard]] static QStringList& hotSelected();
    [[nodiscard]] static bool hasHotFilter() { return !hotSelected().isEmpty(); }
    [[nodiscard]] static bool hasAnyFilter() { return articleOnly() || importantOnly() || hasHotFilter(); }
    [[nodiscard]] static bool canEnableVoice() { return !hasAnyFilter(); }
    [[nodiscard]] static bool passesHot(const QString& hot);

    static void setImportantOnly(bool v);
    static void setArticleOnly(bool v);
    static void toggleHot(const QString& level);
    static void selectAllHot();
    static void clearHot();
    static void resetAll();
    static void disableVoiceIfNeeded();

private:
    static void prepareCategoryForFilterReload();
    static void persistHotAndReloadHistory();
};

} // namespace app
