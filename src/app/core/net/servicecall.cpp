/*
 * Turns a ServiceRequest into one HTTP transfer and hands the caller either its data or an error.
 * send and download both go through start, which takes address, headers and time-outs from the
 * family's row with the request's own values over them, and reports a failed transfer itself; the
 * Finish passed in deals with a completed one. For send that means decoding the body and running
 * it through readEnvelope, which dataOf and accepts also offer for a body already at hand. The
 * closures hold copies, since the request is gone when the reply comes.
 */
#include "app/core/net/servicecall.h"

#include "corekit/jsonfields.h"
#include "corekit/net/appnetwork.h"
#include "corekit/net/net.h"
#include "corekit/netconsole.h"

#include <QSaveFile>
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
        // The finite and size checks come before the cast, as turning NaN or a value beyond qint64
        // into an integer is undefined. The cast cuts toward zero: 200.9 passes as 200, 199.9
        // becomes 199 and fails.
        return std::isfinite(d) && std::abs(d) < 1e15 && qint64(d) == 200;
    }
    if (v.is_string() && (kinds & EnvelopeRule::Text)) {
        bool ok = false;
        // Spaces around the number are allowed, other text is not: " 200 " passes, "200 OK" and
        // "200.0" leave ok false.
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
    // Looks at the type alone, so a status of 500 counts as read; readEnvelope needs this to tell
    // a refusal from a status the rule overlooks.
    return (it->is_number_integer() && (kinds & EnvelopeRule::Integer)) || (it->is_number_float() && (kinds & EnvelopeRule::Real))
        || (it->is_string() && (kinds & EnvelopeRule::Text));
}

// The code an ApiError carries: the status as a number where it is one, else -1.
int codeOf(const ordered_json& envelope, const EnvelopeRule& rule)
{
    // The first key that gives a number wins. rule.kinds plays no part, so the code may come from
    // a status of a kind the rule does not accept.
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
    // The exception carries reply, not body, so a text that held a JSON array reaches the caller
    // as the text it was.
    if (!body.is_object())
        throw ReplyFormatError(reply);
    bool ok = false;
    for (const char* key : {rule.key, rule.otherKey}) {
        if (!key)
            continue;
        auto it = body.find(key);
        // One key at 200 is enough: status 500 with status_code 200 passes where both keys are
        // named. Under Unread a key that is missing or of another kind passes too, so with Integer
        // and Unread the text "500" is accepted and the number 500 refused.
        if ((it != body.end() && is200(*it, rule.kinds)) || ((rule.kinds & EnvelopeRule::Unread) && !isRead(body, key, rule.kinds))) {
            ok = true;
            break;
        }
    }
    // Taken out before the verdict, because a refusal hands its data to the ApiError as well; a
    // missing "data" gives null.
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

bool ServiceCall::sendsCredentials(const ServiceRequest& request)
{
    if (ServiceFamilies::row(request.family).credentials == Credentials::Sent)
        return true;
    // Judged on the host of the finished address, so a full address in path or a configured host
    // decides, and "cdn" in the path or query does not count.
    return !QUrl(urlOf(request)).host().contains(QLatin1String("cdn"));
}

namespace {

// Starts the transfer of a request as its family makes it; done gets what it ended with and
// turns a failure into the error the caller is given.
using Finish = std::function<void(const TransferResult& r, const std::function<void(const TransferResult&)>& fail)>;

void start(const ServiceRequest& request, QObject* context, ServiceCall::Failed failed, Finish finish)
{
    const QString url = ServiceCall::urlOf(request);
    const corekit::HeaderMap headers = ServiceCall::headersOf(request);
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
    const QString method = QString::fromLatin1(request.method).toLower();
    const ordered_json query = request.query;
    corekit::HttpTransfer::start(
        nam, QUrl(url), request.method, headers, body, timeouts, context,
        [method, url, headers, query, failed = std::move(failed), finish = std::move(finish)](const TransferResult& r) {
            // Captures by reference, so it is good only while this handler runs: finish must call
            // it before returning and not keep it.
            const auto fail = [&](const TransferResult& t) {
                if (failed)
                    failed(std::make_exception_ptr(corekit::NetRequest::errorOf(t, method, url, headers, query)));
            };
            if (!r.ok()) {
                fail(r);
                return;
            }
            finish(r, fail);
        },
        ServiceCall::sendsCredentials(request));
}

} // namespace

void ServiceCall::send(ServiceRequest request, QObject* context, Data data, Failed failed)
{
    const ServiceFamily family = request.family;
    // failed is copied, not moved: start needs it for transfer errors and the closure for envelope
    // errors.
    start(request, context, failed,
          [family, data = std::move(data), failed](const TransferResult& r, const std::function<void(const TransferResult&)>& fail) {
              QString refusal;
              const std::optional<ordered_json> decoded = corekit::NetRequest::decodeBody(r, &refusal);
              if (!refusal.isEmpty()) { // too deep or too large: a failed request, not a reply
                  fail(corekit::NetRequest::refusedTransfer(r, refusal));
                  return;
              }
              ordered_json answer;
              try {
                  // A missing result is read as null: a family without an envelope gets null as
                  // its data, one with an envelope ends in ReplyFormatError.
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

void ServiceCall::download(ServiceRequest request, const QString& savePath, QObject* context, std::function<void()> saved,
                           Failed failed)
{
    start(request, context, failed,
          [savePath, saved = std::move(saved), failed](const TransferResult& r, const std::function<void(const TransferResult&)>&) {
              QSaveFile f(savePath);
              // The checks stop at the first failure. QSaveFile writes to a temporary file until
              // commit, so a failed open or a short write leaves what was at savePath untouched.
              if (!f.open(QIODevice::WriteOnly) || f.write(r.body) != r.body.size() || !f.commit()) {
                  if (failed)
                      failed(std::make_exception_ptr(corekit::NetError(-1, QStringLiteral("cannot write ") + savePath, std::nullopt)));
                  return;
              }
              if (saved)
                  saved();
          });
}

} // namespace app
