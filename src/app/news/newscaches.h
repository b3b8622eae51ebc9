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
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// Bounded id -> value map that forgets its oldest insertion first.
//
// The ids live in a fixed block of nodes, chained oldest to newest, and an open table of
// node numbers finds them. A node keeps its id's hash, so an id is hashed once per call and
// the table closes a gap without hashing the ids it moves.
//
// With `kIdInValue`, the value is a record holding its own id (`value->id`, the id it was
// inserted under, which a record never changes): the node keeps no copy of it.
template <typename V, bool kIdInValue = false>
class BoundedIdMap {
public:
    static constexpr int kCapacity = 1000;

    [[nodiscard]] bool contains(const QString& id) const { return slotOf(id, hashOf(id)) != kNone; }
    [[nodiscard]] const V* find(const QString& id) const
    {
        const std::int32_t s = slotOf(id, hashOf(id));
        return s == kNone ? nullptr : &m_nodes[m_table[s]].value;
    }
    [[nodiscard]] V* find(const QString& id)
    {
        const std::int32_t s = slotOf(id, hashOf(id));
        return s == kNone ? nullptr : &m_nodes[m_table[s]].value;
    }
    // A new id goes in as the newest, the oldest going when the map is full; an id that is
    // there already gets the value and keeps its turn.
    void insert(const QString& id, V value)
    {
        const std::size_t h = hashOf(id);
        if (const std::int32_t s = slotOf(id, h); s != kNone)
            m_nodes[m_table[s]].value = std::move(value);
        else
            add(id, h, std::move(value));
    }
    // The same as insert for a new id; an id that is there keeps its value. `make` gives
    // the value and runs only for a new id. True when the id was new.
    template <class Make>
    bool insertNew(const QString& id, Make&& make)
    {
        const std::size_t h = hashOf(id);
        if (slotOf(id, h) != kNone)
            return false;
        add(id, h, make());
        return true;
    }
    void remove(const QString& id)
    {
        const std::int32_t s = slotOf(id, hashOf(id));
        if (s != kNone)
            drop(s);
    }
    void clear()
    {
        // The nodes and the table keep their memory: a map that is cleared fills up again.
        for (std::int32_t n = m_oldest; n != kNone;) {
            const std::int32_t next = m_nodes[n].newer;
            release(n);
            n = next;
        }
        std::fill(m_table.begin(), m_table.end(), kNone);
        m_oldest = m_newest = kNone;
        m_size = 0;
    }
    [[nodiscard]] int length() const { return m_size; }
    // The ids, oldest first.
    [[nodiscard]] std::deque<QString> idOrder() const
    {
        std::deque<QString> ids;
        for (std::int32_t n = m_oldest; n != kNone; n = m_nodes[n].newer)
            ids.push_back(idOf(m_nodes[n]));
        return ids;
    }

private:
    static constexpr std::int32_t kNone = -1;
    static constexpr std::size_t kTableSize = 2048; // a power of two, twice the bound and more
    static_assert(kTableSize >= 2 * std::size_t(kCapacity));

    struct Node {
        QString id;
        V value{};
        std::size_t hash = 0;
        std::int32_t older = kNone;
        std::int32_t newer = kNone; // also the next free node
    };

    // Ids are short: a multiply and a shift for every eight bytes, and a final mix for the
    // table's low bits; seeded as Qt's hashes are.
    static std::size_t hashOf(const QString& id)
    {
        static const std::uint64_t seed = QHashSeed::globalSeed();
        const auto* p = reinterpret_cast<const unsigned char*>(id.constData());
        std::size_t n = std::size_t(id.size()) * sizeof(char16_t);
        std::uint64_t h = seed ^ (std::uint64_t(n) * 0x9E3779B97F4A7C15ULL);
        const auto step = [&h](std::uint64_t w) {
            h = (h ^ w) * 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 31;
        };
        for (; n >= 8; n -= 8, p += 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            step(w);
        }
        if (n != 0) {
            std::uint64_t w = 0;
            for (std::size_t i = 0; i < n; ++i)
                w |= std::uint64_t(p[i]) << (8 * i);
            step(w);
        }
        h ^= h >> 30;
        h *= 0x94D049BB133111EBULL;
        h ^= h >> 31;
        return std::size_t(h);
    }
    static std::size_t home(std::size_t h) { return h & (kTableSize - 1); }
    static const QString& idOf(const Node& node)
    {
        if constexpr (kIdInValue)
            return node.value->id;
        else
            return node.id;
    }

    // The table slot of the id's node, or kNone.
    [[nodiscard]] std::int32_t slotOf(const QString& id, std::size_t h) const
    {
        if (m_table.empty())
            return kNone;
        for (std::size_t s = home(h);; s = home(s + 1)) {
            const std::int32_t n = m_table[s];
            if (n == kNone)
                return kNone;
            if (m_nodes[n].hash == h && idOf(m_nodes[n]) == id)
                return std::int32_t(s);
        }
    }

    void add(const QString& id, std::size_t h, V value)
    {
        if (m_table.empty()) {
            m_table.assign(kTableSize, kNone);
            m_nodes.resize(std::size_t(kCapacity));
            for (std::int32_t n = kCapacity - 1; n >= 0; --n) {
                m_nodes[n].newer = m_free;
                m_free = n;
            }
        }
        if (m_size == kCapacity)
            drop(slotOf(idOf(m_nodes[m_oldest]), m_nodes[m_oldest].hash));
        const std::int32_t n = m_free;
        Node& node = m_nodes[n];
        m_free = node.newer;
        if constexpr (!kIdInValue)
            node.id = id;
        node.value = std::move(value);
        node.hash = h;
        node.older = m_newest;
        node.newer = kNone;
        (m_newest == kNone ? m_oldest : m_nodes[m_newest].newer) = n;
        m_newest = n;
        std::size_t s = home(h);
        while (m_table[s] != kNone)
            s = home(s + 1);
        m_table[s] = n;
        ++m_size;
    }

    // Node n's id and value go now; the node is free again.
    void release(std::int32_t n)
    {
        Node& node = m_nodes[n];
        if constexpr (!kIdInValue)
            node.id = QString();
        node.value = V();
        node.newer = m_free;
        m_free = n;
    }

    // Takes the node at table slot `s` out: its value goes now, the gap in the table closes.
    void drop(std::int32_t s)
    {
        const std::int32_t n = m_table[std::size_t(s)];
        Node& node = m_nodes[n];
        (node.older == kNone ? m_oldest : m_nodes[node.older].newer) = node.newer;
        (node.newer == kNone ? m_newest : m_nodes[node.newer].older) = node.older;
        release(n);
        --m_size;
        // Move back any later node of the run whose home is not between the gap and it.
        std::size_t gap = std::size_t(s);
        for (std::size_t j = home(gap + 1); m_table[j] != kNone; j = home(j + 1)) {
            const std::size_t want = home(m_nodes[m_table[j]].hash);
            const bool stays = gap <= j ? (gap < want && want <= j) : (gap < want || want <= j);
            if (stays)
                continue;
            m_table[gap] = m_table[j];
            gap = j;
        }
        m_table[gap] = kNone;
    }

    std::vector<Node> m_nodes;
    std::vector<std::int32_t> m_table;
    std::int32_t m_oldest = kNone;
    std::int32_t m_newest = kNone;
    std::int32_t m_free = kNone;
    int m_size = 0;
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
    // `frame`, when `text` lies in it, is kept instead of a copy of the text.
    void updateFromText(const corekit::FlatValue& item, QByteArrayView text, QString* textId = nullptr,
                        const QByteArray& frame = {});
    // A shared document for the overload above, in one allocation, whose release takes it
    // apart leaves first (the general release allocates a work list for every container).
    [[nodiscard]] static std::shared_ptr<ordered_json> makeDocument(ordered_json&& item);
    // Empties the document leaves first, for the same reason, before it goes.
    static void takeApart(ordered_json& item);
    // The item's document, read from its text on the first lookup; a change made through
    // the pointer stays with the item.
    [[nodiscard]] ordered_json* lookup(const QString& id);
    [[nodiscard]] bool contains(const QString& id) const { return m_map.contains(id); }
    // The cached item read into a record; none when the id is not cached or the item does
    // not read.
    [[nodiscard]] NewsModelPtr record(const QString& id);
    // The cached item made an add with `hot` as its hot label (kept with the item), read
    // into its record; none when the id is not cached. Throws as NewsModel::fromJson.
    [[nodiscard]] NewsModelPtr takeAsHotAdd(const QString& id, const QString& hot);
    void clear() { m_map.clear(); }
    [[nodiscard]] int length() const { return m_map.length(); }
    [[nodiscard]] std::deque<QString> idOrder() const { return m_map.idOrder(); }

private:
    // The action the item asks of the cache, none when it is not cached (no text id, no
    // integer action); gives the history item its "action": 1.
    static std::optional<qint64> cacheAction(ordered_json& item, bool bIsHistory, QString* id);
    template <class Keep>
    void apply(const QString& id, qint64 action, Keep keep);

    // A live item's text until someone asks for its document, then the document. The text is
    // `size` bytes from `at` in `bytes` (its own copy, or the frame it came in).
    struct Entry {
        std::shared_ptr<ordered_json> doc;
        QByteArray bytes;
        qsizetype at = 0;
        qsizetype size = 0;
        static Entry ofText(QByteArrayView text) { return {nullptr, text.toByteArray(), 0, text.size()}; }
        static Entry ofDocument(std::shared_ptr<ordered_json> doc) { return {std::move(doc), {}, 0, 0}; }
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
    // The cached item read into a record; none when the id is not cached or the item does
    // not read.
    [[nodiscard]] NewsModelPtr record(const QString& id);
    [[nodiscard]] NewsModelPtr lookup(const QString& id) const
    {
        const NewsModelPtr* p = m_map.find(id);
        return p ? *p : nullptr;
    }
    void clear() { m_map.clear(); }
    [[nodiscard]] int length() const { return m_map.length(); }
    [[nodiscard]] std::deque<QString> idOrder() const { return m_map.idOrder(); }

private:
    BoundedIdMap<NewsModelPtr, true> m_map; // a record's id is its key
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

    // Throws corekit::jsonfield::FormatError when the element is not an object.
    [[nodiscard]] static FlashActionModel fromJson(const ordered_json& j);
    // Times as Beijing texts with milliseconds ("yyyy-MM-dd HH:mm:ss.zzz").
    [[nodiscard]] ordered_json toJson() const;
};

} // namespace app
