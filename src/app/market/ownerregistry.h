#pragma once

#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

namespace app {

// An insertion-ordered map of callbacks keyed by their owner, who removes its own entry
// (in its destructor at the latest).
//
// Delivery is safe against the callbacks themselves: an entry appended while a delivery
// runs is first called by the next one, an entry removed while a delivery runs is not
// called again, and the callback being called stays alive until its call returns, even
// when it removes or replaces itself. Removed entries are only emptied while a delivery
// runs and erased when the outermost one ends.
template <class Key, class Fn>
class OwnerRegistry {
public:
    // What an add does when the owner has an entry already.
    enum class OnRepeat {
        replaceInPlace, // the new callback takes the old one's place
        replaceAtEnd,   // the old entry goes, the new one is appended
        keepFirst,      // the first registration stays
    };

    OwnerRegistry() = default;
    OwnerRegistry(const OwnerRegistry&) = delete;
    OwnerRegistry& operator=(const OwnerRegistry&) = delete;

    // False when the owner kept its first registration.
    bool add(const Key& key, Fn fn, OnRepeat repeat)
    {
        if (const qsizetype i = indexOf(key); i >= 0) {
            if (repeat == OnRepeat::keepFirst)
                return false;
            if (repeat == OnRepeat::replaceInPlace) {
                m_entries[size_t(i)].fn = std::make_shared<Fn>(std::move(fn));
                return true;
            }
            eraseAt(i);
        }
        m_entries.push_back({key, std::make_shared<Fn>(std::move(fn))});
        ++m_alive;
        return true;
    }

    bool remove(const Key& key)
    {
        const qsizetype i = indexOf(key);
        if (i < 0)
            return false;
        eraseAt(i);
        return true;
    }

    [[nodiscard]] bool contains(const Key& key) const { return indexOf(key) >= 0; }
    [[nodiscard]] int size() const { return m_alive; }
    [[nodiscard]] bool isEmpty() const { return m_alive == 0; }

    // Calls call(fn) for every entry registered when the delivery began that is still
    // registered when its turn comes, in insertion order.
    template <class Call>
    void forEach(Call&& call)
    {
        Depth guard(*this);
        const size_t n = m_entries.size();
        for (size_t i = 0; i < n; ++i) {
            const std::shared_ptr<Fn> fn = m_entries[i].fn; // alive through its own call
            if (fn)
                call(*fn);
        }
    }

    // The keys in insertion order.
    [[nodiscard]] std::vector<Key> keys() const
    {
        std::vector<Key> out;
        for (const Entry& e : m_entries)
            if (e.fn)
                out.push_back(e.key);
        return out;
    }

private:
    struct Entry {
        Key key;
        std::shared_ptr<Fn> fn; // empty: removed while a delivery ran
    };
    struct Depth {
        explicit Depth(OwnerRegistry& r) : r(r) { ++r.m_depth; }
        ~Depth()
        {
            if (--r.m_depth == 0 && r.m_dirty) {
                r.m_dirty = false;
                std::erase_if(r.m_entries, [](const Entry& e) { return !e.fn; });
            }
        }
        OwnerRegistry& r;
    };

    [[nodiscard]] qsizetype indexOf(const Key& key) const
    {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].fn && m_entries[i].key == key)
                return qsizetype(i);
        return -1;
    }

    void eraseAt(qsizetype i)
    {
        --m_alive;
        if (m_depth > 0) {
            m_entries[size_t(i)].fn.reset();
            m_dirty = true;
        } else {
            m_entries.erase(m_entries.begin() + i);
        }
    }

    std::vector<Entry> m_entries;
    int m_alive = 0;
    int m_depth = 0;
    bool m_dirty = false;
};

} // namespace app
