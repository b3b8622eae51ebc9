#pragma once

#include "corekit/json.h"
#include "corekit/net/headermap.h"
#include "corekit/net/httptransfer.h"
#include "corekit/net/neterror.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace corekit {

enum class HttpMethod { Get, Post, Download };
[[nodiscard]] QString httpMethodName(HttpMethod m); // "get", "post", "download"

class NetRequest;

struct NetConfig {
    HeaderMap headers; // added to every request, replacing same-named request headers
    std::vector<std::function<HeaderMap(HeaderMap)>> interceptors; // header providers, applied in order
    // Run on each request before it is sent, in order: they may set its options.
    std::vector<std::function<void(NetRequest&)>> requestInterceptors;
};

struct NetResponse {
    std::optional<int> statusCode;
    std::optional<QString> statusMessage;
    ordered_json data;
    [[nodiscard]] QString toString() const;
};

// The base request layer's process-wide entry: one configuration, one client.
class Net {
public:
    // Creates the singleton (replacing an earlier one) with config and a new client.
    static Net& init(NetConfig config);
    // The singleton; initialised with an empty configuration when nobody called init.
    static Net& instance();

    [[nodiscard]] NetRequest get(const QString& url) const;
    [[nodiscard]] NetRequest post(const QString& url) const;
    [[nodiscard]] NetRequest download(const QString& url, const QString& savePath) const;

    [[nodiscard]] const NetConfig& config() const { return m_config; }
    // Null once the application has ended.
    [[nodiscard]] QNetworkAccessManager* client() const;
    // Requests hold the client they were made on, so a client replaced by init() while its
    // requests run stays until the last of them has reported. The client itself ends with
    // the application.
    [[nodiscard]] const std::shared_ptr<const QPointer<QNetworkAccessManager>>& sharedClient() const { return m_client; }
    // totalMs bounds a whole request (0: the connect and silence limits together).
    void setTimeouts(int connectMs, int receiveMs, int totalMs = 0);
    [[nodiscard]] TransferTimeouts timeouts() const { return m_timeouts; }

    explicit Net(NetConfig config);
    ~Net();

private:
    NetConfig m_config;
    std::shared_ptr<const QPointer<QNetworkAccessManager>> m_client;
    TransferTimeouts m_timeouts;
};

// A chainable request that executes itself. Replies are delivered to callbacks bound
// to a context object; a failure always arrives as NetError.
class NetRequest {
public:
    using Success = std::function<void(const NetResponse&)>;
    using Failure = std::function<void(const NetError&)>;

    NetRequest(std::shared_ptr<const QPointer<QNetworkAccessManager>> client, TransferTimeouts timeouts, HttpMethod method,
               QString url, QString savePath = {});

    NetRequest& addParams(const QString& key, ordered_json value);
    NetRequest& addHeaders(const QString& key, const QString& value);

    // Per-request options. "withCredentials" (bool, default true): false sends no stored
    // cookies or reused credentials and keeps none the reply sets.
    static constexpr const char* kWithCredentials = "withCredentials";
    NetRequest& setOption(const QString& key, QVariant value);
    [[nodiscard]] QVariant option(const QString& key) const;

    // Runs the request; exactly one of the callbacks is called unless context dies first or
    // the application has ended (the request is then dropped).
    void execute(QObject* context, Success onSuccess, Failure onFailure);
    // Cancels the running execution (reported as "请求取消: ").
    void cancel();

    [[nodiscard]] const QString& url() const { return m_url; }
    [[nodiscard]] HttpMethod method() const { return m_method; }
    [[nodiscard]] const HeaderMap& headers() const { return m_headers; }
    [[nodiscard]] const ordered_json& params() const { return m_params; }

    [[nodiscard]] static QString generateCompleteUrl(const QString& url, const ordered_json& params);
    [[nodiscard]] static NetResponse buildRes(const TransferResult* reply, QString* refusal = nullptr);
    // The decoded body of a reply: JSON when it says so and parses, else its text. A JSON
    // body nested too deep or too large is refused: no value, the reason in *refusal.
    [[nodiscard]] static std::optional<ordered_json> decodeBody(const TransferResult& reply, QString* refusal = nullptr);
    // A successful transfer whose body was refused, as the failure it is reported as.
    [[nodiscard]] static TransferResult refusedTransfer(const TransferResult& reply, const QString& refusal);
    // A failed transfer as the error handed to callers: its code the HTTP status (-1 without
    // a reply), its detail the request report of the logs.
    [[nodiscard]] static NetError errorOf(const TransferResult& reply, const QString& method, const QString& url,
                                          const HeaderMap& headers, const ordered_json& params);
    // "{k: v, ...}" of a parameter map.
    [[nodiscard]] static QString mapText(const ordered_json& map);

private:
    std::shared_ptr<const QPointer<QNetworkAccessManager>> m_client;
    TransferTimeouts m_timeouts;
    HttpMethod m_method;
    QString m_url;
    QString m_savePath;
    HeaderMap m_headers;
    ordered_json m_params = ordered_json::object();
    std::map<QString, QVariant> m_options;
    std::shared_ptr<QPointer<HttpTransfer>> m_running = std::make_shared<QPointer<HttpTransfer>>();
};

} // namespace corekit
