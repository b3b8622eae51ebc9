/*
 * Plays the account server in memory: install() binds the routes to the methods here, which look
 * an account up by mobile and answer with canned or derived JSON. A login of any kind ends in
 * issueToken(), and later requests go back from token to mobile to account. One serial counter
 * numbers tokens, sessions, browser codes and captcha pairs. Tokens and the serial can outlive the
 * process through the state file; accounts, codes and captchas do not. Load the accounts before
 * calling loadState(), which drops tokens of unknown mobiles, and call that before the first
 * login, since saving rewrites the whole file.
 */
#include "accountservice.h"

#include "corekit/jsonfields.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <utility>

using corekit::jsonfield::boolOf;
using corekit::jsonfield::intOf;
using corekit::jsonfield::stringOf;

namespace sim {
namespace {

// Lowercase hex of the UTF-8 bytes. The comparison in passwordLogin() is case-sensitive, so a
// client has to send lowercase too.
QString md5(const QString& s)
{
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Folds an absent value into an empty string, so the handlers test for empty instead of unpacking
// an optional.
QString field(const ordered_json& body, const char* key) { return stringOf(body, key).value_or(QString()); }

// The status goes into the JSON body and is not passed on as the HTTP status. Clients have to read
// the body to see the refusal.
HttpReply refused(int status, const QString& message)
{
    ordered_json j{{"status", status}, {"message", message.toStdString()}, {"data", nullptr}};
    return HttpReply::json(j);
}

} // namespace

// The position in the list decides the user id, see userId(). Appending can move the list's
// storage, so a SimAccount pointer taken earlier must not be used afterwards.
void AccountService::addAccount(SimAccount account) { m_accounts << std::move(account); }

// Adds to the accounts already present rather than replacing them. Returns true for an empty array
// as well; false means that the file could not be opened or has the wrong outer shape, and then
// nothing was added.
bool AccountService::loadAccounts(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    const ordered_json j = corekit::parseJson(f.readAll());
    // The order matters: operator[] on a const object requires the key to exist, so contains() has
    // to come first.
    if (!j.is_object() || !j.contains("accounts") || !j["accounts"].is_array()) {
        if (error) *error = QStringLiteral("expected {\"accounts\": [...]}");
        return false;
    }
    for (const auto& a : j["accounts"]) {
        SimAccount acc;
        acc.mobile = stringOf(a, "mobile").value_or(QString());
        // Falls back to the member's own default, so an entry without "country_code" keeps "86".
        // The SMS code below works the same way with "000000".
        acc.countryCode = stringOf(a, "country_code").value_or(acc.countryCode);
        acc.password = stringOf(a, "password").value_or(QString());
        acc.smsCode = stringOf(a, "sms_code").value_or(acc.smsCode);
        if (a.contains("user") && a["user"].is_object())
            acc.user = a["user"];
        acc.malformed = boolOf(a, "malformed").value_or(false);
        // The mobile is the lookup key. An account with an empty one would match requests that
        // carry no mobile at all.
        if (!acc.mobile.isEmpty())
            addAccount(std::move(acc));
    }
    return true;
}

// Ticket and random string share one serial: after serial 4 the pair is "sim-ticket-5" and
// "sim-rand-5". The pair stays in m_captchas until sendSms() takes it.
AccountService::CaptchaPass AccountService::issueCaptcha()
{
    ++m_serial;
    CaptchaPass p{QStringLiteral("sim-ticket-%1").arg(m_serial), QStringLiteral("sim-rand-%1").arg(m_serial)};
    m_captchas.insert(p.ticket, p.randstr);
    return p;
}

ordered_json AccountService::countryList()
{
    // Two entries share +1 and one code holds another's digits (+886 and +86), as the
    // picker's search and marks must handle.
    return ordered_json::parse(R"([{"en":"China","zh":"中国","p_code":86,"code":"CN"},
        {"en":"Taiwan, China","zh":"中国台湾","p_code":886,"code":"TW"},
        {"en":"Hong Kong, China","zh":"中国香港","p_code":852,"code":"HK"},
        {"en":"Macao, China","zh":"中国澳门","p_code":853,"code":"MO"},
        {"en":"United States","zh":"美国","p_code":1,"code":"US"},
        {"en":"Canada","zh":"加拿大","p_code":1,"code":"CA"},
        {"en":"Japan","zh":"日本","p_code":81,"code":"JP"},
        {"en":"United Kingdom","zh":"英国","p_code":44,"code":"GB"},
        {"en":"Singapore","zh":"新加坡","p_code":65,"code":"SG"},
        {"en":"Australia","zh":"澳大利亚","p_code":61,"code":"AU"}])");
}

// Doesn't check that the mobile belongs to an account; redeemSsoCode() does that when the code
// comes back. Codes are held in memory and are gone after a restart.
QString AccountService::issueSsoCode(const QString& mobile)
{
    const QString code = QStringLiteral("sso-%1").arg(++m_serial);
    m_ssoCodes.insert(code, mobile);
    return code;
}

// The id is 10000 plus the index of the first account with this mobile, so the third account gets
// 10002. Reordering or removing entries in the accounts file therefore changes ids between runs.
qint64 AccountService::userId(const QString& mobile) const
{
    for (int i = 0; i < m_accounts.size(); ++i)
        if (m_accounts[i].mobile == mobile)
            return 10000 + i;
    return 0;
}

// Returns a pointer into m_accounts, valid until the list changes, or null for an unknown mobile.
// With duplicate mobiles the first one wins.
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
    // An unknown token gives an empty mobile. Without this test the caller would get "0" instead
    // of an empty string.
    return mobile.isEmpty() ? QString() : QString::number(userId(mobile));
}

// Walks token, mobile, account, then "vip_info" and "ucenter_vip" in the user record. A missing or
// wrongly typed step on the way means no VIP.
bool AccountService::isVipToken(const QByteArray& token) const
{
    const QString mobile = m_tokens.value(QString::fromUtf8(token));
    for (const SimAccount& a : m_accounts) {
        // Keeps an unknown token, whose mobile is empty, from matching an account that has no
        // mobile.
        if (mobile.isEmpty() || a.mobile != mobile)
            continue;
        const auto info = a.user.find("vip_info");
        if (info == a.user.end() || !info->is_object())
            return false;
        const auto grade = info->find("ucenter_vip");
        if (grade == info->end() || !grade->is_object() || intOf(*grade, "is_vip").value_or(0) != 1)
            return false;
        const QDateTime until = QDateTime::fromString(stringOf(*grade, "expiration").value_or(QString()),
                                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A missing or unreadable expiration counts as no end date: with "is_vip" 1, an empty
        // string gives true, while "2020-01-01 00:00:00" gives false. The text carries no zone and
        // is read as local time, like the clock it is compared with.
        return !until.isValid() || until > QDateTime::currentDateTime();
    }
    return false;
}

// A known account whose record lacks a string "nick" gives the same empty result as an unknown
// token.
QString AccountService::nickOfToken(const QByteArray& token) const
{
    const QString mobile = m_tokens.value(QString::fromUtf8(token));
    for (const SimAccount& a : m_accounts)
        if (!mobile.isEmpty() && a.mobile == mobile)
            return a.user.is_object() && a.user.contains("nick") && a.user["nick"].is_string()
                       ? QString::fromStdString(a.user["nick"].get<std::string>())
                       : QString();
    return {};
}

QList<QPair<QString, QString>> AccountService::users() const
{
    QList<QPair<QString, QString>> out;
    for (const SimAccount& a : m_accounts) {
        const QString nick = a.user.is_object() && a.user.contains("nick") && a.user["nick"].is_string()
                                 ? QString::fromStdString(a.user["nick"].get<std::string>())
                                 : QString();
        out.append({QString::number(userId(a.mobile)), nick});
    }
    return out;
}

// The empty test stops an unknown token before byMobile(), which could otherwise find an account
// without a mobile. The pointer has the same lifetime as the one from byMobile().
SimAccount* AccountService::byToken(const QByteArray& token)
{
    const QString mobile = m_tokens.value(QString::fromUtf8(token));
    return mobile.isEmpty() ? nullptr : byMobile(mobile);
}

// Earlier tokens of the account stay in the map, so several sessions can exist side by side. The
// serial keeps two logins of one mobile apart, as in "simtok-138-6" and "simtok-138-7".
QString AccountService::issueToken(const QString& mobile)
{
    const QString token = QStringLiteral("simtok-%1-%2").arg(mobile).arg(++m_serial);
    m_tokens.insert(token, mobile);
    // Comes after the insert, so that the file holds the new token together with the serial it
    // used.
    saveState();
    return token;
}

// Just remembers the path. Reading is left to loadState(); writing happens with the next issued
// token.
void AccountService::setStateFile(const QString& path) { m_stateFile = path; }

bool AccountService::loadState(QString* error)
{
    // A first run has no file yet, which counts as success.
    if (m_stateFile.isEmpty() || !QFile::exists(m_stateFile))
        return true;
    QFile f(m_stateFile);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    const ordered_json j = corekit::parseJson(f.readAll());
    if (!j.is_object()) {
        if (error) *error = QStringLiteral("not a JSON object");
        return false;
    }
    // The counter must not go back, or a new token could repeat a restored one. With 12 in the
    // file and 0 in memory it becomes 12, and the next token ends in "-13".
    m_serial = std::max(m_serial, int(intOf(j, "serial").value_or(0)));
    // Missing or non-object "tokens" restores nothing and still counts as success. Restored tokens
    // join those already in the map.
    if (const auto tokens = j.find("tokens"); tokens != j.end() && tokens->is_object())
        for (auto it = tokens->begin(); it != tokens->end(); ++it)
            // Only tokens of accounts this run knows: an account dropped from the file is gone.
            if (it->is_string() && byMobile(QString::fromStdString(it->get<std::string>())))
                m_tokens.insert(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
    return true;
}

// Writes the complete token map and the serial each time. A failure is not reported: the login
// that led here still succeeds, and its token then lives in memory alone.
void AccountService::saveState() const
{
    if (m_stateFile.isEmpty())
        return;
    ordered_json tokens = ordered_json::object();
    for (auto it = m_tokens.cbegin(); it != m_tokens.cend(); ++it)
        tokens[it.key().toStdString()] = it.value().toStdString();
    // QSaveFile writes to a temporary file and replaces the target in commit(), so an interrupted
    // write leaves the previous state readable.
    QSaveFile f(m_stateFile);
    if (!f.open(QIODevice::WriteOnly))
        return;
    // Narrowed before the tokens are written, so the temporary file doesn't hold them under wider
    // permissions. The call after commit() applies the same to the final file.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(corekit::dumpJson(ordered_json{{"serial", m_serial}, {"tokens", tokens}}));
    if (f.commit())
        QFile::setPermissions(m_stateFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Shared end of the password, SMS and registration routes. Works on a copy of the user record, so
// the token, session and id added here don't end up in the account.
HttpReply AccountService::loginReply(const SimAccount& a)
{
    ordered_json user = a.user;
    // An id in the record wins over the one derived from the list position.
    if (!user.contains("id"))
        user["id"] = userId(a.mobile);
    if (a.malformed)
        user["vip_level"] = "not a number";
    const QString token = issueToken(a.mobile);
    user["token"] = token.toStdString();
    // issueToken() has just raised m_serial, so it must run first: the token "simtok-138-7" goes
    // with the session "simsess-7".
    user["session"] = QStringLiteral("simsess-%1").arg(m_serial).toStdString();
    return HttpReply::envelope(user);
}

std::optional<HttpReply> AccountService::countryFailure(const QString& mode)
{
    if (mode == QLatin1String("500"))
        return HttpReply::json(ordered_json{{"error", "unavailable"}}, 500);
    if (mode == QLatin1String("not_array"))
        return HttpReply::json(ordered_json{{"countries", countryList()}});
    return std::nullopt;
}

HttpReply AccountService::countries() { return HttpReply::json(countryList()); }

HttpReply AccountService::failCountries(RouteTable& routes, const HttpCall& call)
{
    const QString route = QString::fromLatin1(kCountryRoute);
    // Clearing first means that repeated calls don't pile up faults. A request with an unknown or
    // missing mode therefore just cancels a pending one.
    routes.clearFaults(route);
    if (const std::optional<HttpReply> failure = countryFailure(field(call.json(), "mode")))
        routes.failNext(route, 1, *failure);
    // Answers with the current GET count, which a caller can use as the baseline for counting
    // later requests.
    return countryGets(routes);
}

HttpReply AccountService::countryGets(const RouteTable& routes)
{
    return HttpReply::json(ordered_json{{"gets", routes.calls(QString::fromLatin1(kCountryRoute)).size()}});
}

// Sign-in and the account's own routes.

HttpReply AccountService::passwordLogin(const HttpCall& call)
{
    const ordered_json b = call.json();
    SimAccount* a = byMobile(field(b, "mobile"));
    // The account holds clear text and the request an MD5 digest, so the stored side is hashed for
    // the comparison. An unknown mobile and a wrong password get the same reply.
    if (!a || md5(a->password) != field(b, "password"))
        return refused(1001, QStringLiteral("账号或密码错误"));
    return loginReply(*a);
}

HttpReply AccountService::smsLogin(const HttpCall& call)
{
    const ordered_json b = call.json();
    SimAccount* a = byMobile(field(b, "mobile"));
    // Compares with the code set for the account, not with something sendSms() produced, so this
    // works without a preceding "/send_sms".
    if (!a || a->smsCode != field(b, "code"))
        return refused(1002, QStringLiteral("验证码错误"));
    return loginReply(*a);
}

// Doesn't look the mobile up, since a number about to be registered has no account yet. The checks
// for empty fields come before the captcha, so an incomplete request doesn't use up a pass.
HttpReply AccountService::sendSms(const HttpCall& call)
{
    const ordered_json b = call.json();
    const QString ticket = field(b, "ticket");
    const QString randstr = field(b, "randomStr");
    if (ticket.isEmpty() || field(b, "mobile").isEmpty())
        return refused(1003, QStringLiteral("验证失败"));
    // A pass counts once, whether the control route or the captcha page handed it out.
    bool passed = false;
    // A pair issued here is tried first and removed when it matches. A known ticket with the wrong
    // random string stays in the map and goes on to ticketCheck; with no such callback set, the
    // request is refused.
    if (const auto pass = m_captchas.constFind(ticket); pass != m_captchas.constEnd() && *pass == randstr) {
        m_captchas.erase(pass);
        passed = true;
    } else if (ticketCheck) {
        passed = ticketCheck(ticket, randstr);
    }
    if (!passed)
        return refused(1003, QStringLiteral("验证失败"));
    // Both records grow together, and just for accepted requests, so the same index in either list
    // means the same message.
    smsSent << field(b, "mobile");
    smsRequests << SmsRequest{field(b, "mobile"), field(b, "country_code"), ticket};
    return HttpReply::envelope(ordered_json::object());
}

// The account exists in memory only. After a restart its token is dropped by loadState(), unless
// the accounts file lists the mobile.
HttpReply AccountService::registerAccount(const HttpCall& call)
{
    const ordered_json b = call.json();
    if (byMobile(field(b, "mobile")))
        return refused(1004, QStringLiteral("手机号已注册"));
    SimAccount a;
    a.mobile = field(b, "mobile");
    a.countryCode = field(b, "country_code");
    a.user = ordered_json{{"nick", a.mobile.toStdString()}, {"vip_level", 0}};
    // Has to precede loginReply(), which derives the id from the list. For an account not yet in
    // it, userId() would return 0.
    addAccount(a);
    // Only the digest arrives, so the new account signs in here or by SMS code.
    return loginReply(m_accounts.last());
}

HttpReply AccountService::resetPassword(const HttpCall& call)
{
    const ordered_json b = call.json();
    SimAccount* a = byMobile(field(b, "mobile"));
    if (!a || a->smsCode != field(b, "code"))
        return refused(1002, QStringLiteral("验证码错误"));
    return HttpReply::envelope(ordered_json::object());
}

// The browser sign-in page's form: the account in clear (the page is the service's own),
// answered with the app's callback address and a one-time code. Only the app's own scheme
// is a callback, so the page never sends a code elsewhere.
HttpReply AccountService::webLogin(const HttpCall& call)
{
    const ordered_json b = call.json();
    if (!b.is_object())
        return HttpReply::badRequest(QStringLiteral("body must be an object"));
    if (field(b, "redirect") != QLatin1String("quviodesktop"))
        return refused(1006, QStringLiteral("不支持的回调地址"));
    // Here the mobile is trimmed, and below the password is compared as clear text, unlike in
    // passwordLogin(), which expects a digest.
    SimAccount* a = byMobile(field(b, "mobile").trimmed());
    if (!a || a->password != field(b, "password"))
        return refused(1001, QStringLiteral("账号或密码错误"));
    // Stores the account's own mobile rather than the text from the form, so redeemSsoCode() finds
    // it again.
    const QString code = issueSsoCode(a->mobile);
    return HttpReply::envelope(ordered_json{
        {"callback", QStringLiteral("quviodesktop://login-callback?success=true&code=%1").arg(code).toStdString()}});
}

// Second half of the browser sign-in: turns the code from webLogin() into a token. The reply
// carries nothing else; the user record is available from userInfo() with that token.
HttpReply AccountService::redeemSsoCode(const HttpCall& call)
{
    // take() removes the code as it reads it, so a second try with the same code finds an empty
    // mobile and is refused.
    const QString mobile = m_ssoCodes.take(call.query.queryItemValue(QStringLiteral("code")));
    if (mobile.isEmpty() || !byMobile(mobile))
        return refused(1005, QStringLiteral("code无效"));
    const QString token = issueToken(mobile);
    return HttpReply::envelope(ordered_json{{"token", token.toStdString()}});
}

HttpReply AccountService::userInfo(const HttpCall& call)
{
    SimAccount* a = byToken(call.header("x-token"));
    // Unlike refused(), this sets the HTTP status to 401 as well as the one in the body.
    if (!a)
        return HttpReply::json(ordered_json{{"status", 401}, {"message", ""}}, 401);
    ordered_json user = a->user;
    if (!user.contains("id"))
        user["id"] = userId(a->mobile);
    // Replaces a "session" from the record with a fixed value. No token is added, since the caller
    // has just sent its own.
    user["session"] = "simsess-info";
    return HttpReply::envelope(user);
}

HttpReply AccountService::logout() { return HttpReply::envelope(ordered_json::object()); }

HttpReply AccountService::captchaPass()
{
    const CaptchaPass p = issueCaptcha();
    return HttpReply::json(ordered_json{{"ret", 0}, {"ticket", p.ticket.toStdString()}, {"randstr", p.randstr.toStdString()}});
}

HttpReply AccountService::consent(const HttpCall& call)
{
    // Kept as received, without checking the shape, so a test can examine exactly what the client
    // reported.
    consentReports << call.json();
    return HttpReply::envelope(ordered_json::object());
}

// The version file and the release it can point at.

HttpReply AccountService::versionFileReply()
{
    ++versionGets;
    // Sends the stored bytes unchanged, so a file taken in by loadVersionFile() reaches the client
    // with its original formatting.
    return HttpReply::text(versionFile, 200, "text/plain");
}

HttpReply AccountService::setVersion(const HttpCall& call)
{
    const ordered_json b = call.json();
    // setVersionFields() would find no keys in a non-object and silently change nothing, so such a
    // body is refused here. On success the reply is the whole merged file.
    if (!b.is_object())
        return HttpReply::json(ordered_json{{"error", "expected an object"}}, 400);
    setVersionFields(b);
    return HttpReply::text(versionFile, 200, "application/json");
}

// The installer link is relative and resolves next to the page, under "/files/release/". Moving
// one of the two routes means moving the other.
HttpReply AccountService::releasePage()
{
    return HttpReply::text(QByteArrayLiteral("<!doctype html><html lang=\"zh\"><meta charset=\"utf-8\"><title>Quvio 下载</title>"
                                             "<body><h1>Quvio 桌面端</h1><p>新版本的安装包请通过系统的软件包更新获取。</p>"
                                             "<p><a href=\"QuvioSetup.exe\">Windows 安装程序</a></p></body></html>"),
                           200, "text/html; charset=utf-8");
}

HttpReply AccountService::installerReply()
{
    ++installerGets;
    return HttpReply::text(releaseInstaller(), 200, "application/octet-stream");
}

// The small emblem before the settings footer's third entry, on the web host.
HttpReply AccountService::emblem()
{
    return HttpReply::text(QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"28\" height=\"28\" viewBox=\"0 0 28 28\">"
                                             "<circle cx=\"14\" cy=\"14\" r=\"12\" fill=\"#C8102E\"/>"
                                             "<path d=\"M14 6 L16.4 11.6 L22 12 L17.6 15.6 L19 21.5 L14 18.2 L9 21.5 L10.4 15.6 L6 12 L11.6 11.6 Z\" fill=\"#FFD54A\"/></svg>"),
                           200, "image/svg+xml");
}

// The handlers keep this service, and two of them the route table, by pointer or reference. Both
// objects must stay alive and in place for as long as requests are served.
void AccountService::install(RouteTable& routes)
{
    // Sign-in and the account.
    routes.add("POST", QStringLiteral("/login"), [this](const HttpCall& c) { return passwordLogin(c); });
    routes.add("POST", QStringLiteral("/login_sms"), [this](const HttpCall& c) { return smsLogin(c); });
    routes.add("POST", QStringLiteral("/send_sms"), [this](const HttpCall& c) { return sendSms(c); });
    routes.add("POST", QStringLiteral("/__sim/account/captcha"), [this](const HttpCall&) { return captchaPass(); });
    routes.add("POST", QStringLiteral("/register"), [this](const HttpCall& c) { return registerAccount(c); });
    routes.add("POST", QStringLiteral("/modify_password_mobile"), [this](const HttpCall& c) { return resetPassword(c); });
    routes.add("POST", QStringLiteral("/login/web"), [this](const HttpCall& c) { return webLogin(c); });
    routes.add("GET", QStringLiteral("/sso_rpl_token"), [this](const HttpCall& c) { return redeemSsoCode(c); });
    routes.add("GET", QStringLiteral("/userinfo"), [this](const HttpCall& c) { return userInfo(c); });
    routes.add("POST", QStringLiteral("/logout_w_"), [](const HttpCall&) { return logout(); });
    routes.add("POST", QStringLiteral("/api/privacy/consent"), [this](const HttpCall& c) { return consent(c); });
    // The country list.
    routes.add("GET", QString::fromLatin1(kCountryRoute), [](const HttpCall&) { return countries(); });
    // Captures the table because the faults and the call records live there, not in this class.
    routes.add("POST", QStringLiteral("/__sim/account/countries/fail"), [&routes](const HttpCall& c) { return failCountries(routes, c); });
    routes.add("GET", QStringLiteral("/__sim/account/countries/gets"), [&routes](const HttpCall&) { return countryGets(routes); });
    // The version file and the release. Exact routes: they win over the files prefix.
    routes.add("GET", QStringLiteral("/files/quvioclient/version_windows.txt"), [this](const HttpCall&) { return versionFileReply(); });
    routes.add("POST", QStringLiteral("/__sim/account/version"), [this](const HttpCall& c) { return setVersion(c); });
    routes.add("GET", QStringLiteral("/files/release/index.html"), [](const HttpCall&) { return releasePage(); });
    routes.add("GET", QStringLiteral("/assets/img/emblem.svg"), [](const HttpCall&) { return emblem(); });
    routes.add("GET", QStringLiteral("/files/release/QuvioSetup.exe"), [this](const HttpCall&) { return installerReply(); });
}

// Merges into the current file: {"version":28} changes the version and leaves the rest alone. Keys
// outside the list below, such as "version_ex" or "show_a", are ignored in the input but kept in
// the file.
void AccountService::setVersionFields(const ordered_json& fields)
{
    ordered_json file = corekit::parseJson(versionFile);
    // If the current text is not a JSON object, the merge starts from an empty one and the result
    // holds just the given fields.
    if (!file.is_object())
        file = ordered_json::object();
    for (const char* key : {"version", "force", "title", "data", "download_url", "policy_id", "policy_data"}) {
        auto it = fields.find(key);
        if (it != fields.end())
            file[key] = *it;
    }
    versionFile = corekit::dumpJson(file);
}

// Parses merely to check, then stores the original bytes. On failure the previous version file
// stays in place.
bool AccountService::loadVersionFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (!corekit::parseJson(bytes).is_object()) {
        if (error) *error = QStringLiteral("not a JSON object");
        return false;
    }
    versionFile = bytes;
    return true;
}

QByteArray AccountService::releaseInstaller()
{
    // Stands in for an installer: a fixed payload, large enough to arrive in pieces.
    QByteArray out = QByteArrayLiteral("MZ quvio-sim installer\n");
    // The first line has 23 bytes and each round adds 16, so the loop stops at 65543 bytes, just
    // past 64 KiB. The content is the same on each call, so a test can compare a download with it.
    while (out.size() < 64 * 1024)
        out += QByteArrayLiteral("0123456789abcdef");
    return out;
}

// All four names get the same base, as one server answers for these hosts. For a base B the second
// line is "QUVIO_WEB_URL=B". The last line ends in a newline too, so more lines can follow
// directly.
QString AccountService::portsFileLines(const QString& httpBase)
{
    QString out;
    for (const char* name : {"QUVIO_LOGOUT_URL", "QUVIO_WEB_URL", "QUVIO_PRIVACY_URL", "QUVIO_APPSERVER_URL"})
        out += QString::fromLatin1(name) + QLatin1Char('=') + httpBase + QLatin1Char('\n');
    return out;
}

} // namespace sim
