#pragma once

#include "app/market/chartconfigmo.h"
#include "app/chartdata/chartsession.h"
#include "candlegraph/model/klineconfigmo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace app {

// What the manager needs of a chart's controller. The chart screens' controller implements it.
class IndicatorChartController {
public:
    virtual ~IndicatorChartController() = default;
    virtual void changeConfig(const candlegraph::KLineConfigMo& config) = 0;
    // key is one of IndicatorConfigManager::parameterKeys().
    virtual void setupIndicatorConfig(const QString& key, std::shared_ptr<candlegraph::BaseConfigMo> record) = 0;
    virtual void computeData() = 0;
    virtual void addMainIndicator(const candlegraph::MainIndicatorEnum* kind) = 0;
    virtual void removeMainIndicator(const candlegraph::MainIndicatorEnum* kind) = 0;
    virtual void addSecondaryIndicator(const candlegraph::AbsSecondaryIndicatorEnum* kind) = 0;
    virtual void removeSecondaryIndicator(const candlegraph::AbsSecondaryIndicatorEnum* kind) = 0;
};

// The bridge between a chart's settings and its controller: the record's indicator and AI
// drawing names become the controller's lists, and each indicator's parameters are loaded
// and saved in the chart's preference scope. Holds no settings; it asks its providers.
class IndicatorConfigManager {
public:
    struct Providers {
        std::function<ChartConfigMo&()> getChartConfig;
        std::function<QString()> getSymbolCode;
        std::function<ChartSession*()> getSession;
        std::function<bool()> getShowVipIndicator;
        std::function<QString()> getFullCode;
    };
    IndicatorConfigManager(IndicatorChartController& controller, candlegraph::KLineConfigMo& klineConfig, Providers providers)
        : m_controller(controller), m_klineConfig(klineConfig), m_p(std::move(providers))
    {
    }

    // The sixteen parameter keys in their loading order.
    [[nodiscard]] static const QStringList& parameterKeys();
    // A fresh record of the key's kind read from j; null for an unknown key.
    [[nodiscard]] static std::shared_ptr<candlegraph::BaseConfigMo> recordFor(const QString& key, const ordered_json& j);

    void applyToController();
    void loadIndicatorParams();
    // Throws std::invalid_argument("Unknown indicator config key: ...") before anything is
    // stored when the key is not one of the sixteen.
    void saveIndicatorParam(const QString& key, const candlegraph::BaseConfigMo& record);
    void onPrimaryIndicatorChanged(const PriIndMo& entry);
    void onSecondaryIndicatorChanged(const PriIndMo& entry);
    void toggleIndicator(const PriIndMo& entry);

private:
    [[nodiscard]] PreferenceScope scope() const;
    [[nodiscard]] QString sessionId() const;

    IndicatorChartController& m_controller;
    candlegraph::KLineConfigMo& m_klineConfig;
    Providers m_p;
};

} // namespace app
