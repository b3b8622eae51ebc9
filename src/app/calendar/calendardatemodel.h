#pragma once

#include "corekit/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace app {

enum class CalendarPublicState { Public, Unpublic };

[[nodiscard]] inline QString calendarPublicStateText(CalendarPublicState s)
{
    return s == CalendarPublicState::Public ? QStringLiteral("CalendarPublicState.Public")
                                            : QStringLiteral("CalendarPublicState.Unpublic");
}

// One macro-data calendar record; the news engine fills only the fields a flash item carries.
struct CalendarDateModel {
    qint64 iDataId = 0;
    qint64 iStarNum = 0;
    CalendarPublicState iPubState = CalendarPublicState::Unpublic;
    double fActual = -10000;
    std::optional<QString> strConsensus;
    std::optional<QString> strPrevious;
    qint64 iAffect = -1;
    QDateTime tdTime;
    std::optional<QString> strPer;
    std::optional<QString> strExpected;
    std::optional<QString> strPub;
    std::optional<QString> strFlagUrl;
    // The service's "show_affect"; absent for values read from a news record. 0 hides the affect chip.
    std::optional<qint64> showAffect;

    // The record's own form ("tdTime" as an ISO text with milliseconds, the state as
    // "CalendarPublicState.<name>", absent texts as null).
    [[nodiscard]] ordered_json toJson() const;
    // Reads that form back. A record is known by its time: without a readable "tdTime" the
    // rest is not read and the result has an invalid tdTime. A number field of another kind
    // throws corekit::jsonfield::FieldError.
    [[nodiscard]] static CalendarDateModel fromJson(const ordered_json& j);
};

} // namespace app
