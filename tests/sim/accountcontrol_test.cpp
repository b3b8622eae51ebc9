// The account service's captcha passes and country-list controls, over HTTP.
#include "sim/accountservice.h"
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct AccountReply {
    int http = 0;
    ordered_json body;
};

// Each test gets its own running server and a direct reference to its account service, so it can
// act over HTTP and check the recorded state in memory. server has to stay declared before
// accounts, since the reference is initialised from it.
class AccountControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
    }
    AccountReply call(const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        QNetworkRequest req{QUrl(server.httpBase() + path)};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* r = method == "GET" ? nam.get(req) : nam.post(req, body);
        // Waiting this way keeps the event loop running, which the reply needs in order to finish.
        // It is an EXPECT because ASSERT macros return without a value and don't compile in a
        // function that returns one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
        AccountReply out{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), corekit::parseJson(r->readAll())};
        delete r;
        return out;
    }

    sim::SimServer server;
    sim::AccountService& accounts = server.accounts();
    QNetworkAccessManager nam;
};

TEST_F(AccountControls, SendSmsTakesEachHandedOutPassOnce)
{
    const AccountReply pass = call("POST", QStringLiteral("/__sim/account/captcha"));
    ASSERT_EQ(pass.http, 200);
    EXPECT_EQ(pass.body["ret"], 0);
    const std::string ticket = pass.body["ticket"], randstr = pass.body["randstr"];
    const QByteArray sms = QByteArray::fromStdString(
        ordered_json{{"mobile", "13800000001"}, {"country_code", "HK"}, {"ticket", ticket}, {"randomStr", randstr}}.dump());
    EXPECT_EQ(call("POST", QStringLiteral("/send_sms"), sms).body["status"], 200);
    ASSERT_EQ(accounts.smsRequests.size(), 1);
    EXPECT_EQ(accounts.smsRequests[0].countryCode, QStringLiteral("HK"));
    EXPECT_EQ(accounts.smsRequests[0].ticket, QString::fromStdString(ticket));
    EXPECT_EQ(call("POST", QStringLiteral("/send_sms"), sms).body["status"], 1003) << "a pass is used up";
    // The ticket here is fresh, so the refusal can't come from an earlier use of it; the random
    // string is not the one issued with it.
    const QByteArray wrongRand = QByteArray::fromStdString(
        ordered_json{{"mobile", "13800000001"}, {"ticket", accounts.issueCaptcha().ticket.toStdString()}, {"randomStr", "x"}}.dump());
    EXPECT_EQ(call("POST", QStringLiteral("/send_sms"), wrongRand).body["status"], 1003);
    // Of the three requests the first alone sent a message; both refusals left the list as it was.
    EXPECT_EQ(accounts.smsSent, QStringList{QStringLiteral("13800000001")});
}

TEST_F(AccountControls, TheNextCountryListFailsAsAskedAndGetsAreCounted)
{
    call("POST", QStringLiteral("/__sim/account/countries/fail"), R"({"mode":"500"})");
    EXPECT_EQ(call("GET", QStringLiteral("/sms_country.json")).http, 500);
    call("POST", QStringLiteral("/__sim/account/countries/fail"), R"({"mode":"not_array"})");
    EXPECT_TRUE(call("GET", QStringLiteral("/sms_country.json")).body.is_object());
    // No failure was asked for again, so this request gets the real list: a mode lasts for one
    // GET.
    const AccountReply ok = call("GET", QStringLiteral("/sms_country.json"));
    ASSERT_TRUE(ok.body.is_array());
    EXPECT_EQ(ok.body.size(), 10u);
    // The count takes in the failed replies too: one 500, one object and one array make 3.
    EXPECT_EQ(call("GET", QStringLiteral("/__sim/account/countries/gets")).body["gets"], 3);
}

} // namespace

namespace {

TEST_F(AccountControls, TheVersionFileIsSetWhileItRunsAndFromAFile)
{
    EXPECT_EQ(call("GET", QStringLiteral("/files/quvioclient/version_windows.txt")).body["version"], 27);
    // The posted fields are merged into the current version data: version goes from the number 27
    // to the string "28", show_a is kept, and nick, which the version data doesn't take, is
    // dropped.
    const AccountReply set = call("POST", QStringLiteral("/__sim/account/version"),
                                  R"({"version":"28","policy_id":"2","policy_data":"1. a","nick":"ignored"})");
    ASSERT_EQ(set.http, 200);
    const ordered_json file = call("GET", QStringLiteral("/files/quvioclient/version_windows.txt")).body;
    EXPECT_EQ(file["version"], "28") << "a wrong type is served as given";
    EXPECT_EQ(file["policy_id"], "2");
    EXPECT_EQ(file["show_a"], true) << "the other fields stay";
    EXPECT_FALSE(file.contains("nick"));
    EXPECT_EQ(call("POST", QStringLiteral("/__sim/account/version"), "[1]").http, 400);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("version.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"version":29,"download_url":"x"})");
    // Closing flushes the text to disk, which has to happen before the service reads the same
    // path.
    f.close();
    ASSERT_TRUE(accounts.loadVersionFile(path));
    EXPECT_EQ(call("GET", QStringLiteral("/files/quvioclient/version_windows.txt")).body["version"], 29);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not json");
    f.close();
    QString why;
    EXPECT_FALSE(accounts.loadVersionFile(path, &why));
    EXPECT_FALSE(why.isEmpty());
}

} // namespace
