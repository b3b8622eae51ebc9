#pragma once

#include "app/core/net/servicecall.h"
#include "corekit/json.h"
#include "corekit/net/appnetwork.h"
#include "corekit/net/headermap.h"
#include "corekit/net/httptransfer.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace app {

enum class DioMethod { Get, Post, Put, Delete, Patch, Head };
[[nodiscard]] QString dioMethodText(DioMethod m); // "get", "post", ...

// A failed request as the console and the interceptor describe it.
struct HttpException {
    int code = 0;
    QString message;
    [[nodiscard]] static HttpException create(const corekit::TransferResult& failure);
    [[nodiscard]] QString toString() const; // "HttpError [code]: message"
};

struct DioOptions {
    ordered_json params = ordered_json::object(); // query parameters
    std::optional<ordered_json> data;             // request body (sent as JSON)
    corekit::HeaderMap headers;                   // per-request headers (options1)
    bool showResponse = false;                    // bIsShowResponse: reply to the debug log
    // Told the HTTP status (0 without a reply) just before a failed request's "nothing".
    std::function<void(int status)> failedStatus;
};

// The app's shared REST client: a full URL ("http:"/"https:") goes to the full-URL client,
// anything else to the base-URL client (the main site). Failures never reach the caller as
// errors: it receives nothing, and the console and error toasts have told the user.
class DioHttps : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<ordered_json> body)>;

    static DioHttps& instance();
    DioHttps();
    ~DioHttps() override;

    // done runs on the UI loop unless context died first.
    void request(const QString& url, DioMethod method, DioOptions options, QObject* context, Done done);
    // A request of a service family through the one call. A failed transfer is written to the
    // console and shown as above, then handed on with the envelope's refusals as the call
    // hands them.
    void call(ServiceRequest request, QObject* context, ServiceCall::Data data, ServiceCall::Failed failed);

    [[nodiscard]] static bool usesFullUrlClient(const QString& url);
    [[nodiscard]] static bool isValidJson(const QString& text);
    [[nodiscard]] static QString prettyJson(const ordered_json& value);
    // prettyJson cut after maxChars characters (the indentation of a deep value grows with
    // the square of its depth, so the whole text is never built).
    [[nodiscard]] static QString prettyJsonBounded(const ordered_json& value, qsizetype maxChars);
    static constexpr qsizetype kResponseBlockMaxChars = 16 * 1024;

    // The "Response" debug block is written in development builds only (ORVANTA_DEVELOPMENT_BUILD);
    // tests that read it turn it on.
    [[nodiscard]] static bool responseBlockEnabled();
    static void setResponseBlockEnabled(bool on);
    // The block as written for one reply; the data part is cut at kResponseBlockMaxChars.
    [[nodiscard]] static QString responseBlock(const corekit::TransferResult& r, const std::optional<ordered_json>& body);
    // Links removed from a server message: "<a[^>]*>.*?</a>".
    [[nodiscard]] static QString stripLinks(const QString& message);

    [[nodiscard]] QString baseUrl() const;
    void setTimeouts(const corekit::TransferTimeouts& t) { m_timeouts = t; }

private:
    void reportFailure(const corekit::TransferResult& r, bool baseClient);

    // Ends with the application, with what it has in flight: their callbacks are bound to
    // their callers, often other singletons.
    corekit::AppNetworkManager m_nam;
    corekit::TransferTimeouts m_timeouts;
};

// What the user is told of a plain GET that got no reply (the calendar, the reference
// lookup): two console lines, then the no-network warning or a third line.
void reportLostReply(const QString& url, const corekit::TransferResult& failure);
void showNetworkTip(const corekit::TransferResult& failure);

} // namespace app
