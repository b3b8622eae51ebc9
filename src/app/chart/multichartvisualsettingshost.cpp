/*
 * Keeps guarded handles to the chart views and passes the global rise/fall colour on to them.
 * Registration fills a list that applyColorType walks and a column map that answers keyOfColumn.
 * The stored global record is read afresh for each question and written only by a colour change.
 * The static merges copy global values into a cell's own config.
 */
#include "app/chart/multichartvisualsettingshost.h"

#include "app/market/chartperiodswitchlog.h"
#include "app/chartdata/chartpreferencestore.h"
#include "app/market/marketcolorutil.h"

#include <algorithm>

namespace app::chart {

void MultiChartVisualSettingsHost::registerColumn(int columnIndex, QObject* key)
{
    pruneGone();
    if (!key)
        return;
    // The list holds a view once, whatever number of columns name it, so a colour change reaches
    // it a single time.
    if (std::find(m_columnKeys.begin(), m_columnKeys.end(), key) == m_columnKeys.end())
        m_columnKeys.emplace_back(key);
    m_columnKeyByIndex[columnIndex] = key;
}

void MultiChartVisualSettingsHost::unregisterColumn(int columnIndex, QObject* key)
{
    m_columnKeys.erase(std::remove(m_columnKeys.begin(), m_columnKeys.end(), key), m_columnKeys.end());
    pruneGone();
    // Another view may have taken the column since; its entry then stays.
    auto it = m_columnKeyByIndex.find(columnIndex);
    if (it != m_columnKeyByIndex.end() && it->second == key)
        m_columnKeyByIndex.erase(it);
    m_sessionReloaders.erase(columnIndex);
}

void MultiChartVisualSettingsHost::registerColumnSessionReloader(int columnIndex, SessionReloader reloader)
{
    m_sessionReloaders[columnIndex] = std::move(reloader);
}

void MultiChartVisualSettingsHost::unregisterColumnSessionReloader(int columnIndex)
{
    m_sessionReloaders.erase(columnIndex);
}

// Null both for an unknown column and for a view that is gone, since pruneGone leaves the map
// alone.
QObject* MultiChartVisualSettingsHost::keyOfColumn(int columnIndex) const
{
    auto it = m_columnKeyByIndex.find(columnIndex);
    return it == m_columnKeyByIndex.end() ? nullptr : it->second.data();
}

ChartConfigMo MultiChartVisualSettingsHost::loadGlobalConfig()
{
    return ChartPreferenceStore::instance().loadChartConfig(PreferenceScope::global).value_or(ChartConfigMo{});
}

void MultiChartVisualSettingsHost::applyColorType(int type)
{
    MarketColorUtil::marketColorUtil().updateColorType(type);
    // Start from the stored record so that its other settings are written back unchanged.
    ChartConfigMo global = loadGlobalConfig();
    global.riseFallColorType = type;
    ChartPreferenceStore::instance().saveChartConfig(global, PreferenceScope::global);
    pruneGone();
    // A view may go while another applies; walk a copy of the handles.
    const std::vector<QPointer<QObject>> keys = m_columnKeys;
    // The cast gives null for a handle whose view went during the walk and for an object that is
    // no RiseFallColorTarget; both are passed over.
    for (const QPointer<QObject>& key : keys)
        if (auto* target = dynamic_cast<RiseFallColorTarget*>(key.data()))
            target->applyGlobalRiseFallColorType(type);
    ChartPeriodSwitchLog::step(QStringLiteral("MULTI_GLOBAL_SETTINGS"),
                               QStringLiteral("applyColorType riseFallColorType=") + QString::number(type)
                                   + QStringLiteral(" panels=") + QString::number(keys.size()));
    emit changed();
}

bool MultiChartVisualSettingsHost::globalShowCrossInfoPanel()
{
    if (auto stored = ChartPreferenceStore::instance().loadChartConfig(PreferenceScope::global))
        return stored->showCrossInfoPanel;
    return ChartConfigMo{}.showCrossInfoPanel;
}

void MultiChartVisualSettingsHost::mergeGlobalCrossInfoPanelForSingle(ChartConfigMo& session)
{
    session.showCrossInfoPanel = globalShowCrossInfoPanel();
}

void MultiChartVisualSettingsHost::mergeGlobalVisualIntoSession(ChartConfigMo& session)
{
    // Without a stored record the session keeps the colour type it came with.
    if (auto stored = ChartPreferenceStore::instance().loadChartConfig(PreferenceScope::global))
        session.riseFallColorType = stored->riseFallColorType;
    session.showCrossInfoPanel = false;
}

void MultiChartVisualSettingsHost::pruneGone()
{
    m_columnKeys.erase(std::remove_if(m_columnKeys.begin(), m_columnKeys.end(), [](const QPointer<QObject>& k) { return k.isNull(); }),
                       m_columnKeys.end());
}

} // namespace app::chart
