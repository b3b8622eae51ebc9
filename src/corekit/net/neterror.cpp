#include "corekit/net/neterror.h"
#include "corekit/jsonfields.h"

using corekit::jsonfield::intOf;
using corekit::jsonfield::stringOf;

namespace corekit {

QString bodyText(const std::optional<ordered_json>& data)
{
    if (!data || data->is_null())
        return QStringLiteral("null");
    if (data->is_string())
        return fromStd(data->get<std::string>());
    return QString::fromUtf8(dumpJson(*data));
}

NetError::NetError(int code, QString message, std::optional<ordered_json> data, QString detail)
    : m_code(code), m_message(std::move(message)), m_data(std::move(data)), m_detail(std::move(detail))
{
    m_what = toString().toUtf8();
}

QString NetError::toString() const
{
    if (!m_detail.isEmpty())
        return QStringLiteral("\n\n") + m_detail;
    return QStringLiteral("NetError{code: %1, message: %2, data: %3}")
        .arg(m_code).arg(m_message, bodyText(m_data));
}

ApiError::ApiError(int code, QString message, ordered_json data)
    : m_code(code), m_message(std::move(message)), m_data(std::move(data))
{
    m_what = toString().toUtf8();
}

QString ApiError::toString() const
{
    return QStringLiteral("ApiError{code: %1, message: %2, data: %3}")
        .arg(m_code).arg(m_message, bodyText(m_data));
}

ordered_json ApiError::checkEnvelope(const ordered_json& envelope)
{
    const bool isObject = envelope.is_object();
    const int status = isObject ? int(intOf(envelope, "status").value_or(-1)) : -1;
    ordered_json data = isObject && envelope.contains("data") ? envelope["data"] : ordered_json();
    if (status != 200)
        throw ApiError(status, isObject ? stringOf(envelope, "message").value_or(QString()) : QString(), data);
    return data;
}

} // namespace corekit
