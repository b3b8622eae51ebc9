/*
 * Keeps the newest quote of a primary and an optional secondary code, and on request the primary's
 * trade state, and signals their changes. attach() registers the socket callbacks and sync() names
 * the codes, subscribing them under the holder key and filling in cached values until a push
 * arrives. attach() comes first, because detach() returns early on a controller that is not
 * attached and would leave the holder in place. Pushes reach onQuote(), which sorts them by code
 * into the setters, and these emit the signals.
 */
#include "app/chart/focusquotecontroller.h"

#include "app/market/chartperiodswitchlog.h"
#include "app/market/quotecachemanager.h"
#include "app/market/socketfactory.h"
#include "app/market/tradestatuscache.h"

namespace app::chart {

FocusQuoteController::FocusQuoteController(const void* owner, QString holderKey, QString logTag, bool trackTradeStatus,
                                           QuoteSubscriptionManager& subscriptions, QObject* parent)
    : QObject(parent)
    , m_owner(owner)
    , m_holderKey(std::move(holderKey))
    , m_logTag(std::move(logTag))
    , m_trackTradeStatus(trackTradeStatus)
    , m_subscriptions(subscriptions)
{
}

FocusQuoteController::~FocusQuoteController()
{
    // The socket callbacks capture this, so they have to be gone before the object is.
    detach();
}

void FocusQuoteController::attach()
{
    // A second call registers nothing twice, and after dispose() the controller can't be attached
    // again.
    if (m_attached || m_disposed)
        return;
    m_attached = true;
    SocketFactory& socket = SocketFactory::instance();
    socket.addOnAdvancedQuoteCallback(m_owner, [this](const QString& code, const QuoteMo& quote) { onQuote(code, quote); });
    if (m_trackTradeStatus)
        socket.addOnCodeTradeStatusCallback(m_owner, [this](const QString& code, const CodeTradeStatusMo& status) {
            // A status for another code, the secondary one included, is ignored.
            if (code == m_primary)
                setTradeState(status.state);
        });
}

void FocusQuoteController::sync(const QString& primaryCode, const QString& secondaryCode)
{
    const QString primary = primaryCode.trimmed();
    const QString secondary = secondaryCode.trimmed();
    // Without a primary the secondary is dropped too, whatever was passed for it.
    if (primary.isEmpty()) {
        if (m_subscribed) {
            m_subscriptions.removeHolder(m_holderKey);
            m_subscribed.reset();
        }
        m_primary.clear();
        m_secondary.reset();
        setPrimaryQuote(std::nullopt);
        setSecondaryQuote(std::nullopt);
        if (m_trackTradeStatus)
            setTradeState(kUnknownTradeState);
        logSync(QStringLiteral("sync_clear"), QStringLiteral("primary empty"));
        return;
    }
    QStringList wanted{primary};
    // A secondary equal to the primary is listed once.
    if (!secondary.isEmpty() && secondary != primary)
        wanted << secondary;

    const bool primaryChanged = primary != m_primary;
    const bool secondaryChanged = secondary != m_secondary.value_or(QString());
    // Compared as sets, so order doesn't count; no subscription yet counts as a change. Swapping
    // A,B for B,A leaves the set equal, but the two code tests above still see it.
    const bool setChanged = !m_subscribed || QSet<QString>(m_subscribed->begin(), m_subscribed->end())
                                                 != QSet<QString>(wanted.begin(), wanted.end());
    if (!primaryChanged && !secondaryChanged && !setChanged) {
        // A state that has reached the cache since the last sync is picked up here, though the
        // codes are the same.
        if (m_trackTradeStatus && m_tradeState == kUnknownTradeState)
            restoreTradeStateFromCache(primary);
        logSync(QStringLiteral("sync_skip_same"), QStringLiteral("subscription unchanged"));
        return;
    }
    if (primaryChanged) {
        // The old code's quote must not show under the new name; the new code's last known
        // quote shows at once instead of dashes until the next push.
        setPrimaryQuote(QuoteCacheManager::instance().getCache(primary));
        if (m_trackTradeStatus) {
            // Reset first: the cache lookup changes nothing on a miss, and the old code's state
            // would stay.
            setTradeState(kUnknownTradeState);
            restoreTradeStateFromCache(primary);
        }
    }
    if (secondaryChanged)
        setSecondaryQuote(secondary.isEmpty() ? std::optional<QuoteMo>{} : QuoteCacheManager::instance().getCache(secondary));
    m_subscriptions.updateHolder(m_holderKey, wanted);
    m_primary = primary;
    m_secondary = secondary.isEmpty() ? std::nullopt : std::optional<QString>(secondary);
    // Kept for the set comparison of the next sync.
    m_subscribed = wanted;
    logSync(QStringLiteral("sync_resubscribe"), QStringLiteral("codes=") + wanted.join(QLatin1Char(',')));
}

void FocusQuoteController::detach()
{
    if (!m_attached)
        return;
    m_subscriptions.removeHolder(m_holderKey);
    SocketFactory& socket = SocketFactory::instance();
    socket.removeOnAdvancedQuoteCallback(m_owner);
    if (m_trackTradeStatus)
        socket.removeOnCodeTradeStatusCallback(m_owner);
    m_attached = false;
    // With the codes and the set forgotten, a sync after a new attach() counts as changed and
    // subscribes again.
    m_primary.clear();
    m_secondary.reset();
    m_subscribed.reset();
}

void FocusQuoteController::dispose()
{
    detach();
    m_disposed = true;
    // Cuts the connections made to this object's signals.
    disconnect(this, nullptr, nullptr, nullptr);
}

void FocusQuoteController::onQuote(const QString& code, const QuoteMo& quote)
{
    // m_primary is empty before the first sync and after detach(), so an empty code would match
    // it.
    if (code.isEmpty())
        return;
    if (code == m_primary)
        setPrimaryQuote(quote);
    else if (m_secondary && code == *m_secondary)
        setSecondaryQuote(quote);
}

void FocusQuoteController::restoreTradeStateFromCache(const QString& code)
{
    if (auto state = TradeStatusCache::instance().get(code))
        setTradeState(*state);
}

void FocusQuoteController::setPrimaryQuote(std::optional<QuoteMo> quote)
{
    const bool had = m_primaryQuote.has_value();
    m_primaryQuote = std::move(quote);
    // Silent just when there was no quote and still is none; a new quote is not compared with the
    // old one, so an equal one signals as well.
    if (had || m_primaryQuote)
        emit primaryQuoteChanged();
}

void FocusQuoteController::setSecondaryQuote(std::optional<QuoteMo> quote)
{
    const bool had = m_secondaryQuote.has_value();
    m_secondaryQuote = std::move(quote);
    if (had || m_secondaryQuote)
        emit secondaryQuoteChanged();
}

void FocusQuoteController::setTradeState(int state)
{
    if (state == m_tradeState)
        return;
    m_tradeState = state;
    emit tradeStateChanged();
}

void FocusQuoteController::logSync(const QString& action, const QString& detail)
{
    // Recorded before the tag test, so lastSyncAction() is right with logging off.
    m_lastAction = action;
    if (!ChartPeriodSwitchLog::isTagEnabled(m_logTag))
        return;
    // Syncing A and B under holder h logs "sync_resubscribe holder=h primary=A secondary=B
    // codes=A,B".
    QString text = action + QStringLiteral(" holder=") + m_holderKey + QStringLiteral(" primary=") + m_primary;
    if (m_secondary)
        text += QStringLiteral(" secondary=") + *m_secondary;
    ChartPeriodSwitchLog::StepFields fields;
    fields.fullCode = m_primary;
    fields.holder = m_holderKey;
    ChartPeriodSwitchLog::step(m_logTag, text + QLatin1Char(' ') + detail, fields);
}

} // namespace app::chart
