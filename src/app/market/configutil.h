#pragma once

#include "app/market/appconfigmo.h"
#include "app/market/marketerror.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace app {

// The project configuration asset ":/assets/json/config.json", kept as read.
class ProjectConfigUtil {
public:
    static constexpr const char* kAssetPath = ":/assets/json/config.json";

    static ProjectConfigUtil& _instance();
    ProjectConfigUtil() = default;

    // Loads and keeps the asset's object; false with the reason when it is missing or not
    // a JSON object (the kept map is left as it was).
    bool init(QString* error = nullptr, const QString& path = QString::fromLatin1(kAssetPath));
    // "buildTime" as text, or the current time in epoch milliseconds when it is absent.
    [[nodiscard]] QString read() const;
    [[nodiscard]] const ordered_json& map() const { return m_map; }

private:
    ordered_json m_map = ordered_json::object();
};

// Keeps the remote app configuration for the process, and the last one the service gave
// on disk, so a start while the service is down begins from it.
class ConfigUtil {
public:
    static constexpr const char* kStoredConfigKey = "spMarketAppConfig";

    static ConfigUtil& configUtil();
    ConfigUtil() = default;

    // saveAppConfig, and the record is stored for later starts.
    const AppConfigMo& saveFetchedAppConfig(AppConfigMo config);
    // The stored record; none when nothing was stored or it no longer reads.
    [[nodiscard]] static std::optional<AppConfigMo> storedAppConfig();

    // Replaces the held record and the chart's spread symbols (the "stock" of every
    // futures-spot pair, in order; none without a market detail configuration).
    const AppConfigMo& saveAppConfig(AppConfigMo config);
    [[nodiscard]] const AppConfigMo& appConfig() const { return m_config; }
    [[nodiscard]] int saveCount() const { return m_saves; }

private:
    AppConfigMo m_config;
    int m_saves = 0;
};

// The remote configuration request.
class HttpRequest {
public:
    // The files host's "/app-configs.json" ("/app-configs-test.json" with the debug switch),
    // with "?t=" and the build time.
    [[nodiscard]] static QString configUrl();
    // One GET through the base client; the body is the bare configuration object. Fails
    // with NetError, or corekit::jsonfield::FormatError when the body is not an object or does not read.
    static void getConfig(QObject* context, std::function<void(AppConfigMo)> onDone, MarketFailure onFail);
};

} // namespace app
