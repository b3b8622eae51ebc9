#include "app/core/net/servicecall.h"

#include "corekit/jsonfields.h"
#include "corekit/net/appnetwork.h"
#include "corekit/net/net.h"
#include "corekit/netconsole.h"

#include <QUrl>

#include <cmath>

namespace app {
namespace {

using corekit::TransferResult;

corekit::AppNetworkManager& client()
{
    // Ends with the application, with what it has in flight.
    static corekit::AppNetworkManager nam;
    return nam;
}

bool isFullUrl(const QString& path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

// A status value is 200 by the kinds the family's rule reads.
bool is200(const ordered_json& v, quint8 kinds)
{
    if (v.is_number_integer() && (kinds & EnvelopeRule::Integer))
        return v.is_number_unsigned() ? v.get<quint64>() == 200u : v.get<qint64>() == 200;
    if (v.is_number_float() && (kinds & EnvelopeRule::Real)) {
        const double d = v.get<double>();
        return std::isfinite(d) && std::abs(d) < 1e15 && qint64(d) == 200;
    }
    if (v.is_string() && (kinds & EnvelopeRule::Text)) {
        bool ok = false;
        const qint64 n = corekit::fromStd(v.get<std::string>()).trimmed().toLongLong(&ok);
        return ok && n == 200;
    }
    return false;
}

// The status is there as one of the kinds the rule reads.
bool isRead(const ordered_json& body, const char* key, quint8 kinds)
{
    const auto it = body.find(key);
    if (it == body.end())
        return false;
    return (it->is_number_integer() && (kinds & EnvelopeRule::Integer)) || (it->is_number_float() && (kinds & EnvelopeRule::Real))
        || (it->is_string() && (kinds & EnvelopeRule::Text));
}

// The code an ApiError carries: the status as a number where it is one, else -1.
int codeOf(const ordered_json& envelope, const EnvelopeRule& rule)
{
    for (const char* key : {rule.key, rule.otherKey}) {
        if (!key)
            continue;
        if (auto n = corekit::jsonfield::intOrIntText(envelope, key))
            return int(*n);
    }
    return -1;
}

ordered_json readEnvelope(const EnvelopeRule& rule, const ordered_json& reply)
{
    if (!rule.key)
        return reply;
    ordered_json body = reply;
    // Some services send the envelope as a text body.
    if (body.is_string()) {
        corekit::JsonParseResult parsed = corekit::parseJsonText(body.get<std::string>(), corekit::JsonLimits::network());
        if (parsed.ok())
            body = std::move(parsed.value);
    }
    if (!body.is_object())
        throw ReplyFormatError(reply);
    bool ok = false;
    for (const char* key : {rule.key, rule.otherKey}) {
        if (!key)
            continue;
        auto it = body.find(key);
        if ((it != body.end() && is200(*it, rule.kinds)) || ((rule.kinds & EnvelopeRule::Unread) && !isRead(body, key, rule.kinds))) {
            ok = true;
            break;
        }
    }
    ordered_json data = body.contains("data") ? body["data"] : ordered_json();
    if (!ok)
        throw corekit::ApiError(codeOf(body, rule), corekit::jsonfield::stringOf(body, "message").value_or(QString()),
                                std::move(data));
    return data;
}

} // namespace

QString ServiceCall::urlOf(const ServiceRequest& request)
{
    const QString url = isFullUrl(request.path) ? request.path
                                                : ServiceConfig::url(ServiceFamilies::row(request.family).host, request.path);
    return corekit::NetRequest::generateCompleteUrl(url, request.query);
}

corekit::HeaderMap ServiceCall::headersOf(const ServiceRequest& request)
{
    corekit::HeaderMap h = ServiceFamilies::headers(request.family, request.body.has_value());
    h.merge(request.headers);
    return h;
}

ordered_json ServiceCall::dataOf(ServiceFamily family, const ordered_json& body)
{
    return readEnvelope(ServiceFamilies::row(family).envelope, body);
}

bool ServiceCall::accepts(ServiceFamily family, const ordered_json& body)
{
    try {
        (void)dataOf(family, body);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void ServiceCall::send(ServiceRequest request, QObject* context, Data data, Failed failed)
{
    const QString url = urlOf(request);
    const corekit::HeaderMap headers = headersOf(request);
    QByteArray body;
    if (request.body)
        body = request.body->is_string() ? QByteArray::fromStdString(request.body->get<std::string>())
                                         : corekit::dumpJson(*request.body);
    const corekit::TransferTimeouts timeouts = request.timeouts.value_or(ServiceFamilies::timeouts(request.family));
    QNetworkAccessManager* nam = client().get();
    if (!nam) { // the application has ended: a new manager would outlive it again
        corekit::NetConsole::write(QStringLiteral("*** Request dropped, the application has ended *** uri: ") + url);
        return;
    }
    const ServiceFamily family = request.family;
    const QString method = QString::fromLatin1(request.method).toLower();
    const ordered_json query = request.query;
    corekit::HttpTransfer::start(
        nam, QUrl(url), request.method, headers, body, timeouts, context,
        [family, method, url, headers, query, data = std::move(data), failed = std::move(failed)](const TransferResult& r) {
            auto fail = [&](const TransferResult& t) {
                if (failed)
                    failed(std::make_exception_ptr(corekit::NetRequest::errorOf(t, method, url, headers, query)));
            };
            if (!r.ok()) {
                fail(r);
                return;
            }
            QString refusal;
            const std::optional<ordered_json> decoded = corekit::NetRequest::decodeBody(r, &refusal);
            if (!refusal.isEmpty()) { // too deep or too large: a failed request, not a reply
                fail(corekit::NetRequest::refusedTransfer(r, refusal));
                return;
            }
            ordered_json answer;
            try {
                answer = dataOf(family, decoded.value_or(ordered_json()));
            } catch (...) {
                if (failed)
                    failed(std::current_exception());
                return;
            }
            // Outside the guard: what the caller's callback throws is not a failure of the reply.
            if (data)
                data(answer);
        });
}

} // namespace app
