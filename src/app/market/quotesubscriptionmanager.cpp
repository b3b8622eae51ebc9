/*
 * Merges the code lists of several holders into one subscription and passes it to a sender.
 * Updates and removals edit the holder list and restart a single-shot timer, whose timeout runs
 * flush; switching the tab off runs flush directly. The flush builds the union of the holders'
 * codes, compares it with the set sent last and, when they differ, sends the whole new set rather
 * than the difference. That remembered set is also what replay sends again, without looking at the
 * holders.
 */
#include "app/market/quotesubscriptionmanager.h"

#include "app/market/socketfactory.h"

#include <cxxabi.h>

#include <QHashFunctions>
#include <algorithm>
#include <cstdlib>

namespace app {
namespace {

QString typeName(const char* mangled)
{
    int status = 0;
    // The demangler allocates its result with malloc, so the text is copied into a QString and the
    // buffer released with free. On failure the mangled name is used instead, and freeing a null
    // pointer does nothing.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && plain ? plain : mangled);
    std::free(plain);
    return out;
}

QString b(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

void trace(const QString& line)
{
    if (QuoteTraceLog::on())
        QuoteTraceLog::sink()(line);
}

} // namespace

QString QuoteHolderKey::describe() const
{
    // A text key has no identity, so its text is the whole description.
    if (!m_identity)
        return m_text;
    return typeName(m_typeName) + QLatin1Char('@') + QString::number(::qHash(m_identity), 16);
}

std::function<void(const QString&)>& QuoteTraceLog::sink()
{
    static std::function<void(const QString&)> s;
    return s;
}

QString QuoteTraceLog::codeList(QStringList codes)
{
    // The list was taken by value, so sorting leaves the caller's order alone.
    std::sort(codes.begin(), codes.end());
    if (codes.isEmpty())
        return QStringLiteral("[]");
    if (codes.size() <= 8)
        return QLatin1Char('[') + codes.join(QStringLiteral(", ")) + QLatin1Char(']');
    // With 11 codes, the first 8 in sorted order are printed, followed by ", ...+3".
    return QLatin1Char('[') + codes.mid(0, 8).join(QStringLiteral(", ")) + QStringLiteral(", ...+")
        + QString::number(codes.size() - 8) + QLatin1Char(']');
}

QuoteSubscriptionManager& QuoteSubscriptionManager::instance()
{
    static QuoteSubscriptionManager s;
    return s;
}

QuoteSubscriptionManager::QuoteSubscriptionManager(Sender sender, QObject* parent)
    : QObject(parent), m_sender(std::move(sender))
{
    // An empty sender is replaced here, so flush and replay can call it without a check.
    if (!m_sender)
        m_sender = [](const QStringList& codes) { SocketFactory::instance().sendAdvancedQuoteSubscription(codes); };
    m_flush.setSingleShot(true);
    m_flush.setInterval(kFlushDelayMs);
    connect(&m_flush, &QTimer::timeout, this, &QuoteSubscriptionManager::flush);
}

std::vector<QuoteSubscriptionManager::Holder>::iterator QuoteSubscriptionManager::find(const QuoteHolderKey& key)
{
    return std::find_if(m_holders.begin(), m_holders.end(), [&](const Holder& h) { return h.key == key; });
}

void QuoteSubscriptionManager::updateHolder(const QuoteHolderKey& key, const QStringList& fullCodes)
{
    // The codes are filtered before the comparison below, so a list that differs only by empty
    // texts counts as unchanged.
    OrderedSet codes;
    for (const QString& c : fullCodes)
        if (!c.isEmpty())
            codes.insert(c);
    auto it = find(key);
    // An unchanged list returns before the timer is touched, so a view that repeats its codes does
    // not delay a flush already pending.
    if (it != m_holders.end() && it->codes.sameTexts(codes))
        return;
    // The place matters because effectiveSet merges the holders in this order. An empty list does
    // not drop the holder; it stays with no codes until removeHolder.
    if (it != m_holders.end())
        it->codes = codes; // a known key keeps its place
    else
        m_holders.push_back({key, codes});
    if (QuoteTraceLog::on())
        trace(QStringLiteral("Sub update key=") + key.describe() + QStringLiteral(" active=true count=")
              + QString::number(codes.size()) + QStringLiteral(" codes=") + QuoteTraceLog::codeList(codes.list()));
    scheduleFlush(false);
}

void QuoteSubscriptionManager::removeHolder(const QuoteHolderKey& key)
{
    auto it = find(key);
    if (it == m_holders.end())
        return;
    // Read before the erase, which invalidates the iterator.
    const qsizetype had = it->codes.size();
    m_holders.erase(it);
    if (QuoteTraceLog::on())
        trace(QStringLiteral("Sub remove key=") + key.describe() + QStringLiteral(" wasCount=") + QString::number(had)
              + QStringLiteral(" holdersLeft=") + QString::number(m_holders.size()));
    scheduleFlush(false);
}

void QuoteSubscriptionManager::setQuotationTabActive(bool active)
{
    if (active == m_tabActive)
        return;
    const bool old = m_tabActive;
    m_tabActive = active;
    if (QuoteTraceLog::on())
        trace(QStringLiteral("Sub TabActive ") + b(old) + QStringLiteral("→") + b(active) + QStringLiteral(" holders=")
              + QString::number(m_holders.size()) + QStringLiteral(" lastSent=") + QString::number(m_lastSent.size()));
    // Leaving the tab stops the quotes at once.
    scheduleFlush(!active);
}

void QuoteSubscriptionManager::scheduleFlush(bool immediate)
{
    // Each change restarts the delay, so a burst becomes one flush: changes at 0 ms and 50 ms are
    // sent together at about 130 ms.
    m_flush.stop();
    if (immediate)
        flush();
    else
        m_flush.start();
}

OrderedSet QuoteSubscriptionManager::effectiveSet() const
{
    OrderedSet out;
    // An inactive tab yields the empty set, which is how leaving it unsubscribes. The holders stay
    // registered, so their codes return when the tab becomes active again.
    if (!m_tabActive)
        return out;
    // A code wanted by two holders appears once: X, Y and Y, Z give X, Y, Z. It leaves the union
    // only when its last holder drops it.
    for (const Holder& h : m_holders)
        for (const QString& c : h.codes.list())
            out.insert(c);
    return out;
}

QString QuoteSubscriptionManager::holdersText() const
{
    QStringList parts;
    for (const Holder& h : m_holders)
        parts << h.key.describe() + QLatin1Char(':') + QString::number(h.codes.size());
    return parts.join(QStringLiteral(", "));
}

void QuoteSubscriptionManager::flush()
{
    // A direct call may come while the timer runs; stopping it avoids a second flush for the same
    // changes.
    m_flush.stop();
    const OrderedSet next = effectiveSet();
    if (next.sameTexts(m_lastSent)) {
        if (QuoteTraceLog::on())
            trace(QStringLiteral("Sub flush skip unchanged count=") + QString::number(next.size()));
        return;
    }
    if (QuoteTraceLog::on()) {
        // The differences serve the trace alone. With A, B sent last and B, C wanted now, it
        // reports C added and A removed, while the sender receives B, C.
        QStringList added, removed;
        for (const QString& c : next.list())
            if (!m_lastSent.contains(c))
                added << c;
        for (const QString& c : m_lastSent.list())
            if (!next.contains(c))
                removed << c;
        trace(QStringLiteral("Sub flush tabActive=") + b(m_tabActive) + QStringLiteral(" count ")
              + QString::number(m_lastSent.size()) + QStringLiteral("→") + QString::number(next.size())
              + QStringLiteral(" added=") + QString::number(added.size()) + QStringLiteral(" removed=")
              + QString::number(removed.size()) + QStringLiteral(" holders=[") + holdersText()
              + QStringLiteral("] codes=") + QuoteTraceLog::codeList(next.list()));
        if (!added.isEmpty())
            trace(QStringLiteral("Sub   +added ") + QuoteTraceLog::codeList(added));
        if (!removed.isEmpty())
            trace(QStringLiteral("Sub   -removed ") + QuoteTraceLog::codeList(removed));
    }
    // Stored before the sender runs, so anything it calls back into already sees the new set. The
    // sender returns nothing, so the set is remembered whether or not it got through.
    m_lastSent = next;
    m_sender(next.list());
}

void QuoteSubscriptionManager::replay()
{
    if (!m_tabActive) {
        if (QuoteTraceLog::on())
            trace(QStringLiteral("Sub replay skip tabInactive lastSent=") + QString::number(m_lastSent.size()));
        return;
    }
    if (m_lastSent.isEmpty()) {
        if (QuoteTraceLog::on())
            trace(QStringLiteral("Sub replay skip lastSentEmpty lastSent=0"));
        return;
    }
    if (QuoteTraceLog::on())
        trace(QStringLiteral("Sub replay count=") + QString::number(m_lastSent.size()) + QStringLiteral(" codes=")
              + QuoteTraceLog::codeList(m_lastSent.list()));
    // This bypasses the comparison in flush, which would skip an unchanged set. Holder changes
    // still waiting for the timer are not included; they go out with their own flush.
    m_sender(m_lastSent.list());
}

} // namespace app
