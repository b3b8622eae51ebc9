#pragma once

#include "corekit/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace app {

// One history K-line file of message 10006.
struct KLineUrlMo {
    QString fileName;
    QString url;
    qint64 count = 0; // bars in the file
    qint64 startTime = 0;
    qint64 endTime = 0;
    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("KLineUrl{fileName: %1, url: %2, count: %3, startTime: %4, endTime: %5}")
            .arg(fileName, url)
            .arg(count)
            .arg(startTime)
            .arg(endTime);
    }
};

// The trade status of one symbol (714), passed on as sent.
struct CodeTradeStatusMo {
    QString fullCode;
    int state = 0;
};

// An intraday trend series (20002): the reference price is the sparkline's centre line.
struct TrendDataMo {
    QString code;
    double referencePrice = 0;
    QList<double> values;
};

// A trading day's bounds as local "HH:mm" texts.
struct BETimeMo {
    QString begin;
    QString end;
    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("BETimeMo{begin: %1, end: %2}").arg(begin, end);
    }
};

// Whether order-book data exists for a symbol.
struct MarketOrderExistMo {
    int exist = 0;
    // None when "exist" is missing or not an integer: the answer cannot be read.
    [[nodiscard]] static std::optional<MarketOrderExistMo> fromJson(const ordered_json& j)
    {
        auto it = j.is_object() ? j.find("exist") : j.end();
        if (it == j.end() || !it->is_number_integer())
            return std::nullopt;
        return MarketOrderExistMo{it->get<int>()};
    }
};

} // namespace app
