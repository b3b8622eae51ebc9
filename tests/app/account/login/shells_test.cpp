// The two login cards, the way they open, and the web-authorisation dialog.
#include "../fakeservice.h"
#include "logintestutil.h"

#include "app/account/headwidget.h"
#include "app/account/login/logindialogchild.h"
#include "app/account/login/loginforms.h"
#include "app/account/login/loginpage.h"
#include "app/account/loginmanager.h"
#include "app/account/loginpagerequest.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/phoneinputfield.h"
#include "uikit/widgets/dialogs.h"

#include <QPointer>
#include <QLineEdit>

using namespace app;

namespace {

// Helpers for reaching the sign-in card through the general overlay slot, the way the application
// shows it, so the tests cover the opening path too and not just the card.
class LoginShells : public logintest::LoginFixture {
protected:
    // Searches only inside the general overlay slot and returns null when nothing is shown there
    // or the content is of another type. Asking for LoginPage instead of LoginShell therefore also
    // checks which of the cards was opened.
    template <typename T> T* shownCard()
    {
        QWidget* slot = ModalOverlay::general();
        return slot ? slot->findChild<T*>() : nullptr;
    }
    // The card appears some time after showLoginPage() returns, so this polls for up to two
    // seconds. A timeout is recorded as a failure but does not stop the test, because a fatal
    // assertion cannot be used in a function that returns a value. The result can then be null.
    LoginShell* openCard()
    {
        UserInfoMag::showLoginPage(&window);
        LoginShell* card = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (card = shownCard<LoginShell>()) != nullptr; }, 2000));
        return card;
    }
    // Collects the titles of the text links inside one form, for comparing what each form offers
    // as a way to the others.
    static QStringList linkTitles(QWidget* form)
    {
        QStringList out;
        for (auto* t : form->findChildren<HoverText*>())
            out << t->title();
        return out;
    }
};

TEST_F(LoginShells, ASwitchAndBackStartsAnEmptyPasswordForm)
{
    LoginShell* card = openCard();
    ASSERT_TRUE(card);
    // The cast shows that a new card starts on the password form.
    auto* first = qobject_cast<AccountLogin*>(card->currentForm());
    ASSERT_TRUE(first);
    first->phoneField()->lineEdit()->setText(QStringLiteral("13800000001"));
    first->passwordRow()->lineEdit()->setText(QStringLiteral("secret"));
    card->switchToPhoneLogin();
    EXPECT_EQ(card->state(), LoginState::phoneLogin);
    EXPECT_TRUE(qobject_cast<PhoneLogin*>(card->currentForm()));
    // The form pointer has to be fetched again after a switch: the typed number and password
    // belonged to the earlier form, and the one shown now starts empty.
    card->switchToAccountLogin();
    auto* again = qobject_cast<AccountLogin*>(card->currentForm());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->phoneField()->lineEdit()->text().isEmpty());
    EXPECT_TRUE(again->passwordRow()->lineEdit()->text().isEmpty());
    // The country returns to its default as well, with the dialling code and the two-letter code
    // agreeing on +86 and CN.
    EXPECT_EQ(again->phoneField()->selectedCountryCode(), QStringLiteral("+86"));
    EXPECT_EQ(again->regionCode(), QStringLiteral("CN"));
    EXPECT_EQ(toString(card->state()), QStringLiteral("LoginState.accountLogin"));
}

TEST_F(LoginShells, TheWideCardRecordsSwitchesAndTheDialogOpening)
{
    // The launcher is a pair of functions, one telling whether an address can be opened and one
    // opening it. Both answer true here, so the authorisation dialog can start without a real
    // browser.
    LoginManager::setUrlLauncher({[](const QUrl&) { return true; }, [](const QUrl&) { return true; }});
    LoginShell* card = openCard();
    ASSERT_TRUE(qobject_cast<LoginPage*>(card));
    card->switchToPhoneLogin();
    card->onRegisterPressed();
    UserInfoMag::showLoginPage(&window); // a fresh card starts on the password login
    // The earlier card may still be in the slot for a while, so the wait asks for a card with a
    // different address and not simply for any card.
    QTRY_VERIFY(shownCard<LoginShell>() && shownCard<LoginShell>() != card);
    card = shownCard<LoginShell>();
    card->switchToResetPassword();
    card->switchToAccountLogin();
    card->onWebAuthPressed();
    const auto events = loginEvents();
    // Four switches plus one dialog opening make five records. Opening the two cards adds none,
    // although each of them starts on a form.
    ASSERT_EQ(events.size(), 5);
    // Listed in the order of the calls above: the SMS switch and the register link on the first
    // card, then the reset and password switches on the second.
    const char* tos[] = {"sms", "register", "reset_password", "account"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i]["mn"], "登录方式");
        EXPECT_EQ(events[i]["opo"], "切换");
        EXPECT_EQ(events[i]["opn"], "1");
        // The "opp" value is itself JSON stored as a string, so it is parsed before comparison and
        // its spacing does not matter.
        EXPECT_EQ(ordered_json::parse(events[i]["opp"].get<std::string>()), (ordered_json{{"to", tos[i]}}));
    }
    EXPECT_EQ(events[4]["mn"], "网页授权登录");
    EXPECT_EQ(events[4]["opo"], "打开授权弹窗");
    // The launcher is global state that the fixture's TearDown leaves alone, so the test puts the
    // default back itself.
    LoginManager::setUrlLauncher({});
}

TEST_F(LoginShells, TheCompactCardRecordsNothingAndItsChecksSayYes)
{
    accounttest::FakeService service;
    LoginManager::setUrlLauncher({[](const QUrl&) { return true; }, [](const QUrl&) { return true; }});
    // Has to precede openCard(), since the window mode decides which card type is built. TearDown
    // sets it back to false.
    WindowUtil::instance().setMiniWindows(true);
    LoginShell* card = openCard();
    ASSERT_TRUE(qobject_cast<AppLoginPage*>(card));
    EXPECT_EQ(card->size(), QSize(420, 515));
    card->switchToPhoneLogin();
    card->switchToRegisterView();
    card->switchToAccountLogin();
    card->onWebAuthPressed();
    // Three switches and one dialog opening would have left four records on the wide card. Here
    // the list has to be empty.
    EXPECT_TRUE(loginEvents().isEmpty());
    // The always-yes check lets the login through.
    auto* form = qobject_cast<AccountLogin*>(card->currentForm());
    form->phoneField()->lineEdit()->setText(QStringLiteral("13800000001"));
    form->passwordRow()->lineEdit()->setText(QStringLiteral("pw"));
    form->submit();
    // The switches and the authorisation dialog have sent nothing to the service, so the single
    // request comes from submit().
    EXPECT_EQ(service.sent.size(), 1);
    EXPECT_EQ(loginEvents().size(), 1) << "the form's own submit event";
    LoginManager::setUrlLauncher({});
}

TEST_F(LoginShells, TheRegistrationOffersNoWayBack)
{
    LoginShell* card = openCard();
    card->switchToRegisterView();
    auto* form = qobject_cast<RegisterView*>(card->currentForm());
    ASSERT_TRUE(form);
    // Both ways of leaving are checked: no text links at all, and no arrow on the phone field for
    // choosing another country.
    EXPECT_TRUE(linkTitles(form).isEmpty());
    EXPECT_FALSE(form->phoneField()->isArrowVisible());
    // The other forms do have their links.
    card->switchToAccountLogin();
    // The titles come in the order in which the form's children are found, so swapping the two
    // links would fail this check.
    EXPECT_EQ(linkTitles(card->currentForm()), (QStringList{"手机验证码登录", "立即注册"}));
    card->switchToResetPassword();
    EXPECT_EQ(linkTitles(card->currentForm()), QStringList{"立即登录"});
}

TEST_F(LoginShells, ShowingAgainReplacesTheCard)
{
    LoginShell* first = openCard();
    // A QPointer becomes null when its object is destroyed, so the wait below proves that the
    // first card was deleted and not just hidden.
    QPointer<LoginShell> watch(first);
    UserInfoMag::showLoginPage(&window);
    QTRY_VERIFY(!watch);
    // Searches the whole window and not only the overlay slot, so a leftover card anywhere below
    // it would be counted.
    EXPECT_EQ(window.findChildren<LoginShell*>().size(), 1);
}

TEST_F(LoginShells, AGuestTapOnTheAvatarOpensTheCard)
{
    auto* head = new HeadWidget(true, 28, 28, &window);
    head->move(20, 20);
    head->show();
    // The head is 28 by 28, so (14, 14) is its centre.
    QTest::mouseClick(head->box(), Qt::LeftButton, {}, QPoint(14, 14));
    QTRY_VERIFY(shownCard<LoginPage>());
    // And through the shared request, as the token banner's "重新登录" asks.
    ModalOverlay::hide();
    // The first card was hidden just before, so the wait that follows cannot be satisfied by the
    // card from the avatar tap.
    EXPECT_TRUE(LoginPageRequest::show(&window));
    QTRY_VERIFY(shownCard<LoginPage>());
}

TEST_F(LoginShells, APolicyNotAgreedKeepsTheCardClosed)
{
    AppVersionModel v;
    // SetUp caches a version model without a policy id, which leaves the gate open. Giving it an
    // id that this store has not agreed to is enough to close the gate.
    v.policy_id = QStringLiteral("p-2");
    checker.setCachedForTests(v);
    UserInfoMag::showLoginPage(&window);
    // A card opens with a delay, so an immediate check would pass even if one were on its way. The
    // short wait gives it time to appear.
    QTest::qWait(50);
    EXPECT_FALSE(ModalOverlay::general());
}

// A skin and a window mode together choose the card type, its expected size and the names of the
// snapshots.
struct CardSkinRow {
    const char* name;
    int skin;
    bool mini;
};

// Inherits the helpers from LoginShells and takes only the parameter interface from gtest, because
// a test class can have just one base derived from ::testing::Test.
class CardSnapshots : public LoginShells, public ::testing::WithParamInterface<CardSkinRow> {};

TEST_P(CardSnapshots, FourStates)
{
    // Skin and window mode are both set before the card is opened, since the card is built from
    // them.
    SkinMgr::setSkinIndex(GetParam().skin);
    WindowUtil::instance().setMiniWindows(GetParam().mini);
    // The window paints its own background in the skin's colour, so the whole-window snapshot at
    // the end shows the card on a matching ground.
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, SkinMgr::background());
    window.setPalette(pal);
    if (GetParam().mini)
        window.resize(414, 700);
    LoginShell* card = openCard();
    ASSERT_TRUE(card);
    // The compact window above is 414 wide while the compact card is expected at 420, so the
    // card's size is not derived from the window's.
    const QSize size = GetParam().mini ? QSize(420, 515) : QSize(600, 403);
    EXPECT_EQ(card->size(), size);
    // Gives a prefix such as "login_compact_dark_", to which the state's short name is added
    // below. Mode, skin and state together keep the snapshot names apart.
    const QString base = QStringLiteral("login_%1_%2_").arg(GetParam().mini ? "compact" : "wide", GetParam().name);
    const std::pair<LoginState, const char*> states[] = {{LoginState::accountLogin, "account"},
                                                         {LoginState::phoneLogin, "sms"},
                                                         {LoginState::resetPassword, "reset"},
                                                         {LoginState::registerView, "register"}};
    for (const auto& [state, name] : states) {
        switch (state) {
        case LoginState::accountLogin: card->switchToAccountLogin(); break;
        case LoginState::phoneLogin: card->switchToPhoneLogin(); break;
        case LoginState::resetPassword: card->switchToResetPassword(); break;
        case LoginState::registerView: card->switchToRegisterView(); break;
        }
        // Lets the event loop run once after the switch, so that pending layout and paint work is
        // handled before the picture is taken.
        QTest::qWait(1);
        const QImage img = testkit::grabSnapshot(card, base + QString::fromLatin1(name));
        // Adds the state's name to the failure messages of this pass, since the same checks run
        // for all four forms.
        SCOPED_TRACE(name);
        EXPECT_EQ(img.size() / img.devicePixelRatio(), size);
        QWidget* form = card->currentForm();
        // Translates the form's rectangle into the card's coordinates, which are the ones the
        // picture uses.
        const QRect formArea = testkit::areaOf(card, form);
        EXPECT_TRUE(testkit::hasGround(img, SkinMgr::popUpColor(), formArea));
        EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(card, form->findChild<QWidget*>(QStringLiteral("greeting")))));
        QWidget* submit = form->findChild<QWidget*>(QStringLiteral("submit"));
        // Fatal, because the lines below dereference the button.
        ASSERT_TRUE(submit);
        EXPECT_EQ(submit->height(), 45);
        // The button spans the form apart from 48 pixels of margin in total, whatever the width of
        // the form is.
        EXPECT_EQ(submit->width(), form->width() - 48) << "full width";
        EXPECT_TRUE(card->rect().contains(testkit::areaOf(card, submit))) << "nothing cut at the bottom";
        EXPECT_GT(testkit::pixelsNear(img, SkinMgr::primary(), 8, testkit::areaOf(card, submit)), 1000);
        // Not every form has to show an agreement text, so its checks run only where one is found.
        if (auto* agreement = form->findChild<QWidget*>(QStringLiteral("agreementText"))) {
            EXPECT_TRUE(card->rect().contains(testkit::areaOf(card, agreement)));
            EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(card, agreement)));
        }
        EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(card, card->findChild<QWidget*>(QStringLiteral("webAuthCaption")))));
    }
    card->switchToAccountLogin();
    QTest::qWait(1);
    const QImage whole = testkit::grabSnapshot(&window, base + QStringLiteral("window"));
    EXPECT_FALSE(whole.isNull());
}

INSTANTIATE_TEST_SUITE_P(Cards, CardSnapshots,
                         ::testing::Values(CardSkinRow{"light", 0, false}, CardSkinRow{"dark", 1, false},
                                           CardSkinRow{"light", 0, true}, CardSkinRow{"dark", 1, true}),
                         [](const auto& info) {
                             // The mode goes into the name because two rows are called "light" and
                             // two "dark", and gtest needs unique names within an instantiation.
                             // The results are names like Wide_light and Compact_light.
                             return std::string(info.param.mini ? "Compact_" : "Wide_") + info.param.name;
                         });

// The web-authorisation dialog with a faked browser and a short wait.
class WebAuthDialog : public LoginShells {
protected:
    // Short enough for a test to sit through, and used again below to scale how long a test waits
    // for the dialog to end.
    static constexpr int kWaitMs = 600;
    QList<QUrl> launched;
    // The fake launcher reads this on each call, so a test can change it while a dialog is open
    // and the next attempt sees the new value.
    bool canOpen = true;
    accounttest::FakeService service;

    void SetUp() override
    {
        // The base comes first because it installs the screens and shows the window that the
        // dialog needs. The launcher's functions capture this fixture, so TearDown has to remove
        // them before it goes.
        LoginShells::SetUp();
        LoginDialogChild::setTimeoutForTests(kWaitMs);
        LoginManager::setUrlLauncher({[this](const QUrl&) { return canOpen; }, [this](const QUrl& u) {
                                          launched << u;
                                          return true;
                                      }});
    }
    void TearDown() override
    {
        // A started sign-in can outlive its dialog, as a test below shows, so it is dropped here
        // to keep its pending state out of the next test. The base teardown runs last, after the
        // launcher and the timeout are reset.
        LoginManager::forgetWebSignIn();
        LoginManager::setUrlLauncher({});
        LoginDialogChild::setTimeoutForTests(0);
        LoginShells::TearDown();
    }
    // Opens the card and then the dialog over it, as the web-login link would. A timeout set for
    // the test has to be in place before this call.
    LoginDialogChild* openDialog()
    {
        LoginShell* card = openCard();
        card->onWebAuthPressed();
        auto* d = window.findChild<LoginDialogChild*>();
        EXPECT_TRUE(d);
        return d;
    }
};

TEST_F(WebAuthDialog, TheDialogCoversNoFieldOfTheWideCard)
{
    struct Row {
        const char* name;
        // A pointer to the member function that brings up the form, so one loop can walk through
        // forms and window sizes alike.
        void (LoginShell::*go)();
        QSize window;
    };
    const Row rows[] = {
        {"password login", &LoginShell::switchToAccountLogin, {1280, 800}},
        {"SMS login", &LoginShell::switchToPhoneLogin, {1280, 800}},
        {"reset", &LoginShell::switchToResetPassword, {1280, 800}},
        {"register", &LoginShell::switchToRegisterView, {1280, 800}},
        {"password login, narrow window", &LoginShell::switchToAccountLogin, {1000, 700}},
        {"SMS login, narrow window", &LoginShell::switchToPhoneLogin, {1000, 700}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Resized before the card opens, so that card and dialog are placed for this size.
        window.resize(r.window);
        LoginShell* card = openCard();
        ASSERT_TRUE(qobject_cast<LoginPage*>(card));
        (card->*r.go)();
        card->onWebAuthPressed();
        auto* d = window.findChild<LoginDialogChild*>();
        ASSERT_TRUE(d);
        QTRY_VERIFY(d->isVisible());
        // The dialog and the form's fields have different parents, so both are turned into global
        // coordinates before they are compared.
        const QRect box(d->mapToGlobal(QPoint(0, 0)), d->size());
        EXPECT_TRUE(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()).contains(box));
        QList<QWidget*> fields;
        for (auto* e : card->currentForm()->findChildren<QLineEdit*>())
            fields << e;
        if (auto* submit = card->currentForm()->findChild<QWidget*>(QStringLiteral("submit")))
            fields << submit;
        // Without this, a form in which no field was found would pass the loop below without
        // checking anything.
        ASSERT_FALSE(fields.isEmpty());
        for (QWidget* f : fields) {
            if (f->isVisible()) {
                EXPECT_FALSE(box.intersects(QRect(f->mapToGlobal(QPoint(0, 0)), f->size())))
                    << f->metaObject()->className() << " " << qPrintable(f->objectName());
            }
        }
        d->tapClose();
        // The next pass finds its dialog by type, so the old one must be gone first or it could be
        // picked up again.
        QTRY_VERIFY(!window.findChild<LoginDialogChild*>());
    }
}

TEST_F(WebAuthDialog, ASuccessfulCallbackClosesWithTrueAndTheCodeIsExchanged)
{
    LoginDialogChild* d = openDialog();
    QSignalSpy done(d, &LoginDialogChild::finished);
    // The browser is launched with a delay, so the launch is waited for before the callback is
    // simulated.
    QTRY_COMPARE(launched.size(), 1);
    EXPECT_EQ(launched[0], LoginManager::loginUrl());
    EXPECT_TRUE(d->isLoading());
    MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=true&code=sso-7"));
    // Checked without letting the event loop run: the callback finishes the dialog and sends the
    // exchange request before handleProtocol() returns. Removing the dialog does take the loop,
    // hence the wait at the end.
    ASSERT_EQ(done.size(), 1);
    EXPECT_TRUE(done[0][0].toBool());
    ASSERT_EQ(service.sent.size(), 1);
    EXPECT_TRUE(service.sent[0].url.endsWith(QStringLiteral("/sso_rpl_token")));
    EXPECT_EQ(service.sent[0].params["code"], "sso-7");
    QTRY_VERIFY(!window.findChild<LoginDialogChild*>());
}

TEST_F(WebAuthDialog, AFailedCallbackOrBrowserShowsTheErrorAndRetry)
{
    LoginDialogChild* d = openDialog();
    QTRY_COMPARE(launched.size(), 1);
    // A callback that reports failure carries a code too, but the dialog stays open with an error
    // and a retry button and does not finish.
    MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=false&code=sso-8"));
    EXPECT_FALSE(d->isLoading());
    EXPECT_EQ(d->errorText(), QStringLiteral("登录失败，请重试"));
    EXPECT_FALSE(d->result());
    EXPECT_TRUE(d->findChild<QWidget*>(QStringLiteral("retry"))->isVisible());

    // From here the launcher reports that the address cannot be opened, so the retry fails inside
    // the application and gives a different text that includes the address.
    canOpen = false;
    d->tapRetry();
    ASSERT_TRUE(d->errorText());
    EXPECT_TRUE(d->errorText()->startsWith(QStringLiteral("登录异常：")));
    EXPECT_TRUE(d->errorText()->contains(LoginManager::loginUrl().toString())) << "the reason";
}

TEST_F(WebAuthDialog, RetryDoesNotRestartTheWait)
{
    // A longer wait than the others: a loaded machine must not end it before the retry.
    constexpr int waitMs = 3000;
    // Replaces the 600 ms from SetUp and has to come before openDialog() to apply to this dialog.
    LoginDialogChild::setTimeoutForTests(waitMs);
    QPointer<LoginDialogChild> d = openDialog();
    ASSERT_TRUE(d);
    QSignalSpy done(d.data(), &LoginDialogChild::finished);
    QTRY_COMPARE(launched.size(), 1);
    // Waits until less than two thirds of the time is left, here under 2000 of 3000 ms. That
    // leaves a clear gap between a wait that goes on and one started afresh.
    QTRY_VERIFY_WITH_TIMEOUT(!d || d->timeoutRemainingMs() < waitMs * 2 / 3, waitMs);
    ASSERT_TRUE(d) << "the wait ended before the retry";
    d->tapRetry();
    EXPECT_EQ(launched.size(), 2) << "a second browser login";
    if (d) {
        // Had the retry restarted the wait, close to 3000 ms would remain, well above the 2000 ms
        // limit.
        EXPECT_LT(d->timeoutRemainingMs(), waitMs * 2 / 3) << "a restarted wait would have most of it left";
    }
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, waitMs * 2);
    EXPECT_FALSE(done[0][0].toBool());
    // The dialog takes its callback registration away when the wait ends, so no handler is left
    // pointing to it.
    EXPECT_FALSE(MyProtocolHandler::hasLoginCallback());
}

// Typing an account in the browser takes longer than the card waits: the code of a sign-in
// this app started still signs in after the card has gone, once; the card's end says so.
TEST_F(WebAuthDialog, ACallbackAfterTheCardHasGoneStillSignsInOnce)
{
    struct Row {
        const char* name;
        bool byTimeout;
    };
    const Row rows[] = {{"the wait ran out", true}, {"the card was closed", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Requests, toasts and the signed-in user are carried over from the previous pass, so they
        // are cleared before the second case starts.
        service.sent.clear();
        toasts.clear();
        users.clearnUserInfo();
        QPointer<LoginDialogChild> d = openDialog();
        ASSERT_TRUE(d);
        QSignalSpy done(d.data(), &LoginDialogChild::finished);
        QTRY_VERIFY(!launched.isEmpty());
        // Emptied once the launch has been seen, so the next pass waits for its own launch and not
        // for this one.
        launched.clear();
        // The timeout case does nothing here and lets the wait of 600 ms run out. The spy below
        // allows 2400 ms for it.
        if (!r.byTimeout)
            d->tapClose();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWaitMs * 4);
        EXPECT_FALSE(done[0][0].toBool());
        EXPECT_EQ(toasts.contains(LoginDialogChild::kStillPendingText), r.byTimeout) << "the wait's end says what goes on";
        QTRY_VERIFY(!window.findChild<LoginDialogChild*>());

        // Answers in the order they are used: the code exchange gives the token, then the user
        // record arrives with a null token. The null must not replace the token just received,
        // which is why "late-token" is expected below.
        service.replies << accounttest::ok(accounttest::js(R"({"token":"late-token"})"))
                        << accounttest::ok(accounttest::user(R"({"token":null})"));
        MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=true&code=sso-9"));
        // At least one, because the request for the user record may follow the exchange at any
        // moment.
        ASSERT_GE(service.sent.size(), 1);
        EXPECT_TRUE(service.sent[0].url.endsWith(QStringLiteral("/sso_rpl_token")));
        EXPECT_EQ(service.sent[0].params["code"], "sso-9");
        QTRY_VERIFY(users.hasUser());
        EXPECT_EQ(users.token(), QStringLiteral("late-token"));
        QTRY_VERIFY2(!shownCard<LoginShell>(), "the login card goes with the sign-in");

        const auto sent = service.sent.size();
        // The first callback used up the started sign-in, so a second one with a new code must not
        // send a request.
        MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=true&code=sso-10"));
        EXPECT_EQ(service.sent.size(), sent) << "one code per started sign-in";
    }
}

TEST_F(WebAuthDialog, ACallbackForNoStartedSignInIsIgnored)
{
    // Puts the application in the state where no sign-in was started, so a well-formed callback
    // with a code has nothing to belong to.
    LoginManager::forgetWebSignIn();
    MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=true&code=sso-11"));
    EXPECT_TRUE(service.sent.isEmpty());
    canOpen = false; // a browser that never opened started nothing
    QPointer<LoginDialogChild> d = openDialog();
    // The error text shows that the launch attempt has been made and refused, so the callback
    // below arrives after a failed start and not before it.
    QTRY_VERIFY(d && d->errorText());
    d->tapClose();
    MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=true&code=sso-12"));
    EXPECT_TRUE(service.sent.isEmpty());
}

TEST_F(WebAuthDialog, TheCloseIconEndsWithFalse)
{
    LoginDialogChild* d = openDialog();
    QSignalSpy done(d, &LoginDialogChild::finished);
    d->tapClose();
    // Closing emits the signal before tapClose() returns, so no wait is needed here, while the
    // deletion below is waited for.
    ASSERT_EQ(done.size(), 1);
    EXPECT_FALSE(done[0][0].toBool());
    QTRY_VERIFY(!window.findChild<LoginDialogChild*>());
    EXPECT_TRUE(shownCard<LoginPage>()) << "the card behind stays";
}

// The parameter is the skin index, with 0 for light and 1 for dark.
class DialogSnapshots : public WebAuthDialog, public ::testing::WithParamInterface<int> {};

TEST_P(DialogSnapshots, LoadingAndFailed)
{
    SkinMgr::setSkinIndex(GetParam());
    const QString skin = GetParam() ? QStringLiteral("dark") : QStringLiteral("light");
    LoginDialogChild* d = openDialog();
    QTRY_COMPARE(launched.size(), 1);
    // The dialog's content sits inside a parent that draws the card around it, so the parent is
    // what gets photographed.
    auto* dialogCard = d->parentWidget();
    const QImage loading = testkit::grabSnapshot(dialogCard, QStringLiteral("login_webauth_loading_") + skin);
    EXPECT_EQ(d->size(), QSize(270, 124));
    // Either of two skin colours is accepted as the card's ground.
    EXPECT_TRUE(testkit::hasGround(loading, SkinMgr::surface()) || testkit::hasGround(loading, SkinMgr::popUpColor()));
    EXPECT_TRUE(testkit::readsOn(loading, testkit::areaOf(dialogCard, d)));
    MyProtocolHandler::handleProtocol(QStringLiteral("quviodesktop://login-callback?success=false&code=x"));
    // The failed state is built on the loop: wait for it rather than for a fixed time.
    QWidget* error = nullptr;
    // The pointer is assigned inside the condition, so each poll looks the label up again, and
    // after the wait it is ready for the checks below.
    QTRY_VERIFY((error = d->findChild<QWidget*>(QStringLiteral("errorText"))) && error->isVisible()
                && d->findChild<QWidget*>(QStringLiteral("retry")));
    const QImage failed = testkit::grabSnapshot(dialogCard, QStringLiteral("login_webauth_failed_") + skin);
    EXPECT_TRUE(testkit::readsOn(failed, testkit::areaOf(dialogCard, error)));
    EXPECT_GT(testkit::pixelsNear(failed, SkinMgr::primary(), 8, testkit::areaOf(dialogCard, d->findChild<QWidget*>(QStringLiteral("retry")))), 200);
}

INSTANTIATE_TEST_SUITE_P(Skins, DialogSnapshots, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param ? "dark" : "light"); });

} // namespace
