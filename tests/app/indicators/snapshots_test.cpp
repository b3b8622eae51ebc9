// Pictures of the picker, an introduction, the sixteen dialogs and their popups in both skins.
#include "app/chart/chartcontrolkit.h"
#include "app/chart/indicatordialogs.h"
#include "app/indicators/configdialogs.h"
#include "app/indicators/indicatorpoppanel.h"
#include "app/indicators/indicatorseams.h"
#include "app/chartdata/indicatorconfigmanager.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popuppanel.h"
#include "snapshotcheck.h"
#include "testenv.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;
using namespace app::indicators;
using chart::IndicatorDialogFactory;
using chart::IndicatorDialogRequest;
using chart::IndicatorDialogRow;

namespace {

// Each test runs once per skin, with the skin index as its parameter. SetUp selects the skin and
// paints a plain window in its background colour; the tests open panels in that window, grab it,
// and measure colours in the picture against areas given by at(). Picture and areas share the
// window as their origin, so a widget must be shown and laid out before either is taken.
class IndicatorSnapshots : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // The skin is selected before any widget exists, since the colours are read while things
        // are being built, the window palette below being the first.
        SkinMgr::setSkinIndex(GetParam());
        IndicatorPopPanel::resetTipsForTests();
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        QPalette pal = window->palette();
        pal.setColor(QPalette::Window, SkinMgr::background());
        window->setPalette(pal);
    }
    void TearDown() override
    {
        window.reset();
        // The skin index is process-wide, so the light one is put back for other tests.
        SkinMgr::setSkinIndex(0);
    }
    QString name(const QString& what) const
    {
        // The skin is part of the name so that the two runs do not write over each other: MACD's
        // dialog in the dark skin becomes indicators_dialog_MACD_dark.
        return QStringLiteral("indicators_") + what + (GetParam() ? "_dark" : "_light");
    }
    void showWindow(QSize size)
    {
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QImage shoot(const QString& what)
    {
        // Runs the event loop briefly so that pending layout and painting end up in the picture.
        QTest::qWait(50);
        return testkit::grabSnapshot(window.get(), name(what));
    }
    // Hiding a panel need not remove it at once, so this waits up to two seconds until the window
    // has none left. A leftover panel would otherwise appear in the next case's picture.
    void closePanels()
    {
        for (CommonPopupPanel* p : window->findChildren<CommonPopupPanel*>())
            p->hidePanel();
        EXPECT_TRUE(QTest::qWaitFor([this] { return window->findChildren<CommonPopupPanel*>().isEmpty(); }, 2000));
    }
    QRect at(const QWidget* child) const { return testkit::areaOf(window.get(), child); }

    testkit::ScopedTestDirs dirs;
    std::unique_ptr<QWidget> window;
};

// The record is made from an empty JSON object, so the dialogs show their defaults and the
// pictures do not depend on stored settings. Confirming does nothing.
IndicatorDialogRequest snapshotRequest(const IndicatorDialogRow& row, QWidget* context)
{
    IndicatorDialogRequest r;
    r.row = row;
    r.context = context;
    r.record = IndicatorConfigManager::recordFor(row.key, ordered_json::object());
    r.confirm = [](const candlegraph::BaseConfigMo&) {};
    return r;
}

} // namespace

TEST_P(IndicatorSnapshots, EverySettingsDialog)
{
    showWindow({420, 620});
    // Walks the factory's own table, so a dialog added there is covered without a change here.
    for (const IndicatorDialogRow& row : IndicatorDialogFactory::table()) {
        SCOPED_TRACE(row.name.toStdString());
        CommonPopupPanel* panel = openIndicatorDialog(snapshotRequest(row, window.get()));
        ASSERT_TRUE(panel);
        auto* dialog = panel->findChild<IndicatorConfigDialog*>();
        ASSERT_TRUE(dialog);
        const QImage img = shoot(QStringLiteral("dialog_") + row.key);
        const QRect box = panel->panelRect();
        EXPECT_EQ(box.width(), 360);
        // Long dialogs scroll: the visible part is capped while the content widget keeps its full
        // height, which is why the content is also grabbed separately further down.
        EXPECT_LE(dialog->scrollArea()->height(), IndicatorConfigDialog::kMaxContentHeight);
        // Nothing runs past the panel's right edge.
        EXPECT_LE(dialog->contentWidget()->width(), dialog->scrollArea()->viewport()->width());
        // Limited to visible number and option boxes, the controls that would be cut off if a row
        // grew too wide. Both edges are taken in window coordinates, because the controls sit at
        // different depths.
        for (QWidget* control : dialog->contentWidget()->findChildren<QWidget*>())
            if (control->isVisible() && (qobject_cast<NumberBox*>(control) || qobject_cast<OptionBox*>(control))) {
                EXPECT_LE(at(control).right(), at(dialog->scrollArea()->viewport()).right())
                    << control->metaObject()->className();
            }
        EXPECT_TRUE(testkit::hasGround(img, SkinMgr::popUpColor(), at(dialog)));
        // The skins' button pairs (the dark membership one, primary on primary-light) are the
        // softest texts here.
        EXPECT_TRUE(testkit::readsOn(img, at(dialog->confirmButton()), 2.5));
        EXPECT_TRUE(testkit::readsOn(img, at(dialog->resetButton()), 2.5));
        // The button's fill depends on its look: the membership colour when highlighted, the
        // primary colour otherwise. More than 500 close pixels means a filled area, which text or
        // a border alone would hardly reach.
        EXPECT_GT(testkit::pixelsNear(img, dialog->confirmLook() == IndicatorConfigDialog::ConfirmLook::highlighted
                                               ? SkinMgr::zvip()
                                               : SkinMgr::primary(),
                                      6, at(dialog->confirmButton())),
                  500);
        // The number boxes in view show their values.
        ASSERT_FALSE(dialog->numberBoxes().isEmpty());
        // A box cut by the lower edge of the scroll area would fail the contrast check for want of
        // pixels, so only enabled boxes ending above that edge are measured.
        for (NumberBox* b : dialog->numberBoxes())
            if (b->inputEnabled() && at(b).bottom() < at(dialog->scrollArea()).bottom()) {
                EXPECT_TRUE(testkit::readsOn(img, at(b)));
            }
        // The whole content, scrolled part included.
        QWidget* content = dialog->contentWidget();
        const QImage full = testkit::grabSnapshot(content, name(QStringLiteral("dialog_") + row.key + "_content"));
        // The image counts device pixels, so its height is divided by the ratio: 1000 pixels at
        // ratio 2 are 500 units. The 1 allows for rounding.
        EXPECT_GE(full.height() / full.devicePixelRatio(), dialog->scrollArea()->height() - 1);
        ASSERT_TRUE(dialog->introLabel());
        EXPECT_FALSE(dialog->introLabel()->text().isEmpty());
        // Closed before the next row, so that each picture holds a single dialog.
        closePanels();
    }
}

TEST_P(IndicatorSnapshots, OptionPopups)
{
    showWindow({420, 700});
    struct Case {
        const char* indicator;
        const char* what;
        int box; // among the dialog's option boxes
    };
    // The last number is the position in the dialog's optionBoxes(), so adding or moving an option
    // box in one of these dialogs shifts what is opened here.
    for (const Case& c : {Case{"MACD", "width_popup", 0}, Case{"MACD", "colour_popup", 1},
                          Case{"BOLL", "swatch_popup", 1}, Case{"聪明钱", "structure_popup", 0},
                          Case{"PinBar", "choice_popup", 2}}) {
        SCOPED_TRACE(c.what);
        CommonPopupPanel* panel =
            openIndicatorDialog(snapshotRequest(*IndicatorDialogFactory::find(QString::fromUtf8(c.indicator)), window.get()));
        ASSERT_TRUE(panel);
        auto* dialog = panel->findChild<IndicatorConfigDialog*>();
        OptionBox* box = dialog->optionBoxes().value(c.box);
        ASSERT_TRUE(box);
        QTest::qWait(30); // the panel's layout settles first
        // The box is scrolled into view before it is opened, because the popup's place is measured
        // against it. The short wait lets the scrolling take effect.
        dialog->scrollArea()->ensureWidgetVisible(box);
        QTest::qWait(10);
        QWidget* popup = box->open();
        ASSERT_TRUE(popup);
        const QImage img = shoot(QString::fromUtf8(c.what));
        const QRect boxArea = at(box), popupArea = at(popup);
        // As bottom() is the last row inside the box, 1 plus a gap of 5 gives the expected top,
        // and one unit less is tolerated: a box ending at 199 expects 205 and accepts 204.
        EXPECT_GE(popupArea.top(), boxArea.bottom() + 1 + 5 - 1);
        // Shrunk by 2 on each side to keep the popup's edge out of the colour check.
        EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface(), popupArea.adjusted(2, 2, -2, -2)));
        // The popup is either a list of rows 45 high, so four choices make 180, or the fixed-size
        // colour grid.
        if (auto* list = qobject_cast<OptionList*>(popup)) {
            EXPECT_EQ(popup->height(), 45 * int(list->choices().size()));
            EXPECT_TRUE(testkit::readsOn(img, popupArea));
        } else {
            auto* grid = qobject_cast<ColorGrid*>(popup);
            ASSERT_TRUE(grid);
            EXPECT_EQ(popup->size(), QSize(222, 96));
            // 50 to the left of the box, unless that would leave the window.
            EXPECT_LE(popupArea.left(), boxArea.left() - 50);
            // The window is 420 wide, so the right edge may reach 416. A 222-wide grid then starts
            // at 195 at most, however far right its box lies.
            EXPECT_LE(popupArea.right(), window->width() - 4);
            if (!std::string(c.what).starts_with("swatch")) {
                EXPECT_GT(testkit::pixelsNear(img, SkinMgr::zvip(), 8, popupArea), 20);
            }
        }
        // Climbs from the popup to the overlay entry that holds it, takes that out and deletes it.
        // The loop has to stop right there, because the popup and the walked parents below the
        // entry are destroyed with it.
        for (QWidget* w = popup; w; w = w->parentWidget())
            if (auto* entry = qobject_cast<OverlayEntry*>(w)) {
                entry->takeOut();
                delete entry;
                break;
            }
        closePanels();
    }
}

TEST_P(IndicatorSnapshots, PickerTabsBadgesAndIntroduction)
{
    struct Case {
        const char* what;
        QSize window;
        bool showVip;
        PickerMembership who;
        bool secondary;
    };
    for (const Case& c : {Case{"picker_vip_main", {900, 1000}, true, {true, true, true, false}, false},
                          Case{"picker_vip_main_short_window", {900, 640}, true, {true, true, true, false}, false},
                          Case{"picker_vip_main_mini_window", {414, 760}, true, {true, true, true, false}, false},
                          Case{"picker_vip_secondary", {900, 1000}, true, {true, true, true, false}, true},
                          Case{"picker_plain_main", {900, 700}, false, {false, false, false, false}, false},
                          Case{"picker_plain_secondary", {900, 700}, false, {false, false, false, false}, true}}) {
        SCOPED_TRACE(c.what);
        // Each case needs its own size, so SetUp's window is replaced and its palette has to be
        // set again.
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        QPalette pal = window->palette();
        pal.setColor(QPalette::Window, SkinMgr::background());
        window->setPalette(pal);
        showWindow(c.window);
        IndicatorPopPanel::Deps d;
        // Copies the membership into the function, so it does not refer to the loop variable.
        d.membership = [who = c.who] { return who; };
        d.usage = [](const QString&, const QString&, const UsageEventArgs&) {};
        // Made without a parent or callbacks; push then places it inside the panel that belongs to
        // the window.
        auto* picker = new IndicatorPopPanel(QStringLiteral("XAUUSD.GOODS"), c.showVip, {}, {}, {}, nullptr, d);
        CommonPopupPanel::Options o;
        o.title = QStringLiteral("指标");
        o.fWidth = 414;
        CommonPopupPanel* panel = CommonPopupPanel::push(window.get(), picker, o);
        ASSERT_TRUE(panel);
        QTest::qWait(20);
        picker->selectTab(c.secondary);
        if (!c.secondary)
            picker->selectIndicator(QStringLiteral("MA"));
        const QImage img = shoot(QString::fromUtf8(c.what));
        EXPECT_EQ(panel->panelRect().width(), 414);
        EXPECT_TRUE(testkit::hasGround(img, SkinMgr::popUpColor(), panel->panelRect().adjusted(8, 8, -8, -8)));
        const QList<PickerEntryRow*> rows = picker->rows();
        ASSERT_FALSE(rows.isEmpty());
        for (PickerEntryRow* r : rows) {
            // The panel is 414 wide, and 32 of that is side padding, which leaves 382 for a row.
            EXPECT_EQ(r->width(), 414 - 32) << r->name().toStdString();
            if (r->visibleRegion().isEmpty())
                continue; // scrolled out of the short window's list
            EXPECT_TRUE(testkit::readsOn(img, at(r))) << r->name().toStdString();
            // Not each row has a badge. Where there is one, a wide colour tolerance and a low
            // pixel count are enough to show that it was painted.
            if (r->badge()) {
                EXPECT_GT(testkit::pixelsNear(img, QColor(0xFFF4CA81), 30, at(r->badge())), 10) << r->name().toStdString();
            }
        }
        if (c.showVip && !c.secondary) {
            EXPECT_TRUE(picker->mainScrolls());
            // The list may take 60 percent of the window's height but no more than 500: a window
            // of 1000 gives 500, one of 760 gives 456 and one of 640 gives 384.
            const int cap = std::min(500, int(c.window.height() * 0.6));
            EXPECT_LE(picker->findChild<QScrollArea*>()->height(), cap);
            // The panel ends 4 + 16 below the list.
            const QRect list = at(picker->findChild<QScrollArea*>());
            EXPECT_NEAR(panel->panelRect().bottom() - list.bottom(), 20, 3);
        }
        // The introduction is opened on top of the panel after the plain picture was taken, so the
        // two pictures stay separate.
        if (c.secondary && c.showVip) {
            // The introduction of "成交量" at its help icon.
            picker->openIntroduce(QStringLiteral("成交量"));
            auto* intro = window->findChild<IntroPanelWidget*>();
            ASSERT_TRUE(intro);
            const QImage withIntro = shoot(QStringLiteral("picker_intro"));
            // The toast colour is blended over the panel's colour first, because the picture holds
            // the mixed result and not the toast colour itself.
            EXPECT_TRUE(testkit::hasGround(withIntro, SkinMgr::blendOver(SkinMgr::toast(), SkinMgr::popUpColor()), at(intro)));
            EXPECT_TRUE(testkit::readsOn(withIntro, at(intro)));
        }
        closePanels();
    }
}

// Parameter 0 is the light skin and 1 the dark one, in line with the suffixes that name() adds to
// the pictures.
INSTANTIATE_TEST_SUITE_P(Skins, IndicatorSnapshots, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("dark") : std::string("light"); });
