#include "corekit/datetimeutil.h"

#include "corekit/clock.h"
#include "corekit/stringutil.h"

#include <QDateTime>

namespace corekit {
namespace {
constexpr qint64 kBeijingOffsetMs = 8LL * 3600 * 1000;
}

qint64 DateTimeUtil::currentTimeMillis() { return Clock::nowMs(); }

qint64 DateTimeUtil::timeZoneDifference()
{
    return qint64(Clock::now().toLocalTime().offsetFromUtc()) * 1000 - kBeijingOffsetMs;
}

std::optional<qint64> DateTimeUtil::formatToMs(const QString& format, const QString& text)
{
    const QDateTime parsed = QDateTime::fromString(text, format);
    if (!parsed.isValid())
        return std::nullopt;
    // Read the fields as a UTC+8 wall clock directly: going through the local zone would
    // apply whatever offset (DST, historical) the local zone had on that date.
    const QDateTime wall(parsed.date(), parsed.time(), Qt::UTC);
    return wall.toMSecsSinceEpoch() - kBeijingOffsetMs;
}

QString DateTimeUtil::formatToStr(const QString& outFormat, const QString& inFormat, qint64 ms, const QString& str)
{
    if (ms < 0) {
        if (StringUtil::isBlank(str) || StringUtil::isBlank(inFormat))
            return {};
        const auto parsed = formatToMs(inFormat, str);
        if (!parsed)
            return {};
        ms = *parsed;
    }
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(outFormat);
}

} // namespace corekit
