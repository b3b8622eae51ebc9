#pragma once

#include "app/market/orderedset.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace app {

// Who holds a quote registration: an object compared by identity, or a text.
class QuoteHolderKey {
public:
    QuoteHolderKey(QString text) : m_text(std::move(text)) {} // NOLINT: a text is a key
    QuoteHolderKey(const char* text) : m_text(QString::fromUtf8(text)) {}
    template <class T>
    [[nodiscard]] static QuoteHolderKey of(const T* object)
    {
        return QuoteHolderKey(static_cast<const void*>(object), typeid(T).name());
    }
    [[nodiscard]] bool operator==(const QuoteHolderKey& o) const
    {
        return m_identity == o.m_identity && (m_identity || m_text == o.m_text);
    }
    // The text itself, or the type's name, "@" and the identity's hash in hexadecimal.
    [[nodiscard]] QString describe() const;

private:
    QuoteHolderKey(const void* identity, const char* typeName) : m_identity(identity), m_typeName(typeName) {}
    const void* m_identity = nullptr;
    const char* m_typeName = nullptr;
    QString m_text;
};

// The quote trace: one line per event. Its sink is off in the app, so no line is even
// formed; a test installs one to read them.
struct QuoteTraceLog {
    static std::function<void(const QString& line)>& sink();
    [[nodiscard]] static bool on() { return bool(sink()); }
    // "[]", the list when at most 8 codes, else the first 8 and ", ...+N"; sorted.
    [[nodiscard]] static QString codeList(QStringList codes);
};

// Merges the codes every visible view wants into one quote subscription (10003), sent 80 ms
// after the last change while the home page's quotation tab is the active tab; leaving that
// tab subscribes to nothing at once. A flush that would send what was sent last is skipped.
class QuoteSubscriptionManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlushDelayMs = 80;
    using Sender = std::function<void(const QStringList& codes)>;

    static QuoteSubscriptionManager& instance();
    // The default sender is the socket facade's.
    explicit QuoteSubscriptionManager(Sender sender = {}, QObject* parent = nullptr);

    // Registers or replaces one holder's codes (empty texts go, repeats keep their place).
    void updateHolder(const QuoteHolderKey& key, const QStringList& fullCodes);
    void removeHolder(const QuoteHolderKey& key);
    void setQuotationTabActive(bool active);
    // After a reconnect: the last sent set again, when the tab is active.
    void replay();

    [[nodiscard]] bool isQuotationTabActive() const { return m_tabActive; }
    [[nodiscard]] const OrderedSet& lastSent() const { return m_lastSent; }
    [[nodiscard]] int holderCount() const { return int(m_holders.size()); }
    [[nodiscard]] bool flushPending() const { return m_flush.isActive(); }

private:
    struct Holder {
        QuoteHolderKey key;
        OrderedSet codes;
    };
    void scheduleFlush(bool immediate);
    void flush();
    [[nodiscard]] OrderedSet effectiveSet() const;
    [[nodiscard]] std::vector<Holder>::iterator find(const QuoteHolderKey& key);
    [[nodiscard]] QString holdersText() const;

    Sender m_sender;
    std::vector<Holder> m_holders;
    bool m_tabActive = false;
    OrderedSet m_lastSent;
    QTimer m_flush;
};

} // namespace app
