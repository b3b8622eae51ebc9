/*
 * Holds the signed-in user's state and runs the login and logout sequences. fromJson() parses the
 * whole reply first, then fills user, token, session, flags and membership value, and only then
 * asks the feeds to reconnect. On logout clearnUserInfo() lets cleanAccount() empty the account
 * data before it emits its own resets. The flash tier comes from two flags and an override, apart
 * from the membership value, while token, session, quote interval and phone history are also
 * written to local storage.
 */
#include "app/account/userinfomag.h"

#include "app/account/openwebviewmag.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "corekit/jsonfields.h"

namespace app {
namespace {
const QString kTokenKey = QStringLiteral("quvio_token");
const QString kSessionKey = QStringLiteral("quvio_session_id");
const QString kQuoteFrequencyKey = QStringLiteral("quoteFrequency");
const QString kPhoneHistoryKey = QStringLiteral("phone_history");
constexpr int kPhoneHistoryMax = 10;

int guestQuoteMs() { return QuoteFrequencyConfig::of(QuoteFrequencyTier::guest); }
} // namespace

UserInfoMag& UserInfoMag::instance()
{
    static UserInfoMag s;
    return s;
}

UserInfoMag::UserInfoMag()
    : m_quoteFrequencyMs(guestQuoteMs())
{
    loadQuoteFrequencyPreference();
}

// The member changes before the web views and listeners are told, so a slot that calls token()
// gets the new one. An unchanged token is not announced, but is still written to the store.
void UserInfoMag::setToken(const QString& token)
{
    if (m_token != token) {
        m_token = token;
        ordered_json command = ordered_json::object();
        command["token"] = token.toStdString();
        OpenWebViewMag::instance().setQuvioWebViewSate(command);
        corekit::LogUtils::i(corekit::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                             + QStringLiteral(" 登录token已变更"));
        emit tokenChanged(m_token);
        emit changed();
    }
    corekit::LocalStorageUtil::setData(kTokenKey, m_token.toStdString());
}

// An empty session does not clear: it reads the last stored one back. To clear, cleanAccount()
// empties m_session directly.
void UserInfoMag::setSessionId(const QString& session)
{
    if (!session.isEmpty()) {
        m_session = session;
        corekit::LocalStorageUtil::setData(kSessionKey, session.toStdString());
        return;
    }
    m_session = corekit::LocalStorageUtil::getString(kSessionKey).value_or(QString());
}

QString UserInfoMag::strLocation() const
{
    if (!m_userJson)
        return {};
    return corekit::jsonfield::textFormOf(*m_userJson, "location").value_or(QString()).trimmed();
}

FlashSocketTier UserInfoMag::flashSocketTier() const
{
    // The override beats the flags until it is reset. Both flags are tested together first, since
    // either single test would also match a plusVip user.
    if (m_tierOverride)
        return *m_tierOverride;
    if (m_vipFlag && m_plusFlag) return FlashSocketTier::plusVip;
    if (m_plusFlag) return FlashSocketTier::plus;
    if (m_vipFlag) return FlashSocketTier::vip;
    return FlashSocketTier::normal;
}

// Splits the level into the two flags: gold gives vip without plus, plusVip sets both, elite
// clears both. Dropping the override lets flashSocketTier() follow the flags again; m_membership
// stays as it is.
void UserInfoMag::syncMembershipFromFlashUserLevel(FlashUserLevel level)
{
    FlashSocketTier tier = FlashSocketTier::normal;
    switch (level) {
    case FlashUserLevel::nor:
    case FlashUserLevel::elite: tier = FlashSocketTier::normal; break;
    case FlashUserLevel::vip:
    case FlashUserLevel::gold: tier = FlashSocketTier::vip; break;
    case FlashUserLevel::plus: tier = FlashSocketTier::plus; break;
    case FlashUserLevel::plusVip: tier = FlashSocketTier::plusVip; break;
    }
    m_vipFlag = tier == FlashSocketTier::vip || tier == FlashSocketTier::plusVip;
    m_plusFlag = tier == FlashSocketTier::plus || tier == FlashSocketTier::plusVip;
    m_tierOverride.reset();
    emit changed();
}

void UserInfoMag::forceFlashSocketNormalTier()
{
    m_tierOverride = FlashSocketTier::normal;
    emit changed();
}

void UserInfoMag::setPlus()
{
    m_plusFlag = false;
    emit changed();
}

void UserInfoMag::clearVipFlag()
{
    m_vipFlag = false;
    emit changed();
}

void UserInfoMag::downgradeFlashTier()
{
    m_vipFlag = false;
    m_plusFlag = false;
    m_tierOverride = FlashSocketTier::normal;
    emit changed();
}

void UserInfoMag::setMembership(int v)
{
    if (m_membership == v)
        return;
    m_membership = v;
    emit membershipChanged(v);
    emit changed();
}

void UserInfoMag::applySubEnginePlusMembership(bool isPlus)
{
    m_subEnginePlus = isPlus;
    m_plusFlag = isPlus;
    // With m_membership and v both 1, listeners get 0 and then 1. A set m_vipFlag keeps v at 1
    // even when isPlus is false.
    const int v = (m_vipFlag || isPlus) ? 1 : 0;
    // Listeners must hear every push, also one that repeats the value.
    if (m_membership == v)
        setMembership(1 - v);
    setMembership(v);
}

void UserInfoMag::ensureQuoteFrequencyLoaded() const
{
    if (m_quoteFrequencyLoaded)
        return;
    m_quoteFrequencyLoaded = true;
    loadQuoteFrequencyPreference();
}

void UserInfoMag::loadQuoteFrequencyPreference() const
{
    if (!corekit::LocalStorageUtil::store().isInitialised())
        return;
    const auto stored = corekit::LocalStorageUtil::getInt(kQuoteFrequencyKey);
    // The stored number must fit an int and match a known tier; otherwise the value held so far
    // stays.
    if (stored && int(*stored) == *stored && QuoteFrequencyConfig::tierFromMs(int(*stored)))
        m_quoteFrequencyMs = int(*stored);
}

int UserInfoMag::preferredQuoteFrequency()
{
    ensureQuoteFrequencyLoaded();
    return m_quoteFrequencyMs;
}

int UserInfoMag::iQuoteFrequency() { return quoteFrequencyMs(); }

// Combines the preference with the user's standing to get the interval in force;
// preferredQuoteFrequency() gives the bare preference.
int UserInfoMag::quoteFrequencyMs() const
{
    ensureQuoteFrequencyLoaded();
    return QuoteFrequencyConfig::effectiveMs(hasUser(), isVipUser(), m_quoteFrequencyMs);
}

void UserInfoMag::setQuoteFrequency(int ms)
{
    // Marks the lazy load as done, so a later getter cannot put a stored value over ms.
    ensureQuoteFrequencyLoaded();
    m_quoteFrequencyMs = ms;
    corekit::LocalStorageUtil::setData(kQuoteFrequencyKey, ms);
    emit changed();
    emit marketSocketReconnectRequested();
}

void UserInfoMag::savePhoneToHistory(const QString& phone)
{
    if (phone.isEmpty())
        return;
    QStringList list;
    if (const auto stored = corekit::LocalStorageUtil::getList(kPhoneHistoryKey)) {
        // An entry that is no string is taken as its JSON text: a stored number 123 becomes "123"
        // and can still match phone.
        for (const auto& e : *stored)
            list << (e.is_string() ? QString::fromStdString(e.get<std::string>()) : QString::fromStdString(e.dump()));
    }
    // A known number moves to the front instead of appearing twice. With ten others stored, a new
    // one makes eleven and the last is dropped.
    const int at = list.indexOf(phone);
    if (at >= 0)
        list.removeAt(at);
    list.prepend(phone);
    while (list.size() > kPhoneHistoryMax)
        list.removeLast();
    ordered_json out = ordered_json::array();
    for (const QString& p : list)
        out.push_back(p.toStdString());
    corekit::LocalStorageUtil::setData(kPhoneHistoryKey, std::move(out));
}

bool UserInfoMag::fromJson(const ordered_json& userJson, const QString& phone, bool bChangeScket, QString* error)
{
    // Read everything first, so a reply we cannot trust leaves the signed-in state as it was.
    QString readError;
    std::optional<UserMo> user = UserMo::read(userJson, &readError);
    if (!user) {
        corekit::LogUtils::e(QStringLiteral("用户信息无法解析: ") + readError);
        if (error) *error = readError;
        return false;
    }

    m_user = std::move(*user);
    m_userJson = userJson;

    ordered_json logged = userJson;
    logged.erase("token");
    logged.erase("session");
    corekit::LogUtils::i(QStringLiteral("userInfo:") + QString::fromUtf8(corekit::dumpJson(logged)));

    m_nick = m_user.nick.value_or(QString());
    m_avatar = m_user.avatar.value_or(QString());
    m_userId = corekit::jsonfield::textFormOf(userJson, "id").value_or(QString());

    const QString newToken = corekit::jsonfield::textFormOf(userJson, "token").value_or(QString());
    // A reply without a token keeps the one in use.
    if (!newToken.isEmpty())
        setToken(newToken);
    setSessionId(corekit::jsonfield::textFormOf(userJson, "session").value_or(QString()));

    if (!phone.isEmpty()) {
        savePhoneToHistory(phone);
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strSavePhoneToHistory);
    }

    m_vipLevel = m_user.vip_level.value_or(0);
    // Built without the pushed plus flag, so both flags rest on the user record alone;
    // membership() below does include m_subEnginePlus.
    const Membership own(m_user, std::nullopt);
    m_vipFlag = own.isVipUser();
    m_plusFlag = own.isPlusMemberFromUser();
    m_tierOverride.reset();
    setMembership((m_vipFlag || m_plusFlag) ? 1 : 0);
    m_vipHeadImage = membership().vipHeadImage();
    // Needed even after setMembership(), which stays silent when the value is unchanged although
    // the user data is new.
    emit changed();

    if (bChangeScket) {
        emit newsHistoryClearRequested();
        emit flashSocketReconnectRequested();
        emit marketSocketReconnectRequested();
    }
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strLoginSucces);
    emit loginSucceeded();
    corekit::LogUtils::i(QStringLiteral("登录成功后，"));
    emit tokenExpiredCleared();
    emit calendarRefreshRequested();
    loadQuoteFrequencyPreference();
    return true;
}

// Empties the token without a signal; cleanAccount() has already announced that through
// setToken().
void UserInfoMag::clearUserUtil()
{
    m_user = UserMo{};
    m_token.clear();
    m_session.clear();
    setMembership(0);
}

void UserInfoMag::cleanAccount()
{
    corekit::LogUtils::i(QStringLiteral("清理账号信息"));
    // Must run while m_token still holds the old value, or there is no difference to announce. It
    // also writes the empty token to the store, so the key is removed only afterwards.
    setToken(QString());
    m_session.clear();
    m_nick.clear();
    m_avatar.clear();
    m_userId.clear();
    m_vipHeadImage.clear();
    m_userJson.reset();
    m_vipFlag = false;
    m_plusFlag = false;
    m_tierOverride.reset();
    corekit::LocalStorageUtil::remove(kTokenKey);
    emit calendarRefreshRequested();
    clearUserUtil();
    // Comes after the user is reset, so slots on its signals find a guest. It also overwrites the
    // stored preference.
    setQuoteFrequency(guestQuoteMs());
    emit marketSocketReconnectRequested();
}

void UserInfoMag::clearnUserInfo()
{
    corekit::LogUtils::i(QStringLiteral("清理用户信息"));
    cleanAccount();
    emit plusEditionResetRequested();
    emit newsHistoryClearRequested();
    emit flashSocketReconnectRequested();
    // Logout posts the same key as login, so an observer has to tell them apart by the state, for
    // example isLoggedIn().
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strLoginSucces);
    emit loggedOut();
}

} // namespace app
