#pragma once

#include "app/core/session.h"
#include "app/core/quotefrequency.h"
#include "app/account/membership.h"
#include "app/account/usermo.h"

#include <QObject>
#include <QString>
#include <optional>

class QWidget;

namespace app {

// Who is signed in and with which membership: the one source for every subsystem.
// Token listeners connect to tokenChanged (and disconnect in pairs). The steps of the
// login and logout sequences that belong to other subsystems are signals, emitted in
// the order of the sequence; those subsystems connect to them.
class UserInfoMag : public Session {
    Q_OBJECT
public:
    static UserInfoMag& instance();
    UserInfoMag();

    // A guest's sign-in: the login card over context once the privacy consent is settled
    // (the sign-in screens define it).
    static void showLoginPage(QWidget* context);

    // --- token and session
    [[nodiscard]] QString token() const override { return m_token; }
    void setToken(const QString& token);
    // A token is held (possibly not yet confirmed by the user centre).
    [[nodiscard]] bool isLoggedIn() const { return !m_token.isEmpty(); }
    // A token held and the user centre's record of its user read: what the profile card
    // shows. A stored token the service has not confirmed (or could not) is not enough.
    [[nodiscard]] bool hasSignedInUser() const { return isLoggedIn() && hasUser(); }
    [[nodiscard]] QString strSession() const { return m_session; }
    void setSessionId(const QString& session);

    // --- the user and display data
    [[nodiscard]] const UserMo& userMo() const { return m_user; }
    [[nodiscard]] bool hasUser() const { return m_user.id.has_value(); }
    [[nodiscard]] const std::optional<ordered_json>& userInfoJson() const { return m_userJson; }
    [[nodiscard]] QString strNick() const { return m_nick; }
    [[nodiscard]] QString strAvatar() const { return m_avatar; }
    [[nodiscard]] QString strUserId() const { return m_userId; }
    [[nodiscard]] QString strVipHeadImage() const { return m_vipHeadImage; }
    [[nodiscard]] QString strLocation() const;
    [[nodiscard]] qint64 iVipLevel() const { return m_vipLevel; }

    // --- tier queries
    [[nodiscard]] Membership membership() const { return Membership(m_user, m_subEnginePlus); }
    [[nodiscard]] bool isVipUser() const { return membership().isVipUser(); }
    [[nodiscard]] bool isVipLiteUser() const { return membership().isVipLiteUser(); }
    [[nodiscard]] bool isVipSuperUser() const { return membership().isVipSuperUser(); }
    [[nodiscard]] bool isVipBlackUser() const { return membership().isVipBlackUser(); }
    [[nodiscard]] bool isVipYearUser() const { return membership().isVipYearUser(); }
    [[nodiscard]] bool isPlusMember() const { return membership().isPlusMember(); }
    [[nodiscard]] bool isVipOrLiteOrSuperUser() const { return membership().isVipOrLiteOrSuperUser(); }
    [[nodiscard]] bool isNormalUser() const { return membership().isNormalUser(); }
    [[nodiscard]] bool isVipExpiredUser() const { return membership().isVipExpiredUser(); }
    [[nodiscard]] bool isVipLiteExpiredUser() const { return membership().isVipLiteExpiredUser(); }
    [[nodiscard]] bool isVipSuperExpiredUser() const { return membership().isVipSuperExpiredUser(); }
    [[nodiscard]] bool isVipBlackExpiredUser() const { return membership().isVipBlackExpiredUser(); }
    [[nodiscard]] VipTypeEnum getVipTypeEnum() const { return membership().vipTypeEnum(); }
    [[nodiscard]] int getWebSocketLoginVipType() const { return membership().webSocketLoginVipType(); }

    // --- flash socket tier flags
    [[nodiscard]] bool bVipFlag() const { return m_vipFlag; }
    [[nodiscard]] bool bPlusFlag() const { return m_plusFlag; }
    [[nodiscard]] std::optional<FlashSocketTier> flashSocketTierOverride() const { return m_tierOverride; }
    [[nodiscard]] FlashSocketTier flashSocketTier() const;
    void forceFlashSocketNormalTier();
    void setPlus(); // the flash socket's downgrade clears the plus flag
    void clearVipFlag();
    void syncMembershipFromFlashUserLevel(FlashUserLevel level);

    // --- the session as requests and feeds see it
    QString userId() const override { return m_userId; }
    bool isSignedIn() const override { return isLoggedIn(); }
    int membershipCode() const override { return getWebSocketLoginVipType(); }
    bool isVip() const override { return isVipUser(); }
    bool isYearVip() const override { return isVipYearUser(); }
    FlashSocketTier flashTier() const override { return flashSocketTier(); }
    bool flashVipFlag() const override { return m_vipFlag; }
    bool flashPlusFlag() const override { return m_plusFlag; }
    void downgradeFlashTier() override;
    void forceNormalFlashTier() override { forceFlashSocketNormalTier(); }
    void applyFlashUserLevel(FlashUserLevel level) override { syncMembershipFromFlashUserLevel(level); }
    int quoteFrequencyMs() const override;

    // --- membership notifier (1 VIP or plus, 0 otherwise)
    [[nodiscard]] int membershipValue() const { return m_membership; }
    // Floating-window engine: the plus flag the main window pushes in.
    void applySubEnginePlusMembership(bool isPlus);
    [[nodiscard]] std::optional<bool> subEnginePlusMember() const { return m_subEnginePlus; }

    // --- quote refresh interval
    [[nodiscard]] int preferredQuoteFrequency();
    [[nodiscard]] int iQuoteFrequency();
    void setQuoteFrequency(int ms);

    // --- login-success and logout sequences
    // The login-success sequence. A user JSON that cannot be read as a user record is refused
    // as a whole: false, *error set, nothing changed.
    bool fromJson(const ordered_json& userJson, const QString& phone, bool bChangeScket = true,
                  QString* error = nullptr);
    void cleanAccount();
    void clearnUserInfo();

signals:
    void tokenChanged(const QString& token);
    void membershipChanged(int value);
    // Steps of the sequences that other subsystems carry out.
    void newsHistoryClearRequested();       // NewsMag.cleanHistData
    void flashSocketReconnectRequested();   // NewWebSocket1.reConnectSocket1
    void marketSocketReconnectRequested();  // SocketFactory.reConnectMarketSocket
    void calendarRefreshRequested();        // CalendarDaMag.reQuestCalendarData
    void plusEditionResetRequested();       // PlusEditionMag.resetOnLogout
    void tokenExpiredCleared();             // TokenStateProvider.clearTokenExpired
    void loginSucceeded();                  // AppInit.loginSuccessInit: hide the general overlay
    void loggedOut();                       // AppInit.logoutDispose

private:
    void setMembership(int v);
    void clearUserUtil();
    void ensureQuoteFrequencyLoaded() const;
    void loadQuoteFrequencyPreference() const;
    static void savePhoneToHistory(const QString& phone);

    // Read from the settings on first use.
    mutable int m_quoteFrequencyMs;
    mutable bool m_quoteFrequencyLoaded = false;
    QString m_token;
    QString m_session;
    QString m_nick;
    QString m_avatar;
    QString m_userId;
    QString m_vipHeadImage;
    qint64 m_vipLevel = 0;
    std::optional<ordered_json> m_userJson;
    bool m_vipFlag = false;
    bool m_plusFlag = false;
    std::optional<FlashSocketTier> m_tierOverride;
    UserMo m_user;
    int m_membership = 0;
    std::optional<bool> m_subEnginePlus;
};

} // namespace app
