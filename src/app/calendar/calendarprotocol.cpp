#include "app/calendar/calendarprotocol.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "corekit/logutils.h"
#include "corekit/zinflate.h"

namespace app {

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
    static const char* const names[] = {"eData", "eEvent", "eHoliday", "eFutures", "eAStock", "eHKStock", "eUSStock"};
    return QStringLiteral("CalendarSocketDataRequestType.") + QLatin1String(names[int(t)]);
}

qint64 calendarRequestId(const QString& dateKey) { return QString(dateKey).remove(u'-').toLongLong(); }

std::optional<QString> calendarIntToDateString(qint64 n, QString* error)
{
    const QString text = QString::number(n);
    if (text.size() != 8) {
        if (error)
            *error = QStringLiteral("无效的日期整数: ") + text + QStringLiteral("，应为8位数字");
        return std::nullopt;
    }
    return text.left(4) + u'-' + text.mid(4, 2) + u'-' + text.mid(6, 2);
}

CalendarTiming& CalendarTiming::current()
{
    static CalendarTiming t;
    return t;
}

namespace {
CalendarSocketSender::Send& sender()
{
    static CalendarSocketSender::Send s;
    return s;
}
} // namespace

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
    if (payload.isEmpty())
        return p;
    const ordered_json outer = corekit::parseJson(payload.toUtf8(), corekit::JsonLimits::network());
    if (!outer.is_object()) {
        p.step = Step::Failed;
        p.error = QStringLiteral("the payload is not a JSON object");
        return p;
    }
    const auto it = outer.find("data");
    if (it == outer.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        p.step = Step::NoData;
        return p;
    }
    const QByteArray encoded = QByteArray::fromStdString(it->get<std::string>());
    p.encodedLength = encoded.size();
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
        p.step = Step::Failed;
        p.error = why;
        return p;
    }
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
    if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it)
            keys << QString::fromStdString(it.key());
    return u'[' + keys.join(QStringLiteral(", ")) + u']';
}

QString CalendarHttp::url(const QString& path, const QString& dateKey)
{
    return ServiceConfig::url(ServiceHost::Calendar, path) + QStringLiteral("date=") + dateKey + QStringLiteral("&category=cj");
}

void CalendarHttp::get(const QString& url, QObject* context, Reply reply, std::function<void()> failed)
{
    // Built per request, so the token of this moment goes out (none after sign-out).
    NetClient::GetWithHeader(
        url, QStringLiteral("101"), HttpHeaders::myHttpHeaders(), context,
        [reply = std::move(reply)](const QString&, const NetClient::Reply& r) { reply(r.statusCode, r.body); },
        std::move(failed));
}

} // namespace app
