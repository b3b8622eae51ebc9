/*
 * Checks the card of important events above the news list, first as plain arithmetic and then as a
 * live widget. The layout test hands widths and counts to TopPanelLayout::compute without building
 * a widget. The others push actions into the NewsMag singleton through the fixture's actions() and
 * watch a NewTopPanel, or the one inside a NewsView, follow them. Taps end in an opener that
 * appends to the fixture's list instead of showing a web window, so TearDown has to take that
 * opener out again. The last test draws the card in both skins and looks at the pixels.
 */
#include "app/account/openwebviewmag.h"
#include "waituntil.h"
#include "app/core/windowutil.h"
#include "app/news/newsfixture.h"
#include "app/newsview/newsview.h"
#include "app/newsview/newtoppanel.h"
#include "corekit/notifycenter.h"
#include "qtrywait.h"
#include "snapshotcheck.h"
#include "uikit/skinmgr.h"

#include <QTest>

using namespace app;

// The row layout gives way to a column between six and seven entries. Collapsed, seven entries get
// two rows of three, hence 6 shown; the mini window has one entry per row and three rows, hence 3
// of 4.
TEST(TopPanelLayout, RowsColumnsAndTheArrow)
{
    const QSizeF heading(56, 20);
    struct Case {
        const char* what;
        bool mini;
        int n;
        bool expanded;
        bool row;
        int perRow;
        int shown;
        bool expandable;
    } cases[] = {
        {"two side by side", false, 2, false, true, 2, 2, false},
        {"five in two rows of three", false, 5, false, true, 3, 5, false},
        {"six stay a row layout", false, 6, false, true, 3, 6, false},
        {"seven: a column, six shown", false, 7, false, false, 3, 6, true},
        {"seven expanded: all", false, 7, true, false, 3, 7, true},
        {"mini, four: three shown", true, 4, false, false, 1, 3, true},
        {"one alone", false, 1, false, true, 1, 1, false},
    };
    for (const Case& c : cases) {
        const TopPanelLayout l = TopPanelLayout::compute(800, c.mini, c.n, heading, 24, c.expanded);
        EXPECT_EQ(l.row, c.row) << c.what;
        EXPECT_EQ(l.entriesPerRow, c.perRow) << c.what;
        EXPECT_EQ(l.shown, c.shown) << c.what;
        EXPECT_EQ(l.expandable, c.expandable) << c.what;
        // The limit is there whenever the card is not expanded, even with two entries where
        // nothing is cut off.
        EXPECT_EQ(l.heightLimit.has_value(), !c.expanded) << c.what;
    }
    // The widths: beside the heading in the row layout, the card's inner width in the column.
    const TopPanelLayout row = TopPanelLayout::compute(800, false, 5, heading, 24, false);
    // 56 is the width of the heading passed in. The content comes to 644.5; less 48 that leaves
    // 596.5, or about 198.8 for each of three boxes.
    EXPECT_DOUBLE_EQ(row.content, 800 - 15 - 4 - 56 - 12 - 0.5 - 12 - 32 - 24);
    EXPECT_DOUBLE_EQ(row.box, (row.content - 48) / 3);
    EXPECT_DOUBLE_EQ(*row.heightLimit, 24 * 2 + 6);
    const TopPanelLayout col = TopPanelLayout::compute(800, false, 7, heading, 24, false);
    EXPECT_DOUBLE_EQ(col.content, 800 - 56);
    // Two lines of 24 and a gap of 6 make 54, as in the row layout. The column adds the heading's
    // height of 20 and another 4.
    EXPECT_DOUBLE_EQ(*col.heightLimit, 24 * 2 + 6 + 20 + 4);
    const TopPanelLayout mini = TopPanelLayout::compute(400, true, 4, heading, 24, false);
    EXPECT_EQ(mini.collapsedRows, 3);
    EXPECT_DOUBLE_EQ(mini.box, mini.content);
}

namespace {

class TopPanelTest : public NewsHubFixture {
protected:
    void SetUp() override
    {
        NewsHubFixture::SetUp();
        qputenv("ORVANTA_STATIC_BASE_URL", "http://127.0.0.1:9");
        // The singleton holds on to this lambda, which points at the fixture, so it must be
        // replaced before the fixture is destroyed. Title and address are joined by a bar so that
        // one comparison covers both.
        OpenWebViewMag::instance().setMiniWindowOpener([this](const QString& title, const QString& url) {
            opened << title + QLatin1Char('|') + url;
        });
    }
    void TearDown() override
    {
        OpenWebViewMag::instance().setMiniWindowOpener({});
        qunsetenv("ORVANTA_STATIC_BASE_URL");
        WindowUtil::instance().setMiniWindows(false);
        NewsHubFixture::TearDown();
    }
    // n actions "a1".."an", a1 the earliest; empty titles where asked.
    static void actions(int n, QSet<int> untitled = {})
    {
        // The whole list goes over in one call and takes the place of the previous one: two
        // untitled actions after five others leave the panel empty.
        ordered_json arr = ordered_json::array();
        for (int i = 1; i <= n; ++i) {
            ordered_json a;
            a["flash_id"] = QStringLiteral("a%1").arg(i).toStdString();
            // The number is padded to two digits and used as the minute, so a3 gets 09:03:00. That
            // gives a valid time for numbers up to 59.
            a["display_time"] = QStringLiteral("2024-03-05 09:%1:00").arg(i, 2, 10, QLatin1Char('0')).toStdString();
            a["expiration_time"] = "2099-01-01 00:00:00";
            a["title"] = untitled.contains(i) ? std::string() : QStringLiteral("重要事件标题 %1").arg(i).toStdString();
            arr.push_back(a);
        }
        NewsMag::instance().receFlasshAction(arr);
    }
    QStringList opened;
};

QStringList actionIds(const QList<FlashActionModel>& l)
{
    QStringList out;
    for (const auto& a : l)
        out << a.flashId;
    return out;
}

} // namespace

TEST_F(TopPanelTest, NewestFirstEmptyTitlesLeftOutAndTheNumbering)
{
    actions(5, {2});
    NewTopPanel panel({});
    panel.resize(800, 10);
    // a2 has no title, so the list steps from a3 straight to a1.
    EXPECT_EQ(actionIds(panel.entries()), (QStringList{"a5", "a4", "a3", "a1"}));
    // The index counts from zero and the text from one. The accent stops after index 2, the third
    // entry.
    EXPECT_EQ(NewTopPanel::numberText(0), QStringLiteral("01"));
    EXPECT_EQ(NewTopPanel::numberText(9), QStringLiteral("10"));
    EXPECT_TRUE(NewTopPanel::isAccentNumber(2));
    EXPECT_FALSE(NewTopPanel::isAccentNumber(3));
    EXPECT_EQ(panel.layoutNow().shown, 4);

    // Every title empty: the card takes no space.
    actions(2, {1, 2});
    // Read without waiting: the panel made earlier follows the new list at once and gives up the
    // height of 10 it was resized to.
    EXPECT_TRUE(panel.entries().isEmpty());
    EXPECT_EQ(panel.height(), 0);
}

TEST_F(TopPanelTest, SevenEntriesCollapseAndTheArrowTogglesBackToTheSameList)
{
    actions(7);
    NewTopPanel panel({});
    panel.resize(800, 10);
    panel.show();
    ASSERT_TRUE(panel.arrowShown());
    EXPECT_EQ(panel.shownEntries().size(), 6);
    // Kept to prove that the second toggle comes back to exactly this height.
    const int collapsedHeight = panel.height();
    panel._toggleExpand();
    EXPECT_TRUE(panel.isExpanded());
    EXPECT_EQ(panel.shownEntries().size(), 7);
    // The number of shown entries changes at once, but the arrow and the height are animated and
    // have to be polled. 0.5 is half a turn.
    QTRY_COMPARE(panel.arrowTurns(), 0.5);
    QTRY_COMPARE(panel.height(), panel.targetHeight());
    EXPECT_GT(panel.height(), collapsedHeight);
    panel._toggleExpand();
    EXPECT_EQ(panel.shownEntries().size(), 6);
    QTRY_COMPARE(panel.height(), collapsedHeight);
    QTRY_COMPARE(panel.arrowTurns(), 0.0);
}

TEST_F(TopPanelTest, AnEntryOpensItsDetailPageAndTheLinkOpensTheTopic)
{
    qputenv("ORVANTA_FLASH_SITE_URL", "https://flash.test");
    actions(3);
    NewTopPanel panel({});
    panel.resize(800, 10);
    // Index 0 is the newest entry, so this opens a3 and not a1.
    panel.tapEntry(0);
    panel.tapDetail();
    // Unset before the first ASSERT, which leaves the function when it fails and would let the
    // variable reach later tests.
    qunsetenv("ORVANTA_FLASH_SITE_URL");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QStringLiteral("重要事件标题 3|https://flash.test/detail/a3"));
    EXPECT_TRUE(opened[1].startsWith(QStringLiteral("重要事件|")));
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/topic/quvio_important_news.html?from=web_homepage")));
}

TEST_F(TopPanelTest, TheListHidesTheCardOnCloseAndShowsItAgainOnNewActions)
{
    NewsView view;
    view.resize(800, 600);
    // isVisible() is true only if the ancestors are shown as well, so the view must be shown
    // before the card can be judged.
    view.show();
    actions(2);
    ASSERT_NE(view.topPanel(), nullptr);
    EXPECT_TRUE(view.topPanel()->isVisible());
    view.topPanel()->tapClose();
    EXPECT_FALSE(view.topPanel()->isVisible());
    // Closing lasts only until the next list arrives.
    actions(3);
    EXPECT_TRUE(view.topPanel()->isVisible());
    EXPECT_EQ(view.topPanel()->entries().size(), 3);
}

TEST_F(TopPanelTest, Snapshots)
{
    struct Shot {
        const char* name;
        int n;
        bool mini;
        bool expand;
    } shots[] = {{"n5", 5, false, false}, {"n7", 7, false, false}, {"n7_expanded", 7, false, true}, {"mini_n4", 4, true, false}};
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        for (const Shot& s : shots) {
            // Set before the panel is made, so that it is built for this kind of window.
            WindowUtil::instance().setMiniWindows(s.mini);
            actions(s.n);
            QWidget host;
            host.setAutoFillBackground(true);
            QPalette pal = host.palette();
            pal.setColor(QPalette::Window, SkinMgr::surface());
            host.setPalette(pal);
            auto* panel = new NewTopPanel({}, &host);
            const int w = s.mini ? 420 : 900;
            panel->resize(w, 10);
            if (s.expand)
                panel->_toggleExpand();
            // No layout ties the host to the panel, so the host is sized by hand to the height the
            // panel is heading for.
            host.resize(w, panel->targetHeight());
            host.show();
            QTRY_COMPARE(panel->height(), panel->targetHeight());
            WAIT_UNTIL(testkit::animationsSettled(&host)); // the arrow has turned
            const QImage shot = testkit::grabSnapshot(
                &host, QStringLiteral("toppanel_%1_%2").arg(QLatin1String(s.name), skin ? "dark" : "light"));
            SCOPED_TRACE(std::string(s.name) + (skin ? " dark" : " light"));
            EXPECT_EQ(panel->entries().size(), s.n);
            EXPECT_EQ(panel->isExpanded(), s.expand);
            // The card in the skin's top-panel colour, every shown title reading on it.
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::topPanelColor(), testkit::areaOf(&host, panel)));
            const QList<QWidget*> shown = panel->shownEntries();
            // With an empty list the loop below would pass without checking anything.
            ASSERT_FALSE(shown.isEmpty());
            for (QWidget* entry : shown)
                EXPECT_TRUE(testkit::readsOn(shot, testkit::areaOf(&host, entry), 4.5));
        }
    }
    SkinMgr::setSkinIndex(0);
}
