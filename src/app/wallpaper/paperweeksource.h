#pragma once

#include "app/wallpaper/papercalendarmodel.h"

#include <QList>
#include <QString>
#include <functional>

namespace app {

// Where the wallpaper reads the week's entries: the composition root installs the economic
// calendar's week map here. A day that is not known reads as an empty list.
class PaperWeekSource {
public:
    using Reader = std::function<QList<PaperCalendarModel>(const QString& dateKey)>;

    // dateKey is "yyyy-MM-dd".
    [[nodiscard]] static QList<PaperCalendarModel> entriesOn(const QString& dateKey)
    {
        return reader() ? reader()(dateKey) : QList<PaperCalendarModel>();
    }
    static void install(Reader r) { reader() = std::move(r); }

private:
    static Reader& reader()
    {
        static Reader r;
        return r;
    }
};

} // namespace app
