/*
 * Turns calendar JSON into records with display texts already worked out, and sorts those records
 * into titled groups. Times are plain Beijing wall-clock values, so grouping compares them with
 * Beijing's present time and not with the computer's. Each fromJson reads one item and throws when
 * the item is not an object; the group functions then work on whole lists. Events, holidays and
 * A-share items are sorted first and grouped by day afterwards, because the day grouping keeps the
 * order it is given. Macro-data items are grouped by how near their time is, and can also be
 * written to a second JSON form and read back.
 */
#include "app/calendar/calendardatemodel.h"

#include "corekit/clock.h"
#include "corekit/timezonedata.h"
#include "corekit/jsonfields.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace app {

using namespace corekit::jsonfield;

namespace {
// An absent text is written as null and an empty one as "", so the written form keeps the two
// apart.
ordered_json optText(const std::optional<QString>& v)
{
    return v ? ordered_json(corekit::toStd(*v)) : ordered_json(nullptr);
}

QString hhmm(const QDateTime& t) { return t.toString(QStringLiteral("HH:mm")); }

// Text that does not parse becomes the present Beijing time, so the caller gets a usable value and
// the item is grouped under today instead of being lost.
QDateTime timeOrNow(const QString& text)
{
    const QDateTime t = readCalendarDateTime(text);
    return t.isValid() ? t : corekit::TimeZoneData::beijingWallNow();
}

// Midnight stands for "no set time" in the sort. Seconds count here, so 00:00:30 is a timed item
// for the sort although the HH:mm texts show it as 00:00.
bool isMidnight(const QDateTime& t) { return t.time().hour() == 0 && t.time().minute() == 0 && t.time().second() == 0; }

// Day first, then the timed items before the untimed (midnight) ones, then the time.
template <class T, class When>
void sortByDayThenTime(QList<T>& items, When when)
{
    // The sort is stable, so items with the same time keep the order they came in. On one day,
    // 00:00, 09:30 and 08:00 come out as 08:00, 09:30, 00:00.
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
        const QDateTime ta = when(a);
        const QDateTime tb = when(b);
        if (ta.date() != tb.date())
            return ta.date() < tb.date();
        const bool ma = isMidnight(ta);
        const bool mb = isMidnight(tb);
        // Exactly one of the two is untimed here, and a goes first when it is the timed one.
        if (ma != mb)
            return !ma;
        return ta < tb;
    });
}

// One group per calendar day, the days in order of first appearance; the title is the
// day's first item.
template <class Group, class T, class When>
QList<Group> groupByDay(const QList<T>& items, When when)
{
    QList<Group> groups;
    // days[i] is the day of groups[i]. The two lists must grow together, since the index found in
    // one is used in the other.
    QList<QDate> days;
    for (const T& item : items) {
        // The callback returns an optional so that an item without a date can be passed over; it
        // then opens no group and joins none.
        const std::optional<QDateTime> t = when(item);
        if (!t)
            continue;
        const qsizetype at = days.indexOf(t->date());
        if (at >= 0) {
            groups[at].items.append(item);
            continue;
        }
        days.append(t->date());
        groups.append(Group{calendarDayTitle(*t), {item}});
    }
    return groups;
}
} // namespace

QDateTime readCalendarDateTime(const QString& text)
{
    QString t = text.trimmed();
    // Only the first space is replaced, which turns "2025-01-06 09:30:00" into the ISO form
    // "2025-01-06T09:30:00" that Qt parses. Text without a space goes on unchanged.
    const qsizetype space = t.indexOf(u' ');
    if (space > 0)
        t[space] = u'T';
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        const QDate day = QDate::fromString(t, Qt::ISODate);
        if (day.isValid())
            d = day.startOfDay();
    }
    return d;
}

// Only the date and time fields are used and whatever zone the value carries is ignored. They are
// read again at a fixed UTC+8, so 2025-01-06 08:00 gives 1736121600, which is midnight UTC of that
// day.
qint64 beijingWallToSecs(const QDateTime& wall)
{
    return QDateTime(wall.date(), wall.time(), QTimeZone(8 * 3600)).toSecsSinceEpoch();
}

QDateTime beijingWallOfSecs(qint64 secsSinceEpoch)
{
    const QDateTime bj = QDateTime::fromSecsSinceEpoch(secsSinceEpoch, QTimeZone(8 * 3600));
    // The zone is dropped again so that the result has the same zoneless form as the parsed
    // service times and can be compared with them: 1736121600 gives 2025-01-06 08:00.
    return QDateTime(bj.date(), bj.time());
}

// Needs a valid day. dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the minus one:
// 2025-01-06 takes entry 0 and becomes "2025-01-06 星期一".
QString calendarDayTitle(const QDateTime& day)
{
    static const char* const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    QString title = day.toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromUtf8(names[day.date().dayOfWeek() - 1]);
    if (CalendarEventModel::_isToday(day))
        title += QStringLiteral("（今天）");
    return title;
}

CalendarDateModel CalendarDateModel::fromJson(const ordered_json& j)
{
    if (!j.is_object())
        throw FormatError("the item is not an object");
    CalendarDateModel c;
    c.iDataId = strictInt(j, "data_id");
    c.tdTime = timeOrNow(requiredText(j, "pub_time"));
    // A time of 00:00 means the hour is not settled yet. groupCalendarItems recognises such items
    // by this exact text, so the two places must change together.
    c.strShowTime = c.tdTime.time().hour() == 0 && c.tdTime.time().minute() == 0 ? QStringLiteral("待确定") : hhmm(c.tdTime);
    c.strIndicatorName = requiredText(j, "country") + requiredText(j, "time_period") + requiredText(j, "indicator_name");
    c.strFlagUrl = strictText(j, "flag_url");
    c.strCountry = strictText(j, "country");
    c.iPubTimeUnix = strictInt(j, "pub_time_unix");
    c.strTimeStatus = strictText(j, "time_status").value_or(QString());
    c.iStarNum = strictInt(j, "star").value_or(0);
    c.strPrevious = strictText(j, "previous");
    c.strConsensus = strictText(j, "consensus");
    const std::optional<QString> actual = strictText(j, "actual");
    // Without an "actual", fActual keeps its default of -10000, which the publication state below
    // depends on.
    if (actual) {
        bool ok = false;
        c.fActual = actual->trimmed().toDouble(&ok);
        if (!ok)
            throw FieldError("actual", "a decimal number", corekit::toStd(*actual).c_str(), FieldError::Problem::NotANumber);
    }
    // The state follows from the figure alone: anything but the -10000 default counts as
    // published, whatever the publication time says.
    c.iPubState = c.fActual != -10000 ? CalendarPublicState::Public : CalendarPublicState::Unpublic;
    c.iAffect = strictInt(j, "affect").value_or(-1);
    const QString unit = strictText(j, "unit").value_or(QString());
    // A percent unit is joined to the figures and other units are kept apart. "3.2" with unit "%"
    // shows as "3.2%" and strUnit becomes empty, while "12" with "万" stays "12" and strUnit holds
    // "万".
    const bool percent = unit.contains(u'%');
    auto display = [&](const std::optional<QString>& v) {
        if (!v)
            return QStringLiteral("--");
        return percent ? *v + unit : *v;
    };
    c.strPer = display(c.strPrevious);
    c.strExpected = display(c.strConsensus);
    c.strPub = display(actual);
    c.strUnit = unit == QLatin1String("%") ? QString() : unit;
    c.iShowAffect = strictInt(j, "show_affect").value_or(0);
    return c;
}

// The keys must match those read by fromJsonForBroadcast. The indicator name, country, unit and
// shown time are not written, so a record read back has none of them.
ordered_json CalendarDateModel::toJson() const
{
    ordered_json j = ordered_json::object();
    j["iDataId"] = iDataId ? ordered_json(*iDataId) : ordered_json(nullptr);
    j["iStarNum"] = iStarNum;
    j["iPubState"] = corekit::toStd(calendarPublicStateText(iPubState));
    j["strPer"] = optText(strPer);
    j["strExpected"] = optText(strExpected);
    j["strPub"] = optText(strPub);
    j["strFlagUrl"] = optText(strFlagUrl);
    j["fActual"] = fActual;
    j["strConsensus"] = optText(strConsensus);
    j["strPrevious"] = optText(strPrevious);
    j["iAffect"] = iAffect;
    j["tdTime"] = corekit::toStd(tdTime.toString(Qt::ISODateWithMs));
    // The key is left out when unset, so that a reader can tell "not given" from a real 0.
    if (iShowAffect)
        j["show_affect"] = *iShowAffect;
    return j;
}

CalendarDateModel CalendarDateModel::fromJsonForBroadcast(const ordered_json& j)
{
    CalendarDateModel c;
    const std::optional<QString> td = textFormOf(j, "tdTime");
    c.tdTime = td ? QDateTime::fromString(*td, Qt::ISODateWithMs) : QDateTime();
    // Tested before the number fields are read, so a record without a time returns quietly even
    // where one of its numbers would throw.
    if (!c.tdTime.isValid())
        return c;
    const QString state = textFormOf(j, "iPubState").value_or(QString());
    // Only the part after the last dot counts: "CalendarPublicState.Public" and plain "Public"
    // both give Public. Any other text, or none, gives Unpublic.
    c.iPubState = state.section(u'.', -1) == QLatin1String("Public") ? CalendarPublicState::Public
                                                                     : CalendarPublicState::Unpublic;
    c.iDataId = truncatedInt(j, "iDataId");
    c.iStarNum = truncatedInt(j, "iStarNum").value_or(0);
    c.iAffect = truncatedInt(j, "iAffect").value_or(-1);
    if (const std::optional<double> actual = strictNumber(j, "fActual"))
        c.fActual = *actual;
    c.strPer = textFormOf(j, "strPer");
    c.strExpected = textFormOf(j, "strExpected");
    c.strPub = textFormOf(j, "strPub");
    c.strFlagUrl = textFormOf(j, "strFlagUrl");
    c.strConsensus = textFormOf(j, "strConsensus");
    c.strPrevious = textFormOf(j, "strPrevious");
    c.iShowAffect = truncatedInt(j, "show_affect");
    return c;
}

QList<CalendarGroup> CalendarDateModel::groupCalendarItems(const QList<CalendarDateModel>& items)
{
    QList<CalendarGroup> groups;
    if (items.isEmpty())
        return groups;
    // tdTime holds the server's Beijing wall clock without a zone: compare like with like.
    const QDateTime now = corekit::TimeZoneData::beijingWallNow();
    // The window includes now on the published side and excludes its own end. At 09:00:00 an item
    // for 09:00 is published, one for 09:29 is due soon and one for 09:30 is later.
    const QDateTime soonEnd = now.addSecs(30 * 60);
    QList<CalendarDateModel> undetermined, published, soon;
    QList<CalendarGroup> later;
    for (const CalendarDateModel& c : items) {
        // Has to be tested before the time comparisons: these items stand at 00:00 and would
        // otherwise count as published for the whole day.
        if (c.strShowTime == QStringLiteral("待确定")) {
            undetermined.append(c);
        } else if (c.tdTime <= now) {
            published.append(c);
        } else if (c.tdTime < soonEnd) {
            soon.append(c);
        } else {
            const QString key = hhmm(c.tdTime);
            // Later items share a group when their HH:mm is equal. The groups stand in order of
            // first appearance, so the input should already be in time order.
            auto it = std::find_if(later.begin(), later.end(), [&](const CalendarGroup& g) { return g.title == key; });
            if (it == later.end())
                later.append(CalendarGroup{key, {c}});
            else
                it->items.append(c);
        }
    }
    if (!published.isEmpty())
        groups.append(CalendarGroup{QStringLiteral("已公布"), published});
    if (!soon.isEmpty())
        groups.append(CalendarGroup{QStringLiteral("半小时内公布"), soon});
    // The first later group gives up its clock time for this heading. That must wait until the
    // loop is over, because the loop finds groups by their title.
    if (!later.isEmpty())
        later.first().title = QStringLiteral("以下未公布");
    groups.append(later);
    if (!undetermined.isEmpty())
        groups.append(CalendarGroup{QStringLiteral("待确定"), undetermined});
    return groups;
}

CalendarEventModel CalendarEventModel::fromJson(const ordered_json& j)
{
    if (!j.is_object())
        throw FormatError("the item is not an object");
    CalendarEventModel e;
    e.id = strictInt(j, "id");
    e.eventTime = timeOrNow(requiredText(j, "event_time"));
    // The time is judged on the HH:mm text, so seconds after midnight still count as no time.
    // 09:30 is shown as it is and 00:00 becomes "待定".
    const QString shown = hhmm(e.eventTime);
    e.hasTime = shown != QLatin1String("00:00");
    e.strShowTime = e.hasTime ? shown : QStringLiteral("待定");
    e.eventContent = strictText(j, "event_content");
    e.star = strictInt(j, "star");
    e.flagUrl = strictText(j, "flag_url");
    e.country = strictText(j, "country");
    // "time_status" is read as sent: any value there means the time is not fixed.
    e.iTimeUnix = isNull(member(j, "time_status")) ? beijingWallToSecs(e.eventTime) : 0;
    return e;
}

// Event days are Beijing days.
bool CalendarEventModel::_isToday(const QDateTime& t) { return t.date() == corekit::TimeZoneData::beijingNow().date(); }

QList<CalendarEventGroup> CalendarEventModel::groupCalendarEventItems(QList<CalendarEventModel>& items)
{
    if (items.isEmpty())
        return {};
    // Sorting first puts the day groups in date order. It also reorders the caller's own list.
    sortByDayThenTime(items, [](const CalendarEventModel& e) { return e.eventTime; });
    return groupByDay<CalendarEventGroup>(items, [](const CalendarEventModel& e) { return std::optional(e.eventTime); });
}

CalendarHolidayModel CalendarHolidayModel::fromJson(const ordered_json& j)
{
    if (!j.is_object())
        throw FormatError("the item is not an object");
    // The "id" below is read and thrown away, so a value strictInt rejects still fails the item
    // although nothing stores it.
    CalendarHolidayModel h;
    h.strExchangeNote = requiredText(j, "exchange_name") + requiredText(j, "rest_note");
    h.flagUrl = strictText(j, "flag_url");
    h.strCountryName = requiredText(j, "country") + QStringLiteral(" · ") + requiredText(j, "name");
    h.date = timeOrNow(requiredText(j, "date"));
    (void)strictInt(j, "id");
    return h;
}

QList<CalendarHolidayGroup> CalendarHolidayModel::groupCalendarEventItems(QList<CalendarHolidayModel>& items)
{
    if (items.isEmpty())
        return {};
    // Holidays are ordered by date value alone, without the rule that puts midnight items last.
    std::stable_sort(items.begin(), items.end(),
                     [](const CalendarHolidayModel& a, const CalendarHolidayModel& b) { return a.date < b.date; });
    return groupByDay<CalendarHolidayGroup>(items, [](const CalendarHolidayModel& h) { return std::optional(h.date); });
}

QString CalendarAStockModel::repairDateText(const QString& text)
{
    // The split point is two characters before the first colon, where the hour begins. In
    // "2025-01-0609:30:00" the colon is at index 12, so the space goes in at 10.
    const qsizetype colon = text.indexOf(u':');
    if (text.size() >= 16 && text.contains(u'-') && !text.contains(u' ') && colon > 0 && colon >= 2)
        return text.left(colon - 2) + u' ' + text.mid(colon - 2);
    return text;
}

CalendarAStockModel CalendarAStockModel::fromJson(const ordered_json& j)
{
    if (!j.is_object())
        throw FormatError("the item is not an object");
    CalendarAStockModel a;
    // Unlike the other kinds of item, a missing or unreadable date is left unset instead of
    // becoming the present time, and the item then appears in no day group.
    if (const ordered_json* d = member(j, "date"); !isNull(d)) {
        const QDateTime t = readCalendarDateTime(repairDateText(textForm(*d)));
        if (t.isValid())
            a.date = t;
    }
    a.event = strictText(j, "event");
    // Only an array is kept and any other kind counts as no region, so strRegion can walk the
    // value as a list.
    if (const ordered_json* r = member(j, "region"); r && r->is_array())
        a.region = *r;
    a.star = strictInt(j, "star");
    // Kept as raw JSON because the kind of value is not fixed here; strTime turns it into text
    // before comparing.
    if (const ordered_json* s = member(j, "time_status"); !isNull(s))
        a.timeStatus = *s;
    (void)strictInt(j, "id");
    (void)strictInt(j, "hot");
    (void)strictText(j, "effect");
    (void)strictInt(j, "status");
    return a;
}

QString CalendarAStockModel::strRegion() const
{
    if (!region || region->empty())
        return QStringLiteral("--");
    QStringList parts;
    // Objects give their "name", strings give themselves and anything else is passed over:
    // [{"name":"A"}, "B", 3] becomes "A, B". When nothing usable remains, the dash is returned.
    for (const ordered_json& e : *region) {
        if (e.is_object()) {
            const auto it = e.find("name");
            if (it != e.end() && !it->is_null())
                parts << textForm(*it);
        } else if (e.is_string()) {
            parts << textForm(e);
        }
    }
    return parts.isEmpty() ? QStringLiteral("--") : parts.join(QStringLiteral(", "));
}

QString CalendarAStockModel::strTime() const
{
    // The status outranks the clock, so an item dated 09:30 with status "待定" still shows "待定".
    if (timeStatus && textForm(*timeStatus).trimmed() == QStringLiteral("待定"))
        return QStringLiteral("待定");
    if (!date || (date->time().hour() == 0 && date->time().minute() == 0))
        return QStringLiteral("待定");
    return hhmm(*date);
}

QList<CalendarAStockGroup> CalendarAStockModel::groupCalendarAStockItems(QList<CalendarAStockModel>& items)
{
    if (items.isEmpty())
        return {};
    const QDateTime none(QDate(1, 1, 1), QTime(0, 0));
    sortByDayThenTime(items, [&](const CalendarAStockModel& a) { return a.date.value_or(none); });
    return groupByDay<CalendarAStockGroup>(items, [](const CalendarAStockModel& a) { return a.date; });
}

} // namespace app
