#pragma once

#include "app/account/accounthttp.h"
#include "corekit/json.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

namespace app {

class SocketServer;
class UserInfoMag;

// The user-centre client: the four form requests, the SMS code after a captcha, the
// browser-login code exchange, the token check and logout; plus the loopback server that
// accepts captcha results from a local sender. Outcomes reach the screens through toasts,
// the overlay signals and the user-info manager's sequences.
class LoginRequestMag : public QObject {
    Q_OBJECT
public:
    static LoginRequestMag& instance();
    explicit LoginRequestMag(UserInfoMag* users = nullptr, QObject* parent = nullptr);
    ~LoginRequestMag() override;

    void requestLogin(const QString& phone, const QString& password, const QString& countryCode);
    void requestPhoneSmsLogin(const QString& phone, const QString& countryCode, const QString& smsCode);
    void requestPhoneRegister(const QString& phone, const QString& countryCode, const QString& smsCode,
                              const QString& password);
    void requestForgetPassword(const QString& phone, const QString& countryCode, const QString& smsCode,
                               const QString& newPassword);
    // First step of an SMS code: remembers the phone and asks for the captcha page.
    bool openCefUrl(const QString& phone, const QString& countryCode);
    void requestGetSmsCode(const QString& ticket, const QString& randomStr);
    void requestToken(const QString& code);
    void requestUserInfo(bool bChangeScket = true);
    void requestLogOut();

    // Port 14044: captcha results from a local sender. Later calls do nothing.
    void initSocketServer(quint16 port = 14044);
    void handleSocketMessage(const ordered_json& message);
    [[nodiscard]] quint16 verifyServerPort() const; // 0 while not listening

    [[nodiscard]] QString pendingPhone() const { return m_pendingPhone; }
    [[nodiscard]] QString pendingCountryCode() const { return m_pendingCountryCode; }

    [[nodiscard]] static QString md5(const QString& text);

    // A user-info check that got no verdict on the token (no reply, a busy service, a reply
    // that does not read) is asked again after firstMs, doubling up to maxMs.
    struct RetryTiming {
        int firstMs = 5000;
        int maxMs = 300000;
    };
    void setRetryTiming(const RetryTiming& t) { m_retryTiming = t; }
    [[nodiscard]] bool userInfoRetryPending() const { return m_userInfoRetry.isActive(); }

    // The text shown when a reply cannot be understood.
    static inline const QString kMalformedReply = QStringLiteral("服务器返回的数据有误，请稍后重试");

signals:
    void verifyPageRequested(int height);  // show the captcha page in the verification slot
    void loginOverlayDismissRequested();   // hide the login page (general slot)

private:
    bool validatePhoneNumber(const QString& phone);
    void postForm(const QString& path, ordered_json body, std::function<void(const ordered_json& data)> handle);
    void handleLoginReply(const ordered_json& data, const QString& phone, const QString& successText);
    UserInfoMag& users() const;
    void retryUserInfoLater(bool bChangeScket);
    void refuseToken();

    UserInfoMag* m_users;
    QString m_pendingPhone;
    QString m_pendingCountryCode;
    SocketServer* m_verifyServer = nullptr;
    RetryTiming m_retryTiming;
    QTimer m_userInfoRetry;
    int m_userInfoRetries = 0;
    QString m_retryToken;
    bool m_retryChangesSockets = false;
};

} // namespace app
