/*
 * Fetches the price-move events of a symbol and turns them into rows that a list can paint. A
 * reply's data goes through eventsOf into event records; groupItemsByDate then parses their times,
 * sorts them newest first and puts a header before each new date, recording an offset and a date
 * for each row. stickyDateAt reads those two lists to find the date for a scroll position. The
 * highlight functions work on the text of a single event. The time helpers take the current time
 * as a parameter, so the caller decides what today is.
 */
#include "app/detail/fluctuation.h"

#include "app/core/net/servicecall.h"
#include "app/market/marketerror.h"
#include "corekit/console.h"
#include "corekit/netconsole.h"
#include "corekit/jsonfields.h"
#include "corekit/net/neterror.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace app::detail {

namespace {

// A failed transfer: the console keeps why.
void noteFailure(const std::exception_ptr& e)
{
    corekit::NetConsole::write(QStringLiteral("异动服务请求失败: ") + describeError(e));
}

// An exception's type can only be tested in a catch clause, so it is thrown again here. The
// pointer must not be null: std::rethrow_exception is undefined for one.
bool isTransferFailure(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const corekit::NetError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

namespace fluctuation {

namespace {
// Event times are Beijing texts, so "today" is the Beijing day whatever the machine's zone.
QDate beijingDate(const QDateTime& now) { return now.toOffsetFromUtc(8 * 3600).date(); }
} // namespace

// Takes two shapes, told apart by a dash: a full date, or a bare clock time that is put on the
// Beijing day of now. Missing, empty or unreadable text gives nullopt, which groupItemsByDate
// sorts to the end.
std::optional<QDateTime> parseTime(const std::optional<QString>& text, const QDateTime& now)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QString t = text->trimmed();
    if (t.contains(QLatin1Char('-'))) {
        QString iso = t;
        iso.replace(QLatin1Char(' '), QLatin1Char('T'));
        QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(iso, Qt::ISODate);
        if (!dt.isValid()) {
            corekit::Console::debug(QStringLiteral("解析时间失败: ") + t + QStringLiteral(", error: invalid date"));
            return std::nullopt;
        }
        // With a zone the instant is shown in UTC; without one it stays local wall-clock time.
        if (dt.timeSpec() == Qt::OffsetFromUTC || dt.timeSpec() == Qt::UTC)
            return dt.toUTC();
        return dt;
    }
    // Hour and minute must both be numbers and in range: 9:05 gives 09:05 on the Beijing day,
    // while 25:00 is no valid QTime and falls through to the log line.
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() >= 2) {
        bool okH = false, okM = false;
        const int h = parts[0].toInt(&okH);
        const int m = parts[1].toInt(&okM);
        if (okH && okM) {
            const QTime time(h, m, 0);
            if (time.isValid())
                return QDateTime(beijingDate(now), time);
        }
    }
    corekit::Console::debug(QStringLiteral("解析时间失败: ") + t + QStringLiteral(", error: unrecognised"));
    return std::nullopt;
}

// Builds the header text that groupItemsByDate also compares to find where a new group starts. The
// suffix counts days from the event's date to the Beijing day of now; a future date gives a
// negative count and gets no suffix.
QString formatDate(const QDateTime& time, const QDateTime& now)
{
    QString out = QLocale(QStringLiteral("zh_CN")).toString(time, QStringLiteral("MM月dd日"));
    const qint64 days = time.date().daysTo(beijingDate(now));
    if (days == 0)
        out += QStringLiteral(" 今天");
    else if (days == 1)
        out += QStringLiteral(" 昨天");
    return out;
}

QString formatTime(const QDateTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

// Collects ranges from keywords, prices and moves, then sorts and merges them, so the result is
// ascending and no two ranges touch or overlap. highlightedSpans relies on that to cut the text in
// one pass.
QList<_HighlightRange> highlightRanges(const QString& text, const QStringList& keywords)
{
    QList<_HighlightRange> ranges;
    for (const QString& k : keywords) {
        // indexOf finds an empty string at every position, so an empty keyword would add a useless
        // range for each character.
        if (k.isEmpty())
            continue;
        // Going on from at + 1 also finds overlapping hits: aa in aaa gives 0-2 and 1-3, which
        // merge into 0-3 below.
        for (qsizetype at = text.indexOf(k); at >= 0; at = text.indexOf(k, at + 1))
            ranges.push_back({int(at), int(at + k.size())});
    }
    static const QRegularExpression price(QStringLiteral("\\d+(?:\\.\\d+)?\\s*(?:美元/盎司|元/克|元/千克|元/吨)"));
    for (auto it = price.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        ranges.push_back({int(m.capturedStart()), int(m.capturedEnd())});
    }
    // Only the captured number is marked, not the words before it: in 日内涨1.25% the range is 3 to
    // 8.
    static const QRegularExpression move(QStringLiteral("(?:日内)?(?:涨|跌)(\\d+(?:\\.\\d+)?%)"));
    for (auto it = move.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        ranges.push_back({int(m.capturedStart(1)), int(m.capturedEnd(1))});
    }
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    QList<_HighlightRange> merged;
    for (const auto& r : ranges) {
        // Ends are exclusive, so 0-3 and 3-5 touch and become 0-5. The max keeps a long range
        // whole when a shorter one lies inside it.
        if (!merged.isEmpty() && r.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, r.end);
        else
            merged.push_back(r);
    }
    return merged;
}

// Cuts the text into alternating plain and highlighted pieces that together give the whole text
// again. For 金价涨1.2% without keywords, the range 3-7 yields 金价涨 plain and 1.2% highlighted.
QList<FluctuationSpan> highlightedSpans(const QString& text, const QStringList& keywords)
{
    QList<FluctuationSpan> spans;
    int at = 0;
    for (const auto& r : highlightRanges(text, keywords)) {
        if (r.start > at)
            spans.push_back({text.mid(at, r.start - at), false});
        spans.push_back({text.mid(r.start, r.end - r.start), true});
        at = r.end;
    }
    if (at < text.size())
        spans.push_back({text.mid(at), false});
    return spans;
}

std::optional<QColor> directionColour(const std::optional<QString>& direction)
{
    const QString d = direction.value_or(QString()).toUpper();
    if (d == QLatin1String("LONG"))
        return QColor::fromRgba(kLongColour);
    if (d == QLatin1String("SHORT"))
        return QColor::fromRgba(kShortColour);
    return std::nullopt;
}

// Rows, offsets and rowDates get one entry each per row, since stickyDateAt uses one index for all
// three. With two events on one day and one on the day before, the rows start at 0 (header), 32,
// 92, 152 (header) and 184.
FluctuationGrouping groupItemsByDate(const QList<FluctuationItemMo>& events, const std::optional<QString>& stickyDate,
                                     const QDateTime& now)
{
    FluctuationGrouping g;
    if (events.isEmpty())
        return g;
    struct Timed {
        const FluctuationItemMo* event;
        std::optional<QDateTime> time;
    };
    std::vector<Timed> sorted;
    for (const auto& e : events)
        sorted.push_back({&e, parseTime(e.time, now)});
    // Events without a readable time go last, where they cannot split a date group. The stable
    // sort leaves events with equal times, or with none, in the order they came.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Timed& a, const Timed& b) {
        if (a.time && b.time)
            return *a.time > *b.time;
        return a.time.has_value() && !b.time.has_value();
    });
    std::optional<QString> lastDate;
    int offset = 0;
    for (const Timed& t : sorted) {
        if (t.time) {
            const QString date = formatDate(*t.time, now);
            if (date != lastDate) {
                g.rows.push_back({FluctuationListItemType::dateHeader, date, std::nullopt});
                g.offsets << offset;
                g.rowDates << date;
                offset += kHeaderRowHeight;
                lastDate = date;
            }
        }
        g.rows.push_back({FluctuationListItemType::event, {}, *t.event});
        g.offsets << offset;
        // An event without a time takes the date of the group above it; if no event has a time,
        // this stays unset and there is no header.
        g.rowDates << lastDate;
        offset += kEventRowHeight;
    }
    std::optional<QString> firstHeader;
    for (const auto& r : g.rows)
        if (r.type == FluctuationListItemType::dateHeader) {
            firstHeader = r.date;
            break;
        }
    // A sticky date passed in survives the regrouping. The first header is used only when there
    // was none, and a list without headers has no sticky date.
    g.stickyDate = !firstHeader ? std::nullopt : stickyDate ? stickyDate : firstHeader;
    return g;
}

std::optional<QString> stickyDateAt(const FluctuationGrouping& g, int position, const std::optional<QString>& current)
{
    if (g.rows.isEmpty() || g.offsets.size() != g.rows.size() || g.rowDates.size() != g.rows.size())
        return current;
    // The probe lies half a header height below the top edge, so the date changes shortly before
    // its header gets there: with a header at 152 the switch comes at position 136.
    const int probe = position + 16;
    int found = 0;
    for (int i = 0; i < g.offsets.size(); ++i) {
        const bool below = g.offsets[i] <= probe;
        const bool nextAbove = i + 1 >= g.offsets.size() || g.offsets[i + 1] > probe;
        if (below && nextAbove) {
            found = i;
            break;
        }
    }
    return g.rowDates[found] ? g.rowDates[found] : current;
}

} // namespace fluctuation

FluctuationEventResponse FluctuationRepository::eventsOf(const ordered_json& data)
{
    if (!data.is_array())
        return {{}, false};
    FluctuationEventResponse r;
    for (const ordered_json& e : data) {
        if (!e.is_object())
            continue;
        try {
            r.events << FluctuationItemMo::fromJson(e);
        } catch (const std::exception& x) {
            corekit::Console::debug(QStringLiteral("解析异动事件失败: ") + QString::fromUtf8(x.what()) + QStringLiteral(", item: ")
                                    + QString::fromUtf8(corekit::dumpJson(e)));
        }
    }
    // Counts the raw elements, not the events kept, so a skipped element does not end the list
    // early. 20 is the limit that fetchFluctuationEvents asks for; the two must change together.
    r.hasMore = data.size() >= 20;
    return r;
}

// Failures and unreadable data reach the caller as nullopt through done, since there is no
// separate failure callback.
void FluctuationRepository::fetchFluctuationInfo(const QString& fullCode, QObject* context,
                                                 std::function<void(std::optional<FluctuationInfoMo>)> done)
{
    ServiceCall::send(
        {ServiceFamily::Fluctuation, "GET", QStringLiteral("/info"), {{"code", corekit::toStd(fullCode)}}}, context,
        [done](const ordered_json& data) {
            std::optional<FluctuationInfoMo> info;
            try {
                if (data.is_object())
                    info = FluctuationInfoMo::fromJson(data);
            } catch (const std::exception& e) {
                corekit::Console::debug(QStringLiteral("获取异动状态信息异常: ") + QString::fromUtf8(e.what()));
            }
            done(std::move(info));
        },
        [done](const std::exception_ptr& e) {
            if (isTransferFailure(e)) {
                noteFailure(e);
            } else {
                const QString why = describeError(e);
                const QString low = why.toLower();
                if (!low.contains(QLatin1String("timeout")) && !low.contains(QLatin1String("socket"))
                    && !low.contains(QLatin1String("connection")))
                    corekit::Console::debug(QStringLiteral("获取异动状态信息异常: ") + why);
            }
            done(std::nullopt);
        });
}

void FluctuationRepository::fetchFluctuationEvents(const QString& fullCode, qint64 lastId, QObject* context,
                                                   std::function<void(FluctuationEventResponse)> done,
                                                   std::function<void(const QString& error)> fail)
{
    ordered_json query = {{"limit", 20}, {"code", corekit::toStd(fullCode)}};
    // The first page has lastId 0 and is asked for without max_id; later pages pass the id of the
    // last event held.
    if (lastId > 0)
        query["max_id"] = lastId;
    ServiceCall::send(
        {ServiceFamily::Fluctuation, "GET", QStringLiteral("/events"), std::move(query)}, context,
        [done](const ordered_json& data) { done(eventsOf(data)); },
        // A failed request is a failed page, not the end of the list.
        [fail](const std::exception_ptr& e) {
            if (isTransferFailure(e))
                noteFailure(e);
            fail(describeError(e));
        });
}

} // namespace app::detail
