/*
 * Checks how the version file is read and how its policy id drives the privacy dialog, the login
 * gate and the consent report. The Consent fixture feeds version files through FakeService and
 * plays the user with a list of prepared answers. What was agreed or declined is kept in the local
 * settings store, which is why one test can run several checks in a row and see the later ones
 * behave differently.
 */
#include "accounttestutil.h"
#include "fakeservice.h"

#include "app/account/loginmanager.h"
#include "app/account/privacyconsentmag.h"
#include "app/account/updatechecker.h"
#include "app/account/userinfomag.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;
using accounttest::js;

// Shows which fields are read leniently and which spoil the whole record. A null version becomes
// 0, and a numeric policy_id 7 becomes "7". in_review takes a nonzero number or the word true,
// trimmed and in any case, so "TRUE " counts and "yes" does not. A wrong type in version, force,
// title or open_url rejects the record, as does a top level that is not an object.
TEST(VersionFile, RecordTable)
{
    struct Row { const char* json; bool ok; qint64 version; bool showA; const char* policy; bool inReview; };
    const Row rows[] = {
        {R"({"version":28})", true, 28, false, "", false},
        {R"({"version":null,"show_a":true,"policy_id":7})", true, 0, true, "7", false},
        {R"({"policy_id":"v2","in_review":"TRUE "})", true, 0, false, "v2", true},
        {R"({"in_review":2})", true, 0, false, "", true},
        {R"({"in_review":0})", true, 0, false, "", false},
        {R"({"in_review":"yes"})", true, 0, false, "", false},
        {R"({"version":"28"})", false, 0, false, "", false},
        {R"({"force":1})", false, 0, false, "", false},
        {R"({"title":5})", false, 0, false, "", false},
        {R"({"open_url":3})", false, 0, false, "", false},
        {R"({"open_url":"x","version":28.5})", false, 0, false, "", false},
        {R"([1,2])", false, 0, false, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        const auto m = AppVersionModel::read(js(r.json));
        ASSERT_EQ(m.has_value(), r.ok);
        if (!m) continue;
        EXPECT_EQ(m->version, r.version);
        EXPECT_EQ(m->show_a, r.showA);
        EXPECT_EQ(m->policy_id, QString::fromLatin1(r.policy));
        EXPECT_EQ(m->in_review, r.inReview);
    }
    // ordered_json keeps insertion order, so this pins the order of the written keys as well as
    // their presence. Fields missing from the input, such as force and data, are still written,
    // while policy_id is left out.
    const ordered_json out = AppVersionModel::read(js(R"({"version":28,"title":"t"})"))->toJson();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "title", "download_url", "force", "newsAdOpen", "data", "in_review"}));
}

namespace {
class Consent : public ::testing::Test {
protected:
    accounttest::StoreFixture store;
    accounttest::FakeService service;
    UpdateChecker checker;
    UserInfoMag users;
    QObject screen;
    QList<PrivacyConsentMag::Choice> answers; // what the "user" picks, in order
    int dialogs = 0;
    QStringList lastChanges;

    void SetUp() override
    {
        // These are pointers to fixture members held in static state, so TearDown has to clear
        // them before the members are destroyed.
        PrivacyConsentMag::setSources(&checker, &users);
        // Answers at once from the prepared list. takeFirst needs an entry, so a test must queue
        // one answer for each dialog it expects.
        PrivacyConsentMag::setDialogPresenter([this](QObject*, const QString&, const QStringList& changes, auto answer) {
            ++dialogs;
            lastChanges = changes;
            answer(answers.takeFirst());
        });
    }
    void TearDown() override
    {
        PrivacyConsentMag::setSources(nullptr, nullptr);
        PrivacyConsentMag::setDialogPresenter({});
    }
    // The version file is queued bare, without the status and data wrapper that ok() puts around
    // other replies.
    void publish(const char* versionFile) { service.replies << js(versionFile); }
    // Picks the consent posts out of the recorded requests, since version file requests are
    // recorded in the same list.
    QList<ordered_json> reports() const
    {
        QList<ordered_json> out;
        for (const auto& r : service.sent)
            if (r.url.endsWith(QStringLiteral("/api/privacy/consent")))
                out << *r.data;
        return out;
    }
};
} // namespace

TEST_F(Consent, AgreeOnceThenQuiet)
{
    // The only queued reply goes to the version file, so the consent report meets a transport
    // failure, and the agreement is kept all the same. The policy text becomes one change per
    // line, with the blank line and the leading numbers removed.
    publish(R"({"policy_id":"2","policy_data":"1. 第一条\n\n2.  第二条"})");
    answers << PrivacyConsentMag::Choice::Agree;
    bool done = false;
    PrivacyConsentMag::checkAndShowIfNeeded(&screen, [&] { done = true; });
    QTRY_VERIFY(done);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(lastChanges, (QStringList{QStringLiteral("第一条"), QStringLiteral("第二条")}));
    EXPECT_EQ(corekit::LocalStorageUtil::getString(QStringLiteral("privacy_policy_agreed_id")), QStringLiteral("2"));
    EXPECT_TRUE(PrivacyConsentMag::isFullVersion());
    ASSERT_EQ(reports().size(), 1);
    const ordered_json report = reports()[0];
    EXPECT_EQ(report["action"], "agree");
    EXPECT_EQ(report["platform"], "windows");
    EXPECT_EQ(report["device_id"].get<std::string>().size(), 32u);

    // The stored id "2" now matches the policy, so the second check ends without a dialog or
    // another report.
    done = false;
    PrivacyConsentMag::checkAndShowIfNeeded(&screen, [&] { done = true; });
    QTRY_VERIFY(done);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(reports().size(), 1);
}

TEST_F(Consent, BasicVersionLogsOutOnceAndGatesLogin)
{
    users.fromJson(accounttest::user(), {}, false);
    publish(R"({"policy_id":"5"})");
    // One published file serves three dialogs for policy 5. The first decline signs the user out,
    // the second only refuses the login, and the agreement then opens the gate.
    answers << PrivacyConsentMag::Choice::BasicVersion << PrivacyConsentMag::Choice::BasicVersion
            << PrivacyConsentMag::Choice::Agree;
    bool done = false;
    PrivacyConsentMag::checkAndShowIfNeeded(&screen, [&] { done = true; });
    QTRY_VERIFY(done);
    EXPECT_FALSE(users.hasUser()) << "declining a new version signs the user out";
    EXPECT_FALSE(PrivacyConsentMag::isFullVersion());

    // Signs the user in again, so that a second sign-out would be noticed.
    users.fromJson(accounttest::user(), {}, false);
    std::optional<bool> gate;
    PrivacyConsentMag::ensurePrivacyBeforeLogin(&screen, [&](bool ok) { gate = ok; });
    QTRY_VERIFY(gate.has_value());
    EXPECT_FALSE(*gate);
    EXPECT_TRUE(users.hasUser()) << "a second decline for the same version does not sign out again";

    gate.reset();
    PrivacyConsentMag::ensurePrivacyBeforeLogin(&screen, [&](bool ok) { gate = ok; });
    QTRY_VERIFY(gate.has_value());
    EXPECT_TRUE(*gate);
    EXPECT_EQ(dialogs, 3);

    std::optional<bool> withdrawn;
    // Withdrawing needs an agreement in force. The first call finds one and leaves 5 as the
    // declined id; the second finds none and answers false.
    PrivacyConsentMag::withdrawConsent(&screen, [&](bool ok) { withdrawn = ok; });
    QTRY_VERIFY(withdrawn.has_value());
    EXPECT_TRUE(*withdrawn);
    EXPECT_EQ(corekit::LocalStorageUtil::getString(QStringLiteral("privacy_policy_disagreed_id")), QStringLiteral("5"));
    withdrawn.reset();
    PrivacyConsentMag::withdrawConsent(&screen, [&](bool ok) { withdrawn = ok; });
    QTRY_VERIFY(withdrawn.has_value());
    EXPECT_FALSE(*withdrawn) << "nothing to withdraw";
}

TEST_F(Consent, NoRecordNoPolicyNoGate)
{
    // An empty reply stands for a transport failure. Without a record there is no policy to ask
    // about, so the login is let through instead of being blocked by an unreachable server.
    service.replies << std::nullopt;
    std::optional<bool> gate;
    PrivacyConsentMag::ensurePrivacyBeforeLogin(&screen, [&](bool ok) { gate = ok; });
    QTRY_VERIFY(gate.has_value());
    EXPECT_TRUE(*gate);
    EXPECT_EQ(dialogs, 0);
}
