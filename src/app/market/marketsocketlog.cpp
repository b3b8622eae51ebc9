#include "app/market/marketsocketlog.h"

#include "corekit/clock.h"
#include "corekit/logutils.h"

#include <QHash>
#include <QSet>

namespace app {
namespace {

struct Keys {
    QSet<QString> once;
    QHash<QString, qint64> debounced; // key -> ms of the last written line
};
Keys& keys()
{
    static Keys k;
    return k;
}

} // namespace

void MarketSocketLog::lifecycle(const QString& text) { corekit::LogUtils::i(prefix() + text); }

void MarketSocketLog::once(const QString& key, const QString& text)
{
    if (keys().once.contains(key))
        return;
    keys().once.insert(key);
    corekit::LogUtils::i(prefix() + text);
}

void MarketSocketLog::debounced(const QString& key, const QString& text)
{
    const qint64 now = corekit::Clock::nowMs();
    auto it = keys().debounced.find(key);
    // A clock set back counts as time passed, so the line is not silenced for long.
    if (it != keys().debounced.end() && now >= it.value() && now - it.value() < kDebounceMs)
        return;
    keys().debounced.insert(key, now);
    corekit::LogUtils::i(prefix() + text);
}

void MarketSocketLog::error(const QString& text) { corekit::LogUtils::e(prefix() + text); }

void MarketSocketLog::clearConnectionKeys(int connectionNumber)
{
    // "conn1|" must not take "conn12|..." along.
    const QString head = QStringLiteral("conn%1|").arg(connectionNumber);
    Keys& k = keys();
    for (auto it = k.once.begin(); it != k.once.end();)
        it = it->startsWith(head) ? k.once.erase(it) : std::next(it);
    for (auto it = k.debounced.begin(); it != k.debounced.end();)
        it = it.key().startsWith(head) ? k.debounced.erase(it) : std::next(it);
}

void MarketSocketLog::resetForTests()
{
    keys().once.clear();
    keys().debounced.clear();
}

} // namespace app
