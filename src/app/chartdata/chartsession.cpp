/*
 * Builds a chart's working record from the preference store, fills a column's missing settings
 * from the global ones, and turns stored picker lists into the indicator names the chart draws. A
 * new column has to be seeded before its lists are applied, because applying reads the session's
 * own scope and leaves the record alone when that list is empty. Applying changes the record in
 * memory; the persist calls write it back. ChartSessionScope carries the session to elements lower
 * in a QObject tree, which search upward through their parents for it.
 */
#include "app/chartdata/chartsession.h"

#include "app/core/session.h"
#include "app/market/chartperiodswitchlog.h"
#include "app/chartdata/chartprefsupport.h"
#include "app/market/symbolutil.h"
#include "candlegraph/core/klineglobal.h"

namespace app {
namespace {

using chartprefs::prefFields;
using chartprefs::prefs;
using chartprefs::selectedNames;

// These are compared with stored entry names, so changing or translating one ends its special
// treatment below without any error.
const QString kOrderBookData = QStringLiteral("挂单数据");
const QString kDivergence = QStringLiteral("三维背离");
const QString kCapitalBomb = QStringLiteral("资金炸弹");
const QString kSpread = QStringLiteral("期现价差");

} // namespace

PreferenceScope ChartSession::preferenceScopeFor(const QString& sessionId)
{
    // An empty id counts as a column here, but the store files a column without an id under the
    // global entry, so such a session passes the column checks of the seed methods while sharing
    // the global settings.
    return sessionId == QLatin1String(kDefaultSessionId) ? PreferenceScope::global : PreferenceScope::column;
}

ChartSession ChartSession::fromPreferences(const QString& sessionId, const QString& symbol, bool /*isVip*/,
                                           bool showVipIndicator)
{
    const PreferenceScope scope = preferenceScopeFor(sessionId);
    ChartSession s(sessionId, symbol);
    if (auto stored = prefs().loadChartConfig(scope, sessionId)) {
        s.config = std::move(*stored);
        if (!showVipIndicator)
            s.config.aiDraws.clear();
    }
    // The period has its own store entry and must be set after the record, since the move above
    // replaces the whole config and would otherwise bring back the period saved inside it.
    s.config.period = prefs().loadDefaultPeriod(scope, sessionId);
    ChartPeriodSwitchLog::pref(QStringLiteral("fromPreferences done"), QStringLiteral("SESSION_FROM_PREFS"),
                               prefFields([&](ChartPeriodSwitchLog::PrefFields& f) {
                                   f.sessionId = sessionId;
                                   f.scope = preferenceScopeName(scope);
                                   f.period = s.config.period;
                                   f.selectedMain = s.config.mainIndicators;
                                   f.selectedSecondary = s.config.secondaryCharts;
                                   f.symbol = symbol;
                               }));
    return s;
}

void ChartSession::seedColumnIndicatorsFromGlobalIfNeeded()
{
    if (preferenceScope() != PreferenceScope::column)
        return;
    // Each list is decided on its own: a column with a primary list but no secondary one keeps the
    // first and receives only the second.
    const bool hasPrimary = prefs().hasPrimaryIndicators(m_sessionId);
    const bool hasSecondary = prefs().hasSecondaryIndicators(m_sessionId);
    ChartPeriodSwitchLog::pref(QStringLiteral("seedColumnIndicators check hasPrimary=%1 hasSecondary=%2")
                                   .arg(hasPrimary ? "true" : "false", hasSecondary ? "true" : "false"),
                               QStringLiteral("SESSION_SEED_IND"),
                               prefFields([&](ChartPeriodSwitchLog::PrefFields& f) {
                                   f.sessionId = m_sessionId;
                                   f.hasSpKey = hasPrimary || hasSecondary;
                               }));
    if (!hasPrimary) {
        const QList<PriIndMo> global = prefs().loadPrimaryIndicators(PreferenceScope::global);
        // An empty global list writes nothing, so a later call can still seed the column once the
        // global list has entries.
        if (!global.isEmpty()) {
            ChartPeriodSwitchLog::pref(QStringLiteral("copy global -> column primary"), QStringLiteral("SESSION_SEED_IND"),
                                       prefFields([&](ChartPeriodSwitchLog::PrefFields& f) {
                                           f.sessionId = m_sessionId;
                                           f.selectedMain = selectedNames(global);
                                       }));
            // The whole list is copied, unselected entries and VIP flags included, so the column's
            // picker starts complete and later edits stay its own.
            prefs().savePrimaryIndicators(global, PreferenceScope::column, m_sessionId);
        }
    }
    if (!hasSecondary) {
        const QList<PriIndMo> global = prefs().loadSecondaryIndicators(PreferenceScope::global);
        if (!global.isEmpty()) {
            ChartPeriodSwitchLog::pref(QStringLiteral("copy global -> column secondary"), QStringLiteral("SESSION_SEED_IND"),
                                       prefFields([&](ChartPeriodSwitchLog::PrefFields& f) {
                                           f.sessionId = m_sessionId;
                                           f.selectedSecondary = selectedNames(global);
                                       }));
            prefs().saveSecondaryIndicators(global, PreferenceScope::column, m_sessionId);
        }
    }
}

void ChartSession::seedColumnDrawSettingsFromGlobalIfNeeded()
{
    if (preferenceScope() != PreferenceScope::column)
        return;
    // A stored record blocks seeding even when it has no drawings; otherwise drawings removed in
    // this column would come back from the global record.
    if (!config.aiDraws.isEmpty() || prefs().hasChartConfig(m_sessionId))
        return;
    const auto global = prefs().loadChartConfig(PreferenceScope::global);
    // Either setting is worth copying: no drawings with the drawn-line switch on still goes ahead,
    // while no drawings with the switch off leaves the column without a record.
    if (!global || (global->aiDraws.isEmpty() && !global->isShowDrawLine))
        return;
    config.aiDraws = global->aiDraws;
    config.isShowDrawLine = global->isShowDrawLine;
    ChartPeriodSwitchLog::pref(QStringLiteral("copy global aiDraws/isShowDrawLine -> column"),
                               QStringLiteral("SESSION_SEED_DRAW"), prefFields([&](ChartPeriodSwitchLog::PrefFields& f) {
                                   f.sessionId = m_sessionId;
                               }));
    // Stores the entire current record, not just the two copied fields, and its presence is what
    // stops the next call from seeding again.
    persistChartConfig();
}

QStringList ChartSession::gated(const QList<PriIndMo>& stored, bool showVipIndicator, const QStringList& neverGated) const
{
    const Session& user = Session::current();
    QStringList names;
    for (const PriIndMo& e : stored) {
        // Tested before the exemption list, so an exempt name still has to be selected.
        if (!e.isSelected)
            continue;
        // Each flag needs its own membership: an entry marked only isYearVip is refused to a user
        // who is only isVip, while an entry with both flags passes with either. With
        // showVipIndicator false no membership counts, and only unflagged or exempt entries
        // remain.
        const bool member = showVipIndicator && ((e.isYearVip && user.isYearVip()) || (e.isVip && user.isVip()));
        if (neverGated.contains(e.name) || (!e.isVip && !e.isYearVip) || member)
            names << e.name;
    }
    return names;
}

void ChartSession::applyPrimaryIndicators(bool showVipIndicator, const QString& symbol)
{
    const QList<PriIndMo> stored = prefs().loadPrimaryIndicators(preferenceScope(), m_sessionId);
    // An empty list means nothing was saved and keeps the current indicators. A list with entries
    // but none selected goes on and clears them.
    if (stored.isEmpty()) {
        ChartPeriodSwitchLog::pref(QStringLiteral("skip: saved list empty"), QStringLiteral("SESSION_APPLY_PRIMARY"),
                                   prefFields([&](ChartPeriodSwitchLog::PrefFields& f) {
                                       f.sessionId = m_sessionId;
                                       f.symbol = symbol;
                                   }));
        return;
    }
    QStringList names = gated(stored, showVipIndicator, {kOrderBookData});
    // Runs after the gating, so membership cannot bring this indicator back for a symbol that
    // lacks it. The symbol tested is the argument, not the session's own.
    if (!candlegraph::KLineGlobal::deltaConfigs().contains(symbol))
        names.removeAll(kDivergence);
    // Replaces the list in memory only; nothing is stored until persistChartConfig is called.
    config.mainIndicators = names;
    ChartPeriodSwitchLog::pref(QStringLiteral("applyPrimaryIndicators"), QStringLiteral("SESSION_APPLY_PRIMARY"),
                               prefFields([&](ChartPeriodSwitchLog::PrefFields& f) {
                                   f.sessionId = m_sessionId;
                                   f.selectedMain = names;
                                   f.symbol = symbol;
                               }));
}

void ChartSession::applySecondaryIndicators(bool showVipIndicator, const QString& symbol)
{
    const QList<PriIndMo> stored = prefs().loadSecondaryIndicators(preferenceScope(), m_sessionId);
    if (stored.isEmpty()) {
        ChartPeriodSwitchLog::pref(QStringLiteral("skip: saved list empty"), QStringLiteral("SESSION_APPLY_SECONDARY"),
                                   prefFields([&](ChartPeriodSwitchLog::PrefFields& f) {
                                       f.sessionId = m_sessionId;
                                       f.symbol = symbol;
                                   }));
        return;
    }
    QStringList names = gated(stored, showVipIndicator, {kCapitalBomb, kSpread});
    // Both exempt names skip the membership test, but only this one is filtered by symbol here.
    // The spread name stays in the record, and IndicatorConfigManager::applyToController decides
    // whether the symbol offers it.
    if (!Constant::bombConfigs().contains(symbol))
        names.removeAll(kCapitalBomb);
    config.secondaryCharts = names;
    ChartPeriodSwitchLog::pref(QStringLiteral("applySecondaryIndicators"), QStringLiteral("SESSION_APPLY_SECONDARY"),
                               prefFields([&](ChartPeriodSwitchLog::PrefFields& f) {
                                   f.sessionId = m_sessionId;
                                   f.selectedSecondary = names;
                                   f.symbol = symbol;
                               }));
}

// A changed period needs this call to survive a reload: fromPreferences overwrites the period in
// the stored record with this separate entry.
void ChartSession::persistPeriod() { prefs().saveDefaultPeriod(config.period, preferenceScope(), m_sessionId); }

void ChartSession::persistChartConfig() { prefs().saveChartConfig(config, preferenceScope(), m_sessionId); }

// The owner becomes the QObject parent, which both deletes the scope and makes it findable:
// maybeOf looks among the direct children of each ancestor.
ChartSessionScope::ChartSessionScope(std::shared_ptr<ChartSession> session, std::optional<MarketCategoryMo> marketCategory,
                                     std::shared_ptr<ChartSessionHost> host, QObject* owner)
    : QObject(owner), m_session(std::move(session)), m_marketCategory(std::move(marketCategory)), m_host(std::move(host))
{
}

ChartSessionScope* ChartSessionScope::maybeOf(const QObject* element)
{
    // The search starts at the element itself and looks at direct children only, so a scope held
    // deep inside a sibling branch is not picked up. With scopes on both a panel and its window,
    // an element in the panel gets the panel's. A null element yields null.
    for (const QObject* o = element; o; o = o->parent())
        if (auto* scope = o->findChild<ChartSessionScope*>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
    return nullptr;
}

MarketCategoryMo ChartSessionScope::marketCategoryOf(const QObject* element)
{
    const ChartSessionScope* scope = maybeOf(element);
    if (!scope)
        return {};
    if (scope->m_marketCategory)
        return *scope->m_marketCategory;
    // A scope may hold a null session; that and an empty symbol both skip the store lookup and end
    // in the empty record.
    const QString symbol = scope->m_session ? scope->m_session->symbol() : QString();
    if (!symbol.isEmpty())
        if (auto found = SymbolUtil::symbolUtil().findMarketCategory(symbol))
            return *found;
    return {};
}

QString ChartSessionScope::symbolFullCodeOf(const QObject* element)
{
    const ChartSessionScope* scope = maybeOf(element);
    if (!scope)
        return {};
    // A present record wins even if its code is empty; the session's symbol is used only when
    // there is no record, and the symbol store is not asked.
    if (scope->m_marketCategory)
        return scope->m_marketCategory->fullCode();
    return scope->m_session ? scope->m_session->symbol() : QString();
}

} // namespace app
