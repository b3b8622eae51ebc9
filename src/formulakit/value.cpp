/*
 * Reads, converts, destroys and prints the variant behind Value, and keeps a per-thread pool of
 * JSON item vectors. A checked read of the wrong kind ends in fail(). toJson() walks lists and
 * maps with its own stack and passes a series to seriesJson(), which draws its vector from
 * jsonarrays::take(); recycle() puts such vectors back once the JSON is finished with. Nested
 * trees are taken apart by Map::~Map() together with Value::releaseInto().
 */
#include "value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>

namespace formulakit {

void fail(const QString& message) { throw FormulaFailure(message); }

Value Value::map() { return Value(std::make_shared<Map>()); }

bool Value::toBool() const
{
    if (!isBool()) fail(QStringLiteral("value is not true/false"));
    return std::get<bool>(m_v);
}

qint64 Value::toInt() const
{
    if (isInt()) return std::get<qint64>(m_v);
    fail(QStringLiteral("value is not an integer"));
}

double Value::toReal() const
{
    if (isReal()) return std::get<double>(m_v);
    if (isInt()) return double(std::get<qint64>(m_v));
    fail(QStringLiteral("value is not a number"));
}

const QString& Value::text() const
{
    if (!isText()) fail(QStringLiteral("value is not a text"));
    return std::get<QString>(m_v);
}

// Const covers only the handle: a plain list comes back as the shared one, so a change made
// through it shows in every Value holding the same pointer.
List& Value::items() const
{
    if (const ListPtr* l = std::get_if<ListPtr>(&m_v)) return **l;
    if (const SeriesPtr* s = std::get_if<SeriesPtr>(&m_v)) return (*s)->list();
    fail(QStringLiteral("value is not a list"));
}

Map& Value::fields() const
{
    if (!isMap()) fail(QStringLiteral("value is not a map"));
    return *std::get<MapPtr>(m_v);
}

const MapPtr& Value::mapPtr() const
{
    if (!isMap()) fail(QStringLiteral("value is not a map"));
    return std::get<MapPtr>(m_v);
}

qsizetype Value::length() const
{
    if (const ListPtr* l = std::get_if<ListPtr>(&m_v)) return qsizetype((*l)->size());
    if (const SeriesPtr* s = std::get_if<SeriesPtr>(&m_v)) return qsizetype((*s)->size());
    if (isText()) return std::get<QString>(m_v).size();
    return -1;
}

Value Value::at(qsizetype i) const
{
    // The series case has to come first: isList() is true for a series too, and reading it as a
    // ListPtr would throw std::bad_variant_access.
    if (const SeriesPtr* s = std::get_if<SeriesPtr>(&m_v)) {
        if (i < 0 || i >= qsizetype((*s)->size()))
            fail(QStringLiteral("index %1 out of range for length %2").arg(i).arg((*s)->size()));
        return (*s)->at(size_t(i));
    }
    if (isList()) {
        const List& l = *std::get<ListPtr>(m_v);
        if (i < 0 || i >= qsizetype(l.size()))
            fail(QStringLiteral("index %1 out of range for length %2").arg(i).arg(l.size()));
        return l[size_t(i)];
    }
    if (isText()) {
        const QString& s = std::get<QString>(m_v);
        if (i < 0 || i >= s.size())
            fail(QStringLiteral("index %1 out of range for length %2").arg(i).arg(s.size()));
        return Value(QString(s.at(i)));
    }
    fail(QStringLiteral("value cannot be indexed"));
}

// A text comes back bare at the top level but quoted inside a list or map, which goes through
// JSON: a gives a, while a list holding it gives ["a"]. The replace handler swaps invalid UTF-8
// for a replacement character where the default would throw.
QString Value::toText() const
{
    if (isAbsent()) return QStringLiteral("null");
    if (isBool()) return std::get<bool>(m_v) ? QStringLiteral("true") : QStringLiteral("false");
    if (isNumber()) return formatNumber(*this);
    if (isText()) return std::get<QString>(m_v);
    return QString::fromStdString(toJson().dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

namespace {

ordered_json seriesJson(const Series& s)
{
    // Straight from the words and tags: no value per item on the way.
    ordered_json arr = ordered_json::array();
    auto& a = arr.get_ref<ordered_json::array_t&>();
    const size_t n = s.size();
    a = jsonarrays::take(n);
    // A kept vector may hold more or fewer items than needed. With n = 2000, one of 3000 items is
    // cut to 2000 and wholly overwritten; one of 1500 has those overwritten and 500 appended,
    // within the room take() reserved.
    if (a.size() > n) a.resize(n);
    const quint8* tags = s.tags();
    auto item = [&s, tags](size_t i) {
        switch (tags[i]) {
        case Series::Real: return ordered_json(s.real(i));
        case Series::Int: return ordered_json(s.integer(i));
        default: return ordered_json(nullptr);
        }
    };
    // A kept array's items are numbers and nulls, which own nothing: each is written over
    // in place rather than destroyed and built again.
    const size_t reused = a.size();
    for (size_t i = 0; i < reused; ++i) new (&a[i]) ordered_json(item(i));
    for (size_t i = reused; i < n; ++i) a.emplace_back(item(i));
    return arr;
}

} // namespace

ordered_json Value::toJson() const
{
    // Lists and maps are written with an explicit stack of (value, slot): a syntax tree may
    // be a hundred thousand nodes deep along an operator chain.
    switch (m_v.index()) {
    // These numbers are positions in the m_v variant: 5 is a list, 6 a map, 7 a series. Reordering
    // its alternatives means changing this switch and the one in scalarJson().
    case 5:
    case 6: break;
    case 7: return seriesJson(*std::get<SeriesPtr>(m_v));
    default: return scalarJson();
    }
    ordered_json root;
    // A slot pointer must stay valid until it is popped, so a container gets its full number of
    // children before any child's address is pushed. The order of popping does not matter, since
    // each value writes only to its own slot.
    std::vector<std::pair<const Value*, ordered_json*>> stack{{this, &root}};
    while (!stack.empty()) {
        const auto [v, out] = stack.back();
        stack.pop_back();
        if (const ListPtr* l = std::get_if<ListPtr>(&v->m_v)) {
            *out = ordered_json::array();
            auto& a = out->get_ref<ordered_json::array_t&>();
            a.resize((*l)->size());
            for (size_t i = 0; i < a.size(); ++i) stack.emplace_back(&(**l)[i], &a[i]);
        } else if (const MapPtr* m = std::get_if<MapPtr>(&v->m_v)) {
            *out = ordered_json::object();
            const auto& entries = (*m)->entries();
            // Room first: a growing ordered map copies its entries (their pairs cannot
            // move), and with them every series array already in the record.
            auto& obj = out->get_ref<ordered_json::object_t&>();
            obj.reserve(entries.size());
            for (const auto& e : entries) (*out)[e.first.toStdString()] = nullptr;
            // Entry k and the k-th slot belong together because the JSON object keeps insertion
            // order and set() never stores a key twice.
            size_t k = 0;
            for (auto it = obj.begin(); it != obj.end(); ++it, ++k) stack.emplace_back(&entries[k].second, &it->second);
        } else if (const SeriesPtr* s = std::get_if<SeriesPtr>(&v->m_v)) {
            *out = seriesJson(**s);
        } else {
            *out = v->scalarJson();
        }
    }
    return root;
}

ordered_json Value::scalarJson() const
{
    switch (m_v.index()) {
    case 1: return std::get<bool>(m_v);
    case 2: return std::get<qint64>(m_v);
    case 3: return std::get<double>(m_v);
    case 4: return std::get<QString>(m_v).toStdString();
    default: return nullptr;
    }
}

Value Value::fromJson(const ordered_json& j)
{
    if (j.is_boolean()) return Value(j.get<bool>());
    if (j.is_number_float()) return Value(j.get<double>());
    if (j.is_number_unsigned()) return Value(qint64(j.get<quint64>()));
    if (j.is_number_integer()) return Value(qint64(j.get<qint64>()));
    if (j.is_string()) return Value(QString::fromStdString(j.get<std::string>()));
    if (j.is_array()) {
        List items;
        items.reserve(j.size());
        for (const auto& e : j) items.push_back(fromJson(e));
        // A JSON array becomes a plain list even if it holds only numbers, so a series written by
        // toJson() and read back is no longer isSeries().
        return list(std::move(items));
    }
    if (j.is_object()) {
        Value m = map();
        for (auto it = j.begin(); it != j.end(); ++it)
            m.fields().set(QString::fromStdString(it.key()), fromJson(it.value()));
        return m;
    }
    return Value();
}

// Compares identity, not content: two lists with equal items differ unless they share storage, and
// scalars give false even against themselves.
bool Value::sameRef(const Value& o) const
{
    if (isSeries() && o.isSeries()) return series() == o.series();
    if (std::holds_alternative<ListPtr>(m_v) && std::holds_alternative<ListPtr>(o.m_v))
        return std::get<ListPtr>(m_v) == std::get<ListPtr>(o.m_v);
    if (isMap() && o.isMap()) return std::get<MapPtr>(m_v) == std::get<MapPtr>(o.m_v);
    return false;
}

void Value::releaseInto(std::vector<Value>& pending)
{
    if (ListPtr* l = std::get_if<ListPtr>(&m_v)) {
        // Another holder would still need the children, so they are taken only from a sole owner;
        // otherwise dropping this reference destroys nothing.
        if (l->use_count() == 1) {
            for (Value& v : **l)
                if (v.isMap() || std::holds_alternative<ListPtr>(v.m_v)) pending.push_back(std::move(v));
        }
    } else if (MapPtr* m = std::get_if<MapPtr>(&m_v)) {
        // An entry moved out earlier still counts as a map but holds a null pointer. Its use count
        // is 0, so this test also keeps it from being dereferenced.
        if (m->use_count() == 1) {
            for (auto& e : (*m)->m_items)
                if (e.second.isMap() || std::holds_alternative<ListPtr>(e.second.m_v)) pending.push_back(std::move(e.second));
        }
    }
}

// For a chain A holding B holding C, B is moved to pending and popped, and C is moved out of B
// before B dies, so B's own destructor finds only an emptied entry. The depth of calls stays
// constant while pending carries the tree.
Map::~Map()
{
    std::vector<Value> pending;
    for (auto& e : m_items)
        if (e.second.isMap() || (e.second.isList() && !e.second.isSeries())) pending.push_back(std::move(e.second));
    while (!pending.empty()) {
        Value v = std::move(pending.back());
        pending.pop_back();
        v.releaseInto(pending);
        // v goes here holding at most plain items: its own destruction recurses no further.
    }
}

const Value* Map::find(const QString& key) const
{
    for (const auto& e : m_items)
        if (e.first == key) return &e.second;
    return nullptr;
}

Value* Map::find(const QString& key)
{
    for (auto& e : m_items)
        if (e.first == key) return &e.second;
    return nullptr;
}

Value Map::get(const QString& key) const
{
    const Value* v = find(key);
    return v ? *v : Value();
}

void Map::set(const QString& key, Value v)
{
    // Replacing keeps the key's first position: setting a, b, then a again leaves the order a, b.
    if (Value* old = find(key)) {
        *old = std::move(v);
        return;
    }
    m_items.emplace_back(key, std::move(v));
}

void Map::remove(const QString& key)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->first == key) {
            m_items.erase(it);
            return;
        }
    }
}

Value makeMap(std::initializer_list<std::pair<QString, Value>> items)
{
    Value m = Value::map();
    // Initializer lists give const elements, so values are copied, but lists and maps inside them
    // are shared. A repeated key keeps its first place and takes the last value.
    for (const auto& [k, v] : items) m.fields().set(k, v);
    return m;
}

QString formatInt(qint64 v) { return QString::number(v); }

QString formatReal(double v)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The fixed form is used only for zero and for sizes from 1e-6 up to below 1e21, where the
    // shortest text stays well under 64 characters; widening that range means checking the buffer
    // again.
    char buf[64];
    const double a = std::fabs(v);
    // Zero is excluded explicitly, or being below 1e-6 it would be written with an exponent
    // instead of as 0.0.
    if (a != 0 && (a >= 1e21 || a < 1e-6)) {
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        std::string s(buf, r.ptr);
        // "1.5e-07" -> "1.5e-7", "1e+21" stays.
        const auto e = s.find('e');
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        const char sign = exp[0];
        std::string digits = exp.substr(1);
        while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
        return QString::fromStdString(mant + "e" + sign + digits);
    }
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    if (!s.contains(QLatin1Char('.'))) s += QStringLiteral(".0");
    return s;
}

QString formatNumber(const Value& v)
{
    if (v.isInt()) return formatInt(v.toInt());
    if (v.isReal()) return formatReal(v.toReal());
    return v.toText();
}

QString formatTwoDecimals(double v)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return QString::number(v, 'f', 2);
}

qint64 truncToInt(const Value& v)
{
    if (v.isInt()) return v.toInt();
    if (!v.isReal()) fail(QStringLiteral("value is not a number"));
    const double d = v.toReal();
    if (!std::isfinite(d)) fail(QStringLiteral("number cannot be converted to an integer"));
    const double t = std::trunc(d);
    // The bound sits a little under 2^63, about 9.223e18, so the cast below cannot overflow. Reals
    // between the two are refused as well; integers returned earlier are not limited.
    if (t >= 9.2e18 || t <= -9.2e18) fail(QStringLiteral("number out of integer range"));
    return qint64(t);
}

} // namespace formulakit

namespace formulakit {

qint64 truncToCount(const Value& v)
{
    if (v.isInt()) return v.toInt();
    if (!v.isReal()) fail(QStringLiteral("value is not a number"));
    const double d = v.toReal();
    if (!std::isfinite(d)) fail(QStringLiteral("number cannot be converted to an integer"));
    // 2^63 is exact as a double; every double below it converts without overflow.
    if (d >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
    // -2^63 is itself the smallest qint64, so the equal case is exact and only lower values are
    // clamped: -1e30 gives the minimum.
    if (d <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(d));
}

} // namespace formulakit

namespace formulakit::jsonarrays {

namespace {

constexpr size_t kMinItems = 1024;              // smaller arrays are not worth keeping
constexpr size_t kMaxKept = 32;
constexpr size_t kMaxKeptItems = size_t(8) << 20; // 128 MiB of items per thread

// items is the sum of the arrays' capacities, not their sizes, since capacity is the memory held.
// recycle() adds and take() subtracts the same figure, so an array must not grow while it is kept.
struct Kept {
    std::vector<ordered_json::array_t> arrays;
    size_t items = 0;
};
// One pool per thread needs no lock, but arrays recycled on one thread are not available to
// another.
thread_local Kept t_kept;

} // namespace

// Picks the tightest fit, with best == kept.size() meaning none yet. For n = 1500 and capacities
// 4000, 2000 and 3000 it ends on index 1, leaving the larger ones for longer series.
ordered_json::array_t take(size_t n)
{
    auto& kept = t_kept.arrays;
    size_t best = kept.size();
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i].capacity() >= n && (best == kept.size() || kept[i].capacity() < kept[best].capacity())) best = i;
    ordered_json::array_t a;
    if (best < kept.size()) {
        a = std::move(kept[best]);
        t_kept.items -= a.capacity();
        kept.erase(kept.begin() + qsizetype(best));
    }
    a.reserve(n);
    return a;
}

void recycle(ordered_json& tree)
{
    std::vector<ordered_json*> stack{&tree};
    while (!stack.empty()) {
        ordered_json* j = stack.back();
        stack.pop_back();
        if (j->is_object()) {
            for (auto it = j->begin(); it != j->end(); ++it) stack.push_back(&*it);
            continue;
        }
        if (!j->is_array()) continue;
        auto& a = j->get_ref<ordered_json::array_t&>();
        bool plain = a.size() >= kMinItems;
        for (size_t i = 0; plain && i < a.size(); ++i) plain = a[i].is_number() || a[i].is_null();
        if (!plain) {
            for (auto& e : a)
                if (e.is_structured()) stack.push_back(&e);
            continue;
        }
        // A full pool does not evict: the array stays in the tree and is freed with it.
        if (t_kept.arrays.size() >= kMaxKept || t_kept.items + a.capacity() > kMaxKeptItems) continue;
        // Kept with its items: they own nothing, and take()'s caller writes over them.
        ordered_json::array_t out = std::move(a);
        // No stack pointer refers into this array, because items are pushed only from arrays that
        // are not plain, so emptying it leaves nothing dangling.
        a = {};
        t_kept.items += out.capacity();
        t_kept.arrays.push_back(std::move(out));
    }
}

size_t keptItems() { return t_kept.items; }

} // namespace formulakit::jsonarrays
