#pragma once

#include "app/chartdata/klinedatabridge.h"
#include "app/market/marketdatamo.h"
#include "candlegraph/model/klineconfigmo.h"
#include "corekit/json.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// What a chart view calls to get data into its chart: the K-line request of the current
// symbol and period, period switches (client-side periods wait a second, so quick switches
// end in one request), symbol switches, a new request when the market socket reopens, and the
// user's drawn lines per symbol and period. The view hands in everything it owns as functions.
class KLineCoreController : public QObject {
    Q_OBJECT
public:
    static constexpr int kCustomPeriodDelayMs = 1000;
    static constexpr const char* kNotAttached = "KLineDataBridge 尚未 attach";

    struct Hooks {
        std::function<QString()> holderId;
        std::function<QString(int period)> timeFormat;
        // Today's open and close times; none until they are set up.
        std::function<std::optional<std::pair<QString, QString>>()> todaySessionTimes;
        std::function<void()> recreateCallbacks;
        std::function<void()> updateFss;
        // Sets up today's open and close times, then calls done.
        std::function<void(std::function<void()> done)> setupOpenCloseTimes;
        std::function<void()> fetchDelta;
        std::function<void()> setBombExtraData;
        std::function<void()> onSymbolSwitch;
        std::function<void()> onPeriodSwitch;
        std::function<bool()> isShowDrawLine;
        std::function<void(int period)> persistPeriod;
        std::function<ordered_json()> loadDrawLinesMap;
        std::function<void(const ordered_json& map)> saveDrawLinesMap;
    };

    KLineCoreController(KLineChartPort& chart, std::shared_ptr<candlegraph::KLineConfigMo> config,
                        KLineDataBridge::Holder holder, const void* viewKey, KLineDataBridge::HasMoreMap hasMore,
                        QString fullCode, int period, int precision, Hooks hooks, QObject* parent = nullptr);
    ~KLineCoreController() override;

    void attach(KLineDataBridge* bridge) { m_bridge = bridge; }
    [[nodiscard]] KLineDataBridge* dataBridge() const { return m_bridge; }
    [[nodiscard]] const QString& fullCode() const { return m_fullCode; }
    [[nodiscard]] int period() const { return m_period; }
    [[nodiscard]] int precision() const { return m_precision; }
    [[nodiscard]] bool isPeriodSwitching() const { return m_periodSwitching; }
    [[nodiscard]] bool periodTimerPending() const { return m_periodTimer.isActive(); }
    [[nodiscard]] const ordered_json& drawLinesMap() const { return m_drawLinesMap; }
    // The bridge's is-reset-scroll and after-set-data callbacks.
    [[nodiscard]] bool isResetScroll() const { return m_periodSwitching; }
    void afterSetData() { m_periodSwitching = false; }

    void fetchKLine();
    void getKLine();
    void changedPeriod(int period);
    void refreshSymbol(const MarketCategoryMo& symbol);

    [[nodiscard]] static QString drawLinesKey(const QString& fullCode, int period);
    [[nodiscard]] QString drawLinesKey() const { return drawLinesKey(m_fullCode, m_period); }
    void saveDrawLines();
    void restoreDrawLines();
    void clearDrawLines();
    void closeAndSaveDrawLines();

    void dispose();

private:
    [[nodiscard]] bool bridgeAttached() const;
    void trace(const QString& tag, const QString& text) const;

    KLineChartPort& m_chart;
    std::shared_ptr<candlegraph::KLineConfigMo> m_config;
    KLineDataBridge::Holder m_holder;
    const void* m_viewKey;
    KLineDataBridge::HasMoreMap m_hasMore;
    QString m_fullCode;
    int m_period;
    int m_precision;
    Hooks m_hooks;
    QPointer<KLineDataBridge> m_bridge;
    bool m_periodSwitching = false;
    ordered_json m_drawLinesMap = ordered_json::object();
    QTimer m_periodTimer;
};

} // namespace app
