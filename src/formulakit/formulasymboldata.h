#pragma once

#include "formulaoption.h"

#include <QDateTime>

namespace formulakit {

// Values of the reserved names, read from the run's bars and symbol.
class FormulaSymbolData {
public:
    // requestPeriodData queues the period-data job on the executor and runs it.
    FormulaSymbolData(const FormulaOption* option, std::function<void()> requestPeriodData);

    [[nodiscard]] const ChartData& chart() const { return m_option->chartData; }
    [[nodiscard]] qsizetype barCount() const { return m_option->chartData.count(); }

    // Value of one reserved name (absent when it has none).
    [[nodiscard]] Value read(const QString& name) const;
    [[nodiscard]] Value getSymbolCacheData(const QString& name) const;
    // NAME#PERIOD: other periods are never cached here, so every read asks for them.
    [[nodiscard]] Value GetSymbolPeriodCacheData(const QString& name, const QString& period) const;

    [[nodiscard]] qint64 PERIOD() const;
    [[nodiscard]] static qint64 weekNumber(const QDateTime& dateTime);

private:
    [[nodiscard]] Value DayBarPos() const;

    const FormulaOption* m_option;
    std::function<void()> m_requestPeriodData;
};

// The 87 reserved names, in table order.
[[nodiscard]] const QStringList& reservedNames();

} // namespace formulakit
