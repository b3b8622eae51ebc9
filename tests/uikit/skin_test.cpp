/*
 * Tests the skin system from its colour values up to painted controls. Palette tests compare fixed
 * colours and index lookups, SkinController tests cover who is told about a change, and
 * AppThemeCubit tests follow a choice from stored settings or system brightness into SkinMgr and
 * back into storage. The last test reads pixels from real widgets. SkinMgr and the QApplication
 * palette and style are shared by the whole process, so the tests that change them put the skin
 * back to index 0 and the application's look back to what it was.
 */
#include "uikit/appthemecubit.h"
#include "uikit/skinmgr.h"
#include "uikit/skinqtpalette.h"
#include "corekit/localstorageutil.h"
#include "testenv.h"

#include "uikit/widgets/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

using namespace app;

namespace {

// One expected colour in both skins. The pointer to member lets a single test body read whichever
// role the row names, and the numbers are in the 0xAARRGGBB order that QColor::rgba() returns:
// 0xCC000000 is black with alpha 204, or 80 %.
struct PaletteRow {
    const char* role;
    QColor SkinPalette::*member;
    quint32 light;
    quint32 dark;
};
// GoogleTest finds this overload by argument lookup and prints the role name in place of the raw
// bytes of the struct.
void PrintTo(const PaletteRow& c, std::ostream* os) { *os << c.role; }

// Includes every "colour at opacity" entry: alpha is round(255 x opacity).
const PaletteRow kRows[] = {
    {"flat", &SkinPalette::flat, 0x80000000, 0x59FFFFFF},
    {"onFlat", &SkinPalette::onFlat, 0xFFFFFFFF, 0xCCFFFFFF},
    {"primary", &SkinPalette::primary, 0xFF5A82E6, 0xFF4267C2},
    {"onSurface", &SkinPalette::onSurface, 0xCC000000, 0xB2FFFFFF},
    {"onSurfaceHigh", &SkinPalette::onSurfaceHigh, 0xE6000000, 0xCCFFFFFF},
    {"outLine", &SkinPalette::outLine, 0x1A000000, 0x1AFFFFFF},
    {"switchOffColor", &SkinPalette::switchOffColor, 0x14000000, 0x19FFFFFF},
    {"toast", &SkinPalette::toast, 0xCC000000, 0xE5FFFFFF},
    {"ontoast", &SkinPalette::ontoast, 0xFFFFFFFF, 0xCC000000},
    {"pluslight", &SkinPalette::pluslight, 0xFFDBFAFF, 0x332DB4DB},
    {"plusGradLightStart", &SkinPalette::plusGradLightStart, 0x80FFF8DA, 0x7F44432A},
    {"plusGradLightEnd", &SkinPalette::plusGradLightEnd, 0x80D2F7FF, 0x7F1E3841},
    {"checkboxColor", &SkinPalette::checkboxColor, 0x14000000, 0x1AFFFFFF},
    {"mock", &SkinPalette::mock, 0x99000000, 0xCC000000},
    {"disabled", &SkinPalette::disabled, 0x12000000, 0x12FFFFFF},
    {"onDisabled", &SkinPalette::onDisabled, 0x24000000, 0x24FFFFFF},
    {"onHot3Light", &SkinPalette::onHot3Light, 0xFFFF594D, 0xFFE55045},
};

class PaletteTest : public ::testing::TestWithParam<PaletteRow> {};

TEST_P(PaletteTest, BothSkinsHoldTheTableValue)
{
    const PaletteRow& row = GetParam();
    // The parentheses are required: a member call binds tighter than .*, so without them rgba()
    // would be applied to the member pointer.
    EXPECT_EQ((SkinPalette::light().*row.member).rgba(), row.light) << row.role;
    EXPECT_EQ((SkinPalette::dark().*row.member).rgba(), row.dark) << row.role;
}

// The index is appended to keep each test name unique, giving flat0, onFlat1 and so on.
INSTANTIATE_TEST_SUITE_P(Roles, PaletteTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.role) + std::to_string(info.index); });

TEST(SkinPalette, EveryRoleIsSetInBothSkins)
{
    const SkinPalette light = SkinPalette::light();
    const SkinPalette dark = SkinPalette::dark();
    int count = 0;
// Expanded once for each entry of the role list. Besides validity it checks that lookup by
// SkinRole reaches the field of the same name, and the counter makes a role added to or dropped
// from the list show up as a total other than 50.
#define CHECK_ROLE(role)                                        \
    EXPECT_TRUE(light.role.isValid()) << #role;                 \
    EXPECT_TRUE(dark.role.isValid()) << #role;                  \
    EXPECT_EQ(dark.color(SkinRole::role), dark.role) << #role;  \
    ++count;
    APP_SKIN_PALETTE_ROLES(CHECK_ROLE)
#undef CHECK_ROLE
    EXPECT_EQ(count, 50);
    EXPECT_EQ(SkinPalette::fromIndex(0), light);
    EXPECT_EQ(SkinPalette::fromIndex(1), dark);
    // Index 0 alone means light. An index past the known skins or below zero, such as 2 or -1,
    // must fall to dark instead of failing.
    EXPECT_EQ(SkinPalette::fromIndex(2), dark);
    EXPECT_EQ(SkinPalette::fromIndex(-1), dark);
}

TEST(SkinController, DarkListenersOnlyWhenDarknessFlips)
{
    SkinController c;
    std::vector<bool> calls;
    c.addDarkModeListener([&](bool d) { calls.push_back(d); });
    // Two kinds of notice are compared: the spy counts index changes, while calls records flips of
    // darkness. The indexes 1, 1, 2 give two changes but one flip, and the return to 0 adds the
    // second flip.
    QSignalSpy changed(&c, &SkinController::skinChanged);

    c.setSkinIndex(1);
    c.setSkinIndex(1); // same index: nothing at all
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_EQ(changed.count(), 1);

    c.setSkinIndex(2); // still dark: change listeners only
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(c.isDark());
    EXPECT_EQ(c.palette(), SkinPalette::dark());

    c.setSkinIndex(0);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(c.palette(), SkinPalette::light());
}

TEST(SkinController, ListenerRemovingItselfDoesNotDisturbOthers)
{
    SkinController c;
    int a = 0, b = 0, added = 0;
    // Captured by reference, because the id is known only after addDarkModeListener returns; a
    // copy taken in the lambda would still hold 0.
    SkinController::ListenerId selfId = 0;
    // This listener changes the listener list while the controller is walking it. The walk must
    // still reach a and b exactly once and must not call the newcomer in the same round.
    selfId = c.addDarkModeListener([&](bool) {
        c.removeDarkModeListener(selfId);
        c.addDarkModeListener([&](bool) { ++added; }); // joins from the next change on
    });
    c.addDarkModeListener([&](bool) { ++a; });
    c.addDarkModeListener([&](bool) { ++b; });

    c.setSkinIndex(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(added, 0);
    c.setSkinIndex(0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(added, 1);
    // The self-removing listener is gone after the first change, so the second adds no further
    // newcomer: a, b and one newcomer remain.
    EXPECT_EQ(c.darkModeListenerCount(), 3);
}

TEST(SkinController, SameCallbackAddedTwiceIsCalledTwiceAndRemovedOneAtATime)
{
    SkinController c;
    int n = 0;
    auto fn = [&](bool) { ++n; };
    // The id belongs to the registration, not to the callback. Two calls on the first switch and
    // one after removing the first id make n 3.
    const auto first = c.addDarkModeListener(fn);
    c.addDarkModeListener(fn);
    c.setSkinIndex(1);
    EXPECT_EQ(n, 2);
    c.removeDarkModeListener(first);
    c.setSkinIndex(0);
    EXPECT_EQ(n, 3);
}

TEST(SkinMgr, FollowAppliesNowAndOnEveryChangeWhileTheContextLives)
{
    SkinMgr::setSkinIndex(0);
    int applied = 0;
    {
        // The context object sets how long the callback lives. It has to go before applied does,
        // since the callback writes to that local by reference.
        QObject ctx;
        SkinMgr::follow(&ctx, [&] { ++applied; });
        EXPECT_EQ(applied, 1);
        SkinMgr::setSkinIndex(1);
        EXPECT_EQ(applied, 2);
        EXPECT_EQ(SkinMgr::surface().rgba(), 0xFF1C1C1Du);
    }
    // This is a real change from 1 to 0, but the context is gone, so applied must stay at 2 while
    // the colours still switch.
    SkinMgr::setSkinIndex(0);
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(SkinMgr::surface().rgba(), 0xFFFFFFFFu);
}

// ---- theme state ---------------------------------------------------------------------

class AppThemeCubitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SkinMgr::setSkinIndex(0);
        // The dirs member is constructed before SetUp runs, so its folder is ready to take the
        // storage for this test.
        corekit::LocalStorageUtil::init(dirs.supportDir());
    }
    void TearDown() override { SkinMgr::setSkinIndex(0); }
    // The optional keeps a missing key apart from a stored 0: an empty one does not compare equal
    // to 0, so the checks below need a value that was really stored.
    static std::optional<qint64> storedTheme() { return corekit::LocalStorageUtil::getInt(QStringLiteral("strThemeKey")); }
    static void setAuto(bool on) { corekit::LocalStorageUtil::setData(QStringLiteral("strAutoTheme"), on); }
    testkit::ScopedTestDirs dirs;
};

TEST_F(AppThemeCubitTest, NoStoredThemeStartsLight)
{
    // The system is dark, yet the automatic theme was not switched on, so its brightness must be
    // ignored and the default light index written to storage.
    AppThemeCubit cubit(/*systemDark=*/true);
    EXPECT_FALSE(SkinMgr::isDark());
    EXPECT_EQ(cubit.state(), (AppThemeState{AppThemeState::Kind::Update, 0}));
    EXPECT_EQ(storedTheme(), 0);
}

TEST_F(AppThemeCubitTest, StoredDarkThemeIsAppliedAtConstruction)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("strThemeKey"), 1);
    AppThemeCubit cubit;
    EXPECT_TRUE(SkinMgr::isDark());
    EXPECT_EQ(cubit.state().idark, 1);
}

TEST_F(AppThemeCubitTest, AutoThemeReplacesTheChoiceWithTheSystemBrightness)
{
    setAuto(true);
    AppThemeCubit cubit(/*systemDark=*/true);
    EXPECT_TRUE(SkinMgr::isDark());
    // Asking for light has no effect here: with the automatic theme on, the dark system brightness
    // replaces the 0 and index 1 is stored.
    cubit.updateTheme(0);
    EXPECT_EQ(storedTheme(), 1);
    EXPECT_EQ(cubit.state().idark, 1);
}

TEST_F(AppThemeCubitTest, FollowsTheSystemOnlyWhileAutoThemeIsOn)
{
    setAuto(true);
    AppThemeCubit cubit(/*systemDark=*/false);
    QSignalSpy states(&cubit, &AppThemeCubit::stateChanged);
    QSignalSpy applied(&cubit, &AppThemeCubit::themeApplied);

    cubit.onSystemDarkChanged(true);
    EXPECT_TRUE(SkinMgr::isDark());
    EXPECT_EQ(storedTheme(), 1);
    ASSERT_EQ(states.count(), 1);
    // The first at() picks the emission, the second its argument, which the spy holds as a
    // QVariant.
    EXPECT_EQ(states.at(0).at(0).value<AppThemeState>().idark, 1);
    EXPECT_EQ(applied.count(), 1);

    cubit.onSystemDarkChanged(false);
    EXPECT_FALSE(SkinMgr::isDark());
    EXPECT_EQ(storedTheme(), 0);
    EXPECT_EQ(states.count(), 2);

    // The user picks dark by hand: the system no longer matters.
    setAuto(false);
    // setAuto only writes the stored flag, so the cubit has to be called before the new mode can
    // show.
    cubit.updateTheme(1);
    cubit.onSystemDarkChanged(true);
    cubit.onSystemDarkChanged(false);
    EXPECT_TRUE(SkinMgr::isDark());
    EXPECT_EQ(storedTheme(), 1);
    // Two system changes plus the choice by hand make three. The two system changes after that
    // choice must add none.
    EXPECT_EQ(states.count(), 3);

    // Back to automatic: the last known system brightness wins.
    setAuto(true);
    // The last brightness reported was light, even though it arrived while the automatic theme was
    // off, so the result is light.
    cubit.updateTheme(0);
    EXPECT_FALSE(SkinMgr::isDark());
}

TEST_F(AppThemeCubitTest, EqualStateIsNotEmittedAgain)
{
    AppThemeCubit cubit;
    QSignalSpy states(&cubit, &AppThemeCubit::stateChanged);
    // A fresh cubit without a stored theme already holds index 0, so this call produces an equal
    // state and no signal. Of the two calls with 1 that follow, only the first differs.
    cubit.updateTheme(0);
    EXPECT_EQ(states.count(), 0);
    cubit.updateTheme(1);
    cubit.updateTheme(1);
    EXPECT_EQ(states.count(), 1);
}

} // namespace

// What Qt's style paints (scroll bars, the remember box, the exit question's dimming) takes
// its colours from the skin, read off the built controls in both skins.
namespace {
// HSL lightness runs from 0 for black to 255 for white, which is the scale of the limits used
// below.
int lightness(const QColor& c) { return c.toHsl().lightness(); }
} // namespace

TEST(SkinInControls, ScrollBarsTheRememberBoxAndTheDimmingFollowTheSkin)
{
    // Palette and style belong to the application and outlive this test, so both are kept here and
    // restored after the loop.
    const QPalette before = QApplication::palette();
    const QString styleBefore = QApplication::style()->name();
    struct Row { int skin; const char* name; };
    for (const Row& row : {Row{0, "light"}, Row{1, "dark"}}) {
        SCOPED_TRACE(row.name);
        SkinMgr::setSkinIndex(row.skin);
        // Declared inside the loop, so each skin gets its own follower and the previous one is
        // gone before the next round.
        QObject follower;
        followSkinInApplication(&follower);
        const bool dark = row.skin == 1;

        QScrollArea area;
        area.resize(200, 200);
        // At 2000 px high in an area of 200, the content forces a vertical scroll bar with a short
        // handle, about a tenth of the groove.
        auto* content = new QWidget;
        content->setMinimumSize(180, 2000);
        area.setWidget(content);
        area.show();
        QScrollBar* bar = area.verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        // Half way through the range the short handle sits around the middle of the bar, so a
        // sample at half height hits it and one at three quarters hits bare groove.
        bar->setValue((bar->minimum() + bar->maximum()) / 2);
        const QImage shot = bar->grab().toImage();
        // The handle in the middle, the groove between it and the bottom arrow.
        const QColor groove = shot.pixelColor(shot.width() / 2, shot.height() * 3 / 4);
        const QColor handle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        // Comparing the test with dark checks both directions: the groove must be below 80 in the
        // dark skin and must not be in the light one.
        EXPECT_EQ(lightness(groove) < 80, dark) << groove.name().toStdString();
        EXPECT_GT(std::abs(lightness(handle) - lightness(groove)), 25) << "the handle stands out: " << handle.name().toStdString();
        EXPECT_LT(std::abs(lightness(groove) - lightness(SkinMgr::surface())), 40) << groove.name().toStdString();

        QWidget window;
        window.resize(600, 400);
        window.setAutoFillBackground(true);
        // A fixed white ground makes the dimming measurable in the same way under either skin.
        QPalette wp = window.palette();
        wp.setColor(QPalette::Window, Qt::white);
        window.setPalette(wp);
        window.show();
        OverlayDialog* d = DialogUtils::showConfirmDialogWithRemember(QStringLiteral("退到后台"), QStringLiteral("是否退到后台运行？"),
                                                                      &window, {});
        ASSERT_TRUE(d);
        QCoreApplication::processEvents();
        const QImage whole = window.grab().toImage();
        // White under black at 54 % and the 12 % layer: about 36 % of white.
        EXPECT_LT(lightness(whole.pixelColor(5, 5)), 110) << whole.pixelColor(5, 5).name().toStdString();
        QCheckBox* box = d->rememberBox();
        ASSERT_TRUE(box);
        // The picture is of the whole window, so the box's centre is mapped into window
        // coordinates before the pixel is read.
        const QPoint centre = box->mapTo(&window, box->rect().center());
        const QColor inside = whole.pixelColor(centre);
        EXPECT_EQ(lightness(inside) < 80, dark) << "an unticked box shows the card, not a white square: "
                                                << inside.name().toStdString();
        box->setChecked(true);
        const QImage ticked = window.grab().toImage();
        EXPECT_EQ(ticked.pixelColor(box->mapTo(&window, QPoint(10, 5))), SkinMgr::primary()) << "ticked fills with the accent";
        d->close(DialogResult::dismiss);
    }
    SkinMgr::setSkinIndex(0);
    QApplication::setStyle(styleBefore);
    QApplication::setPalette(before);
}
