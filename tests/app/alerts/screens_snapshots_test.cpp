// Pictures of the alert panel, the alert list and the indicator editors in both skins, at the
// widths they are shown at.
#include "app/alerts/indicatoralertpanels.h"
#include "waituntil.h"
#include "app/alerts/indicatoralertview.h"
#include "app/alerts/warnalertpanel.h"
#include "app/alerts/warnindicatoralertopener.h"
#include "app/alerts/warnlistkit.h"
#include "app/alerts/warnlistwidget.h"
#include "app/alerts/warntabs.h"
#include "screensfixture.h"
#include "uikit/controls/customdropdownselect.h"
#include "uikit/controls/numberstepper.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/customtabbarwidget.h"
#include "uikit/skinmgr.h"

using namespace app;
using namespace alertstest;

namespace {

// Handed straight to the panels; the store in these tests holds just the two symbols of
// knownSymbol().
const MarketCategoryMo kShotGold = [] {
    MarketCategoryMo s({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")});
    s.DN = QStringLiteral("XAUUSD.GOODS");
    return s;
}();

// Pictures are taken of the whole window, so a widget's box has to be moved into window
// coordinates before its pixels are looked up.
QRect shotBox(const QWidget* window, const QWidget* w) { return QRect(w->mapTo(window, QPoint()), w->size()); }

// Runs each test once per skin: parameter 0 is light and 1 is dark, and the same number goes to
// setSkinIndex().
class ScreenShots : public ScreensTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        // The skin is set before the palette below is filled and before a test builds its widgets,
        // so all of them take their colours from the same skin.
        SkinMgr::setSkinIndex(GetParam());
        // Gives the window the skin's own ground, so that the areas around a panel are painted in
        // a known colour in the pictures.
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        window.setPalette(pal);
    }
    void TearDown() override
    {
        // The skin index is global, so it goes back to 0 for the tests that follow.
        SkinMgr::setSkinIndex(0);
        ScreensTest::TearDown();
    }
    // Keeps the two skins' pictures apart: "alerts_list_empty_tab0" becomes
    // "alerts_list_empty_tab0_light" or "alerts_list_empty_tab0_dark".
    [[nodiscard]] QString shotName(const QString& base) const { return base + (GetParam() ? "_dark" : "_light"); }
    // Shows the content in a popup 414 wide over the window. The tests create the content without
    // a parent and afterwards delete just the popup. The result can be null, so they check it
    // before use.
    CommonPopupPanel* push(QWidget* content, const QString& title)
    {
        CommonPopupPanel::Options o;
        o.title = title;
        o.fWidth = 414;
        return CommonPopupPanel::push(&window, content, o);
    }
    // The popup lies whole in the window on the popup ground, its tabs read, the badge shows.
    void checkTabs(const QImage& shot, CommonPopupPanel* popup, WarnTabs* tabs)
    {
        // panelRect() is in the popup's own coordinates, so it is shifted by the popup's place in
        // the window to match the picture.
        const QRect box = popup->panelRect().translated(popup->mapTo(&window, QPoint()));
        EXPECT_TRUE(QRect(QPoint(), window.size()).contains(box)) << "nothing cut";
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), box));
        EXPECT_TRUE(testkit::readsOn(shot, shotBox(&window, tabs->tabBar()), 3.0));
        // Counts pixels close to the badge's gold, within a tolerance of 12, and wants more than
        // 20. The colour is written out because it is expected to be the same in both skins.
        EXPECT_GT(testkit::pixelsNear(shot, QColor(0xF3, 0xD9, 0xA6), 12, shotBox(&window, tabs->badge())), 20) << "the VIP badge";
        // The leading FF is the alpha byte, so the colour searched for is F5AB22, fully opaque.
        EXPECT_GT(testkit::pixelsNear(shot, QColor::fromRgba(0xFFF5AB22), 20, shotBox(&window, tabs->tabBar())), 10)
            << "the selected tab's underline";
    }
    // Fills both tabs with three groups each. The price rows cover an upper bound alone, a lower
    // bound alone and both together; XY.Z is a code the store doesn't know. Exactly one alert per
    // tab has state 1, and TheAlertListOnEachTab needs that fired row on either tab.
    void seedLists()
    {
        priceList({priceWarnOn(QStringLiteral("AAA.LST"), 1, 2350500000, kWarnNoLowerBound),
                   priceWarnOn(QStringLiteral("AAA.LST"), 2, kWarnNoUpperBound, 2100000000, 1),
                   priceWarnOn(QStringLiteral("BBB.LST"), 3, 40000000, 20000000),
                   priceWarnOn(QStringLiteral("XY.Z"), 4, 1500000, kWarnNoLowerBound)});
        STIndexWarn bare = indexWarnOn(QStringLiteral("BBB.LST"), 6, 5);
        // An alert without parameters, so the pictures also hold a row that has none to show.
        bare.vtSetting.clear();
        indexList({indexWarnOn(QStringLiteral("AAA.LST"), 5, 3, 1), bare, indexWarnOn(QStringLiteral("XY.Z"), 7, 2)});
    }
};

} // namespace

TEST_P(ScreenShots, TheAlertPanelOnEachTab)
{
    // A window as narrow as the popup itself, then two wider ones, where the popup must still lie
    // whole inside.
    for (const QSize size : {QSize(414, 720), QSize(1280, 720), QSize(1920, 1080)}) {
        window.resize(size);
        window.show();
        auto* panel = new WarnAlertPanel(kShotGold, false);
        CommonPopupPanel* popup = push(panel, QStringLiteral("预警"));
        ASSERT_NE(popup, nullptr);
        for (int tab : {0, 1}) {
            panel->tabs()->setCurrentIndex(tab);
            // The picture has to wait for the tab change to finish, or the underline check could
            // look at a half-moved state.
            WAIT_UNTIL(testkit::animationsSettled(&window));
            const QImage shot = testkit::grabSnapshot(
                &window, shotName(QStringLiteral("alerts_panel_%1_tab%2").arg(size.width()).arg(tab)));
            EXPECT_LE(panel->height(), WarnAlertPanel::kMaxHeight);
            checkTabs(shot, popup, panel->tabs());
            // The indicator rows belong to the second tab, so they can be seen and measured on
            // that tab alone.
            if (tab == 1) {
                for (const QString& n : IndicatorAlertView::indicatorNames()) {
                    auto* row = panel->indicatorView()->findChild<QWidget*>(QStringLiteral("indicatorRow_") + n);
                    ASSERT_NE(row, nullptr);
                    EXPECT_TRUE(row->isVisible());
                    EXPECT_TRUE(testkit::readsOn(shot, shotBox(&window, row), 3.0)) << n.toStdString();
                }
            }
        }
        // Takes the panel with it, so the next size starts from a freshly built popup.
        delete popup;
    }
}

TEST_P(ScreenShots, TheAlertPanelInTheSidePanel)
{
    window.resize(1280, 720);
    window.show();
    // Here the panel is a direct child of the window with no popup around it. That is why
    // checkTabs() isn't used and the ground expected below is surface() and not popUpColor().
    auto* panel = new WarnAlertPanel(kShotGold, true, &window);
    // Docked to the right edge: 1280 - 414 puts its left side at 866.
    panel->setGeometry(1280 - 414, 0, 414, 720);
    panel->show();
    for (int tab : {0, 1}) {
        panel->tabs()->setCurrentIndex(tab);
        QTest::qWait(50);
        const QImage shot = testkit::grabSnapshot(&window, shotName(QStringLiteral("alerts_panel_side_tab%1").arg(tab)));
        // In a popup the panel is held to kMaxHeight; beside the chart area it must take the full
        // 720 it was given.
        EXPECT_EQ(panel->height(), 720) << "the side panel fills the height";
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface(), shotBox(&window, panel)));
        EXPECT_TRUE(testkit::readsOn(shot, shotBox(&window, panel->tabs()->tabBar()), 3.0));
    }
    // The base TearDown clears popups alone, so this panel is removed by hand.
    delete panel;
}

TEST_P(ScreenShots, TheAlertListOnEachTab)
{
    seedLists();
    for (const QSize size : {QSize(414, 720), QSize(1280, 720)}) {
        window.resize(size);
        window.show();
        auto* list = new WarnListWidget;
        CommonPopupPanel* popup = push(list, QStringLiteral("预警列表"));
        ASSERT_NE(popup, nullptr);
        for (int tab : {0, 1}) {
            list->tabs()->setCurrentIndex(tab);
            WAIT_UNTIL(testkit::animationsSettled(&window));
            const QImage shot = testkit::grabSnapshot(
                &window, shotName(QStringLiteral("alerts_list_%1_tab%2").arg(size.width()).arg(tab)));
            checkTabs(shot, popup, list->tabs());
            // The two lists are different widget types, so one side is cast to give the
            // conditional a common type.
            QWidget* page = tab == 0 ? static_cast<QWidget*>(list->priceList()) : list->indicatorList();
            EXPECT_EQ(groupsOf(page).size(), 3);
            const QList<warnlist::WarnRow*> rows = page->findChildren<warnlist::WarnRow*>();
            // Takes the first fired row; seedLists() provides one on either tab.
            const auto fired = std::find_if(rows.begin(), rows.end(), [](const warnlist::WarnRow* r) { return r->fired(); });
            ASSERT_NE(fired, rows.end());
            const QRect tag = (*fired)->tagRect().translated((*fired)->mapTo(&window, QPoint()));
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::primary(), tag));
            EXPECT_TRUE(testkit::readsOn(shot, tag, 3.0)) << "已提醒 reads on its tag";
            for (warnlist::WarnRow* row : rows) {
                // Skips rows that are hidden or partly scrolled out. Their full rectangle would
                // cover pixels that belong to something else, and the contrast check would judge
                // those.
                if (!row->isVisible() || row->visibleRegion().boundingRect() != row->rect())
                    continue;
                // Just the left half, where the text starts, so the pencil at the other end can't
                // make an unreadable text pass. A row 400 wide is checked over its first 200.
                const QRect text(row->mapTo(&window, QPoint()), QSize(row->width() / 2, row->height()));
                EXPECT_TRUE(testkit::readsOn(shot, text, 3.0)) << row->text().toStdString();
                const QRect icon = row->iconRect().translated(row->mapTo(&window, QPoint()));
                // The pencil is a thin drawing, so it is held to a lower contrast than the text's
                // 3.0.
                EXPECT_TRUE(testkit::readsOn(shot, icon, 1.5)) << "the pencil shows";
            }
        }
        delete popup;
    }
}

TEST_P(ScreenShots, BothEmptyLists)
{
    window.resize(1280, 720);
    window.show();
    // seedLists() is not called here, and the base TearDown empties both managers after each test,
    // so both tabs start without alerts.
    auto* list = new WarnListWidget;
    CommonPopupPanel* popup = push(list, QStringLiteral("预警列表"));
    ASSERT_NE(popup, nullptr);
    for (int tab : {0, 1}) {
        list->tabs()->setCurrentIndex(tab);
        WAIT_UNTIL(testkit::animationsSettled(&window));
        const QImage shot = testkit::grabSnapshot(&window, shotName(QStringLiteral("alerts_list_empty_tab%1").arg(tab)));
        QWidget* page = tab == 0 ? static_cast<QWidget*>(list->priceList()) : list->indicatorList();
        EXPECT_TRUE(showsEmpty(page));
        EXPECT_TRUE(testkit::readsOn(shot, shotBox(&window, page->findChild<QLabel*>(QStringLiteral("warnListEmpty"))), 2.0));
    }
    delete popup;
}

TEST_P(ScreenShots, TheFiveIndicatorEditors)
{
    window.resize(1280, 720);
    window.show();
    for (const QString& name : IndicatorAlertView::indicatorNames()) {
        for (bool edit : {false, true}) {
            // Editing needs the id of an alert, here 8; a new alert has none and passes nullopt.
            CommonPopupPanel* popup = openIndicatorAlertPanel(&window, name, kShotGold, edit, edit ? std::optional<qint64>(8) : std::nullopt);
            ASSERT_NE(popup, nullptr);
            QCoreApplication::processEvents(); // laid out before the picture
            const QImage shot = testkit::grabSnapshot(
                &window, shotName(QStringLiteral("alerts_editor_%1_%2").arg(name.toLower(), edit ? "edit" : "new")));
            auto* panel = popup->findChild<IndicatorAlertPanel*>();
            const QRect box = popup->panelRect().translated(popup->mapTo(&window, QPoint()));
            EXPECT_TRUE(QRect(QPoint(), window.size()).contains(box)) << "nothing cut";
            EXPECT_LE(panel->height(), IndicatorAlertPanel::kMaxHeight);
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), box));
            const QRect save = shotBox(&window, panel->findChild<QWidget*>(QStringLiteral("alertPrimaryButton")));
            EXPECT_TRUE(box.contains(save)) << "保存 inside the popup";
            EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::primary(), save));
            // Deleting makes sense for an existing alert only, so the button must be missing in
            // the editor for a new one.
            EXPECT_EQ(panel->deleteButton() != nullptr, edit);
            if (edit) {
                EXPECT_EQ(panel->deleteButton()->width(), save.width()) << "the buttons share the row";
            }
            for (QLabel* l : panel->findChildren<QLabel*>(QStringLiteral("indicatorFieldLabel"))) {
                // A label with an empty visible region is hidden or scrolled out and has no pixels
                // in the picture to check.
                if (!l->visibleRegion().isEmpty()) {
                    EXPECT_TRUE(testkit::readsOn(shot, shotBox(&window, l), 3.0)) << l->text().toStdString();
                }
            }
            delete popup;
        }
    }
}

TEST_P(ScreenShots, TheIndicatorEditorsListsReadInTheSkin)
{
    window.resize(1280, 720);
    window.show();
    CommonPopupPanel* popup = openIndicatorAlertPanel(&window, QStringLiteral("KDJ"), kShotGold);
    ASSERT_NE(popup, nullptr);
    auto* panel = popup->findChild<IndicatorAlertPanel*>();
    // Opens the two lists one after the other; the loop closes each before the next opens, so a
    // picture holds a single open menu.
    for (CustomDropdownSelect* select : {panel->periodSelect(), panel->comparisonSelect(1)}) {
        select->showMenu();
        QTest::qWait(50);
        const QImage shot = testkit::grabSnapshot(&window, shotName(QStringLiteral("alerts_editor_kdj_%1_open")
                                                                        .arg(select == panel->periodSelect() ? "period" : "comparison")));
        // Two pixels come off each side to keep the menu's border out of the checks: a 100 by 60
        // menu is measured over 96 by 56. The rectangle is used on the picture as it is, without
        // shotBox().
        const QRect menu = select->menuGeometry().adjusted(2, 2, -2, -2);
        ASSERT_FALSE(menu.isEmpty());
        EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::popUpColor(), menu)) << "the list lies on the popup ground";
        EXPECT_TRUE(testkit::readsOn(shot, menu, 4.5)) << "its rows read";
        EXPECT_TRUE(testkit::readsOn(shot, shotBox(&window, select), 4.5)) << "the box reads";
        select->closeMenu();
        // Lets the closing be painted, so the menu covers neither the next picture nor the one of
        // the fields below.
        QTest::qWait(10);
    }
    // Both menus are closed by now, so the value and parameter fields lie uncovered.
    const QImage shot = testkit::grabSnapshot(&window, shotName(QStringLiteral("alerts_editor_kdj_fields")));
    EXPECT_TRUE(testkit::readsOn(shot, shotBox(&window, panel->valueField(0)), 4.5));
    EXPECT_TRUE(testkit::readsOn(shot, shotBox(&window, panel->paramField(0)), 4.5));
    delete popup;
}

// Names the runs after the skin, so a failure reads Skins/ScreenShots.BothEmptyLists/dark and not
// /1.
INSTANTIATE_TEST_SUITE_P(Skins, ScreenShots, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });
