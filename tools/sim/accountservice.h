#pragma once

#include "routetable.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace sim {

// One account of the simulated user centre. Accounts are settings of the simulator
// (a JSON file or added by tests), never part of the program.
struct SimAccount {
    QString mobile;
    QString countryCode = QStringLiteral("86");
    QString password;                         // clear text of the setting; clients send its MD5
    QString smsCode = QStringLiteral("000000");
    ordered_json user = ordered_json::object(); // the user JSON without token and session
    bool malformed = false;                   // answer logins with a user JSON of the wrong types
};

// The user-centre routes, the privacy consent report, the country list and the version file.
class AccountService {
public:
    void install(RouteTable& routes);

    void addAccount(SimAccount account);
    // Reads {"accounts":[{mobile,country_code,password,sms_code,user,malformed}]}.
    bool loadAccounts(const QString& path, QString* error = nullptr);
    [[nodiscard]] int accountCount() const { return int(m_accounts.size()); }
    // The token was issued by a login here.
    [[nodiscard]] bool knowsToken(const QString& token) const { return m_tokens.contains(token); }
    // The user id of the account a login here gave the token to, empty when none did.
    [[nodiscard]] QString userOfToken(const QByteArray& token) const;
    // The token's account is a VIP by its user record (an active "ucenter_vip" grade).
    [[nodiscard]] bool isVipToken(const QByteArray& token) const;
    // The nick of that account ("" when none).
    [[nodiscard]] QString nickOfToken(const QByteArray& token) const;
    // Every account as (user id, nick).
    [[nodiscard]] QList<QPair<QString, QString>> users() const;

    // A one-time browser-login code for the account.
    QString issueSsoCode(const QString& mobile);

    // The issued tokens live in this file too (owner-only), so that a restarted simulator
    // still knows the sessions of a running app. Empty: memory only.
    void setStateFile(const QString& path);
    // Reads the tokens a previous run issued; false when the file exists but cannot be read.
    bool loadState(QString* error = nullptr);

    QByteArray versionFile = R"({"version":27,"version_ex":"1.0.0","title":"","download_url":"","force":false,"data":"","show_a":true,"policy_id":"","policy_data":""})";
    int versionGets = 0;
    // Sets the version file's fields as given (a wrong type stays wrong, for the app's
    // strict reading): version, force, title, data, download_url, policy_id, policy_data.
    // "/__sim/account/version" takes the same object.
    void setVersionFields(const ordered_json& fields);
    // A whole version file from disk (--version-file); false when it is not a JSON object.
    bool loadVersionFile(const QString& path, QString* error = nullptr);
    // The release page and installer the version file's "download_url" can name, on the
    // files host: "/files/release/index.html" and "/files/release/QuvioSetup.exe".
    static QByteArray releaseInstaller();
    int installerGets = 0;
    QList<ordered_json> consentReports;
    QStringList smsSent; // mobiles
    // When set, "/send_sms" wants a captcha ticket and random string it accepts.
    std::function<bool(const QString& ticket, const QString& randstr)> ticketCheck;

    // The captcha: the pairs the simulator's captcha page hands out ("/__sim/account/captcha"
    // issues one); "/send_sms" takes each pair once and refuses any other.
    struct CaptchaPass {
        QString ticket;
        QString randstr;
    };
    CaptchaPass issueCaptcha();
    struct SmsRequest {
        QString mobile;
        QString countryCode;
        QString ticket;
    };
    QList<SmsRequest> smsRequests;

    // The country list. The route table counts its GETs and holds its faults;
    // "/__sim/account/countries/fail" {"mode": "500" | "not_array"} fails the next one.
    static constexpr const char* kCountryRoute = "/sms_country.json";
    static ordered_json countryList();
    // The failed reply a mode stands for: "500" HTTP 500, "not_array" the list inside an
    // object; none for any other.
    [[nodiscard]] static std::optional<HttpReply> countryFailure(const QString& mode);

    // KEY=VALUE lines for the account hosts the networking core's list does not carry.
    [[nodiscard]] static QString portsFileLines(const QString& httpBase);
    // The user id an account signs in with (0: no such mobile).
    [[nodiscard]] qint64 userId(const QString& mobile) const;

private:
    // Sign-in and the account.
    HttpReply passwordLogin(const HttpCall& call);
    HttpReply smsLogin(const HttpCall& call);
    HttpReply sendSms(const HttpCall& call);
    HttpReply captchaPass();
    HttpReply registerAccount(const HttpCall& call);
    HttpReply resetPassword(const HttpCall& call);
    HttpReply webLogin(const HttpCall& call);
    HttpReply redeemSsoCode(const HttpCall& call);
    HttpReply userInfo(const HttpCall& call);
    static HttpReply logout();
    HttpReply consent(const HttpCall& call);
    // The country list and its controls.
    static HttpReply countries();
    static HttpReply failCountries(RouteTable& routes, const HttpCall& call);
    [[nodiscard]] static HttpReply countryGets(const RouteTable& routes);
    // The version file and the release.
    HttpReply versionFileReply();
    HttpReply setVersion(const HttpCall& call);
    static HttpReply releasePage();
    static HttpReply emblem();
    HttpReply installerReply();

    HttpReply loginReply(const SimAccount& a);
    SimAccount* byMobile(const QString& mobile);
    SimAccount* byToken(const QByteArray& token);
    QString issueToken(const QString& mobile);
    void saveState() const;

    QList<SimAccount> m_accounts;
    QHash<QString, QString> m_tokens;   // token -> mobile
    QHash<QString, QString> m_ssoCodes; // code -> mobile
    QHash<QString, QString> m_captchas; // ticket -> randstr
    int m_serial = 0;
    QString m_stateFile;
};

} // namespace sim
