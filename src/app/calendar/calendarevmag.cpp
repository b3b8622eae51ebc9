/*
 * Holds calendar events by day and holidays as one list, fills both from JSON and posts a
 * notification once a request has ended. A holiday request goes to the socket first, and a
 * single-shot timer turns to HTTP when no usable reply comes in time. Both routes fill the same
 * list and end in the same notification; the timer pointer shows whether a socket reply is still
 * awaited, and a generation number cancels HTTP replies from before a reset. Event days are stored
 * under their date key, from which the week lists are copied and the filtered view is built. An
 * item that cannot be read is logged and left out, and the rest of its list is kept.
 */
#include "app/calendar/calendarevmag.h"

#include "app/calendar/calendardamag.h"
#include "app/calendar/calendarfiltermanager.h"
#include "corekit/clock.h"
#include "corekit/console.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "uikit/myglobal.h"

#include <QTimer>
#include <algorithm>

namespace app {

using corekit::LogUtils;

// Created on first use and never deleted, so the reference stays valid even while other static
// objects are destroyed at exit.
CalendarEvMag& CalendarEvMag::instance()
{
    static CalendarEvMag* s = new CalendarEvMag;
    return *s;
}

const CalendarWeekLoader::Texts& CalendarEvMag::texts() const
{
    // The entries are matched to the fields of Texts by position. Nearly all are strings, so two
    // swapped entries would still compile and only show up as wrong log lines; the %1, %2 markers
    // must also fit the arguments each text is given.
    static const Texts t{
        QStringLiteral("事件周请求正在进行中，忽略本次请求"),
        QStringLiteral("事件周请求频率过高，距离上次请求仅 %1 秒，忽略本次请求（最小间隔：%2 秒）"),
        QStringLiteral("单日事件请求被忽略: 日期 %1 在周请求范围内且周请求正在进行中"),
        QString(),
        QStringLiteral("socket 单日事件数据在 %1 秒内未返回，date=%2，改用 HTTP 单日请求补齐数据"),
        true,
        QStringLiteral("解析第%1项事件数据失败: %2, 数据: %3"),
        QStringLiteral("取消 socket 单日事件超时计时器: %1"),
        QStringLiteral("收到的是JSON对象而非数组，键: %1"),
        QStringLiteral("未知的事件JSON数据类型: %1"),
        QStringLiteral("zlib inflate rili event data failed:%1, error: %2"),
        QStringLiteral("socket 周事件数据在 %1 秒内未全部返回，剩余未完成天数：%2，改用 HTTP 周请求兜底"),
        QStringLiteral("使用 HTTP 并发请求补齐未完成的事件日期数据: %1"),
        QStringLiteral("HTTP 请求日历事件失败: date=%1, status=%2"),
        QStringLiteral("HTTP 周事件请求全部失败"),
        QStringLiteral("HTTP 周事件请求发生异常: %1"),
        QStringLiteral("/get/event?"),
    };
    return t;
}

int CalendarEvMag::fillDay(const QString& date, const ordered_json& items)
{
    // Creates the entry if the day is new, even when no item follows. A day answered with nothing
    // is thus stored as an empty list, which getFilteredEvents tells apart from a day that was not
    // loaded.
    QList<CalendarEventModel>& day = m_eventMap[date];
    day.clear();
    int index = 0;
    for (const ordered_json& e : items) {
        try {
            day.append(CalendarEventModel::fromJson(e));
        } catch (const std::exception& ex) {
            logElementFailure(texts().elementFailed, index, QString::fromUtf8(ex.what()), e);
        }
        // Failed items are counted too, so a logged position is the place in the received list.
        // The returned number covers only the kept ones: ten items with two unreadable give 8.
        ++index;
    }
    return int(day.size());
}

void CalendarEvMag::onHttpDayFilled(const QString&, int count)
{
    corekit::Console::out(QStringLiteral("日历事件条数:") + QString::number(count));
}

void CalendarEvMag::postKindNotification()
{
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strUpadeCalendarEvent);
}

void CalendarEvMag::_onDayDataReady(const QString& date)
{
    LogUtils::i(QStringLiteral("socket 单日事件数据已返回: ") + date);
    postKindNotification();
}

void CalendarEvMag::onHttpWeekDone(bool ok)
{
    if (!ok)
        return;
    const QStringList keys = MyGlobal::buildWeekDateKeys();
    // The week is rebuilt only if at least one of its days holds items; an answer that leaves them
    // all empty does not replace the lists already built.
    if (std::any_of(keys.begin(), keys.end(), [this](const QString& k) { return dayHasItems(k); }))
        _buildWeekPaperFromSocket();
}

void CalendarEvMag::_buildWeekPaperFromSocket()
{
    weekEventLists.clear();
    // A day that is not loaded adds an empty list, so entry n of weekEventLists belongs to key n
    // of the week.
    for (const QString& key : MyGlobal::buildWeekDateKeys())
        weekEventLists.append(m_eventMap.value(key));
    CalendarDaMag::instance().processWeekResultsToPaperMap();
}

// No value means the day was not loaded; an empty list means it was, but no event passes the
// filter. The stored events are left as they are.
std::optional<QList<CalendarEventModel>> CalendarEvMag::getFilteredEvents(const QString& date) const
{
    const auto it = m_eventMap.constFind(date);
    if (it == m_eventMap.constEnd())
        return std::nullopt;
    const QStringList countries = CalendarFilterManager::instance().getSelectedCountries();
    const QList<qint64> levels = CalendarFilterManager::storedStarLevels();
    const bool major = CalendarFilterManager::storedMajorOnly();
    QList<CalendarEventModel> out;
    for (const CalendarEventModel& e : *it) {
        const qint64 star = e.star.value_or(0);
        // The major-only switch overrides the chosen levels. With levels 1 and 2 chosen, a 2-star
        // event passes and a 3-star one does not; with major-only on it is the other way round. An
        // empty level list lets every star count through, and a missing star counts as 0.
        if (!levels.isEmpty() && !levels.contains(star) && !major)
            continue;
        if (major && star < 3)
            continue;
        const QString country = e.country.value_or(QString());
        // A match needs the event's country to contain a chosen name, not to equal it. With no
        // country chosen this test is skipped.
        if (!countries.isEmpty()
            && std::none_of(countries.begin(), countries.end(), [&](const QString& n) { return country.contains(n); }))
            continue;
        out.append(e);
    }
    return out;
}

void CalendarEvMag::updateEventClock(const QString& date, qint64 id)
{
    const auto day = m_eventMap.find(date);
    if (day == m_eventMap.end())
        return;
    // Works on the stored events themselves, so the cleared reminder is seen by the next
    // getFilteredEvents call. Events without an id do not match, and the search ends at the first
    // hit.
    for (CalendarEventModel& e : *day)
        if (e.id == id) {
            e.iClock = 0;
            return;
        }
}

void CalendarEvMag::clearForTests()
{
    m_eventMap.clear();
    weekEventLists.clear();
    resetLoaderForTests();
}

void HttpCalendarEvMag::sendRequestRiliEvent(const QString& date, std::function<void(const QString&)> onDayDataReady,
                                             std::function<void(bool)> done)
{
    CalendarEvMag::instance().httpDay(date, false, [date, onDayDataReady, done](bool ok) {
        // Runs on failure as well, and before done, so whoever waits for the day is released
        // either way. Either callback may be left empty.
        if (onDayDataReady)
            onDayDataReady(date);
        if (done)
            done(ok);
    });
}

void HttpCalendarEvMag::sendRequestRiliEventByWeek(const QStringList& dates, std::function<void(bool)> done)
{
    CalendarEvMag::instance().httpWeek(dates, std::move(done));
}

// ---- holidays

CalendarHoMag& CalendarHoMag::instance()
{
    static CalendarHoMag* s = new CalendarHoMag;
    return *s;
}

void CalendarHoMag::resetForTests()
{
    _holidayList.clear();
    if (m_timer)
        m_timer->deleteLater();
    m_timer = nullptr;
    m_requesting = false;
    m_lastRequest.reset();
    // HTTP replies still on their way carry the old number and are ignored when they arrive, so
    // they cannot refill the list just cleared.
    ++m_generation;
}

void CalendarHoMag::sendReqRiliHolidayBySocket(const QString& date)
{
    if (m_requesting) {
        LogUtils::i(QStringLiteral("假期请求正在进行中，忽略本次请求: ") + date);
        return;
    }
    const QDateTime now = corekit::Clock::now();
    const int spacing = CalendarTiming::current().holidaySpacingS;
    if (m_lastRequest) {
        const qint64 seconds = m_lastRequest->secsTo(now);
        // Whole seconds are compared: with a spacing of 10, a call after 9 seconds is ignored and
        // one after 10 goes through. The very first request has no earlier time and passes.
        if (seconds < spacing) {
            LogUtils::i(QStringLiteral("假期请求频率过高，距离上次请求仅 %1 秒，忽略本次请求（最小间隔：%2 秒）").arg(seconds).arg(spacing));
            return;
        }
    }
    // Marked before sending, so that a further call is turned away until a reply or the timeout
    // clears the flag.
    m_requesting = true;
    m_lastRequest = now;
    CalendarSocketSender::send(QStringLiteral("page=1"), 666, CalendarSocketDataRequestType::eHoliday, false);
    if (m_timer)
        m_timer->deleteLater();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    QTimer* timer = m_timer;
    connect(timer, &QTimer::timeout, this, [this, timer, date] {
        // A timer that has been replaced or dropped may still fire before deleteLater removes it.
        // Comparing it with the current one keeps that timeout from starting an HTTP request.
        if (m_timer != timer)
            return;
        LogUtils::e(QStringLiteral("socket 单日假期数据在 %1 秒内未返回，date=%2，改用 HTTP 单日请求补齐数据")
                        .arg(CalendarTiming::current().holidayTimeoutMs / 1000)
                        .arg(date));
        // The timer is inside its own signal here, so it must be deleted later and not at once.
        // Clearing the pointer also marks the socket wait as over before HTTP takes its place.
        m_timer->deleteLater();
        m_timer = nullptr;
        m_requesting = false;
        _sendRequestRiliHoliday(date);
    });
    timer->start(CalendarTiming::current().holidayTimeoutMs);
}

void CalendarHoMag::fill(const ordered_json& items)
{
    // The new items replace the old list instead of being added to it. Callers check that they
    // hold an array before coming here, so a malformed reply does not empty the list.
    _holidayList.clear();
    int index = 0;
    for (const ordered_json& e : items) {
        try {
            _holidayList.append(CalendarHolidayModel::fromJson(e));
        } catch (const std::exception& ex) {
            LogUtils::e(QStringLiteral("解析第%1项假期数据失败: %2, 数据: %3")
                            .arg(index + 1)
                            .arg(QString::fromUtf8(ex.what()), QString::fromUtf8(corekit::dumpJson(e))));
        }
        ++index;
    }
}

void CalendarHoMag::processHolidayData(const QString& page, const QString& requestId, const QString& payload)
{
    const CalendarPayload p = CalendarPayload::open(payload);
    // Each early return in this method leaves the timer running and the request marked as open. An
    // empty or unreadable socket reply therefore ends in the timeout, which fetches the data over
    // HTTP.
    switch (p.step) {
    case CalendarPayload::Step::Empty:
    case CalendarPayload::Step::NoData:
        return;
    case CalendarPayload::Step::Failed:
        LogUtils::e(QStringLiteral("zlib inflate rili holiday data failed:") + page + QStringLiteral(", error: ") + p.error);
        return;
    case CalendarPayload::Step::BadJson:
    case CalendarPayload::Step::Ok:
        break;
    }
    LogUtils::i(QStringLiteral("日历假期数据解压成功 - 分页:%1, 请求ID:%2, deflate len:%3->inflate len:%4")
                    .arg(page, requestId)
                    .arg(p.encodedLength)
                    .arg(p.inflatedLength));
    // Handled after the switch because the data did inflate: the sizes are logged first, then the
    // JSON error.
    if (p.step == CalendarPayload::Step::BadJson) {
        LogUtils::e(QStringLiteral("解析JSON失败: ") + p.error);
        return;
    }
    if (!p.json.is_object()) {
        LogUtils::e(QStringLiteral("未知的假期JSON数据类型: ") + calendarJsonTypeName(p.json));
        return;
    }
    const auto data = p.json.find("data");
    if (data == p.json.end() || !data->is_array()) {
        LogUtils::i(QStringLiteral("收到的是JSON对象且未包含 data 数组，键: ") + calendarJsonKeys(p.json));
        return;
    }
    fill(*data);
    LogUtils::i(QStringLiteral("日历假期数据处理完成 - 分页:%1  , 总计:%2").arg(page).arg(_holidayList.size()));
    // A running timer means a request is waiting for this reply, so the wait is ended and the
    // notification goes out. Without one, the list is refilled and nothing more happens.
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
        LogUtils::i(QStringLiteral("取消 socket 单日假期超时计时器: ") + page);
        m_requesting = false;
        _onDayDataReady(page, QStringLiteral("socket"));
    }
}

void CalendarHoMag::_sendRequestRiliHoliday(const QString& date)
{
    const QString url = CalendarHttp::url(QStringLiteral("/get/holiday?"), date);
    LogUtils::i(QStringLiteral("日历假期请求URL: ") + url);
    // A failed reply keeps the held list; the notification still comes so the list stops waiting.
    const int generation = m_generation;
    // The common ending of all HTTP outcomes. It checks the generation itself because the failed
    // handler calls it directly, without the test the other handlers make first.
    auto finish = [this, date, generation] {
        if (generation != m_generation)
            return;
        m_requesting = false;
        _onDayDataReady(date, QStringLiteral("http"));
    };
    auto current = [this, generation] { return generation == m_generation; };
    CalendarHttp::Handlers h;
    h.data = [this, date, finish, current](const ordered_json& data) {
        // Tested before anything is touched, since a reply from before a reset must neither fill
        // the list nor log an error.
        if (!current())
            return;
        if (!data.is_array()) {
            LogUtils::e(QStringLiteral("解析 HTTP 响应失败: date=") + date + QStringLiteral(", error=\"data\" is not an array"));
            finish();
            return;
        }
        fill(data);
        corekit::Console::out(QStringLiteral("日历假期条数:") + QString::number(_holidayList.size()));
        finish();
    };
    // The service answered but turned the request down: its own message is shown to the user, or
    // the timeout text when it sent none.
    h.refused = [finish, current](int code, const std::optional<QString>& message) {
        if (!current())
            return;
        corekit::Console::out(QStringLiteral("iStatus: ") + QString::number(code));
        MyGlobal::showError(message ? *message : QStringLiteral("超时...."));
        finish();
    };
    h.broken = [date, finish, current](const QString& error) {
        if (!current())
            return;
        LogUtils::e(QStringLiteral("解析 HTTP 响应失败: date=") + date + QStringLiteral(", error=") + error);
        finish();
    };
    // A failed transfer shows no message; it only clears the flag and notifies.
    h.failed = finish;
    CalendarHttp::get(url, this, std::move(h));
}

// The text is the page for a socket reply and the date for an HTTP one. It is only logged, so
// listeners get the same notification from both and read the list themselves.
void CalendarHoMag::_onDayDataReady(const QString& text, const QString& source)
{
    LogUtils::i(QStringLiteral(" 单日") + source + QStringLiteral("数据已返回: ") + text);
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strUpadeCalendarHoliday);
}

} // namespace app
