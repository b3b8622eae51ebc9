/*
 * Reads bomb records, transaction replies and threshold tables from JSON, and grades a volume
 * against the threshold of its hour. Records and replies are strict: one value of the wrong kind
 * rejects the whole input with a reason. Threshold rows are lenient, and an unusable one simply
 * matches no hour or yields no threshold. A reply carries its table as text, so fromText has to
 * parse it before thresholdForHour can supply the threshold that classifyBomb takes.
 */
#include "candlegraph/model/bomb/bombmo.h"

#include "corekit/jsonfields.h"

namespace candlegraph {
namespace {

// Reads a key into out; false (with the reason) when a present value has the wrong kind.
bool readInt(const ordered_json& j, const char* key, qint64& out, QString* error)
{
    auto it = j.find(key);
    // An absent or null key counts as success and leaves out untouched, which is how the defaults
    // of the record survive.
    if (it == j.end() || it->is_null())
        return true;
    // A number written as 5.0 is a floating value in JSON and fails here, while readDouble accepts
    // both 5 and 5.0.
    if (!it->is_number_integer()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key));
        return false;
    }
    out = it->is_number_unsigned() ? qint64(it->get<quint64>()) : it->get<qint64>();
    return true;
}

bool readDouble(const ordered_json& j, const char* key, double& out, QString* error)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return true;
    if (!it->is_number()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key));
        return false;
    }
    out = it->get<double>();
    return true;
}

} // namespace

std::optional<BombMo> BombMo::fromJson(const ordered_json& j, QString* error)
{
    if (!j.is_object()) {
        if (error)
            *error = QStringLiteral("a bomb record must be an object");
        return std::nullopt;
    }
    BombMo b;
    // The chain stops at the first failing key, so error names that one.
    if (!readInt(j, "volume", b.volume, error) || !readInt(j, "amount", b.amount, error)
        || !readInt(j, "mul_order_tur", b.mulOrderTur, error) || !readInt(j, "short_order_tur", b.shortOrderTur, error)
        || !readDouble(j, "mul_per", b.mulPer, error) || !readDouble(j, "short_per", b.shortPer, error)
        || !readInt(j, "time", b.time, error))
        return std::nullopt;
    return b;
}

ordered_json BombMo::toJson() const
{
    ordered_json j = ordered_json::object();
    j["volume"] = volume;
    j["amount"] = amount;
    j["mul_order_tur"] = mulOrderTur;
    j["short_order_tur"] = shortOrderTur;
    j["mul_per"] = mulPer;
    j["short_per"] = shortPer;
    j["time"] = time;
    return j;
}

QString BombMo::toString() const
{
    return QStringLiteral("BombMo{amount: %1, time: %2}").arg(amount).arg(time);
}

std::optional<TransactionListDataMo> TransactionListDataMo::fromJson(const ordered_json& j, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<TransactionListDataMo> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!j.is_object())
        return fail(QStringLiteral("a transaction reply must be an object"));
    auto config = j.find("config");
    // Unlike "data", this key is required: a missing or null one fails the reply.
    if (config == j.end() || !config->is_string())
        return fail(QStringLiteral("\"config\" is not a text"));
    TransactionListDataMo out;
    out.config = corekit::fromStd(config->get<std::string>());
    auto data = j.find("data");
    if (data != j.end() && !data->is_null()) {
        if (!data->is_array())
            return fail(QStringLiteral("\"data\" is not a list"));
        for (const auto& item : *data) {
            auto bomb = BombMo::fromJson(item, error);
            // The record has already written its reason to error; going through fail would
            // overwrite it.
            if (!bomb)
                return std::nullopt;
            out.data.push_back(std::make_shared<BombMo>(*bomb));
        }
    }
    return out;
}

// Never fails: a row that is not an object or has unusable values keeps an empty time or a
// threshold of 0.
BombThresholdMo BombThresholdMo::fromJson(const ordered_json& j)
{
    BombThresholdMo m;
    if (!j.is_object())
        return m;
    m.time = corekit::jsonfield::stringOf(j, "time").value_or(QString());
    auto t = j.find("threshold");
    if (t != j.end() && t->is_number_integer())
        m.threshold = t->is_number_unsigned() ? qint64(t->get<quint64>()) : t->get<qint64>();
    return m;
}

std::optional<std::pair<int, int>> BombThresholdMo::hours() const
{
    const QStringList parts = time.split(QLatin1Char('-'));
    // "8-20" splits into two parts and gives 8 and 20. An empty text gives one part and "-1-5"
    // gives three, so neither is a span.
    if (parts.size() != 2)
        return std::nullopt;
    bool ok1 = false, ok2 = false;
    const int h1 = parts[0].toInt(&ok1);
    const int h2 = parts[1].toInt(&ok2);
    if (!ok1 || !ok2)
        return std::nullopt;
    return std::make_pair(h1, h2);
}

BombThresholdConfigMo BombThresholdConfigMo::fromJson(const ordered_json& j)
{
    BombThresholdConfigMo c;
    if (!j.is_object())
        return c;
    auto rows = j.find("bomb");
    if (rows == j.end() || !rows->is_array())
        return c;
    for (const auto& row : *rows)
        c.thresholds.push_back(BombThresholdMo::fromJson(row));
    return c;
}

// An object without a "bomb" list is still accepted and gives an empty table, for which each hour
// has threshold 0.
std::optional<BombThresholdConfigMo> BombThresholdConfigMo::fromText(const QString& text, QString* error)
{
    const ordered_json j = corekit::parseJson(text.toUtf8());
    if (j.is_discarded() || !j.is_object()) {
        if (error)
            *error = QStringLiteral("the threshold table is not a JSON object");
        return std::nullopt;
    }
    return fromJson(j);
}

// Rows are tried in table order, so where spans overlap the earlier one wins. Its threshold is
// returned even when it is 0, without trying later rows.
qint64 BombThresholdConfigMo::thresholdForHour(int hour) const
{
    for (const auto& row : thresholds) {
        const auto span = row.hours();
        if (span && span->first <= hour && hour < span->second)
            return row.threshold;
    }
    return 0;
}

std::optional<BombState> classifyBomb(qint64 volume, qint64 threshold)
{
    // Also keeps the division below from meeting a zero.
    if (threshold <= 0)
        return std::nullopt;
    // Divided as doubles, since an integer division would turn every ratio below 1 into 0. With a
    // threshold of 500, a volume of 500 is a bomb, 400 is near and 399 (0.798) is quiet.
    const double r = double(volume) / double(threshold);
    if (r >= 1.0)
        return BombState::bomb;
    if (r >= 0.8)
        return BombState::near;
    return BombState::quiet;
}

quint32 bombStateColor(BombState state)
{
    switch (state) {
    case BombState::bomb: return 0xFFFD5938u;
    case BombState::near: return 0xFFF4AD0Cu;
    // Quiet leaves the switch and takes the grey below, which also serves as the result for a
    // value outside the enumerators.
    case BombState::quiet: break;
    }
    return 0xFF808080u;
}

} // namespace candlegraph
