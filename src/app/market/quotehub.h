#pragma once

#include "app/market/quotemo.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// Live quotes for screens: subscribe(symbol, owner, fn) gives a handle that ends with its
// owner (or when the handle goes), and quotes are merged per painted frame, so a subscriber
// is called at most once a frame, with the newest quote of its symbol.
class QuoteHub : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;
    using Fn = std::function<void(const QuoteMo& quote)>;

    class Subscription {
    public:
        Subscription() = default;
        ~Subscription() { cancel(); }
        Subscription(Subscription&& o) noexcept : m_hub(o.m_hub), m_id(std::exchange(o.m_id, 0)) {}
        Subscription& operator=(Subscription&& o) noexcept
        {
            if (this != &o) {
                cancel();
                m_hub = o.m_hub;
                m_id = std::exchange(o.m_id, 0);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        void cancel();
        [[nodiscard]] bool isActive() const;

    private:
        friend class QuoteHub;
        Subscription(QuoteHub* hub, quint64 id) : m_hub(hub), m_id(id) {}
        QPointer<QuoteHub> m_hub;
        quint64 m_id = 0;
    };

    // The hub of the app, fed by the socket facade's quote callbacks.
    static QuoteHub& instance();
    explicit QuoteHub(int frameMs = kFrameMs, QObject* parent = nullptr);

    [[nodiscard]] Subscription subscribe(const QString& symbol, QObject* owner, Fn fn);
    // A decoded quote; its subscribers hear it with the next frame.
    void publish(const QuoteMo& quote);
    [[nodiscard]] int subscriberCount() const { return int(m_subs.size()); }
    // The newest quote published for a symbol, so a screen opening on it shows it at once.
    [[nodiscard]] std::optional<QuoteMo> last(const QString& symbol) const;

private:
    struct Sub {
        QString symbol;
        QPointer<QObject> owner;
        bool hadOwner = false;
        std::shared_ptr<Fn> fn;
    };
    void unsubscribe(quint64 id);
    void deliverFrame();

    std::map<quint64, Sub> m_subs;
    QHash<QString, std::vector<quint64>> m_bySymbol;
    QHash<QString, QuoteMo> m_pending;
    QHash<QString, QuoteMo> m_last;
    QStringList m_pendingOrder;
    QTimer m_frame;
    quint64 m_nextId = 1;
};

} // namespace app
