/*
 * Holds the macro-data days by date and builds from them the filtered day list and the week shown
 * on the wallpaper. Replies parsed by the base loader reach fillDay, and a flash release later
 * overwrites single rows through updateRiliDate. For the wallpaper, _buildWeekPaperFromSocket
 * copies the week into weekDataLists and then asks CalendarEvMag for its events;
 * processWeekResultsToPaperMap joins both lists by day position, so both must be filled for the
 * same week before it runs. The result is stored on disk and read back by the constructor when it
 * still belongs to the current week.
 */
#include "app/calendar/calendardamag.h"

#include "app/calendar/calendarevmag.h"
#include "app/calendar/calendarfiltermanager.h"
#include "app/calendar/calendarwallpaperhandoff.h"
#include "corekit/clock.h"
#include "corekit/timezonedata.h"
#include "corekit/jsonfields.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "uikit/myglobal.h"

#include <QSet>
#include <algorithm>

namespace app {

using corekit::LogUtils;

namespace {
// _persistPaperMap and _hydratePaperMapFromDisk share this key; with a new value, a week stored
// earlier is no longer found.
const QString kPaperKey = QStringLiteral("calendarPaperMapCache");

// One trailing "。" goes: the wallpaper ends its lines itself.
QString withoutFinalStop(const QString& text)
{
    return text.endsWith(u'。') ? text.chopped(1) : text;
}

QString shownValue(const std::optional<QString>& v)
{
    // A "--" anywhere in the text counts as no value, so "--%" is shown as 未公布 just like a missing
    // or empty one.
    return v && !v->isEmpty() && !v->contains(QStringLiteral("--")) ? *v : QStringLiteral("未公布");
}

bool isUndetermined(const PaperCalendarModel& e)
{
    return e.timeText == QStringLiteral("待定") || e.timeText == QStringLiteral("待确定");
}

// Timed entries by time; the undetermined ones, and those without a time, last.
void sortPaperDay(QList<PaperCalendarModel>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const PaperCalendarModel& a, const PaperCalendarModel& b) {
        // The ranks are timed, then without a time, then undetermined. Two entries of the same
        // untimed rank compare equal both ways, as a sort comparator must allow, and the stable
        // sort then leaves them in the order they were appended.
        const bool ua = isUndetermined(a);
        const bool ub = isUndetermined(b);
        if (ua || ub)
            return !ua && ub;
        if (a.dateTime && b.dateTime)
            return *a.dateTime < *b.dateTime;
        return a.dateTime.has_value() && !b.dateTime.has_value();
    });
}
} // namespace

CalendarDaMag& CalendarDaMag::instance()
{
    static CalendarDaMag* s = new CalendarDaMag; // lives as long as the app, with its timers
    return *s;
}

// Reading the stored week here lets paperEntries answer before the first week request has
// finished.
CalendarDaMag::CalendarDaMag() { _hydratePaperMapFromDisk(); }

const CalendarWeekLoader::Texts& CalendarDaMag::texts() const
{
    // The entries are matched by position, so a text added or moved here has to follow the order
    // in which Texts takes them. The %1, %2 and %3 marks are filled in later and must stay.
    static const Texts t{
        QStringLiteral("周请求正在进行中，忽略本次请求"),
        QStringLiteral("周请求频率过高，距离上次请求仅 %1 秒，忽略本次请求（最小间隔：%2 秒）"),
        QStringLiteral("单日请求被忽略: 日期 %1 在周请求范围内且周请求正在进行中"),
        QStringLiteral("单日socket请求: %1"),
        QStringLiteral("socket 单日宏观数据在 %1 秒内未返回，date=%2，改用 HTTP 单日请求数据"),
        false,
        QStringLiteral("解析第%1项数据失败: %2, 数据: %3"),
        QStringLiteral("取消 socket 单日超时计时器: %1"),
        QString(),
        QStringLiteral("未知的宏观数据JSON数据类型: %1"),
        QStringLiteral("zlib inflate rili data failed:%1, error: %2"),
        QStringLiteral("socket 周数据在 %1 秒内未全部返回，剩余未完成天数：%2，改用 HTTP 周请求兜底"),
        QString(),
        QStringLiteral("HTTP 请求日历数据失败: date=%1, status=%2"),
        QStringLiteral("HTTP 周请求全部失败，无法构建 paperMap"),
        QStringLiteral("HTTP 周请求发生异常: %1"),
        QStringLiteral("/get/data?"),
    };
    return t;
}

int CalendarDaMag::fillDay(const QString& date, const ordered_json& items)
{
    // operator[] creates the day even when the reply has no items. Such a day counts as held:
    // isDateHasData is true and getCalenDateModel gives an empty list instead of none.
    QList<CalendarDateModel>& day = m_dateMap[date];
    day.clear();
    int index = 0;
    for (const ordered_json& e : items) {
        // Each item has its own try, so a malformed one is logged and skipped while the rest are
        // kept. With five items and one bad, the day holds four and 4 is returned.
        try {
            day.append(CalendarDateModel::fromJson(e));
        } catch (const std::exception& ex) {
            logElementFailure(texts().elementFailed, index, QString::fromUtf8(ex.what()), e);
        }
        // Counts failed items too, so the logged index is the position in the reply, not in the
        // stored list.
        ++index;
    }
    return int(day.size());
}

void CalendarDaMag::postKindNotification()
{
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strUpadeCalendarDate);
}

void CalendarDaMag::_onDayDataReady(const QString& date)
{
    LogUtils::i(QStringLiteral("socket 单日数据已返回: ") + date);
    postKindNotification();
}

// Sends no request: the held days stay as they are and only the notification goes out.
void CalendarDaMag::reQuestCalendarData() { postKindNotification(); }

std::optional<QList<CalendarDateModel>> CalendarDaMag::getCalenDateModel(const QString& date) const
{
    const auto it = m_dateMap.constFind(date);
    if (it == m_dateMap.constEnd())
        return std::nullopt;
    const CalendarFilterManager& f = CalendarFilterManager::instance();
    const QStringList countries = f.getSelectedCountries();
    // "全部" equals neither state tested in the loop, so an empty filter lets every publication
    // state through.
    const QString state = f.filterState.isEmpty() ? QStringLiteral("全部") : f.filterState;
    const QList<qint64> levels = CalendarFilterManager::storedStarLevels();
    const bool major = CalendarFilterManager::storedMajorOnly();
    QList<CalendarDateModel> out;
    QSet<qint64> seen;
    for (const CalendarDateModel& c : *it) {
        if (state == QStringLiteral("未公布") && c.iPubState != CalendarPublicState::Unpublic)
            continue;
        if (state == QStringLiteral("已公布") && c.iPubState != CalendarPublicState::Public)
            continue;
        // Major-only overrides the chosen levels. With levels 1 and 2 stored and major on, a
        // 3-star item passes here and below, while a 2-star item is dropped by the next test.
        if (!levels.isEmpty() && !levels.contains(c.iStarNum) && !major)
            continue;
        if (major && c.iStarNum < 3)
            continue;
        if (!countries.isEmpty()) {
            // Countries match by substring. An item without a country becomes an empty text, which
            // contains no non-empty name, so it drops out once a country is selected.
            const QString country = c.strCountry.value_or(QString());
            if (std::none_of(countries.begin(), countries.end(), [&](const QString& n) { return country.contains(n); }))
                continue;
        }
        // Items without an id have nothing to be a repeat of: all of them stay.
        if (c.iDataId) {
            if (seen.contains(*c.iDataId))
                continue;
            // Ids are recorded only after the filters, so a row that was filtered out does not
            // hide a later row with the same id.
            seen.insert(*c.iDataId);
        }
        out.append(c);
    }
    return out;
}

void CalendarDaMag::updateRiliDate(const ordered_json& newsItem)
{
    using namespace corekit::jsonfield;
    if (!newsItem.is_object())
        return;
    // A missing or unreadable time places the release on the current Beijing day.
    QDateTime when = readCalendarDateTime(textFormOf(newsItem, "time").value_or(QString()));
    if (!when.isValid())
        when = corekit::TimeZoneData::beijingWallNow();
    const QString date = when.toString(QStringLiteral("yyyy-MM-dd"));
    const auto day = m_dateMap.find(date);
    // A release never creates a day: a half-known day would otherwise look loaded to
    // isDateHasData.
    if (day == m_dateMap.end())
        return;
    const ordered_json* mol = member(newsItem, "calendarMol");
    if (!mol || !mol->is_object())
        return;
    CalendarDateModel news;
    try {
        news = CalendarDateModel::fromJsonForBroadcast(*mol);
    } catch (const std::exception&) {
        return;
    }
    // Two empty optionals compare equal, so without this check a release lacking an id would
    // overwrite the first row that also lacks one.
    if (!news.iDataId)
        return;
    for (CalendarDateModel& c : *day) {
        if (c.iDataId != news.iDataId)
            continue;
        // Only the release values are taken over; name, country and show time stay as loaded. The
        // state becomes Public whatever the message says.
        c.fActual = news.fActual;
        c.strConsensus = news.strConsensus;
        c.strPrevious = news.strPrevious;
        c.iAffect = news.iAffect;
        c.iStarNum = news.iStarNum;
        c.strPub = news.strPub;
        c.iPubState = CalendarPublicState::Public;
        postKindNotification();
        return;
    }
}

void CalendarDaMag::updateRiliDataClock(const QString& date, qint64 dataId)
{
    const auto day = m_dateMap.find(date);
    if (day == m_dateMap.end())
        return;
    for (CalendarDateModel& c : *day)
        if (c.iDataId == dataId) {
            // No notification is posted here, unlike in updateRiliDate, so a view has to pick up
            // the change by its own path.
            c.iClock = 0;
            return;
        }
}

void CalendarDaMag::clearForTests()
{
    m_dateMap.clear();
    m_paperMap.clear();
    weekDataLists.clear();
    resetLoaderForTests();
}

void CalendarDaMag::_buildWeekPaperFromSocket()
{
    weekDataLists.clear();
    // value() yields an empty list for a day not held, which keeps index i on the i-th date. The
    // lists are copies, so later changes to m_dateMap do not reach them.
    for (const QString& key : MyGlobal::buildWeekDateKeys())
        weekDataLists.append(m_dateMap.value(key));
    CalendarEvMag::instance().reqByWeekBySocket();
}

void CalendarDaMag::processWeekResultsToPaperMap()
{
    m_paperMap.clear();
    const QStringList keys = MyGlobal::buildWeekDateKeys();
    LogUtils::i(QStringLiteral("dateKeys: [") + keys.join(QStringLiteral(", ")) + u']');
    const QList<QList<CalendarEventModel>>& events = CalendarEvMag::instance().weekEventLists;
    for (int i = 0; i < keys.size(); ++i) {
        QList<PaperCalendarModel> entries;
        // value(i) also covers a list shorter than the week: the day then simply gets no entries
        // of that kind.
        for (const CalendarDateModel& c : weekDataLists.value(i)) {
            if (c.iStarNum < 3)
                continue;
            PaperCalendarModel e;
            e.id = c.iDataId;
            // An empty time becomes "待定", which sortPaperDay recognises and moves to the end of
            // the day.
            e.timeText = c.strShowTime.isEmpty() ? QStringLiteral("待定") : c.strShowTime;
            e.text = withoutFinalStop(c.strIndicatorName.value_or(QString()));
            e.previousText = shownValue(c.strPer);
            e.publishedText = shownValue(c.strPub);
            e.dateTime = c.tdTime;
            e.isData = true;
            entries.append(e);
        }
        for (const CalendarEventModel& ev : events.value(i)) {
            // An event without a star rating counts as 0 and is left out.
            if (ev.star.value_or(0) < 3)
                continue;
            PaperCalendarModel e;
            e.id = ev.id;
            e.timeText = ev.strShowTime;
            e.text = withoutFinalStop(ev.eventContent.value_or(QString()));
            e.dateTime = ev.eventTime;
            e.isData = false;
            entries.append(e);
        }
        // Sorting after both kinds are appended mixes them by time; at equal times data stays
        // ahead of events.
        sortPaperDay(entries);
        m_paperMap.insert(keys[i], entries);
    }
    _persistPaperMap(keys);
    _onDayDataReady(keys.first());
    // The steps are chained through callbacks: the wallpaper is set once the background file is
    // known, and listening for changes starts only when setWallpaper reports back.
    CalendarWallpaperHandoff::current().backgroundFileForComposition([](std::optional<QString> background) {
        CalendarWallpaperHandoff::current().setWallpaper(background, false, [](std::optional<QString>) {
            CalendarWallpaperHandoff::current().startListenWallpaperChanges();
        });
    });
}

void CalendarDaMag::_persistPaperMap(const QStringList& keys)
{
    // A failure here is only logged, so the caller still goes on to the notification and the
    // wallpaper.
    try {
        ordered_json data = ordered_json::object();
        for (auto it = m_paperMap.constBegin(); it != m_paperMap.constEnd(); ++it) {
            ordered_json day = ordered_json::array();
            for (const PaperCalendarModel& e : it.value())
                day.push_back(e.toJson());
            data[corekit::toStd(it.key())] = std::move(day);
        }
        // The anchor is the first date of the week; loading compares it to tell whether the stored
        // week is still the current one.
        corekit::LocalStorageUtil::setData(kPaperKey, ordered_json{{"anchor", corekit::toStd(keys.value(0))}, {"data", data}});
    } catch (const std::exception& e) {
        LogUtils::e(QStringLiteral("CalendarDaMag: persist _paperMap failed: ") + QString::fromUtf8(e.what()) + u'\n');
    }
}

void CalendarDaMag::_hydratePaperMapFromDisk()
{
    // With the store not yet initialised the map stays empty until a week is built or this is
    // called again.
    if (!corekit::LocalStorageUtil::store().isInitialised())
        return;
    const ordered_json stored = corekit::LocalStorageUtil::getData(kPaperKey);
    if (!stored.is_object())
        return;
    try {
        const auto anchorIt = stored.find("anchor");
        // An anchor of the wrong type is logged as an error through the catch below, whereas a
        // missing or null one just ends the load quietly.
        if (anchorIt != stored.end() && !anchorIt->is_null() && !anchorIt->is_string())
            throw corekit::jsonfield::FormatError("\"anchor\" is not a text");
        const QStringList keys = MyGlobal::buildWeekDateKeys();
        if (anchorIt == stored.end() || !anchorIt->is_string()
            || QString::fromStdString(anchorIt->get<std::string>()) != keys.first())
            return;
        const auto data = stored.find("data");
        if (data == stored.end() || !data->is_object())
            return;
        // Days are collected in a local map, so an entry that throws halfway leaves m_paperMap
        // untouched.
        QMap<QString, QList<PaperCalendarModel>> days;
        for (auto it = data->begin(); it != data->end(); ++it) {
            if (!it->is_array())
                continue;
            QList<PaperCalendarModel> entries;
            for (const ordered_json& e : *it) {
                if (!e.is_object())
                    throw corekit::jsonfield::FormatError("an entry is not an object");
                entries.append(PaperCalendarModel::fromJson(e));
            }
            days.insert(QString::fromStdString(it.key()), entries);
        }
        // A partial week is refused as a whole. If one of seven days was not an array and got
        // skipped above, six remain and nothing is loaded.
        if (days.size() != 7)
            return;
        m_paperMap = days;
        LogUtils::i(QStringLiteral("CalendarDaMag: hydrated _paperMap from disk anchor=") + keys.first()
                    + QStringLiteral(" days=7"));
    } catch (const std::exception& e) {
        LogUtils::e(QStringLiteral("CalendarDaMag: hydrate _paperMap failed: ") + QString::fromUtf8(e.what()) + u'\n');
    }
}

void HttpCalendarMag::sendRequestRiliData(const QString& date, std::function<void(const QString&)> onSuccess,
                                          std::function<void(bool)> done)
{
    // The callbacks are captured by value because the reply may come after this function has
    // returned.
    CalendarDaMag::instance().httpDay(date, false, [date, onSuccess, done](bool ok) {
        if (ok && onSuccess)
            onSuccess(date);
        if (done)
            done(ok);
    });
}

void HttpCalendarMag::sendRequestRiliDataByWeek(const QStringList& dates, std::function<void(bool)> done)
{
    CalendarDaMag::instance().httpWeek(dates, std::move(done));
}

} // namespace app
