#include "accountservice.h"

#include <QCryptographicHash>
#include <QFile>

namespace sim {
namespace {

QString md5(const QString& s)
{
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString field(const ordered_json& body, const char* key) { return corekit::jsonString(body, key); }

HttpReply refused(int status, const QString& message)
{
    ordered_json j{{"status", status}, {"message", message.toStdString()}, {"data", nullptr}};
    return HttpReply::json(j);
}

} // namespace

void AccountService::addAccount(SimAccount account) { m_accounts << std::move(account); }

bool AccountService::loadAccounts(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    const ordered_json j = corekit::parseJson(f.readAll());
    if (!j.is_object() || !j.contains("accounts") || !j["accounts"].is_array()) {
        if (error) *error = QStringLiteral("expected {\"accounts\": [...]}");
        return false;
    }
    for (const auto& a : j["accounts"]) {
        SimAccount acc;
        acc.mobile = corekit::jsonString(a, "mobile");
        acc.countryCode = corekit::jsonString(a, "country_code", acc.countryCode);
        acc.password = corekit::jsonString(a, "password");
        acc.smsCode = corekit::jsonString(a, "sms_code", acc.smsCode);
        if (a.contains("user") && a["user"].is_object())
            acc.user = a["user"];
        acc.malformed = corekit::jsonBool(a, "malformed");
        if (!acc.mobile.isEmpty())
            addAccount(std::move(acc));
    }
    return true;
}

QString AccountService::issueSsoCode(const QString& mobile)
{
    const QString code = QStringLiteral("sso-%1").arg(++m_serial);
    m_ssoCodes.insert(code, mobile);
    return code;
}

qint64 AccountService::userId(const QString& mobile) const
{
    for (int i = 0; i < m_accounts.size(); ++i)
        if (m_accounts[i].mobile == mobile)
            return 10000 + i;
    return 0;
}

SimAccount* AccountService::byMobile(const QString& mobile)
{
    for (auto& a : m_accounts)
        if (a.mobile == mobile)
            return &a;
    return nullptr;
}

QString AccountService::userOfToken(const QByteArray& token) const
{
    const QString mobile = m_tokens.value(QString::fromUtf8(token));
    return mobile.isEmpty() ? QString() : QString::number(userId(mobile));
}

SimAccount* AccountService::byToken(const QByteArray& token)
{
    const QString mobile = m_tokens.value(QString::fromUtf8(token));
    return mobile.isEmpty() ? nullptr : byMobile(mobile);
}

HttpReply AccountService::loginReply(const SimAccount& a)
{
    ordered_json user = a.user;
    if (!user.contains("id"))
        user["id"] = userId(a.mobile);
    if (a.malformed)
        user["vip_level"] = "not a number";
    const QString token = QStringLiteral("simtok-%1-%2").arg(a.mobile).arg(++m_serial);
    m_tokens.insert(token, a.mobile);
    user["token"] = token.toStdString();
    user["session"] = QStringLiteral("simsess-%1").arg(m_serial).toStdString();
    return HttpReply::envelope(user);
}

void AccountService::install(RouteTable& routes)
{
    routes.add("POST", QStringLiteral("/login"), [this](const HttpCall& c) {
        const ordered_json b = c.json();
        SimAccount* a = byMobile(field(b, "mobile"));
        if (!a || md5(a->password) != field(b, "password"))
            return refused(1001, QStringLiteral("账号或密码错误"));
        return loginReply(*a);
    });
    routes.add("POST", QStringLiteral("/login_sms"), [this](const HttpCall& c) {
        const ordered_json b = c.json();
        SimAccount* a = byMobile(field(b, "mobile"));
        if (!a || a->smsCode != field(b, "code"))
            return refused(1002, QStringLiteral("验证码错误"));
        return loginReply(*a);
    });
    routes.add("POST", QStringLiteral("/send_sms"), [this](const HttpCall& c) {
        const ordered_json b = c.json();
        if (field(b, "ticket").isEmpty() || field(b, "randomStr").isEmpty() || field(b, "mobile").isEmpty())
            return refused(1003, QStringLiteral("验证失败"));
        if (ticketCheck && !ticketCheck(field(b, "ticket"), field(b, "randomStr")))
            return refused(1003, QStringLiteral("验证失败"));
        smsSent << field(b, "mobile");
        return HttpReply::envelope(ordered_json::object());
    });
    routes.add("POST", QStringLiteral("/register"), [this](const HttpCall& c) {
        const ordered_json b = c.json();
        if (byMobile(field(b, "mobile")))
            return refused(1004, QStringLiteral("手机号已注册"));
        SimAccount a;
        a.mobile = field(b, "mobile");
        a.countryCode = field(b, "country_code");
        a.user = ordered_json{{"nick", a.mobile.toStdString()}, {"vip_level", 0}};
        addAccount(a);
        // Only the digest arrives, so the new account signs in here or by SMS code.
        return loginReply(m_accounts.last());
    });
    routes.add("POST", QStringLiteral("/modify_password_mobile"), [this](const HttpCall& c) {
        const ordered_json b = c.json();
        SimAccount* a = byMobile(field(b, "mobile"));
        if (!a || a->smsCode != field(b, "code"))
            return refused(1002, QStringLiteral("验证码错误"));
        return HttpReply::envelope(ordered_json::object());
    });
    routes.add("GET", QStringLiteral("/sso_rpl_token"), [this](const HttpCall& c) {
        const QString mobile = m_ssoCodes.take(c.query.queryItemValue(QStringLiteral("code")));
        if (mobile.isEmpty() || !byMobile(mobile))
            return refused(1005, QStringLiteral("code无效"));
        const QString token = QStringLiteral("simtok-%1-%2").arg(mobile).arg(++m_serial);
        m_tokens.insert(token, mobile);
        return HttpReply::envelope(ordered_json{{"token", token.toStdString()}});
    });
    routes.add("GET", QStringLiteral("/userinfo"), [this](const HttpCall& c) {
        SimAccount* a = byToken(c.header("x-token"));
        if (!a)
            return HttpReply::json(ordered_json{{"status", 401}, {"message", ""}}, 401);
        ordered_json user = a->user;
        if (!user.contains("id"))
            user["id"] = userId(a->mobile);
        user["session"] = "simsess-info";
        return HttpReply::envelope(user);
    });
    routes.add("POST", QStringLiteral("/logout_w_"), [](const HttpCall&) {
        return HttpReply::envelope(ordered_json::object());
    });
    routes.add("GET", QStringLiteral("/sms_country.json"), [](const HttpCall&) {
        return HttpReply::json(ordered_json::parse(R"([{"en":"China","zh":"中国","p_code":86,"code":"CN"},
            {"en":"Hong Kong","zh":"中国香港","p_code":852,"code":"HK"},{"en":"United States","zh":"美国","p_code":1,"code":"US"}])"));
    });
    routes.add("POST", QStringLiteral("/api/privacy/consent"), [this](const HttpCall& c) {
        consentReports << c.json();
        return HttpReply::envelope(ordered_json::object());
    });
    // Exact route: wins over the files prefix.
    routes.add("GET", QStringLiteral("/files/quvioclient/version_windows.txt"), [this](const HttpCall&) {
        ++versionGets;
        return HttpReply::text(versionFile, 200, "text/plain");
    });
}

QString AccountService::portsFileLines(const QString& httpBase)
{
    QString out;
    for (const char* name : {"QUVIO_LOGOUT_URL", "QUVIO_WEB_URL", "QUVIO_PRIVACY_URL", "QUVIO_APPSERVER_URL"})
        out += QString::fromLatin1(name) + QLatin1Char('=') + httpBase + QLatin1Char('\n');
    return out;
}

} // namespace sim
