#pragma once

#include "corekit/json.h"
#include "series.h"

#include <QString>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace formulakit {

class Value;
class Map;
using List = std::vector<Value>;
using ListPtr = std::shared_ptr<List>;
using MapPtr = std::shared_ptr<Map>;

// One formula value: absent, true/false, integer, real, text, list (a per-bar series whose
// items may be absent) or map. Lists and maps are shared by reference, as the language
// shares them: a record may hold an argument's series, and masking changes it in place.
// A list of numbers and empty items is usually held as a Series (contiguous words and
// tags); it is a list like any other to every query here, and items() shows it as one.
class Value {
public:
    Value() = default;
    Value(bool b) : m_v(b) {}
    Value(int i) : m_v(qint64(i)) {}
    Value(qint64 i) : m_v(i) {}
    Value(double d) : m_v(d) {}
    Value(const QString& s) : m_v(s) {}
    Value(const char* s) : m_v(QString::fromUtf8(s)) {}
    Value(ListPtr l) : m_v(l ? std::move(l) : std::make_shared<List>()) {}
    Value(MapPtr m) : m_v(m ? std::move(m) : std::make_shared<Map>()) {}
    Value(SeriesPtr s) : m_v(s ? std::move(s) : Series::make(0)) {}

    [[nodiscard]] static Value list(List items = {}) { return Value(std::make_shared<List>(std::move(items))); }
    [[nodiscard]] static Value absentList(qsizetype n) { return Value(Series::make(size_t(std::max<qsizetype>(n, 0)))); }
    [[nodiscard]] static Value map();

    [[nodiscard]] bool isAbsent() const { return std::holds_alternative<std::monostate>(m_v); }
    [[nodiscard]] bool isBool() const { return std::holds_alternative<bool>(m_v); }
    [[nodiscard]] bool isInt() const { return std::holds_alternative<qint64>(m_v); }
    [[nodiscard]] bool isReal() const { return std::holds_alternative<double>(m_v); }
    [[nodiscard]] bool isNumber() const { return isInt() || isReal(); }
    [[nodiscard]] bool isNaN() const { return isReal() && std::get<double>(m_v) != std::get<double>(m_v); }
    [[nodiscard]] bool isText() const { return std::holds_alternative<QString>(m_v); }
    [[nodiscard]] bool isList() const
    {
        return std::holds_alternative<ListPtr>(m_v) || std::holds_alternative<SeriesPtr>(m_v);
    }
    [[nodiscard]] bool isSeries() const { return std::holds_alternative<SeriesPtr>(m_v); }
    // The series when the value is held as one, else null (a list of values, or not a list).
    [[nodiscard]] Series* series() const
    {
        const SeriesPtr* s = std::get_if<SeriesPtr>(&m_v);
        return s ? s->get() : nullptr;
    }
    // True when the value holds a series that no other value holds: a caller that gives the
    // value up may have the series written over.
    [[nodiscard]] bool soleSeries() const
    {
        const SeriesPtr* s = std::get_if<SeriesPtr>(&m_v);
        return s && s->use_count() == 1;
    }
    [[nodiscard]] bool isMap() const { return std::holds_alternative<MapPtr>(m_v); }

    // Checked reads: a wrong kind throws FormulaFailure, never undefined behaviour.
    [[nodiscard]] bool toBool() const;
    [[nodiscard]] qint64 toInt() const;
    [[nodiscard]] double toReal() const;            // a number as a real
    [[nodiscard]] const QString& text() const;
    // The items of a list; a series shows them as a list of values made once.
    [[nodiscard]] List& items() const;
    [[nodiscard]] Map& fields() const;
    [[nodiscard]] const MapPtr& mapPtr() const;

    // Length of a list, or of a text read by character; -1 for anything else.
    [[nodiscard]] qsizetype length() const;
    // Item i of a list (a text reads as its characters); past the end or another kind fails.
    [[nodiscard]] Value at(qsizetype i) const;

    // Text form as the language writes values into texts (keys, names, RGB components).
    [[nodiscard]] QString toText() const;

    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] static Value fromJson(const ordered_json& j);

    [[nodiscard]] bool sameRef(const Value& o) const;

    // Moves out the maps and lists that this value alone holds, for a destruction that
    // takes trees apart without recursion (Map::~Map).
    void releaseInto(std::vector<Value>& pending);

private:
    [[nodiscard]] ordered_json scalarJson() const;

    std::variant<std::monostate, bool, qint64, double, QString, ListPtr, MapPtr, SeriesPtr> m_v;
};

// A map that keeps its keys in insertion order. Maps here are small (nodes, records).
class Map {
public:
    Map() = default;
    Map(const Map&) = default;
    Map& operator=(const Map&) = default;
    // Takes a tree of maps and lists apart without recursion: a left-deep chain of a
    // hundred thousand operator nodes must not need a hundred thousand stack frames.
    ~Map();

    [[nodiscard]] const Value* find(const QString& key) const;
    [[nodiscard]] Value* find(const QString& key);
    [[nodiscard]] Value get(const QString& key) const;        // absent when missing
    [[nodiscard]] bool contains(const QString& key) const { return find(key) != nullptr; }
    void set(const QString& key, Value v);                     // replaces in place or appends
    void remove(const QString& key);
    [[nodiscard]] qsizetype size() const { return qsizetype(m_items.size()); }
    [[nodiscard]] bool isEmpty() const { return m_items.empty(); }
    [[nodiscard]] const std::vector<std::pair<QString, Value>>& entries() const { return m_items; }

    // Syntax-tree nodes: the kind and operator that the parser records once (formulanode.h);
    // 0 for any other map. Not an entry, so the tree's JSON form does not show them.
    [[nodiscard]] quint8 nodeKind() const { return m_nodeKind; }
    [[nodiscard]] quint8 nodeOperator() const { return m_nodeOperator; }
    void setNode(quint8 kind, quint8 op = 0)
    {
        m_nodeKind = kind;
        m_nodeOperator = op;
    }

private:
    friend class Value;
    std::vector<std::pair<QString, Value>> m_items;
    quint8 m_nodeKind = 0;
    quint8 m_nodeOperator = 0;
};

// Builds a map value from key/value pairs, keys in the given order.
[[nodiscard]] Value makeMap(std::initializer_list<std::pair<QString, Value>> items);

// JSON arrays of series, reused across runs: toJson takes the item vector of a series'
// array from here, and a caller done with a run's JSON hands the tree back, so that the
// next run neither faults in a fresh multi-megabyte vector nor tears one down item by item.
// The tree's form is untouched; only the memory under large arrays of plain items is kept.
namespace jsonarrays {
// An item vector with room for at least n items. Its items, if any, are numbers and nulls
// (they own nothing), for the caller to write over in place.
[[nodiscard]] ordered_json::array_t take(size_t n);
// Takes back the large arrays of numbers and nulls anywhere in the tree (leaving them
// empty); the rest of the tree is left for its owner to destroy.
void recycle(ordered_json& tree);
// Items of room kept by the calling thread.
[[nodiscard]] size_t keptItems();
} // namespace jsonarrays

// Any failure of a run that is not a script error: reported with line and index -1.
class FormulaFailure {
public:
    explicit FormulaFailure(QString message) : m_message(std::move(message)) {}
    [[nodiscard]] const QString& message() const { return m_message; }
private:
    QString m_message;
};

[[noreturn]] void fail(const QString& message);

// Number texts: plain integer; shortest real that reads back, keeping ".0", exponent
// form from 1e21 up and below 1e-6; two-decimal form.
[[nodiscard]] QString formatInt(qint64 v);
[[nodiscard]] QString formatReal(double v);
[[nodiscard]] QString formatNumber(const Value& v);
[[nodiscard]] QString formatTwoDecimals(double v);

// Whole part of a number, cut towards zero; NaN, infinities and non-numbers fail.
[[nodiscard]] qint64 truncToInt(const Value& v);
// A count of bars (a period, an offset, a length): the whole part as truncToInt, but a
// finite number beyond the 64-bit range saturates to its end instead of failing.
[[nodiscard]] qint64 truncToCount(const Value& v);

} // namespace formulakit
