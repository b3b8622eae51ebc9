#pragma once

#include "app/market/klinevariety.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace app {

// The identity of one chart view's K-line subscription. The view marks it disposed when it
// goes; everything that belongs to a disposed key is dropped, and it never comes alive again.
class KLineSubscriptionHolderKey {
public:
    explicit KLineSubscriptionHolderKey(QString kind = QStringLiteral("kline")) : m_kind(std::move(kind)) {}
    [[nodiscard]] const QString& kind() const { return m_kind; }
    [[nodiscard]] bool isAlive() const { return m_alive; }
    void markDisposed() { m_alive = false; }

    // Any key: a holder key's alive flag, true for any other object.
    [[nodiscard]] static bool isAliveKey(const KLineSubscriptionHolderKey& key) { return key.m_alive; }
    template <class T>
    [[nodiscard]] static bool isAliveKey(const T&) { return true; }
    // "kline" (the kind) for a live holder key, "defunct" for a disposed one, "legacy" for
    // any other object.
    [[nodiscard]] static QString describeLifecycle(const KLineSubscriptionHolderKey& key)
    {
        return key.m_alive ? key.m_kind : QStringLiteral("defunct");
    }
    template <class T>
    [[nodiscard]] static QString describeLifecycle(const T&) { return QStringLiteral("legacy"); }

private:
    QString m_kind;
    bool m_alive = true;
};

// Merges the series every chart view wants into one K-line request: one getKLines (10002
// and a newest-files 10006 per series) 80 ms after the last change. Disposed holders are
// pruned before every flush; an unforced flush that changes nothing is skipped; removing
// the last chart sends nothing (the server keeps the subscription).
class KLineSubscriptionManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushDelayMs = 80;
    static constexpr int kFrequencyMs = 1000;
    using Key = std::shared_ptr<KLineSubscriptionHolderKey>;
    using Sender = std::function<void(const QList<KLineVariety>& varieties, int frequency)>;

    static KLineSubscriptionManager& instance();
    // The default sender is the socket facade's getKLines.
    explicit KLineSubscriptionManager(Sender sender = {}, QObject* parent = nullptr);

    // Registers or replaces; every call ends in a packet (a forced flush). A disposed key
    // is dropped, so a late reply cannot revive a closed chart.
    void updateHolder(const Key& key, const QList<KLineVariety>& varieties);
    void removeHolder(const Key& key);
    void replay();
    [[nodiscard]] bool hasActiveHolders() const;

    [[nodiscard]] int holderCount() const { return int(m_holders.size()); }
    [[nodiscard]] const QString& lastSignature() const { return m_lastSignature; }
    [[nodiscard]] const QList<KLineVariety>& lastSocketVarieties() const { return m_lastSocket; }
    [[nodiscard]] bool flushPending() const { return m_flush.isActive(); }

    // Drops repeats (by holder key) and series without a code; the order stays.
    [[nodiscard]] static QList<KLineVariety> normalise(const QList<KLineVariety>& varieties);

private:
    struct HolderState {
        Key key;
        QList<KLineVariety> varieties;
        bool active = true;
        int frequency = kFrequencyMs;
    };
    void scheduleFlush(bool force);
    void flush(bool force);
    [[nodiscard]] static QStringList socketKeys(const QList<KLineVariety>& varieties);

    Sender m_sender;
    std::vector<HolderState> m_holders;
    QString m_lastSignature;
    QList<KLineVariety> m_lastSocket;
    int m_lastFrequency = kFrequencyMs;
    QTimer m_flush;
    bool m_force = false;
};

} // namespace app
