// The four forms against quvio-sim in process, as a user fills them; the agreement links.
#include "logintestutil.h"

#include "app/account/login/agreementtextwidget.h"
#include "app/account/login/loginforms.h"
#include "app/account/login/loginpage.h"
#include "app/account/openwebviewmag.h"
#include "sim/accountservice.h"
#include "sim/simserver.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/controls/phonehistory.h"
#include "uikit/controls/phoneinputfield.h"
#include "uikit/controls/verificationcodeinputfield.h"

#include <QLineEdit>

using namespace app;
using accounttest::js;

namespace {

class LoginFormsSim : public logintest::LoginFixture {
protected:
    sim::SimServer server;
    // A reference into server, so it has to be declared after it.
    sim::AccountService& accounts = server.accounts();
    // Name and earlier value of each variable that SetUp overwrites, kept for TearDown.
    std::vector<std::pair<QByteArray, QByteArray>> savedEnv;

    void SetUp() override
    {
        // The server has to be running before its ports are written to the environment below.
        ASSERT_TRUE(server.start());
        sim::SimAccount a;
        a.mobile = QStringLiteral("13800000001");
        a.password = QStringLiteral("sim-pass-1");
        a.smsCode = QStringLiteral("111111");
        a.user = js(R"({"nick":"模拟用户","vip_level":0})");
        accounts.addAccount(a);
        // Each line has the form NAME=value. The name is the part before the first equals sign and
        // the value is everything after it, so a value may contain further equals signs: A=b=c
        // gives A and b=c.
        for (const QString& line : (server.portsFileText() + sim::AccountService::portsFileLines(server.httpBase()))
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QByteArray name = line.section(QLatin1Char('='), 0, 0).toUtf8();
            savedEnv.emplace_back(name, qgetenv(name.constData()));
            qputenv(name.constData(), line.section(QLatin1Char('='), 1).toUtf8());
        }
        // Runs last, so that whatever the base fixture sets up already finds the simulator's
        // addresses in the environment.
        LoginFixture::SetUp();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the base fixture is taken down while the simulator's addresses
        // are still in place.
        LoginFixture::TearDown();
        for (const auto& [name, value] : savedEnv) {
            // qgetenv returns an empty value for a variable that was not set, so an empty one is
            // removed rather than set to nothing.
            if (value.isEmpty())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }

    // Opens the login card by the application's own route and waits until the shell can be found
    // inside the general overlay. The condition assigns card as it tests it. After two seconds
    // without one, a failure is recorded and null is returned.
    LoginShell* openCard()
    {
        UserInfoMag::showLoginPage(&window);
        LoginShell* card = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return ModalOverlay::general() && (card = ModalOverlay::general()->findChild<LoginShell*>()); }, 2000));
        return card;
    }
    // Replaces the text instead of adding to it. Sending key by key takes the path of real typing,
    // so the field's own input handling applies, which setText could bypass.
    static void type(QLineEdit* e, const QString& text)
    {
        e->clear();
        QTest::keyClicks(e, text);
    }
    // The forms' own events, without the card's switches.
    static QList<ordered_json> formEvents()
    {
        // Leaves out the events recorded for changing the form, so that tests which switch forms
        // can count the form's own events alone.
        QList<ordered_json> out;
        for (const auto& e : loginEvents())
            if (e["mn"] != "登录方式")
                out << e;
        return out;
    }
    static void press(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
};

TEST_F(LoginFormsSim, PasswordLogin)
{
    LoginShell* card = openCard();
    // The card opens on the password form, so this test needs no switch.
    auto* form = qobject_cast<AccountLogin*>(card->currentForm());
    ASSERT_TRUE(form);
    press(form->submitButton());
    QTest::qWait(50);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("请输入手机号!")}) << "the phone is tested first";

    toasts.clear();
    type(form->phoneField()->lineEdit(), QStringLiteral("13800000001"));
    type(form->passwordRow()->lineEdit(), QStringLiteral("wrong"));
    // Pressed twice without waiting for the first answer: the second press must neither be
    // swallowed nor replace the first.
    press(form->submitButton());
    press(form->submitButton());
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, 10000);
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("账号或密码错误"), QStringLiteral("账号或密码错误")})) << "two presses, two requests";
    EXPECT_EQ(form->phoneField()->lineEdit()->text(), QStringLiteral("13800000001")) << "the fields stay";
    EXPECT_EQ(form->passwordRow()->lineEdit()->text(), QStringLiteral("wrong"));
    // One press with empty fields plus two with the wrong password. No form was switched, so the
    // unfiltered list holds nothing else.
    ASSERT_EQ(loginEvents().size(), 3) << "every press is recorded, the empty one too";
    EXPECT_EQ(loginEvents()[0]["mn"], "账号密码登录");
    EXPECT_EQ(loginEvents()[0]["opo"], "提交");

    // The eye: shown, hidden again, the text kept.
    QLineEdit* pw = form->passwordRow()->lineEdit();
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    press(form->passwordRow()->eye());
    EXPECT_EQ(pw->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(form->passwordRow()->eyeAsset().endsWith(QStringLiteral("open_eye.svg")));
    press(form->passwordRow()->eye());
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    EXPECT_EQ(pw->text(), QStringLiteral("wrong"));

    // Cleared so that the comparison after the login sees only the new message; the two refusals
    // would otherwise still be in the list.
    toasts.clear();
    type(pw, QStringLiteral("sim-pass-1"));
    press(form->submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(users.hasUser(), 10000);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("登录成功!")});
    QTRY_VERIFY(!ModalOverlay::general());
    // A successful login puts the number at the front of the stored history. value(0) yields an
    // empty string if nothing was stored, so the check fails instead of reading past the end.
    EXPECT_EQ(PhoneHistory::load().value_or(QStringList{}).value(0), QStringLiteral("13800000001"));
}

TEST_F(LoginFormsSim, SmsCodeRoad)
{
    LoginShell* card = openCard();
    card->switchToPhoneLogin();
    auto* form = qobject_cast<PhoneLogin*>(card->currentForm());
    ASSERT_TRUE(form);
    VerificationCodeInputField* code = form->codeField();

    // Without a number the press is refused at once: no captcha opens, no countdown starts and the
    // button keeps its label.
    code->pressGetCode();
    QTest::qWait(20);
    EXPECT_FALSE(ModalOverlay::verify());
    EXPECT_EQ(code->secondsLeft(), 0);
    EXPECT_EQ(code->buttonLabel(), QStringLiteral("获取验证码"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("请输入手机号!")});

    toasts.clear();
    type(form->phoneField()->lineEdit(), QStringLiteral("13800000001"));
    code->pressGetCode();
    QTRY_VERIFY(ModalOverlay::verify());
    EXPECT_EQ(code->buttonLabel(), QStringLiteral("60 秒后重试")) << "the countdown starts before the captcha";
    ASSERT_EQ(pages.made, 1);
    EXPECT_TRUE(pages.url.endsWith(QStringLiteral("/quvioclient/config/index.html?port=0")));
    const auto events = formEvents();
    // The refused press with no number is the first event and the accepted one the second, so
    // index 1 belongs to the press that opened the captcha.
    ASSERT_EQ(events.size(), 2) << "each press, before the number is checked";
    EXPECT_EQ(events[1]["mn"], "短信验证码登录");
    EXPECT_EQ(events[1]["opo"], "获取验证码");

    // The number changes after the captcha opened; the SMS goes to the one taken then.
    type(form->phoneField()->lineEdit(), QStringLiteral("13900000000"));
    // A ticket the simulator did not hand out is refused.
    pages.post(js(R"({"ret":0,"ticket":"made-up","randstr":"r"})"));
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 10000);
    EXPECT_EQ(toasts[0], QStringLiteral("验证失败"));
    EXPECT_TRUE(accounts.smsRequests.isEmpty());

    // Pending target used up by that answer: ask again after re-opening the captcha.
    ASSERT_TRUE(requests.openCefUrl(QStringLiteral("13800000001"), form->regionCode()));
    // Changes the field once more after the captcha is open. If the form were read when the
    // captcha passes, the SMS would go to the number ending in 0 and the check on smsRequests
    // would fail.
    type(form->phoneField()->lineEdit(), QStringLiteral("13900000000"));
    toasts.clear();
    // Has the simulator issue a ticket and randstr that it will accept later, unlike the made-up
    // pair above.
    const auto pass = accounts.issueCaptcha();
    pages.post(ordered_json{{"ret", 0}, {"ticket", pass.ticket.toStdString()}, {"randstr", pass.randstr.toStdString()}});
    QTRY_COMPARE_WITH_TIMEOUT(accounts.smsRequests.size(), 1, 10000);
    EXPECT_EQ(accounts.smsRequests[0].mobile, QStringLiteral("13800000001"));
    EXPECT_EQ(accounts.smsRequests[0].countryCode, QStringLiteral("CN"));
    EXPECT_EQ(accounts.smsRequests[0].ticket, pass.ticket);
    QTRY_COMPARE(toasts, QStringList{QStringLiteral("已发送!")});
    QTRY_VERIFY(!ModalOverlay::verify());

    toasts.clear();
    // The field still holds the other number; the account and its code 111111 belong to this one.
    type(form->phoneField()->lineEdit(), QStringLiteral("13800000001"));
    type(code->lineEdit(), QStringLiteral("111111"));
    press(form->submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(users.hasUser(), 10000);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("登录成功!")});
    QTRY_VERIFY(!ModalOverlay::general());
}

TEST_F(LoginFormsSim, ClosingTheCaptchaSendsNothingAndTheCountdownRunsOn)
{
    LoginShell* card = openCard();
    card->switchToPhoneLogin();
    auto* form = qobject_cast<PhoneLogin*>(card->currentForm());
    // Slow enough ticks that a busy machine still sees the countdown running, not ended.
    form->codeField()->setTickIntervalMs(200);
    type(form->phoneField()->lineEdit(), QStringLiteral("13800000001"));
    form->codeField()->pressGetCode();
    QTRY_VERIFY(ModalOverlay::verify());
    // Found by its object name, so the button has to keep the name overlayClose.
    QWidget* close = ModalOverlay::verify()->findChild<QWidget*>(QStringLiteral("overlayClose"));
    ASSERT_TRUE(close);
    press(close);
    QTRY_VERIFY(!ModalOverlay::verify());
    EXPECT_TRUE(ModalOverlay::general()) << "the card stays";
    // At 200 ms a tick, the 5000 ms limit holds 25 ticks, fewer than the 60 the countdown starts
    // from. The wait therefore sees it move well before it could reach zero.
    QTRY_VERIFY_WITH_TIMEOUT(form->codeField()->secondsLeft() < 60, 5000);
    EXPECT_GT(form->codeField()->secondsLeft(), 0);
    EXPECT_TRUE(accounts.smsRequests.isEmpty());
}

TEST_F(LoginFormsSim, Registration)
{
    LoginShell* card = openCard();
    card->switchToRegisterView();
    auto* form = qobject_cast<RegisterView*>(card->currentForm());
    ASSERT_TRUE(form);
    type(form->phoneField()->lineEdit(), QStringLiteral("13700000007"));
    // The number is filled in but code and password are not, and only the missing code is
    // reported: the fields are checked in turn and the first gap ends the check.
    press(form->submitButton());
    QTest::qWait(20);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("请输入验证码!")});

    // An existing number.
    toasts.clear();
    // This number belongs to the account added in SetUp, so the form's own checks pass and the
    // refusal comes from the simulator.
    type(form->phoneField()->lineEdit(), QStringLiteral("13800000001"));
    type(form->codeField()->lineEdit(), QStringLiteral("111111"));
    type(form->passwordRow()->lineEdit(), QStringLiteral("new-pass"));
    press(form->submitButton());
    QTRY_COMPARE_WITH_TIMEOUT(toasts, QStringList{QStringLiteral("手机号已注册")}, 10000);
    EXPECT_TRUE(ModalOverlay::general());

    toasts.clear();
    // Only the number is typed again. The code and password stay from the refused attempt, so this
    // also shows that a refusal does not clear the form.
    type(form->phoneField()->lineEdit(), QStringLiteral("13700000007"));
    press(form->submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(users.hasUser(), 10000);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("注册成功!")});
    QTRY_VERIFY(!ModalOverlay::general());
    EXPECT_TRUE(formEvents().isEmpty()) << "the registration records no usage events";
}

TEST_F(LoginFormsSim, AResetWhileSignedInSignsOut)
{
    // Signs in directly through the request object, because the login form itself is not under
    // test here.
    requests.requestLogin(QStringLiteral("13800000001"), QStringLiteral("sim-pass-1"), QStringLiteral("CN"));
    QTRY_VERIFY_WITH_TIMEOUT(users.hasUser(), 10000);
    // Taken after the login, which may itself add the number, so that the later comparison shows
    // what the reset alone did.
    const QStringList history = PhoneHistory::load().value_or(QStringList{});
    toasts.clear();
    LoginShell* card = openCard();
    card->switchToResetPassword();
    auto* form = qobject_cast<ResetPwd*>(card->currentForm());
    ASSERT_TRUE(form);
    // The reset form shows no agreement text, since no account is created there.
    EXPECT_FALSE(form->findChild<AgreementTextWidget*>());
    type(form->phoneField()->lineEdit(), QStringLiteral("13800000001"));
    type(form->codeField()->lineEdit(), QStringLiteral("111111"));
    type(form->passwordRow()->lineEdit(), QStringLiteral("sim-pass-new"));
    press(form->submitButton());
    // Success shows as the user disappearing: after a password change the old session is dropped
    // and the user has to log in again.
    QTRY_VERIFY_WITH_TIMEOUT(!users.hasUser(), 10000);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("修改密码成功!")});
    QTRY_VERIFY(!ModalOverlay::general());
    EXPECT_EQ(PhoneHistory::load().value_or(QStringList{}), history);
    EXPECT_TRUE(formEvents().isEmpty());
}

TEST_F(LoginFormsSim, CountryListFailureAndCountsThroughTheControlRoute)
{
    // Starts with one default entry, so an empty list after the first failure can only have come
    // from the callback.
    QList<CountryCode> got{CountryCode{}};
    bool answered = false;
    const QString route = QString::fromLatin1(sim::AccountService::kCountryRoute);
    for (const char* mode : {"500", "not_array"}) {
        // Arms a single failure for the next call on this route, so the request after the loop is
        // answered normally. The two modes cover an HTTP error and a reply that arrives but is not
        // a list.
        server.routes().failNext(route, 1, *sim::AccountService::countryFailure(QString::fromLatin1(mode)));
        answered = false;
        // Uses the shared service. The loop works only because a failed load is not cached;
        // otherwise the second round would never reach the server.
        CountryCodeService::instance().getCountryCodes(&window, [&](const QList<CountryCode>& l) {
            got = l;
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        EXPECT_TRUE(got.isEmpty());
    }
    answered = false;
    CountryCodeService::instance().getCountryCodes(&window, [&](const QList<CountryCode>& l) {
        got = l;
        answered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
    EXPECT_EQ(got.size(), 10);
    EXPECT_EQ(got[0], (CountryCode{QStringLiteral("中国"), QStringLiteral("CN"), QStringLiteral("+86")}));
    // Two failed calls and one good one; the route counts the failed ones as well.
    EXPECT_EQ(server.routes().calls(route).size(), 3);
}

// The captcha slot over the card, as the stand-in page shows it.
TEST_F(LoginFormsSim, CaptchaSlotSnapshot)
{
    for (int skin : {0, 1}) {
        // Set before the card is opened, so that the card and the captcha slot are both built
        // under this skin.
        SkinMgr::setSkinIndex(skin);
        LoginShell* card = openCard();
        card->switchToPhoneLogin();
        auto* form = qobject_cast<PhoneLogin*>(card->currentForm());
        type(form->phoneField()->lineEdit(), QStringLiteral("13800000001"));
        form->codeField()->pressGetCode();
        QTRY_VERIFY(ModalOverlay::verify());
        QTest::qWait(1);
        const QImage img = testkit::grabSnapshot(&window, QStringLiteral("login_captcha_slot_%1").arg(skin ? "dark" : "light"));
        QWidget* page = ModalOverlay::verify()->findChild<QWidget*>(QStringLiteral("verifyStandIn"));
        ASSERT_TRUE(page);
        const QRect panel = testkit::areaOf(&window, page->parentWidget());
        EXPECT_EQ(panel.size(), QSize(480, 520));
        EXPECT_TRUE(testkit::hasGround(img, SkinMgr::popUpColor(), panel));
        // Closes the captcha and the card, so that the next round opens a new card under the other
        // skin.
        ModalOverlay::hideAll();
    }
}

class AgreementLinks : public logintest::LoginFixture {
protected:
    QList<std::pair<QString, QString>> opened; // title, url
    QList<ordered_json> usage;
    void SetUp() override
    {
        LoginFixture::SetUp();
        // Catches the title and address that would otherwise open a window, so the test can
        // compare them.
        OpenWebViewMag::instance().setMiniWindowOpener([this](const QString& t, const QString& u) { opened << std::pair{t, u}; });
        // Only the fourth argument is kept. It must be JSON text, because it is parsed here and
        // its id is compared later.
        OpenWebViewMag::instance().setUsageRecorder(
            [this](const QString&, const QString&, const QString&, const QString& opp) { usage << ordered_json::parse(opp.toStdString()); });
    }
    void TearDown() override
    {
        // Both hooks capture this fixture and live in a shared instance, so they are emptied
        // before it is destroyed.
        OpenWebViewMag::instance().setMiniWindowOpener({});
        OpenWebViewMag::instance().setUsageRecorder({});
        LoginFixture::TearDown();
    }
};

TEST_F(AgreementLinks, OnlyTheTwoNamesOpenTheirDocuments)
{
    auto* text = new AgreementTextWidget(&window);
    // The height is computed for the same width of 400 that is set, so the whole text fits however
    // it wraps.
    text->setGeometry(10, 10, 400, text->heightForWidth(400));
    text->show();
    EXPECT_EQ(text->plainText(), QStringLiteral("注册即代表您已阅读并同意  《用户协议》  和  《隐私政策》"));
    // A point six pixels from the left edge falls on the opening words, well before the first
    // link.
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(6, text->height() / 2));
    EXPECT_TRUE(opened.isEmpty()) << "the plain words do nothing";

    const QString page = AccountHosts::url(AccountHost::Web, QStringLiteral("/privacy/index.html"));
    // Links are looked up by key, and clicking the centre of the returned rectangle keeps the test
    // independent of font and wrapping.
    QTest::mouseClick(text, Qt::LeftButton, {}, text->linkRect(QStringLiteral("agreement")).center());
    QTest::mouseClick(text, Qt::LeftButton, {}, text->linkRect(QStringLiteral("privacy")).center());
    ASSERT_EQ(opened.size(), 2);
    // Both links lead to the same page and differ only in the part after the hash sign. The window
    // title is separate from the link text: the second link reads 隐私政策 but opens under the title
    // 用户隐私.
    EXPECT_EQ(opened[0], (std::pair{QStringLiteral("用户协议"), page + QStringLiteral("#/quvio_desktop/agreement")}));
    EXPECT_EQ(opened[1], (std::pair{QStringLiteral("用户隐私"), page + QStringLiteral("#/quvio_desktop/privacy")}));
    ASSERT_EQ(usage.size(), 2);
    EXPECT_EQ(usage[0]["id"], "agreement");
    EXPECT_EQ(usage[1]["id"], "privacy");

    // A press on a link released on the plain words opens nothing.
    QTest::mousePress(text, Qt::LeftButton, {}, text->linkRect(QStringLiteral("agreement")).center());
    // A link opens only if press and release both fall on it, so the count stays at the two
    // documents opened before.
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(6, text->height() / 2));
    EXPECT_EQ(opened.size(), 2);
}

} // namespace
