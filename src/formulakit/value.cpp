#include "value.h"

#include <charconv>
#include <cmath>
#include <limits>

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

List& Value::items() const
{
    if (!isList()) fail(QStringLiteral("value is not a list"));
    return *std::get<ListPtr>(m_v);
}

const ListPtr& Value::listPtr() const
{
    if (!isList()) fail(QStringLiteral("value is not a list"));
    return std::get<ListPtr>(m_v);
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
    if (isList()) return qsizetype(std::get<ListPtr>(m_v)->size());
    if (isText()) return std::get<QString>(m_v).size();
    return -1;
}

Value Value::at(qsizetype i) const
{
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

QString Value::toText() const
{
    if (isAbsent()) return QStringLiteral("null");
    if (isBool()) return std::get<bool>(m_v) ? QStringLiteral("true") : QStringLiteral("false");
    if (isNumber()) return formatNumber(*this);
    if (isText()) return std::get<QString>(m_v);
    return QString::fromStdString(toJson().dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

ordered_json Value::toJson() const
{
    switch (m_v.index()) {
    case 0: return nullptr;
    case 1: return std::get<bool>(m_v);
    case 2: return std::get<qint64>(m_v);
    case 3: return std::get<double>(m_v);
    case 4: return std::get<QString>(m_v).toStdString();
    case 5: {
        ordered_json arr = ordered_json::array();
        for (const Value& v : *std::get<ListPtr>(m_v)) arr.push_back(v.toJson());
        return arr;
    }
    default: {
        ordered_json obj = ordered_json::object();
        for (const auto& [k, v] : std::get<MapPtr>(m_v)->entries()) obj[k.toStdString()] = v.toJson();
        return obj;
    }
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

bool Value::sameRef(const Value& o) const
{
    if (isList() && o.isList()) return std::get<ListPtr>(m_v) == std::get<ListPtr>(o.m_v);
    if (isMap() && o.isMap()) return std::get<MapPtr>(m_v) == std::get<MapPtr>(o.m_v);
    return false;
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
    for (const auto& [k, v] : items) m.fields().set(k, v);
    return m;
}

QString formatInt(qint64 v) { return QString::number(v); }

QString formatReal(double v)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    const double a = std::fabs(v);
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
    if (t >= 9.2e18 || t <= -9.2e18) fail(QStringLiteral("number out of integer range"));
    return qint64(t);
}

} // namespace formulakit
