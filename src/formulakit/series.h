#pragma once

#include <QtGlobal>

#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace formulakit {

class Value;
using List = std::vector<Value>;

// Raw storage for series, reused across runs: a freed block goes back to a free list of
// its thread (by power-of-two size class) instead of to the system, so the next run of a
// script finds its memory already mapped. Idle blocks per thread are capped.
class SeriesPool {
public:
    [[nodiscard]] static void* take(size_t bytes, size_t& capacity);
    static void give(void* block, size_t capacity) noexcept;
    // Idle bytes kept by the calling thread; and returning them all to the system.
    [[nodiscard]] static size_t idleBytes();
    static void trim();
};

// A series of numbers, one item per bar: stored as contiguous 8-byte words (a double or a
// 64-bit integer, as the item's tag says) and one tag per item (absent, real, integer), so
// 5 and 5.0 and empty items stay apart exactly as in a list of values. Shared, never copied.
class Series {
public:
    enum Tag : quint8 { Absent = 0, Real = 1, Int = 2 };

    // n items, all absent.
    explicit Series(size_t n);
    ~Series();
    Series(const Series&) = delete;
    Series& operator=(const Series&) = delete;

    [[nodiscard]] static std::shared_ptr<Series> make(size_t n) { return std::make_shared<Series>(n); }
    // n items, each a copy of v (a number or no value).
    [[nodiscard]] static std::shared_ptr<Series> filled(size_t n, const Value& v);
    // The numbers of a list of values, or nothing when an item is not a number or absent.
    [[nodiscard]] static std::shared_ptr<Series> fromList(const List& items);
    // The numbers of a list of values; any other item (a text, a truth value…) is absent.
    [[nodiscard]] static std::shared_ptr<Series> numbersOf(const List& items);

    [[nodiscard]] size_t size() const { return m_size; }
    [[nodiscard]] Tag tag(size_t i) const { return Tag(m_tags[i]); }
    [[nodiscard]] bool present(size_t i) const { return m_tags[i] != Absent; }
    [[nodiscard]] bool isInt(size_t i) const { return m_tags[i] == Int; }
    [[nodiscard]] quint64 word(size_t i) const { return m_words[i]; }
    [[nodiscard]] double real(size_t i) const { return std::bit_cast<double>(m_words[i]); }
    [[nodiscard]] qint64 integer(size_t i) const { return qint64(m_words[i]); }
    // The item as a double (an integer converted); the item must be present.
    [[nodiscard]] double number(size_t i) const
    {
        return m_tags[i] == Int ? double(qint64(m_words[i])) : std::bit_cast<double>(m_words[i]);
    }

    void setReal(size_t i, double v)
    {
        m_words[i] = std::bit_cast<quint64>(v);
        m_tags[i] = Real;
    }
    void setInt(size_t i, qint64 v)
    {
        m_words[i] = quint64(v);
        m_tags[i] = Int;
    }
    void setAbsent(size_t i)
    {
        m_words[i] = 0;
        m_tags[i] = Absent;
        m_list.reset();
    }
    void setRaw(size_t i, quint8 tag, quint64 word)
    {
        m_words[i] = word;
        m_tags[i] = tag;
    }
    // Sets item i to a number or no value; any other value fails.
    void set(size_t i, const Value& v);
    // Copies n items of another series, from item `from` there to item `to` here.
    void copyFrom(const Series& src, size_t from, size_t to, size_t n)
    {
        std::memcpy(m_words + to, src.m_words + from, n * sizeof(quint64));
        std::memcpy(m_tags + to, src.m_tags + from, n);
    }

    // Forgets the list made of the items, before they are written over in place.
    void dropList() { m_list.reset(); }
    [[nodiscard]] quint64* words() { return m_words; }
    [[nodiscard]] quint8* tags() { return m_tags; }
    [[nodiscard]] const quint64* words() const { return m_words; }
    [[nodiscard]] const quint8* tags() const { return m_tags; }

    // True when every item from `from` on is a present real (a bar column): kernels may
    // then read the words as doubles alone.
    [[nodiscard]] bool allReal(size_t from = 0) const;
    // True when every present item is a real; empty items may lie among them.
    [[nodiscard]] bool realsOrEmpty() const;

    [[nodiscard]] Value at(size_t i) const;
    // The items as a list of values, made once on first use, for code that reads lists.
    [[nodiscard]] List& list() const;

private:
    size_t m_size = 0;
    quint64* m_words = nullptr;
    quint8* m_tags = nullptr;
    size_t m_wordCapacity = 0, m_tagCapacity = 0;
    mutable std::unique_ptr<List> m_list;
};

using SeriesPtr = std::shared_ptr<Series>;

} // namespace formulakit
