#pragma once

#include "app/news/newscategory.h"
#include "corekit/json.h"
#include "corekit/jsonflat.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

namespace app {

// Static rules and helpers of the feed: which category takes a raw item, item lookup,
// expanded items, font size, hot colours, the copy text and day headers.
class NewSettingMag {
public:
    static inline const QStringList kHotLevels = {QStringLiteral("火"), QStringLiteral("热"), QStringLiteral("沸"),
                                                  QStringLiteral("爆")};

    // Whether the category takes the item, on the record's own fields: the main category
    // takes plus-exclusive items and items of its channel ids, another category items of its
    // classify ids; a live-stream item and a category without ids take none.
    [[nodiscard]] static bool mbIsAdd(const NewsModel& item, const NewsCategoryModel& category);

    struct Existence {
        bool exists = false;
        NewsModelPtr newsModel;
    };
    [[nodiscard]] static Existence checkIsExist(const QString& id);

    [[nodiscard]] static double getFontSize();

    [[nodiscard]] static bool getStackIDFlag(const QString& id);
    static void addStackID(const QString& id);
    static void removeStackID(const QString& id);

    // The clipboard text of an item: 【title】\n body  (QuvioAPP).
    [[nodiscard]] static QString copyText(const NewsModel& item);
    static void copyNews(const NewsModel& item, const std::function<void()>& callback = {});

    [[nodiscard]] static QColor getHotColor(const QString& level, bool dark);
    [[nodiscard]] static QColor getHotBgColor(const QString& level, bool dark);

    // Day headers before every earlier day's first item; today's items get none.
    [[nodiscard]] static QList<NewsModelPtr> insertDateHeadersExceptToday(const QList<NewsModelPtr>& items);
    [[nodiscard]] static QString formatDateWithWeekday(const QDate& date);
};

} // namespace app
