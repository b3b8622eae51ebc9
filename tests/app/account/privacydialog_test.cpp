// The privacy-policy dialog: its two views and their buttons, the consent manager's
// presenter against quvio-sim, and the about panel's consent withdrawal.
#include "simfixture.h"

#include "app/account/aboutpage.h"
#include "app/account/accountui.h"
#include "app/account/login/loginpage.h"
#include "app/account/login/loginscreens.h"
#include "app/account/loginrequestmag.h"
#include "app/account/openwebviewmag.h"
#include "app/account/privacyconsentmag.h"
#include "app/account/privacypolicyupdatedialog.h"
#include "app/account/updatechecker.h"
#include "app/account/userinfomag.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/modaloverlay.h"

#include <QAbstractButton>
#include <QLabel>

using namespace app;
using corekit::LocalStorageUtil;

namespace {

// Lists the change lines in child order; labels with no text are skipped, so unused ones do not
// count.
QStringList changeLabels(QWidget* dialog)
{
    QStringList out;
    for (auto* l : dialog->findChildren<QLabel*>(QStringLiteral("privacyChange")))
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

TEST(PrivacyDialog, ChangeLinesAreNumberedFromOne)
{
    accounttest::StoreFixture store;
    struct Row { const char* name; QStringList given; QStringList shown; };
    // An empty list makes the dialog fall back to its three built-in lines. In the second row the
    // file's lines already carry numbers, and they must come out as "1. a", not numbered twice.
    const Row rows[] = {
        {"empty: the built-in lines", {},
         {QStringLiteral("1. 进一步明确个人信息收集、使用的目的、方式和范围"), QStringLiteral("2. 完善个人信息存储、保护及安全措施相关说明"),
          QStringLiteral("3. 优化用户权利行使及争议解决相关条款")}},
        {"the version file's lines", PrivacyConsentMag::parsePolicyChanges(QStringLiteral("1. a\n2. b")),
         {QStringLiteral("1. a"), QStringLiteral("2. b")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PrivacyPolicyUpdateDialog d(r.given, {}, {});
        QCoreApplication::processEvents();
        EXPECT_EQ(changeLabels(&d), r.shown);
        EXPECT_LE(d.height(), PrivacyPolicyUpdateDialog::kMaxHeight);
        EXPECT_EQ(d.width(), 414);
    }
}

TEST(PrivacyDialog, DecliningShowsTheBasicViewAndItsButtonsWaitWhileItRuns)
{
    accounttest::StoreFixture store;
    int agrees = 0, basics = 0;
    // Holds the basic version's completion call so the test decides how long the run lasts; until
    // it is called the dialog stays in its submitting state.
    std::function<void()> finishBasic;
    PrivacyPolicyUpdateDialog d({}, [&](std::function<void()>) { ++agrees; },
                                [&](std::function<void()> finished) {
                                    ++basics;
                                    finishBasic = finished;
                                });
    EXPECT_EQ(d.title(), QStringLiteral("隐私政策更新"));
    ASSERT_TRUE(d.button(QStringLiteral("不同意")));
    d.button(QStringLiteral("不同意"))->click();
    EXPECT_TRUE(d.basicView());
    EXPECT_EQ(d.title(), QStringLiteral("使用基础版本"));
    d.button(QStringLiteral("返回"))->click();
    EXPECT_FALSE(d.basicView());

    d.onDisagreeTap();
    d.button(QStringLiteral("使用基础版本"))->click();
    EXPECT_TRUE(d.submitting());
    // The handlers are called directly, so the guard must lie in them and not only in a button
    // that is disabled.
    d.onUseBasicVersionTap();
    d.onBackTap();
    EXPECT_EQ(basics, 1) << "no second run while one runs";
    EXPECT_TRUE(d.basicView()) << "back does nothing meanwhile";
    // Agreeing is not held back by the running basic version, a case the simulator test further
    // down follows to its end.
    d.button(QStringLiteral("同意"))->click();
    EXPECT_EQ(agrees, 1) << "agreeing still works";
    finishBasic();
    EXPECT_FALSE(d.submitting());
    d.onBackTap();
    EXPECT_FALSE(d.basicView());
}

TEST(PrivacyDialog, BothLinksOpenThePolicyPage)
{
    accounttest::StoreFixture store;
    QStringList opened;
    OpenWebViewMag::instance().setMiniWindowOpener([&](const QString& title, const QString& url) { opened << title << url; });
    PrivacyPolicyUpdateDialog d({}, {}, {});
    for (auto* t : d.findChildren<accountui::LinkText*>())
        t->activate(QStringLiteral("privacy"));
    // Cleared before the fatal check below, which could leave the test early with an opener that
    // refers to the local list.
    OpenWebViewMag::instance().setMiniWindowOpener({});
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened[0], QStringLiteral("隐私政策"));
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/privacy/index.html#/quvio_desktop/privacy")));
}

// Runs the consent manager against the simulated service. The published policy has id "2", and the
// same id is what agreeing or declining stores. The manager is given the addresses of checker and
// users, which belong to the fixture, so they are set for each test and removed after it.
class PrivacySim : public accounttest::SimWindowFixture {
protected:
    UpdateChecker checker;
    UserInfoMag users;
    // Takes the address of users, so it has to be declared after it; it is then also destroyed
    // first.
    LoginRequestMag requests{&users};

    void SetUp() override
    {
        SimWindowFixture::SetUp();
        corekit::CollectStorageUtil::init(store.dirs.supportDir());
        accounts.setVersionFields(accounttest::js(R"({"version":28,"policy_id":"2","policy_data":"1. a\n2. b"})"));
        PrivacyConsentMag::setSources(&checker, &users);
        PrivacyPolicyUpdateDialog::install();
    }
    void TearDown() override
    {
        // The overlays go first, while the sources and the window they were opened with are still
        // in place.
        ModalOverlay::hideAll();
        LoginScreens::uninstall();
        PrivacyConsentMag::setDialogPresenter({});
        PrivacyConsentMag::setSources(nullptr, nullptr);
        corekit::CollectStorageUtil::init(store.dirs.supportDir() + QStringLiteral("/gone"));
        SimWindowFixture::TearDown();
    }
    // A dialog can still be found in the window without being on show, so isInserted() decides;
    // null means nothing is being asked.
    PrivacyPolicyUpdateDialog* shownDialog() const
    {
        auto* d = window.findChild<OverlayDialog*>(QStringLiteral("privacy_dialog"));
        return d && d->isInserted() ? d->findChild<PrivacyPolicyUpdateDialog*>() : nullptr;
    }
    // Actions of the reports the simulator has received, in order of arrival; a report without one
    // counts as an empty text.
    QStringList reportActions() const
    {
        QStringList out;
        for (const auto& r : accounts.consentReports)
            out << QString::fromStdString(r.value("action", ""));
        return out;
    }
};

TEST_F(PrivacySim, StartUpAsksOnceAndAgreeingIsRemembered)
{
    bool done = false;
    PrivacyConsentMag::checkAndShowIfNeeded(&window, [&] { done = true; });
    PrivacyPolicyUpdateDialog* d = nullptr;
    // The dialog comes up through the event loop, which has to run meanwhile. The macro repeats
    // the expression, and its last round leaves the shown dialog in d.
    QTRY_VERIFY((d = shownDialog()) != nullptr);
    EXPECT_EQ(changeLabels(d), (QStringList{QStringLiteral("1. a"), QStringLiteral("2. b")}));
    window.findChild<OverlayDialog*>(QStringLiteral("privacy_dialog"))->tapOutside();
    QTest::qWait(1);
    ASSERT_TRUE(shownDialog()) << "a tap outside leaves it open";
    EXPECT_FALSE(done);

    shownDialog()->button(QStringLiteral("同意"))->click();
    QTRY_VERIFY(done);
    QTRY_VERIFY(!shownDialog());
    EXPECT_EQ(LocalStorageUtil::getString(QStringLiteral("privacy_policy_agreed_id")), QStringLiteral("2"));
    EXPECT_EQ(reportActions(), QStringList{QStringLiteral("agree")});

    // The stored id now equals the policy's id, so a second check must call back without creating
    // a dialog at all.
    done = false;
    PrivacyConsentMag::checkAndShowIfNeeded(&window, [&] { done = true; });
    QTRY_VERIFY(done);
    EXPECT_FALSE(window.findChild<OverlayDialog*>(QStringLiteral("privacy_dialog")));
}

TEST_F(PrivacySim, TheBasicVersionSignsOutAndALoginAsksAgain)
{
    users.fromJson(accounttest::user(), {}, false);
    ASSERT_TRUE(users.hasUser());
    bool done = false;
    PrivacyConsentMag::checkAndShowIfNeeded(&window, [&] { done = true; });
    QTRY_VERIFY(shownDialog());
    shownDialog()->onDisagreeTap();
    shownDialog()->button(QStringLiteral("使用基础版本"))->click();
    QTRY_VERIFY(done);
    QTRY_VERIFY(!shownDialog());
    EXPECT_FALSE(users.hasUser());
    EXPECT_EQ(reportActions(), QStringList{QStringLiteral("disagree")});
    EXPECT_FALSE(PrivacyConsentMag::isFullVersion());

    // Using the basic version settles start-up but not login: the login page asks the policy
    // question again and opens its card only after consent.
    LoginScreens::install(&requests, &users);
    UserInfoMag::showLoginPage(&window);
    QTRY_VERIFY(shownDialog());
    EXPECT_FALSE(ModalOverlay::general() && ModalOverlay::general()->findChild<LoginShell*>()) << "the card waits for the answer";
    shownDialog()->button(QStringLiteral("同意"))->click();
    QTRY_VERIFY(ModalOverlay::general() && ModalOverlay::general()->findChild<LoginShell*>());
    EXPECT_EQ(reportActions(), (QStringList{QStringLiteral("disagree"), QStringLiteral("agree")}));
}

TEST_F(PrivacySim, AgreeingWhileTheBasicVersionIsReportedEndsTheDialogOnceAndAgreementStays)
{
    int doneCalls = 0;
    PrivacyConsentMag::checkAndShowIfNeeded(&window, [&] { ++doneCalls; });
    QTRY_VERIFY(shownDialog());
    PrivacyPolicyUpdateDialog* d = shownDialog();
    d->onDisagreeTap();
    d->button(QStringLiteral("使用基础版本"))->click();
    // Clicked with no event loop turn in between, so the disagree report is still under way when
    // the agreement arrives.
    d->button(QStringLiteral("同意"))->click();
    QTRY_COMPARE(accounts.consentReports.size(), 2);
    QTRY_VERIFY(!shownDialog());
    // Leaves time for a late second call of the completion; without the wait, a count of 1 would
    // prove little.
    QTest::qWait(50);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(reportActions(), (QStringList{QStringLiteral("disagree"), QStringLiteral("agree")}));
    EXPECT_EQ(LocalStorageUtil::getString(QStringLiteral("privacy_policy_agreed_id")), QStringLiteral("2")) << "the last answer holds";
    EXPECT_TRUE(PrivacyConsentMag::isFullVersion());
}

// Starts from an agreed policy, stored before the footer is built so that the footer shows its
// withdraw link from the start. The layout makes the window the footer's owner.
class Withdrawal : public PrivacySim {
protected:
    AboutLegalFooter* footer = nullptr;
    void SetUp() override
    {
        PrivacySim::SetUp();
        LocalStorageUtil::setData(QStringLiteral("privacy_policy_agreed_id"), std::string("2"));
        footer = new AboutLegalFooter(&users, &window);
        window.layout()->addWidget(footer);
    }
    OverlayDialog* confirm() const
    {
        auto* d = window.findChild<OverlayDialog*>(QStringLiteral("withdraw_dialog"));
        return d && d->isInserted() ? d : nullptr;
    }
};

TEST_F(Withdrawal, ConfirmingReportsSignsOutAndHidesTheLink)
{
    users.fromJson(accounttest::user(), {}, false);
    EXPECT_TRUE(footer->withdrawShown());
    EXPECT_TRUE(footer->links()->plainText().startsWith(QStringLiteral("撤回 收集的相关个人信息可见 ")));
    footer->onWithdrawTap();
    ASSERT_TRUE(confirm());
    confirm()->button(QStringLiteral("确认撤回"))->click();
    EXPECT_TRUE(footer->withdrawing());
    footer->onWithdrawTap();
    EXPECT_FALSE(confirm()) << "a second tap while it runs asks nothing";
    // The link disappears when the run has ended, so the checks after this can read their state
    // without waiting.
    QTRY_VERIFY(!footer->withdrawShown());
    EXPECT_FALSE(footer->withdrawing());
    EXPECT_EQ(reportActions(), QStringList{QStringLiteral("disagree")});
    EXPECT_EQ(LocalStorageUtil::getString(QStringLiteral("privacy_policy_disagreed_id")), QStringLiteral("2"));
    EXPECT_FALSE(users.hasUser());
    EXPECT_FALSE(footer->links()->plainText().contains(QStringLiteral("撤回")));
}

// No user is loaded here, so consent is withdrawn but there is nobody to log out and the signal
// must not be sent.
TEST_F(Withdrawal, SignedOutTheUserDataStaysAlone)
{
    int loggedOut = 0;
    QObject::connect(&users, &UserInfoMag::loggedOut, &window, [&] { ++loggedOut; });
    footer->onWithdrawTap();
    confirm()->button(QStringLiteral("确认撤回"))->click();
    QTRY_VERIFY(!footer->withdrawShown());
    EXPECT_EQ(loggedOut, 0);
}

TEST_F(Withdrawal, CancelOrATapOutsideChangesNothing)
{
    users.fromJson(accounttest::user(), {}, false);
    struct Row { const char* name; std::function<void(OverlayDialog*)> answer; };
    const Row rows[] = {
        {"cancel", [](OverlayDialog* d) { d->button(QStringLiteral("取消"))->click(); }},
        {"tap outside", [](OverlayDialog* d) { d->tapOutside(); }},
    };
    // Both rows share one fixture, so the first answer must leave everything as it was for the
    // second to start from the same state. The short wait lets a report that should not be sent
    // arrive.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        footer->onWithdrawTap();
        ASSERT_TRUE(confirm());
        r.answer(confirm());
        QTest::qWait(20);
        EXPECT_TRUE(footer->withdrawShown());
        EXPECT_TRUE(users.hasUser());
        EXPECT_TRUE(accounts.consentReports.isEmpty());
    }
}

TEST_F(Withdrawal, TheBasicVersionShowsNoWithdrawAndTheLinksLaunch)
{
    LocalStorageUtil::remove(QStringLiteral("privacy_policy_agreed_id"));
    // The footer was built while the policy was agreed; the notice makes it look again now that
    // the id is gone.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strPrivacyConsentChanged);
    QTRY_VERIFY(!footer->withdrawShown());
    QStringList opened;
    OpenWebViewMag::instance().setMiniWindowOpener([&](const QString& title, const QString& url) { opened << title << url; });
    footer->links()->activate(QStringLiteral("agreement"));
    footer->links()->activate(QStringLiteral("privacy"));
    // The withdraw link is hidden by now, and activating it must do nothing: the four entries
    // below come from the other two links, a title and an address each.
    footer->links()->activate(QStringLiteral("withdraw"));
    OpenWebViewMag::instance().setMiniWindowOpener({});
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened[0], QStringLiteral("用户协议"));
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/privacy/index.html#/quvio_desktop/agreement")));
    EXPECT_EQ(opened[2], QStringLiteral("用户隐私"));
    EXPECT_TRUE(opened[3].endsWith(QStringLiteral("/privacy/index.html#/quvio_desktop/privacy")));
    EXPECT_FALSE(confirm());
}

} // namespace
