/*
 * Drives an account manager through token changes, login, startup recheck, logout and membership
 * pushes, and checks what it stores, signals and logs. The fixture appends both the keys posted
 * through AccountNotify and the manager's own signals to one list, so a test can compare the exact
 * order in which the two kinds of event interleave. User data enters as JSON through fromJson and
 * leaves through clearnUserInfo, with the key-value store as the second place where results are
 * checked. The observer and OpenWebViewMag::instance() are shared by the whole process, so
 * callbacks put there have to be taken out before the test ends.
 */
#include "accounttestutil.h"

#include "app/account/accountnotify.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "corekit/logutils.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace app;
using accounttest::js;
using accounttest::user;

namespace {
class UserInfoMagTest : public ::testing::Test {
protected:
    accounttest::StoreFixture store;
    QStringList posted;
    QStringList steps;
    // Declared last, so it is destroyed before the lists its connected lambdas write to and before
    // the store fixture.
    std::unique_ptr<UserInfoMag> mag;

    void SetUp() override
    {
        // Installed before the manager is built, so keys posted from its constructor would be
        // recorded too. The lambda holds this, which is why TearDown has to replace it before the
        // fixture goes away.
        AccountNotify::setObserver([this](const QString& k) { posted << k; steps << k; });
        mag = std::make_unique<UserInfoMag>();
        // Turns a name into a slot that records it. The slot keeps the bare pointer, so the name
        // must be a string literal or something else that outlives the manager. The connections
        // have no context object and last until the manager is destroyed.
        auto step = [this](const char* name) { return [this, name] { steps << QString::fromLatin1(name); }; };
        QObject::connect(mag.get(), &UserInfoMag::newsHistoryClearRequested, step("news"));
        QObject::connect(mag.get(), &UserInfoMag::flashSocketReconnectRequested, step("flash"));
        QObject::connect(mag.get(), &UserInfoMag::marketSocketReconnectRequested, step("market"));
        QObject::connect(mag.get(), &UserInfoMag::calendarRefreshRequested, step("calendar"));
        QObject::connect(mag.get(), &UserInfoMag::plusEditionResetRequested, step("plus"));
        QObject::connect(mag.get(), &UserInfoMag::tokenExpiredCleared, step("expired"));
    }
    void TearDown() override { AccountNotify::setObserver({}); }

    static QStringList history()
    {
        QStringList out;
        // A missing list becomes an empty array, so the loop does not run and the result is empty.
        // value_or returns by value, and the range-for keeps that temporary alive for the whole
        // loop.
        for (const auto& e : corekit::LocalStorageUtil::getList(QStringLiteral("phone_history")).value_or(ordered_json::array()))
            out << QString::fromStdString(e.get<std::string>());
        return out;
    }
};
} // namespace

TEST_F(UserInfoMagTest, SetTokenNotifiesOnlyOnChangeButAlwaysStores)
{
    QSignalSpy spy(mag.get(), &UserInfoMag::tokenChanged);
    mag->setToken(QStringLiteral("t1"));
    // Deletes the stored copy behind the manager's back. Setting the same token again must then
    // write it once more, although the signal count stays at 1.
    corekit::LocalStorageUtil::remove(QStringLiteral("quvio_token"));
    mag->setToken(QStringLiteral("t1"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(corekit::LocalStorageUtil::getString(QStringLiteral("quvio_token")), QStringLiteral("t1"));
    EXPECT_FALSE(corekit::LogUtils::pendingText().contains(QStringLiteral("t1")));
}

TEST_F(UserInfoMagTest, TokenNeverReachesAnUnverifiedCompanion)
{
    QList<ordered_json> sent;
    auto& web = OpenWebViewMag::instance();
    web.setCommandSender([&](const ordered_json& c) { sent << c; });
    // With the second flag false the token is held back, but commands without a token still go
    // out. That is why the theme command below is the first and only entry in sent, although
    // setToken ran before it.
    web.setCompanionProbe([] { return OpenWebViewMag::CompanionState{true, false}; });
    mag->setToken(QStringLiteral("secret-1"));
    web.setQuvioWebViewSate(js(R"({"idark":1})"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], js(R"({"idark":1})"));

    web.setCompanionProbe([] { return OpenWebViewMag::CompanionState{true, true}; });
    mag->setToken(QStringLiteral("secret-2"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1], js(R"({"token":"secret-2"})"));

    // The shared instance would otherwise keep a sender that writes to the local list after this
    // test has returned.
    web.setCompanionProbe({});
    web.setCommandSender({});
    OpenWebViewMag fresh; // the platform default: no companion
    fresh.setCommandSender([&](const ordered_json& c) { sent << c; });
    fresh.setQuvioWebViewSate(js(R"({"token":"x"})"));
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(UserInfoMagTest, LoginSequenceFillsTheManagerInOrder)
{
    // A stored 0 takes effect here because the user below is a VIP; with the same stored value a
    // plain user is held at 1000.
    corekit::LocalStorageUtil::setData(QStringLiteral("quoteFrequency"), 0);
    QSignalSpy membership(mag.get(), &UserInfoMag::membershipChanged);
    ASSERT_TRUE(mag->fromJson(user(R"({"vip_info":{"ucenter_vip":{"is_vip":1}}})"), QStringLiteral("13800000000")));
    EXPECT_EQ(mag->token(), QStringLiteral("tok-1001"));
    EXPECT_EQ(mag->strSession(), QStringLiteral("sess-1"));
    EXPECT_EQ(mag->strUserId(), QStringLiteral("1001"));
    EXPECT_EQ(mag->strNick(), QStringLiteral("tester"));
    EXPECT_EQ(mag->strLocation(), QStringLiteral("Shanghai"));
    EXPECT_EQ(mag->iVipLevel(), 2);
    EXPECT_TRUE(mag->bVipFlag());
    EXPECT_EQ(mag->flashSocketTier(), FlashSocketTier::vip);
    EXPECT_EQ(mag->membershipValue(), 1);
    EXPECT_EQ(membership.count(), 1);
    EXPECT_EQ(mag->strVipHeadImage(), QStringLiteral("assets/image/diamond_vip.png"));
    EXPECT_EQ(mag->iQuoteFrequency(), 0);
    // The phone number is recorded first, and both socket reconnects are requested before the
    // login key is posted, so listeners of that key run after those requests. Expiry and calendar
    // follow it.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("strSavePhoneToHistory"), QStringLiteral("news"), QStringLiteral("flash"),
                                  QStringLiteral("market"), QStringLiteral("strLoginSucces"), QStringLiteral("expired"),
                                  QStringLiteral("calendar")}));
    EXPECT_EQ(history(), QStringList{QStringLiteral("13800000000")});
    const QString log = corekit::LogUtils::pendingText();
    // Proves that the user data was logged at all; without this line the two checks for missing
    // secrets would also pass on an empty log.
    EXPECT_TRUE(log.contains(QStringLiteral("userInfo:")));
    EXPECT_FALSE(log.contains(QStringLiteral("tok-1001")));
    EXPECT_FALSE(log.contains(QStringLiteral("sess-1")));
}

TEST_F(UserInfoMagTest, StartupRecheckLeavesSocketsAndTakesStoredSession)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("quvio_session_id"), "stored-s");
    ordered_json u = user();
    u.erase("session");
    // The empty phone number leaves the history untouched, and the false drops the news, flash and
    // market steps that a full login has. With no session in the JSON, the manager falls back to
    // the stored one.
    ASSERT_TRUE(mag->fromJson(u, {}, false));
    EXPECT_EQ(mag->strSession(), QStringLiteral("stored-s"));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("strLoginSucces"), QStringLiteral("expired"), QStringLiteral("calendar")}));
    EXPECT_FALSE(corekit::LocalStorageUtil::getData(QStringLiteral("phone_history")).is_array());
}

TEST_F(UserInfoMagTest, MalformedUserJsonIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(mag->fromJson(user(), {}));
    steps.clear();
    QString error;
    // The token in this JSON is valid and only vip_level has the wrong type. If fields were
    // applied as they were read, the token would already be "other" by the time the error was
    // found, so the check for tok-1001 shows that nothing is taken over in part.
    EXPECT_FALSE(mag->fromJson(user(R"({"token":"other","vip_level":"high"})"), QStringLiteral("1"), true, &error));
    EXPECT_FALSE(mag->fromJson(js("[]"), {}));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(mag->token(), QStringLiteral("tok-1001"));
    EXPECT_EQ(mag->iVipLevel(), 2);
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(UserInfoMagTest, PhoneHistoryKeepsTenNewestFirst)
{
    // Seeds "100" to "109". Adding "999" puts it in front and pushes out "109", so "108" becomes
    // the last entry.
    ordered_json ten = ordered_json::array();
    for (int i = 0; i < 10; ++i)
        ten.push_back(QString::number(100 + i).toStdString());
    corekit::LocalStorageUtil::setData(QStringLiteral("phone_history"), ten);
    mag->fromJson(user(), QStringLiteral("999"));
    QStringList h = history();
    ASSERT_EQ(h.size(), 10);
    EXPECT_EQ(h.first(), QStringLiteral("999"));
    EXPECT_EQ(h.last(), QStringLiteral("108"));
    // "100" is already in the list at index 1. It moves to the front instead of being added twice,
    // so the list starts 100, 999 and still holds ten numbers.
    mag->fromJson(user(), QStringLiteral("100"));
    h = history();
    EXPECT_EQ(h.size(), 10);
    EXPECT_EQ(h.mid(0, 2), (QStringList{QStringLiteral("100"), QStringLiteral("999")}));
}

TEST_F(UserInfoMagTest, LogoutClearsEverythingAndResetsTheQuoteInterval)
{
    mag->setQuoteFrequency(0);
    // An empty flash_x object is enough to make the user a plus member; its mere presence counts.
    ASSERT_TRUE(mag->fromJson(user(R"({"member_info":{"flash_x":{}}})"), {}));
    EXPECT_EQ(mag->flashSocketTier(), FlashSocketTier::plus);
    QSignalSpy tokens(mag.get(), &UserInfoMag::tokenChanged);
    // Drops the login's entries, so the comparison at the end covers the logout alone.
    steps.clear();
    mag->clearnUserInfo();
    EXPECT_EQ(tokens.count(), 1);
    EXPECT_TRUE(tokens.at(0).at(0).toString().isEmpty());
    EXPECT_FALSE(mag->hasUser());
    EXPECT_TRUE(mag->token().isEmpty());
    EXPECT_TRUE(mag->strSession().isEmpty());
    EXPECT_FALSE(mag->userInfoJson().has_value());
    EXPECT_FALSE(mag->bPlusFlag());
    EXPECT_EQ(mag->membershipValue(), 0);
    EXPECT_FALSE(corekit::LocalStorageUtil::store().contains(QStringLiteral("quvio_token")));
    EXPECT_EQ(corekit::LocalStorageUtil::getInt(QStringLiteral("quoteFrequency")), 3000);
    // The market reconnect is expected twice and both are pinned by this comparison. Logout ends
    // with the same key that login posts, so listeners of that key must look at the manager to
    // tell the two apart.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("calendar"), QStringLiteral("market"), QStringLiteral("market"),
                                  QStringLiteral("plus"), QStringLiteral("news"), QStringLiteral("flash"),
                                  QStringLiteral("strLoginSucces")}));
}

TEST_F(UserInfoMagTest, QuoteIntervalIsCappedByWhatTheUserMayHave)
{
    // The preferred interval is what the store holds, while the effective one is raised to what
    // the user may have. With 0 preferred, the effective value is 3000 with no user, 1000 for a
    // plain user and 0 for a VIP.
    corekit::LocalStorageUtil::setData(QStringLiteral("quoteFrequency"), 0);
    UserInfoMag m;
    EXPECT_EQ(m.preferredQuoteFrequency(), 0);
    EXPECT_EQ(m.iQuoteFrequency(), 3000);
    m.fromJson(user(), {}, false);
    EXPECT_EQ(m.iQuoteFrequency(), 1000);
    m.fromJson(user(R"({"vip_info":{"ucenter_vip":{"is_vip":1}}})"), {}, false);
    EXPECT_EQ(m.iQuoteFrequency(), 0);

    corekit::LocalStorageUtil::setData(QStringLiteral("quoteFrequency"), 1500);
    UserInfoMag other;
    EXPECT_EQ(other.preferredQuoteFrequency(), 3000) << "a value of no tier is ignored";
}

TEST_F(UserInfoMagTest, FlashLevelsAndTheSubEnginePush)
{
    mag->fromJson(user(R"({"vip_info":{"ucenter_vip":{"is_vip":1}}})"), {}, false);
    // A level pushed later overrides what the JSON said: the VIP flag set by the import above is
    // gone after elite.
    mag->syncMembershipFromFlashUserLevel(FlashUserLevel::elite);
    EXPECT_FALSE(mag->bVipFlag());
    EXPECT_FALSE(mag->bPlusFlag());
    EXPECT_EQ(mag->flashSocketTier(), FlashSocketTier::normal);
    mag->syncMembershipFromFlashUserLevel(FlashUserLevel::plusVip);
    EXPECT_EQ(mag->flashSocketTier(), FlashSocketTier::plusVip);
    mag->forceFlashSocketNormalTier();
    EXPECT_EQ(mag->flashSocketTier(), FlashSocketTier::normal);

    UserInfoMag sub;
    QSignalSpy spy(&sub, &UserInfoMag::membershipChanged);
    sub.applySubEnginePlusMembership(false);
    sub.applySubEnginePlusMembership(false);
    // Two identical pushes add up to four signals while the value stays 0, so a repeated value
    // must not be filtered out before listeners are told.
    EXPECT_EQ(spy.count(), 4) << "listeners hear both pushes";
    EXPECT_EQ(sub.membershipValue(), 0);
    sub.applySubEnginePlusMembership(true);
    EXPECT_TRUE(sub.isPlusMember());
}
