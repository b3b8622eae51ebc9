/*
 * Holds what the calendar managers share for talking to the service: request codes and ids, the
 * installed socket sender, the opening of packed replies, and the HTTP request. A socket request
 * leaves through CalendarSocketSender, and its reply text is unpacked by CalendarPayload::open,
 * which reports how far it got as a Step. CalendarHttp::get instead sorts the outcome into one of
 * its handlers. The sender and the timings are process-wide state, and install has to come before
 * the first send for a request to go out.
 */
#include "app/calendar/calendarprotocol.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/servicecall.h"
#include "corekit/jsonfields.h"
#include "corekit/net/neterror.h"
#include "corekit/logutils.h"
#include "corekit/zinflate.h"

#include <memory>

namespace app {

// Wire codes do not follow the enum's order, so casting the enum would send the wrong kind:
// eFutures is 3 in the enum but 6 on the wire.
int calendarRequestCode(CalendarSocketDataRequestType t)
{
    switch (t) {
    case CalendarSocketDataRequestType::eData: return 0;
    case CalendarSocketDataRequestType::eEvent: return 2;
    case CalendarSocketDataRequestType::eHoliday: return 3;
    case CalendarSocketDataRequestType::eFutures: return 6;
    case CalendarSocketDataRequestType::eAStock: return 4;
    case CalendarSocketDataRequestType::eHKStock: return 12;
    case CalendarSocketDataRequestType::eUSStock: return 9;
    }
    return 0;
}

QString calendarRequestTypeText(CalendarSocketDataRequestType t)
{
    // Indexed by the enum's own value, so a new kind needs its name at the same position here.
    static const char* const names[] = {"eData", "eEvent", "eHoliday", "eFutures", "eAStock", "eHKStock", "eUSStock"};
    return QStringLiteral("CalendarSocketDataRequestType.") + QLatin1String(names[int(t)]);
}

// Works on a copy of the key. Text that is not a number after the dashes are removed gives 0.
qint64 calendarRequestId(const QString& dateKey) { return QString(dateKey).remove(u'-').toLongLong(); }

std::optional<QString> calendarIntToDateString(qint64 n, QString* error)
{
    const QString text = QString::number(n);
    // The test is on the length of the text: 9999 stops here. The message is written only when the
    // caller passed a place for it.
    if (text.size() != 8) {
        if (error)
            *error = QStringLiteral("无效的日期整数: ") + text + QStringLiteral("，应为8位数字");
        return std::nullopt;
    }
    return text.left(4) + u'-' + text.mid(4, 2) + u'-' + text.mid(6, 2);
}

CalendarTiming& CalendarTiming::current()
{
    // Handed out by mutable reference, so a changed value holds for later readers too.
    static CalendarTiming t;
    return t;
}

namespace {
CalendarSocketSender::Send& sender()
{
    // Created on first use, so installing does not depend on the order in which global objects are
    // built.
    static CalendarSocketSender::Send s;
    return s;
}
} // namespace

// Replaces the earlier sender; an empty function puts send back to logging and dropping.
void CalendarSocketSender::install(Send send) { sender() = std::move(send); }

void CalendarSocketSender::send(const QString& date, qint64 requestId, CalendarSocketDataRequestType kind, bool bIsWeek)
{
    if (!sender()) {
        corekit::LogUtils::i(QStringLiteral("日历请求未发送（没有 socket）: ") + calendarRequestTypeText(kind) + u' ' + date);
        return;
    }
    sender()(date, requestId, kind, bIsWeek);
}

CalendarPayload CalendarPayload::open(const QString& payload)
{
    CalendarPayload p;
    // Empty text keeps the default Step::Empty and is not an error.
    if (payload.isEmpty())
        return p;
    const ordered_json outer = corekit::parseJson(payload.toUtf8(), corekit::JsonLimits::network());
    if (!outer.is_object()) {
        p.step = Step::Failed;
        p.error = QStringLiteral("the payload is not a JSON object");
        return p;
    }
    const auto it = outer.find("data");
    // A missing, non-string or empty "data" counts as NoData rather than Failed, so callers can
    // pass over it without an error line.
    if (it == outer.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        p.step = Step::NoData;
        return p;
    }
    const QByteArray encoded = QByteArray::fromStdString(it->get<std::string>());
    p.encodedLength = encoded.size();
    // The abort flag makes a stray character fail the decoding; by default Qt skips such
    // characters and would hand damaged bytes to the inflater.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        p.step = Step::Failed;
        p.error = QStringLiteral("invalid Base64");
        return p;
    }
    QString why;
    const std::optional<QByteArray> inflated =
        corekit::inflateBytes(decoded.decoded, corekit::ZFormat::Zlib, corekit::kJsonMaxNetworkBytes, &why);
    if (!inflated) {
        // Failed covers the outer object, Base64 and zlib; BadJson is kept for the inflated text,
        // since callers log the two differently.
        p.step = Step::Failed;
        p.error = why;
        return p;
    }
    // Counts UTF-16 units, not bytes: a Chinese character of three UTF-8 bytes usually counts as
    // 1.
    p.inflatedLength = QString::fromUtf8(*inflated).size();
    corekit::JsonParseResult parsed = corekit::parseJsonText(*inflated, corekit::JsonLimits::network());
    if (!parsed.ok()) {
        p.step = Step::BadJson;
        p.error = parsed.errorText;
        return p;
    }
    p.step = Step::Ok;
    p.json = std::move(parsed.value);
    return p;
}

QString calendarJsonTypeName(const ordered_json& v) { return QString::fromLatin1(v.type_name()); }

QString calendarJsonKeys(const ordered_json& v)
{
    QStringList keys;
    // A value that is not an object gives "[]".
    if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it)
            keys << QString::fromStdString(it.key());
    return u'[' + keys.join(QStringLiteral(", ")) + u']';
}

QString CalendarHttp::url(const QString& path, const QString& dateKey)
{
    // "date=" is appended directly, so path must already end with its "?".
    return ServiceConfig::url(ServiceHost::Calendar, path) + QStringLiteral("date=") + dateKey + QStringLiteral("&category=cj");
}

void CalendarHttp::get(const QString& url, QObject* context, Handlers h)
{
    // Both callbacks need the same handlers and std::function must be copyable, so they share one
    // moved-in set, which lives as long as either callback.
    auto handlers = std::make_shared<Handlers>(std::move(h));
    ServiceCall::send(
        {ServiceFamily::Calendar, "GET", url}, context,
        [handlers](const ordered_json& data) {
            if (handlers->data)
                handlers->data(data);
        },
        [handlers, url](const std::exception_ptr& e) {
            // These two wrappers let a caller leave a handler unset.
            auto refused = [&](int code, std::optional<QString> message) {
                if (handlers->refused)
                    handlers->refused(code, message);
            };
            auto broken = [&](const QString& error) {
                if (handlers->broken)
                    handlers->broken(error);
            };
            try {
                // Rethrowing is the way to get at the type behind an exception_ptr; the catch
                // clauses then go from the specific types to the general one.
                std::rethrow_exception(e);
            } catch (const corekit::ApiError& a) {
                refused(a.code(), a.message().isEmpty() ? std::nullopt : std::optional<QString>(a.message()));
            } catch (const corekit::NetError& n) {
                const corekit::TransferResult& r = n.transfer();
                // Without a reply there is no status or body to read, so this path reports the
                // loss and ends in failed.
                if (!r.hasReply) {
                    reportLostReply(url, r);
                    if (handlers->failed)
                        handlers->failed();
                    return;
                }
                // A refused HTTP status: its body still says why.
                const corekit::JsonParseResult parsed = corekit::parseJsonText(r.body, corekit::JsonLimits::network());
                if (!parsed.ok() || !parsed.value.is_object()) {
                    broken(parsed.ok() ? QStringLiteral("the body is not a JSON object") : parsed.errorText);
                    return;
                }
                // Called for its exception, not its result: an ApiError carries the body's own
                // code, which goes before the HTTP status. Example: status 500 with a body that
                // dataOf accepts ends in refused(500, message).
                try {
                    (void)ServiceCall::dataOf(ServiceFamily::Calendar, parsed.value);
                } catch (const corekit::ApiError& a) {
                    refused(a.code(), a.message().isEmpty() ? std::nullopt : std::optional<QString>(a.message()));
                    return;
                }
                // Its own status said nothing against it: the HTTP status is the answer.
                refused(r.status, corekit::jsonfield::stringOf(parsed.value, "message"));
            } catch (const std::exception& f) {
                broken(QString::fromUtf8(f.what()));
            }
        });
}

} // namespace app
