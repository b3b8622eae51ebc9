/*
 * Formats a PglMo as text and converts AstMo records to and from JSON. Reading is lenient: the two
 * lookup helpers return an empty optional for a missing or mistyped key, and fromJson then either
 * stores that emptiness or puts a fixed fallback in its place, so a bad key never stops the others
 * from being read.
 */
#include "candlegraph/model/candle/resultmos.h"

#include "candlegraph/util/periodutil.h"

namespace candlegraph {

QString PglMo::toString() const
{
    return QStringLiteral("PglMo{top: ") + formatDouble(top) + QStringLiteral(", bottom: ") + formatDouble(bottom)
        + QLatin1Char('}');
}

namespace {

std::optional<double> number(const ordered_json& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number())
        return std::nullopt;
    // Integers count as numbers here, so 3 is read as 3.0.
    return it->get<double>();
}

std::optional<qint64> integer(const ordered_json& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer())
        return std::nullopt;
    // is_number_integer accepts signed and unsigned storage alike; both end up as qint64.
    return it->is_number_unsigned() ? qint64(it->get<quint64>()) : it->get<qint64>();
}

ordered_json orNull(const std::optional<double>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); }

} // namespace

ordered_json AstMo::toJson() const
{
    ordered_json out = ordered_json::object();
    out["volatility"] = volatility;
    out["assignedCentroid"] = orNull(assignedCentroid);
    out["upperBand"] = orNull(upperBand);
    out["lowerBand"] = orNull(lowerBand);
    out["superTrend"] = orNull(superTrend);
    out["direction"] = direction ? ordered_json(*direction) : ordered_json(nullptr);
    out["text"] = text.toStdString();
    out["type"] = type;
    out["cluster"] = cluster;
    out["close"] = close;
    return out;
}

AstMo AstMo::fromJson(const ordered_json& j)
{
    AstMo m;
    // A new AstMo starts with both bands at 0.0. Without these resets a j that is no object would
    // return bands of 0.0 instead of null.
    m.upperBand.reset();
    m.lowerBand.reset();
    if (!j.is_object())
        return m;
    m.volatility = number(j, "volatility").value_or(0.0);
    m.assignedCentroid = number(j, "assignedCentroid");
    m.upperBand = number(j, "upperBand");
    m.lowerBand = number(j, "lowerBand");
    m.superTrend = number(j, "superTrend");
    m.direction = integer(j, "direction");
    const auto text = j.find("text");
    if (text != j.end() && text->is_string())
        m.text = QString::fromStdString(text->get<std::string>());
    m.type = integer(j, "type").value_or(-1);
    m.cluster = integer(j, "cluster").value_or(-1);
    m.close = number(j, "close").value_or(kInvalidValue);
    return m;
}

} // namespace candlegraph
