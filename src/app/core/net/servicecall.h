#pragma once

#include "app/core/net/serviceconfig.h"
#include "corekit/json.h"
#include "corekit/jsonfields.h"
#include "corekit/net/headermap.h"
#include "corekit/net/httptransfer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace app {

// One request of a service family: the family gives the address, the headers, the reply's
// envelope and the time-outs; the request only what is its own.
struct ServiceRequest {
    ServiceRequest(ServiceFamily f, QByteArray m, QString p, ordered_json q = ordered_json::object(),
                   std::optional<ordered_json> b = std::nullopt)
        : family(f), method(std::move(m)), path(std::move(p)), query(std::move(q)), body(std::move(b))
    {
    }

    ServiceFamily family;
    QByteArray method = "GET";
    QString path;                                 // after the family's base address; a full address as it is
    ordered_json query = ordered_json::object();  // in the order given, null values left out
    std::optional<ordered_json> body;             // sent as JSON; a text is sent as it is
    corekit::HeaderMap headers;                   // over the family's, same names replaced
    std::optional<corekit::TransferTimeouts> timeouts;
};

// A reply whose envelope is not a JSON object, with the reply as it came (a caller may word
// its own failure from what it was).
class ReplyFormatError : public corekit::jsonfield::FormatError {
public:
    explicit ReplyFormatError(ordered_json reply)
        : FormatError("service reply: the body is not a JSON object"), m_reply(std::move(reply))
    {
    }
    [[nodiscard]] const ordered_json& reply() const { return m_reply; }

private:
    ordered_json m_reply;
};

// The one way a request is made. Exactly one of the callbacks runs, on the UI loop, unless
// the context dies first or the application has ended.
//  - data: the envelope's "data" (the whole body for a family without an envelope; null for
//    an empty one, a text when it is not JSON);
//  - failed: corekit::NetError (no reply, a status outside 200-299, a body refused as too
//    deep or large; its transfer() tells which), corekit::ApiError (the envelope refused the
//    reply) or ReplyFormatError, a corekit::jsonfield::FormatError (an envelope that is not
//    an object).
// Nothing is retried, logged or shown here: the callers decide what the user sees.
class ServiceCall {
public:
    using Data = std::function<void(const ordered_json& data)>;
    using Failed = std::function<void(const std::exception_ptr& error)>;

    static void send(ServiceRequest request, QObject* context, Data data, Failed failed);
    // A file of a family, its body saved to savePath as it came (whole or not at all); no
    // envelope is read. failed gets a corekit::NetError, also when the file cannot be written.
    static void download(ServiceRequest request, const QString& savePath, QObject* context, std::function<void()> saved,
                         Failed failed);

    // The address and headers a request goes with (the token read now).
    [[nodiscard]] static QString urlOf(const ServiceRequest& request);
    [[nodiscard]] static corekit::HeaderMap headersOf(const ServiceRequest& request);
    // Whether stored cookies and reused authentication go with it (the family's rule over its address).
    [[nodiscard]] static bool sendsCredentials(const ServiceRequest& request);
    // The family's envelope read over a body: its data, or ApiError / FormatError thrown.
    [[nodiscard]] static ordered_json dataOf(ServiceFamily family, const ordered_json& body);
    // The same as a yes or no (a stored copy of a reply, read again at a start).
    [[nodiscard]] static bool accepts(ServiceFamily family, const ordered_json& body);
};

} // namespace app
