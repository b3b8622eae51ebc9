#pragma once

#include "app/alerts/warnrecords.h"
#include "app/market/marketdatamo.h"

#include <QStringList>
#include <array>
#include <optional>

namespace app {

// One line of an indicator as the panel has it: the comparison code (0 "不比较", 1 "大于",
// 2 "等于", 3 "小于") and the value typed for it.
struct IndexWarnLine {
    int cmpType = 0;
    double value = 0;
};

// What tells the five indicators apart: the kind, one message per parameter row and the one
// shown when no line compares.
struct IndexWarnRules {
    IndexType type;
    QStringList paramMessages;
    QString conditionMessage;
    [[nodiscard]] static const IndexWarnRules& of(IndexType type);
};

// The steps every indicator service shares; the services below fix the counts and the kind.
namespace indexwarnservice {
[[nodiscard]] bool validateParams(const IndexWarnRules& rules, const QList<int>& params);
[[nodiscard]] bool validateConditions(const IndexWarnRules& rules, const QList<int>& cmpTypes);
[[nodiscard]] bool validateUser();
[[nodiscard]] STIndexWarn buildWarn(IndexType type, std::optional<qint64> warnId, const MarketCategoryMo& symbol,
                                    int period, const QList<int>& params, const QList<IndexWarnLine>& lines);
bool save(const IndexWarnRules& rules, std::optional<qint64> warnId, const MarketCategoryMo& symbol, int period,
          const QList<int>& params, const QList<IndexWarnLine>& lines);
bool send(STIndexWarn warn);
bool deleteWarn(qint64 warnId);
} // namespace indexwarnservice

// An indicator alert service: checks what a panel entered, builds the record and hands it
// to the indicator manager; keeps nothing. `deleteWarn` is the delete operation.
template <IndexType Type, int Params, int Lines>
class IndicatorWarnService {
public:
    using ParamArray = std::array<int, Params>;
    using LineArray = std::array<IndexWarnLine, Lines>;

    static bool save(std::optional<qint64> warnId, const MarketCategoryMo& symbol, int period, const ParamArray& params,
                     const LineArray& lines)
    {
        return indexwarnservice::save(rules(), warnId, symbol, period, list(params), list(lines));
    }
    [[nodiscard]] static STIndexWarn buildWarn(std::optional<qint64> warnId, const MarketCategoryMo& symbol, int period,
                                               const ParamArray& params, const LineArray& lines)
    {
        return indexwarnservice::buildWarn(Type, warnId, symbol, period, list(params), list(lines));
    }
    [[nodiscard]] static bool validateParams(const ParamArray& params)
    {
        return indexwarnservice::validateParams(rules(), list(params));
    }
    [[nodiscard]] static bool validateConditions(const std::array<int, Lines>& cmpTypes)
    {
        return indexwarnservice::validateConditions(rules(), list(cmpTypes));
    }
    [[nodiscard]] static bool validateUser() { return indexwarnservice::validateUser(); }
    static bool send(const STIndexWarn& warn) { return indexwarnservice::send(warn); }
    static bool deleteWarn(qint64 warnId) { return indexwarnservice::deleteWarn(warnId); }

private:
    [[nodiscard]] static const IndexWarnRules& rules() { return IndexWarnRules::of(Type); }
    template <class T, size_t N>
    [[nodiscard]] static QList<T> list(const std::array<T, N>& a)
    {
        return QList<T>(a.begin(), a.end());
    }
};

using MaWarnService = IndicatorWarnService<IndexType::ma, 1, 1>;     // period; MA
using MacdWarnService = IndicatorWarnService<IndexType::macd, 3, 3>; // 信号, 慢速, 快速; DIFF, DEA, MACD
using KdjWarnService = IndicatorWarnService<IndexType::kdj, 3, 3>;   // K, D, J periods; K, D, J
using BollWarnService = IndicatorWarnService<IndexType::boll, 1, 3>; // period; UP, MID, LOW
using RsiWarnService = IndicatorWarnService<IndexType::rsi, 3, 3>;   // three periods; RSI1-3

} // namespace app
