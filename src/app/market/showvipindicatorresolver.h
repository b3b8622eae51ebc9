#pragma once

#include <QHash>
#include <QString>

namespace app {

// Whether VIP indicators may be offered for a symbol: its exchange is among the remote
// configuration's enabled exchanges and the symbol is not left out. Answers are kept per
// symbol for the life of the process, so a later configuration changes no answer given.
class ShowVipIndicatorResolver {
public:
    static ShowVipIndicatorResolver& instance();
    ShowVipIndicatorResolver() = default;

    [[nodiscard]] bool resolve(const QString& exchange, const QString& symbol);

private:
    QHash<QString, bool> m_cache;
};

} // namespace app
