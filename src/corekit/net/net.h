#pragma once

#include "corekit/json.h"
#include "corekit/net/headermap.h"
#include "corekit/net/httptransfer.h"
#include "corekit/net/neterror.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace corekit {

enum class HttpMethod { Get, Post, Download };
[[nodiscard]] QString httpMethodName(HttpMethod m); // "get", "post", "download"

struct NetConfig {
    HeaderMap headers; // added to every request, replacing same-named request headers
    std::vector<std::function<HeaderMap(HeaderMap)>> interceptors; // applied in order
};

struct NetResponse {
    std::optional<int> statusCode;
    std::optional<QString> statusMessage;
    ordered_json data;
    [[nodiscard]] QString toString() const;
};

class NetRequest;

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
    [[nodiscard]] QNetworkAccessManager* client() const { return m_client.get(); }
    void setTimeouts(int connectMs, int receiveMs);
    [[nodiscard]] TransferTimeouts timeouts() const { return m_timeouts; }

    explicit Net(NetConfig config);
    ~Net();

private:
    NetConfig m_config;
    std::unique_ptr<QNetworkAccessManager> m_client;
    TransferTimeouts m_timeouts;
};

// A chainable request that executes itself. Replies are delivered to callbacks bound
// to a context object; a failure always arrives as NetError.
class NetRequest {
public:
    using Success = std::function<void(const NetResponse&)>;
    using Failure = std::function<void(const NetError&)>;

    NetRequest(QNetworkAccessManager* client, TransferTimeouts timeouts, HttpMethod method,
               QString url, QString savePath = {});

    NetRequest& addParams(const QString& key, ordered_json value);
    NetRequest& addHeaders(const QString& key, const QString& value);

    // Runs the request; exactly one of the callbacks is called unless context dies first.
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
    // "{k: v, ...}" of a parameter map.
    [[nodiscard]] static QString mapText(const ordered_json& map);

private:
    QNetworkAccessManager* m_client;
    TransferTimeouts m_timeouts;
    HttpMethod m_method;
    QString m_url;
    QString m_savePath;
    HeaderMap m_headers;
    ordered_json m_params = ordered_json::object();
    std::shared_ptr<QPointer<HttpTransfer>> m_running = std::make_shared<QPointer<HttpTransfer>>();
};

} // namespace corekit
