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

    struct Source {
        qint64 ms = -1;  // an instant, used when >= 0
        QString str;     // else a Beijing wall-clock text read with inFormat
        QString inFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    };
    // The instant of `source` formatted in local time with `outFormat`; empty when there is none.
    [[nodiscard]] static QString formatToStr(const QString& outFormat, const Source& source);
};

} // namespace corekit
