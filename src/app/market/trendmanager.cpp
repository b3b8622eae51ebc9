/*
 * Packs each incoming series into one record and passes it to the registered listeners, without
 * keeping it afterwards.
 */
#include "app/market/trendmanager.h"

namespace app {

TrendManager& TrendManager::instance()
{
    static TrendManager s;
    return s;
}

void TrendManager::addListener(const QString& key, Listener fn)
{
    m_listeners.add(key, std::move(fn), OwnerRegistry<QString, Listener>::OnRepeat::replaceInPlace);
}

void TrendManager::removeListener(const QString& key) { m_listeners.remove(key); }

void TrendManager::onGetData(const QString& code, double referencePrice, const QList<double>& values)
{
    // The listeners share this local record by reference, so one that needs it later must copy it.
    const TrendDataMo data{code, referencePrice, values};
    m_listeners.forEach([&](const Listener& fn) { fn(data); });
}

} // namespace app
