/*
 * Renders the home page shell in six mixes of width, panel state and skin, saves a picture of
 * each, and then checks the panel's fold strip alone in both skins. A shell run sets up
 * process-wide state first (storage, width flag, skin index, news source), builds the page on top
 * of it, and resets that state once the page is gone. The setup has to come before the page is
 * constructed, since the page starts asking for data at once.
 */
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "app/core/neighbours.h"
#include "app/core/windowutil.h"
#include "app/home/homepage.h"
#include "app/home/middletogglehandle.h"
#include "app/news/newsmag.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "testenv.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// One row of the shell suite. The name does double duty: it is the snapshot's file name and,
// without its prefix, the test's name.
struct ShellCase {
    const char* name;
    bool narrow;
    bool expanded;
    int skin;
};
// GoogleTest finds this by argument lookup and prints the case's name in failures instead of a
// dump of the struct's bytes.
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class HomeShellSnapshot : public ::testing::TestWithParam<ShellCase> {};

TEST_P(HomeShellSnapshot, Renders)
{
    const ShellCase c = GetParam();
    testkit::ScopedTestDirs dirs;
    qputenv("QUVIO_FILES_URL", "http://127.0.0.1:1");
    qputenv("QUVIO_LOG_URL", "http://127.0.0.1:1");
    corekit::LocalStorageUtil::init(dirs.supportDir());
    corekit::LocalStorageUtil::setData(QStringLiteral("strTipsAutoStart"), true);
    corekit::LocalStorageUtil::setData(QStringLiteral("strWallpaperTipsDialog"), true);
    corekit::LocalStorageUtil::setData(QStringLiteral("enable_auto_restore_sub_window"), false);
    // The stored setting and the in-memory flag come from the same value, so the page cannot see
    // one width in storage and another in WindowUtil.
    corekit::LocalStorageUtil::setData(QStringLiteral("strMiniWindowType"), c.narrow);
    app::WindowUtil::instance().setMiniWindows(c.narrow);
    app::SkinMgr::setSkinIndex(c.skin);
    // The news page asks for its categories at start: they never come.
    app::NewsRestSource silentNews;
    app::NewsMag::instance().resetForTests();
    // NewsMag is given the address of a local object, so the source has to be taken away again
    // before this function's locals are destroyed.
    app::NewsMag::instance().setRestSource(&silentNews);

    QWidget window;
    window.resize(c.narrow ? QSize(420, 720) : QSize(1280, 720));
    auto* home = new app::HomePage(&window);
    home->resize(window.size());
    window.show();
    QApplication::processEvents();
    if (c.expanded) {
        auto* toggle = home->toggleHandle();
        // The strip is hovered before it is clicked, as it would be with a real mouse.
        QEnterEvent enter(QPointF(5, 100), QPointF(5, 100), QPointF(5, 100));
        QApplication::sendEvent(toggle, &enter);
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(5, 100));
        ASSERT_TRUE(home->isPanelExpanded());
    }
    QApplication::processEvents();
    EXPECT_FALSE(testkit::saveSnapshot(&window, QString::fromLatin1(c.name)).isEmpty());

    // The page goes before the source, skin and width are reset, so no live page reacts to those
    // changes.
    delete home;
    app::NewsMag::instance().setRestSource(nullptr);
    app::SkinMgr::setSkinIndex(0);
    app::WindowUtil::instance().setMiniWindows(false);
    corekit::LocalStorageUtil::init(dirs.supportDir() + QStringLiteral("/gone"));
    qunsetenv("QUVIO_FILES_URL");
    qunsetenv("QUVIO_LOG_URL");
}

// The generator cuts the 11 characters of "home_shell_" from the name: "home_shell_narrow_dark"
// runs as "narrow_dark".
INSTANTIATE_TEST_SUITE_P(Shell, HomeShellSnapshot,
                         ::testing::Values(ShellCase{"home_shell_wide_collapsed_light", false, false, 0},
                                           ShellCase{"home_shell_wide_expanded_light", false, true, 0},
                                           ShellCase{"home_shell_narrow_light", true, false, 0},
                                           ShellCase{"home_shell_wide_collapsed_dark", false, false, 1},
                                           ShellCase{"home_shell_wide_expanded_dark", false, true, 1},
                                           ShellCase{"home_shell_narrow_dark", true, false, 1}),
                         [](const auto& info) { return std::string(info.param.name).substr(11); });

// The fold strip on the panel's edge shows its arrow only while hovered, pointing the way
// the panel will go, in both skins.
TEST(MiddleToggleHandle, HoveredArrowInBothSkins)
{
    for (int skin : {0, 1}) {
        app::SkinMgr::setSkinIndex(skin);
        QWidget host;
        // The strips take x 10 to 20 and 30 to 40, so both fit in one picture with a gap around
        // each.
        host.setFixedSize(50, 60);
        auto* expanded = new app::MiddleToggleHandle(true, {}, &host);
        expanded->setGeometry(10, 0, 10, 60);
        auto* collapsed = new app::MiddleToggleHandle(false, {}, &host);
        collapsed->setGeometry(30, 0, 10, 60);
        host.show();
        for (auto* h : {expanded, collapsed}) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(h, &enter);
            EXPECT_TRUE(h->isHovered());
        }
        EXPECT_EQ(expanded->arrowAsset(), skin ? QStringLiteral("assets/dark/dark_expandArrow.png")
                                               : QStringLiteral("assets/image/expandArrow01.png"));
        EXPECT_FALSE(testkit::saveSnapshot(&host, skin ? QStringLiteral("home_toggle_handle_dark")
                                                       : QStringLiteral("home_toggle_handle_light"))
                         .isEmpty());
    }
    app::SkinMgr::setSkinIndex(0);
}

} // namespace
