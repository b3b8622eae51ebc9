#pragma once

#include "corekit/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace app {

// One entry of the wallpaper's week calendar: the economic calendar builds and stores the
// week of these, the wallpaper draws them.
struct PaperCalendarModel {
    std::optional<qint64> id;                          // "i"
    QString timeText;                                  // "t"
    QString text;                                      // "x"
    QString previousText = QStringLiteral("前值: ---"); // "p"
    QString publishedText = QStringLiteral("公布值: ---"); // "u"
    std::optional<QDateTime> dateTime;                 // "e"
    bool isData = false;                               // "d": a macro-data release, not an event

    // Keys in the order "i", "t", "x", "p", "u", "e", "d"; "e" is ISO-8601 text with
    // milliseconds (a trailing Z for a UTC time) or null.
    [[nodiscard]] ordered_json toJson() const;
    // Missing texts take the defaults above, an unreadable "e" is none, "d" is true only for
    // JSON true. A text key holding another kind, or a non-number "i", throws
    // corekit::jsonfield::FieldError.
    [[nodiscard]] static PaperCalendarModel fromJson(const ordered_json& j);

    friend bool operator==(const PaperCalendarModel&, const PaperCalendarModel&) = default;
};

} // namespace app
