#pragma once

#include "app/market/marketrecords.h"
#include "app/market/ownerregistry.h"

#include <QString>
#include <functional>

namespace app {

// Hands each intraday trend series (20002) to the sparklines that asked for one. Every
// listener hears every series and keeps the one of its symbol.
class TrendManager {
public:
    using Listener = std::function<void(const TrendDataMo& data)>;
    static TrendManager& instance();

    // Replaces the key's previous listener.
    void addListener(const QString& key, Listener fn);
    void removeListener(const QString& key);
    void onGetData(const QString& code, double referencePrice, const QList<double>& values);
    [[nodiscard]] int listenerCount() const { return m_listeners.size(); }

private:
    OwnerRegistry<QString, Listener> m_listeners;
};

} // namespace app
