/*
 * Sends service requests through ServiceCall and turns their outcome into console lines and error
 * toasts. A good answer is logged and handed to the caller; a failed transfer is first sorted by
 * reportFailure, and the caller's failure handler then still gets the original exception. The JSON
 * helpers build readable text under a size budget, because a reply can be large or deeply nested.
 * The state kept here is one process-wide switch for the response block.
 */
#include "app/core/net/diohttps.h"

#include "corekit/jsonfields.h"
#include "corekit/netconsole.h"
#include "corekit/net/net.h"
#include "corekit/toastsink.h"

#include <QDateTime>
#include <QRegularExpression>

#include <memory>
#include <utility>

namespace app {
namespace {

using corekit::TransferFailure;
using corekit::TransferResult;

void showError(const QString& text) { corekit::ToastSink::show(corekit::ToastKind::Error, text); }

#ifdef ORVANTA_DEVELOPMENT_BUILD
constexpr bool kDevelopmentBuild = true;
#else
constexpr bool kDevelopmentBuild = false;
#endif

// A function static makes this one switch for the whole process: it starts from the build kind on
// first use and then holds whatever setResponseBlockEnabled last wrote.
bool& responseBlockOn() { static bool on = kDevelopmentBuild; return on; }

// Collects the serializer's output and stops it once the budget is spent.
class BoundedOutput : public nlohmann::detail::output_adapter_protocol<char> {
public:
    // Thrown to leave the serializer in mid-value, since the write functions return nothing that
    // could tell it to stop.
    struct Full {};
    explicit BoundedOutput(size_t maxBytes) : m_max(maxBytes) {}
    void write_character(char c) override { write_characters(&c, 1); }
    void write_characters(const char* s, std::size_t length) override
    {
        // m_text never grows past m_max, so this subtraction cannot wrap. A piece that does not
        // fit is stored up to the budget before the throw, which leaves a usable beginning for the
        // caller.
        const size_t room = m_max - m_text.size();
        m_text.append(s, std::min(room, length));
        if (length > room)
            throw Full{};
    }
    std::string m_text;

private:
    size_t m_max;
};

} // namespace

DioHttps& DioHttps::instance()
{
    static DioHttps s;
    return s;
}

DioHttps::DioHttps() = default;
DioHttps::~DioHttps() = default;

bool DioHttps::isValidJson(const QString& text)
{
    return corekit::parseJsonText(text.toUtf8(), corekit::JsonLimits::network()).ok();
}

QString DioHttps::prettyJson(const ordered_json& value)
{
    // The replace handler turns invalid UTF-8 into the replacement character; with the default
    // strict handler dump would throw on such a string.
    return QString::fromStdString(value.dump(4, ' ', false, ordered_json::error_handler_t::replace));
}

QString DioHttps::prettyJsonBounded(const ordered_json& value, qsizetype maxChars)
{
    // UTF-8 bytes bound the characters from above; the cut is made again on characters.
    auto out = std::make_shared<BoundedOutput>(size_t(maxChars) * 4 + 4);
    // The adapter is held by a shared pointer outside the try block, so the text gathered before a
    // Full exception is still there to read afterwards.
    bool full = false;
    try {
        nlohmann::detail::serializer<ordered_json> s(out, ' ', ordered_json::error_handler_t::replace);
        // Pretty print, no ASCII escaping, indent 4: the same layout as prettyJson, so a value
        // that fits reads the same from both.
        s.dump(value, true, false, 4);
    } catch (const BoundedOutput::Full&) {
        full = true;
    }
    QString text = QString::fromStdString(out->m_text);
    if (!full && text.size() <= maxChars)
        return text;
    // A QString character takes at most 3 bytes of UTF-8, so a full buffer always decodes to at
    // least maxChars characters. For maxChars 100 the budget is 404 bytes, or at least 134
    // characters, and a sequence split at the buffer's end lies beyond the cut.
    text.truncate(maxChars);
    return text + QStringLiteral("\n... (cut after %1 characters)").arg(maxChars);
}

bool DioHttps::responseBlockEnabled() { return responseBlockOn(); }
void DioHttps::setResponseBlockEnabled(bool on) { responseBlockOn() = on; }

QString DioHttps::responseBlock(const TransferResult& r, const std::optional<ordered_json>& body)
{
    QString text;
    if (body && body->is_string()) {
        // A text body that is itself JSON is shown decoded, as an object or list would be.
        const corekit::JsonParseResult inner = corekit::parseJsonText(body->get<std::string>(), corekit::JsonLimits::network());
        // A string that does not parse as JSON is shown as plain text, and the general limit below
        // then applies to it.
        text = inner.ok() ? prettyJsonBounded(inner.value, kResponseBlockMaxChars) : corekit::bodyText(body);
    } else if (body && (body->is_object() || body->is_array())) {
        text = prettyJsonBounded(*body, kResponseBlockMaxChars);
    } else {
        text = corekit::bodyText(body);
    }
    // Text already cut by prettyJsonBounded is 16384 characters plus its note, so it enters here
    // again. It is cut at the same place and gets the same note, which leaves it unchanged.
    if (text.size() > kResponseBlockMaxChars)
        text = text.left(kResponseBlockMaxChars) + QStringLiteral("\n... (cut after %1 characters)").arg(kResponseBlockMaxChars);
    return QStringLiteral("********** Response **********\ntime: ") + QDateTime::currentDateTime().toString(Qt::ISODateWithMs)
        + QStringLiteral("\nurl: ") + r.url.toString() + QStringLiteral("\nstatusMessage: ") + r.reason
        + QStringLiteral("\nstatusCode: ") + QString::number(r.status) + QStringLiteral("\ndata:\n") + text;
}

QString DioHttps::stripLinks(const QString& message)
{
    // The lazy ".*?" ends each match at the nearest closing tag, so text between two links
    // survives. The link's own words go with its tags: "See <a href=x>here</a> now" keeps only
    // "See" and "now". The dot does not match a line break, so a link whose text spans lines
    // stays.
    static const QRegularExpression link(QStringLiteral("<a[^>]*>.*?</a>"));
    QString out = message;
    out.remove(link);
    return out;
}

void DioHttps::call(ServiceRequest request, QObject* context, ServiceCall::Data data, ServiceCall::Failed failed)
{
    // The URL and headers are read before the request is moved into send. The callbacks keep their
    // own copy of the URL because they run after the request has gone.
    const QString url = ServiceCall::urlOf(request);
    corekit::NetConsole::write(
        QStringLiteral("*** Request *** uri: %1 headers: %2").arg(url, ServiceCall::headersOf(request).toLogText()));
    ServiceCall::send(
        std::move(request), context,
        [url, data = std::move(data)](const ordered_json& answer) {
            corekit::NetConsole::write(QStringLiteral("*** Response *** uri: %1").arg(url));
            if (data)
                data(answer);
        },
        [this, url, failed = std::move(failed)](const std::exception_ptr& error) {
            // Rethrowing is how the exception's type is recovered from the pointer. A NetError
            // carries the transfer result that reportFailure needs; anything else is logged as a
            // response, without a toast from here.
            try {
                std::rethrow_exception(error);
            } catch (const corekit::NetError& e) {
                reportFailure(e.transfer());
            } catch (...) { // a reply its envelope refused
                corekit::NetConsole::write(QStringLiteral("*** Response *** uri: %1").arg(url));
            }
            // Reached for both kinds of failure, after the logging, so the caller can still
            // rethrow the same error and tell them apart.
            if (failed)
                failed(error);
        });
}

void DioHttps::reportFailure(const TransferResult& r)
{
    corekit::NetConsole::write(QStringLiteral("*** DioError *** uri: %1 %2").arg(r.url.toString(), r.errorText));
    corekit::NetConsole::write(QStringLiteral("error:") + r.errorText);
    // Without a reply there is no status or body to read, so the cause goes to the console and no
    // toast is shown. Causes not listed in the switch are covered by the two lines already
    // written.
    if (!r.hasReply) {
        switch (r.failure) {
        case TransferFailure::ConnectTimeout: corekit::NetConsole::write(QStringLiteral("Connection timeout")); break;
        case TransferFailure::ReceiveTimeout: corekit::NetConsole::write(QStringLiteral("Receive timeout")); break;
        case TransferFailure::SendTimeout: corekit::NetConsole::write(QStringLiteral("Send timeout")); break;
        case TransferFailure::ConnectionError:
            corekit::NetConsole::write(QStringLiteral("Connection error - No internet connection"));
            break;
        default: break;
        }
        return;
    }
    const int s = r.status;
    // This toast comes before the body is looked at, and the body may add its own: a 503 with
    // {"message":"busy"} shows "503" and then "busy".
    if (s > 499) {
        corekit::NetConsole::write(QStringLiteral("Server error: ") + QString::number(s));
        showError(QString::number(s));
    } else if (s == 401) {
        corekit::NetConsole::write(QStringLiteral("401 Unauthorized - No permission"));
    } else if (s == 404) {
        corekit::NetConsole::write(QStringLiteral("404 Not Found - API endpoint not found"));
    }
    const ordered_json body = corekit::parseJson(r.body, corekit::JsonLimits::network());
    if (body.is_object()) {
        // A missing message and an empty one are treated alike, and both fall back to the status.
        const QString message = corekit::jsonfield::stringOf(body, "message").value_or(QString());
        if (!message.isEmpty()) {
            const QString clean = stripLinks(message);
            corekit::NetConsole::write(clean);
            showError(clean);
        } else {
            // For an object without a message, 401 shows the permission text and another status
            // its number, such as "404".
            showError(s == 401 ? QStringLiteral("没有权限") : QString::number(s));
        }
    } else {
        // Anything that is not an object lands here, a valid JSON list included, and is written to
        // the console without a toast.
        corekit::NetConsole::write(QStringLiteral("Non-JSON error response: ") + QString::fromUtf8(r.body));
    }
}

void reportLostReply(const QString& url, const TransferResult& r)
{
    corekit::NetConsole::write(QStringLiteral("NetClient.GetWithHeader error url:  ") + url + r.errorText);
    corekit::NetConsole::write(QStringLiteral("报错信息: ") + r.errorText);
    showNetworkTip(r);
}

void showNetworkTip(const TransferResult& failure)
{
    // Only a connection error warns the user; timeouts and other failures stay on the console.
    if (failure.failure == TransferFailure::ConnectionError)
        corekit::ToastSink::show(corekit::ToastKind::Warning, QStringLiteral("网络连接不可用"));
    else
        corekit::NetConsole::write(QStringLiteral("NetClient: ") + failure.errorText);
}

} // namespace app
