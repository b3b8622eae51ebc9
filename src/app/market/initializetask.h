#pragma once

#include "app/core/neighbours.h"
#include "app/market/marketdatamo.h"
#include "app/market/marketerror.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

namespace app {

// The market bootstrap behind the bootstrap page, in six strict steps: the project
// configuration, the preference store and the saved rise/fall colours, the base HTTP client
// with its common headers and the market domains, the remote app configuration, the symbol
// list, and the market socket's start. A failing step ends the chain, except the remote
// configuration when a stored one from an earlier answer exists.
class InitializeTask : public MarketBootstrapTask {
public:
    static constexpr int kBoundMs = 12000;
    static constexpr const char* kSymbolAsset = ":/assets/zip/Quvio品种列表.zip";
    static constexpr const char* kSymbolListKey = "spMarketSymbolListJson";
    static constexpr const char* kChartConfigKey = "spMarketChartConfig";
    static constexpr const char* kTimeoutMessage = "行情服务连接超时";

    struct Options {
        int boundMs = kBoundMs;
        QString symbolAsset = QString::fromUtf8(kSymbolAsset);
        // Started from the stored configuration: the first background refresh, doubling up to max.
        int configRetryFirstMs = 5000;
        int configRetryMaxMs = 300000;
        // The market requests' connect, silence and whole-request limits: a configuration that
        // takes longer is given up, and the start goes on from the stored one within the bound.
        int requestMs = 10000;
    };
    InitializeTask() = default;
    explicit InitializeTask(Options options) : m_options(std::move(options)) {}

    // The chain under the bound. The bound fails the answer and does not stop the chain:
    // the steps still running go on and take effect.
    void initializeAppWithTimeout(QObject* context, Done done) override;
    // The chain alone. It lives on its own (not on context), so a caller that goes away
    // does not cut it off; done is called only while context lives.
    void initializeApp(QObject* context, std::function<void(std::exception_ptr)> done) const;

    // The first file entry of the archive whose name ends in ".json" or names the list;
    // empty when the archive does not open or no entry qualifies.
    [[nodiscard]] static QByteArray symbolListFromZip(const QByteArray& archive);
    // Asks the service for the app configuration after delayMs, again with a doubled delay
    // (at most maxDelayMs) until it answers; the answer replaces the held and stored record.
    static void refreshAppConfigLater(int delayMs, int maxDelayMs);
    // How often the symbol asset was opened in this process (tests).
    [[nodiscard]] static int symbolAssetReads();

private:
    Options m_options;
};

} // namespace app
