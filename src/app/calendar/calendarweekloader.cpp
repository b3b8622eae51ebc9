/*
 * Fetches calendar days over a socket and turns to HTTP when a timer runs out first. requestDay
 * and requestWeek send frames and start timers; processReply stores what arrives through the
 * subclass's fillDay, then ends the wait for a single day or counts the date towards the week.
 * Time-outs lead to httpDay or httpWeek, which report through callbacks. The week's date list,
 * answered list and requesting flag tie these paths together, while subclasses supply texts,
 * storage and notifications through virtual hooks.
 */
#include "app/calendar/calendarweekloader.h"

#include "corekit/clock.h"
#include "corekit/logutils.h"
#include "uikit/myglobal.h"

#include <QTimer>
#include <memory>

namespace app {

using corekit::LogUtils;

// Index 0 is logged as 1. The error and the element go in through one two-argument arg call, so a
// percent sequence inside the error is not taken for the element's placeholder.
void CalendarWeekLoader::logElementFailure(const QString& format, int index, const QString& error, const ordered_json& element)
{
    LogUtils::e(format.arg(index + 1).arg(error, QString::fromUtf8(corekit::dumpJson(element))));
}

// A date without a timer is a no-op. deleteLater is needed because onDayTimeout calls this from
// inside the timer's own timeout signal, where a direct delete would destroy the sender.
void CalendarWeekLoader::cancelDayTimer(const QString& date)
{
    if (QTimer* t = m_dayTimers.take(date)) {
        t->stop();
        t->deleteLater();
    }
}

void CalendarWeekLoader::resetLoaderForTests()
{
    for (const QString& d : m_dayTimers.keys())
        cancelDayTimer(d);
    if (m_weekTimer)
        m_weekTimer->deleteLater();
    m_weekTimer = nullptr;
    m_weekDateSet.reset();
    m_weekAnswered.clear();
    m_weekRequesting = false;
    m_lastWeekRequestTime.reset();
    // HTTP handlers hold the old number and return early from now on, so an old reply cannot fill
    // a day after the reset.
    ++m_generation;
}

void CalendarWeekLoader::requestDay(const QString& date, CalendarRequestType type)
{
    const Texts& tx = texts();
    if (type == CalendarRequestType::week) {
        CalendarSocketSender::send(date, calendarRequestId(date), kind(), true);
        return;
    }
    // A date of the running week is already covered by the week's request and timer, so it gets no
    // second frame.
    if (m_weekRequesting && m_weekDateSet && m_weekDateSet->contains(date)) {
        LogUtils::i(tx.dayIgnored.arg(date));
        return;
    }
    if (!tx.dayRequested.isEmpty())
        LogUtils::i(tx.dayRequested.arg(date));
    if (sendsBeforeTimer())
        CalendarSocketSender::send(date, calendarRequestId(date), kind(), false);
    // A repeated request restarts the wait for its date. The identity check in the lambda ignores
    // a timeout from a timer that is no longer the registered one.
    cancelDayTimer(date);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, date, timer] {
        if (m_dayTimers.value(date) == timer)
            onDayTimeout(date);
    });
    m_dayTimers.insert(date, timer);
    timer->start(CalendarTiming::current().dayTimeoutMs);
    if (!sendsBeforeTimer())
        CalendarSocketSender::send(date, calendarRequestId(date), kind(), false);
}

void CalendarWeekLoader::onDayTimeout(const QString& date)
{
    const Texts& tx = texts();
    const QString line = tx.dayTimedOut.arg(CalendarTiming::current().dayTimeoutMs / 1000).arg(date);
    if (tx.dayTimeoutIsError)
        LogUtils::e(line);
    else
        LogUtils::i(line);
    // With the timer gone, a socket reply that comes during the HTTP fetch still fills the day but
    // does not call onDayReady; httpDay does the notifying.
    cancelDayTimer(date);
    httpDay(date, true, {});
}

void CalendarWeekLoader::processReply(const QString& date, const QString& requestId, const QString& payload)
{
    if (payload.isEmpty())
        return;
    const Texts& tx = texts();
    QString error;
    const std::optional<QString> key = calendarIntToDateString(requestId.toLongLong(), &error);
    if (!key) {
        LogUtils::e(QStringLiteral("无法解析 requestId 为日期: requestid=") + requestId + QStringLiteral(", error=") + error);
        return;
    }
    // The request id decides whether the reply belongs to the week, while the data and the
    // answered mark are filed under the callback date.
    const bool weekAnswer = m_weekDateSet && m_weekDateSet->contains(*key);
    if (weekAnswer && *key != date)
        LogUtils::i(QStringLiteral("日期不一致: requestId反推=") + *key + QStringLiteral(", 回调日期=") + date
                    + QStringLiteral(", 使用回调日期"));
    const CalendarPayload p = CalendarPayload::open(payload);
    // Replies that return here leave the timers and the answered list untouched, so a waiting date
    // still reaches its time-out and the HTTP fallback.
    switch (p.step) {
    case CalendarPayload::Step::Empty:
    case CalendarPayload::Step::NoData:
        return;
    case CalendarPayload::Step::Failed:
        LogUtils::e(tx.inflateFailed.arg(date, p.error));
        return;
    case CalendarPayload::Step::BadJson:
        LogUtils::e(QStringLiteral("解析JSON失败: ") + p.error);
        return;
    case CalendarPayload::Step::Ok:
        break;
    }
    if (p.json.is_object()) {
        if (!tx.objectReply.isEmpty())
            LogUtils::i(tx.objectReply.arg(calendarJsonKeys(p.json)));
        return;
    }
    if (!p.json.is_array()) {
        LogUtils::e(tx.unknownJson.arg(calendarJsonTypeName(p.json)));
        return;
    }
    fillDay(date, p.json);
    if (!weekAnswer) {
        if (m_dayTimers.contains(date)) {
            cancelDayTimer(date);
            LogUtils::i(tx.timerCancelled.arg(date));
            onDayReady(date);
        }
        return;
    }
    if (m_weekDateSet->contains(date) && !m_weekAnswered.contains(date))
        m_weekAnswered.append(date);
    bool complete = true;
    for (const QString& k : *m_weekDateSet)
        complete = complete && m_weekAnswered.contains(k);
    if (complete) {
        if (m_weekTimer) {
            m_weekTimer->stop();
            m_weekTimer->deleteLater();
            m_weekTimer = nullptr;
        }
        m_weekRequesting = false;
        buildWeekPaper();
    }
}

void CalendarWeekLoader::requestWeek()
{
    const Texts& tx = texts();
    if (m_weekRequesting) {
        LogUtils::i(tx.weekRunning);
        return;
    }
    const QDateTime now = corekit::Clock::now();
    const int spacing = CalendarTiming::current().weekSpacingS;
    if (m_lastWeekRequestTime) {
        const qint64 seconds = m_lastWeekRequestTime->secsTo(now);
        if (seconds < spacing) {
            LogUtils::i(tx.weekTooSoon.arg(seconds).arg(spacing));
            return;
        }
    }
    m_weekRequesting = true;
    // The spacing counts from the start of a request, so a week that fails also delays the next.
    // With a spacing of 10, a call 4 seconds later is refused.
    m_lastWeekRequestTime = now;
    onWeekStart();
    // Both lists have to be ready before the sends below, because processReply compares against
    // them.
    m_weekDateSet = MyGlobal::buildWeekDateKeys();
    m_weekAnswered.clear();
    if (m_weekTimer)
        m_weekTimer->deleteLater();
    m_weekTimer = new QTimer(this);
    m_weekTimer->setSingleShot(true);
    QTimer* timer = m_weekTimer;
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (m_weekTimer == timer)
            onWeekTimeout();
    });
    timer->start(CalendarTiming::current().weekTimeoutMs);
    for (const QString& date : *m_weekDateSet)
        requestDay(date, CalendarRequestType::week);
}

void CalendarWeekLoader::onWeekTimeout()
{
    const Texts& tx = texts();
    bool complete = m_weekDateSet.has_value();
    if (m_weekDateSet)
        for (const QString& k : *m_weekDateSet)
            complete = complete && m_weekAnswered.contains(k);
    if (complete) {
        m_weekRequesting = false;
        return;
    }
    m_weekTimer->deleteLater();
    m_weekTimer = nullptr;
    // Counts unanswered dates only, whereas the list below also takes answered dates whose day is
    // empty. With seven dates, five answered and one of those empty, the log says 2 and HTTP
    // fetches 3.
    const qsizetype missing = m_weekDateSet ? m_weekDateSet->size() - m_weekAnswered.size() : 0;
    LogUtils::e(tx.weekTimedOut.arg(CalendarTiming::current().weekTimeoutMs / 1000).arg(missing));
    QStringList dates;
    if (m_weekDateSet)
        for (const QString& k : *m_weekDateSet)
            if (!(m_weekAnswered.contains(k) && dayHasItems(k)))
                dates << k;
    if (dates.isEmpty()) {
        m_weekRequesting = false;
        return;
    }
    if (!tx.weekHttpDates.isEmpty())
        LogUtils::i(tx.weekHttpDates.arg(u'[' + dates.join(QStringLiteral(", ")) + u']'));
    // The requesting flag stays set during the HTTP round, so requestWeek is refused until the
    // last date has reported.
    httpWeek(dates, [this](bool ok) {
        m_weekRequesting = false;
        onHttpWeekDone(ok);
    });
}

void CalendarWeekLoader::httpDay(const QString& date, bool notify, std::function<void(bool)> done)
{
    const Texts& tx = texts();
    // Success goes to onDayReady, failure to the kind's general notification, both only with
    // notify. httpWeek passes false and leaves the outcome to its own callback.
    auto finish = [this, date, notify, done](bool ok) {
        if (ok && notify)
            onDayReady(date);
        else if (notify)
            postKindNotification();
        if (done)
            done(ok);
    };
    const int generation = m_generation;
    // A reply from before a reset ends without finish, so its done callback is not called.
    auto current = [this, generation] { return generation == m_generation; };
    CalendarHttp::Handlers h;
    h.data = [this, date, finish, current](const ordered_json& data) {
        if (!current())
            return;
        if (!data.is_array()) {
            LogUtils::e(QStringLiteral("解析 HTTP 响应失败: date=") + date + QStringLiteral(", error=\"data\" is not an array"));
            finish(false);
            return;
        }
        onHttpDayFilled(date, fillDay(date, data));
        finish(true);
    };
    h.refused = [this, date, finish, current](int code, const std::optional<QString>& message) {
        if (!current())
            return;
        LogUtils::e(texts().httpStatus.arg(date).arg(code));
        if (message) {
            LogUtils::e(QStringLiteral("错误信息: ") + *message);
            MyGlobal::showError(*message);
        } else {
            MyGlobal::showError(QStringLiteral("超时...."));
        }
        finish(false);
    };
    h.broken = [date, finish, current](const QString& error) {
        if (!current())
            return;
        LogUtils::e(QStringLiteral("解析 HTTP 响应失败: date=") + date + QStringLiteral(", error=") + error);
        finish(false);
    };
    h.failed = [finish, current] {
        if (current())
            finish(false);
    };
    CalendarHttp::get(CalendarHttp::url(tx.httpPath, date), this, std::move(h));
}

void CalendarWeekLoader::httpWeek(const QStringList& dates, std::function<void(bool)> done)
{
    // With no dates no handler would ever run, so done has to be called here.
    if (dates.isEmpty()) {
        done(false);
        return;
    }
    struct Tally {
        qsizetype left = 0;
        bool any = false;
    };
    auto tally = std::make_shared<Tally>();
    tally->left = dates.size();
    for (const QString& date : dates)
        httpDay(date, false, [this, tally, done](bool ok) {
            // All callbacks share one tally. For three dates that end ok, failed, ok, left goes 2,
            // 1, 0 and done(true) runs once, at the last.
            tally->any = tally->any || ok;
            if (--tally->left > 0)
                return;
            if (!tally->any)
                LogUtils::e(texts().httpWeekNone);
            done(tally->any);
        });
}

} // namespace app
