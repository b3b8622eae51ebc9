// The home menu: tab switching, the login entry, the entry table in both window forms,
// the login label and avatar, skins, the plus background, label colours and the tab
// value passed in by the home page.
#include "app/account/loginpagerequest.h"
#include "app/account/userinfomag.h"
#include "uikit/skinmgr.h"
#include "app/account/headwidget.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/modaloverlay.h"
#include "app/core/windowutil.h"
#include "app/home/homeleftpanel.h"
#include "app/home/leftpanellayoutbuilder.h"
#include "app/home/menuitembuilder.h"
#include "corekit/json.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "testenv.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace app;
using corekit::NotifyCenter;
using corekit::NotifyKey;

namespace {

// Draws a 64 by 64 blue square with a white top left quarter and encodes it as PNG in memory,
// which gives the avatar widgets real image data to decode without a file.
QByteArray avatarPng()
{
    QImage img(QSize(64, 64), QImage::Format_ARGB32);
    img.fill(QColor(0x3A, 0x7B, 0xD5));
    QPainter p(&img);
    p.fillRect(QRect(0, 0, 32, 32), Qt::white);
    // The painter must let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Compared only as text. The loader installed in SetUp ignores the URL and answers with
// avatarPng(), so nothing is fetched from here.
const char* kAvatar = "http://127.0.0.1:9/avatar.png";

// Builds the text of a user record and parses it. The membership argument is a raw JSON fragment
// spliced in before the closing brace, so it must start with a comma: "小明" with kVip yields id,
// token, nick and then vip_info. The nick is inserted unescaped and must not hold quotes or
// backslashes.
ordered_json userJson(const char* nick, bool withAvatar, const char* membership = "")
{
    std::string text = std::string(R"({"id":10086,"token":"tok-10086","nick":")") + nick + "\"";
    if (withAvatar)
        text += std::string(R"(,"avatar":")") + kAvatar + "\"";
    text += membership;
    text += "}";
    return ordered_json::parse(text);
}

// The flash_x object is empty, so its presence alone is what makes this user a plus member in the
// tests below.
const char* kPlus = R"(,"member_info":{"flash_x":{}})";
const char* kVip = R"(,"vip_info":{"ucenter_vip":{"is_vip":1}})";

// Shared ground for the panel tests: a real host window, temporary storage, and recorders for
// login requests and tab switches. The panel reads several process-wide singletons, so SetUp puts
// the ones it depends on into a known state and TearDown returns them for the next test.
class HomeLeftPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        MyCachedNetworkImage::setLoader([](const QUrl&, QObject* ctx, auto done) {
            // The zero timer delivers the picture on a later turn of the event loop, as a real
            // download would. With ctx as its context object, the timer is dropped if the image
            // widget is destroyed first, which happens whenever the menu is rebuilt.
            QTimer::singleShot(0, ctx, [done] { done(true, avatarPng()); });
        });
        LoginPageRequest::setHandler([this](QWidget* context) { loginRequests << context; });
        WindowUtil::instance().setMiniWindows(false);
        HomeMag::instance().setValue(0);
        // The callback captures the fixture, so the returned id must be kept and removed in
        // TearDown before the fixture goes away.
        switchObserver = NotifyCenter::instance().addObserver(NotifyKey::strHomeSwitch,
                                                              [this](const QVariant& v) { switches << v.toInt(); });
        window.resize(800, 760);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        NotifyCenter::instance().removeCallback(switchObserver);
        ModalOverlay::hideAll();
        HeadWidget::uninstallProfileCard();
        // Deleted before the user, window mode and skin are reset, since a living panel rebuilds
        // itself on sign-out and on a skin change. Deleting a child also takes it off the window,
        // so the window's destructor does not delete it again.
        delete panel;
        UserInfoMag::instance().clearnUserInfo();
        // Clears the handler that captured this fixture. It also clears one set through
        // HeadWidget, because both setters share the same slot.
        LoginPageRequest::setHandler({});
        MyCachedNetworkImage::setLoader({});
        WindowUtil::instance().setMiniWindows(false);
        HomeMag::instance().setValue(0);
        SkinMgr::setSkinIndex(0);
    }

    // Replaces the current panel, so pointers to the former panel or its entries are dead
    // afterwards. The window has no layout, so the geometry is set by hand: a bottom bar keeps its
    // own height and takes the full width at the lower edge, while a side panel keeps its own
    // width and takes the full height. The window mode must be chosen before the call.
    HomeLeftPanel* make(bool expanded = true, int tabValue = 0)
    {
        delete panel;
        panel = new HomeLeftPanel(expanded, tabValue, &window);
        if (panel->isBottomBar())
            panel->setGeometry(0, window.height() - panel->height(), window.width(), panel->height());
        else
            panel->setGeometry(0, 0, panel->width(), window.height());
        panel->show();
        return panel;
    }
    // An ASSERT here leaves only this helper on failure, and the calling test carries on with the
    // failure recorded.
    static void signIn(const ordered_json& user) { ASSERT_TRUE(UserInfoMag::instance().fromJson(user, {}, false)); }

    // The entry of a tab in the current build (wide: main, login, settings; narrow: cells).
    MenuItemView* entry(HomeTab tab) const
    {
        QList<MenuItemView*> all = panel->isBottomBar() ? panel->bottomCells() : panel->mainEntries();
        if (!panel->isBottomBar())
            all << panel->loginEntry() << panel->settingsEntry();
        // Some entries may be null: there is no login entry in the narrow form, so asking for it
        // returns null and callers have to check.
        for (MenuItemView* e : all) {
            if (e && e->tab() == tab)
                return e;
        }
        return nullptr;
    }
    // Clicks the centre of the icon, where the entry takes its taps. A tap may rebuild the menu,
    // so entry pointers obtained before it must be fetched again.
    void tap(HomeTab tab)
    {
        MenuItemView* e = entry(tab);
        ASSERT_NE(e, nullptr);
        QTest::mouseClick(e->icon(), Qt::LeftButton, {}, e->icon()->rect().center());
        QTest::qWait(0); // the entries replaced by the rebuild go now
    }
    static QStringList labels(const QList<MenuItemConfig>& items)
    {
        QStringList out;
        for (const auto& c : items)
            out << c.label;
        return out;
    }
    static QList<HomeTab> tabs(const QList<MenuItemView*>& views)
    {
        QList<HomeTab> out;
        for (auto* v : views)
            out << v->tab();
        return out;
    }

    // Declared first and so destroyed last: the storage directories outlive the window and
    // whatever it still owns.
    testkit::ScopedTestDirs dirs;
    QWidget window;
    // Owned by the window as its parent, but deleted early by make() and TearDown.
    HomeLeftPanel* panel = nullptr;
    // The widget passed with each login request, in order. The tests compare these pointers with
    // the panel.
    QList<QWidget*> loginRequests;
    // Every tab value posted under strHomeSwitch during the test. Its length shows whether a tap
    // announced itself exactly once.
    QList<int> switches;
    int switchObserver = 0;
};

// ---- switching tabs ---------------------------------------------------------------------

struct SwitchCase {
    const char* name;
    HomeTab tab;
    bool narrow;
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

// The base fixture is already a Test, so the parameter comes in through WithParamInterface instead
// of TestWithParam.
class HomeLeftPanelSwitch : public HomeLeftPanelTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(HomeLeftPanelSwitch, TapPostsTheValueWritesHomeMagAndSelects)
{
    const SwitchCase c = GetParam();
    WindowUtil::instance().setMiniWindows(c.narrow);
    // Start on a tab that no case taps, so every tap is a real switch.
    make(true, HomePageIndex::value(c.tab == HomeTab::news ? HomeTab::calendar : HomeTab::news));
    // Guards against a case silently testing the wrong form, as tap() would find its entry in
    // either one.
    ASSERT_EQ(panel->isBottomBar(), c.narrow);
    tap(c.tab);
    const int value = HomePageIndex::value(c.tab);
    // Comparing the whole list also catches a second announcement of the same tap.
    EXPECT_EQ(switches, QList<int>{value});
    EXPECT_EQ(HomeMag::instance().value(), value);
    EXPECT_EQ(panel->selectedTab(), c.tab);
    // The rebuilt menu marks exactly the chosen entry.
    for (HomeTab t : HomePageIndex::values()) {
        // The narrow bar has no login cell, so a tab without an entry is passed over.
        if (MenuItemView* e = entry(t)) {
            EXPECT_EQ(e->isSelected(), t == c.tab) << int(t);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, HomeLeftPanelSwitch,
                         ::testing::Values(SwitchCase{"news", HomeTab::news, false}, SwitchCase{"vip", HomeTab::vip, false},
                                           SwitchCase{"quotation", HomeTab::quotation, false},
                                           SwitchCase{"database", HomeTab::database, false},
                                           SwitchCase{"calendar", HomeTab::calendar, false},
                                           SwitchCase{"settings", HomeTab::settings, false},
                                           SwitchCase{"narrow_vip", HomeTab::vip, true},
                                           SwitchCase{"narrow_settings", HomeTab::settings, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the login entry --------------------------------------------------------------------

TEST_F(HomeLeftPanelTest, GuestLoginTapAsksForTheLoginPageAndKeepsTheSelection)
{
    // Starts on a tab other than news, so that a selection wrongly reset to the first tab would be
    // noticed.
    make(true, HomePageIndex::value(HomeTab::quotation));
    tap(HomeTab::login);
    ASSERT_EQ(loginRequests.size(), 1);
    EXPECT_EQ(loginRequests.front(), panel);
    EXPECT_EQ(panel->selectedTab(), HomeTab::quotation);
    EXPECT_TRUE(switches.isEmpty());
    EXPECT_EQ(ModalOverlay::profile(), nullptr);

    // The avatar control's seam is the same request: one handler serves both.
    QList<QWidget*> viaHead;
    // This replaces the handler from SetUp, so the next tap shows up in viaHead while
    // loginRequests stays at one.
    HeadWidget::setLoginPageRequest([&](QWidget* context) { viaHead << context; });
    tap(HomeTab::login);
    EXPECT_EQ(viaHead, QList<QWidget*>{panel});
    EXPECT_EQ(loginRequests.size(), 1);
}

TEST_F(HomeLeftPanelTest, SignedInLoginTapOpensTheProfileCardAtTheEntry)
{
    signIn(userJson("小明", false));
    make(true, HomePageIndex::value(HomeTab::calendar));
    MenuItemView* login = entry(HomeTab::login);
    ASSERT_NE(login, nullptr);
    // Read before the tap, while the entry is certain to exist, and in window coordinates because
    // the card is placed in the window and not in the panel.
    const QPoint at = login->mapTo(&window, QPoint(0, 0));
    tap(HomeTab::login);
    EXPECT_TRUE(loginRequests.isEmpty());
    ASSERT_NE(ModalOverlay::profile(), nullptr);
    // The card overlaps the entry's right edge by 8 pixels and starts 47 above its top. An entry
    // 189 wide at (0, 600) puts the card's corner at (181, 553).
    EXPECT_EQ(ModalOverlay::profileCardRect().topLeft(), QPoint(at.x() + login->width() - 8, at.y() - 47));
    EXPECT_EQ(panel->selectedTab(), HomeTab::calendar);
    EXPECT_TRUE(switches.isEmpty());
    // A window resize takes the card away.
    NotifyCenter::instance().postNotification(NotifyKey::strOnWinResized);
    EXPECT_EQ(ModalOverlay::profile(), nullptr);
}

// A token the user centre refused or has not confirmed yet leaves no user to show: the
// entry asks for the login page instead of an empty card. Once the user is read, the card
// carries the nickname and id.
TEST_F(HomeLeftPanelTest, AStoredTokenWithoutAUserGetsTheLoginPageThenTheCardOnceSignedIn)
{
    HeadWidget::installProfileCard();
    // Stores a token and nothing else, which gives the state between having a token and having
    // read its user.
    UserInfoMag::instance().setToken(QStringLiteral("tok-stale"));
    make(true);
    tap(HomeTab::login);
    EXPECT_EQ(ModalOverlay::profile(), nullptr);
    EXPECT_EQ(loginRequests, QList<QWidget*>{panel});

    signIn(userJson("小明", false));
    tap(HomeTab::login);
    // The texts are collected from the labels of the card that is now open, so the nickname and id
    // are checked as the user would see them.
    ASSERT_NE(ModalOverlay::profile(), nullptr);
    QStringList texts;
    for (auto* l : ModalOverlay::profile()->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("小明"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("用户ID: 10086"))) << texts.join('|').toStdString();
    // Still the one request from the first tap: the signed-in tap opened the card instead.
    EXPECT_EQ(loginRequests.size(), 1);
}

// ---- the entries ------------------------------------------------------------------------

TEST_F(HomeLeftPanelTest, WideHasFiveMainEntriesThenLoginAndSettingsAtTheBottom)
{
    // Both widths must offer the same entries in the same order. Only the width and the placing of
    // labels differ.
    for (bool expanded : {true, false}) {
        make(expanded);
        EXPECT_FALSE(panel->isBottomBar());
        // Each build sets its own width, 189 with labels beside the icons and 90 without.
        EXPECT_EQ(panel->width(), expanded ? 189 : 90);
        EXPECT_EQ(labels(panel->menuItems()),
                  (QStringList{"快讯", "VIP专区", "行情", "数据库", "日历", "登录", "设置"}));
        EXPECT_EQ(tabs(panel->mainEntries()), (QList<HomeTab>{HomeTab::news, HomeTab::vip, HomeTab::quotation,
                                                              HomeTab::database, HomeTab::calendar}));
        ASSERT_NE(panel->loginEntry(), nullptr);
        ASSERT_NE(panel->settingsEntry(), nullptr);
        EXPECT_EQ(panel->loginEntry()->tab(), HomeTab::login);
        EXPECT_EQ(panel->settingsEntry()->tab(), HomeTab::settings);
        EXPECT_TRUE(panel->bottomCells().isEmpty());
        // The spacer pushes login and settings to the bottom edge.
        EXPECT_GT(panel->loginEntry()->y(), panel->mainEntries().back()->geometry().bottom() + 50);
        // QRect::bottom() is the last row inside the rectangle, y + height - 1, so an entry that
        // touches the panel's lower edge ends at height - 1.
        EXPECT_EQ(panel->settingsEntry()->geometry().bottom(), panel->height() - 1);
        // Adding 1 to the last row gives the first row below, so login and settings meet without a
        // gap.
        EXPECT_EQ(panel->loginEntry()->geometry().bottom() + 1, panel->settingsEntry()->y());
        // Labels beside the icons only when expanded.
        const auto& o = panel->mainEntries().front()->iconOptions();
        EXPECT_EQ(o.direction, expanded ? Qt::Horizontal : Qt::Vertical);
        EXPECT_EQ(o.label.isEmpty(), !expanded);
        EXPECT_EQ(o.leadingGap, 31);
        EXPECT_EQ(o.labelGap, expanded ? 10 : 8);
        EXPECT_EQ(panel->mainEntries().front()->height(), 54 + 12);
    }
}

TEST_F(HomeLeftPanelTest, NarrowIsABottomBarOfSixLabelledCellsWithoutLogin)
{
    signIn(userJson("小明", true)); // even signed in there is no account cell
    WindowUtil::instance().setMiniWindows(true);
    make(true);
    ASSERT_TRUE(panel->isBottomBar());
    EXPECT_EQ(panel->height(), 80);
    EXPECT_EQ(labels(panel->menuItems()), (QStringList{"快讯", "VIP专区", "行情", "数据库", "日历", "设置"}));
    ASSERT_EQ(panel->bottomCells().size(), 6);
    EXPECT_EQ(panel->loginEntry(), nullptr);
    for (MenuItemView* cell : panel->bottomCells()) {
        // The window is 800 wide, so a share is 133.3 pixels. Whole-pixel cells come out as 133 or
        // 134, which the tolerance of 1 allows.
        EXPECT_NEAR(cell->width(), panel->width() / 6.0, 1.0); // equal shares of the width
        EXPECT_EQ(cell->margin(), QMargins());
        EXPECT_EQ(cell->iconOptions().direction, Qt::Vertical);
        EXPECT_FALSE(cell->iconOptions().label.isEmpty());
        EXPECT_EQ(cell->iconOptions().labelStyle->size, 12);
    }

    // The home page asks for a rebuild when the window widens again.
    WindowUtil::instance().setMiniWindows(false);
    // Switches the form of an existing panel in place, unlike make(), which would start from a
    // fresh widget and hide leftover size limits.
    panel->rebuild();
    EXPECT_FALSE(panel->isBottomBar());
    // The bar is held to a height of 80. That limit has to be lifted for the side form, or the
    // panel could not fill the window's height.
    EXPECT_EQ(panel->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(panel->width(), 189);
    EXPECT_NE(panel->loginEntry(), nullptr);
}

TEST_F(HomeLeftPanelTest, LoginLabelAndAvatarFollowTheSignedInUser)
{
    make(true);
    MenuItemView* login = panel->loginEntry();
    EXPECT_EQ(login->config().label, QStringLiteral("登录"));
    EXPECT_EQ(login->iconOptions().imageType, ImageType::svg);
    EXPECT_EQ(login->iconOptions().normalImage, QStringLiteral("assets/svg/log_head.svg"));

    // Sign-in (strLoginSucces) rebuilds with the nickname, the avatar and its frame.
    signIn(userJson("小明", true, kVip));
    // The rebuild replaced the entry, so the pointer taken before the sign-in must not be used
    // again. The same holds after each later sign-in.
    login = panel->loginEntry();
    EXPECT_EQ(login->config().label, QStringLiteral("小明"));
    EXPECT_EQ(login->iconOptions().imageType, ImageType::network);
    EXPECT_EQ(login->iconOptions().networkUrl, QString::fromLatin1(kAvatar));
    // The frame follows from the vip_info part of the record, which kVip supplies.
    EXPECT_EQ(login->iconOptions().networkOverlay, QStringLiteral("assets/image/diamond_vip.png"));
    EXPECT_NE(login->findChild<MyCachedNetworkImage*>(), nullptr);

    // No nickname, no avatar: the guest's look, still signed in.
    signIn(userJson("", false));
    // An empty nickname counts as none, so the label falls back to the login text instead of going
    // blank.
    login = panel->loginEntry();
    EXPECT_EQ(login->config().label, QStringLiteral("登录"));
    EXPECT_EQ(login->iconOptions().imageType, ImageType::svg);
    EXPECT_FALSE(login->config().badge.has_value());
    // Looks into the widget tree as well as the options, so a network image left over from the
    // previous user would be found.
    EXPECT_EQ(login->findChild<MyCachedNetworkImage*>(), nullptr);

    // Sign-out gives the guest entry back.
    signIn(userJson("小明", true));
    UserInfoMag::instance().clearnUserInfo();
    EXPECT_EQ(panel->loginEntry()->config().label, QStringLiteral("登录"));
    EXPECT_FALSE(panel->loginEntry()->config().avatar.has_value());
}

// Expected icon paths of one entry, for the resting state and for the hover state in each skin.
// Several hover icons are the same in both skins.
struct IconRow {
    HomeTab tab;
    const char* light;
    const char* dark;
    const char* activeLight;
    const char* activeDark;
};

TEST_F(HomeLeftPanelTest, DarkSkinSwapsEveryIconButTheLoginHead)
{
    const IconRow rows[] = {
        {HomeTab::news, "assets/svg/h_log01.svg", "assets/dark/dark_news.svg", "assets/svg/h_log.svg", "assets/svg/h_log.svg"},
        {HomeTab::vip, "assets/svg/vip_menu_sel.svg", "assets/dark/dark_vip_menu_sel.svg", "assets/svg/vip_menu.svg",
         "assets/dark/dark_vip_menu.svg"},
        {HomeTab::quotation, "assets/svg/h_shuju.svg", "assets/dark/dark_h_shuju.svg", "assets/svg/quotation.svg",
         "assets/svg/quotation.svg"},
        {HomeTab::database, "assets/svg/database_icon.svg", "assets/dark/dark_database_icon.svg",
         "assets/svg/sel_database_icon.svg", "assets/svg/sel_database_icon.svg"},
        {HomeTab::calendar, "assets/svg/h_rili.svg", "assets/dark/dark_calend.svg", "assets/svg/h_rili01.svg",
         "assets/svg/h_rili01.svg"},
        {HomeTab::login, "assets/svg/log_head.svg", "assets/svg/log_head.svg", "assets/svg/log_head.svg",
         "assets/svg/log_head.svg"},
        {HomeTab::settings, "assets/svg/h_setting.svg", "assets/dark/dark_setting.svg", "assets/svg/h_setting01.svg",
         "assets/svg/h_setting01.svg"},
    };
    make(true);
    // Returning to skin 0 at the end shows that the dark icons do not stick.
    for (int skin : {0, 1, 0}) {
        // The panel follows the switch by itself.
        SkinMgr::setSkinIndex(skin);
        for (const IconRow& r : rows) {
            // Fetched anew on every pass, since the skin switch may have replaced the entries.
            MenuItemView* e = entry(r.tab);
            ASSERT_NE(e, nullptr);
            // News is selected all along, yet its resting image is still the unselected one, so
            // the selection is not expressed through normalImage.
            EXPECT_EQ(e->iconOptions().normalImage, QString::fromLatin1(skin ? r.dark : r.light)) << int(r.tab);
            EXPECT_EQ(e->iconOptions().hoverImage, QString::fromLatin1(skin ? r.activeDark : r.activeLight)) << int(r.tab);
        }
    }
}

// ---- colours ----------------------------------------------------------------------------

TEST_F(HomeLeftPanelTest, BecomingPlusTurnsOnTheGradientThroughTheMembershipNotifierAlone)
{
    make(true);
    auto* bg = qobject_cast<LeftPanelBackground*>(panel->body());
    ASSERT_NE(bg, nullptr);
    EXPECT_FALSE(bg->isGradient());
    EXPECT_EQ(bg->startColor(), SkinMgr::leftPanelColor());

    // Without its notification subscriptions only the membership notifier can rebuild it.
    panel->dispose();
    // The plus record arrives after dispose(), so a rebuild at this point cannot have come through
    // the notification centre.
    signIn(userJson("小明", true, kPlus));
    // The old background went with the old body, so the new one has to be looked up before its
    // colours are read.
    bg = qobject_cast<LeftPanelBackground*>(panel->body());
    ASSERT_NE(bg, nullptr);
    EXPECT_TRUE(bg->isGradient());
    // 0xFFFFF8DA and 0xFFD2F7FF at half opacity over 0xFFFAFCFD.
    const QColor start = bg->startColor(), end = bg->endColor();
    EXPECT_EQ(start.alpha(), 255);
    // Half opacity is close to a plain average: red (255 + 250) / 2 = 252.5, green (248 + 252) / 2
    // = 250 and blue (218 + 253) / 2 = 235.5. The tolerance of 1 covers rounding to whole channel
    // values.
    EXPECT_NEAR(start.red(), 252.5, 1);
    EXPECT_NEAR(start.green(), 250, 1);
    EXPECT_NEAR(start.blue(), 235.5, 1);
    EXPECT_NEAR(end.red(), 230, 1);
    EXPECT_NEAR(end.green(), 249.5, 1);
    EXPECT_NEAR(end.blue(), 254, 1);
    auto* badge = panel->body()->findChild<TintedSvgIcon*>(QStringLiteral("plusBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->svg(), QStringLiteral("assets/svg/plus01.svg"));
}

TEST(LeftPanelLayoutBuilder, BlendOverIsSourceOver)
{
    // The two ends of the range: an opaque top colour hides the base, and a fully transparent one
    // leaves the base unchanged.
    EXPECT_EQ(app::SkinMgr::blendOver(QColor(10, 20, 30, 255), QColor(200, 200, 200)), QColor(10, 20, 30));
    EXPECT_EQ(app::SkinMgr::blendOver(QColor(10, 20, 30, 0), QColor(200, 100, 50)), QColor(200, 100, 50));
    // Dark skin's start: 0x7F44432A over 0xFF2B2B2B.
    const QColor c = app::SkinMgr::blendOver(QColor(0x44, 0x43, 0x2A, 0x7F), QColor(0x2B, 0x2B, 0x2B));
    EXPECT_EQ(c.alpha(), 255);
    // Alpha 0x7F is 127, so the top weighs 127/255 and the base 128/255. Red becomes 68 * 127/255
    // + 43 * 128/255, about 55.5, and blue about 42.5.
    EXPECT_NEAR(c.red(), 0x44 * 127 / 255.0 + 0x2B * 128 / 255.0, 1);
    EXPECT_NEAR(c.blue(), 0x2A * 127 / 255.0 + 0x2B * 128 / 255.0, 1);
    // Over a half-transparent base the result keeps the combined alpha.
    const QColor half = app::SkinMgr::blendOver(QColor(255, 0, 0, 128), QColor(0, 0, 255, 128));
    // Alpha adds up as top + base * (1 - top): 0.502 + 0.502 * 0.498 is about 0.75. The red
    // channel is then divided by that alpha, because QColor is not premultiplied, giving about
    // 0.67 instead of 0.5.
    EXPECT_NEAR(half.alphaF(), 0.75, 0.01);
    EXPECT_NEAR(half.redF(), (0.502 * 1.0) / 0.75, 0.02);
}

struct StyleCase {
    const char* name;
    HomeTab selected;
    bool expanded;
};
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

class HomeLeftPanelStyles : public HomeLeftPanelTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(HomeLeftPanelStyles, SelectedVipIsZvipOthersPrimaryTheRestLow)
{
    const StyleCase c = GetParam();
    make(c.expanded, HomePageIndex::value(c.selected));
    const double size = c.expanded ? 16 : 12;
    // Runs over the wide form only, where each tab in the list must have an entry. That is why a
    // null is a failure here and not skipped.
    for (HomeTab t : HomePageIndex::values()) {
        MenuItemView* e = entry(t);
        ASSERT_NE(e, nullptr);
        const MyTextStyle st = *e->iconOptions().labelStyle;
        const MyTextStyle hover = *e->iconOptions().hoverLabelStyle;
        // The vip entry keeps its own accent whether or not it is selected. The other entries
        // share the primary colour.
        const QColor accent = t == HomeTab::vip ? SkinMgr::zvip() : SkinMgr::primary();
        EXPECT_EQ(st.size, size);
        EXPECT_EQ(hover.size, size);
        // Hovering shows the accent on unselected entries too, so this check stands outside the
        // branch below.
        EXPECT_EQ(hover.color, accent) << int(t);
        if (t == c.selected) {
            EXPECT_EQ(st.color, accent) << int(t);
            EXPECT_EQ(st.weight, 600);
        } else {
            EXPECT_EQ(st.color, SkinMgr::onSurfaceLow()) << int(t);
            EXPECT_EQ(st.weight, 400);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Selections, HomeLeftPanelStyles,
                         ::testing::Values(StyleCase{"vip_expanded", HomeTab::vip, true},
                                           StyleCase{"vip_collapsed", HomeTab::vip, false},
                                           StyleCase{"news_expanded", HomeTab::news, true},
                                           StyleCase{"settings_collapsed", HomeTab::settings, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the tab value from the home page ---------------------------------------------------

TEST_F(HomeLeftPanelTest, OnlyAChangedTabValueMovesTheSelection)
{
    make(true, 0);
    EXPECT_EQ(panel->selectedTab(), HomeTab::news);
    panel->setTabValue(HomePageIndex::value(HomeTab::database));
    EXPECT_EQ(panel->selectedTab(), HomeTab::database);
    EXPECT_TRUE(entry(HomeTab::database)->isSelected());

    // The user moves on; the home page passing the same value again changes nothing.
    tap(HomeTab::vip);
    // The comparison is with the value last passed in, not with the current selection. Database
    // was passed before and is passed again, so it is ignored although the selection is now vip.
    // Comparing with the selection would throw the user back to database on any refresh of the
    // home page.
    panel->setTabValue(HomePageIndex::value(HomeTab::database));
    EXPECT_EQ(panel->selectedTab(), HomeTab::vip);
    EXPECT_TRUE(entry(HomeTab::vip)->isSelected());

    // A value that names no tab selects news.
    panel->setTabValue(12345);
    // An unknown value still counts as changed, so it moves the selection from vip to news.
    EXPECT_EQ(panel->selectedTab(), HomeTab::news);
    // setTabValue never announces a switch itself.
    EXPECT_EQ(switches, QList<int>{HomePageIndex::value(HomeTab::vip)});
}

TEST_F(HomeLeftPanelTest, SetExpandedRebuildsOnlyOnAChange)
{
    make(false);
    // The body is recreated by each rebuild, so its address tells whether one took place.
    QWidget* before = panel->body();
    panel->setExpanded(false);
    EXPECT_EQ(panel->body(), before);
    panel->setExpanded(true);
    EXPECT_NE(panel->body(), before);
    EXPECT_TRUE(panel->isExpanded());
    EXPECT_EQ(panel->width(), 189);
    EXPECT_EQ(panel->mainEntries().front()->iconOptions().direction, Qt::Horizontal);
}

// ---- snapshots --------------------------------------------------------------------------

struct SnapCase {
    const char* name;
    int skin;
    bool plus;
};
void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }

class HomeLeftPanelSnapshots : public HomeLeftPanelTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(HomeLeftPanelSnapshots, WideExpandedCollapsedAndNarrow)
{
    const SnapCase c = GetParam();
    SkinMgr::setSkinIndex(c.skin);
    if (c.plus)
        signIn(userJson("小明同学", true, kPlus));
    // Plus members are shown with vip selected and guests with news, so the pictures cover both
    // accent colours.
    const int selected = HomePageIndex::value(c.plus ? HomeTab::vip : HomeTab::news);
    const QString suffix = QString::fromLatin1(c.name);

    make(true, selected);
    QTest::qWait(20); // the avatar arrives
    testkit::saveSnapshot(panel, QStringLiteral("home_leftpanel_wide_expanded_") + suffix);
    make(false, selected);
    // The panel was made anew, so its avatar has to arrive once more before the picture is taken.
    QTest::qWait(20);
    testkit::saveSnapshot(panel, QStringLiteral("home_leftpanel_wide_collapsed_") + suffix);
    WindowUtil::instance().setMiniWindows(true);
    // Narrowed before the panel is made, since make() takes the bar's width from the window. The
    // size check below, 520 by 80, depends on it.
    window.resize(520, 760);
    make(false, selected);
    EXPECT_EQ(panel->size(), QSize(520, 80));
    testkit::saveSnapshot(panel, QStringLiteral("home_leftpanel_narrow_") + suffix);
}

INSTANTIATE_TEST_SUITE_P(Skins, HomeLeftPanelSnapshots,
                         ::testing::Values(SnapCase{"light_guest", 0, false}, SnapCase{"dark_guest", 1, false},
                                           SnapCase{"light_plus", 0, true}, SnapCase{"dark_plus", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
