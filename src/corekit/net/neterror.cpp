/*
 * Renders the two error types and decoded bodies as text, which each constructor stores as UTF-8
 * for what().
 */
#include "corekit/net/neterror.h"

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
    // what() returns a pointer into m_what, so the text is made once, after the members it reads
    // are set.
    m_what = toString().toUtf8();
}

QString NetError::toString() const
{
    if (!m_detail.isEmpty())
        return QStringLiteral("\n\n") + m_detail;
    // Message and body are filled in together, so a "%3" within the message stays as it is.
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

} // namespace corekit
