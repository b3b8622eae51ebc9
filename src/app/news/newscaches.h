#pragma once

#include "app/news/newsmodel.h"
#include "corekit/json.h"
#include "corekit/jsonflat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <QString>
#include <deque>
#include <memory>
#include <optional>

namespace app {

// Bounded id -> value map that forgets its oldest insertion first.
template <typename V>
class BoundedIdMap {
public:
    static constexpr int kCapacity = 1000;
    [[nodiscard]] bool contains(const QString& id) const { return m_entries.contains(id); }
    [[nodiscard]] const V* find(const QString& id) const
    {
        auto it = m_entries.constFind(id);
        return it == m_entries.constEnd() ? nullptr : &*it;
    }
    [[nodiscard]] V* find(const QString& id)
    {
        auto it = m_entries.find(id);
        return it == m_entries.end() ? nullptr : &*it;
    }
    void insert(const QString& id, V value)
    {
        while (m_order.size() >= size_t(kCapacity)) {
            m_entries.remove(m_order.front());
            m_order.pop_front();
        }
        m_entries.insert(id, std::move(value));
        m_order.push_back(id);
    }
    void replace(const QString& id, V value) { m_entries[id] = std::move(value); }
    void remove(const QString& id)
    {
        if (m_entries.remove(id) == 0)
            return;
        // An id is in the order once; the ones removed are mostly recent, near the back.
        for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
            if (*it == id) {
                m_order.erase(std::next(it).base());
                break;
            }
    }
    void clear()
    {
        // The table keeps its room: a map that is cleared fills up to its bound again.
        if (m_entries.capacity() < kCapacity)
            m_entries.reserve(kCapacity);
        m_entries.removeIf([](const auto&) { return true; });
        m_order.clear();
    }
    [[nodiscard]] int length() const { return int(m_entries.size()); }
    [[nodiscard]] const std::deque<QString>& idOrder() const { return m_order; }

private:
    QHash<QString, V> m_entries;
    std::deque<QString> m_order;
};

// Every live item's raw JSON, by id.
class NewsJsonCache {
public:
    static NewsJsonCache& instance();
    // Applies the item's action; a history item without "action" is stored as an add
    // (and the item itself gets "action": 1). Stores a copy of the item.
    void updateFromJson(ordered_json& item, bool bIsHistory = false);
    // The same for an item the caller is done changing: the cache keeps that document
    // itself, no copy. `textId` gets the item's text "id" when it has a non-empty one.
    void updateFromJson(const std::shared_ptr<ordered_json>& item, bool bIsHistory = false, QString* textId = nullptr);
    // The same for an item read from `text` (the text it was parsed from): the cache keeps
    // the text and reads the document from it only when the item is looked up, so a live
    // item costs one block here instead of a document's many.
    void updateFromText(ordered_json& item, QByteArrayView text, QString* textId = nullptr);
    void updateFromText(const corekit::FlatValue& item, QByteArrayView text, QString* textId = nullptr);
    // A shared document for the overload above, in one allocation, whose release takes it
    // apart leaves first (the general release allocates a work list for every container).
    [[nodiscard]] static std::shared_ptr<ordered_json> makeDocument(ordered_json&& item);
    // Empties the document leaves first, for the same reason, before it goes.
    static void takeApart(ordered_json& item);
    // The item's document, read from its text on the first lookup; a change made through
    // the pointer stays with the item.
    [[nodiscard]] ordered_json* lookup(const QString& id);
    void clear() { m_map.clear(); }
    [[nodiscard]] int length() const { return m_map.length(); }
    [[nodiscard]] const std::deque<QString>& idOrder() const { return m_map.idOrder(); }

private:
    // The action the item asks of the cache, none when it is not cached (no text id, no
    // integer action); gives the history item its "action": 1.
    static std::optional<qint64> cacheAction(ordered_json& item, bool bIsHistory, QString* id);
    template <class Keep>
    void apply(const QString& id, qint64 action, Keep keep);

    // A live item's text until someone asks for its document, then the document.
    struct Entry {
        std::shared_ptr<ordered_json> doc;
        QByteArray text;
    };
    BoundedIdMap<Entry> m_map;
};

// The built records, by id; the first stored record of an id stays.
class NewsModelCache {
public:
    static NewsModelCache& instance();
    void add(const NewsModelPtr& item);
    void remove(const QString& id) { m_map.remove(id); }
    [[nodiscard]] bool contains(const QString& id) const { return m_map.contains(id); }
    [[nodiscard]] NewsModelPtr lookup(const QString& id) const
    {
        const NewsModelPtr* p = m_map.find(id);
        return p ? *p : nullptr;
    }
    void clear() { m_map.clear(); }
    [[nodiscard]] int length() const { return m_map.length(); }
    [[nodiscard]] const std::deque<QString>& idOrder() const { return m_map.idOrder(); }

private:
    BoundedIdMap<NewsModelPtr> m_map;
};

// A top flash headline with its display and expiry instants. The server writes both
// as Beijing wall-clock texts; they are read as UTC+8 so that expiry does not depend on
// the machine's zone.
struct FlashActionModel {
    qint64 action = 0;
    QDateTime displayTime = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    QDateTime expirationTime = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    QString flashId;
    QString title;

    // Throws NewsFormatError when the element is not an object.
    [[nodiscard]] static FlashActionModel fromJson(const ordered_json& j);
    // Times as Beijing texts with milliseconds ("yyyy-MM-dd HH:mm:ss.zzz").
    [[nodiscard]] ordered_json toJson() const;
};

} // namespace app
