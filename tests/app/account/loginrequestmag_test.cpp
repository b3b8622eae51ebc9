/*
 * Drives the account requests against a fake transport and checks what is sent, which toasts
 * appear and what becomes of the signed-in user. A test queues replies, calls a request and then
 * runs the event loop, because the fake records a request at once but delivers its answer later.
 * The user object is shared with the request manager, so the effect of a reply is read from there.
 * Toasts are recorded with a prefix for their kind, which lets a test tell errors from
 * information.
 */
#include "accounttestutil.h"

#include "app/account/accountnotify.h"
#include "app/account/loginrequestmag.h"
#include "app/account/userinfomag.h"
#include "corekit/logutils.h"
#include "corekit/toastsink.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTimer>
#include <gtest/gtest.h>

using namespace app;
using accounttest::js;
using accounttest::user;

namespace {
// Records every request and answers from a queue (nothing = transport failure).
class FakeService {
public:
    QList<AccountRequest> sent;
    QList<std::optional<ordered_json>> replies;

    FakeService()
    {
        // The transport is global and the function captures this object, so the fake must stay
        // alive as long as requests can be made. Its destructor takes the function out again.
        AccountHttp::setTransport([this](const AccountRequest& r, QObject* ctx, AccountReply done) {
            sent << r;
            // With nothing queued the answer is empty, the same as a failed transport, so a test
            // interested only in the sent request needs no reply.
            std::optional<ordered_json> reply = replies.isEmpty() ? std::nullopt : replies.takeFirst();
            // The zero timer delivers the answer on a later turn of the loop, never inside the
            // call that sent it. With ctx as its context object, the answer is dropped if ctx is
            // destroyed first.
            QTimer::singleShot(0, ctx, [done = std::move(done), reply] { done(reply); });
        });
    }
    ~FakeService() { AccountHttp::setTransport({}); }
};

class LoginRequestTest : public ::testing::Test {
protected:
    accounttest::StoreFixture store;
    FakeService service;
    UserInfoMag users;
    // Holds a pointer to users, so it is declared after it: members are destroyed in reverse order
    // and the user object outlives the manager.
    LoginRequestMag mag{&users};
    QStringList toasts;

    void SetUp() override
    {
        corekit::ToastSink::install([this](corekit::ToastKind k, const QString& t) {
            // An error such as "x" is kept as "E:x", and a toast of any other kind as "I:x".
            toasts << (k == corekit::ToastKind::Error ? QStringLiteral("E:") : QStringLiteral("I:")) + t;
        });
    }
    void TearDown() override { corekit::ToastSink::install({}); }

    // Runs the loop twice, so work that is queued while the first answer is handled gets a turn as
    // well.
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
    // Wraps data in the reply form of a successful call, with status 200.
    static ordered_json ok(const ordered_json& data) { return ordered_json{{"status", 200}, {"message", "ok"}, {"data", data}}; }
};
} // namespace

TEST_F(LoginRequestTest, FormChecksShowExactlyOneToastAndSendNothing)
{
    struct Row { std::function<void(LoginRequestMag&)> call; const char* toast; };
    // The rows also fix the order of the checks. A password reset with everything empty complains
    // about the phone number alone, and a registration lacking both code and password complains
    // about the code first.
    const Row rows[] = {
        {[](auto& m) { m.requestLogin({}, {}, QStringLiteral("86")); }, "E:请输入手机号!"},
        {[](auto& m) { m.requestLogin(QStringLiteral("138"), {}, QStringLiteral("86")); }, "E:请输入密码"},
        {[](auto& m) { m.requestPhoneSmsLogin(QStringLiteral("138"), QStringLiteral("86"), {}); }, "E:请输入验证码!"},
        {[](auto& m) { m.requestPhoneRegister(QStringLiteral("138"), QStringLiteral("86"), {}, {}); }, "E:请输入验证码!"},
        {[](auto& m) { m.requestPhoneRegister(QStringLiteral("138"), QStringLiteral("86"), QStringLiteral("1"), {}); }, "E:请输入密码!"},
        {[](auto& m) { m.requestForgetPassword({}, QStringLiteral("86"), {}, {}); }, "E:请输入手机号!"},
        {[](auto& m) { m.requestForgetPassword(QStringLiteral("1"), QStringLiteral("86"), QStringLiteral("2"), {}); }, "E:请输入密码!"},
    };
    for (const Row& r : rows) {
        toasts.clear();
        r.call(mag);
        EXPECT_EQ(toasts, QStringList{QString::fromUtf8(r.toast)});
    }
    EXPECT_TRUE(service.sent.isEmpty());
    // No user is signed in, so there is no token to ask with, and the request must stop before it
    // reaches the transport.
    mag.requestUserInfo();
    EXPECT_TRUE(service.sent.isEmpty()) << "no token, no user-info request";
}

TEST_F(LoginRequestTest, EveryPasswordTravelsAsItsMd5)
{
    // The letters outside ASCII make the encoding count: the digest is taken over the UTF-8 bytes,
    // and another encoding would give a different value.
    const QString pw = QStringLiteral("pässwörd");
    const std::string digest = QCryptographicHash::hash(pw.toUtf8(), QCryptographicHash::Md5).toHex().toStdString();
    mag.requestLogin(QStringLiteral("138"), pw, QStringLiteral("86"));
    mag.requestPhoneRegister(QStringLiteral("138"), QStringLiteral("86"), QStringLiteral("1234"), pw);
    mag.requestForgetPassword(QStringLiteral("138"), QStringLiteral("86"), QStringLiteral("1234"), pw);
    // No settle() is needed, since the fake records a request during the call itself.
    ASSERT_EQ(service.sent.size(), 3);
    for (const auto& r : service.sent) {
        EXPECT_EQ((*r.data)["password"], digest);
        // MD5 gives 16 bytes, which is 32 characters in hexadecimal.
        EXPECT_EQ(digest.size(), 32u);
        EXPECT_EQ(r.method, QStringLiteral("post"));
    }
    EXPECT_TRUE(service.sent[0].url.endsWith(QStringLiteral("/login")));
    EXPECT_EQ((*service.sent[1].data)["app"], "desktop");
    // The digest stands in for the password at the service, so it must not turn up in the pending
    // log text either.
    EXPECT_FALSE(corekit::LogUtils::pendingText().contains(QString::fromStdString(digest)));
}

TEST_F(LoginRequestTest, LoginReplyOutcomes)
{
    int dismissed = 0;
    QObject::connect(&mag, &LoginRequestMag::loginOverlayDismissRequested, [&] { ++dismissed; });

    // A refusal by the service shows the service's own message as the error.
    service.replies << js(R"({"status":1001,"message":"密码错误"})");
    mag.requestLogin(QStringLiteral("138"), QStringLiteral("x"), QStringLiteral("86"));
    settle();
    EXPECT_EQ(toasts, QStringList{QStringLiteral("E:密码错误")});

    toasts.clear();
    // The status is a success but the id is not a number, so the user record is rejected as a
    // whole and nobody is signed in.
    service.replies << ok(js(R"({"id":"not a number"})"));
    mag.requestLogin(QStringLiteral("138"), QStringLiteral("x"), QStringLiteral("86"));
    settle();
    EXPECT_EQ(toasts, QStringList{QStringLiteral("E:") + LoginRequestMag::kMalformedReply});
    EXPECT_FALSE(users.hasUser());

    toasts.clear();
    service.replies << std::nullopt; // transport failure: silent
    mag.requestLogin(QStringLiteral("138"), QStringLiteral("x"), QStringLiteral("86"));
    settle();
    EXPECT_TRUE(toasts.isEmpty());

    service.replies << ok(user());
    mag.requestLogin(QStringLiteral("138"), QStringLiteral("x"), QStringLiteral("86"));
    settle();
    EXPECT_EQ(toasts, QStringList{QStringLiteral("I:登录成功!")});
    EXPECT_TRUE(users.hasUser());
    EXPECT_EQ(users.token(), QStringLiteral("tok-1001"));
    // Four logins were tried and the dismiss signal came once, for the one that succeeded, so a
    // failed login leaves the card open.
    EXPECT_EQ(dismissed, 1);
}

TEST_F(LoginRequestTest, TokenExchangeSendsTheBareCodeThenConfirmsTheUser)
{
    // The user record carries a null token, so the final token check shows that the exchanged one
    // is kept and not overwritten.
    service.replies << ok(js(R"({"token":"exchanged"})")) << ok(user(R"({"token":null})"));
    // The length of 7 counts a space, three letters, two NUL characters and a space. Without it
    // the conversion would stop at the first NUL and the padding would never be tested. What is
    // sent is "abc".
    mag.requestToken(QString::fromUtf8(" abc\0\0 ", 7));
    settle();
    // The second request starts when the first is answered, so the loop is run again for its own
    // answer.
    settle();
    ASSERT_EQ(service.sent.size(), 2);
    EXPECT_EQ(service.sent[0].params["code"], "abc");
    EXPECT_TRUE(service.sent[1].url.endsWith(QStringLiteral("/userinfo")));
    EXPECT_EQ(service.sent[1].params["mloc"], "1");
    // The exchanged token has to be in use already when the user record is requested, because that
    // request carries it as a header.
    EXPECT_TRUE(service.sent[1].headers.contains({QStringLiteral("x-token"), QStringLiteral("exchanged")}));
    EXPECT_EQ(users.token(), QStringLiteral("exchanged"));
    EXPECT_TRUE(users.hasUser());
    EXPECT_FALSE(corekit::LogUtils::pendingText().contains(QStringLiteral("exchanged")));
}

TEST_F(LoginRequestTest, UserInfoRefusalClearsButAMalformedReplyDoesNot)
{
    users.fromJson(user(), {}, false);
    // This is valid JSON but a plain string and not an object, as when a page arrives in place of
    // a reply. It says nothing about the token, so the user stays signed in.
    service.replies << js(R"("<html>")");
    mag.requestUserInfo(false);
    settle();
    EXPECT_TRUE(users.hasUser());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("E:") + LoginRequestMag::kMalformedReply});

    toasts.clear();
    service.replies << ok(user());
    mag.requestUserInfo(false);
    settle();
    EXPECT_TRUE(toasts.isEmpty()) << "the start-up check shows no toast";

    // Here the service itself refuses the token, and so both the user and the token are cleared.
    service.replies << js(R"({"status":401,"message":"token expired"})");
    mag.requestUserInfo(false);
    settle();
    EXPECT_FALSE(users.hasUser());
    EXPECT_TRUE(users.token().isEmpty());
}

TEST_F(LoginRequestTest, LogoutClearsLocallyEvenWhenTheServiceFails)
{
    // Three outcomes: no answer at all, a status of 500 and a success. The local sign-out must be
    // the same for all of them.
    for (std::optional<ordered_json> reply : {std::optional<ordered_json>(), std::optional(js(R"({"status":500})")),
                                              std::optional(js(R"({"status":200})"))}) {
        users.fromJson(user(), {}, false);
        ASSERT_TRUE(users.hasUser());
        toasts.clear();
        service.replies << reply;
        mag.requestLogOut();
        settle();
        EXPECT_FALSE(users.hasUser());
        EXPECT_TRUE(users.token().isEmpty());
        // The confirmation toast depends on the service's answer, although the sign-out does not.
        // The test for an empty reply comes first, so the status is read only when there is one.
        EXPECT_EQ(toasts.contains(QStringLiteral("I:已退出登录！")), reply && (*reply)["status"] == 200);
    }
    for (const auto& r : service.sent) {
        EXPECT_TRUE(r.url.endsWith(QStringLiteral("/logout_w_")));
        for (const auto& h : r.headers)
            EXPECT_NE(h.first, QStringLiteral("x-token")) << "logout goes without the token";
    }
}

TEST_F(LoginRequestTest, SmsCodeAfterCaptcha)
{
    int shown = 0;
    QObject::connect(&mag, &LoginRequestMag::verifyPageRequested, [&](int h) { EXPECT_EQ(h, 520); ++shown; });
    // An empty phone number is refused, and the count of one below shows that this call asked for
    // no captcha page.
    EXPECT_FALSE(mag.openCefUrl({}, QStringLiteral("86")));
    ASSERT_TRUE(mag.openCefUrl(QStringLiteral("13900000000"), QStringLiteral("86")));
    EXPECT_EQ(shown, 1);

    // An empty ticket, a missing randstr and a message of another type must each send nothing.
    // They also leave the stored phone number in place, so a later valid result can still use it.
    mag.handleSocketMessage(js(R"({"type":"verify_result","ticket":"","randstr":"r"})"));
    mag.handleSocketMessage(js(R"({"type":"verify_result","ticket":"t"})"));
    mag.handleSocketMessage(js(R"({"type":"close"})"));
    EXPECT_TRUE(service.sent.isEmpty());
    EXPECT_EQ(mag.pendingPhone(), QStringLiteral("13900000000"));

    toasts.clear();
    service.replies << std::nullopt;
    mag.handleSocketMessage(js(R"({"type":"verify_result","ticket":"t","randstr":"r"})"));
    settle();
    ASSERT_EQ(service.sent.size(), 1);
    // The captcha's "randstr" goes out under the name "randomStr", together with the number and
    // country code kept since openCefUrl().
    EXPECT_EQ(*service.sent[0].data, js(R"({"mobile":"13900000000","country_code":"86","ticket":"t","randomStr":"r"})"));
    EXPECT_TRUE(mag.pendingPhone().isEmpty()) << "a transport failure uses the target up too";
    EXPECT_TRUE(toasts.isEmpty());

    // The earlier request used up the stored number, so a new target has to be set before another
    // code can be requested.
    mag.openCefUrl(QStringLiteral("139"), QStringLiteral("86"));
    service.replies << js(R"({"status":200})");
    mag.requestGetSmsCode(QStringLiteral("t"), QStringLiteral("r"));
    settle();
    EXPECT_EQ(toasts, QStringList{QStringLiteral("I:已发送!")});
}

TEST_F(LoginRequestTest, PasswordChangeSignsOut)
{
    // Signs a user in first, since otherwise the check that nobody is signed in afterwards would
    // prove nothing.
    users.fromJson(user(), {}, false);
    service.replies << js(R"({"status":200})");
    mag.requestForgetPassword(QStringLiteral("138"), QStringLiteral("86"), QStringLiteral("1"), QStringLiteral("new"));
    settle();
    // A successful password change ends the local session, and the new password has to be used to
    // sign in again.
    EXPECT_FALSE(users.hasUser());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("I:修改密码成功!")});
}
