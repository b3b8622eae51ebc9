#pragma once

#include "app/market/chartconfigmo.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

namespace app::chart {

// What a chart view offers the host that applies the global colour scheme to it.
class RiseFallColorTarget {
public:
    virtual ~RiseFallColorTarget() = default;
    virtual void applyGlobalRiseFallColorType(int type) = 0;
};

// The two visual settings that are global rather than per cell, the rise/fall colour scheme
// and the cross-hair read-out switch, applied to the chart views its cells registered.
class MultiChartVisualSettingsHost : public QObject {
    Q_OBJECT
public:
    using SessionReloader = std::function<void()>;

    explicit MultiChartVisualSettingsHost(QObject* parent = nullptr) : QObject(parent) {}

    // A chart view's handle; a view that goes drops out by itself.
    void registerColumn(int columnIndex, QObject* key);
    void unregisterColumn(int columnIndex, QObject* key);
    void registerColumnSessionReloader(int columnIndex, SessionReloader reloader);
    void unregisterColumnSessionReloader(int columnIndex);

    // The stored global record, or a default one.
    [[nodiscard]] static ChartConfigMo loadGlobalConfig();
    // The app's colours, the stored global scheme (nothing else of the record) and every
    // registered view that is built.
    void applyColorType(int type);

    [[nodiscard]] static bool globalShowCrossInfoPanel();
    static void mergeGlobalCrossInfoPanelForSingle(ChartConfigMo& session);
    // Grid cells take the global scheme and never show the read-out panel.
    static void mergeGlobalVisualIntoSession(ChartConfigMo& session);

    [[nodiscard]] int registeredCount() const { return int(m_columnKeys.size()); }
    [[nodiscard]] QObject* keyOfColumn(int columnIndex) const;
    [[nodiscard]] bool hasSessionReloader(int columnIndex) const { return m_sessionReloaders.count(columnIndex) > 0; }

signals:
    void changed();

private:
    void pruneGone();

    std::vector<QPointer<QObject>> m_columnKeys;
    std::map<int, QPointer<QObject>> m_columnKeyByIndex;
    std::map<int, SessionReloader> m_sessionReloaders;
};

} // namespace app::chart
