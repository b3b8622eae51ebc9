/*
 * Exercises two widgets that live inside the home window. One is a page that opens a browser view
 * only while the database tab is current, and the other is a three-page bottom navigation. The
 * page is driven through NotifyCenter alone: a posted tab value opens or closes its panel, and a
 * back notification reaches its controller. RecordingWebBackend stands in for the browser and
 * counts the calls it gets, so it has to exist before the page. The navigation is driven by its
 * constructor argument and by mouse clicks, with a fake for the desktop window operations.
 */
#include "uikit/skinmgr.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/windowutil.h"
#include "app/home/bottomnavigation.h"
#include "app/home/databasepage.h"
#include "app/home/homepageindex.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "testenv.h"
#include "support/recordingwebbackend.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewpanel.h"

#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using corekit::NotifyCenter;
using corekit::NotifyKey;

namespace {

// Posts synchronously as far as these tests rely on it: they read the page's state on the very
// next line.
void postTab(int value) { NotifyCenter::instance().postNotification(NotifyKey::strHomeSwitch, value); }

TEST(DataBasePage, ShowsTheSiteOnlyWhileItsTabIsCurrentAndAfreshOnReturn)
{
    // Has to be set before the page opens its panel. The address expected below is this value with
    // "#/?quvio_desktop=1" appended.
    qputenv("QUVIO_DATA_URL", "http://data.test/");
    testsupport::RecordingWebBackend backend;
    app::DataBasePage page;
    page.resize(600, 400);
    page.show();
    EXPECT_FALSE(page.showing());
    EXPECT_EQ(page.panel(), nullptr) << "hidden until the database tab is chosen";

    postTab(app::HomePageIndex::value(app::HomeTab::database));
    ASSERT_NE(page.panel(), nullptr);
    EXPECT_EQ(page.panel()->options().url, QStringLiteral("http://data.test/#/?quvio_desktop=1"));
    // A QPointer turns null when the widget is destroyed, so the later check proves the panel was
    // deleted and not merely dropped by the page.
    QPointer<webpane::WebViewPanel> first = page.panel();
    // The controller reports itself created only after the event loop has run. Waiting here means
    // the tab is left with a finished browser, whose closing the backend then records.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.controller() && page.controller()->isCreated(); }, 2000));

    postTab(app::HomePageIndex::value(app::HomeTab::news));
    EXPECT_FALSE(page.showing());
    EXPECT_TRUE(first.isNull()) << "leaving the tab closes the browser view";
    EXPECT_EQ(page.controller(), nullptr);

    postTab(app::HomePageIndex::value(app::HomeTab::database));
    EXPECT_NE(page.panel(), nullptr);
    EXPECT_EQ(page.panel()->currentUrl(), QStringLiteral("http://data.test/#/?quvio_desktop=1"));
    // The close may be recorded after the panel is gone, hence the retry. The count is 1 because
    // only the first panel was closed and the second is still open.
    QTRY_COMPARE(backend.count(QStringLiteral("close")), 1);
    qunsetenv("QUVIO_DATA_URL");
}

TEST(DataBasePage, BackWithoutABrowserOnlyNotesThePress)
{
    testkit::ScopedTestDirs dirs;
    // Started after the scoped directories are in place, so that logging begins inside them.
    corekit::LogUtils::init();
    testsupport::RecordingWebBackend backend;
    app::DataBasePage page;
    NotifyCenter::instance().postNotification(NotifyKey::strDatasWebGoback);
    const QString log = corekit::LogUtils::pendingText();
    EXPECT_TRUE(log.contains(QStringLiteral("=== 返回按钮被点击 ===")));
    EXPECT_FALSE(log.contains(QStringLiteral("goBack() 调用成功"))) << "nothing went back";

    postTab(app::HomePageIndex::value(app::HomeTab::database));
    // The same notification goes back only once a created controller exists, so the second half
    // waits for it before posting again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.controller() && page.controller()->isCreated(); }, 2000));
    NotifyCenter::instance().postNotification(NotifyKey::strDatasWebGoback);
    EXPECT_TRUE(corekit::LogUtils::pendingText().contains(QStringLiteral("✅ goBack() 调用成功")));
}

// Counts the requests to shrink the window instead of touching a real one.
struct FakeOps : app::WindowUtilDesktopOps {
    int toMin = 0;
    void toMinWindow() override { ++toMin; }
};

struct TagCase {
    const char* name;
    QVariant args;
    int expected;
};
// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class BottomNavigationTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(BottomNavigationTags, SelectsTheRequestedTabWhenValid)
{
    app::BottomNavigation nav(GetParam().args, {});
    EXPECT_EQ(nav.selectedIndex(), GetParam().expected);
    EXPECT_EQ(nav.pages()->currentIndex(), GetParam().expected);
}

// Only an integer tag inside a map is accepted, and it must name one of the three pages, 0 to 2.
// So 3, -1, the text "2" and a bare 2 outside a map all fall back to page 0.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BottomNavigationTags,
    ::testing::Values(TagCase{"none", QVariant(), 0}, TagCase{"tag2", QVariantMap{{QStringLiteral("iPageTag"), 2}}, 2},
                      TagCase{"tag1", QVariantMap{{QStringLiteral("iPageTag"), 1}}, 1},
                      TagCase{"tag3_past_the_end", QVariantMap{{QStringLiteral("iPageTag"), 3}}, 0},
                      TagCase{"tag_minus1", QVariantMap{{QStringLiteral("iPageTag"), -1}}, 0},
                      TagCase{"tag_as_text", QVariantMap{{QStringLiteral("iPageTag"), QStringLiteral("2")}}, 0},
                      TagCase{"not_a_map", QVariant(2), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BottomNavigation, NarrowsTheWindowAndLeadsBackHome)
{
    auto ops = std::make_shared<FakeOps>();
    // Registered before the navigation is made, because the shrink request comes from the
    // navigation itself without further prompting.
    app::registerWindowUtilDesktopOps(ops);
    int home = 0;
    app::BottomNavigation nav(QVariant(), [&] { ++home; });
    nav.resize(380, 640);
    nav.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ops->toMin == 1; }, 2000));

    auto* tab = nav.findChild<QWidget*>(QStringLiteral("bottom_tab_2"));
    ASSERT_NE(tab, nullptr);
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    EXPECT_EQ(nav.selectedIndex(), 2);
    EXPECT_EQ(nav.pages()->count(), 3);
    QTest::mouseClick(nav.floatingButton(), Qt::LeftButton, {}, nav.floatingButton()->rect().center());
    EXPECT_EQ(home, 1);
    testkit::saveSnapshot(&nav, QStringLiteral("home_bottom_navigation"));
    // The registration is global, so it is removed here to keep this fake out of later tests.
    app::registerWindowUtilDesktopOps(nullptr);
}

} // namespace
