#pragma once

#include "corekit/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace app {

// One requested K-line series: a symbol, the server's time type of the chart period, and
// the chart period itself when the asker gives one. Several periods share a time type (10
// and 15 minutes both ask for 5-minute bars), so two varieties can share a socket key.
struct KLineVariety {
    QString fullCode;
    int timeType = 0;
    std::optional<int> period;

    // "fullCode:timeType": what the socket is asked for.
    [[nodiscard]] QString socketKey() const { return fullCode + QLatin1Char(':') + QString::number(timeType); }
    // The socket key, then ":" and the period when there is one.
    [[nodiscard]] QString holderKey() const
    {
        return period ? socketKey() + QLatin1Char(':') + QString::number(*period) : socketKey();
    }
    [[nodiscard]] bool operator==(const KLineVariety& o) const = default;

    // A map {"fullCode", "timeType", "period"}: none without a full code or with a time type
    // that is not an integer; a period that is not an integer is left out.
    [[nodiscard]] static std::optional<KLineVariety> fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

} // namespace app
