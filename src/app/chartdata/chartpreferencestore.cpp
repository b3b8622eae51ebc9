/*
 * Keeps the chart preferences in the key-value store, the default period as a number and the rest
 * as JSON text. Every load and save builds its key through storageKey, which separates the global
 * record from a session's own. Saves replace the whole stored value, so changing one field means
 * loading first. Text that is blank or cannot be used loads as nothing or as an empty container
 * instead of raising an error. Traffic for the period and the indicator lists is also logged.
 */
#include "app/chartdata/chartpreferencestore.h"

#include "app/market/chartperiodswitchlog.h"
#include "app/chartdata/chartprefsupport.h"
#include "corekit/jsonwrite.h"
#include "corekit/jsonfields.h"
#include "corekit/sputil.h"

namespace app {
namespace {

using chartprefs::prefFields;
using chartprefs::selectedNames;

using namespace corekit::jsonwrite;
namespace jf = corekit::jsonfield;

corekit::SpUtil& sp() { return corekit::SpUtil::init(); }

QString textSetting(const QString& key, const QString& def = {}) { return sp().get<QString>(key, def); }

// The stored text as JSON, or discarded.
ordered_json decoded(const QString& text) { return corekit::parseJson(text.toUtf8()); }

} // namespace

// Every scope other than global is reported as column. In this code the text goes only into log
// fields, not into storage keys.
QString preferenceScopeName(PreferenceScope s)
{
    return s == PreferenceScope::global ? QStringLiteral("global") : QStringLiteral("column");
}

PriIndMo PriIndMo::fromJson(const ordered_json& j)
{
    // A field that yields no value becomes empty text or false, so an entry that lacks some of
    // them still loads.
    PriIndMo m;
    m.name = jf::strictText(j, "name").value_or(QString());
    m.alias = jf::strictText(j, "alias").value_or(QString());
    m.isVip = corekit::jsonfield::strictBool(j, "isVip").value_or(false);
    m.isYearVip = corekit::jsonfield::strictBool(j, "isYearVip").value_or(false);
    m.isSelected = corekit::jsonfield::strictBool(j, "isSelected").value_or(false);
    m.showIntroduce = corekit::jsonfield::strictBool(j, "showIntroduce").value_or(false);
    m.showSetting = corekit::jsonfield::strictBool(j, "showSetting").value_or(false);
    return m;
}

ordered_json PriIndMo::toJson() const
{
    // The key names must match those in fromJson; a key changed on one side only would come back
    // as its default after a save and load.
    return {{"name", jsonOf(name)},       {"alias", jsonOf(alias)},          {"isVip", isVip},
            {"isYearVip", isYearVip},     {"isSelected", isSelected},        {"showIntroduce", showIntroduce},
            {"showSetting", showSetting}};
}

QString SpKey::chartPreferenceKey(const QString& key, const QString& sessionId)
{
    // Key "k" with session "7" gives "k_col_7". An empty id gives the bare "k", which is also the
    // global key.
    return sessionId.isEmpty() ? key : key + QStringLiteral("_col_") + sessionId;
}

ChartPreferenceStore& ChartPreferenceStore::instance()
{
    static ChartPreferenceStore s;
    return s;
}

QString ChartPreferenceStore::storageKey(const QString& key, PreferenceScope scope, const QString& sessionId)
{
    // The global scope drops the session id even when one is passed. The column scope with an
    // empty id ends at the same bare key, so such a save overwrites the global record.
    return SpKey::chartPreferenceKey(key, scope == PreferenceScope::global ? QString() : sessionId);
}

bool ChartPreferenceStore::has(const char* key, const QString& sessionId) const
{
    // Asks for the session's key only, with no fallback to the global one unless the id is empty.
    // It reports that the key exists, not that its content can be read.
    return sp().containsKey(storageKey(QString::fromLatin1(key), PreferenceScope::column, sessionId));
}

int ChartPreferenceStore::loadDefaultPeriod(PreferenceScope scope, const QString& sessionId) const
{
    const QString key = storageKey(QString::fromLatin1(kDefaultPeriod), scope, sessionId);
    // A missing key gives kDefaultPeriodValue. The returned number alone cannot tell that from a
    // stored period of the same value, which is why the log also records whether the key exists.
    const int period = int(sp().get<qint64>(key, kDefaultPeriodValue));
    ChartPeriodSwitchLog::pref(QStringLiteral("loadDefaultPeriod"), QStringLiteral("STORE_LOAD_PERIOD"),
                               prefFields([&](ChartPeriodSwitchLog::PrefFields& f) {
                                   f.sessionId = sessionId;
                                   f.scope = preferenceScopeName(scope);
                                   f.spKey = key;
                                   f.period = period;
                                   f.hasSpKey = sp().containsKey(key);
                               }));
    return period;
}

void ChartPreferenceStore::saveDefaultPeriod(int period, PreferenceScope scope, const QString& sessionId)
{
    const QString key = storageKey(QString::fromLatin1(kDefaultPeriod), scope, sessionId);
    // Logged before the write, so the entry shows what was about to be stored, not that storing it
    // worked.
    ChartPeriodSwitchLog::pref(QStringLiteral("saveDefaultPeriod"), QStringLiteral("STORE_SAVE_PERIOD"),
                               prefFields([&](ChartPeriodSwitchLog::PrefFields& f) {
                                   f.sessionId = sessionId;
                                   f.scope = preferenceScopeName(scope);
                                   f.spKey = key;
                                   f.period = period;
                               }));
    sp().setInt(key, period);
}

bool ChartPreferenceStore::hasDefaultPeriod(const QString& sessionId) const { return has(kDefaultPeriod, sessionId); }

std::optional<ChartConfigMo> ChartPreferenceStore::loadChartConfig(PreferenceScope scope, const QString& sessionId) const
{
    const QString text = textSetting(storageKey(QString::fromLatin1(kChartConfig), scope, sessionId));
    // Blank text, text that is not a JSON object and a record fromJson rejects all give nullopt.
    // Callers choose the fallback, as the view's commands do with a default ChartConfigMo.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const ordered_json j = decoded(text);
    if (!j.is_object())
        return std::nullopt;
    try {
        // An exception for a single field discards the whole record; no partly filled config is
        // returned.
        return ChartConfigMo::fromJson(j);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ChartPreferenceStore::saveChartConfig(const ChartConfigMo& config, PreferenceScope scope, const QString& sessionId)
{
    sp().setString(storageKey(QString::fromLatin1(kChartConfig), scope, sessionId),
                   QString::fromUtf8(corekit::dumpJson(config.toJson())));
}

bool ChartPreferenceStore::hasChartConfig(const QString& sessionId) const { return has(kChartConfig, sessionId); }

QList<PriIndMo> ChartPreferenceStore::loadList(const char* settingKey, PreferenceScope scope, const QString& sessionId) const
{
    // Compared by text, not by pointer. The result only picks the log tag and the log field for
    // the selected names; any key other than the primary one counts as secondary.
    const bool primary = QLatin1String(settingKey) == QLatin1String(kPrimaryIndicators);
    const QString tag = primary ? QStringLiteral("STORE_LOAD_PRIMARY") : QStringLiteral("STORE_LOAD_SECONDARY");
    const QString key = storageKey(QString::fromLatin1(settingKey), scope, sessionId);
    // Filled in up front because all three ways out of this method write a log entry with the same
    // scope and key.
    ChartPeriodSwitchLog::PrefFields f;
    f.sessionId = sessionId;
    f.scope = preferenceScopeName(scope);
    f.spKey = key;
    const QString text = textSetting(key);
    // Reached when the key is missing or holds blank text, and hasSpKey in the log tells the two
    // apart. A list saved empty is stored as "[]", so it passes this check and is logged as
    // count=0.
    if (text.trimmed().isEmpty()) {
        f.hasSpKey = sp().containsKey(key);
        ChartPeriodSwitchLog::pref(QStringLiteral("empty json"), tag, f);
        return {};
    }
    QList<PriIndMo> out;
    try {
        const ordered_json j = decoded(text);
        // Text that could not be decoded is not an array either, so it takes this path too.
        // wrongKind is relied on to leave by an exception, which the catch below turns into an
        // empty list.
        if (!j.is_array())
            jf::wrongKind(settingKey, "an array", j);
        for (const ordered_json& e : j) {
            // One bad element costs the whole list: if the third of five entries is a number, the
            // two already read are dropped with it.
            if (!e.is_object())
                jf::wrongKind(settingKey, "an array of objects", e);
            out << PriIndMo::fromJson(e);
        }
    } catch (const std::exception&) {
        f.hasSpKey = sp().containsKey(key);
        ChartPeriodSwitchLog::pref(QStringLiteral("json decode failed"), tag, f);
        return {};
    }
    // No lookup is needed here, since text that is not blank can only have come from a stored
    // value.
    f.hasSpKey = true;
    (primary ? f.selectedMain : f.selectedSecondary) = selectedNames(out);
    ChartPeriodSwitchLog::pref(QStringLiteral("loaded count=%1").arg(out.size()), tag, f);
    return out;
}

void ChartPreferenceStore::saveList(const char* settingKey, const QList<PriIndMo>& list, PreferenceScope scope,
                                    const QString& sessionId)
{
    const bool primary = QLatin1String(settingKey) == QLatin1String(kPrimaryIndicators);
    const QString key = storageKey(QString::fromLatin1(settingKey), scope, sessionId);
    ChartPeriodSwitchLog::PrefFields f;
    f.sessionId = sessionId;
    f.scope = preferenceScopeName(scope);
    f.spKey = key;
    (primary ? f.selectedMain : f.selectedSecondary) = selectedNames(list);
    ChartPeriodSwitchLog::pref(QStringLiteral("save count=%1").arg(list.size()),
                               primary ? QStringLiteral("STORE_SAVE_PRIMARY") : QStringLiteral("STORE_SAVE_SECONDARY"), f);
    // Starts as an explicit array so that an empty list is written as "[]". A default-made JSON
    // value would be written as null, which loadList rejects.
    ordered_json a = ordered_json::array();
    for (const PriIndMo& e : list)
        a.push_back(e.toJson());
    sp().setString(key, QString::fromUtf8(corekit::dumpJson(a)));
}

// The four list methods from here on differ only in the setting key and the direction; loadList
// and saveList derive the log labels from that key.
QList<PriIndMo> ChartPreferenceStore::loadPrimaryIndicators(PreferenceScope scope, const QString& sessionId) const
{
    return loadList(kPrimaryIndicators, scope, sessionId);
}
QList<PriIndMo> ChartPreferenceStore::loadSecondaryIndicators(PreferenceScope scope, const QString& sessionId) const
{
    return loadList(kSecondaryIndicators, scope, sessionId);
}
void ChartPreferenceStore::savePrimaryIndicators(const QList<PriIndMo>& list, PreferenceScope scope, const QString& sessionId)
{
    saveList(kPrimaryIndicators, list, scope, sessionId);
}
void ChartPreferenceStore::saveSecondaryIndicators(const QList<PriIndMo>& list, PreferenceScope scope, const QString& sessionId)
{
    saveList(kSecondaryIndicators, list, scope, sessionId);
}
// True also for a list that was saved empty. The load returns an empty list both then and when
// nothing was saved, so this is the way to tell them apart.
bool ChartPreferenceStore::hasPrimaryIndicators(const QString& sessionId) const { return has(kPrimaryIndicators, sessionId); }
bool ChartPreferenceStore::hasSecondaryIndicators(const QString& sessionId) const
{
    return has(kSecondaryIndicators, sessionId);
}

ordered_json ChartPreferenceStore::loadKLineIndicatorConfigs(PreferenceScope scope, const QString& sessionId) const
{
    const QString text = textSetting(storageKey(QString::fromLatin1(kKLineIndicatorConfigs), scope, sessionId));
    // The result is an object on every path, so callers can look up keys without checking its
    // type. The values inside are passed on unchecked, unlike in loadDrawLinesMap.
    if (text.trimmed().isEmpty())
        return ordered_json::object();
    ordered_json j = decoded(text);
    return j.is_object() ? j : ordered_json::object();
}

void ChartPreferenceStore::saveKLineIndicatorConfigs(const ordered_json& map, PreferenceScope scope, const QString& sessionId)
{
    // A map that is not an object is stored as an empty one, which replaces whatever configs were
    // there before.
    sp().setString(storageKey(QString::fromLatin1(kKLineIndicatorConfigs), scope, sessionId),
                   QString::fromUtf8(corekit::dumpJson(map.is_object() ? map : ordered_json::object())));
}

ordered_json ChartPreferenceStore::loadDrawLinesMap(PreferenceScope scope, const QString& sessionId) const
{
    // A missing key reads as "{}", while blank or broken text is caught by the object check below;
    // both end as an empty map.
    const ordered_json j = decoded(textSetting(storageKey(QString::fromLatin1(kDrawLinesMap), scope, sessionId),
                                               QStringLiteral("{}")));
    ordered_json out = ordered_json::object();
    if (!j.is_object())
        return out;
    // Only array values are kept: {"A": [1], "B": 5} loads as {"A": [1]}. One damaged entry
    // therefore does not cost the lines stored under the other keys.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it->is_array())
            out[it.key()] = *it;
    return out;
}

void ChartPreferenceStore::saveDrawLinesMap(const ordered_json& map, PreferenceScope scope, const QString& sessionId)
{
    // Only the outer type is checked on saving. An entry that is not an array is written as it is
    // and disappears at the next load.
    sp().setString(storageKey(QString::fromLatin1(kDrawLinesMap), scope, sessionId),
                   QString::fromUtf8(corekit::dumpJson(map.is_object() ? map : ordered_json::object())));
}

} // namespace app
