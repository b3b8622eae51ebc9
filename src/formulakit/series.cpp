/*
 * Stores a series as two raw blocks, one of 8-byte words and one of tags, drawn from per-thread
 * free lists of power-of-two sizes. The constructor takes both blocks and the destructor gives
 * them back, each with the capacity that take() reported, since that number alone tells give()
 * which list a block belongs to. A block released on another thread than the one that took it
 * joins the releasing thread's lists. A list of values is built from the blocks on demand and
 * cached.
 */
#include "series.h"

#include "value.h"

#include <array>
#include <bit>
#include <new>

namespace formulakit {

namespace {

constexpr size_t kMinClass = 6;                   // 64 bytes
constexpr size_t kClasses = 48;
constexpr size_t kIdleCap = size_t(256) << 20;   // idle bytes kept per thread

struct Pool {
    std::array<std::vector<void*>, kClasses> free;
    size_t idle = 0;
    ~Pool();
};

// A plain bool has no destructor to run, so it stays readable after t_pool is destroyed, when a
// series released late in thread exit still calls give().
thread_local bool t_poolGone = false;
thread_local Pool t_pool;

Pool::~Pool()
{
    for (auto& list : free)
        for (void* p : list) ::operator delete(p);
    idle = 0;
    t_poolGone = true;
}

// Finds the smallest class whose power of two holds the bytes: 100 gives 7 (128 bytes), and
// anything up to 64 gives 6.
size_t classOf(size_t bytes)
{
    size_t c = kMinClass;
    while ((size_t(1) << c) < bytes) ++c;
    return c;
}

} // namespace

void* SeriesPool::take(size_t bytes, size_t& capacity)
{
    const size_t c = classOf(std::max<size_t>(bytes, 1));
    capacity = size_t(1) << c;
    if (!t_poolGone && c < kClasses) {
        auto& list = t_pool.free[c];
        if (!list.empty()) {
            void* p = list.back();
            list.pop_back();
            t_pool.idle -= capacity;
            return p;
        }
    }
    return ::operator new(capacity);
}

void SeriesPool::give(void* block, size_t capacity) noexcept
{
    if (!block) return;
    const size_t c = size_t(std::countr_zero(capacity));
    // t_poolGone is tested first so that a destroyed t_pool is not read.
    if (t_poolGone || c >= kClasses || t_pool.idle + capacity > kIdleCap) {
        ::operator delete(block);
        return;
    }
    // push_back may need memory and throw, which noexcept would turn into termination; the block
    // is freed instead and idle stays unchanged.
    try {
        t_pool.free[c].push_back(block);
    } catch (...) {
        ::operator delete(block);
        return;
    }
    t_pool.idle += capacity;
}

size_t SeriesPool::idleBytes() { return t_poolGone ? 0 : t_pool.idle; }

void SeriesPool::trim()
{
    if (t_poolGone) return;
    for (auto& list : t_pool.free) {
        for (void* p : list) ::operator delete(p);
        list.clear();
    }
    t_pool.idle = 0;
}

Series::Series(size_t n) : m_size(n)
{
    m_words = static_cast<quint64*>(SeriesPool::take(n * sizeof(quint64), m_wordCapacity));
    try {
        m_tags = static_cast<quint8*>(SeriesPool::take(n, m_tagCapacity));
    } catch (...) {
        // The destructor does not run when the constructor throws, so the words must go back here.
        SeriesPool::give(m_words, m_wordCapacity);
        throw;
    }
    // Only the tags are cleared; the word of an absent item is indeterminate until something
    // writes it.
    if (n) std::memset(m_tags, 0, n);
}

Series::~Series()
{
    SeriesPool::give(m_words, m_wordCapacity);
    SeriesPool::give(m_tags, m_tagCapacity);
}

void Series::set(size_t i, const Value& v)
{
    if (v.isInt()) setInt(i, v.toInt());
    else if (v.isReal()) setReal(i, v.toReal());
    else if (v.isAbsent()) setAbsent(i);
    else fail(QStringLiteral("a series item must be a number"));
    m_list.reset();
}

std::shared_ptr<Series> Series::filled(size_t n, const Value& v)
{
    auto s = make(n);
    if (v.isAbsent()) return s;
    quint8 tag = Absent;
    quint64 w = 0;
    if (v.isInt()) {
        tag = Int;
        w = quint64(v.toInt());
    } else if (v.isReal()) {
        tag = Real;
        w = std::bit_cast<quint64>(v.toReal());
    } else {
        fail(QStringLiteral("a series item must be a number"));
    }
    std::memset(s->m_tags, tag, n);
    std::fill(s->m_words, s->m_words + n, w);
    return s;
}

std::shared_ptr<Series> Series::fromList(const List& items)
{
    for (const Value& v : items)
        if (!v.isNumber() && !v.isAbsent()) return nullptr;
    return numbersOf(items);
}

std::shared_ptr<Series> Series::numbersOf(const List& items)
{
    auto s = make(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Value& v = items[i];
        if (v.isInt()) s->setInt(i, v.toInt());
        else if (v.isReal()) s->setReal(i, v.toReal());
    }
    return s;
}

bool Series::allReal(size_t from) const
{
    // Eight tags a step: a bar column is a hundred thousand of them.
    constexpr quint64 allRealTags = 0x0101010101010101ULL * Real;
    size_t i = from;
    for (; i + 8 <= m_size; i += 8) {
        quint64 eight;
        std::memcpy(&eight, m_tags + i, sizeof eight);
        if (eight != allRealTags) return false;
    }
    for (; i < m_size; ++i)
        if (m_tags[i] != Real) return false;
    return true;
}

bool Series::realsOrEmpty() const
{
    // The tags are 0, 1 and 2: or-ing them tells whether an integer occurs. Eight a step.
    static_assert(Absent == 0 && Real == 1 && Int == 2);
    quint64 seen = 0;
    size_t i = 0;
    for (; i + 8 <= m_size; i += 8) {
        quint64 eight;
        std::memcpy(&eight, m_tags + i, sizeof eight);
        seen |= eight;
    }
    for (; i < m_size; ++i) seen |= m_tags[i];
    // Only Int has bit 1 set, so the mask finds one in any byte; leftover tags were or-ed into the
    // lowest byte.
    return (seen & 0x0202020202020202ULL) == 0;
}

Value Series::at(size_t i) const
{
    switch (m_tags[i]) {
    case Real: return Value(real(i));
    case Int: return Value(integer(i));
    default: return Value();
    }
}

List& Series::list() const
{
    // setReal, setInt, setRaw and copyFrom leave a cached list as it is, so one built before such
    // writes goes stale unless dropList() is called.
    if (!m_list) {
        auto l = std::make_unique<List>();
        l->reserve(m_size);
        for (size_t i = 0; i < m_size; ++i) l->push_back(at(i));
        m_list = std::move(l);
    }
    return *m_list;
}

} // namespace formulakit
