// The window bar: tap counting and dragging on the drag area, the take-in menu (pin,
// narrow/wide, toggle by a second click), the row's content in the narrow window, the
// search box, and snapshots of the bar in both skins.
#include "app/account/userinfomag.h"
#include "waituntil.h"
#include "uikit/skinmgr.h"
#include "app/account/headwidget.h"
#include "uikit/widgets/hoverwidgets.h"
#include "app/core/windowutil.h"
#include "app/home/homepageindex.h"
#include "app/home/iconbtnwidget.h"
#include "app/core/searchwidget.h"
#include "app/home/windowappbar.h"
#include "app/home/winbarwidget.h"
#include "app/windows/aloneoverlaymenu.h"
#include "corekit/json.h"
#include "corekit/notifycenter.h"
#include "platform/fake/fakeplatform.h"
#include "snapshotcheck.h"
#include "testenv.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace app;
using corekit::NotifyCenter;
using corekit::NotifyKey;

namespace {

// Counts the window operations the bar asks for; the width switches behave as the desktop
// ones do (flag, then strChangeWindows).
class CountingOps : public WindowUtilDesktopOps {
public:
    // Keeps a reference to the fixture's list, so that operations and notifications land in one
    // log and their relative order can be compared.
    explicit CountingOps(QStringList& log)
        : m_log(log)
    {
    }
    // Maximize, drag and close are only counted and stay out of the log, which keeps the exact log
    // comparisons down to width switches and observed notifications.
    void toggleMaximize(WindowUtil&) override { ++toggles; }
    void dragWindow() override { ++drags; }
    void toggleCloseWin() override { ++closes; }
    void setMiniWindow(WindowUtil& util, bool) override
    {
        m_log << QStringLiteral("setMiniWindow");
        // The flag changes before the notification goes out, so an observer that reads it while
        // being notified finds the new width.
        util.setMiniWindows(true);
        NotifyCenter::instance().postNotification(NotifyKey::strChangeWindows, true);
    }
    void setMaxWindow(WindowUtil& util, bool) override
    {
        m_log << QStringLiteral("setMaxWindow");
        util.setMiniWindows(false);
        NotifyCenter::instance().postNotification(NotifyKey::strChangeWindows, false);
    }
    int toggles = 0;
    int drags = 0;
    int closes = 0;

private:
    QStringList& m_log;
};

// Gives each test a window, a fake platform and counting desktop operations, and logs two
// notifications by name. Tests call makeBar(), then showWindow() where the bar has to be on
// screen, and read the results from the log, the counters or the fake.
class WindowAppBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The operations are registered before a bar exists, so whatever the bar asks for during
        // the test reaches the counters.
        ops = std::make_shared<CountingOps>(log);
        registerWindowUtilDesktopOps(ops);
        // Only these two keys are observed, so a strChangeWindows posted by the width switches
        // does not show up in the log.
        for (NotifyKey key : {NotifyKey::strRemoveOverlay, NotifyKey::strWindowBlur})
            observers << NotifyCenter::instance().addObserver(key, [this, key](const QVariant&) {
                log << QString::fromLatin1(corekit::notifyKeyName(key));
            });
        window.resize(900, 300);
    }
    void TearDown() override
    {
        // The menu is closed while the window and the registered operations are still there.
        AloneOverlayMenu::hide();
        // The observers capture this fixture. Left registered, they would write to a destroyed log
        // when a later test posts one of the keys.
        for (int id : observers)
            NotifyCenter::instance().removeCallback(id);
        registerWindowUtilDesktopOps(nullptr);
        // These values live in singletons that outlast the fixture. Without the resets the next
        // test could start narrow, maximized, on another tab, logged in or dark.
        WindowUtil::instance().setMiniWindows(false);
        WindowUtil::instance().setMaximized(false);
        HomeMag::instance().setValue(0);
        UserInfoMag::instance().clearnUserInfo();
        SkinMgr::setSkinIndex(0);
        // Runs pending deleteLater() calls now, while the window, the fake platform and the log
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Builds the bar at the top of the window and hands it the title label and a callback that
    // collects searches. Call it once per test, because it also installs the window's layout, and
    // a widget can have only one. The window owns the bar through the parent argument.
    WindowAppBar* makeBar(bool narrow = false, bool showSearch = true)
    {
        title = new QLabel(QStringLiteral("快讯"));
        QPalette pal = title->palette();
        // The colour is read once, here, so a test that wants a dark title has to set the skin
        // before calling makeBar().
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        title->setPalette(pal);
        auto* bar = new WindowAppBar(title, narrow, [this](const QString& k) { searches << k; }, showSearch, &window);
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(bar);
        // The stretch takes the remaining height, so the bar stays at the top and free window area
        // is left below it.
        l->addStretch(1);
        return bar;
    }
    // Returns void because the ASSERT macros leave the enclosing function with a plain return.
    void showWindow()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    int count(const QString& entry) const { return int(log.count(entry)); }
    // Returns the text of the first label inside the named menu entry. With no open menu, no such
    // entry or no label it returns an empty string, so the caller's comparison fails instead of
    // dereferencing null.
    static QString menuText(const char* name)
    {
        AloneOverlayMenu* menu = AloneOverlayMenu::current();
        if (!menu)
            return {};
        auto* item = menu->findChild<QWidget*>(QString::fromLatin1(name));
        auto* label = item ? item->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }
    // Clicks the named entry of the open menu. Unlike menuText(), a missing menu or entry is a
    // fatal failure here, since there is nothing to click.
    static void tapMenu(const char* name)
    {
        AloneOverlayMenu* menu = AloneOverlayMenu::current();
        ASSERT_TRUE(menu);
        auto* item = menu->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(item);
        QTest::mouseClick(item, Qt::LeftButton);
    }
    // Delivers one mouse event synchronously, which lets a test spell out a drag step by step. The
    // buttons argument is the state after the event: the left button for a press or a move, none
    // for a release. The global position is derived from the widget, so both coordinates describe
    // the same point.
    static void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    // The order of these members matters. The fake is built from the directories above it, and as
    // destruction runs backwards, the window is gone before the fake platform and the directories
    // are.
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fake{dirs.root()};
    // Declared before the operations, which hold a reference to it.
    QStringList log;
    std::shared_ptr<CountingOps> ops;
    QList<int> observers;
    QWidget window;
    // Becomes null when the label is deleted, which is how a test can tell whether the title
    // survived a rebuild.
    QPointer<QLabel> title;
    QStringList searches;
};

// ---- double click on the drag area

struct TapCase {
    const char* name;
    int taps;
    // Maximize toggles expected once the tap timer has fired: 0 for one tap, 1 for two, 0 for
    // three.
    int toggles;
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

// The fixture itself takes no parameter, so the parameter interface is mixed in here and plain
// TEST_F tests can go on using the same base.
class TapCounting : public WindowAppBarTest, public ::testing::WithParamInterface<TapCase> {};

// Taps only add to a counter, and the timer decides what they meant. When it fires, the overlays
// are closed once whatever the count, the window is toggled if the count is exactly two, and the
// counter returns to zero.
TEST_P(TapCounting, TogglesOnExactlyTwoTapsAndAlwaysClosesOverlays)
{
    WindowAppBar* bar = makeBar();
    showWindow();
    const QPoint at = bar->dragArea()->rect().center();
    // No event loop runs between the clicks, so they all fall inside one 200 ms window.
    for (int i = 0; i < GetParam().taps; ++i)
        QTest::mouseClick(bar->dragArea(), Qt::LeftButton, {}, at);
    EXPECT_EQ(bar->tapCount(), GetParam().taps);
    EXPECT_EQ(count("strRemoveOverlay"), 0) << "nothing happens before the timer";
    // Runs the event loop until the timer has fired. The 3 seconds are an upper limit for slow
    // machines, not the expected delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return count("strRemoveOverlay") == 1; }, 3000));
    EXPECT_EQ(ops->toggles, GetParam().toggles);
    EXPECT_EQ(bar->tapCount(), 0);
    // Lets two more tap periods pass, so a timer that fired a second time would show up as a
    // second log entry or another toggle.
    PASS_TIMERS_OF(2 * WindowAppBar::kDoubleTapMs);
    EXPECT_EQ(count("strRemoveOverlay"), 1);
    EXPECT_EQ(ops->toggles, GetParam().toggles);
}

INSTANTIATE_TEST_SUITE_P(Taps, TapCounting,
                         ::testing::Values(TapCase{"one", 1, 0}, TapCase{"two", 2, 1}, TapCase{"three", 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowAppBarTest, DragMovesTheWindowAndIsNoTap)
{
    WindowAppBar* bar = makeBar();
    showWindow();
    QWidget* area = bar->dragArea();
    const QPoint start(area->width() / 2, 10);
    // Two pixels past the drag threshold. With a threshold of 10 this is 12, so the two long moves
    // below land 12 and 24 pixels from the press.
    const int far = QApplication::startDragDistance() + 2;
    send(area, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(area, QEvent::MouseMove, start + QPoint(1, 0), Qt::LeftButton);
    EXPECT_EQ(ops->drags, 0) << "a wobble under the drag distance is still a tap";
    send(area, QEvent::MouseMove, start + QPoint(far, 0), Qt::LeftButton);
    // A second move beyond the threshold within the same press must not start another drag, hence
    // the count of 1 below.
    send(area, QEvent::MouseMove, start + QPoint(2 * far, 0), Qt::LeftButton);
    send(area, QEvent::MouseButtonRelease, start + QPoint(2 * far, 0), Qt::NoButton);
    EXPECT_EQ(ops->drags, 1);
    EXPECT_EQ(bar->tapCount(), 0);
    // If the press had been counted as a tap, its timer would fire within this time and post
    // strRemoveOverlay.
    PASS_TIMERS_OF(2 * WindowAppBar::kDoubleTapMs);
    EXPECT_EQ(count("strRemoveOverlay"), 0);

    // A drag between two taps does not join them into a double click.
    QTest::mouseClick(area, Qt::LeftButton, {}, start);
    send(area, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(area, QEvent::MouseMove, start + QPoint(far, 0), Qt::LeftButton);
    send(area, QEvent::MouseButtonRelease, start + QPoint(far, 0), Qt::NoButton);
    // This single notification belongs to the click made before the drag. Had the drag counted as
    // a second tap, the toggle count below would be 1.
    EXPECT_TRUE(QTest::qWaitFor([&] { return count("strRemoveOverlay") == 1; }, 3000));
    EXPECT_EQ(ops->toggles, 0);
    // The counter runs through the whole test: one drag from the first half and one from this
    // half.
    EXPECT_EQ(ops->drags, 2);
}

TEST_F(WindowAppBarTest, WindowButtonsReachTheMainWindow)
{
    WindowAppBar* bar = makeBar();
    showWindow();
    WinBarWidget* row = bar->row();
    // The icon of a window that is not maximized.
    EXPECT_EQ(row->maximizeButton()->svg(), QStringLiteral(":/assets/svg/svg_max01.svg"));
    QTest::mouseClick(row->minimizeButton()->box(), Qt::LeftButton);
    // Minimizing is looked up in the fake platform, while maximize and close arrive at the
    // registered operations.
    EXPECT_TRUE(fake.windows->isMinimized(&window));
    QTest::mouseClick(row->maximizeButton()->box(), Qt::LeftButton);
    EXPECT_EQ(ops->toggles, 1);
    QTest::mouseClick(row->closeButton()->box(), Qt::LeftButton);
    EXPECT_EQ(ops->closes, 1);
    EXPECT_EQ(bar->tapCount(), 0) << "a button press is not a tap on the drag area";
}

// ---- take-in menu

TEST_F(WindowAppBarTest, PinEntryFlipsItsTextAndTheAlwaysOnTopState)
{
    WindowAppBar* bar = makeBar();
    showWindow();
    auto& wm = *fake.windows;
    // Triggers the button directly, without sending mouse events through the window.
    bar->takeInButton()->tap();
    ASSERT_TRUE(AloneOverlayMenu::isShown());
    EXPECT_EQ(menuText("takeInFloat"), QStringLiteral("浮窗"));
    EXPECT_EQ(menuText("takeInPin"), QStringLiteral("窗口置顶"));
    EXPECT_EQ(menuText("takeInWidth"), QStringLiteral("窄窗口"));
    EXPECT_EQ(AloneOverlayMenu::current()->panel()->width(), WindowAppBar::kMenuWidth);

    tapMenu("takeInPin");
    EXPECT_FALSE(AloneOverlayMenu::isShown());
    EXPECT_TRUE(bar->isPinned());
    // The bar's own flag and the platform's state are checked separately, since one could change
    // without the other.
    EXPECT_TRUE(wm.isAlwaysOnTop(&window));

    // The menu closed with the choice, so it is opened again to see the entry's text for the
    // pinned state.
    bar->takeInButton()->tap();
    EXPECT_EQ(menuText("takeInPin"), QStringLiteral("取消置顶"));
    tapMenu("takeInPin");
    EXPECT_FALSE(bar->isPinned());
    EXPECT_FALSE(wm.isAlwaysOnTop(&window));
    // Pinning posts no strWindowBlur, unlike the width entry of the same menu.
    EXPECT_EQ(log.count(QStringLiteral("strWindowBlur")), 0);
}

TEST_F(WindowAppBarTest, NarrowEntryBlursFirstAndTheNextMenuOffersWide)
{
    WindowAppBar* bar = makeBar();
    showWindow();
    bar->takeInButton()->tap();
    tapMenu("takeInWidth");
    // Comparing the whole list checks the order as well as the content: the blur goes out before
    // the window is resized, and nothing else is logged.
    EXPECT_EQ(log, (QStringList{QStringLiteral("strWindowBlur"), QStringLiteral("setMiniWindow")}));
    EXPECT_TRUE(WindowUtil::instance().isMiniWindow());
    EXPECT_FALSE(AloneOverlayMenu::isShown());

    bar->takeInButton()->tap();
    EXPECT_EQ(menuText("takeInWidth"), QStringLiteral("宽窗口"));
    tapMenu("takeInWidth");
    // Skips the two entries left by the switch to narrow, so only the way back is compared.
    EXPECT_EQ(log.mid(2), (QStringList{QStringLiteral("strWindowBlur"), QStringLiteral("setMaxWindow")}));
    EXPECT_FALSE(WindowUtil::instance().isMiniWindow());
}

TEST_F(WindowAppBarTest, MenuOpensBelowTheButtonOnlyOnceItIsOnScreenAndASecondClickClosesIt)
{
    WindowAppBar* bar = makeBar();
    IconBtnWidget* button = bar->takeInButton();
    button->tap();
    EXPECT_FALSE(AloneOverlayMenu::isShown()) << "no box on screen yet";
    // The anchor is optional and stays empty until the button is on screen, which is why the tap
    // above opened nothing.
    EXPECT_FALSE(bar->menuAnchorBottomRight());

    showWindow();
    const QPoint topRight = button->mapTo(&window, QPoint(button->width(), 0));
    // The anchor lies 190 left of the button's right edge and 6 below its bottom. A button 24 high
    // with its top right corner at (800, 10) gives (610, 40). The check after the menu opens shows
    // that this point is the panel's top left corner.
    ASSERT_EQ(bar->menuAnchorBottomRight(), QPoint(topRight.x() - 190, topRight.y() + button->height() + 6));

    // Real clicks through the window, so the menu's outside-press layer is hit-tested.
    const QPoint onButton = button->mapTo(&window, QPoint(12, 12));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onButton);
    ASSERT_TRUE(AloneOverlayMenu::isShown());
    EXPECT_EQ(AloneOverlayMenu::current()->panel()->geometry().topLeft(), *bar->menuAnchorBottomRight());
    // The same point is clicked while the menu is open. The press has to close the menu without
    // the click then opening it again.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onButton);
    // Gives queued events time to run, so a menu that came back late would be caught.
    QTest::qWait(50);
    EXPECT_FALSE(AloneOverlayMenu::isShown());

    // A press anywhere else outside the panel closes it too, and a press inside does not.
    button->tap();
    ASSERT_TRUE(AloneOverlayMenu::isShown());
    QWidget* panel = AloneOverlayMenu::current()->panel();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, panel->geometry().topLeft() + QPoint(5, 2));
    EXPECT_TRUE(AloneOverlayMenu::isShown());
    // This point is in the empty area under the bar: the window is 300 high and the bar sits at
    // its top.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 200));
    QTest::qWait(50);
    EXPECT_FALSE(AloneOverlayMenu::isShown());
    EXPECT_EQ(count("strRemoveOverlay"), 0) << "the closing press is not a tap on the bar";
}

// ---- row content

TEST_F(WindowAppBarTest, NarrowRowHasLogoFirstHeadBeforeTakeInAndNarrowSearchWidths)
{
    // Set before the bar is built, so that the first build already sees both narrow flags.
    WindowUtil::instance().setMiniWindows(true);
    WindowAppBar* bar = makeBar(true, true);
    showWindow();
    // This pointer is used through all the changes below, so the row object has to survive
    // rebuilds. Its children may be replaced and are asked for again each time.
    WinBarWidget* row = bar->row();
    const QList<QWidget*> widgets = row->rowWidgets();
    ASSERT_TRUE(row->logo());
    ASSERT_TRUE(row->headWidget());
    ASSERT_TRUE(row->searchWidget());
    EXPECT_EQ(widgets.first(), row->logo());
    EXPECT_EQ(widgets.indexOf(title.data()), 1);
    // Together these checks fix the order: logo, title, then the search box somewhere before the
    // head, the take-in button directly after the head, and the three window buttons last.
    EXPECT_LT(widgets.indexOf(row->searchWidget()), widgets.indexOf(row->headBox()));
    EXPECT_EQ(widgets.indexOf(row->headBox()) + 1, widgets.indexOf(bar->takeInButton()));
    EXPECT_EQ(widgets.mid(widgets.size() - 3),
              (QList<QWidget*>{row->minimizeButton(), row->maximizeButton(), row->closeButton()}));
    EXPECT_EQ(row->searchWidget()->boxWidth(), 100);
    EXPECT_EQ(row->searchWidget()->hintText(), QStringLiteral(" "));

    // The tab is stored before the switch is announced, so a handler that reads it finds the vip
    // tab. The search box then shrinks from 100 to 70.
    HomeMag::instance().setValue(HomePageIndex::value(HomeTab::vip));
    NotifyCenter::instance().postNotification(NotifyKey::strHomeSwitch, 1);
    EXPECT_EQ(row->searchWidget()->boxWidth(), 70);

    // Only the home page's flag and the window's together show the logo.
    bar->setNarrow(false);
    EXPECT_FALSE(row->logo());
    // The head stays although the bar is no longer narrow, because the window flag is still set.
    // It goes only after that flag is cleared below.
    EXPECT_TRUE(row->headWidget());

    WindowUtil::instance().setMiniWindows(false);
    NotifyCenter::instance().postNotification(NotifyKey::strChangeWindows, false);
    EXPECT_FALSE(row->headWidget());
    // Back in the wide window the search box has its wide width again, whatever tab is selected.
    EXPECT_EQ(row->searchWidget()->boxWidth(), 210);
    bar->setShowSearchBox(false);
    EXPECT_FALSE(row->searchWidget());
}

TEST_F(WindowAppBarTest, RebuildsKeepTheTitleContentAndTheSearchText)
{
    WindowAppBar* bar = makeBar();
    showWindow();
    // Typed text lives in a field that a rebuild may replace, so it has to be carried over. The
    // check comes after three separate triggers: maximize, skin and narrow.
    bar->row()->searchWidget()->field()->setText(QStringLiteral("黄金"));
    WindowUtil::instance().setMaximized(true);
    // Setting the flag and telling the listeners are two steps here, and the bar's state is
    // checked after the second.
    WindowUtil::instance().notifyListeners();
    EXPECT_TRUE(bar->isMaximized());
    EXPECT_EQ(bar->row()->maximizeButton()->svg(), QStringLiteral(":/assets/svg/svg_max.svg"));
    // No rebuild is asked for: the skin change alone has to bring the dark icons.
    SkinMgr::setSkinIndex(1);
    EXPECT_EQ(bar->row()->maximizeButton()->svg(), QStringLiteral(":/assets/dark/window_restore.svg"));
    EXPECT_EQ(bar->takeInButton()->svg(), QStringLiteral(":/assets/dark/dark_takeIn.svg"));
    bar->setNarrow(true);
    // Old row parts may be waiting for deletion. Running that now would take the title with them
    // if it were still their child, and the pointer checked next would be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(bar->row()->searchWidget()->text(), QStringLiteral("黄金"));

    // Deleting a widget deletes its children, so the bar has to give the title back to the window
    // before it goes.
    delete bar;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(title) << "the title content is the home page's";
    EXPECT_EQ(title->parentWidget(), &window);
}

TEST_F(WindowAppBarTest, GradientOnlyForAPlusMemberInTheNarrowWindow)
{
    WindowAppBar* bar = makeBar(true, false);
    // No user is loaded yet, so being narrow is not enough.
    EXPECT_FALSE(bar->isNarrowPlus());
    // The expiry lies far ahead, so the membership counts as current whenever the test runs.
    ASSERT_TRUE(UserInfoMag::instance().fromJson(
        ordered_json::parse(R"({"id":1,"member_info":{"plus":{"is_member":1,"expire_at":"2099-01-01 00:00:00"}}})"), {},
        false));
    ASSERT_TRUE(UserInfoMag::instance().isPlusMember());
    bar->rebuild();
    EXPECT_FALSE(bar->isNarrowPlus()) << "wide window";
    WindowUtil::instance().setMiniWindows(true);
    // With the home page's flag, the membership and now the window's flag all set, the gradient is
    // due.
    NotifyCenter::instance().postNotification(NotifyKey::strChangeWindows, true);
    EXPECT_TRUE(bar->isNarrowPlus());
}

// ---- search box

TEST(SearchWidgetTest, SubmitClearAndChangeCallbacks)
{
    // The callbacks capture these lists by reference, so they are declared before the box and
    // outlive it.
    QStringList submits, changes;
    SearchWidget::Options o;
    o.hintText = QStringLiteral("搜索");
    o.onSubmit = [&](const QString& t) { submits << t; };
    o.onChanged = [&](const QString& t) { changes << t; };
    o.width = 210;
    SearchWidget box(o);
    box.show();
    EXPECT_EQ(box.boxWidth(), 210);
    EXPECT_EQ(box.field()->placeholderText(), QStringLiteral("搜索"));
    EXPECT_FALSE(box.showsClearIcon());

    QTest::keyClick(box.field(), Qt::Key_Return);
    // The list holds one empty string, which is not the same as an empty list: the callback did
    // run.
    EXPECT_EQ(submits, QStringList{QString()}) << "an empty box still submits";
    // A submit also drops the hint, both in the widget and in the field's placeholder.
    EXPECT_EQ(box.hintText(), QString());
    EXPECT_EQ(box.field()->placeholderText(), QString());

    QTest::keyClicks(box.field(), QStringLiteral("ab"));
    // Keys arrive one at a time, so each of them reports the full text so far.
    EXPECT_EQ(changes, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    EXPECT_TRUE(box.showsClearIcon());
    QTest::mouseClick(box.clearIcon(), Qt::LeftButton);
    EXPECT_EQ(box.text(), QString());
    EXPECT_FALSE(box.showsClearIcon());
    // Clearing with the icon counts as an edit and reports the empty text.
    EXPECT_EQ(changes.last(), QString());

    QTest::keyClicks(box.field(), QStringLiteral("xau"));
    // Forgets the reports from typing, so that whatever is in the list afterwards was caused by
    // the submit.
    changes.clear();
    // Key_Enter is the keypad key. It has to submit just as Key_Return does above.
    QTest::keyClick(box.field(), Qt::Key_Enter);
    EXPECT_EQ(submits.last(), QStringLiteral("xau"));
    EXPECT_EQ(box.text(), QString());
    EXPECT_FALSE(box.showsClearIcon());
    EXPECT_TRUE(changes.isEmpty()) << "emptying after a submit is not an edit";
}

TEST(SearchWidgetTest, InfiniteWidthFollowsTheParentAndIgnoresTheNarrowWidth)
{
    WindowUtil::instance().setMiniWindows(true);
    SearchWidget::Options o;
    o.narrowWidth = 70;
    SearchWidget open(o);
    // No width was set, so the box reports none, even though the window is narrow and a narrow
    // width is given.
    EXPECT_FALSE(open.boxWidth());
    o.width = 300;
    SearchWidget fixed(o);
    // With a fixed width of 300 the narrow width applies, and 70 wins as long as the window is
    // narrow.
    EXPECT_EQ(fixed.boxWidth(), 70);
    WindowUtil::instance().setMiniWindows(false);
    // Only the flag was changed and no notification posted, so the box is rebuilt by hand to pick
    // up the new width.
    fixed.rebuild();
    EXPECT_EQ(fixed.boxWidth(), 300);
}

// ---- snapshots

class WinBarSnapshot : public WindowAppBarTest, public ::testing::WithParamInterface<int> {};

// Takes four pictures per skin from one bar that is changed step by step: wide, with the menu
// open, narrow, and narrow for a plus member. Each stage builds on the state the previous one
// left.
TEST_P(WinBarSnapshot, WideAndNarrow)
{
    // Comes before makeBar(), which takes the title's colour from the current skin.
    SkinMgr::setSkinIndex(GetParam());
    const QString skin = GetParam() ? QStringLiteral("dark") : QStringLiteral("light");
    WindowAppBar* bar = makeBar(false, true);
    // As high as the bar itself, so the picture shows nothing but the bar.
    window.resize(900, 54);
    showWindow();
    EXPECT_EQ(bar->height(), 54);
    testkit::saveSnapshot(&window, QStringLiteral("home_winbar_wide_") + skin);

    // Makes room below the bar, so that the menu's panel can appear in the picture.
    window.resize(900, 200);
    bar->takeInButton()->tap();
    ASSERT_TRUE(AloneOverlayMenu::isShown());
    WAIT_UNTIL(testkit::animationsSettled(AloneOverlayMenu::current())); // faded in
    // The picture is kept here because the next check looks at its pixels: the panel's area must
    // have the popup colour of the current skin as its ground.
    const QImage menuShot = testkit::grabSnapshot(&window, QStringLiteral("home_winbar_menu_") + skin);
    EXPECT_TRUE(testkit::hasGround(menuShot, SkinMgr::popUpColor(),
                                   testkit::areaOf(&window, AloneOverlayMenu::current()->panel())));
    // Closed before the window shrinks, so the menu does not show in the narrow pictures.
    AloneOverlayMenu::hide();

    WindowUtil::instance().setMiniWindows(true);
    bar->setNarrow(true);
    window.resize(500, 54);
    // Lets the event loop run briefly, so layout and painting catch up with the new width.
    QTest::qWait(20);
    testkit::saveSnapshot(&window, QStringLiteral("home_winbar_narrow_") + skin);

    ASSERT_TRUE(UserInfoMag::instance().fromJson(
        ordered_json::parse(R"({"id":1,"member_info":{"plus":{"is_member":1,"expire_at":"2099-01-01 00:00:00"}}})"), {},
        false));
    // The window and the home page are already narrow, so loading the member is enough, with no
    // rebuild() call in between.
    EXPECT_TRUE(bar->isNarrowPlus());
    QTest::qWait(20);
    testkit::saveSnapshot(&window, QStringLiteral("home_winbar_narrow_plus_") + skin);
}

// The parameter is the skin index, and the suite uses readable names for it: 0 runs as "light" and
// 1 as "dark".
INSTANTIATE_TEST_SUITE_P(Skins, WinBarSnapshot, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("dark") : std::string("light"); });

} // namespace
