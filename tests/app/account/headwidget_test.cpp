// The avatar control: what a tap does for a guest, a signed-in user and a
// non-clickable avatar, its redraw on sign-in, and the flag and container boxes.
#include "app/account/userinfomag.h"
#include "uikit/skinmgr.h"
#include "app/account/headwidget.h"
#include "uikit/widgets/mycontainer.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/modaloverlay.h"
#include "corekit/json.h"
#include "fakeservice.h"
#include "testenv.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace app;

namespace {

// Encodes a picture of colour c whose top-left quarter is white. For a size of 64 by 64 the white
// rectangle covers 32 by 32, so a picture drawn flipped or cropped looks different from one drawn
// correctly.
QByteArray pngOf(QColor c, QSize s)
{
    QImage img(s, QImage::Format_ARGB32);
    img.fill(c);
    QPainter p(&img);
    p.fillRect(QRect(QPoint(0, 0), s / 2), Qt::white);
    // Ends painting before save reads the image; otherwise the painter would stay active on img
    // until the function returns.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

class HeadWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answers without a network and gives the same picture for whatever URL is asked. The zero
        // timer delivers it from the event loop, after the caller has returned, and naming ctx as
        // the context drops the answer if that object is destroyed first.
        MyCachedNetworkImage::setLoader([](const QUrl&, QObject* ctx, auto done) {
            QTimer::singleShot(0, ctx, [done] { done(true, pngOf(QColor(0x3A, 0x7B, 0xD5), {64, 64})); });
        });
        // This hook is static and captures the fixture, so it must be emptied again in TearDown
        // before the fixture goes away.
        HeadWidget::setLoginPageRequest([this](QWidget* context) { loginRequests << context; });
        window.resize(600, 400);
        window.show();
        // A fatal failure in SetUp makes gtest skip the test body, so no tap is sent to a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // What is reset here is shared by the whole process, and a later test would inherit it. It
    // runs while window still exists, because the fixture's members are destroyed only after
    // TearDown.
    void TearDown() override
    {
        ModalOverlay::hideAll();
        HeadWidget::uninstallProfileCard();
        UserInfoMag::instance().clearnUserInfo();
        HeadWidget::setLoginPageRequest({});
        MyCachedNetworkImage::setLoader({});
        SkinMgr::setSkinIndex(0);
    }
    // Pastes extra just before the closing brace, so it must be empty or start with a comma, as in
    // ,"vip_info":{...}. A failed assertion leaves only this helper: the failure is recorded and
    // the calling test goes on.
    static void signIn(const char* extra = "")
    {
        const std::string text = std::string(R"({"id":10086,"nick":"小明","token":"tok-1","avatar":"http://127.0.0.1:9/a.png")") + extra + "}";
        ASSERT_TRUE(UserInfoMag::instance().fromJson(ordered_json::parse(text), {}, false));
    }
    // The window becomes the owner, so tests need not delete the avatar. setParent hides a widget,
    // which is why show has to come after it.
    HeadWidget* place(HeadWidget* head, QPoint at)
    {
        head->setParent(&window);
        head->move(at);
        head->show();
        return head;
    }
    // The click goes to the inner box, not to the HeadWidget itself. The point (14, 14) is the
    // middle of the 28 by 28 avatar.
    static void tap(HeadWidget* head) { QTest::mouseClick(head->box(), Qt::LeftButton, {}, QPoint(14, 14)); }
    // The texts on the open profile card.
    static QStringList cardTexts()
    {
        QStringList out;
        if (ModalOverlay::profile())
            for (auto* l : ModalOverlay::profile()->findChildren<QLabel*>())
                out << l->text();
        return out;
    }

    // Declared before window, so the test directories are set up first and outlive the widgets.
    testkit::ScopedTestDirs dirs;
    QWidget window;
    // Borrowed pointers in the order of the requests; they are compared with the avatar that was
    // tapped.
    QList<QWidget*> loginRequests;
};

TEST_F(HeadWidgetTest, GuestTapAsksForTheLoginPage)
{
    auto* head = place(new HeadWidget(true), {300, 100});
    EXPECT_TRUE(head->shownAvatar().isEmpty());
    EXPECT_EQ(head->size(), QSize(28, 28));
    tap(head);
    ASSERT_EQ(loginRequests.size(), 1);
    // The avatar passes itself as the context of the request, not its box or the window.
    EXPECT_EQ(loginRequests.front(), head);
    EXPECT_EQ(ModalOverlay::profile(), nullptr);
}

TEST_F(HeadWidgetTest, SignedInTapOpensTheProfileCardBesideTheAvatarEachTime)
{
    signIn();
    // With the avatar 28 wide at (300, 100), the expected card corner comes to x = 300 - 105 + 28
    // - 8 = 215 and y = 100 + 90 - 47 = 143.
    auto* head = place(new HeadWidget(true), {300, 100});
    tap(head);
    EXPECT_TRUE(loginRequests.isEmpty());
    ASSERT_NE(ModalOverlay::profile(), nullptr);
    // Card left = anchor x + anchor width - 8, top = anchor y - 47, anchor moved (-105, +90).
    EXPECT_EQ(ModalOverlay::profileCardRect().topLeft(), QPoint(300 - 105 + 28 - 8, 100 + 90 - 47));
    ModalOverlay::hideProfile();
    tap(head); // a second tap shows it again
    EXPECT_NE(ModalOverlay::profile(), nullptr);
}

TEST_F(HeadWidgetTest, SignedInWithoutAvatarShowsTheDefaultHeadAndStillOpens)
{
    // No nick and no avatar: an id and a token are enough to count as signed in.
    ASSERT_TRUE(UserInfoMag::instance().fromJson(ordered_json::parse(R"({"id":7,"token":"tok-2"})"), {}, false));
    auto* head = place(new HeadWidget(true), {300, 100});
    EXPECT_TRUE(head->shownAvatar().isEmpty());
    EXPECT_NE(head->box()->findChild<TintedSvgIcon*>(), nullptr);
    tap(head);
    EXPECT_NE(ModalOverlay::profile(), nullptr);
}

TEST_F(HeadWidgetTest, NotClickableTakesNoTaps)
{
    // The guest round has to come first, because a sign-in lasts for the rest of the test. As a
    // guest a tap could wrongly ask for the login page, and signed in it could wrongly open the
    // card, so both are checked in each round.
    for (bool signedIn : {false, true}) {
        if (signedIn)
            signIn();
        auto* head = place(new HeadWidget(false), {300, 100});
        EXPECT_FALSE(head->box()->isClickable());
        tap(head);
        EXPECT_TRUE(loginRequests.isEmpty());
        EXPECT_EQ(ModalOverlay::profile(), nullptr);
        // Removes this round's avatar, which would otherwise stay in the window at the very
        // position where the next one is placed.
        delete head;
    }
}

TEST_F(HeadWidgetTest, SignInRedrawsAndHidesOverlaysAndDisposeStopsFollowing)
{
    auto* head = place(new HeadWidget(true), {300, 100});
    // Put up before the sign-in so that the sign-in itself has something to close.
    ModalOverlay::show(new QLabel(QStringLiteral("login")), &window, [] {});
    ASSERT_NE(ModalOverlay::general(), nullptr);
    // The avatar was built as a guest, so what it shows from here on comes from following the user
    // data. The is_vip value of 1 under ucenter_vip is what selects the diamond frame.
    signIn(R"(,"vip_info":{"ucenter_vip":{"is_vip":1}})");
    EXPECT_EQ(ModalOverlay::general(), nullptr);
    EXPECT_EQ(head->shownAvatar(), QStringLiteral("http://127.0.0.1:9/a.png"));
    EXPECT_EQ(head->shownFrame(), QStringLiteral("assets/image/diamond_vip.png"));
    EXPECT_NE(head->box()->findChild<MyCachedNetworkImage*>(), nullptr);
    // After dispose the avatar must ignore changes of user. Clearing the user next would empty the
    // shown address if it were still following.
    head->dispose();
    UserInfoMag::instance().clearnUserInfo();
    EXPECT_EQ(head->shownAvatar(), QStringLiteral("http://127.0.0.1:9/a.png")); // no longer follows
}

// Who gets the card: only a user the user centre has confirmed. A stored token on its own
// (the service refused it or has not answered yet) gets the login page, as a guest does.
enum class Who { Guest, TokenOnly, SignedIn };
// One kind of visitor and the expected outcome: card true means the profile card opens, false
// means the login page is asked for.
struct TapRow {
    const char* name;
    Who who;
    bool card;
};
// gtest finds this through the argument's namespace and prints the row's name in messages instead
// of its raw bytes.
void PrintTo(const TapRow& row, std::ostream* os) { *os << row.name; }
const TapRow kTapRows[] = {
    {"Guest", Who::Guest, false},
    {"StoredTokenWithoutUser", Who::TokenOnly, false},
    {"SignedIn", Who::SignedIn, true},
};

class HeadWidgetTapWho : public HeadWidgetTest, public ::testing::WithParamInterface<TapRow> {};

TEST_P(HeadWidgetTapWho, OpensTheCardWithNickAndIdOnlyForASignedInUser)
{
    // Must run before the tap, since this test reads the labels of the installed card and not just
    // whether an overlay is open.
    HeadWidget::installProfileCard();
    // Sets a token without any user data. The Guest row falls through both branches and changes
    // nothing.
    if (GetParam().who == Who::TokenOnly)
        UserInfoMag::instance().setToken(QStringLiteral("tok-stale"));
    else if (GetParam().who == Who::SignedIn)
        signIn();
    auto* head = place(new HeadWidget(true), {300, 100});
    tap(head);
    if (GetParam().card) {
        EXPECT_TRUE(loginRequests.isEmpty());
        ASSERT_NE(ModalOverlay::profile(), nullptr);
        EXPECT_TRUE(cardTexts().contains(QStringLiteral("小明"))) << cardTexts().join('|').toStdString();
        EXPECT_TRUE(cardTexts().contains(QStringLiteral("用户ID: 10086"))) << cardTexts().join('|').toStdString();
    } else {
        EXPECT_EQ(ModalOverlay::profile(), nullptr) << cardTexts().join('|').toStdString();
        // Comparing whole lists also proves that one tap made exactly one request.
        EXPECT_EQ(loginRequests, QList<QWidget*>{head});
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HeadWidgetTapWho, ::testing::ValuesIn(kTapRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The card's log-out row signs out for real: no token is left behind, so the avatar asks
// for the login page afterwards instead of opening an empty card.
TEST_F(HeadWidgetTest, TheCardsLogOutRowSignsOutAndTheNextTapAsksForTheLoginPage)
{
    accounttest::FakeService service;
    // The single answer queued for the log-out request; the count of sent requests below confirms
    // that no second one is made.
    service.replies << accounttest::ok(ordered_json::object());
    HeadWidget::installProfileCard();
    signIn();
    auto* head = place(new HeadWidget(true), {300, 100});
    tap(head);
    ASSERT_NE(ModalOverlay::profile(), nullptr);
    auto* logOut = ModalOverlay::profile()->findChild<QWidget*>(QStringLiteral("logOut"));
    ASSERT_NE(logOut, nullptr);
    // The click is sent to the native window at the row's mapped position, so Qt picks the
    // receiving widget as it would for a real mouse. A widget lying over the row would take the
    // click and fail the test.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, logOut->mapTo(&window, logOut->rect().center()));
    EXPECT_EQ(ModalOverlay::profile(), nullptr);
    // The card is expected to be gone right after the click, but the token is waited for, as
    // signing out involves a request to the service.
    ASSERT_TRUE(QTest::qWaitFor([] { return UserInfoMag::instance().token().isEmpty(); }, 3000));
    ASSERT_EQ(service.sent.size(), 1);
    EXPECT_TRUE(service.sent.front().url.endsWith(QStringLiteral("/logout_w_")));
    EXPECT_FALSE(UserInfoMag::instance().hasSignedInUser());
    tap(head);
    EXPECT_EQ(ModalOverlay::profile(), nullptr);
    EXPECT_EQ(loginRequests, QList<QWidget*>{head});
}

class HeadWidgetSkins : public HeadWidgetTest, public ::testing::WithParamInterface<int> {};

TEST_P(HeadWidgetSkins, Snapshot)
{
    // Chosen before any widget is built, so they are created under the skin being drawn. TearDown
    // goes back to index 0.
    SkinMgr::setSkinIndex(GetParam());
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, SkinMgr::background());
    window.setPalette(pal);
    window.resize(360, 80);
    auto* row = new QHBoxLayout(&window);
    auto* guest = new HeadWidget(true);
    // Added before the sign-in and the next avatar after it, so the picture holds one avatar that
    // was redrawn and one that was built signed in.
    row->addWidget(guest);
    signIn(R"(,"vip_info":{"ucenter_vip":{"is_vip":1}})");
    row->addWidget(new HeadWidget(false));
    row->addWidget(new FlagWidget(QStringLiteral("http://127.0.0.1:9/cn.png")));
    MyContainer::Options o;
    o.color = SkinMgr::surface();
    o.width = 120;
    o.height = 40;
    o.padding = {8, 4, 8, 4};
    o.alignment = Qt::AlignRight | Qt::AlignVCenter;
    auto* boxed = new MyContainer(new QLabel(QStringLiteral("框")), o);
    row->addWidget(boxed);
    row->addStretch(1);
    // Pictures arrive through the event loop, so the wait ends once no image is still in the
    // Loading state. A snapshot taken earlier could miss some of them.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (auto* img : window.findChildren<MyCachedNetworkImage*>())
            if (img->state() == MyCachedNetworkImage::State::Loading)
                return false;
        return true;
    }, 3000));
    // Lets the repaints that follow the last loaded picture happen before the window is grabbed.
    QTest::qWait(50);
    EXPECT_EQ(boxed->size(), QSize(120, 40));
    EXPECT_EQ(window.findChild<FlagWidget*>()->size(), QSize(22, 14));
    // The first avatar was built as a guest and redrew on sign-in.
    EXPECT_FALSE(guest->shownAvatar().isEmpty());
    testkit::saveSnapshot(&window, QStringLiteral("headwidget_") + (GetParam() ? "dark" : "light"));
}

// Index 0 is named light and 1 dark, matching the ending of the snapshot's name.
INSTANTIATE_TEST_SUITE_P(Skins, HeadWidgetSkins, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

} // namespace
