/*
 * Exercises the news filter panel: its check items, hot levels, theme cards, font slider and its
 * layout inside a scrolling drop-down. Tests click widgets or call the panel's tap and reset
 * methods, then read the outcome from stored settings, the shared hot-level selection and the
 * queue of usage events. Time is under the tests' control: the clock is fixed and advanced by
 * hand, and colour animations are moved to a chosen moment. A hot-level tap or a skin switch can
 * replace the level block, so hotBlock() is fetched again afterwards and an old pointer is not
 * kept.
 */
#include "support/fakesession.h"
#include "waituntil.h"
#include "app/core/collectdatamag.h"
#include "app/news/flashvisibility.h"
#include "app/news/newsmag.h"
#include "app/calendar/calendarabview.h"
#include "app/newsview/newsfilterpanel.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "qtrywait.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/customslider.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/selection.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace app;
using corekit::LocalStorageUtil;

namespace {

void click(SelectableItem* item) { QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center()); }

// Much of what the panel touches is shared by the process: environment variables, clock, skin,
// theme applier and hot selection. SetUp puts these in a known state before the panel is built,
// and TearDown undoes them after it is deleted.
class FilterPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalStorageUtil::init(m_dirs.supportDir());
        corekit::CollectStorageUtil::init(m_dirs.supportDir());
        LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        // The service URLs are set to the local machine before the panel exists, so requests that
        // use them do not go out to the network.
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:1");
        qputenv("QUVIO_FLASH_URL", "http://127.0.0.1:9");
        qputenv("QUVIO_FILES_URL", "http://127.0.0.1:9/files");
        qputenv("ORVANTA_STATIC_BASE_URL", "http://127.0.0.1:9");
        // hotSelected() hands out the shared list itself, which outlives a panel; levels left by
        // an earlier test would show as selected here.
        NewsFilterFacade::hotSelected().clear();
        corekit::Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
        // Records each index the panel asks for and also applies it, so tests can check both the
        // calls and the resulting skin. The function holds a pointer to this fixture, which is why
        // TearDown replaces it.
        NewsFilterPanel::setThemeApplier([this](int i) {
            themes << i;
            SkinMgr::setSkinIndex(i);
        });
        // The event queue may already hold entries from earlier tests. Its length is noted before
        // the panel is made, so events() looks only at what came later.
        m_before = CollectDataMag::instance().queue().size();
        panel = new NewsFilterPanel;
        panel->show();
    }
    void TearDown() override
    {
        // The panel has no parent, so it is deleted here, and first, so that it does not react to
        // the skin and clock being put back.
        delete panel;
        NewsFilterPanel::setThemeApplier({});
        NewsFilterFacade::hotSelected().clear();
        corekit::Clock::setSource({});
        SkinMgr::setSkinIndex(0);
        corekit::CollectStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
        qunsetenv("QUVIO_LOG_URL");
        qunsetenv("QUVIO_FLASH_URL");
        qunsetenv("QUVIO_FILES_URL");
        qunsetenv("ORVANTA_STATIC_BASE_URL");
    }
    // The "opp" values of the usage events of one option since the test began.
    std::vector<ordered_json> events(const char* mn) const
    {
        // An event without "opp" adds a null value and is not skipped, so the size of the result
        // is still the number of events.
        std::vector<ordered_json> out;
        const ordered_json q = CollectDataMag::instance().queue();
        for (size_t i = m_before; i < q.size(); ++i)
            if (q[i].value("mn", std::string()) == mn)
                out.push_back(q[i].contains("opp") ? q[i]["opp"] : ordered_json());
        return out;
    }

    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    NewsFilterPanel* panel = nullptr;
    QList<int> themes;
    size_t m_before = 0;
};

} // namespace

// There are 49 ticks for 48 gaps, 12 gaps to each of the four levels, so the long ticks fall on
// indexes 0, 12, 24, 36 and 48. All ticks end at 20: a long one starts at 0, a short one of height
// 6 at 14.
TEST(HotLevelRuler, LongTicksMarkTheEndsOfTheFourLevels)
{
    const QList<QRectF> ticks = NewsHotLevelBlock::ticks(382);
    ASSERT_EQ(ticks.size(), 49);
    QList<int> longOnes;
    for (int i = 0; i < ticks.size(); ++i) {
        EXPECT_DOUBLE_EQ(ticks[i].bottom(), 20.0) << i;
        if (ticks[i].height() == 20.0) {
            EXPECT_DOUBLE_EQ(ticks[i].width(), 1.0);
            longOnes << i;
        } else {
            EXPECT_DOUBLE_EQ(ticks[i].height(), 6.0);
            EXPECT_DOUBLE_EQ(ticks[i].width(), 0.5);
        }
    }
    EXPECT_EQ(longOnes, (QList<int>{0, 12, 24, 36, 48}));
    EXPECT_DOUBLE_EQ(ticks.first().left(), 0.0);
    EXPECT_DOUBLE_EQ(ticks.last().right(), 382.0);
    struct Case { double w, bar; };
    // The expected values fit (width - 36) / 4, held at zero: 382 gives 346 / 4 = 86.5 and 436
    // gives 100, while 36 gives exactly 0 and 20 would be negative.
    for (const Case c : {Case{382, 86.5}, Case{36, 0}, Case{20, 0}, Case{436, 100}})
        EXPECT_DOUBLE_EQ(NewsHotLevelBlock::levelWidth(c.w), c.bar) << c.w;
}

TEST_F(FilterPanelTest, ImportantOnlyTurnsTheBroadcastOffAndUntickingLeavesItOff)
{
    // Turned on first, so that the value read after the click shows a change and not just a
    // missing setting.
    LocalStorageUtil::setData(QStringLiteral("voiceBroadcast"), true);
    click(panel->checkItem(QStringLiteral("只看重要")));
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("bNewsMajor")), true);
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")), false);
    EXPECT_TRUE(panel->checkItem(QStringLiteral("只看重要"))->isSelected());
    // The link works one way: unticking does not bring the broadcast back, so the user's earlier
    // choice is not restored.
    click(panel->checkItem(QStringLiteral("只看重要")));
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")), false);
    const auto ev = events("只看重要");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0], "open");
    EXPECT_EQ(ev[1], "close");
    // The fold item stores its key; absent counts as on.
    EXPECT_TRUE(panel->checkItem(QStringLiteral("折叠快讯"))->isSelected());
    // With the key absent the item starts ticked, so the first click has to store false.
    click(panel->checkItem(QStringLiteral("折叠快讯")));
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("bNewsStack")), false);
}

TEST_F(FilterPanelTest, SelectAllKeepsTheLevelOrderInLaterPayloads)
{
    LocalStorageUtil::setData(QStringLiteral("voiceBroadcast"), true);
    panel->tapHot(QStringLiteral("沸"));
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")), false) << "a first level stops the broadcast";
    panel->selectAllHot();
    EXPECT_EQ(NewsFilterFacade::hotSelected(), NewsFilterPanel::kHotLevels);
    // With all four selected, this tap takes 热 out. The three left are reported in level order as
    // 火, 沸, 爆, although 沸 was the first one tapped.
    panel->tapHot(QStringLiteral("热"));
    const auto ev = events("热度筛选");
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0], ordered_json::array({"沸"}));
    // Choosing all levels is reported as one word, not as an array of the four.
    EXPECT_EQ(ev[1], "全选");
    EXPECT_EQ(ev[2], ordered_json::array({"火", "沸", "爆"}));
    // A selected or hovered level takes its colour; the others the outline.
    EXPECT_EQ(panel->hotBlock()->barColor(0), NewsFilterPanel::hotColor(QStringLiteral("火")));
    EXPECT_EQ(panel->hotBlock()->barColor(1), SkinMgr::outLine());
    // Hovering lights a bar without selecting its level: bar 1 had the outline colour just before,
    // as 热 had been taken out.
    panel->hotBlock()->setHoverLevel(1);
    EXPECT_EQ(panel->hotBlock()->barColor(1), NewsFilterPanel::hotColor(QStringLiteral("热")));
    panel->resetHot();
    EXPECT_TRUE(NewsFilterFacade::hotSelected().isEmpty());
    // Reset drops the hover along with the selection, otherwise bar 1 would stay lit.
    EXPECT_EQ(panel->hotBlock()->hoverLevel(), std::nullopt);
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("voiceBroadcast")), false);
}

// barColor() is the colour a bar is heading for and changes at once; shownColor() is what is
// painted now and follows through the animation. The test checks the two separately.
TEST_F(FilterPanelTest, ALevelsColourChangeIsEasedOver200ms)
{
    const QColor outline = SkinMgr::outLine();
    const QColor fire = NewsFilterPanel::hotColor(QStringLiteral("火"));
    const QColor boil = NewsFilterPanel::hotColor(QStringLiteral("沸"));
    NewsHotLevelBlock* b = panel->hotBlock();
    EXPECT_EQ(b->shownColor(0), outline);
    EXPECT_EQ(b->colourAnimation(0)->duration(), 200);
    b->setHoverLevel(0);
    EXPECT_EQ(b->barColor(0), fire);
    EXPECT_EQ(b->shownColor(0), outline) << "the hover starts from the old colour";
    // Moves the animation to its midpoint by hand, with no real waiting; at 100 of 200 ms the
    // colour must be neither the old nor the new one.
    b->colourAnimation(0)->setCurrentTime(100);
    EXPECT_NE(b->shownColor(0), outline);
    EXPECT_NE(b->shownColor(0), fire);
    b->colourAnimation(0)->setCurrentTime(200);
    EXPECT_EQ(b->shownColor(0), fire);

    // A tap makes the block again; the new one goes on from what the old one showed.
    panel->tapHot(QStringLiteral("沸"));
    // The pointer held so far belongs to the replaced block, so it must not be used after the tap.
    b = panel->hotBlock();
    // The new block must begin at the outline and still be running; starting at the final colour
    // would make the bar jump.
    EXPECT_EQ(b->shownColor(2), outline);
    EXPECT_EQ(b->colourAnimation(2)->state(), QAbstractAnimation::Running);
    EXPECT_EQ(b->shownColor(0), fire) << "the hovered level stays lit";
    b->colourAnimation(2)->setCurrentTime(200);
    EXPECT_EQ(b->shownColor(2), boil);

    // A skin switch is no change of level: the bars show their colours at once.
    SkinMgr::setSkinIndex(1);
    // Lets the panel handle the skin change before its block is fetched again.
    QCoreApplication::processEvents();
    b = panel->hotBlock();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b->shownColor(i), b->barColor(i)) << i;
    // The outline is read again from SkinMgr, because the value saved at the top belongs to the
    // light skin.
    EXPECT_EQ(b->barColor(1), SkinMgr::outLine());
}

// The limit runs from the last accepted tap. The tap at 150 ms is refused; the one at 150 + 60 =
// 210 ms is accepted, although only 60 ms have passed since the refused one.
TEST_F(FilterPanelTest, ASecondThemeTapWithin200msIsIgnored)
{
    EXPECT_TRUE(panel->tapTheme(QStringLiteral("自动")));
    corekit::Clock::advanceMs(150);
    EXPECT_FALSE(panel->tapTheme(QStringLiteral("深色")));
    EXPECT_EQ(panel->selectedTheme(), QStringLiteral("自动"));
    corekit::Clock::advanceMs(60);
    EXPECT_TRUE(panel->tapTheme(QStringLiteral("自动")));
    EXPECT_EQ(panel->selectedTheme(), QStringLiteral("自动"));
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("strAutoTheme")), true);
    corekit::Clock::advanceMs(300);
    EXPECT_TRUE(panel->tapTheme(QStringLiteral("深色")));
    // Three accepted taps give three entries: 自动 applies index 0 both times and 深色 applies 1. The
    // refused tap leaves no trace here, nor in the events counted below.
    EXPECT_EQ(themes, (QList<int>{0, 0, 1}));
    EXPECT_EQ(panel->selectedTheme(), QStringLiteral("深色"));
    EXPECT_EQ(LocalStorageUtil::getBool(QStringLiteral("strAutoTheme")), false);
    EXPECT_EQ(events("外观").size(), 3u);
}

TEST_F(FilterPanelTest, TheFontSliderStoresItsValueAndResetStoresFifteen)
{
    EXPECT_EQ(panel->fontSlider()->value(), 15) << "absent: 15";
    CustomSlider2* s = panel->fontSlider();
    // Clicks the last pixel column, which must give the top value, 43. It is stored as a number
    // but reported as the text "43.0".
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() - 1, s->height() / 2));
    EXPECT_EQ(LocalStorageUtil::getDouble(QStringLiteral("strFontSize")), 43.0);
    ASSERT_FALSE(events("字体大小").empty());
    // Only the last event is compared, so the test does not fix how many events one click
    // produces.
    EXPECT_EQ(events("字体大小").back(), "43.0");
    panel->resetFont();
    // Reset writes 15 into the setting and does not remove the key; its event carries a word in
    // place of a number.
    EXPECT_EQ(LocalStorageUtil::getDouble(QStringLiteral("strFontSize")), 15.0);
    EXPECT_EQ(panel->fontSlider()->value(), 15);
    EXPECT_EQ(events("字体大小").back(), "恢复默认");
}

// In its drop-down the panel scrolls: it takes the width left beside the scroll bar, so the
// right column keeps the same 16 of margin as the left one.
TEST_F(FilterPanelTest, InItsScrollingDropDownTheRightColumnKeepsItsMargin)
{
    QWidget window;
    window.resize(1000, 500);
    ExpandableMenu::Options o;
    o.menuWidth = NewsFilterPanel::kWidth;
    o.maxMenuHeightShare = 0.7;
    // The menu builds a panel of its own, separate from the fixture's, so the checks below use the
    // one found inside the menu.
    auto* menu = new ExpandableMenu(QStringLiteral("设置"), [](ExpandableMenu::SelectItem) -> QWidget* { return new NewsFilterPanel; },
                                    o, &window);
    menu->setGeometry(900, 10, 24, 24);
    window.show();
    menu->tapTitle();
    QTRY_VERIFY(menu->panel() != nullptr);
    auto* shown = menu->panel()->findChild<NewsFilterPanel*>();
    auto* scroll = menu->panel()->findChild<QScrollArea*>();
    ASSERT_TRUE(shown && scroll);
    // Margins may be measured only once the scroll bar is showing, since it is what narrows the
    // viewport.
    QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
    QWidget* viewport = scroll->viewport();
    // One widget from each block that reaches the right edge; the name is there to identify it in
    // a failure message.
    const QList<QPair<const char*, QWidget*>> right{{"折叠快讯", shown->checkItem(QStringLiteral("折叠快讯"))},
                                                    {"自动", shown->themeCard(QStringLiteral("自动"))},
                                                    {"hotReset", shown->findChild<QPushButton*>(QStringLiteral("hotReset"))},
                                                    {"fontReset", shown->findChild<QPushButton*>(QStringLiteral("fontReset"))}};
    const int left = shown->checkItem(QStringLiteral("只看重要"))->mapTo(viewport, QPoint(0, 0)).x();
    EXPECT_EQ(left, 16);
    for (const auto& [name, w] : right) {
        ASSERT_TRUE(w) << name;
        // Maps the point just past the widget's right side into the viewport: for a viewport 400
        // wide it must land on 384. Retried because the layout may settle a little later.
        QTRY_COMPARE(w->mapTo(viewport, QPoint(w->width(), 0)).x(), viewport->width() - 16);
    }
    // The long/short options wrap to the narrower width, and the panel grows to hold them.
    CalendarABView* ab = shown->calendarABView();
    // Wrapping makes the height depend on the width, so the view must have the height it asks for
    // at its present width, and its bottom edge must still lie inside the panel.
    QTRY_COMPARE(ab->height(), ab->heightForWidth(ab->width()));
    EXPECT_LE(ab->mapTo(shown, QPoint(0, ab->height())).y(), shown->height());
}

TEST_F(FilterPanelTest, Snapshots)
{
    panel->tapHot(QStringLiteral("热"));
    WAIT_UNTIL(testkit::animationsSettled(panel)); // the bar has eased to its colour
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        QCoreApplication::processEvents();
        // The panel is a window of its own here, with no layout around it to resize it, so it is
        // fitted to its contents before the grab.
        panel->adjustSize();
        const QImage shot = testkit::grabSnapshot(panel, QStringLiteral("filterpanel_%1").arg(skin ? "dark" : "light"));
        SCOPED_TRACE(skin ? "dark" : "light");

        EXPECT_EQ(panel->width(), NewsFilterPanel::kWidth);
        // No theme card is tapped in this test, so the selected card has to follow the skin by
        // itself.
        EXPECT_EQ(panel->selectedTheme(), skin ? QStringLiteral("深色") : QStringLiteral("浅色"));
        for (const char* label : {"只看重要", "只看文章", "折叠快讯"})
            EXPECT_NE(panel->checkItem(QString::fromUtf8(label)), nullptr) << label;
        for (const char* label : {"浅色", "深色", "自动"})
            EXPECT_NE(panel->themeCard(QString::fromUtf8(label)), nullptr) << label;
        // Only the tapped level is lit, in its own colour; the others keep the quiet one.
        EXPECT_EQ(panel->hotBlock()->shownColor(1).rgba(), NewsFilterPanel::hotColor(QStringLiteral("热")).rgba());
        EXPECT_EQ(panel->hotBlock()->shownColor(0).rgba(), SkinMgr::outLine().rgba());
        // Looks at the painted image too, not just the reported colour: over 100 pixels inside the
        // block must be within 8 of the colour of 热.
        EXPECT_GT(testkit::pixelsNear(shot, NewsFilterPanel::hotColor(QStringLiteral("热")), 8,
                                      testkit::areaOf(panel, panel->hotBlock())),
                  100);
        // The panel is painted in the skin's popup colour and its texts read on it.
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor()));
        for (const char* label : {"只看重要", "只看文章"}) {
            const QRect row = testkit::areaOf(panel, panel->checkItem(QString::fromUtf8(label)));
            // The right third of the row is left out of the check: of a row 150 wide, the left 100
            // are examined.
            EXPECT_TRUE(testkit::readsOn(shot, row.adjusted(0, 0, -row.width() / 3, 0), 4.5)) << label;
        }
    }
}
