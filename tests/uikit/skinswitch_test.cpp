/*
 * Switches the skin around live widgets and checks that their colours follow. The drop-down and
 * popup tests measure pixels grabbed from the window through the testsupport readers, while the
 * slide panel test reads the label's palette and the icon's asset path. The skin is global, so the
 * fixture sets index 0 before and after each test; switchKitSkin is the step between a change and
 * its measurement.
 */
#include "support/skincontrast.h"
#include "qtrywait.h"
#include "uikit/controls/expandablemenu.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/popuppanel.h"
#include "uikit/widgets/sidepanels.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct KitSkinSwitch : ::testing::Test {
    void SetUp() override { app::SkinMgr::setSkinIndex(0); }
    void TearDown() override { app::SkinMgr::setSkinIndex(0); }
};

void switchKitSkin(int index)
{
    app::SkinMgr::setSkinIndex(index);
    // Runs events already queued, so updates posted by the switch are handled before the caller
    // measures anything.
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(KitSkinSwitch, ADropDownsContentLiesOnThePanelsColour)
{
    for (int skin : {0, 1}) {
        switchKitSkin(skin);
        QWidget window;
        window.resize(600, 600);
        app::ExpandableMenu::Options o;
        o.menuWidth = 300;
        auto* menu = new app::ExpandableMenu(QStringLiteral("设置"), [](app::ExpandableMenu::SelectItem) {
            auto* row = new QLabel(QStringLiteral("row"));
            row->setFixedHeight(120);
            return row;
        }, o, &window);
        menu->setGeometry(20, 20, 80, 24);
        window.show();
        menu->tapTitle();
        QWidget* panel = menu->panel();
        ASSERT_NE(panel, nullptr);
        // The panel may not have its full height right after the tap, so this waits until the 120
        // px row fits before measuring.
        QTRY_VERIFY(panel->height() >= 120);
        // The middle of the panel, away from its rounded corners.
        const QRect inside(panel->mapTo(&window, QPoint(20, 20)), QSize(panel->width() - 40, panel->height() - 40));
        const testsupport::AreaReading r = testsupport::readArea(window.grab().toImage(), inside);
        // rgb() sets alpha to 255 on both sides, so the comparison covers the colour channels
        // only.
        EXPECT_EQ(r.ground.rgb(), app::SkinMgr::popUpColor().rgb())
            << "skin " << skin << ": " << r.ground.name().toStdString();
    }
}

TEST_F(KitSkinSwitch, APopupPanelsTitleFollowsASwitchWhileOpen)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    app::CommonPopupPanel::Options o;
    o.title = QStringLiteral("搜索");
    o.fWidth = 414;
    auto* body = new QWidget;
    body->setFixedHeight(200);
    // A QPointer turns null if the panel is deleted, so the assertion below also catches a panel
    // that did not survive push.
    QPointer<app::CommonPopupPanel> p = app::CommonPopupPanel::push(&window, body, o);
    ASSERT_TRUE(p);
    QLabel* title = nullptr;
    for (QLabel* l : p->findChildren<QLabel*>())
        if (l->text() == o.title)
            title = l;
    ASSERT_NE(title, nullptr);
    // Dark comes first because the fixture starts light: both steps are then real switches, and
    // the open panel has to follow in each direction.
    for (int skin : {1, 0}) {
        switchKitSkin(skin);
        const testsupport::AreaReading r = testsupport::readWidget(&window, title);
        EXPECT_EQ(r.darkGround(), app::SkinMgr::isDark()) << "skin " << skin;
        EXPECT_GE(r.contrast, 4.5) << "skin " << skin << ": " << r.ink.name().toStdString() << " on "
                                   << r.ground.name().toStdString();
    }
    p->hidePanel();
}

TEST_F(KitSkinSwitch, ASlidePanelsTitleAndCloseIconFollowASwitch)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The title is built while the skin is light, so its colour can match the dark skin only if
    // the label follows the switch.
    QWidget* title = app::RightSlidePopupPanel::title(QStringLiteral("搜索"));
    QPointer<app::RightSlidePopupPanel> p = app::RightSlidePopupPanel::push(&window, new QWidget, title, 414);
    ASSERT_TRUE(p);
    auto* close = p->findChild<app::TintedSvgIcon*>();
    ASSERT_NE(close, nullptr);
    for (int skin : {1, 0}) {
        switchKitSkin(skin);
        EXPECT_EQ(title->palette().color(QPalette::WindowText), app::SkinMgr::onSurface()) << "skin " << skin;
        // The close icon changes its asset file with the skin, so a new tint on the same drawing
        // would not be enough.
        EXPECT_EQ(close->svg(), skin ? QStringLiteral("assets/dark/dark_close.svg") : QStringLiteral("assets/svg/svg_close.svg"));
    }
}
