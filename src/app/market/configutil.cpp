/*
 * Holds two process-wide records, the bundled project settings and the remote app configuration,
 * and requests the latter from the service. The project settings are best loaded before the
 * request, because their build time goes into its address; without it the current time stands in.
 * A reply is checked for its shape before it is decoded, and reaches the caller as a record or as
 * an exception. Saving a record also replaces the chart's global spread list, and saving a fetched
 * one writes it to the preference store, from where storedAppConfig() reads it back.
 */
#include "app/market/configutil.h"

#include "app/core/net/servicecall.h"
#include "app/market/debugutil.h"
#include "candlegraph/core/klineglobal.h"
#include "corekit/clock.h"
#include "corekit/sputil.h"

#include <QFile>

namespace app {

ProjectConfigUtil& ProjectConfigUtil::_instance()
{
    static ProjectConfigUtil s;
    return s;
}

bool ProjectConfigUtil::init(QString* error, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open ") + path;
        return false;
    }
    corekit::JsonParseResult parsed = corekit::parseJsonText(f.readAll());
    if (!parsed.ok() || !parsed.value.is_object()) {
        if (error)
            *error = path + QStringLiteral(" is not a JSON object ") + parsed.errorText;
        return false;
    }
    m_map = std::move(parsed.value);
    return true;
}

QString ProjectConfigUtil::read() const
{
    // A JSON null counts as absent. A string is returned without its quotes, other values as their
    // JSON text, so the number 1700 becomes "1700".
    auto it = m_map.find("buildTime");
    if (it == m_map.end() || it->is_null())
        return QString::number(corekit::Clock::nowMs());
    if (it->is_string())
        return corekit::fromStd(it->get<std::string>());
    return QString::fromUtf8(corekit::dumpJson(*it));
}

ConfigUtil& ConfigUtil::configUtil()
{
    static ConfigUtil s;
    return s;
}

const AppConfigMo& ConfigUtil::saveAppConfig(AppConfigMo config)
{
    m_config = std::move(config);
    ++m_saves;
    QStringList spread;
    // Without a market detail configuration the list stays empty, and the assignment below then
    // clears the symbols of the earlier record.
    if (m_config.marketDetailConfig)
        for (const StockFuturesMo& pair : m_config.marketDetailConfig->futuresStockDif.enableVarieties)
            spread << pair.stock;
    candlegraph::KLineGlobal::fssConfigs() = spread;
    return m_config;
}

const AppConfigMo& ConfigUtil::saveFetchedAppConfig(AppConfigMo config)
{
    const AppConfigMo& saved = saveAppConfig(std::move(config));
    // The JSON is formed from the held record, since the argument was moved away above.
    corekit::SpUtil::init().setString(QString::fromLatin1(kStoredConfigKey), QString::fromUtf8(corekit::dumpJson(saved.toJson())));
    return saved;
}

std::optional<AppConfigMo> ConfigUtil::storedAppConfig()
{
    const QString text = corekit::SpUtil::init().get<QString>(QString::fromLatin1(kStoredConfigKey), QString());
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const corekit::JsonParseResult parsed = corekit::parseJsonText(text.toUtf8());
    if (!parsed.ok() || !parsed.value.is_object())
        return std::nullopt;
    // An object can still fail to decode; that is answered like an empty store, so a caller has
    // one case to handle.
    try {
        return AppConfigMo::fromJson(parsed.value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString HttpRequest::configUrl()
{
    const QString path = DebugUtil::debugUtil().isOpenVelnorConfig() ? QStringLiteral("/app-configs-test.json")
                                                                     : QStringLiteral("/app-configs.json");
    return ServiceConfig::url(ServiceHost::Files, path) + QStringLiteral("?t=") + ProjectConfigUtil::_instance().read();
}

void HttpRequest::getConfig(QObject* context, std::function<void(AppConfigMo)> onDone, MarketFailure onFail)
{
    ServiceCall::send(
        ServiceRequest{ServiceFamily::AppConfig, "GET", configUrl()}, context,
        [onDone, onFail](const ordered_json& body) {
            if (!body.is_object()) {
                onFail(std::make_exception_ptr(corekit::jsonfield::FormatError("app configuration: the body is not a JSON object")));
                return;
            }
            if (!AppConfigMo::isDocument(body)) {
                onFail(std::make_exception_ptr(corekit::jsonfield::FormatError("app configuration: the body names none of its keys")));
                return;
            }
            // Declared outside the try so that onDone runs after it: an exception thrown by onDone
            // is not reported as a decoding failure.
            std::optional<AppConfigMo> config;
            try {
                config = AppConfigMo::fromJson(body);
            } catch (const std::exception& e) {
                onFail(std::make_exception_ptr(corekit::jsonfield::FormatError(std::string("app configuration: ") + e.what())));
                return;
            }
            onDone(std::move(*config));
        },
        onFail);
}

} // namespace app
