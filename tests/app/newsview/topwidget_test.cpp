/*
 * Checks the bar above the news list: date, clock, hidden about panel, bookmarks, settings menu
 * and the parts that the mini window leaves out. Time is frozen through corekit::Clock and moved
 * by hand, with tick() called directly, so the clock tests do not wait for seconds to pass. Window
 * mode, membership, the plus text and the clock are shared state read by the bar, so the tests set
 * them before build() and TearDown puts them back. Panels open as children of the fixture's
 * window, which is where the tests look for them.
 */
#include "waituntil.h"
#include "support/fakesession.h"
#include "app/account/loginpagerequest.h"
#include "app/core/windowutil.h"
#include "app/news/plusedition.h"
#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/bookmarkpanels.h"
#include "app/newsview/newseditionsegment.h"
#include "app/newsview/newsfilterpanel.h"
#include "app/newsview/newstopslidelist.h"
#include "app/newsview/newtopwidget.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "qtrywait.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"

#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace app;

namespace {

// Holds one window for the bars of a test, with a fake session and a time zone of its own. The
// session starts signed out.
class TopWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        // Nothing here may reach a host off the loopback.
        qputenv("QUVIO_FILES_URL", "http://127.0.0.1:9/files");
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:9");
        qputenv("QUVIO_BOOKMARK_URL", "http://127.0.0.1:9");
        qputenv("ORVANTA_STATIC_BASE_URL", "http://127.0.0.1:9");
        // The date has no zone, so it is local time. m_tz is already in force when SetUp runs,
        // which makes this 09:07:03 in Shanghai.
        corekit::Clock::setFixed(QDateTime(QDate(2026, 8, 5), QTime(9, 7, 3)));
        WindowUtil::instance().setMiniWindows(false);
        window.resize(1100, 600);
    }
    void TearDown() override
    {
        // The bars go first, while the frozen clock and the singletons they use are still as the
        // test left them.
        qDeleteAll(window.findChildren<NewTopWidget*>(Qt::FindDirectChildrenOnly));
        corekit::Clock::setSource({});
        qunsetenv("QUVIO_FILES_URL");
        qunsetenv("QUVIO_LOG_URL");
        qunsetenv("QUVIO_BOOKMARK_URL");
        qunsetenv("ORVANTA_STATIC_BASE_URL");
        BookmarkCacheMag::instance().clearForTests();
        WindowUtil::instance().setMiniWindows(false);
        // The bookmark test's handler refers to a counter on that test's stack, which is gone by
        // now.
        LoginPageRequest::setHandler({});
        PlusTopFlashMag::instance().update({});
        SkinMgr::setSkinIndex(0);
    }
    // Makes a bar that is ready to be measured. The events are run and the layout activated, so
    // geometry can be read as soon as it returns. The window owns the bar, and TearDown deletes it
    // unless the test did so.
    NewTopWidget* build()
    {
        auto* bar = new NewTopWidget(&window);
        bar->setGeometry(0, 0, window.width(), NewTopWidget::kHeight);
        bar->show();
        window.show();
        QCoreApplication::processEvents();
        bar->layout()->activate();
        return bar;
    }
    // A press alone counts as a tap; no release is sent.
    void tapDate(NewTopWidget* bar) { QTest::mousePress(bar->dateLabel(), Qt::LeftButton); }

    // The order matters at the end: the window is destroyed first, then the session, the time zone
    // and the directories.
    testkit::ScopedTestDirs m_dirs;
    testkit::ScopedTimeZone m_tz{"Asia/Shanghai"};
    testsupport::FakeSession session;
    QWidget window;
};

} // namespace

TEST_F(TopWidgetTest, ShowsTheDateAndAClockWhoseBoxKeepsItsWidth)
{
    auto* bar = build();
    EXPECT_EQ(bar->height(), 46);
    EXPECT_EQ(bar->dateLabel()->text(), QStringLiteral("08月05日 · 今天"));
    EXPECT_EQ(bar->clock()->text(), QStringLiteral("09:07:03"));
    QList<int> widths;
    // Texts of narrow and wide digits alike must give one width, or the row would shift as the
    // seconds change.
    for (const char* t : {"11:11:11", "08:08:08", "00:00:00", "23:59:59"}) {
        bar->clock()->setText(QString::fromLatin1(t));
        widths << bar->clock()->width();
    }
    EXPECT_EQ(widths.count(widths.first()), widths.size()) << widths.first() << " " << widths.last();
    EXPECT_EQ(widths.first(), NewsClockBox::minimumBoxWidth());
    // Two seconds on from 09:07:03 gives 09:07:05. The bar shows it only after tick().
    corekit::Clock::advanceMs(2000);
    bar->tick();
    EXPECT_EQ(bar->clock()->text(), QStringLiteral("09:07:05"));
}

TEST_F(TopWidgetTest, TheDateAndClockReadBeijingTimeOnAMachineInAnotherZone)
{
    // The flash items below are Beijing texts: the bar must not show the machine's clock.
    testkit::ScopedTimeZone utc{"UTC"};
    // 20:07:03 in UTC is eight hours behind Beijing, so the bar must show 04:07:03 on the next
    // day, August 6.
    corekit::Clock::setFixed(QDateTime(QDate(2026, 8, 5), QTime(20, 7, 3), QTimeZone::utc()));
    auto* bar = build();
    EXPECT_EQ(bar->dateLabel()->text(), QStringLiteral("08月06日 · 今天"));
    EXPECT_EQ(bar->clock()->text(), QStringLiteral("04:07:03"));
    corekit::Clock::advanceMs(1000);
    bar->tick();
    EXPECT_EQ(bar->clock()->text(), QStringLiteral("04:07:04"));
}

TEST_F(TopWidgetTest, TheDateTurnsAtBeijingMidnightInEitherWindow)
{
    testkit::ScopedTimeZone ny{"America/New_York"};
    for (const bool mini : {false, true}) {
        SCOPED_TRACE(mini);
        WindowUtil::instance().setMiniWindows(mini);
        // One second before midnight in Beijing, turned into local time. In New York it is then
        // 11:59:59 on August 5, so a bar that used the machine's date would not turn over.
        corekit::Clock::setFixed(QDateTime(QDate(2026, 8, 5), QTime(23, 59, 59), Qt::OffsetFromUTC, 8 * 3600).toLocalTime());
        auto* bar = build();
        EXPECT_EQ(bar->dateLabel()->text(), mini ? QStringLiteral("08月05日") : QStringLiteral("08月05日 · 今天"));
        corekit::Clock::advanceMs(2000);
        bar->tick();
        EXPECT_EQ(bar->clock()->text(), QStringLiteral("00:00:01"));
        EXPECT_EQ(bar->dateLabel()->text(), mini ? QStringLiteral("08月06日") : QStringLiteral("08月06日 · 今天"));
        // Removed before the next pass, which builds its bar for the other kind of window.
        delete bar;
    }
    WindowUtil::instance().setMiniWindows(false);
}

TEST_F(TopWidgetTest, ThreeOrMoreQuickTapsOpenTheAboutPanelOnce)
{
    auto* bar = build();
    tapDate(bar);
    tapDate(bar);
    // The pause lets the tap window run out, which brings the count back to zero. Otherwise these
    // two taps would add to the five below.
    PASS_TIMERS_OF(NewTopWidget::kTapWindowMs);
    EXPECT_EQ(bar->aboutOpenCount(), 0) << "two taps and a pause open nothing";
    EXPECT_EQ(bar->tapCount(), 0);
    for (int i = 0; i < 5; ++i) {
        tapDate(bar);
        // Short enough for the taps to count as one run, which must open the panel once and not
        // again for the fourth and fifth tap.
        QTest::qWait(60);
    }
    PASS_TIMERS_OF(NewTopWidget::kTapWindowMs);
    EXPECT_EQ(bar->aboutOpenCount(), 1) << "five quick taps open it once";
    ASSERT_NE(bar->aboutPanel(), nullptr);
    EXPECT_EQ(bar->aboutPanel()->options().title, QStringLiteral("关于"));
    EXPECT_EQ(bar->aboutPanel()->options().fWidth, 414);
    QStringList values;
    for (auto* l : window.findChildren<QLabel*>(QStringLiteral("aboutValue")))
        values << l->text();
    EXPECT_EQ(values, (QStringList{"Quvio", "quvio", "1.3.17_2026.08.05", "1.3.17", "27"}));
}

TEST_F(TopWidgetTest, TheMiniLayoutLeavesOutTheEditionTheSlidesAndThePlusSegment)
{
    // With a text present, the plus segment's absence in the mini window can only come from the
    // layout.
    PlusTopFlashMag::instance().update(QStringLiteral("PLUS独家：央行今日操作"));
    for (bool mini : {false, true}) {
        WindowUtil::instance().setMiniWindows(mini);
        // Removes the first pass's bar. findChildren returns a list of its own, so deleting while
        // going through it does no harm.
        for (auto* w : window.findChildren<NewTopWidget*>())
            delete w;
        window.resize(mini ? 420 : 1100, 120);
        auto* bar = build();
        EXPECT_EQ(bar->editionSegment() != nullptr, !mini);
        EXPECT_EQ(bar->slideList() != nullptr, !mini);
        EXPECT_EQ(bar->plusTopFlashSegment() != nullptr, !mini);
        // The settings button ends the row at the right edge.
        EXPECT_GE(bar->settingsMenu()->geometry().right(), bar->width() - 16 - 2) << mini;
        for (int skin : {0, 1}) {
            SkinMgr::setSkinIndex(skin);
            // A skin change makes the row's controls anew, so pending events are run before the
            // picture is taken.
            QCoreApplication::processEvents();
            testkit::saveSnapshot(bar, QStringLiteral("newtop_%1_%2").arg(mini ? "mini" : "wide", skin ? "dark" : "light"));
        }
        SkinMgr::setSkinIndex(0);
    }
}

TEST_F(TopWidgetTest, AboutPanelSnapshots)
{
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        auto* bar = build();
        for (int i = 0; i < 3; ++i)
            bar->_handleTripleTap();
        QTRY_VERIFY(bar->aboutPanel() != nullptr);
        QTest::qWait(50);
        const QRect panel = bar->aboutPanel()->panelRect();
        EXPECT_EQ(panel.width(), 414);
        const QImage shot = testkit::grabSnapshot(&window, QStringLiteral("newtop_about_%1").arg(skin ? "dark" : "light"));
        // The panel's box in the popup colour, its title and cards' texts reading on it.
        const QRect box = panel.translated(bar->aboutPanel()->mapTo(&window, QPoint()));
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), box));
        // The left half of the title strip holds the title; the next check takes the left half of
        // everything below it.
        EXPECT_TRUE(testkit::readsOn(shot, QRect(box.topLeft(), QSize(box.width() / 2, CommonPopupPanel::kTitleHeight)), 4.5));
        EXPECT_TRUE(testkit::readsOn(shot, box.adjusted(0, CommonPopupPanel::kTitleHeight, -box.width() / 2, 0), 4.5));
        bar->aboutPanel()->hidePanel();
        // Closing takes time. The bar is deleted only after it has let go of the panel.
        QTRY_VERIFY(bar->aboutPanel() == nullptr);
        delete bar;
    }
}

TEST_F(TopWidgetTest, APlusMemberNeverSeesThePlusSegment)
{
    PlusTopFlashMag::instance().update(QStringLiteral("PLUS独家"));
    // Set before the bar is built. The text above is not empty, so only the membership can keep
    // the segment away.
    session.setMembershipCode(4);
    auto* bar = build();
    EXPECT_EQ(bar->plusTopFlashSegment(), nullptr);
}

TEST_F(TopWidgetTest, TheBookmarkButtonAsksASignedOutReaderToLogIn)
{
    int logins = 0;
    LoginPageRequest::setHandler([&](QWidget*) { ++logins; });
    auto* bar = build();
    bar->openBookmarks();
    // Signed out, the button calls the login handler and opens no panel. With a token the same
    // call opens the panel and the count stays at 1.
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(window.findChild<FlashBookmarkPopupPanel*>(), nullptr);
    session.setToken(QStringLiteral("t"));
    bar->openBookmarks();
    EXPECT_EQ(logins, 1);
    EXPECT_NE(window.findChild<FlashBookmarkPopupPanel*>(), nullptr) << "\"我的书签\" slid in";
}

TEST_F(TopWidgetTest, TheSettingsDropDownHoldsTheFilterPanelEndingAtTheButton)
{
    auto* bar = build();
    bar->settingsMenu()->tapTitle();
    QTRY_VERIFY(bar->settingsMenu()->panel() != nullptr);
    // The geometry is still moving while the menu opens, so it is read only after the animations
    // have come to rest.
    QTRY_VERIFY(testkit::animationsSettled(&window));
    auto* panel = window.findChild<NewsFilterPanel*>();
    ASSERT_NE(panel, nullptr);
    const QRect p = bar->settingsMenu()->panel()->geometry();
    const QPoint button = bar->settingsMenu()->mapTo(&window, QPoint(0, 0));
    EXPECT_EQ(p.width(), 414);
    // The panel's right side ends where the button begins, and its top lies 8 below the button.
    EXPECT_EQ(p.left(), button.x() - 414);
    EXPECT_EQ(p.top(), button.y() + bar->settingsMenu()->height() + 8);
    // At most 70 percent of the window: 420 of 600, with one pixel allowed for rounding.
    EXPECT_LE(p.height(), int(window.height() * 0.7) + 1);
}

// Escape closes the open settings panel wherever the focus is in the window.
TEST_F(TopWidgetTest, EscapeClosesTheSettingsPanel)
{
    auto* bar = build();
    const struct {
        const char* name;
        // A function and not a pointer, because the filter panel exists only after the menu has
        // been opened.
        std::function<QWidget*()> target;
    } cases[] = {
        {"focus in the panel", [this] { return static_cast<QWidget*>(window.findChild<NewsFilterPanel*>()); }},
        {"focus on the window", [this] { return &window; }},
    };
    // Also once the row was made again (a skin change makes every control of it anew).
    for (int skin : {0, 1})
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(skin);
        if (SkinMgr::skinIndex() != skin) {
            // Used only for comparison. The controls are replaced some time after the skin
            // changes, so the menu is asked for afresh at each use.
            ExpandableMenu* before = bar->settingsMenu();
            SkinMgr::setSkinIndex(skin);
            QTRY_VERIFY(bar->settingsMenu() != before);
        }
        bar->settingsMenu()->tapTitle();
        QTRY_VERIFY(bar->settingsMenu()->isOpen());
        QWidget* target = c.target();
        ASSERT_NE(target, nullptr);
        // Sent straight to the widget, whereas the second key goes to the window handle and Qt
        // finds the receiver.
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY(!bar->settingsMenu()->isOpen());
        // The same key as the window system hands it to the window.
        bar->settingsMenu()->tapTitle();
        QTRY_VERIFY(bar->settingsMenu()->isOpen());
        window.activateWindow();
        // Qt passes a key from the window handle on to the focused widget, which needs the window
        // to be active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!bar->settingsMenu()->isOpen());
        // Waits until the old panel is gone, so that the next round's findChild cannot pick it up.
        QTRY_VERIFY(window.findChild<NewsFilterPanel*>() == nullptr);
    }
}
