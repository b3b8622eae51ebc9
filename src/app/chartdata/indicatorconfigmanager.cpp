/*
 * Carries a chart's settings to its controller and parameter edits back to the store. Names in the
 * chart record are resolved into the lists of the shared KLineConfigMo and handed over in one
 * changeConfig call, while parameters travel as JSON objects filed by key. A new key has to be
 * added to parameterKeys, recordFor and assignToChartConfig alike, or it is loaded, saved or
 * mirrored only in part. The providers are asked again on each call, so a replaced session or
 * record is picked up without telling the manager.
 */
#include "app/chartdata/indicatorconfigmanager.h"

#include "app/market/chartperiodswitchlog.h"
#include "app/chartdata/chartprefsupport.h"
#include "candlegraph/core/klineglobal.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"

#include <stdexcept>

namespace app {
namespace {

using namespace candlegraph;

using chartprefs::prefs;

template <class T>
std::shared_ptr<BaseConfigMo> make(const ordered_json& j)
{
    return std::make_shared<T>(T::fromJson(j));
}

// Puts the record into the chart record's field of the key.
template <class T>
void assign(std::optional<T>& field, const BaseConfigMo& record)
{
    // A record of another kind than the field leaves the field as it was, without an error. A
    // matching one is copied, so the chart record does not share it with the caller.
    if (const auto* r = dynamic_cast<const T*>(&record))
        field = *r;
}

// An unknown key changes nothing here; saveIndicatorParam has already refused it by the time this
// runs.
void assignToChartConfig(ChartConfigMo& c, const QString& key, const BaseConfigMo& r)
{
    if (key == QLatin1String("maConfig")) assign(c.maConfig, r);
    else if (key == QLatin1String("bollConfig")) assign(c.bollConfig, r);
    else if (key == QLatin1String("smcConfig")) assign(c.smcConfig, r);
    else if (key == QLatin1String("astConfig")) assign(c.astConfig, r);
    else if (key == QLatin1String("fbrConfig")) assign(c.fbrConfig, r);
    else if (key == QLatin1String("vpConfig")) assign(c.vpConfig, r);
    else if (key == QLatin1String("pinBarConfig")) assign(c.pinBarConfig, r);
    else if (key == QLatin1String("pglConfig")) assign(c.pglConfig, r);
    else if (key == QLatin1String("epiConfig")) assign(c.epiConfig, r);
    else if (key == QLatin1String("macdConfig")) assign(c.macdConfig, r);
    else if (key == QLatin1String("kdjConfig")) assign(c.kdjConfig, r);
    else if (key == QLatin1String("rsiConfig")) assign(c.rsiConfig, r);
    else if (key == QLatin1String("atrConfig")) assign(c.atrConfig, r);
    else if (key == QLatin1String("aiVpcConfig")) assign(c.aiVpcConfig, r);
    else if (key == QLatin1String("aiTrendConfig")) assign(c.aiTrendConfig, r);
    else if (key == QLatin1String("aiFibonacciConfig")) assign(c.aiFibonacciConfig, r);
}

} // namespace

const QStringList& IndicatorConfigManager::parameterKeys()
{
    static const QStringList keys{"maConfig",  "bollConfig", "smcConfig",  "astConfig",   "fbrConfig",     "vpConfig",
                                  "pinBarConfig", "pglConfig", "epiConfig", "macdConfig", "kdjConfig",     "rsiConfig",
                                  "atrConfig", "aiVpcConfig", "aiTrendConfig", "aiFibonacciConfig"};
    return keys;
}

std::shared_ptr<BaseConfigMo> IndicatorConfigManager::recordFor(const QString& key, const ordered_json& j)
{
    if (key == QLatin1String("maConfig")) return make<MaConfigMo>(j);
    if (key == QLatin1String("bollConfig")) return make<BollConfigMo>(j);
    if (key == QLatin1String("smcConfig")) return make<SmcConfigMo>(j);
    if (key == QLatin1String("astConfig")) return make<AstConfigMo>(j);
    if (key == QLatin1String("fbrConfig")) return make<FbrConfigMo>(j);
    if (key == QLatin1String("vpConfig")) return make<VpConfigMo>(j);
    if (key == QLatin1String("pinBarConfig")) return make<PinBarConfigMo>(j);
    if (key == QLatin1String("pglConfig")) return make<PglConfigMo>(j);
    if (key == QLatin1String("epiConfig")) return make<EpiConfigMo>(j);
    if (key == QLatin1String("macdConfig")) return make<MacdConfigMo>(j);
    if (key == QLatin1String("kdjConfig")) return make<KdjConfigMo>(j);
    if (key == QLatin1String("rsiConfig")) return make<RsiConfigMo>(j);
    if (key == QLatin1String("atrConfig")) return make<AtrConfigMo>(j);
    if (key == QLatin1String("aiVpcConfig")) return make<AiVpcConfigMo>(j);
    if (key == QLatin1String("aiTrendConfig")) return make<AiTrendConfigMo>(j);
    if (key == QLatin1String("aiFibonacciConfig")) return make<AiFibonacciConfigMo>(j);
    return nullptr;
}

PreferenceScope IndicatorConfigManager::scope() const
{
    // A missing provider and a null session both fall back to the global settings.
    const ChartSession* s = m_p.getSession ? m_p.getSession() : nullptr;
    return s ? s->preferenceScope() : PreferenceScope::global;
}

QString IndicatorConfigManager::sessionId() const
{
    const ChartSession* s = m_p.getSession ? m_p.getSession() : nullptr;
    // Goes together with scope() in every store call: the id is given only for a column, so the
    // default session yields an empty text.
    return s && s->preferenceScope() == PreferenceScope::column ? s->sessionId() : QString();
}

void IndicatorConfigManager::applyToController()
{
    const ChartConfigMo& c = m_p.getChartConfig();
    // The lists are emptied and refilled in place through the config's pointers, so these must not
    // be null, and whoever shares the lists sees the change even before changeConfig.
    MainIndicatorList& main = *m_klineConfig.mainIndicators;
    main.clear();
    for (const QString& name : c.mainIndicators) {
        // This name may stand in the record as a selected indicator, but it is not passed on as a
        // main indicator. Names that findByName does not know are dropped below.
        if (name == QStringLiteral("挂单数据"))
            continue;
        if (const MainIndicatorEnum* kind = MainIndicatorEnum::findByName(name))
            main.push_back(kind);
    }
    // Main indicators follow their sort number whatever order the record has; the secondary ones
    // below keep the record's order.
    sortBySortNumber(main);

    SecondaryIndicatorList& secondary = *m_klineConfig.secondaryIndicators;
    secondary.clear();
    const QString symbol = m_p.getSymbolCode ? m_p.getSymbolCode() : QString();
    for (const QString& name : c.secondaryCharts) {
        // Handled before the general lookup because it depends on the symbol. The comparison
        // ignores case, so "abc" matches a listed "ABC". When the symbol is not listed the name is
        // dropped and does not fall through to findByName.
        if (name == SecondaryOtherIndicatorEnum::fss.name) {
            const QStringList& spread = KLineGlobal::fssConfigs();
            const bool offered = std::any_of(spread.begin(), spread.end(), [&symbol](const QString& s) {
                return s.compare(symbol, Qt::CaseInsensitive) == 0;
            });
            if (offered)
                secondary.push_back(&SecondaryOtherIndicatorEnum::fss);
        } else if (const AbsSecondaryIndicatorEnum* kind = AbsSecondaryIndicatorEnum::findByName(name)) {
            secondary.push_back(kind);
        }
    }

    AiDrawList& draws = *m_klineConfig.aiDraws;
    draws.clear();
    // Names are matched by display name, and one that fits no kind adds nothing. The first member
    // is the inverse of the switch: isShowDrawLine true gives false for every drawing.
    for (const QString& name : c.aiDraws)
        for (AiDrawEnum kind : aiDrawValues())
            if (displayName(kind) == name)
                draws.push_back(AiDrawMo{!c.isShowDrawLine, kind});

    // Called once, after all three lists are filled, so the controller is not told of a half-built
    // configuration.
    m_controller.changeConfig(m_klineConfig);
    ChartPeriodSwitchLog::PrefFields f;
    f.selectedMain = c.mainIndicators;
    f.selectedSecondary = c.secondaryCharts;
    if (m_p.getSession && m_p.getSession()) {
        f.sessionId = m_p.getSession()->sessionId();
        f.scope = preferenceScopeName(scope());
    }
    ChartPeriodSwitchLog::pref(QStringLiteral("applyToController klineSec=%1").arg(secondary.size()),
                               QStringLiteral("IND_MGR_APPLY"), f);
}

void IndicatorConfigManager::loadIndicatorParams()
{
    const ordered_json stored = prefs().loadKLineIndicatorConfigs(scope(), sessionId());
    QStringList keys;
    // Logs whatever keys are stored, including ones the loop below does not know and skips.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys << QString::fromStdString(it.key());
    ChartPeriodSwitchLog::pref(QStringLiteral("loadIndicatorParams keys=") + keys.join(QLatin1Char(',')),
                               QStringLiteral("IND_MGR_LOAD_PARAMS"));
    if (stored.empty())
        return;
    // The try surrounds the whole loop, so the first bad entry ends the loading. If "smcConfig",
    // the third key, is not an object, maConfig and bollConfig are already set up and the thirteen
    // later keys are not reached.
    try {
        for (const QString& key : parameterKeys()) {
            auto it = stored.find(key.toStdString());
            if (it == stored.end())
                continue;
            if (!it->is_object())
                throw corekit::jsonfield::FormatError(key.toStdString() + ": not an object");
            // Only the controller receives the record; the chart record's own parameter fields are
            // left alone, unlike in saveIndicatorParam.
            m_controller.setupIndicatorConfig(key, recordFor(key, *it));
        }
    } catch (const std::exception& e) {
        // The chart goes on with what was applied.
        corekit::LogUtils::e(QStringLiteral("IndicatorConfigManager: loadIndicatorParams: ") + QString::fromUtf8(e.what()));
    }
}

void IndicatorConfigManager::saveIndicatorParam(const QString& key, const BaseConfigMo& record)
{
    // The trip through JSON gives the controller an object of its own, separate from the caller's
    // record, and also checks the key before anything has changed.
    auto fresh = recordFor(key, record.toJson());
    if (!fresh)
        throw std::invalid_argument("Unknown indicator config key: " + key.toStdString());
    // The parameters must be in place before computeData, or the recalculation would still use the
    // old ones.
    m_controller.setupIndicatorConfig(key, fresh);
    m_controller.computeData();
    // The store holds one map for all keys, so it is read, changed in one place and written back
    // whole; writing just this entry would lose the other indicators' parameters.
    ordered_json map = prefs().loadKLineIndicatorConfigs(scope(), sessionId());
    map[key.toStdString()] = record.toJson();
    prefs().saveKLineIndicatorConfigs(map, scope(), sessionId());
    ChartPeriodSwitchLog::pref(QStringLiteral("saveIndicatorParam key=") + key, QStringLiteral("IND_MGR_SAVE_PARAM"));
    // Updates the chart record in memory only; storing that record is left to the caller.
    assignToChartConfig(m_p.getChartConfig(), key, record);
}

void IndicatorConfigManager::toggleIndicator(const PriIndMo& entry)
{
    // Main indicators are looked up first, so a name known to both groups would act on the main
    // one. An unknown name does nothing. The stored lists are not touched here.
    if (const MainIndicatorEnum* kind = MainIndicatorEnum::findByName(entry.name)) {
        entry.isSelected ? m_controller.addMainIndicator(kind) : m_controller.removeMainIndicator(kind);
    } else if (const AbsSecondaryIndicatorEnum* kind = AbsSecondaryIndicatorEnum::findByName(entry.name)) {
        entry.isSelected ? m_controller.addSecondaryIndicator(kind) : m_controller.removeSecondaryIndicator(kind);
    }
}

void IndicatorConfigManager::onPrimaryIndicatorChanged(const PriIndMo& entry)
{
    ChartPeriodSwitchLog::PrefFields f;
    f.selectedMain = QStringList{entry.name};
    ChartPeriodSwitchLog::pref(QStringLiteral("onPrimaryIndicatorChanged isSelected=%1").arg(entry.isSelected ? "true" : "false"),
                               QStringLiteral("IND_MGR_TOGGLE"), f);
    // The controller is switched from the entry itself, but the session then rereads the stored
    // list, so the caller must save the picker's list first. If it has not, an indicator just
    // switched on reaches the controller while config.mainIndicators keeps the old selection.
    toggleIndicator(entry);
    if (ChartSession* s = m_p.getSession ? m_p.getSession() : nullptr)
        s->applyPrimaryIndicators(m_p.getShowVipIndicator ? m_p.getShowVipIndicator() : true,
                                  m_p.getFullCode ? m_p.getFullCode() : QString());
}

void IndicatorConfigManager::onSecondaryIndicatorChanged(const PriIndMo& entry)
{
    ChartPeriodSwitchLog::PrefFields f;
    f.selectedSecondary = QStringList{entry.name};
    ChartPeriodSwitchLog::pref(QStringLiteral("onSecondaryIndicatorChanged isSelected=%1").arg(entry.isSelected ? "true" : "false"),
                               QStringLiteral("IND_MGR_TOGGLE"), f);
    // The same order and the same need for an already saved list as with the primary indicators.
    // Without a session only the controller changes; without the other providers VIP indicators
    // count as shown and the symbol is empty.
    toggleIndicator(entry);
    if (ChartSession* s = m_p.getSession ? m_p.getSession() : nullptr)
        s->applySecondaryIndicators(m_p.getShowVipIndicator ? m_p.getShowVipIndicator() : true,
                                    m_p.getFullCode ? m_p.getFullCode() : QString());
}

} // namespace app
