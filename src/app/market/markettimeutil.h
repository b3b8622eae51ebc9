#pragma once

#include "app/market/marketrecords.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace candlegraph {
class TradeTimeUtil;
}

namespace app {

// Two questions about a symbol's trading day, answered from the chart core's
// trading-session tables.
class MarketTimeUtil {
public:
    static MarketTimeUtil& instance();

    // Loads the tables (no remote refresh); done runs once they are, while context lives.
    void init(QObject* context = nullptr, std::function<void()> done = {});
    // Minutes of the symbol's time-share day: the sum of its periods (a period over
    // midnight adds a day), 300 without periods.
    [[nodiscard]] int getTimeSharOneDayNum(const QString& fullCode) const;
    // Today's opening and closing time as local "HH:mm" at the server clock's time; none
    // when the tables do not know them.
    [[nodiscard]] std::optional<BETimeMo> getBETime(const QString& fullCode) const;

    // Tests answer from their own tables; nullptr goes back to the app's.
    void setTables(const candlegraph::TradeTimeUtil* tables) { m_tables = tables; }

private:
    [[nodiscard]] const candlegraph::TradeTimeUtil& tables() const;
    const candlegraph::TradeTimeUtil* m_tables = nullptr;
};

} // namespace app
