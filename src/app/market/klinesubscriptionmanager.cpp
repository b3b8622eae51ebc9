/*
 * Merges the bar subscriptions of several holders into one request for the market socket.
 * updateHolder and removeHolder change m_holders and start a short timer; when it fires, flush
 * drops holders that are no longer alive, builds the merged list and hands it to m_sender unless
 * nothing has changed. The last merge is remembered, both to detect that case and to let replay
 * send it again. An update forces the send, a removal does not.
 */
#include "app/market/klinesubscriptionmanager.h"

#include "app/market/chartperiodswitchlog.h"
#include "app/market/logtext.h"
#include "app/market/marketsocketlog.h"
#include "app/market/socketfactory.h"

#include <QHashFunctions>
#include <QSet>
#include <algorithm>

namespace app {
namespace {

// Every holder key shows the same text form: it names the key's type.
const QString kKeyText = QStringLiteral("KLineSubscriptionHolderKey");

using logtext::n;

} // namespace

KLineSubscriptionManager& KLineSubscriptionManager::instance()
{
    // Built on the first call, in the thread that makes it; the flush timer belongs to that thread
    // and needs its event loop.
    static KLineSubscriptionManager s;
    return s;
}

KLineSubscriptionManager::KLineSubscriptionManager(Sender sender, QObject* parent)
    : QObject(parent), m_sender(std::move(sender))
{
    // A caller may supply its own sender; without one the requests go to SocketFactory, looked up
    // at each send.
    if (!m_sender)
        m_sender = [](const QList<KLineVariety>& v, int f) { SocketFactory::instance().getKLines(v, f); };
    m_flush.setSingleShot(true);
    m_flush.setInterval(kFlushDelayMs);
    connect(&m_flush, &QTimer::timeout, this, [this] { flush(m_force); });
}

QList<KLineVariety> KLineSubscriptionManager::normalise(const QList<KLineVariety>& varieties)
{
    QList<KLineVariety> out;
    QSet<QString> seen;
    for (const KLineVariety& v : varieties) {
        if (v.fullCode.isEmpty())
            continue;
        // The first of several varieties with one holderKey is kept, and the kept ones stay in
        // their given order.
        const QString key = v.holderKey();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out << v;
    }
    return out;
}

QStringList KLineSubscriptionManager::socketKeys(const QList<KLineVariety>& varieties)
{
    QStringList out;
    for (const KLineVariety& v : varieties)
        out << v.socketKey();
    return out;
}

void KLineSubscriptionManager::updateHolder(const Key& key, const QList<KLineVariety>& varieties)
{
    // Null keys stop here, which is why flush can dereference each stored key without a check.
    if (!key)
        return;
    const QString tag = QStringLiteral("MGR_UPDATE");
    if (!key->isAlive()) {
        if (ChartPeriodSwitchLog::isTagEnabled(tag)) {
            ChartPeriodSwitchLog::StepFields f;
            f.reason = QStringLiteral("defunct");
            ChartPeriodSwitchLog::step(tag, QStringLiteral("updateHolder 丢弃(defunct holder)"), f);
        }
        return;
    }
    const QList<KLineVariety> list = normalise(varieties);
    auto it = std::find_if(m_holders.begin(), m_holders.end(), [&](const HolderState& h) { return h.key == key; });
    // The new list replaces the holder's old one as a whole: after {A, B}, an update with {B}
    // drops A. An empty list keeps the holder registered with nothing to subscribe.
    if (it != m_holders.end())
        *it = {key, list, true, kFrequencyMs};
    else
        m_holders.push_back({key, list, true, kFrequencyMs});
    if (ChartPeriodSwitchLog::isTagEnabled(tag))
        ChartPeriodSwitchLog::step(tag, QStringLiteral("updateHolder 已登记 varieties=")
                                            + ChartPeriodSwitchLog::describeVarieties(list)
                                            + QStringLiteral(" active=true frequency=") + n(kFrequencyMs)
                                            + QStringLiteral(" forceFlush"));
    // Forced, so the comparison in flush cannot hold the request back when the merged list is the
    // same as before.
    scheduleFlush(true);
}

void KLineSubscriptionManager::removeHolder(const Key& key)
{
    auto it = std::find_if(m_holders.begin(), m_holders.end(), [&](const HolderState& h) { return h.key == key; });
    if (!key || it == m_holders.end())
        return;
    m_holders.erase(it);
    const QString tag = QStringLiteral("MGR_REMOVE");
    if (ChartPeriodSwitchLog::isTagEnabled(tag))
        ChartPeriodSwitchLog::step(tag, QStringLiteral("removeHolder lifecycle=")
                                            + KLineSubscriptionHolderKey::describeLifecycle(*key));
    // Not forced: flush compares first and stays quiet if the merge is unchanged.
    scheduleFlush(false);
}

void KLineSubscriptionManager::scheduleFlush(bool force)
{
    // Within one window the last change decides whether it is forced.
    m_force = force;
    // Calling start() on a running timer begins the wait anew, so a burst of changes ends in one
    // flush, kFlushDelayMs after the last.
    m_flush.start();
}

void KLineSubscriptionManager::flush(bool force)
{
    // Cancels a pending run, so that a direct call is not followed by a second flush for the same
    // changes.
    m_flush.stop();
    const QString pruneTag = QStringLiteral("MGR_PRUNE");
    // Holders that ended without removeHolder are dropped before the merge, so their varieties do
    // not reach the request.
    for (auto it = m_holders.begin(); it != m_holders.end();) {
        if (it->key->isAlive()) {
            ++it;
            continue;
        }
        if (ChartPeriodSwitchLog::isTagEnabled(pruneTag)) {
            ChartPeriodSwitchLog::StepFields f;
            f.reason = QStringLiteral("defunct");
            ChartPeriodSwitchLog::step(pruneTag, QStringLiteral("prune defunct holder lifecycle=")
                                                     + KLineSubscriptionHolderKey::describeLifecycle(*it->key),
                                       f);
        }
        it = m_holders.erase(it);
    }

    QStringList entries;
    QList<KLineVariety> socket;
    QSet<QString> socketSeen;
    // entries gets one text per holder and variety, socket one item per socketKey. Two holders of
    // the same variety X give a signature of the form "X|X" but a single socket item; when one
    // leaves, the signature becomes "X", so even an unforced flush sends again.
    for (const HolderState& h : m_holders) {
        for (const KLineVariety& v : h.varieties) {
            entries << kKeyText + QLatin1Char(':') + v.holderKey() + QLatin1Char(':') + n(h.frequency);
            if (!socketSeen.contains(v.socketKey())) {
                socketSeen.insert(v.socketKey());
                // The optional third field is left empty, as the merged item stands for every
                // holder variety with this socketKey.
                socket << KLineVariety{v.fullCode, v.timeType, std::nullopt};
            }
        }
    }
    // Sorting makes the signature independent of the order in which the holders registered.
    std::sort(entries.begin(), entries.end());
    const QString signature = entries.join(QLatin1Char('|'));
    const int frequency = kFrequencyMs;
    const QStringList keys = socketKeys(socket);
    const QString keysText = keys.join(QLatin1Char(','));
    const QString flushTag = QStringLiteral("MGR_FLUSH");

    const auto lastKeys = socketKeys(m_lastSocket);
    // Equal size plus containment amounts to equal sets, because the merge keeps one item per
    // socketKey; a changed order alone is no difference.
    const bool sameSocket = keys.size() == lastKeys.size()
        && std::all_of(keys.begin(), keys.end(), [&](const QString& k) { return lastKeys.contains(k); });
    if (!force && signature == m_lastSignature && sameSocket && frequency == m_lastFrequency) {
        if (ChartPeriodSwitchLog::isTagEnabled(flushTag))
            ChartPeriodSwitchLog::step(flushTag, QStringLiteral("flush 跳过 signature/socket/frequency 均未变化 signature=")
                                                     + signature + QStringLiteral(" socket=") + keysText);
        return;
    }
    if (ChartPeriodSwitchLog::isTagEnabled(flushTag)) {
        QStringList states;
        for (const HolderState& h : m_holders)
            states << QString::number(::qHash(static_cast<const void*>(h.key.get())), 16) + QLatin1Char(':')
                    + KLineSubscriptionHolderKey::describeLifecycle(*h.key) + QLatin1Char(':')
                    + (h.active ? QStringLiteral("true") : QStringLiteral("false"));
        ChartPeriodSwitchLog::step(flushTag, QStringLiteral("flush 执行 prevSignature=") + m_lastSignature
                                                 + QStringLiteral(" newSignature=") + signature + QStringLiteral(" socket=")
                                                 + keysText + QStringLiteral(" frequency=") + n(frequency)
                                                 + QStringLiteral(" holders=") + n(qint64(m_holders.size()))
                                                 + QStringLiteral(" holderStates=") + states.join(QLatin1Char(','))
                                                 + (force ? QStringLiteral(" force") : QString()));
    }
    // An empty merge is stored too, though it is not sent below, so once the last holder is gone
    // replay has nothing to repeat.
    m_lastSignature = signature;
    m_lastSocket = socket;
    m_lastFrequency = frequency;
    MarketSocketLog::debounced(QStringLiteral("flush_kline_manager"),
                               QStringLiteral("K线订阅合并 signature=") + signature + QStringLiteral(" socket=") + keysText
                                   + QStringLiteral(" frequency=") + n(frequency) + QStringLiteral(" holders=")
                                   + n(qint64(m_holders.size())));
    if (!socket.isEmpty())
        m_sender(socket, frequency);
}

void KLineSubscriptionManager::replay()
{
    if (m_lastSocket.isEmpty())
        return;
    MarketSocketLog::debounced(QStringLiteral("replay_kline_manager"),
                               QStringLiteral("K线订阅重放 varieties=") + socketKeys(m_lastSocket).join(QLatin1Char(','))
                                   + QStringLiteral(" frequency=") + n(m_lastFrequency) + QStringLiteral(" holders=")
                                   + n(qint64(m_holders.size())));
    // Sends the stored merge as it is, without pruning or comparing; changes still waiting for the
    // timer are not in it.
    m_sender(m_lastSocket, m_lastFrequency);
}

bool KLineSubscriptionManager::hasActiveHolders() const
{
    // A holder that has ended still counts here until the next flush prunes it.
    return std::any_of(m_holders.begin(), m_holders.end(), [](const HolderState& h) { return h.active; });
}

} // namespace app
