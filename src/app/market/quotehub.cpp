/*
 * Collects published quotes per symbol and hands them out when a single-shot timer fires. publish
 * overwrites a symbol's waiting quote, and deliverFrame then calls that symbol's subscribers once
 * with the latest. Subscriptions are tracked by id, in one map for the records and one for the ids
 * of each symbol, and both must change together.
 */
#include "app/market/quotehub.h"

#include "app/market/socketfactory.h"

#include <algorithm>

namespace app {

void QuoteHub::Subscription::cancel()
{
    if (m_hub && m_id)
        m_hub->unsubscribe(m_id);
    m_id = 0;
}

bool QuoteHub::Subscription::isActive() const { return m_hub && m_id && m_hub->m_subs.count(m_id) > 0; }

QuoteHub& QuoteHub::instance()
{
    static QuoteHub* hub = [] {
        auto* h = new QuoteHub;
        SocketFactory::instance().addOnAdvancedQuoteCallback(h, [h](const QString&, const QuoteMo& q) { h->publish(q); });
        return h;
    }();
    return *hub;
}

QuoteHub::QuoteHub(int frameMs, QObject* parent) : QObject(parent)
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(frameMs);
    connect(&m_frame, &QTimer::timeout, this, &QuoteHub::deliverFrame);
}

QuoteHub::Subscription QuoteHub::subscribe(const QString& symbol, QObject* owner, Fn fn)
{
    const quint64 id = m_nextId++;
    m_subs[id] = Sub{symbol, owner, owner != nullptr, std::make_shared<Fn>(std::move(fn))};
    m_bySymbol[symbol].push_back(id);
    // Ids are not reused, so this does nothing if the handle was cancelled before the owner died.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, id] { unsubscribe(id); });
    return Subscription(this, id);
}

void QuoteHub::unsubscribe(quint64 id)
{
    auto it = m_subs.find(id);
    if (it == m_subs.end())
        return;
    auto list = m_bySymbol.find(it->second.symbol);
    if (list != m_bySymbol.end()) {
        std::erase(*list, id);
        if (list->empty())
            m_bySymbol.erase(list);
    }
    m_subs.erase(it);
}

std::optional<QuoteMo> QuoteHub::last(const QString& symbol) const
{
    const auto it = m_last.constFind(symbol);
    if (it == m_last.cend())
        return std::nullopt;
    return *it;
}

void QuoteHub::publish(const QuoteMo& quote)
{
    // Stored even when nobody subscribes, so last() can answer for a symbol before its first
    // subscription.
    if (!quote.fullCode.isEmpty())
        m_last.insert(quote.fullCode, quote);
    if (!m_bySymbol.contains(quote.fullCode))
        return;
    auto it = m_pending.find(quote.fullCode);
    if (it == m_pending.end()) {
        m_pending.insert(quote.fullCode, quote);
        m_pendingOrder << quote.fullCode;
    } else {
        *it = quote;
    }
    // A running timer is not restarted; otherwise a steady stream of quotes would keep pushing the
    // delivery back.
    if (!m_frame.isActive())
        m_frame.start();
}

void QuoteHub::deliverFrame()
{
    // Both containers are emptied before any callback runs, so a quote published from a callback
    // waits for the next frame.
    const QHash<QString, QuoteMo> pending = std::exchange(m_pending, {});
    const QStringList order = std::exchange(m_pendingOrder, {});
    for (const QString& symbol : order) {
        const QuoteMo quote = pending.value(symbol);
        // A copy, since a callback may subscribe or unsubscribe and change the stored list during
        // the loop.
        const std::vector<quint64> ids = m_bySymbol.value(symbol);
        for (quint64 id : ids) {
            auto it = m_subs.find(id);
            if (it == m_subs.end() || (it->second.hadOwner && !it->second.owner))
                continue; // gone while this frame was delivered
            // Holding the function here keeps it alive if its own call ends the subscription.
            const std::shared_ptr<Fn> fn = it->second.fn;
            (*fn)(quote);
        }
    }
}

} // namespace app
