#pragma once

#include "app/detail/tabconfig.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace app::detail {

struct FluctuationEventResponse {
    QList<FluctuationItemMo> events;
    bool hasMore = false;
};

enum class FluctuationListItemType { dateHeader, event };

struct FluctuationListItem {
    FluctuationListItemType type = FluctuationListItemType::event;
    QString date;                          // the header's text
    std::optional<FluctuationItemMo> event; // the event row's event
};

struct _HighlightRange {
    int start = 0;
    int end = 0; // exclusive
    bool operator==(const _HighlightRange&) const = default;
};

// One highlighted or plain stretch of an event text.
struct FluctuationSpan {
    QString text;
    bool highlighted = false;
};

// The rows with their offsets and dates, and the sticky date they leave.
struct FluctuationGrouping {
    QList<FluctuationListItem> rows;
    QList<int> offsets;
    QList<std::optional<QString>> rowDates;
    std::optional<QString> stickyDate;
};

namespace fluctuation {
constexpr int kEventRowHeight = 60;
constexpr int kHeaderRowHeight = 32;
constexpr QRgb kLongColour = 0xFFD83A4A;
constexpr QRgb kShortColour = 0xFF2C9C60;

// A time without a zone is local wall-clock time; one with a zone is shown in UTC.
[[nodiscard]] std::optional<QDateTime> parseTime(const std::optional<QString>& text, const QDateTime& now);
// "MM月dd日" + " 今天" | " 昨天".
[[nodiscard]] QString formatDate(const QDateTime& time, const QDateTime& now);
[[nodiscard]] QString formatTime(const QDateTime& time);
// Keywords, prices with units and the number of a move, merged where they touch.
[[nodiscard]] QList<_HighlightRange> highlightRanges(const QString& text, const QStringList& keywords);
[[nodiscard]] QList<FluctuationSpan> highlightedSpans(const QString& text, const QStringList& keywords);
// The highlight colour for the event's direction; none keeps the text colour.
[[nodiscard]] std::optional<QColor> directionColour(const std::optional<QString>& direction);
[[nodiscard]] FluctuationGrouping groupItemsByDate(const QList<FluctuationItemMo>& events,
                                                   const std::optional<QString>& stickyDate, const QDateTime& now);
// The date of the row at position + 16; the current sticky date when that row has none.
[[nodiscard]] std::optional<QString> stickyDateAt(const FluctuationGrouping& g, int position,
                                                  const std::optional<QString>& current);
} // namespace fluctuation

class FluctuationRepository {
public:
    static void fetchFluctuationInfo(const QString& fullCode, QObject* context,
                                     std::function<void(std::optional<FluctuationInfoMo>)> done);
    // fail gets a failed request and a reply its envelope refuses.
    static void fetchFluctuationEvents(const QString& fullCode, qint64 lastId, QObject* context,
                                       std::function<void(FluctuationEventResponse)> done,
                                       std::function<void(const QString& error)> fail);
    // The events of a reply's data: a list of 20 says there are more.
    [[nodiscard]] static FluctuationEventResponse eventsOf(const ordered_json& data);
};

} // namespace app::detail
