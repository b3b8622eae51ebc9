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

class BookmarkCardViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        installBookmarkCardViews();
        host.resize(900, 700);
        host.show();
    }
    void TearDown() override { BookmarkCardViews::install({}); }
    testkit::ScopedTestDirs m_dirs;
    testkit::ScopedOfflineServices offline;
    QWidget host;
};

BookmarkListItemModel entry(const ordered_json& j) { return BookmarkListItemModel::fromJson(j); }

const ordered_json kCalendar{{"country", "美国"}, {"name", "CPI"}, {"previous", "3.2"}, {"consensus", "3.1"}, {"star", 3}};

} // namespace

TEST_F(BookmarkCardViewsTest, ACalendarValueShowsTheFeedsCalendarViewWithTheBookmarkTimeLine)
{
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

    NewsModelPtr m = std::make_shared<NewsModel>(NewsModel::fromJson(ordered_json{{"type", 1}, {"data", kCalendar}}));
    NewsCalendarWidget bare(m, QColor(Qt::gray), QString());
    EXPECT_EQ(bare.findChild<QLabel*>(QStringLiteral("bookmarkTime")), nullptr) << "no time text, no time line";
}

TEST_F(BookmarkCardViewsTest, ALongBodyFoldsWithTheFeedsCutAndTheCardShares)
{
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
    QTRY_VERIFY_WITH_TIMEOUT(host.findChild<NewsShareView*>() != nullptr, 2000);
}

TEST_F(BookmarkCardViewsTest, WithoutTheFeedsViewsACardLeavesThosePartsEmpty)
{
    // Nothing stands in for the feed's views in the app: a card made before they are
    // installed shows no calendar block and no folded text, and does not fall over.
    BookmarkCardViews::install({});
    BookmarkListCard cal(entry({{"item_type", "flash"}, {"data", {{"type", 1}, {"data", kCalendar}}}}), {}, 382, &host);
    EXPECT_EQ(cal.findChild<QWidget*>(QStringLiteral("bookmarkCalendar")), nullptr);
    EXPECT_EQ(cal.findChild<NewsCalendarWidget*>(), nullptr);
    const QString text = QStringLiteral("市场人士指出，近期数据波动加大，交易员对后续政策路径的分歧明显扩大。").repeated(8);
    BookmarkListCard folded(entry({{"id", "1"}, {"item_id", "77"}, {"item_type", "flash"},
                                   {"data", {{"type", 0}, {"id", "77"}, {"data", {{"content", text.toStdString()}}}}}}),
                            {}, 382, &host);
    EXPECT_EQ(folded.findChild<QLabel*>(QStringLiteral("foldedText")), nullptr);
}
