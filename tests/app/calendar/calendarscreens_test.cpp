// The calendar tab's screens: the date controls, the filter panels, the home page's gate and
// kind switch, and the day lists over the managers.
#include "uikit/widgets/hoverwidgets.h"
#include "waituntil.h"
#include "uikit/controls/expandablemenu.h"
#include "app/account/userinfomag.h"
#include "app/calendar/calendarabview.h"
#include "app/calendar/calendardatecontrols.h"
#include "app/calendar/calendarfilterpanel.h"
#include "app/calendar/calendarhomepage.h"
#include "app/calendar/calendarlists.h"
#include "app/core/collectdatamag.h"
#include "app/core/windowutil.h"
#include "calendarfixture.h"
#include "snapshotcheck.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/selection.h"

#include <QApplication>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace app;
using namespace caltest;
using corekit::NotifyKey;

namespace {

// Signed in (or not) for the test's lifetime.
class ScopedToken {
public:
    // The token lands in the UserInfoMag singleton, so it holds for widgets of the whole process.
    // Declare the guard before the widgets: locals die in reverse order, so the token then
    // outlives them.
    explicit ScopedToken(const QString& token) { UserInfoMag::instance().setToken(token); }
    // Clears the token instead of putting the previous one back, so an inner guard that ends
    // leaves an outer one signed out.
    ~ScopedToken() { UserInfoMag::instance().setToken(QString()); }
};

// Sets the process-wide mini-window flag for one scope. The flag is separate from the mini
// argument of the widgets, so a narrow layout test has to set both.
class ScopedMini {
public:
    explicit ScopedMini(bool on) { WindowUtil::instance().setMiniWindows(on); }
    // Goes back to false, not to the value found on entry, so these guards do not nest.
    ~ScopedMini() { WindowUtil::instance().setMiniWindows(false); }
};

// Adds the state that the screens share through singletons to the manager fixture: usage storage,
// chosen kind and skin. Tests without a ScopedToken rely on starting signed out.
class CalendarScreens : public CalendarTest {
protected:
    // The base set-up goes first and this class adds its state on top; TearDown undoes it in the
    // opposite order.
    void SetUp() override
    {
        CalendarTest::SetUp();
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        // The chosen kind lives in a singleton, so without this a kind picked by one test would be
        // the starting kind of the next.
        CalendarDaMag::instance().selectedKindIndex = 0;
    }
    void TearDown() override
    {
        // The snapshot tests end their skin loop on 1, so the light skin has to be put back for
        // whatever runs next.
        SkinMgr::setSkinIndex(0);
        CalendarDaMag::instance().selectedKindIndex = 0;
        CalendarTest::TearDown();
    }
    // Gives the newest queued usage record, or a null value when nothing is queued. Calling
    // value() on that null throws, so a missing record fails the test loudly.
    static ordered_json lastUsage()
    {
        const ordered_json q = CollectDataMag::instance().queue();
        return q.empty() ? ordered_json() : q.back();
    }
    // Tests compare this before and after an action, because earlier steps may already have queued
    // records.
    static int usageCount() { return int(CollectDataMag::instance().queue().size()); }

    // Today's macro day: published at 08:00 (twice) and 09:00, due at 10:20, later at 11:00
    // and 12:00, and one without a time.
    static void holdMacroDay()
    {
        // Rows 1 to 3 carry a published value and rows 4 to 7 do not. Midnight on row 7 stands for
        // "no time": the list shows it as 待确定 and sorts it last.
        ordered_json day = ordered_json::array({
            macroItem(1, "美国", 1, "2025-01-06 08:00:00", "3.2"),
            macroItem(2, "美国", 2, "2025-01-06 08:00:00", "3.3"),
            macroItem(3, "美国", 3, "2025-01-06 09:00:00", "1.0"),
            macroItem(4, "美国", 4, "2025-01-06 10:20:00"),
            macroItem(5, "美国", 1, "2025-01-06 11:00:00"),
            macroItem(6, "美国", 1, "2025-01-06 12:00:00"),
            macroItem(7, "美国", 1, "2025-01-06 00:00:00"),
        });
        // Index 3 is the row with id 4. Its stamp has to agree with its 10:20 text, since the
        // reminder looks at the publication stamp as well as the state;
        // RowRemindersOpenTheirPanels opens this very row.
        day[3]["pub_time_unix"] = QDateTime(QDate(2025, 1, 6), QTime(10, 20)).toSecsSinceEpoch();
        // Feeds the manager directly, as an answer to a request would, so a list built afterwards
        // finds the day held and can draw its rows at once.
        CalendarDaMag::instance().processCalendarData(QStringLiteral("2025-01-06"), QStringLiteral("20250106"), payload(day));
    }
    // One event for each reminder case: midnight for no time, 10:00:30 for too close, 15:00 for
    // far enough ahead. The midnight event comes first here on purpose, since the list must move
    // it to the end.
    static void holdEventDay()
    {
        const ordered_json day = ordered_json::array({
            ordered_json{{"id", 11}, {"event_time", "2025-01-06 00:00:00"}, {"event_content", "央行议息"}, {"star", 3},
                         {"country", "美国"}},
            ordered_json{{"id", 12}, {"event_time", "2025-01-06 10:00:30"}, {"event_content", "讲话"}, {"star", 2},
                         {"country", "美国"}},
            ordered_json{{"id", 13}, {"event_time", "2025-01-06 15:00:00"}, {"event_content", "发布会"}, {"star", 1},
                         {"country", "美国"}},
        });
        CalendarEvMag::instance().processEventData(QStringLiteral("2025-01-06"), QStringLiteral("20250106"), payload(day));
    }
    // The list's rows as "bar:title" or "item:time" ("-" when the time is not shown).
    static QStringList shape(const CalendarDayList& list)
    {
        QStringList out;
        for (const CalendarDayList::Entry& e : list.entries()) {
            if (e.type == CalendarDayList::Entry::Bar)
                out << QStringLiteral("bar:") + e.title;
            else if (!list.dataItems().isEmpty())
                out << QStringLiteral("item:") + (e.showTime ? list.dataItems()[e.item].strShowTime : QStringLiteral("-"));
            else
                out << QStringLiteral("item");
        }
        return out;
    }
};

// --- date controls ---

TEST(CalendarDateControls, TheMonthGridStartsOnTheMondayOnOrBeforeTheFirst)
{
    struct Row {
        const char* name;
        int year, month;
        QDate first, last;
    };
    // The grid is 42 cells, six full weeks, whatever the month. 1 June 2025 is a Sunday, so the
    // grid goes back to Monday 26 May and ends 41 days later on 6 July. February 2021 fills
    // exactly four rows from Monday the 1st, leaving 1 to 14 March for the last two.
    const Row rows[] = {
        {"a month on a monday starts on the 1st", 2025, 9, QDate(2025, 9, 1), QDate(2025, 10, 12)},
        {"four-row february ends with two rows of march", 2021, 2, QDate(2021, 2, 1), QDate(2021, 3, 14)},
        {"a month on a sunday starts six days earlier", 2025, 6, QDate(2025, 5, 26), QDate(2025, 7, 6)},
    };
    for (const Row& r : rows) {
        const QList<QDate> days = DateSelectPanel::gridDays(r.year, r.month);
        // Fatal on purpose: first() and last() below are not allowed on an empty list.
        ASSERT_EQ(days.size(), 42) << r.name;
        EXPECT_EQ(days.first(), r.first) << r.name;
        EXPECT_EQ(days.last(), r.last) << r.name;
        EXPECT_EQ(days.first().dayOfWeek(), 1) << r.name;
    }
}

TEST(CalendarDateControls, MonthArrowsWrapTheYearAndAGreyDayIsPickedAtOnce)
{
    QList<QDateTime> picks;
    // The callback writes to picks by reference, so picks is declared first and outlives the
    // panel.
    DateSelectPanel panel(QDateTime(QDate(2025, 3, 10), QTime(0, 0)), [&](const QDateTime& d) { picks << d; });
    EXPECT_EQ(panel.getCenterText(), QStringLiteral("2025-03"));
    // From March 2025 the steps show February, January and then December 2024; only the third
    // crosses the year.
    panel.stepMonth(-1);
    panel.stepMonth(-1);
    panel.stepMonth(-1);
    EXPECT_EQ(panel.getCenterText(), QStringLiteral("2024-12"));
    panel.stepMonth(1);
    EXPECT_EQ(panel.getCenterText(), QStringLiteral("2025-01"));
    // January 2025's grid ends on 2025-02-09: the last cell is a grey day of February.
    panel.pickIndex(41);
    // The grid of January 2025 starts on Monday 30 December 2024, and 41 days later is 9 February.
    // One click gives one pick, with no second click to confirm it.
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0], QDateTime(QDate(2025, 2, 9), QTime(0, 0)));
    // Picking a grey day moves the selection but not the month on show: the title stays on January
    // while selectedDay() is in February.
    EXPECT_EQ(panel.getCenterText(), QStringLiteral("2025-01"));
    EXPECT_EQ(panel.selectedDay(), QDate(2025, 2, 9));
}

TEST(CalendarDateControls, TheStripsSundayIsFirstAndItsSelectedDayMarked)
{
    // A Sunday is the edge case: Qt numbers it 7, but the strip's week begins with it. Simply
    // going back dayOfWeek() days would start this week on 29 December instead of 5 January.
    const QDateTime sunday(QDate(2025, 1, 5), QTime(0, 0));
    CalendarWidget strip(sunday, sunday, {}, {});
    const QList<QDate> week = strip.weekDays();
    EXPECT_EQ(week.first(), QDate(2025, 1, 5));
    EXPECT_EQ(week.first().dayOfWeek(), 7);
    EXPECT_TRUE(strip.marksSelected(QDate(2025, 1, 5)));
}

TEST(CalendarDateControls, TheStripHoldsItsWeekInsideTheRangeAndPagesByWeeks)
{
    QList<QDateTime> pages, taps;
    CalendarWidget strip(QDateTime(QDate(2040, 1, 1), QTime(0, 0)), QDateTime(QDate(2040, 1, 1), QTime(0, 0)),
                         [&](const QDateTime& s, const QDateTime&) { taps << s; }, [&](const QDateTime& f) { pages << f; });
    // Past the end: the last week shows, no day is marked.
    EXPECT_TRUE(strip.weekDays().contains(CalendarWidget::kLastDay));
    // The week is pulled back into the range but the selected date is not moved to fit, so no
    // column may claim to be selected.
    EXPECT_FALSE(strip.marksSelected(QDate(2040, 1, 1)));
    // Paging beyond the last week is dropped before the callback, so the owner is not asked to
    // show a week outside the range.
    strip.page(1);
    EXPECT_TRUE(pages.isEmpty());
    // 8 January 2025 is a Wednesday, so the strip now shows 5 to 11 January.
    strip.setDates(QDateTime(QDate(2025, 1, 8), QTime(0, 0)), QDateTime(QDate(2025, 1, 8), QTime(0, 0)));
    // The callback receives the first day of the week asked for: Sunday 5 January less seven days
    // is 29 December 2024.
    strip.page(-1);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].date(), QDate(2024, 12, 29));
    // Column 3 is still 5 January plus three days. Paging only reports the wanted week; the strip
    // stays where it is until its owner calls setDates().
    strip.tapColumn(3);
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps[0].date(), QDate(2025, 1, 8));
}

TEST(CalendarDateControls, TheJumpPanelKeepsTheTimeOfDayAndHandsOnThePick)
{
    QList<QDateTime> picks;
    // The start time's clock part is carried over to the picked day, so starting at midnight makes
    // the expected pick a plain midnight too.
    const qint64 midnight = QDateTime(QDate(2025, 1, 6), QTime(0, 0)).toSecsSinceEpoch();
    ChartJumpTime jump([&](const QDateTime& d) { picks << d; }, midnight);
    EXPECT_EQ(jump.panel()->getCenterText(), QStringLiteral("2025-01"));
    jump.panel()->pickIndex(0); // 2024-12-30
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0], QDateTime(QDate(2024, 12, 30), QTime(0, 0)));
}

// --- filter choices ---

TEST(CalendarFilterChoices, ImportanceFollowsItsRules)
{
    // Opening with the major flag on adds levels 3, 4 and 5 to the stored ones, so {1} becomes {1,
    // 3, 4, 5}. Mode is -1 while levels are picked and 0 for "all".
    ImportantChoice c = ImportantChoice::opening(true, {1});
    EXPECT_EQ(c.levels, (QList<qint64>{1, 3, 4, 5}));
    EXPECT_TRUE(c.major);
    EXPECT_EQ(c.mode, -1);
    // Tapping a marked star takes it out. What is left is exactly 3, 4 and 5, so the major flag
    // stays on.
    c.tapStar(1);
    EXPECT_EQ(c.levels, (QList<qint64>{3, 4, 5}));
    EXPECT_TRUE(c.major);

    ImportantChoice d = ImportantChoice::opening(false, {});
    EXPECT_EQ(d.mode, 0);
    // The major flag follows the taps: 3 and 4 alone are not enough, 5 completes the set and turns
    // it on, and the extra level 2 turns it off again.
    d.tapStar(3);
    d.tapStar(4);
    EXPECT_FALSE(d.major);
    d.tapStar(5);
    EXPECT_TRUE(d.major);
    d.tapStar(2);
    EXPECT_FALSE(d.major);
    // Takes off 2, 3, 4 and 5 one after the other. An empty choice would filter everything away,
    // so it falls back to mode 0.
    d.tapStar(2);
    d.tapStar(3);
    d.tapStar(4);
    d.tapStar(5);
    EXPECT_EQ(d.mode, 0); // the last level off: back to all
    // The switch replaces the levels as a whole: on gives 3, 4 and 5, off clears them and so
    // returns to "all".
    d.setSwitch(true);
    EXPECT_EQ(d.levels, (QList<qint64>{3, 4, 5}));
    d.setSwitch(false);
    EXPECT_TRUE(d.levels.isEmpty());
    EXPECT_EQ(d.mode, 0);
}

TEST(CalendarFilterChoices, AreasCollapseToAll)
{
    // Eighteen countries with none marked open as "all".
    AreaChoice c = AreaChoice::opening(QList<bool>(18, false));
    EXPECT_TRUE(c.all);
    c.tapAll(); // a selected "全部" tapped: nothing marked, nothing filtered
    // Here nothing is marked and "all" is off as well. The marks look the same as in the "all"
    // state, so the flag has to be kept on its own and cannot be worked out from them.
    EXPECT_FALSE(c.all);
    EXPECT_FALSE(c.selected.contains(true));
    c.tapAll();
    // Seventeen of eighteen is still a real choice; the eighteenth tap turns it into "all" and
    // clears the single marks.
    for (int i = 0; i < 17; ++i)
        c.tapCountry(i);
    EXPECT_FALSE(c.all);
    c.tapCountry(17);
    EXPECT_TRUE(c.all);
    EXPECT_FALSE(c.selected.contains(true));
    // The first tap leaves "all" for one country, the second removes that country and so returns
    // to "all".
    c.tapCountry(2);
    c.tapCountry(2);
    EXPECT_TRUE(c.all); // the last country off
}

TEST_F(CalendarScreens, TheImportanceViewStoresItsChoiceAndAnnouncesIt)
{
    // Both settings are stored before the view is built, because the view opens from what storage
    // holds.
    corekit::LocalStorageUtil::setData(QStringLiteral("bCalendarMajor"), true);
    corekit::LocalStorageUtil::setData(QStringLiteral("calendarSelectedStarLevels"), ordered_json::array({1}));
    PostCounter posts;
    ImportantView view;
    EXPECT_TRUE(view.majorSwitch()->shownValue());
    // The view opened on {1, 3, 4, 5}, so this tap removes level 1 and the rest is stored at once,
    // with no confirm step.
    view.tapStar(1);
    EXPECT_EQ(CalendarFilterManager::storedStarLevels(), (QList<qint64>{3, 4, 5}));
    EXPECT_TRUE(CalendarFilterManager::storedMajorOnly());
    // Adding level 2 breaks the exact 3, 4, 5 set, so the stored major flag goes off. Each of the
    // two taps posts one filter notification.
    view.tapStar(2);
    EXPECT_FALSE(CalendarFilterManager::storedMajorOnly());
    EXPECT_EQ(posts.of(NotifyKey::strCalendarFilter), 2);
}

TEST_F(CalendarScreens, TheAreaViewWritesTheManagersCountries)
{
    AreaView view;
    // The choice goes straight into the manager, under the country's name rather than its index.
    view.tapCountry(0);
    EXPECT_EQ(CalendarFilterManager::instance().getSelectedCountries(), QStringList{QStringLiteral("美国")});
    for (int i = 1; i < 18; ++i)
        view.tapCountry(i);
    // With the eighteenth country the choice becomes "all", which the manager holds as an empty
    // list, not as eighteen names.
    EXPECT_TRUE(view.choice().all);
    EXPECT_TRUE(CalendarFilterManager::instance().getSelectedCountries().isEmpty());
}

TEST_F(CalendarScreens, QuickStateTapsCountOnce)
{
    PostCounter posts;
    CalendarFilterPanel panel;
    panel.resize(414, 800);
    panel.show();
    // The two clicks hit different items, yet only the first counts: the debounce covers the group
    // of states, not just one item. The state therefore stays on item 1, 未公布.
    QTest::mouseClick(panel.stateItem(1), Qt::LeftButton);
    QTest::mouseClick(panel.stateItem(2), Qt::LeftButton);
    EXPECT_EQ(posts.of(NotifyKey::strCalendarFilter), 1);
    EXPECT_EQ(CalendarFilterManager::instance().filterState, QStringLiteral("未公布"));
    // Lets the debounce run out; otherwise the next click would be dropped like the second one.
    PASS_TIMERS_OF(SelectableItem::kDebounceMs);
    QTest::mouseClick(panel.stateItem(2), Qt::LeftButton);
    EXPECT_EQ(posts.of(NotifyKey::strCalendarFilter), 2);
    EXPECT_EQ(CalendarFilterManager::instance().filterState, QStringLiteral("已公布"));
}

TEST_F(CalendarScreens, ThePopupVarietyIsUndoneUnlessConfirmed)
{
    auto& mgr = CalendarFilterManager::instance();
    // A copy, not a reference: the view changes the manager's list as it is tapped, and the old
    // value is needed for comparison.
    const QList<qint64> before = mgr.typeABList;
    {
        CalendarABView view(true, nullptr);
        // True means the A side, and index 1 there has id 2, as the confirmed list further down
        // shows.
        view.tap(true, 1); // 欧元
        EXPECT_EQ(view.selectedNames(true), QStringList{QStringLiteral("欧元")});
        // Usage is recorded by the tap itself, so the record is there even though the choice is
        // cancelled next.
        const ordered_json u = lastUsage();
        EXPECT_EQ(u.value("opn", ""), "1");
        EXPECT_EQ(u.value("pn", ""), "快讯/日历");
        EXPECT_EQ(u.value("mn", ""), "多空");
        EXPECT_EQ(u.value("opo", ""), "A类");
        view.cancel();
    }
    EXPECT_EQ(mgr.typeABList, before);
    // Cancelling has to restore storage as well as memory, or the dropped choice would return at
    // the next load. The list is stored as text such as "[1]", not as a JSON array.
    const ordered_json stored = corekit::LocalStorageUtil::getData(QStringLiteral("calenderTypeABList"));
    // Fatal because get<std::string>() throws on a value of another type.
    ASSERT_TRUE(stored.is_string());
    EXPECT_EQ(QString::fromStdString(stored.get<std::string>()), QStringLiteral("[%1]").arg(before.first()));

    PostCounter posts;
    {
        // The same tap again, now kept: the popup holds back its notification until confirm(), so
        // the count is 0 after the tap and 1 afterwards.
        CalendarABView view(true, nullptr);
        view.tap(true, 1);
        EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarDate), 0);
        view.confirm();
    }
    // The tapped variety replaces the earlier one; it is not added to it.
    EXPECT_EQ(mgr.typeABList, (QList<qint64>{2}));
    EXPECT_EQ(posts.of(NotifyKey::strUpadeCalendarDate), 1);
}

TEST_F(CalendarScreens, TheEmbeddedSelectorAnnouncesEachTap)
{
    // Both observers write to one list, so the test checks the order of the two notifications and
    // not just that both came.
    QStringList order;
    const int a = corekit::NotifyCenter::instance().addObserver(NotifyKey::strUpadeCalendarDate, [&](const QVariant&) { order << "date"; });
    const int b = corekit::NotifyCenter::instance().addObserver(NotifyKey::strChangeNewsSetting, [&](const QVariant&) { order << "news"; });
    {
        CalendarABView view(false, nullptr);
        view.tap(false, 0); // 美元
    }
    // The observers hold a reference to the local order list, so they must leave the notification
    // centre before the test returns.
    corekit::NotifyCenter::instance().removeCallback(a);
    corekit::NotifyCenter::instance().removeCallback(b);
    EXPECT_EQ(order, (QStringList{"date", "news"}));
    EXPECT_EQ(CalendarFilterManager::instance().typeABList, (QList<qint64>{101})); // kept when it goes
}

// --- home page and kind bar ---

TEST_F(CalendarScreens, TodayIsTheBeijingDayInEveryMachineZone)
{
    // 02:00 on Monday 6 January in Beijing: still Sunday on a UTC or New York machine.
    ScopedToken token(QStringLiteral("tk"));
    // 18:00 UTC on 5 January is 02:00 on the 6th in Beijing and 13:00 on the 5th in New York, so
    // the three machine zones disagree about the date.
    const QDateTime instant(QDate(2025, 1, 5), QTime(18, 0), QTimeZone::utc());
    for (const char* zone : {"Asia/Shanghai", "UTC", "America/New_York"}) {
        const testkit::ScopedTimeZone tz(zone);
        corekit::Clock::setFixed(instant);
        const QDate monday(2025, 1, 6);
        EXPECT_EQ(CalendarWidget::today(), monday) << zone;
        EXPECT_EQ(DateSelectPanel(corekit::Clock::now(), {}).today(), monday) << zone;

        CalendarHomePage page(false);
        EXPECT_EQ(page.selectedDate().date(), monday) << zone;
        EXPECT_EQ(page.strDateTime(), QStringLiteral("2025-01-06")) << zone;
        EXPECT_EQ(page.weekStrip()->weekDays().first(), QDate(2025, 1, 5)) << zone;
        EXPECT_TRUE(page.weekStrip()->marksSelected(monday)) << zone;
        // Moves away from today first; without this the jump back could do nothing and the checks
        // would still pass.
        page.tapDay(QDateTime(QDate(2025, 1, 9), QTime(0, 0)), QDateTime(QDate(2025, 1, 9), QTime(0, 0)));
        page._jumpToToday();
        EXPECT_EQ(page.selectedDate().date(), monday) << zone;
        EXPECT_EQ(page.listView()->selectedDate(), QStringLiteral("2025-01-06")) << zone;

        EXPECT_EQ(calendarDayTitle(QDateTime(monday, QTime(0, 0))), QStringLiteral("2025-01-06 星期一（今天）")) << zone;
        // In the UTC and New York rounds this Sunday is the machine's own date, and it still must
        // not carry the （今天） mark.
        EXPECT_EQ(calendarDayTitle(QDateTime(QDate(2025, 1, 5), QTime(0, 0))), QStringLiteral("2025-01-05 星期日")) << zone;
    }
}

TEST_F(CalendarScreens, SignedOutTheDateControlsChangeNothingButTheMiniStrip)
{
    // No ScopedToken here, so the page is signed out and the four calls that follow must leave
    // both dates as they are.
    CalendarHomePage page(false);
    const QDateTime selected = page.selectedDate(), focused = page.focusedDate();
    page.stepWeek(1);
    page._jumpToToday();
    page._onPressJumpTime();
    page.tapDay(selected.addDays(1), selected.addDays(1));
    EXPECT_EQ(page.selectedDate(), selected);
    EXPECT_EQ(page.focusedDate(), focused);
    // Moves the focused week only; the selected day stays untouched, which is why it can stay open
    // to signed-out users.
    page.pageWeek(focused.addDays(7)); // a swipe needs no sign-in
    EXPECT_EQ(page.focusedDate(), focused.addDays(7));

    CalendarHomePage mini(true);
    const QDateTime next(QDate(2025, 1, 7), QTime(0, 0));
    // The mini page skips the sign-in gate for a tap on a day, unlike the full page above.
    mini.tapDay(next, next);
    EXPECT_EQ(mini.selectedDate(), next);
    EXPECT_EQ(mini.strDateTime(), QStringLiteral("2025-01-07"));

    CalendarBarView bar(false);
    // Refused before the shared index is written, so the page, still alive from above, keeps its
    // kind too.
    bar.choose(3);
    EXPECT_EQ(CalendarDaMag::instance().selectedKindIndex, 0);
    EXPECT_EQ(page.kind(), 0);
}

TEST_F(CalendarScreens, AnArrowMovesTheStripOnly)
{
    ScopedToken token(QStringLiteral("tk"));
    CalendarHomePage page(false);
    const QString jump = page.jumpText(), date = page.strDateTime();
    page.stepWeek(1);
    // The focused date goes seven days on, from 6 to 13 January, while the selected day, the jump
    // text and the loaded date stay on the 6th.
    EXPECT_EQ(page.focusedDate().date(), QDate(2025, 1, 13));
    EXPECT_EQ(page.selectedDate().date(), QDate(2025, 1, 6));
    EXPECT_EQ(page.jumpText(), jump);
    EXPECT_EQ(page.strDateTime(), date);
    // A picked day in another week moves the strip there and loads the day.
    corekit::NotifyCenter::instance().postNotification(NotifyKey::ON_DATE_CHANGE, QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
    // 5 March 2025 is a Wednesday, so its week starts on Sunday 2 March. The checks follow the
    // post directly, with no turn of the event loop, so the page has to react inside the post.
    EXPECT_EQ(page.weekStrip()->weekDays().first(), QDate(2025, 3, 2));
    EXPECT_EQ(page.jumpText(), QStringLiteral("2025-03-05"));
    EXPECT_EQ(page.strDateTime(), QStringLiteral("2025-03-05"));
    EXPECT_EQ(page.listView()->selectedDate(), QStringLiteral("2025-03-05"));
}

TEST_F(CalendarScreens, TheKindSwitchRecordsItsUseAndStartsTheNewListOnToday)
{
    ScopedToken token(QStringLiteral("tk"));
    CalendarHomePage page(false);
    CalendarBarView bar(false);
    // Counted after both widgets exist, so anything they record while being built is left out.
    const int before = usageCount();
    bar.choose(0); // the kind on show: recorded, nothing else
    ASSERT_EQ(usageCount(), before + 1);
    const ordered_json u = lastUsage();
    EXPECT_EQ(u.value("opn", ""), "1");
    EXPECT_EQ(u.value("pn", ""), "日历页");
    EXPECT_EQ(u.value("mn", ""), "导航块");
    EXPECT_EQ(u.value("opo", ""), "宏观数据");
    EXPECT_EQ(page.kind(), 0);

    const QDateTime later(QDate(2025, 1, 9), QTime(0, 0));
    // Moves the page off today, so that going back to the 6th after the switch can be seen.
    page.tapDay(later, later);
    // The bar and the page are not handed to each other; the kind travels between them through
    // shared state and notifications.
    bar.choose(1);
    EXPECT_EQ(page.kind(), 1);
    EXPECT_EQ(page.selectedDate().date(), QDate(2025, 1, 6));
    EXPECT_EQ(page.jumpText(), QStringLiteral("2025-01-06"));
    EXPECT_EQ(page.listView()->kind(), CalendarListKind::Event);
    EXPECT_EQ(page.listView()->selectedDate(), QStringLiteral("2025-01-06"));

    // These two kinds have no date bar. A change of width rebuilds the layout around the list, and
    // it must not bring the bar back.
    for (int kind : {2, 4}) {
        bar.choose(kind);
        EXPECT_EQ(page.dateBar(), nullptr) << kind;
        page.setNarrow(true);
        EXPECT_EQ(page.dateBar(), nullptr) << kind;
        page.setNarrow(false);
    }
    bar.choose(5);
    EXPECT_NE(page.dateBar(), nullptr);
    // Into and out of the mini window: the kind, dates and list stay.
    CalendarDayList* list = page.listView();
    page.setNarrow(true);
    page.setNarrow(false);
    // Compares the pointers: the same list object has to survive the change of width, not an equal
    // new one.
    EXPECT_EQ(page.listView(), list);
    EXPECT_EQ(page.kind(), 5);
}

TEST_F(CalendarScreens, ANewPageResetsTheBarsKind)
{
    ScopedToken token(QStringLiteral("tk"));
    CalendarBarView bar(false);
    bar.choose(3);
    EXPECT_EQ(bar.shownTitle(), QStringLiteral("期货"));
    // Building a page puts the shared kind back to 0, and a bar that already exists has to follow;
    // the mini bar built afterwards simply reads the index.
    CalendarHomePage page(false);
    EXPECT_EQ(CalendarDaMag::instance().selectedKindIndex, 0);
    EXPECT_EQ(bar.shownTitle(), QStringLiteral("宏观数据"));
    CalendarBarView mini(true);
    EXPECT_EQ(mini.shownTitle(), QStringLiteral("宏观数据"));
}

// --- day lists ---

TEST_F(CalendarScreens, TheMacroDayIsGroupedWithItsTimesAndBars)
{
    ScopedToken token(QStringLiteral("tk"));
    holdMacroDay();
    CalendarDateWidget list(false, QStringLiteral("2025-01-06"), {});
    list.resize(1280, 800);
    EXPECT_EQ(list.bodyState(), QStringLiteral("rows"));
    // The second 08:00 row hides its time because the row above shows it. 10:20 falls under the
    // half-hour bar, 11:00 and later under the one for what is still unpublished, and the row
    // without a time closes the list.
    EXPECT_EQ(shape(list), (QStringList{"item:08:00", "item:-", "item:09:00", "bar:半小时内公布", "item:10:20",
                                        "bar:以下未公布", "item:11:00", "item:12:00", "item:待确定"}));
}

TEST_F(CalendarScreens, TheReminderButtonFollowsPublicationAndTime)
{
    ScopedToken token(QStringLiteral("tk"));
    CalendarDateWidget list(false, QStringLiteral("2025-01-06"), {});
    struct Row {
        const char* name;
        CalendarPublicState state;
        int hoursAgo;
        const char* icon;
    };
    // lock01 is the icon that can be used and lock00 the grey one. An unpublished row is still on
    // offer two hours late but no longer at nine, and a published one stays grey even when its
    // time is an hour ahead.
    const Row rows[] = {
        {"published", CalendarPublicState::Public, -1, "lock00"},
        {"unpublished two hours past", CalendarPublicState::Unpublic, 2, "lock01"},
        {"unpublished nine hours past", CalendarPublicState::Unpublic, 9, "lock00"},
    };
    for (const Row& r : rows) {
        CalendarDateModel m;
        m.iDataId = 99;
        m.iPubState = r.state;
        // A negative hoursAgo lies in the future: -1 gives now plus 3600 seconds, 2 gives now less
        // 7200.
        m.tdTime = corekit::Clock::now().addSecs(-3600 * r.hoursAgo);
        m.iPubTimeUnix = m.tdTime.toSecsSinceEpoch();
        EXPECT_EQ(list.reminderIcon(m), QString::fromLatin1(r.icon)) << r.name;
    }
    CalendarDateModel noTime;
    noTime.tdTime = corekit::Clock::now().addSecs(3600);
    EXPECT_EQ(list.reminderIcon(noTime), QStringLiteral("lock00")); // no publication time: nothing to offer
}

TEST_F(CalendarScreens, AFilterChangeRedrawsWithoutARequestAndSignedOutShowsThePrompt)
{
    holdMacroDay();
    {
        ScopedToken token(QStringLiteral("tk"));
        CalendarDateWidget list(false, QStringLiteral("2025-01-06"), {});
        // Taken after the list is built, so its own first requests do not count.
        const int requests = int(sent.size());
        // Writing the field alone tells nobody; saveFilterCountry() is what makes the open list
        // redraw. The four unpublished rows go, and both bars with them.
        CalendarFilterManager::instance().filterState = QStringLiteral("已公布");
        CalendarFilterManager::instance().saveFilterCountry();
        EXPECT_EQ(shape(list), (QStringList{"item:08:00", "item:-", "item:09:00"}));
        EXPECT_EQ(int(sent.size()), requests);
    }
    // The guard's scope has ended. The manager still holds the day, but the sign-in check comes
    // before the data, so the prompt shows instead of rows.
    CalendarDateWidget signedOut(false, QStringLiteral("2025-01-06"), {});
    EXPECT_EQ(signedOut.bodyState(), QStringLiteral("prompt"));
    CalendarFuWidget futures(false, QStringLiteral("2025-01-06"), {});
    EXPECT_EQ(futures.bodyState(), QStringLiteral("prompt"));
}

TEST_F(CalendarScreens, AHeldDayIsNotAskedForAgainAndAnEmptyDayEndsInNoData)
{
    ScopedToken token(QStringLiteral("tk"));
    // An empty answer is still an answer: the day counts as held, so the list shows "empty" and
    // sends nothing.
    CalendarFuMag::instance().processFuturesData(QStringLiteral("2025-01-06"), QStringLiteral("20250106"),
                                                 payload(ordered_json::array()));
    // Drops whatever was sent so far, so that only requests from the new list are seen.
    sent.clear();
    CalendarFuWidget list(false, QStringLiteral("2025-01-06"), {});
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_GE(occurrences(QStringLiteral("该日期已有期货数据，不重复请求: 2025-01-06")), 1);
    EXPECT_EQ(list.bodyState(), QStringLiteral("empty"));

    // 7 January is not held, so the list waits with a spinner. The notification then arrives
    // without any rows, and that ends the wait in "empty" rather than leaving the spinner on.
    CalendarDateWidget macro(false, QStringLiteral("2025-01-07"), {});
    EXPECT_EQ(macro.bodyState(), QStringLiteral("spinner"));
    corekit::NotifyCenter::instance().postNotification(NotifyKey::strUpadeCalendarDate);
    EXPECT_EQ(macro.bodyState(), QStringLiteral("empty"));
}

TEST_F(CalendarScreens, EventsShowTheReminderOnlyAMinuteAhead)
{
    holdEventDay();
    // Built without a token: the event list shows its rows to signed-out users, where the macro
    // and futures lists show the prompt.
    CalendarEventWidget list(false, QStringLiteral("2025-01-06"), {});
    ASSERT_EQ(list.bodyState(), QStringLiteral("rows"));
    ASSERT_FALSE(list.entries().isEmpty());
    EXPECT_TRUE(list.entries().first().title.endsWith(QStringLiteral("（今天）")));
    QStringList shown;
    for (const CalendarEventModel& e : list.eventItems())
        shown << e.strShowTime + (CalendarDayList::eventRemindable(e) ? "+" : "");
    // 10:00:30 is printed as 10:00 and gets no "+", being less than a minute ahead; 15:00 does.
    // The midnight event was first in the payload and ends up last as 待定.
    EXPECT_EQ(shown, (QStringList{"10:00", "15:00+", "待定"}));
    EXPECT_EQ(list.eventReminderText(list.eventItems()[1]), QString());
}

TEST_F(CalendarScreens, RowRemindersOpenTheirPanels)
{
    ScopedToken token(QStringLiteral("tk"));
    holdMacroDay();
    holdEventDay();
    QWidget host;
    host.resize(1280, 800);
    // The host owns both lists as their parent, and the panels are looked up from its window.
    auto* macro = new CalendarDateWidget(false, QStringLiteral("2025-01-06"), {}, &host);
    macro->resize(1280, 800);
    host.show();
    QApplication::processEvents();
    int due = -1;
    // Found by id because the list sorts its rows, so the position in the payload says nothing
    // about the index here.
    for (int i = 0; i < macro->dataItems().size(); ++i)
        if (macro->dataItems()[i].iDataId == 4)
            due = i;
    ASSERT_GE(due, 0);
    macro->openDataReminder(0); // published: nothing opens
    EXPECT_TRUE(host.window()->findChildren<CommonPopupPanel*>().isEmpty());
    macro->openDataReminder(due);
    QList<CommonPopupPanel*> panels = host.window()->findChildren<CommonPopupPanel*>();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0]->options().title, QStringLiteral("添加提醒"));
    EXPECT_EQ(panels[0]->options().fWidth, 414);
    // Removed by hand so that the count after the event reminder sees only the new panel.
    delete panels[0];

    auto* events = new CalendarEventWidget(false, QStringLiteral("2025-01-06"), {}, &host);
    // Index 1 is in sorted order, where the 15:00 event follows the 10:00 one.
    events->openEventReminder(1); // 15:00
    panels = host.window()->findChildren<CommonPopupPanel*>();
    ASSERT_EQ(panels.size(), 1);
    // The event panel keeps the default width, while the macro panel asks for 414.
    EXPECT_EQ(panels[0]->options().fWidth, CommonPopupPanel::Options{}.fWidth);
    delete panels[0];
}

// Each macro row's reminder is the kit's hover icon: the hand and a tap that opens the
// panel only while a reminder can be set, grey otherwise.
TEST_F(CalendarScreens, TheReminderButtonIsAHoverIconWithTheHandOnlyWhenEnabled)
{
    ScopedToken token(QStringLiteral("tk"));
    holdMacroDay();
    QWidget host;
    host.resize(1280, 800);
    auto* macro = new CalendarDateWidget(false, QStringLiteral("2025-01-06"), {}, &host);
    macro->resize(1280, 800);
    host.show();
    QApplication::processEvents();
    const QList<HoverableSvgIcon*> buttons = macro->findChildren<HoverableSvgIcon*>(QStringLiteral("reminderButton"));
    // Without this an empty result would skip the loop below.
    ASSERT_FALSE(buttons.isEmpty());
    int enabled = 0, grey = 0;
    for (HoverableSvgIcon* b : buttons) {
        const bool hand = b->cursor().shape() == Qt::PointingHandCursor;
        const bool greyImage = b->currentImage().contains(QLatin1String("lock00"));
        // Exactly one of the two must hold: a hand over a grey icon, or a live icon without the
        // hand, is a failure.
        EXPECT_NE(hand, greyImage) << b->currentImage().toStdString();
        (hand ? enabled : grey)++;
    }
    // The day holds published and unpublished rows, so both looks have to turn up; otherwise the
    // check in the loop would have covered one side only.
    EXPECT_GT(enabled, 0);
    EXPECT_GT(grey, 0);
    for (HoverableSvgIcon* b : buttons)
        if (b->cursor().shape() == Qt::PointingHandCursor) {
            QTest::mouseClick(b, Qt::LeftButton);
            // Waits with the event loop running, since the panel need not be there when the click
            // returns. One enabled button is enough, and another click would disturb the count.
            QTRY_COMPARE(host.window()->findChildren<CommonPopupPanel*>().size(), 1);
            break;
        }
}

// --- snapshots ---

// The filter menu takes at most 70 % of the window it opens in, whatever window the page
// was built without.
TEST_F(CalendarScreens, TheFilterMenuIsCappedByItsOwnWindow)
{
    ScopedToken token(QStringLiteral("tk"));
    // The cap is 350 at a height of 500 and 700 at 1000, so a limit taken from any other height
    // would show.
    for (int height : {500, 1000}) {
        SCOPED_TRACE(height);
        QWidget host;
        auto* v = new QVBoxLayout(&host);
        v->setContentsMargins(0, 0, 0, 0);
        // Built without a parent on purpose: at this point the page has no window to measure, so
        // the cap has to be worked out when the menu opens.
        auto* page = new CalendarHomePage(false);
        v->addWidget(page);
        host.resize(1280, height);
        host.show();
        QApplication::processEvents();
        auto* menu = page->findChild<ExpandableMenu*>(QStringLiteral("calendarFilterMenu"));
        ASSERT_NE(menu, nullptr);
        menu->tapTitle();
        // The panel and its height may come only after some turns of the event loop, so each is
        // waited for.
        QTRY_VERIFY(menu->panel() != nullptr);
        QTRY_VERIFY(menu->panel()->height() > 0);
        const int full = CalendarFilterPanel().sizeHint().height();
        // The menu takes the smaller of 70 % of the window and the filter panel's own height plus
        // 25 pixels around it.
        QTRY_COMPARE(menu->panel()->height(), std::min(int(height * 0.7), full + 13 + 4 + 8));
        menu->pressOutside();
    }
}

TEST_F(CalendarScreens, SnapshotsInBothSkinsAndWidths)
{
    ScopedToken token(QStringLiteral("tk"));
    holdMacroDay();
    holdEventDay();
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString suffix = skin ? QStringLiteral("dark") : QStringLiteral("light");
        for (int width : {1280, 1920, 414}) {
            // Must come before the widgets of this round, which are built and drawn under the
            // flag.
            ScopedMini mini(width == 414);
            QWidget host;
            auto* v = new QVBoxLayout(&host);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(0);
            auto* bar = new CalendarBarView(width == 414, &host);
            // Building the page also resets the kind to 0. The round before ended on kind 1, so
            // without that reset the macro picture would show events.
            auto* page = new CalendarHomePage(width == 414, &host);
            host.setAutoFillBackground(true);
            QPalette pal = host.palette();
            // Areas that no child paints show the host's own background, so it takes the colour of
            // the current skin.
            pal.setColor(QPalette::Window, SkinMgr::topPanelColor());
            host.setPalette(pal);
            v->addWidget(bar);
            v->addWidget(page, 1);
            host.resize(width, width == 414 ? 820 : 760);
            host.show();
            QApplication::processEvents();
            // Drawn again once the events are handled and the host has its final size, so the
            // picture matches this width.
            page->listView()->redraw();
            const QImage shot = testkit::grabSnapshot(&host, QStringLiteral("calendar_macro_%1_%2").arg(width).arg(suffix));
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface(), testkit::areaOf(&host, page->listView())));
            EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&host, page->dateBar())));
            EXPECT_EQ(page->listView()->bodyState(), QStringLiteral("rows"));

            bar->choose(1);
            QApplication::processEvents();
            page->listView()->redraw();
            const QImage ev = testkit::grabSnapshot(&host, QStringLiteral("calendar_events_%1_%2").arg(width).arg(suffix));
            EXPECT_TRUE(testkit::readsOn(ev, testkit::areaOf(&host, page->listView())));
        }
        {
            CalendarFilterPanel panel;
            panel.resize(414, panel.sizeHint().height());
            const QImage shot = testkit::grabSnapshot(&panel, QStringLiteral("calendar_filter_") + suffix);
            EXPECT_TRUE(testkit::readsOn(shot, QRect(0, 0, 414, 60)));
        }
        {
            ChartJumpTime jump({}, corekit::Clock::now().toSecsSinceEpoch());
            jump.resize(360, 258);
            const QImage shot = testkit::grabSnapshot(&jump, QStringLiteral("calendar_jump_") + suffix);
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor()));
            EXPECT_TRUE(testkit::readsOn(shot, QRect(0, 0, 360, 44)));
        }
        {
            CalendarABView ab(true, nullptr);
            // The height of this view depends on its width, so it is asked for the width that the
            // picture uses.
            ab.resize(414, ab.heightForWidth(414));
            const QImage shot = testkit::grabSnapshot(&ab, QStringLiteral("calendar_variety_") + suffix);
            EXPECT_TRUE(testkit::readsOn(shot, QRect(0, 0, 414, 60)));
        }
        {
            CalendarDateWidget signedOut(false, QStringLiteral("2025-01-06"), {});
            // The list is built signed in and loses the token afterwards, so the prompt has to
            // come from redraw() and not from the constructor.
            UserInfoMag::instance().setToken(QString());
            signedOut.redraw();
            signedOut.resize(1280, 500);
            const QImage shot = testkit::grabSnapshot(&signedOut, QStringLiteral("calendar_signin_") + suffix);
            EXPECT_EQ(signedOut.bodyState(), QStringLiteral("prompt"));
            // The outer guard does not set its token again, so it is put back here; otherwise the
            // dark round would run signed out and its macro list would show the prompt.
            UserInfoMag::instance().setToken(QStringLiteral("tk"));
            EXPECT_TRUE(testkit::readsOn(shot, QRect(0, 40, 1280, 460)));
        }
    }
}

TEST_F(CalendarScreens, TheOtherListsInBothSkinsAndLayouts)
{
    ScopedToken token(QStringLiteral("tk"));
    const QString d = QStringLiteral("2025-01-06");
    // One published and one open row, shared by the futures, Hong Kong and US managers, which take
    // the same row format.
    ordered_json stock = ordered_json::array({macroItem(21, "美国", 3, "2025-01-06 09:30:00", "1.5"),
                                              macroItem(22, "中国香港", 1, "2025-01-06 16:00:00")});
    stock[0]["time_status"] = "盘前";
    CalendarFuMag::instance().processFuturesData(d, QStringLiteral("20250106"), payload(stock));
    CalendarHKStockMag::instance().processHKStockData(d, QStringLiteral("20250106"), payload(stock));
    CalendarUSStockMag::instance().processUSStockData(d, QStringLiteral("20250106"), payload(stock));
    // The A-share manager takes other fields, with the region as a list, and gets no second date.
    CalendarAStockMag::instance().processAStockData(d, {}, payload(ordered_json::array({
        {{"date", "2025-01-06 09:30:00"}, {"event", "新股申购"}, {"region", {"上海"}}, {"star", 3}},
        {{"date", "2025-01-06 00:00:00"}, {"event", "分红派息"}, {"region", {"深圳"}}, {"star", 1}},
    })));
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString suffix = skin ? QStringLiteral("dark") : QStringLiteral("light");
        for (int width : {1280, 414}) {
            ScopedMini mini(width == 414);
            // The name goes into the picture's file name and the failure messages, and it also
            // tells the spinner case apart. The lists have no parent, so the unique_ptr frees them
            // after each round.
            struct Made {
                const char* name;
                std::unique_ptr<CalendarDayList> list;
            };
            // DateReport{} is written out because make_unique cannot deduce a bare {}. The spinner
            // case is the futures list on 9 January, a day that was not fed above.
            Made made[] = {
                {"futures", std::make_unique<CalendarFuWidget>(width == 414, d, CalendarDayList::DateReport{})},
                {"astock", std::make_unique<CalendarAStockView>(d, CalendarDayList::DateReport{})},
                {"hk", std::make_unique<CalendarHKStockView>(width == 414, d, CalendarDayList::DateReport{})},
                {"us", std::make_unique<CalendarUSStockView>(width == 414, d, CalendarDayList::DateReport{})},
                {"holiday", std::make_unique<CalendarHolidayWidget>(width == 414, d, CalendarDayList::DateReport{})},
                {"spinner", std::make_unique<CalendarFuWidget>(width == 414, QStringLiteral("2025-01-09"), CalendarDayList::DateReport{})},
            };
            // The holiday list asks once at creation; its answer comes now.
            CalendarHoMag::instance().processHolidayData(
                QStringLiteral("page=1"), QStringLiteral("666"),
                payload(ordered_json{{"data", ordered_json::array({{{"exchange_name", "纽约证券交易所"}, {"rest_note", "休市一日"},
                                                                     {"country", "美国"}, {"name", "马丁·路德·金纪念日"},
                                                                     {"date", "2025-01-20 00:00:00"}}})}}));
            for (Made& m : made) {
                m.list->resize(width, 420);
                m.list->show();
                QApplication::processEvents();
                m.list->redraw();
                const QImage shot = testkit::grabSnapshot(m.list.get(), QStringLiteral("calendar_%1_%2_%3").arg(m.name).arg(width).arg(suffix));
                const bool spinner = QLatin1String(m.name) == QLatin1String("spinner");
                EXPECT_EQ(m.list->bodyState(), spinner ? QStringLiteral("spinner") : QStringLiteral("rows")) << m.name;
                EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface())) << m.name;
                // The waiting list has no rows to read, so only its background is checked.
                if (!spinner) {
                    EXPECT_TRUE(testkit::readsOn(shot, QRect(0, 0, width, 200))) << m.name;
                }
            }
            // The A-share list holds every answered day and is not asked again.
            sent.clear();
            // Only 6 January was fed, yet the 7th sends nothing: one answer serves the whole
            // A-share list, whichever day is opened.
            CalendarAStockView again(QStringLiteral("2025-01-07"), {});
            EXPECT_TRUE(sent.isEmpty());
        }
    }
}

} // namespace
