#pragma once

#include "app/core/net/servicecall.h"
#include "corekit/json.h"
#include "corekit/net/httptransfer.h"

#include <QObject>
#include <QString>
#include <optional>

namespace app {

// The app's REST client over the one call: each request and reply is written to the console,
// and a failed transfer also to the console and, where the user should know, an error toast.
class DioHttps : public QObject {
    Q_OBJECT
public:
    static DioHttps& instance();
    DioHttps();
    ~DioHttps() override;

    // A request of a service family through the one call. A failed transfer is written to the
    // console and shown as above, then handed on with the envelope's refusals as the call
    // hands them.
    void call(ServiceRequest request, QObject* context, ServiceCall::Data data, ServiceCall::Failed failed);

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

private:
    void reportFailure(const corekit::TransferResult& r);
};

// What the user is told of a plain GET that got no reply (the calendar, the reference
// lookup): two console lines, then the no-network warning or a third line.
void reportLostReply(const QString& url, const corekit::TransferResult& failure);
void showNetworkTip(const corekit::TransferResult& failure);

} // namespace app
