// Against quvio-sim in process: the real HTTP client, settings store and notification centre.
#include "accounttestutil.h"

#include "app/account/loginrequestmag.h"
#include "app/account/updatechecker.h"
#include "app/account/userinfomag.h"
#include "corekit/notifycenter.h"
#include "corekit/toastsink.h"
#include "platform/fake/fakeplatform.h"
#include "sim/accountservice.h"
#include "sim/simserver.h"

#include <QFile>
#include <QSignalSpy>
#include "corekit/apppaths.h"
#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {
// Runs sign-in, the user check, sign-out and the version file with its installer against a server
// in the same process. SetUp starts the server, adds two accounts and points the environment
// variables at it, before a test creates the objects that send requests. Replies come through the
// event loop, so checks wait for them. The toasts and the server's request counters then show what
// the user was told and how often the service was asked. Several version tests use a new checker
// as a new run, with the settings store as the only link.
class AccountSim : public ::testing::Test {
protected:
    accounttest::StoreFixture store;
    sim::SimServer server;
    // Refers into server, so it has to stay declared after it.
    sim::AccountService& accounts = server.accounts();
    QStringList toasts;
    // Names and former values of the variables that SetUp overwrites, for TearDown to put back.
    std::vector<std::pair<QByteArray, QByteArray>> savedEnv;

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        sim::SimAccount vip;
        vip.mobile = QStringLiteral("13800000002");
        vip.password = QStringLiteral("sim-pass-2");
        vip.user = accounttest::js(R"({"nick":"钻石VIP","vip_level":3,
            "vip_info":{"ucenter_vip":{"is_vip":1,"vip_type":"年"}}})");
        accounts.addAccount(vip);
        sim::SimAccount broken;
        broken.mobile = QStringLiteral("13800000009");
        broken.password = QStringLiteral("p");
        // The credentials match, but the login reply cannot be decoded. That separates a broken
        // reply from a refused password.
        broken.malformed = true;
        accounts.addAccount(broken);
        // Each line is NAME=value. The value is everything after the first equals sign, so "A=b=c"
        // would give the name A and the value "b=c".
        for (const QString& line : (server.portsFileText() + sim::AccountService::portsFileLines(server.httpBase()))
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QByteArray name = line.section(QLatin1Char('='), 0, 0).toUtf8();
            savedEnv.emplace_back(name, qgetenv(name.constData()));
            qputenv(name.constData(), line.section(QLatin1Char('='), 1).toUtf8());
        }
        corekit::ToastSink::install([this](corekit::ToastKind, const QString& t) { toasts << t; });
    }
    void TearDown() override
    {
        corekit::ToastSink::install({});
        for (const auto& [name, value] : savedEnv) {
            // qgetenv returns an empty array for a variable that is not set, so an empty saved
            // value means removing the variable.
            if (value.isEmpty())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }
};
} // namespace

TEST_F(AccountSim, PasswordSignInToSignOut)
{
    UserInfoMag users;
    LoginRequestMag requests(&users);
    int loginPosts = 0;
    // Counts posts of the login key across the whole test. The refused password must add none, so
    // the count is 1 after the good sign-in.
    const int observer = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strLoginSucces,
                                                                      [&](const QVariant&) { ++loginPosts; });

    // Wrong password: the server's message, nothing changes.
    requests.requestLogin(QStringLiteral("13800000002"), QStringLiteral("wrong"), QStringLiteral("86"));
    QTRY_COMPARE(toasts.size(), 1);
    EXPECT_EQ(toasts[0], QStringLiteral("账号或密码错误"));
    EXPECT_FALSE(users.hasUser());

    toasts.clear();
    requests.requestLogin(QStringLiteral("13800000002"), QStringLiteral("sim-pass-2"), QStringLiteral("86"));
    QTRY_VERIFY_WITH_TIMEOUT(users.hasUser(), 10000);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("登录成功!")});
    EXPECT_EQ(loginPosts, 1);
    EXPECT_EQ(users.strNick(), QStringLiteral("钻石VIP"));
    EXPECT_TRUE(users.isVipUser());
    EXPECT_TRUE(users.isVipYearUser());
    EXPECT_EQ(users.getVipTypeEnum(), VipTypeEnum::yVip);
    EXPECT_EQ(users.getWebSocketLoginVipType(), 1);
    // Copied now, because signing out empties the token and the checks on the settings file need
    // its text.
    const QString token = users.token();
    ASSERT_TRUE(token.startsWith(QStringLiteral("simtok-")));
    EXPECT_EQ(corekit::LocalStorageUtil::getString(QStringLiteral("quvio_token")), token);

    // Stored protected: the file never holds the token in clear.
    corekit::LocalStorageUtil::store().save();
    QFile file(corekit::LocalStorageUtil::store().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    // The key must be found first. Otherwise a file without the entry would also pass the check
    // that the clear token is absent.
    EXPECT_TRUE(onDisk.contains("quvio_token"));
    EXPECT_FALSE(onDisk.contains(token.toUtf8()));

    // The token checks out with the service.
    toasts.clear();
    requests.requestUserInfo(false);
    // This session value comes with the user-info reply, so waiting for it shows that the reply
    // was applied and not merely received.
    QTRY_COMPARE(users.strSession(), QStringLiteral("simsess-info"));
    EXPECT_TRUE(toasts.isEmpty());

    requests.requestLogOut();
    QTRY_VERIFY_WITH_TIMEOUT(!users.hasUser(), 10000);
    EXPECT_TRUE(users.token().isEmpty());
    EXPECT_EQ(toasts.last(), QStringLiteral("已退出登录！"));
    EXPECT_FALSE(corekit::LocalStorageUtil::store().contains(QStringLiteral("quvio_token")));
    // One post from the sign-in, one from the user check and one from the logout make 3.
    EXPECT_EQ(loginPosts, 3) << "the start-up check and the logout post the same key";
    // The callback refers to a local counter, so it must be gone before this function returns.
    corekit::NotifyCenter::instance().removeCallback(observer);
}

// Two failures with opposite results: a 401 on the user check takes the token away, while a login
// reply that cannot be decoded leaves the present token in place.
TEST_F(AccountSim, AnUnknownTokenIsRefusedAndAMalformedLoginLeavesTheStateAlone)
{
    UserInfoMag users;
    LoginRequestMag requests(&users);
    users.setToken(QStringLiteral("a-token-the-service-does-not-know"));

    // HTTP 401 is the user centre's verdict on the token: the HTTP layer's toast, and the token goes.
    requests.requestUserInfo(false);
    QTRY_COMPARE(toasts.size(), 1);
    EXPECT_EQ(toasts[0], QStringLiteral("没有权限"));
    QTRY_VERIFY(users.token().isEmpty());

    // The 401 has just removed the token, so it is set again to give the malformed login something
    // it could wrongly clear.
    users.setToken(QStringLiteral("a-token-the-service-does-not-know"));
    toasts.clear();
    requests.requestLogin(QStringLiteral("13800000009"), QStringLiteral("p"), QStringLiteral("86"));
    QTRY_COMPARE(toasts.size(), 1);
    EXPECT_EQ(toasts[0], LoginRequestMag::kMalformedReply);
    EXPECT_FALSE(users.hasUser());
    EXPECT_EQ(users.token(), QStringLiteral("a-token-the-service-does-not-know"));
}

TEST_F(AccountSim, VersionFileIsFetchedOnceForConcurrentCallers)
{
    // The values are mixed on purpose: a number for policy_id must become the text "3", "TRUE "
    // with its trailing space must read as true, and a null open_url must not spoil the record.
    accounts.versionFile = R"({"version":28,"version_ex":"1.4.0","title":"新版","download_url":"","force":true,
        "data":"notes","policy_id":3,"in_review":"TRUE ","open_url":null})";
    UpdateChecker checker;
    QObject a, b;
    int answers = 0;
    std::optional<AppVersionModel> got;
    checker.ensureRemoteVersionInfo(&a, [&](std::optional<AppVersionModel> r, const QString&) { ++answers; got = r; });
    // Asked before the event loop has run, so the first fetch is still under way and this caller
    // has to share it.
    checker.ensureRemoteVersionInfo(&b, [&](std::optional<AppVersionModel>, const QString&) { ++answers; });
    QTRY_COMPARE_WITH_TIMEOUT(answers, 2, 10000);
    EXPECT_EQ(accounts.versionGets, 1);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->version, 28);
    EXPECT_EQ(got->policy_id, QStringLiteral("3"));
    EXPECT_TRUE(got->in_review);
    EXPECT_TRUE(checker.isUpdateAvailable());
    // A caller who comes after the record is cached still gets an answer, the third, but causes no
    // request.
    checker.ensureRemoteVersionInfo(&a, [&](std::optional<AppVersionModel>, const QString&) { ++answers; });
    QTRY_COMPARE(answers, 3);
    EXPECT_EQ(accounts.versionGets, 1) << "the record is cached for the run";
}

TEST_F(AccountSim, WrongTypedVersionFileCachesNothingAndTheNextCallRetries)
{
    accounts.versionFile = R"({"version":"28"})";
    UpdateChecker checker;
    QString error;
    bool answered = false;
    checker.ensureRemoteVersionInfo(&checker, [&](std::optional<AppVersionModel> r, const QString& e) {
        EXPECT_FALSE(r.has_value());
        error = e;
        answered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
    // One key of the wrong type fails the whole file: the caller gets an error text and no record,
    // and nothing is cached.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(checker.cached().has_value());

    accounts.versionFile = R"({"version":27})";
    answered = false;
    checker.ensureRemoteVersionInfo(&checker, [&](std::optional<AppVersionModel> r, const QString&) {
        EXPECT_TRUE(r.has_value());
        answered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
    // With nothing cached, the second call had to go to the server again, hence 2 requests.
    EXPECT_EQ(accounts.versionGets, 2);
    EXPECT_FALSE(checker.isUpdateAvailable()) << "build 27 is this build";
}

TEST_F(AccountSim, AFailedVersionFileIsFetchedAgainByItselfAndALaterRunStartsFromTheStoredOne)
{
    // A 500, then a page that is no JSON, then the file; "/scripted/..." forwards to the
    // simulator's own file.
    int gets = 0;
    // While true, the route answers 500 whatever the count, which later plays an outage.
    bool down = false;
    // Request 1 gets the 500, request 2 a page with status 200 that is not JSON, and request 3 the
    // file. A good status alone must therefore not count as success.
    server.routes().add("GET", QStringLiteral("/scripted/quvioclient/version_windows.txt"), [&](const sim::HttpCall&) {
        ++gets;
        if (down || gets == 1)
            return sim::HttpReply::json(ordered_json{{"error", "busy"}}, 500);
        if (gets == 2)
            return sim::HttpReply::text("<html>maintenance</html>", 200, "text/html");
        return sim::HttpReply::text(accounts.versionFile, 200, "text/plain");
    });
    const QByteArray filesBefore = qgetenv("QUVIO_FILES_URL");
    // Changed before the first checker exists, so that its first request already goes to the
    // scripted route.
    qputenv("QUVIO_FILES_URL", (server.httpBase() + QStringLiteral("/scripted")).toUtf8());
    accounts.versionFile = R"({"version":28,"show_a":true,"policy_id":7})";
    {
        // Lives only in this block. When the block ends, the stored file is all that remains for
        // the next checker.
        UpdateChecker checker;
        // Small values, so that the retries come well within the waits below.
        checker.setRetryTiming({50, 200});
        bool answered = false;
        checker.ensureRemoteVersionInfo(&checker, [&](std::optional<AppVersionModel> r, const QString&) {
            EXPECT_FALSE(r.has_value()) << "nothing stored yet";
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        // The caller has had its failure already; the checker itself keeps a retry waiting, and no
        // further call is made here.
        EXPECT_TRUE(checker.retryPending());
        QTRY_VERIFY_WITH_TIMEOUT(checker.cached().has_value(), 10000);
        // The 500, the page and the file make 3 requests, and the retries stop with the first good
        // one.
        EXPECT_EQ(gets, 3);
        EXPECT_FALSE(checker.retryPending());
        EXPECT_FALSE(checker.cachedIsStored());
    }

    // The next run meets a failing service: the stored file stands in, every key as it came,
    // until the service answers again.
    down = true;
    // Every value differs from the stored file, so each check below can tell which of the two
    // files is in use.
    accounts.versionFile = R"({"version":29,"show_a":false,"policy_id":8})";
    UpdateChecker checker;
    checker.setRetryTiming({50, 200});
    std::optional<AppVersionModel> got;
    checker.ensureRemoteVersionInfo(&checker, [&](std::optional<AppVersionModel> r, const QString&) { got = r; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    EXPECT_EQ(got->version, 28);
    EXPECT_TRUE(got->show_a);
    EXPECT_EQ(got->policy_id, QStringLiteral("7"));
    EXPECT_TRUE(checker.cachedIsStored());
    // Two more failed requests after this point show that retrying goes on while the stored record
    // stands in, and that the failures do not disturb it.
    const int failed = gets;
    QTRY_VERIFY_WITH_TIMEOUT(gets >= failed + 2, 10000);
    EXPECT_EQ(checker.cached()->version, 28);
    down = false;
    // The next retry after the outage replaces the stored record without a new call.
    QTRY_VERIFY_WITH_TIMEOUT(!checker.cachedIsStored(), 10000);
    EXPECT_EQ(checker.cached()->version, 29);
    EXPECT_FALSE(checker.cached()->show_a);
    EXPECT_FALSE(checker.retryPending());
    if (filesBefore.isEmpty())
        qunsetenv("QUVIO_FILES_URL");
    else
        qputenv("QUVIO_FILES_URL", filesBefore);
}

// Every key of the version file may be absent, so only an object that names one of them
// is the file; anything else is a failed fetch that keeps the stored one.
struct VersionReplyCase {
    // Also becomes the test's name suffix, where googletest accepts only letters, digits and
    // underscores, and needs each one to be unique.
    const char* name;
    const char* body;
    // True when the body must replace the stored copy, false when it must count as a failed fetch.
    bool isFile;
};
// Found by googletest through the argument's type, so it must stay in the same namespace as the
// struct. Without it, failures would print the raw bytes of the case.
void PrintTo(const VersionReplyCase& c, std::ostream* os) { *os << c.name; }

class VersionReply : public AccountSim, public ::testing::WithParamInterface<VersionReplyCase> {};

TEST_P(VersionReply, OnlyTheFileReplacesTheStoredOne)
{
    const VersionReplyCase& c = GetParam();
    const ordered_json stored = accounttest::js(R"({"version":28,"show_a":true,"policy_id":7})");
    // Stored before the checker is made, as if an earlier run had left it.
    corekit::LocalStorageUtil::setData(UpdateChecker::kStoredKey, stored);
    accounts.versionFile = c.body;
    UpdateChecker checker;
    // Long enough that no retry fires during the test, so the checks see the result of a single
    // reply.
    checker.setRetryTiming({60000, 60000});
    // The outer optional tells whether the callback came, the inner one whether it brought a
    // record. A plain optional could not tell "no answer yet" from "answered with nothing".
    std::optional<std::optional<AppVersionModel>> got;
    checker.ensureRemoteVersionInfo(&checker, [&](std::optional<AppVersionModel> r, const QString&) { got = r; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    // A record comes in every case: the new file when the body counts as one, otherwise the stored
    // copy.
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ(checker.cachedIsStored(), !c.isFile);
    const std::optional<ordered_json> now = corekit::LocalStorageUtil::getMap(UpdateChecker::kStoredKey);
    ASSERT_TRUE(now);
    // The stored object is replaced whole, not merged: after {"policy_id":"9"} the old version 28
    // is gone from the store.
    if (c.isFile)
        EXPECT_EQ(*now, accounttest::js(c.body));
    else
        EXPECT_EQ(*now, stored);
}

// The file has a "data" key of its own, yet an envelope with text under "data" is still refused.
// The last row names a known key, but with the wrong type.
INSTANTIATE_TEST_SUITE_P(Table, VersionReply, ::testing::Values(
    VersionReplyCase{"the_file", R"({"version":29,"version_ex":"1.4.0","show_a":false})", true},
    VersionReplyCase{"a_policy_alone", R"({"policy_id":"9"})", true},
    VersionReplyCase{"busy_envelope", R"({"status":500,"message":"server busy, try later","data":null})", false},
    VersionReplyCase{"an_envelope_with_text_data", R"({"status":500,"message":"busy","data":"try later"})", false},
    VersionReplyCase{"empty_object", "{}", false},
    VersionReplyCase{"a_key_of_another_kind", R"({"version":"29"})", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountSim, InstallerIsVerifiedBeforeItRunsAndRunsWithArgv)
{
    // Records process starts instead of running them, so the downloaded bytes are never executed.
    platform::fake::FakePlatform fake(store.dirs.root());
    UpdateChecker::setInstallerSupportedForTests(true);
    const QByteArray installer(4096, 'I');
    server.addFile(QStringLiteral("dl/setup.exe"), installer);
    accounts.versionFile = QStringLiteral(R"({"version":28,"download_url":"%1/files/dl/setup.exe"})")
                               .arg(server.httpBase()).toUtf8();
    UpdateChecker checker;
    bool ready = false;
    checker.ensureRemoteVersionInfo(&checker, [&](auto, const QString&) { ready = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ready, 10000);

    const QString path = checker.installerPath();
    EXPECT_TRUE(path.startsWith(corekit::AppPaths::cacheDir()));
    // The masked result must be empty: neither the group nor others may read the folder that holds
    // the installer.
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // A file already lying there is not started.
    {
        // No manifest lies beside this file, so the press below has to download instead of
        // starting it.
        QFile planted(path);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("planted");
    }
    // Attached before the first press, so that its count covers every start in this test.
    QSignalSpy started(&checker, &UpdateChecker::installerStarted);
    EXPECT_EQ(checker.onPressUpdate(), UpdateChecker::UpdateStart::Downloading);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    // The manifest is written whole, through a private temporary file renamed over it.
    EXPECT_EQ(QFileInfo(path + QStringLiteral(".verified")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".verified.tmp")));
    ASSERT_EQ(fake.processes->calls.size(), 1);
    // There has been one start, and the bytes read back below are the served ones, so the planted
    // content was replaced before the file ran.
    EXPECT_EQ(fake.processes->calls[0].program, path);
    EXPECT_EQ(fake.processes->calls[0].arguments, QStringList{QStringLiteral("-update")});
    QFile done(path);
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_EQ(done.readAll(), installer);
    done.close();

    // A verified earlier download is reused; a changed one is fetched again.
    EXPECT_EQ(checker.onPressUpdate(), UpdateChecker::UpdateStart::Started);
    {
        QFile tamper(path);
        // ReadWrite does not truncate, so the write changes only the first of the 4096 bytes. The
        // size stays the same, and a check of size alone would miss the change.
        ASSERT_TRUE(tamper.open(QIODevice::ReadWrite));
        tamper.write("X");
    }
    EXPECT_EQ(checker.onPressUpdate(), UpdateChecker::UpdateStart::Downloading);
    // The first download, the reused file and the repeated download make 3 starts.
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 3, 10000);

    // Removes the override, so the last press goes by what the platform itself supports.
    UpdateChecker::setInstallerSupportedForTests(std::nullopt);
    EXPECT_EQ(checker.onPressUpdate(), UpdateChecker::UpdateStart::NoInstaller) << "this platform has no installer";
}
