/*
 * Compares the calendar and folded-text parts of bookmark list cards with the feed's own views,
 * which cards obtain through an installable set of views. The fixture installs that set before a
 * test and puts an empty one in its place afterwards; one test empties it itself to see what a
 * card does without it. Cards are built from JSON entries under one shown host window, then
 * examined through their child widgets, body text, measured height and grabbed images. The longest
 * test sends one card through a chain of entries and, at each step, holds it against a card newly
 * made for the same entry.
 */
#include "app/newsservices/bookmarkcard.h"
#include "app/newsview/bookmarkcardviews.h"
#include "app/newsview/newsitemviews.h"
#include "app/newsview/newsshareview.h"
#include "corekit/localstorageutil.h"
#include "qtrywait.h"
#include "testenv.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {

// Members are destroyed in reverse order, so the host goes before the offline services and the
// directories. Cards are locals of a test: they die before the host and leave its child list, so
// the host does not delete them a second time.
class BookmarkCardViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        installBookmarkCardViews();
        // Wide enough for two cards side by side: the second one starts at 392 and ends at 392 +
        // 382 = 774.
        host.resize(900, 700);
        host.show();
    }
    // The views are installed through a static call, not held by the fixture, so they would
    // otherwise stay in place for whatever test runs next.
    void TearDown() override { BookmarkCardViews::install({}); }
    testkit::ScopedTestDirs m_dirs;
    testkit::ScopedOfflineServices offline;
    QWidget host;
};

BookmarkListItemModel entry(const ordered_json& j) { return BookmarkListItemModel::fromJson(j); }

// Has no "actual" figure, so it stands for a release that is not out yet.
const ordered_json kCalendar{{"country", "美国"}, {"name", "CPI"}, {"previous", "3.2"}, {"consensus", "3.1"}, {"star", 3}};

} // namespace

TEST_F(BookmarkCardViewsTest, ACalendarValueShowsTheFeedsCalendarViewWithTheBookmarkTimeLine)
{
    // The outer "data" carries the type and the inner one the figures. The active time 2025-03-07
    // 09:05:01 is expected back as 03-07 09:05:01, without its year.
    BookmarkListCard flashCal(entry({{"item_type", "flash"}, {"active_time", "2025-03-07 09:05:01"},
                                     {"data", {{"type", 1}, {"data", kCalendar}}}}),
                              {}, 382, &host);
    auto* view = flashCal.findChild<NewsCalendarWidget*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isNarrow()) << "the compact bookmark layout";
    auto* time = view->findChild<QLabel*>(QStringLiteral("bookmarkTime"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->text(), QStringLiteral("03-07 09:05:01"));
    EXPECT_FALSE(flashCal.hasHeader());

    // The same figures given straight to the widget with an empty time text: the label must be
    // absent altogether, not present and blank.
    NewsModelPtr m = std::make_shared<NewsModel>(NewsModel::fromJson(ordered_json{{"type", 1}, {"data", kCalendar}}));
    NewsCalendarWidget bare(m, QColor(Qt::gray), QString());
    EXPECT_EQ(bare.findChild<QLabel*>(QStringLiteral("bookmarkTime")), nullptr) << "no time text, no time line";
}

TEST_F(BookmarkCardViewsTest, ALongBodyFoldsWithTheFeedsCutAndTheCardShares)
{
    // Eight copies of a 34-character sentence, 272 characters in all, are enough to make the body
    // fold at a card width of 382.
    const QString text = QStringLiteral("市场人士指出，近期数据波动加大，交易员对后续政策路径的分歧明显扩大。").repeated(8);
    BookmarkListCard card(entry({{"id", "1"}, {"item_id", "77"}, {"item_type", "flash"},
                                 {"data", {{"type", 0}, {"id", "77"}, {"data", {{"content", text.toStdString()}}}}}}),
                          {}, 382, &host);
    auto* folded = card.findChild<HideText*>();
    ASSERT_NE(folded, nullptr);
    EXPECT_TRUE(folded->isFolded());
    EXPECT_EQ(card.marker(), BookmarkListCard::kExpand);
    card.show();
    card._showShare();
    // The share view is looked for under the host, not under the card, and may take a moment to
    // appear, hence the wait of up to two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(host.findChild<NewsShareView*>() != nullptr, 2000);
}

TEST_F(BookmarkCardViewsTest, WithoutTheFeedsViewsACardLeavesThosePartsEmpty)
{
    // Nothing stands in for the feed's views in the app: a card made before they are
    // installed shows no calendar block and no folded text, and does not fall over.
    BookmarkCardViews::install({});
    // SetUp had already installed the views, so they have to be emptied before this card is built.
    BookmarkListCard cal(entry({{"item_type", "flash"}, {"data", {{"type", 1}, {"data", kCalendar}}}}), {}, 382, &host);
    // Looked up by object name as well as by type, so a substitute widget of another class under
    // that name would also be caught.
    EXPECT_EQ(cal.findChild<QWidget*>(QStringLiteral("bookmarkCalendar")), nullptr);
    EXPECT_EQ(cal.findChild<NewsCalendarWidget*>(), nullptr);
    const QString text = QStringLiteral("市场人士指出，近期数据波动加大，交易员对后续政策路径的分歧明显扩大。").repeated(8);
    BookmarkListCard folded(entry({{"id", "1"}, {"item_id", "77"}, {"item_type", "flash"},
                                   {"data", {{"type", 0}, {"id", "77"}, {"data", {{"content", text.toStdString()}}}}}}),
                            {}, 382, &host);
    EXPECT_EQ(folded.findChild<QLabel*>(QStringLiteral("foldedText")), nullptr);
}

// A card given one calendar value after another shows each as a card made for it would; it
// keeps its calendar view while the values take the same parts (stars, chip and figures
// change in place) and makes one where they take others (room for the hot tag, the figures
// one to a line, no time line).
TEST_F(BookmarkCardViewsTest, ACardGivenAnotherCalendarValueShowsItAsAFreshCard)
{
    // One id fills "id", "item_id" and "offset", so each step is a different entry and not an
    // update of the one before.
    auto flashCal = [](const char* id, const char* time, const char* hot, ordered_json data) {
        return ordered_json{{"id", id}, {"item_id", id}, {"item_type", "flash"}, {"active_time", time}, {"offset", id},
                            {"hot", hot}, {"data", {{"type", 1}, {"data", std::move(data)}}}};
    };
    const char* time = "2025-03-07 09:05:01";
    // sameView tells whether the calendar view must be the very object seen after the previous
    // step.
    struct Step { const char* name; ordered_json entry; bool sameView; };
    // The order matters, because each sameView is relative to the step before. "hot" needs a new
    // view since the previous entry had no tag, while "hot, other figures" keeps it although the
    // tag goes from 热 to 火. The first step is false only because there is no earlier view to
    // match.
    const Step steps[] = {
        {"three stars, not out", flashCal("1", time, "", kCalendar), false},
        {"one star, above the consensus", flashCal("2", "2025-03-08 10:30:00", "",
                                                   {{"country", "欧元区"}, {"name", "GDP"}, {"previous", "0.1"}, {"consensus", "0.2"},
                                                    {"actual", "0.4"}, {"affect", 0}, {"star", 1}}), true},
        {"five stars, below, a long name", flashCal("3", time, "",
                                                    {{"country", "日本"}, {"name", "央行公布利率决议及经济展望报告后的政策利率"}, {"previous", "0.5"},
                                                     {"consensus", "0.5"}, {"actual", "0.25"}, {"affect", 0}, {"star", 5}}), true},
        {"as expected", flashCal("4", time, "", {{"country", "英国"}, {"name", "CPI"}, {"consensus", "2"}, {"actual", "2"}, {"star", 2}}), true},
        {"hot", flashCal("5", time, "热", kCalendar), false},
        {"hot, other figures", flashCal("6", time, "火", {{"country", "美国"}, {"name", "非农"}, {"previous", "14"}, {"actual", "25.1"}, {"star", 4}}), true},
        {"figures one to a line", flashCal("7", time, "火", {{"country", "美国"}, {"name", "M2"}, {"previous", "123456789012.55"}, {"star", 3}}), false},
        {"side by side again", flashCal("8", time, "火", kCalendar), false},
        {"no time line", flashCal("9", "", "火", kCalendar), false},
    };
    BookmarkListCard reused(entry(steps[0].entry), {}, 382, &host);
    reused.show();
    NewsCalendarWidget* was = nullptr;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        reused.setEntry(entry(s.entry), {});
        // Delivers pending deleteLater calls, so that a replaced view is really gone before the
        // views are counted below; otherwise the old one could still be found beside the new.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BookmarkListCard fresh(entry(s.entry), {}, 382, &host);
        fresh.show();
        auto* view = reused.findChild<NewsCalendarWidget*>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(reused.findChildren<NewsCalendarWidget*>().size(), 1);
        // Compares addresses, not contents: this is what tells a change in place from a rebuild.
        EXPECT_EQ(view == was, s.sameView);
        was = view;
        EXPECT_EQ(reused.bodyText(), fresh.bodyText());
        const int height = fresh.measuredHeight();
        // Stops the test on a mismatch, because both cards are sized with this one height before
        // their images are compared.
        ASSERT_EQ(reused.measuredHeight(), height);
        reused.setGeometry(0, 0, 382, height);
        fresh.setGeometry(392, 0, 382, height);
        // Runs the layout work caused by the new geometry now, so that both cards are grabbed with
        // their children in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(reused.grab().toImage(), fresh.grab().toImage());
    }
}
