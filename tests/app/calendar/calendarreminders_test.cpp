/*
 * Checks reminders from being set, through storage and the minute tick, to the notification or
 * toast, along with the panel in which a user picks one. CalendarClockManager turns a publication
 * time and an option number into a trigger time, writes the list as JSON under one key, and on a
 * tick shows, removes and announces whatever is due. The panel makes its changes through that same
 * manager, so the tests read both the list in memory and the stored text. The platform is a fake
 * that records the notifications shown, and ticks are passed in by hand.
 */
#include "app/calendar/calendaralarmpanel.h"
#include "app/calendar/calendarlists.h"
#include "calendarfixture.h"
#include "platform/fake/fakeplatform.h"
#include "snapshotcheck.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/toast.h"

#include <QLabel>
#include <QTest>
#include <QTimeZone>

using namespace app;
using namespace caltest;
using corekit::NotifyKey;

namespace {
// Seconds since the epoch for a time on the test day, read in the machine's zone. Publication
// times are given in this form.
qint64 at(int h, int m, int s = 0) { return QDateTime(QDate(2025, 1, 6), QTime(h, m, s)).toSecsSinceEpoch(); }
// The same day as a QDateTime, the form in which the clock and the minute check take it.
QDateTime tick(int h, int m, int s = 0) { return QDateTime(QDate(2025, 1, 6), QTime(h, m, s)); }
// A missing key reads as an empty text, which differs from the "[]" of an emptied list.
QString stored() { return corekit::LocalStorageUtil::getString(QStringLiteral("jsonStringClock")).value_or(QString()); }
} // namespace

class CalendarReminders : public CalendarTest {
protected:
    // Built on the base fixture's directories, which exist by then because base classes are
    // constructed first.
    platform::fake::FakePlatform fakes{m_dirs.root()};
    // A reference to the shared manager, so its reminders carry on from one step of a test to the
    // next.
    CalendarClockManager& clocks = CalendarClockManager::_getInstance();
};

TEST_F(CalendarReminders, ARemindersTriggerTimeIsCheckedOnTheMinuteTick)
{
    const QString day = QStringLiteral("2025-01-06");
    // Option 3 is a lead of 900 seconds: 10:15:30 becomes the trigger time 10:00:30, and that is
    // what iTime stores.
    clocks.changeWarring(77, at(10, 15, 30), QStringLiteral("美国12月CPI年率"), 3, day, CalendarReminderKind::Data);
    EXPECT_EQ(stored().toStdString(),
              R"([{"id":77,"iTime":)" + std::to_string(at(10, 0, 30))
                  + R"(,"strMsg":"美国12月CPI年率","iAheadTime":900,"strKey":"2025-01-06","kind":"data"}])");
    QList<qint64> leads;
    // The text is returned and the lead time is added to the list passed in. A lookup with the
    // wrong kind gives an empty text and adds nothing.
    EXPECT_EQ(clocks.getCalenderWarringTime(77, leads, CalendarReminderKind::Data), QStringLiteral("10:00 提醒"));
    EXPECT_EQ(leads, QList<qint64>{900});
    leads.clear();
    EXPECT_EQ(clocks.getCalenderWarringTime(77, leads, CalendarReminderKind::Event), QString()) << "an event of the same number";
    EXPECT_TRUE(leads.isEmpty());

    PostCounter posts;
    // The first tick is thirty seconds early. Because just whole minutes are acted on, the
    // reminder for 10:00:30 goes off at 10:01:00.
    clocks.checkCalenderWarring(tick(10, 0, 0));
    clocks.checkCalenderWarring(tick(10, 0, 59)); // due, but not a minute tick
    EXPECT_EQ(clocks.reminders().size(), 1);
    EXPECT_TRUE(fakes.notifier->shown.isEmpty());
    clocks.checkCalenderWarring(tick(10, 1, 0));
    EXPECT_TRUE(clocks.reminders().isEmpty());
    ASSERT_EQ(fakes.notifier->shown.size(), 1);
    EXPECT_EQ(fakes.notifier->shown[0].heading, QStringLiteral("日历提醒"));
    EXPECT_EQ(fakes.notifier->shown[0].title, QStringLiteral("日历提醒: 2025-01-06"));
    EXPECT_EQ(fakes.notifier->shown[0].body, QStringLiteral("美国12月CPI年率"));
    // Both notifications are posted, though the reminder belonged to a macro item.
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarDate), 1);
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarEvent), 1);
    // Firing rewrites the store as well, so a restart would not bring the reminder back.
    EXPECT_EQ(stored(), QStringLiteral("[]"));
}

TEST_F(CalendarReminders, ASetReminderOutlivesARestartUntilItFires)
{
    const QString day = QStringLiteral("2025-01-06");
    // Trigger times are 10:45 for item 41 (900 seconds before 11:00) and 11:55 for event 42 (300
    // before 12:00).
    clocks.changeWarring(41, at(11, 0), QStringLiteral("美国12月非农"), 3, day, CalendarReminderKind::Data);
    clocks.changeWarring(42, at(12, 0), QStringLiteral("讲话"), 1, day, CalendarReminderKind::Event);
    const QString before = stored();

    // The next run: the settings read back from their file, the reminders loaded, the ticks on.
    clocks.clearForTests();
    // Reading the settings from their file again means that a reminder which had reached memory
    // alone would be missing after loadData().
    corekit::LocalStorageUtil::init(m_dirs.supportDir());
    clocks.loadData();
    ASSERT_EQ(clocks.reminders().size(), 2);
    for (int m = 1; m < 45; ++m)
        clocks.checkCalenderWarring(tick(10, m));
    EXPECT_EQ(clocks.reminders().size(), 2) << "nothing due before 10:45";
    // Ticks with nothing due leave the stored text as it was.
    EXPECT_EQ(stored(), before);
    clocks.checkCalenderWarring(tick(10, 45));
    ASSERT_EQ(clocks.reminders().size(), 1);
    EXPECT_EQ(clocks.reminders()[0].id, 42);
    ASSERT_EQ(fakes.notifier->shown.size(), 1);
    EXPECT_EQ(fakes.notifier->shown[0].body, QStringLiteral("美国12月非农"));
}

TEST_F(CalendarReminders, AReminderThatFiresUnseenIsToldWhenTheWindowIsBack)
{
    // Without a notification service the toast is all the user gets: one on a hidden or
    // minimised window would fade unseen.
    const QString day = QStringLiteral("2025-01-06");
    // In the hidden case the window is simply not shown; the other one is shown minimised.
    for (const char* state : {"hidden", "minimised"}) {
        SCOPED_TRACE(state);
        QWidget window;
        window.resize(480, 320);
        MyGlobal::setRootWindow(&window);
        // Wrapped in a QByteArray so that the texts are compared, not the pointers.
        if (QByteArray(state) == "minimised")
            window.showMinimized();
        const QString msg = QStringLiteral("提醒 ") + QString::fromLatin1(state);
        clocks.changeWarring(51, at(10, 30), msg, 1, day, CalendarReminderKind::Data);
        // Option 1 is 300 seconds, so 10:25 is exactly the trigger time for 10:30.
        clocks.checkCalenderWarring(tick(10, 25));
        // The reminder is used up at once, even though its text still waits for the window.
        EXPECT_TRUE(clocks.reminders().isEmpty());
        EXPECT_TRUE(Toast::toastsIn(&window).isEmpty()) << "no toast fading on a window nobody sees";

        window.showNormal();
        // The toast may appear after showNormal() returns, so the event loop runs for up to three
        // seconds. The size is tested before the first toast is read.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QList<Toast*> toasts = Toast::toastsIn(&window);
            return toasts.size() == 1 && toasts[0]->text() == msg;
        }, 3000));
        // The root window is unset before the local widget is destroyed at the end of this turn.
        MyGlobal::setRootWindow(nullptr);
    }
}

TEST_F(CalendarReminders, RemindersOfBothKindsLiveApartAndFireInMapOrder)
{
    const QString day = QStringLiteral("2025-01-06");
    // A macro item and an event with the same number: one reminder each.
    clocks.changeWarring(5, at(10, 30), QStringLiteral("数据"), 1, day, CalendarReminderKind::Data);
    // With 600 seconds of lead this one is due at 10:20, five minutes before the data reminder,
    // yet it is shown second below: the order does not follow the trigger times. It also shows
    // that a reminder fires when its own minute had no tick.
    clocks.changeWarring(5, at(10, 30), QStringLiteral("事件"), 2, day, CalendarReminderKind::Event);
    ASSERT_EQ(clocks.reminders().size(), 2);
    // A long text with an emoji across the 30th unit.
    const QString longText = QString(29, u'长') + QStringLiteral("😀尾");
    // 29 characters, an emoji of two UTF-16 units and one more character make 32 units, over the
    // limit of 30.
    clocks.changeWarring(6, at(10, 30), longText, 1, day, CalendarReminderKind::Data);

    corekit::ConsoleRecorder console;
    PostCounter posts;
    clocks.checkCalenderWarring(tick(10, 25));
    ASSERT_EQ(fakes.notifier->shown.size(), 3);
    EXPECT_EQ(fakes.notifier->shown[0].body, QStringLiteral("数据"));
    EXPECT_EQ(fakes.notifier->shown[1].body, QStringLiteral("事件"));
    // Cutting at 30 units would split the emoji, so the body stops at 29.
    EXPECT_EQ(fakes.notifier->shown[2].body, QString(29, u'长')) << "never half a pair";
    EXPECT_TRUE(console.lines().contains(QStringLiteral("toast: ") + longText)) << "the toast shows it whole";
    // Three reminders fired in this tick, but each list is told to refresh once.
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarDate), 1);
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarEvent), 1);
    EXPECT_TRUE(clocks.reminders().isEmpty());
    // With no pair at the cut, the full 30 units are kept.
    EXPECT_EQ(CalendarClockManager::notificationBody(QString(30, u'a') + u'b'), QString(30, u'a'));
}

TEST_F(CalendarReminders, TheStoreLoadsOldRecordsAndStopsAtABadOne)
{
    // The first record has a text tag and no kind, the second a numeric tag, and the third is well
    // formed but comes after the bad one.
    corekit::LocalStorageUtil::setData(QStringLiteral("jsonStringClock"),
                                       std::string(R"([{"id":1,"iTime":100,"strMsg":"旧","iAheadTime":300,"strKey":"2025-01-06","strNameTag":"x"},)"
                                                   R"({"id":2,"iTime":100,"strMsg":"b","iAheadTime":300,"strKey":"2025-01-06","strNameTag":7},)"
                                                   R"({"id":3,"iTime":100,"strMsg":"c","iAheadTime":300,"strKey":"2025-01-06"}])"));
    clocks.loadData();
    // What was read before the bad record is kept; what follows it is not loaded, even when it is
    // well formed.
    ASSERT_EQ(clocks.reminders().size(), 1) << "the numeric tag ends the load there";
    QList<qint64> leads;
    // A record from before kinds stands for either.
    EXPECT_FALSE(clocks.getCalenderWarringTime(1, leads, CalendarReminderKind::Event).isEmpty());
    EXPECT_FALSE(clocks.getCalenderWarringTime(1, leads, CalendarReminderKind::Data).isEmpty());
    // The rewrite stores the list in memory, so records 2 and 3 leave the store here. The old tag
    // is not written back, and no kind is added to a record that had none.
    clocks.removeCalenderWarring(9, CalendarReminderKind::Data); // nothing to remove: still rewritten
    EXPECT_EQ(stored().toStdString(), R"([{"id":1,"iTime":100,"strMsg":"旧","iAheadTime":300,"strKey":"2025-01-06"}])");
}

TEST_F(CalendarReminders, ThePanelOffersTheLeadTimesStillAheadAndMakesOneChange)
{
    // Which options are offered depends on the time left, so now is fixed at 10:00.
    corekit::Clock::setFixed(tick(10, 0));
    struct Row {
        const char* name;
        qint64 pub;
        QStringList labels;
    };
    // For 10:20 the leads of 5, 10 and 15 minutes fit. For 10:03 the 5-minute entry is the one
    // left, and a publication time of 0 leaves none.
    const Row rows[] = {
        {"20 minutes ahead", at(10, 20), {"提前5分钟", "提前10分钟", "提前15分钟"}},
        {"3 minutes ahead", at(10, 3), {"提前5分钟"}},
        {"no publication time", 0, {}},
    };
    for (const Row& r : rows) {
        CalendarAlarmPanel panel({1, r.pub, 0, QStringLiteral("x"), QStringLiteral("2025-01-06"), CalendarReminderKind::Data, std::nullopt, {}});
        QStringList labels;
        for (const ReminderOption& o : panel.offered())
            labels << o.label;
        EXPECT_EQ(labels, r.labels) << r.name;
        // The height follows from the number of options offered.
        EXPECT_EQ(panel.height(), CalendarAlarmPanel::heightFor(int(r.labels.size()))) << r.name;
    }

    // A 5-minute reminder is replaced by 15 minutes, in its place.
    const QString day = QStringLiteral("2025-01-06");
    // Reminder 4 goes in first, so that the replaced reminder 8 can be checked to keep the second
    // place.
    clocks.changeWarring(4, at(11, 30), QStringLiteral("先"), 1, day, CalendarReminderKind::Data);
    clocks.changeWarring(8, at(11, 30), QStringLiteral("x"), 1, day, CalendarReminderKind::Event);
    QList<qint64> changes;
    {
        // Opened with the current lead of 300 seconds, so the first switch starts on. The last
        // member is a callback that receives the chosen lead.
        CalendarAlarmPanel panel({8, at(11, 30), 300, QStringLiteral("x"), day, CalendarReminderKind::Event, std::nullopt,
                                  [&](qint64 s) { changes << s; }});
        ASSERT_EQ(panel.switches().size(), 6);
        EXPECT_TRUE(panel.switches()[0]->shownValue());
        int closed = 0;
        QObject::connect(&panel, &CalendarAlarmPanel::closeRequested, [&] { ++closed; });
        // The third switch is 15 minutes, 900 seconds. It closes the panel, and the tap after it
        // has no effect: no second close and no second change.
        panel.switches()[2]->tap();
        panel.switches()[3]->tap(); // the panel made its one change
        EXPECT_EQ(closed, 1);
    }
    ASSERT_EQ(clocks.reminders().size(), 2);
    EXPECT_EQ(clocks.reminders()[1].id, 8);
    EXPECT_EQ(clocks.reminders()[1].iAheadTime, 900);
    {
        // Opened again with 900 seconds set; tapping the switch that is on removes the reminder
        // and reports 0.
        CalendarAlarmPanel panel({8, at(11, 30), 900, QStringLiteral("x"), day, CalendarReminderKind::Event, std::nullopt,
                                  [&](qint64 s) { changes << s; }});
        panel.switches()[2]->tap();
    }
    EXPECT_EQ(changes, (QList<qint64>{900, 0}));
    EXPECT_EQ(clocks.reminders().size(), 1);
    // One "id" key in the stored text means that one record, reminder 4, is left there too.
    EXPECT_EQ(stored().count(QStringLiteral("\"id\"")), 1);
}

TEST_F(CalendarReminders, AReminderShowsAndFiresAtTheBeijingTimeInEveryMachineZone)
{
    // An event at 10:46 Beijing time is 02:46 UTC, whatever zone the computer is in.
    const QDateTime pub(QDate(2025, 1, 6), QTime(2, 46), QTimeZone::utc());
    const QString day = QStringLiteral("2025-01-06");
    for (const char* zone : {"Asia/Shanghai", "UTC", "America/New_York"}) {
        const testkit::ScopedTimeZone tz(zone);
        const CalendarEventModel ev = CalendarEventModel::fromJson(
            ordered_json{{"id", 31}, {"event_time", "2025-01-06 10:46:00"}, {"event_content", "讲话"}, {"star", 3}});
        EXPECT_EQ(ev.strShowTime, QStringLiteral("10:46")) << zone;
        EXPECT_EQ(ev.iTimeUnix, pub.toSecsSinceEpoch()) << zone;

        // Now is 10:30 in Beijing, 16 minutes before the event, so the 15-minute lead still fits
        // with one minute to spare.
        corekit::Clock::setFixed(pub.addSecs(-16 * 60));
        EXPECT_TRUE(CalendarDayList::eventRemindable(ev)) << zone;
        {
            CalendarAlarmPanel panel({31, ev.iTimeUnix, 0, QStringLiteral("讲话"), day, CalendarReminderKind::Event, std::nullopt, {}});
            QStringList sends;
            // The panel has other labels too; the ending picks out the send times.
            for (const QLabel* l : panel.findChildren<QLabel*>())
                if (l->text().endsWith(QStringLiteral("发送提醒")))
                    sends << l->text();
            EXPECT_EQ(sends, (QStringList{"10:41 发送提醒", "10:36 发送提醒", "10:31 发送提醒"})) << zone;
        }
        clocks.changeWarring(31, ev.iTimeUnix, QStringLiteral("讲话"), 1, day, CalendarReminderKind::Event);
        QList<qint64> leads;
        EXPECT_EQ(clocks.getCalenderWarringTime(31, leads, CalendarReminderKind::Event), QStringLiteral("10:41 提醒")) << zone;

        // The fake keeps its list through the zones, so the check compares with the count before
        // this round.
        const qsizetype shown = fakes.notifier->shown.size();
        // The tick is handed over in the machine's own zone. At 10:40 Beijing nothing fires; at
        // 10:41, the exact trigger time, it does.
        clocks.checkCalenderWarring(pub.addSecs(-6 * 60).toLocalTime());
        EXPECT_EQ(clocks.reminders().size(), 1) << zone << ": not before 10:41 Beijing";
        clocks.checkCalenderWarring(pub.addSecs(-5 * 60).toLocalTime());
        EXPECT_TRUE(clocks.reminders().isEmpty()) << zone << ": due at 10:41 Beijing";
        EXPECT_EQ(fakes.notifier->shown.size(), shown + 1) << zone;

        // Thirty seconds after publication the event can no longer be given a reminder.
        corekit::Clock::setFixed(pub.addSecs(30));
        EXPECT_FALSE(CalendarDayList::eventRemindable(ev)) << zone << ": the event is past";
    }
}

TEST_F(CalendarReminders, PanelSnapshotsInBothSkins)
{
    // At 10:00 an item for 11:00 has exactly one hour left, which rules out the one-hour lead and
    // leaves five options.
    corekit::Clock::setFixed(tick(10, 0));
    CalendarDateModel item = CalendarDateModel::fromJson(macroItem(3, "美国", 4, "2025-01-06 11:00:00"));
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        for (bool card : {false, true}) {
            // The optional item decides whether the panel has a card; the rest of the input is the
            // same for both cases.
            CalendarAlarmPanel panel({3, at(11, 0), 600, item.strIndicatorName.value_or(QString()), QStringLiteral("2025-01-06"),
                                      CalendarReminderKind::Data, card ? std::optional(item) : std::nullopt, {}});
            panel.resize(414, panel.height());
            const QImage shot = testkit::grabSnapshot(
                &panel, QStringLiteral("calendaralarmpanel_%1_%2").arg(card ? "card" : "plain", skin ? "dark" : "light"));
            EXPECT_EQ(panel.hasCard(), card);
            ASSERT_EQ(panel.offered().size(), 5) << "an hour ahead is now: not offered";
            // 130 plus 5 rows of 54 is 400 logical pixels. The image is in device pixels, so at a
            // ratio of 2 it is 800 high.
            EXPECT_EQ(shot.height(), (130 + 54 * 5) * shot.devicePixelRatio());
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::palette().surface)) << skin;
            for (CustomSwitchAdvanced* sw : panel.switches())
                EXPECT_EQ(sw->size(), QSize(38, 20));
            QStringList texts;
            for (QLabel* l : panel.findChildren<QLabel*>())
                texts << l->text();
            // A lead of 600 seconds before 11:00 gives 10:50.
            EXPECT_TRUE(texts.contains(QStringLiteral("10:50 发送提醒"))) << texts.join(u'|').toStdString();
            // The line with the publication time belongs to the card and must be absent without
            // it.
            EXPECT_EQ(texts.contains(QStringLiteral("将在 11:00 公布")), card);
            const QLabel* first = panel.findChildren<QLabel*>().first();
            EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&panel, first))) << first->text().toStdString();
        }
    }
    // The skin index is shared state, so the light skin is put back at the end.
    SkinMgr::setSkinIndex(0);
}
