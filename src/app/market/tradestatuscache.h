#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace app {

// The last trade status of every symbol, so a chart opened later shows it at once.
class TradeStatusCache {
public:
    static TradeStatusCache& instance();
    // An empty code is ignored.
    void put(const QString& fullCode, int state);
    [[nodiscard]] std::optional<int> get(const QString& fullCode) const;

private:
    QHash<QString, int> m_states;
};

} // namespace app
