#pragma once

#include "app/market/quotemo.h"
#include "app/market/quotesubscriptionmanager.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace app::chart {

// One holder's live quote: subscribes a primary code (and optionally a secondary one) with
// the quote subscription manager under its holder key, listens to the market socket's quotes
// (and, when asked, trade states) for its owner, and keeps the newest of each.
class FocusQuoteController : public QObject {
    Q_OBJECT
public:
    static constexpr int kUnknownTradeState = -1;

    FocusQuoteController(const void* owner, QString holderKey, QString logTag, bool trackTradeStatus = false,
                         QuoteSubscriptionManager& subscriptions = QuoteSubscriptionManager::instance(),
                         QObject* parent = nullptr);
    ~FocusQuoteController() override;

    void attach();
    void sync(const QString& primary, const QString& secondaryCode = {});
    // Drops the holder and the socket callbacks; the values stay.
    void detach();
    // Detaches and lets nobody hear the values any more.
    void dispose();

    [[nodiscard]] const std::optional<QuoteMo>& primaryQuote() const { return m_primaryQuote; }
    [[nodiscard]] const std::optional<QuoteMo>& secondaryQuote() const { return m_secondaryQuote; }
    [[nodiscard]] int tradeState() const { return m_tradeState; }

    [[nodiscard]] const QString& holderKey() const { return m_holderKey; }
    [[nodiscard]] const QString& primaryCode() const { return m_primary; }
    [[nodiscard]] const std::optional<QString>& secondaryCode() const { return m_secondary; }
    [[nodiscard]] bool isAttached() const { return m_attached; }
    [[nodiscard]] bool hasSubscription() const { return m_subscribed.has_value(); }
    // What the last sync did: "sync_clear", "sync_skip_same" or "sync_resubscribe".
    [[nodiscard]] const QString& lastSyncAction() const { return m_lastAction; }

signals:
    void primaryQuoteChanged();
    void secondaryQuoteChanged();
    void tradeStateChanged();

private:
    void onQuote(const QString& code, const QuoteMo& quote);
    void restoreTradeStateFromCache(const QString& code);
    void setPrimaryQuote(std::optional<QuoteMo> quote);
    void setSecondaryQuote(std::optional<QuoteMo> quote);
    void setTradeState(int state);
    void logSync(const QString& action, const QString& detail);

    const void* m_owner;
    QString m_holderKey;
    QString m_logTag;
    bool m_trackTradeStatus;
    QuoteSubscriptionManager& m_subscriptions;

    std::optional<QuoteMo> m_primaryQuote;
    std::optional<QuoteMo> m_secondaryQuote;
    int m_tradeState = kUnknownTradeState;
    QString m_primary;
    std::optional<QString> m_secondary;
    std::optional<QStringList> m_subscribed;
    bool m_attached = false;
    bool m_disposed = false;
    QString m_lastAction;
};

} // namespace app::chart
