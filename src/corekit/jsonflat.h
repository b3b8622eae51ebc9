#pragma once

#include "corekit/json.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace corekit {

// A value of a FlatJson document. It answers the part of the ordered_json interface that
// record readers use, so one reader serves both; the document's text must outlive it.
class FlatValue {
public:
    enum class Kind : std::uint8_t { Null, Boolean, Integer, String, Array, Object };

    [[nodiscard]] bool is_null() const { return m_kind == Kind::Null; }
    [[nodiscard]] bool is_boolean() const { return m_kind == Kind::Boolean; }
    [[nodiscard]] bool is_number() const { return m_kind == Kind::Integer; }
    [[nodiscard]] bool is_number_integer() const { return m_kind == Kind::Integer; }
    // As the general parser reads them: a non-negative integer is unsigned.
    [[nodiscard]] bool is_number_unsigned() const { return m_kind == Kind::Integer && m_int >= 0; }
    [[nodiscard]] static constexpr bool is_number_float() { return false; }
    [[nodiscard]] bool is_string() const { return m_kind == Kind::String; }
    [[nodiscard]] bool is_array() const { return m_kind == Kind::Array; }
    [[nodiscard]] bool is_object() const { return m_kind == Kind::Object; }
    [[nodiscard]] const char* type_name() const;

    // Scalars only, as ordered_json::get would convert them (a wrong kind throws).
    template <class T>
    [[nodiscard]] T get() const;

    // Elements of an array, values of an object.
    [[nodiscard]] std::size_t size() const { return m_count; }

    class const_iterator {
    public:
        const_iterator(const FlatValue* at, const FlatValue* last) : m_at(at), m_last(last) {}
        const FlatValue& operator*() const { return *m_at; }
        const FlatValue* operator->() const { return m_at; }
        const_iterator& operator++()
        {
            m_at += m_at->m_span;
            if (m_at != m_last && m_at->m_isKey)
                ++m_at; // an object's next value follows its key
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_at == o.m_at; }

    private:
        const FlatValue* m_at;
        const FlatValue* m_last;
    };
    [[nodiscard]] const_iterator begin() const;
    [[nodiscard]] const_iterator end() const { return const_iterator(this + m_span, this + m_span); }

    // The member's value, or nullptr (also when this is not an object). Keys are unique
    // here, and one with escapes never equals a key a reader asks for.
    [[nodiscard]] const FlatValue* member(std::string_view key) const
    {
        // Most keys a reader asks for are not there: the lengths of an object's keys tell
        // most of those at once.
        if (m_kind != Kind::Object || (std::uint64_t(m_int) >> (key.size() & 63) & 1) == 0)
            return nullptr;
        const std::uint32_t quoted = std::uint32_t(key.size()) + 2;
        const FlatValue* k = this + 1;
        for (std::uint32_t i = 0; i < m_count; ++i) {
            if (k->m_length == quoted && !k->m_escaped && std::memcmp(k->m_text + 1, key.data(), key.size()) == 0)
                return k + 1;
            k += 1 + k[1].m_span;
        }
        return nullptr;
    }

    // Calls f(key, value) for each member of an object, in order. A key with escapes is left
    // out: member() never finds one either.
    template <class F>
    void forEachMember(F&& f) const
    {
        if (m_kind != Kind::Object)
            return;
        const FlatValue* k = this + 1;
        for (std::uint32_t i = 0; i < m_count; ++i) {
            if (!k->m_escaped)
                f(std::string_view(k->m_text + 1, k->m_length - 2), k[1]);
            k += 1 + k[1].m_span;
        }
    }

    // A string's value.
    [[nodiscard]] QString toQString() const;
    [[nodiscard]] std::string toStdString() const;
    // Whether a string's UTF-8 holds `needle`.
    [[nodiscard]] bool stringContains(std::string_view needle) const;
    // The value's text in the document; it is also what dumpJson writes for it.
    [[nodiscard]] QByteArrayView text() const { return QByteArrayView(m_text, qsizetype(m_length)); }
    // The same value as a document of its own.
    [[nodiscard]] ordered_json toOrdered() const;
    // "{}", for readers that read a missing object as an empty one.
    [[nodiscard]] static const FlatValue& emptyObject();

private:
    friend class FlatJson;
    [[nodiscard]] std::string_view raw() const { return {m_text + 1, m_length - 2}; } // a string without quotes

    const char* m_text = nullptr;
    qint64 m_int = 0;       // an integer, a boolean (0, 1); an object's key lengths (bit n: a key of n mod 64 bytes)
    std::uint32_t m_length = 0; // of the text
    std::uint32_t m_span = 1;   // this value and everything below it, in values
    std::uint32_t m_count = 0;  // elements or members
    Kind m_kind = Kind::Null;
    bool m_escaped = false; // a string with escapes
    bool m_isKey = false;   // a member's key
};

template <> bool FlatValue::get<bool>() const;
template <> qint64 FlatValue::get<qint64>() const;
template <> quint64 FlatValue::get<quint64>() const;
template <> double FlatValue::get<double>() const;

// A JSON text read into one table of values that point into the text. It takes only the
// text dumpJson writes for a value (no white space, only the escapes it writes, integers
// of up to 18 digits, no reals, no repeated keys, valid UTF-8), so whoever reads one can
// use the text as the value's dump; anything else is refused and is the general parser's.
// A document is reused: its table keeps its memory from one text to the next.
class FlatJson {
public:
    // False, with an empty document, unless the text is one object in that form.
    bool parseObject(QByteArrayView text);
    [[nodiscard]] const FlatValue& root() const { return m_values.front(); }
    [[nodiscard]] QByteArrayView text() const { return m_text; }

private:
    // The index of a fresh value at the end of the table. The steps of a value are inlined
    // into the reader of values: calls were a good part of their cost.
    [[gnu::always_inline]] inline std::size_t newValue();
    bool readValue(const char*& p, const char* end, int depth);
    [[gnu::always_inline]] inline bool readString(const char*& p, const char* end, bool isKey);
    // A member's key and its colon, for the object at `objectAt` with `count` members so far.
    // `lengths` gathers the object's key lengths (bit n: a key of n mod 64 bytes).
    [[gnu::always_inline]] inline bool readKey(const char*& p, const char* end, std::size_t objectAt,
                                               std::uint32_t count, std::uint64_t& lengths);

    std::vector<FlatValue> m_values;
    std::size_t m_used = 0; // values of the current text
    QByteArrayView m_text;
};

} // namespace corekit
