#pragma once

#include <QString>
#include <optional>

namespace app {

struct CalendarDateModel;

// The impact label of a published economic figure, with the variety the user follows.
class CalendarMoreLess {
public:
    static constexpr double kUnpublished = -10000;
    [[nodiscard]] static QString getMoreLess(double actual, const std::optional<QString>& consensus,
                                             const std::optional<QString>& previous, qint64 affect);
    [[nodiscard]] static QString getLastMoreLess();
    [[nodiscard]] static QString getDisplayText(const CalendarDateModel* value);
};

} // namespace app
