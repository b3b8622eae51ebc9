// The start-up token check against a scripted user centre: only a verdict on the token
// signs the user out; a busy or broken service keeps the login and asks again.
#include "accounttestutil.h"

#include "app/account/loginrequestmag.h"
#include "app/account/userinfomag.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/stateproviders.h"
#include "corekit/localstorageutil.h"
#include "corekit/toastsink.h"
#include "sim/simserver.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {

// One scripted answer: the body goes out exactly as written, so it may be malformed, and
// httpStatus is independent of any status inside the body. clearsLogin is the expected outcome.
struct Reply {
    const char* name;
    int httpStatus;
    const char* body;
    bool clearsLogin;
};

// What the user centre may answer to "/userinfo" for a stored token.
const Reply kReplies[] = {
    {"busy envelope", 200, R"({"status":500,"message":"server busy, try later","data":null})", false},
    {"unavailable envelope", 200, R"({"status":503,"message":"maintenance","data":null})", false},
    {"unknown envelope code", 200, R"({"status":1001,"message":"?","data":null})", false},
    {"HTTP 500", 500, R"({"status":500,"message":"boom"})", false},
    {"HTTP 502 with garbage", 502, "<html>bad gateway</html>", false},
    {"garbage with 200", 200, "not json at all", false},
    {"refused envelope", 200, R"({"status":401,"message":"token invalid","data":null})", true},
    {"expired envelope", 200, R"({"status":4005,"message":"token expired","data":null})", true},
    {"HTTP 401", 401, R"({"status":401,"message":""})", true},
};

class TokenVerdict : public ::testing::TestWithParam<Reply> {
protected:
    accounttest::StoreFixture store;
    sim::SimServer server;
    QByteArray savedEnv;
    // The variable through which the client finds the user centre. SetUp points it at the local
    // server.
    QByteArray envName = ServiceConfig::envName(ServiceHost::UserCentre).toUtf8();
    // Counts requests in the route handler. The test polls it to learn that a request arrived and
    // to check how many were made.
    int calls = 0;

    void SetUp() override
    {
        const Reply r = GetParam();
        // The first answer is the one under test; every later one confirms the user.
        server.routes().add("GET", QStringLiteral("/userinfo"), [this, r](const sim::HttpCall&) {
            // Sent as raw text, not through envelope(), so that garbage and mismatched status
            // codes reach the client unchanged.
            if (calls++ == 0)
                return sim::HttpReply::text(r.body, r.httpStatus, "application/json");
            // The confirmed user carries the same token the test stores, so a kept login still
            // compares equal after the retry.
            return sim::HttpReply::envelope(accounttest::user(R"({"token":"stored-token"})"));
        });
        ASSERT_TRUE(server.start());
        savedEnv = qgetenv(envName.constData());
        // The base address is read after start(), and the variable is set before the test body
        // creates its request object.
        qputenv(envName.constData(), server.httpBase().toUtf8());
        corekit::ToastSink::install([](corekit::ToastKind, const QString&) {});
        // The flag lives in a singleton. Left over from an earlier reply, it would break the cases
        // that expect it clear and hide a failure in those that expect it set.
        TokenStateProvider::instance().clearTokenExpired();
    }
    void TearDown() override
    {
        corekit::ToastSink::install({});
        TokenStateProvider::instance().clearTokenExpired();
        if (savedEnv.isEmpty())
            qunsetenv(envName.constData());
        else
            qputenv(envName.constData(), savedEnv);
    }
};

} // namespace

TEST_P(TokenVerdict, OnlyARefusalClearsTheStoredLogin)
{
    const Reply r = GetParam();
    UserInfoMag users;
    LoginRequestMag mag(&users);
    // Short retry timing lets the second request arrive well within the default five seconds of
    // QTRY_VERIFY.
    mag.setRetryTiming({50, 50});
    // The token is put both in the store and in the user object, because a refusal must clear both
    // and any other answer must leave both alone.
    corekit::LocalStorageUtil::setData(QStringLiteral("quvio_token"), "stored-token");
    users.setToken(QStringLiteral("stored-token"));

    mag.requestUserInfo(false);
    QTRY_VERIFY(calls >= 1);
    if (r.clearsLogin) {
        QTRY_VERIFY(users.token().isEmpty());
        EXPECT_FALSE(corekit::LocalStorageUtil::getString(QStringLiteral("quvio_token")).has_value());
        EXPECT_TRUE(TokenStateProvider::instance().isTokenExpired()) << "the user is told and offered the sign-in";
        // After a refusal no further request may be scheduled, since the token it would use is
        // gone.
        EXPECT_FALSE(mag.userInfoRetryPending());
    } else {
        // The retry is the barrier: its confirmed answer arrives after the first one was handled.
        QTRY_VERIFY(users.hasUser());
        // Exactly two: the scripted answer and one retry. A confirmed user must end the retries.
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(users.token(), QStringLiteral("stored-token"));
        EXPECT_EQ(corekit::LocalStorageUtil::getString(QStringLiteral("quvio_token")).value_or(QString()),
                  QStringLiteral("stored-token"));
        EXPECT_FALSE(TokenStateProvider::instance().isTokenExpired());
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, TokenVerdict, ::testing::ValuesIn(kReplies),
                         [](const ::testing::TestParamInfo<Reply>& info) {
                             // Test names may contain only letters, digits and underscores, so
                             // "HTTP 502 with garbage" becomes "HTTP_502_with_garbage". Reply
                             // names must therefore avoid other punctuation and stay unique.
                             QString n = QString::fromLatin1(info.param.name);
                             n.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return n.toStdString();
                         });
