#pragma once

#include <QString>
#include <optional>

namespace corekit {

// Instants and Beijing (UTC+8) wall-clock texts, as the service writes them.
class DateTimeUtil {
public:
    [[nodiscard]] static qint64 currentTimeMillis();
    // The local zone's current offset from UTC minus 8 hours, in milliseconds.
    [[nodiscard]] static qint64 timeZoneDifference();
    // The instant that `text`, read with `format` as a Beijing wall-clock time, names; nothing
    // when the text does not match the format. The same on machines in every time zone.
    [[nodiscard]] static std::optional<qint64> formatToMs(const QString& format, const QString& text);

    // When ms >= 0 that instant, else `str` read as a Beijing wall-clock text with inFormat,
    // formatted in local time with outFormat; empty when there is neither.
    [[nodiscard]] static QString formatToStr(const QString& outFormat,
                                             const QString& inFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                             qint64 ms = -1, const QString& str = {});
};

} // namespace corekit
