/*
 * Keeps the calendar reminders in a list, mirrors that list as a JSON array in local storage and
 * fires reminders that are due. Changes are made in memory first and then the whole list is
 * written, so a save made before loadData() has run replaces what was stored. The check is driven
 * from outside with the current time: it updates the calendar data, shows a toast and a
 * notification for each due reminder, and afterwards removes them and posts the refresh notices.
 * Toasts that nobody could see wait for the window.
 */
#include "app/calendar/calendarclockmanager.h"

#include "app/calendar/calendardamag.h"
#include "app/calendar/calendarevmag.h"
#include "app/calendar/calendardatemodel.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "platform/platform.h"
#include "uikit/myglobal.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace app {

using namespace corekit::jsonfield;

namespace {
const QString kStoreKey = QStringLiteral("jsonStringClock");

// These words are stored, and fromJson() compares against the same ones, so both places must
// change together.
const char* kindText(CalendarReminderKind k) { return k == CalendarReminderKind::Data ? "data" : "event"; }

bool canBeSeen(const QWidget* w) { return w && w->isVisible() && !w->isMinimized(); }

// A toast on a hidden or minimised window fades unseen, and without a notification service
// nothing else tells the user that a reminder fired (and it is gone from the store). Such
// toasts wait until the app's window is shown again.
class UnseenReminderToasts : public QObject {
public:
    static UnseenReminderToasts& instance()
    {
        // The application object is the parent, so it must exist before the first call, and it
        // deletes this object at its end.
        static auto* s = new UnseenReminderToasts(qApp);
        return *s;
    }

    void show(const QString& text)
    {
        // Without any window the toast goes to the console, as every toast does then.
        const QWidget* host = MyGlobal::toastHost();
        if (!host || canBeSeen(host)) {
            MyGlobal::showInfo(text);
            return;
        }
        m_texts << text;
        // The filter sees the events of the whole application, so it is installed only while texts
        // are waiting, and once for any number of them.
        if (!m_watching) {
            qApp->installEventFilter(this);
            m_watching = true;
        }
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        // Only top-level windows count. The filter runs before the window has handled the event,
        // so the flush is left to the next turn of the event loop.
        if ((t == QEvent::Show || t == QEvent::WindowStateChange || t == QEvent::WindowActivate) && o->isWidgetType()
            && static_cast<QWidget*>(o)->isWindow())
            QTimer::singleShot(0, this, [this] { flush(); });
        return false;
    }

private:
    using QObject::QObject;

    void flush()
    {
        QWidget* host = MyGlobal::toastHost();
        // Several window events can each queue a flush; the first one that finds the host visible
        // empties the list and the others return here.
        if (m_texts.isEmpty() || !canBeSeen(host))
            return;
        // The filter goes and the list is emptied before the first toast, so window events caused
        // by showing them start no second round.
        qApp->removeEventFilter(this);
        m_watching = false;
        const QStringList texts = std::exchange(m_texts, {});
        for (const QString& text : texts)
            MyGlobal::showInfo(text);
    }

    QStringList m_texts;
    bool m_watching = false;
};
} // namespace

// Unset fields are written as null, but an unset kind is left out, so a record without a kind is
// still one after a save.
ordered_json CalendarClockModel::toJson() const
{
    ordered_json j = ordered_json::object();
    j["id"] = id ? ordered_json(*id) : ordered_json(nullptr);
    j["iTime"] = iTime ? ordered_json(*iTime) : ordered_json(nullptr);
    j["strMsg"] = strMsg ? ordered_json(corekit::toStd(*strMsg)) : ordered_json(nullptr);
    j["iAheadTime"] = iAheadTime ? ordered_json(*iAheadTime) : ordered_json(nullptr);
    j["strKey"] = strKey ? ordered_json(corekit::toStd(*strKey)) : ordered_json(nullptr);
    if (kind)
        j["kind"] = kindText(*kind);
    return j;
}

CalendarClockModel CalendarClockModel::fromJson(const ordered_json& j)
{
    if (!j.is_object())
        throw FormatError("a reminder is not an object");
    CalendarClockModel r;
    r.id = strictInt(j, "id");
    r.iTime = strictInt(j, "iTime");
    r.iAheadTime = strictInt(j, "iAheadTime");
    r.strMsg = strictText(j, "strMsg");
    r.strKey = strictText(j, "strKey");
    (void)strictText(j, "strNameTag"); // accepted, dropped
    // An unknown word leaves the kind unset, and the record is then treated like one stored
    // without a kind.
    if (const std::optional<QString> k = strictText(j, "kind")) {
        if (*k == QLatin1String("data"))
            r.kind = CalendarReminderKind::Data;
        else if (*k == QLatin1String("event"))
            r.kind = CalendarReminderKind::Event;
    }
    return r;
}

CalendarClockManager& CalendarClockManager::_getInstance()
{
    static CalendarClockManager s;
    return s;
}

void CalendarClockManager::putInPlace(const CalendarClockModel& r)
{
    for (CalendarClockModel& held : m_map) {
        // A missing kind on either side matches any kind: a new Data reminder for id 7 replaces a
        // held one for 7 without a kind, but is added beside an Event one.
        const bool same = held.id == r.id && (!held.kind || !r.kind || held.kind == r.kind);
        if (same) {
            held = r; // keeps its place
            return;
        }
    }
    m_map.append(r);
}

void CalendarClockManager::loadData()
{
    const std::optional<QString> text = corekit::LocalStorageUtil::getString(kStoreKey);
    if (!text || text->isEmpty()) {
        corekit::Console::out(QStringLiteral("没有找到存储的闹钟数据"));
        return;
    }
    try {
        const ordered_json list = corekit::parseJson(text->toUtf8());
        if (!list.is_array())
            throw FormatError("the stored reminders are not a JSON array");
        // Cleared only after the text has parsed as an array, so unreadable text leaves the
        // current list as it was. A bad record further on ends the loading with the records read
        // before it.
        m_map.clear();
        for (const ordered_json& e : list) {
            const CalendarClockModel r = CalendarClockModel::fromJson(e);
            // A stored record stands in its own slot: two legacy records of one id are one.
            bool replaced = false;
            // Stricter than putInPlace(): here the kinds must be equal, so a record without a kind
            // and a Data record of the same id both stay.
            for (CalendarClockModel& held : m_map)
                if (held.id == r.id && held.kind == r.kind) {
                    held = r;
                    replaced = true;
                    break;
                }
            if (!replaced)
                m_map.append(r);
        }
        corekit::Console::out(QStringLiteral("成功加载 ") + QString::number(m_map.size()) + QStringLiteral(" 个闹钟数据"));
    } catch (const std::exception& e) {
        corekit::Console::out(QStringLiteral("加载闹钟数据失败: ") + QString::fromUtf8(e.what()));
    }
}

void CalendarClockManager::_saveData()
{
    ordered_json list = ordered_json::array();
    for (const CalendarClockModel& r : m_map)
        list.push_back(r.toJson());
    corekit::LocalStorageUtil::setData(kStoreKey, corekit::dumpJson(list).toStdString());
}

void CalendarClockManager::_addCalenderWarring(qint64 iId, qint64 iPubTime, int seconds, const QString& strMsg,
                                               const QString& strKey, CalendarReminderKind kind)
{
    CalendarClockModel r;
    r.id = iId;
    // The stored time is the moment to fire, not the publication: 10000 with a lead of 300 gives
    // 9700.
    r.iTime = iPubTime - seconds;
    r.strMsg = strMsg;
    r.iAheadTime = seconds;
    r.strKey = strKey;
    r.kind = kind;
    putInPlace(r);
    _saveData();
}

void CalendarClockManager::changeWarring(qint64 iId, qint64 iPubTime, const QString& strMsg, int iTag,
                                         const QString& strKey, CalendarReminderKind kind)
{
    corekit::Console::out(QStringLiteral("设置提醒 iId = %1 iPubTime=%2 strMsg= %3 iTag = %4").arg(iId).arg(iPubTime).arg(strMsg).arg(iTag));
    // Tag 0 removes, 1 to 6 pick a lead from kAheadSeconds, and other values change nothing and
    // are only logged.
    if (iTag == 0)
        removeCalenderWarring(iId, kind);
    else if (iTag >= 1 && iTag <= 6)
        _addCalenderWarring(iId, iPubTime, kAheadSeconds[iTag], strMsg, strKey, kind);
    QList<qint64> leads;
    corekit::Console::out(QStringLiteral("strText = ") + getCalenderWarringTime(iId, leads, kind));
}

QString CalendarClockManager::getCalenderWarringTime(qint64 iId, QList<qint64>& leads, CalendarReminderKind kind) const
{
    // The first match decides. Its lead is appended to `leads`, which is not cleared here; without
    // a match the text is empty and `leads` stays untouched.
    for (const CalendarClockModel& r : m_map) {
        if (!r.isFor(kind, iId))
            continue;
        const QDateTime t = beijingWallOfSecs(r.iTime.value_or(0));
        if (r.iAheadTime)
            leads.append(*r.iAheadTime);
        return QString::asprintf("%02d:%02d 提醒", t.time().hour(), t.time().minute());
    }
    return {};
}

const QList<ReminderOption>& CalendarClockManager::getReminderOpList()
{
    // Built on the first call. The entry at position i carries the lead of tag i + 1, an order the
    // alarm panel relies on when it turns a row into a tag.
    if (m_options.isEmpty()) {
        static const char* const labels[] = {"提前5分钟", "提前10分钟", "提前15分钟", "提前30分钟", "提前45分钟", "提前1小时"};
        for (int i = 1; i <= 6; ++i)
            m_options.append(ReminderOption{kAheadSeconds[i], QString::fromUtf8(labels[i - 1])});
    }
    return m_options;
}

void CalendarClockManager::removeCalenderWarring(qint64 iId, CalendarReminderKind kind)
{
    // Takes out the first match only; the list is saved even when nothing matched.
    for (qsizetype i = 0; i < m_map.size(); ++i)
        if (m_map[i].isFor(kind, iId)) {
            m_map.removeAt(i);
            break;
        }
    _saveData();
}

QString CalendarClockManager::notificationBody(const QString& text)
{
    if (text.size() <= 30)
        return text;
    // The limit counts UTF-16 units. If the 30th is the first half of a surrogate pair, the cut
    // moves to 29 so that no half character is left at the end.
    qsizetype n = 30;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

void CalendarClockManager::checkCalenderWarring(const QDateTime& now)
{
    // Works only in second 0 of a minute, so the caller must pass a time that falls there. A
    // reminder set for 12:00:30 fires at 12:01:00, and one missed earlier fires at the next check
    // that passes.
    if (now.time().second() != 0)
        return;
    const qint64 nowS = now.toSecsSinceEpoch();
    QList<CalendarClockModel> fired;
    for (const CalendarClockModel& r : m_map) {
        // Without a trigger time a reminder never comes due.
        const QString trigger = r.iTime ? QDateTime::fromSecsSinceEpoch(*r.iTime).toString(Qt::ISODate) : QStringLiteral("none");
        corekit::Console::out(QStringLiteral("Checking alarm: ") + r.strMsg.value_or(QString()) + QStringLiteral(" Trigger at: ")
                              + trigger + QStringLiteral(" Current: ") + now.toString(Qt::ISODate));
        if (!r.iTime || *r.iTime > nowS)
            continue;
        const QString key = r.strKey.value_or(QString());
        const QString msg = r.strMsg.value_or(QString());
        corekit::Console::out(QStringLiteral("触发闹钟 ") + key);
        const qint64 id = r.id.value_or(0);
        // A record without a kind could belong to either list, so both are updated.
        if (!r.kind || *r.kind == CalendarReminderKind::Data)
            CalendarDaMag::instance().updateRiliDataClock(key, id);
        if (!r.kind || *r.kind == CalendarReminderKind::Event)
            CalendarEvMag::instance().updateEventClock(key, id);
        // Only noted here, because removing from m_map now would disturb the loop running over it.
        fired.append(r);
        UnseenReminderToasts::instance().show(msg);
        platform::LocalNotification n;
        n.heading = QStringLiteral("日历提醒");
        n.title = QStringLiteral("日历提醒: ") + key;
        n.body = notificationBody(msg);
        // Mixed from key, id and trigger time, so that different reminders normally get different
        // notification ids.
        n.id = int(qHash(key) ^ qHash(id) ^ qHash(r.iTime.value_or(0)));
        platform::Platform::instance().notifier().showLocalNotification(n);
    }
    if (fired.isEmpty())
        return;
    // Id and kind must both be equal, so firing a Data reminder leaves an Event reminder of the
    // same id in place.
    for (const CalendarClockModel& r : fired) {
        for (qsizetype i = 0; i < m_map.size(); ++i)
            if (m_map[i].id == r.id && m_map[i].kind == r.kind) {
                m_map.removeAt(i);
                break;
            }
        _saveData();
    }
    // Posted after the removal, so listeners that ask again no longer find the fired reminders.
    // Both notices go out whichever kind fired.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strUpadeCalendarDate);
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strUpadeCalendarEvent);
}

} // namespace app
