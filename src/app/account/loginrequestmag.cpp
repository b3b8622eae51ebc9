#include "app/account/loginrequestmag.h"

#include "app/account/userinfomag.h"
#include "app/core/net/socketserver.h"
#include "app/core/stateproviders.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"
#include "corekit/toastsink.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QTimer>

using corekit::jsonfield::stringOf;

namespace app {
namespace {

void info(const QString& t) { corekit::ToastSink::show(corekit::ToastKind::Info, t); }
void error(const QString& t) { corekit::ToastSink::show(corekit::ToastKind::Error, t); }

std::string s(const QString& t) { return t.toStdString(); }

// The reply envelope: a JSON object with an integer "status".
std::optional<qint64> envelopeStatus(const ordered_json& reply)
{
    if (!reply.is_object())
        return std::nullopt;
    auto it = reply.find("status");
    if (it == reply.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

QString envelopeMessage(const ordered_json& reply)
{
    const QString m = stringOf(reply, "message").value_or(QString()).trimmed();
    return m.isEmpty() ? LoginRequestMag::kMalformedReply : m;
}

// The user centre's verdicts on the token itself: unauthorised, and the expired-token code
// that the flash feed uses too. A busy or failing service says nothing about the token.
bool tokenRefused(qint64 status) { return status == 401 || status == 4005; }

const ordered_json* envelopeData(const ordered_json& reply)
{
    auto it = reply.find("data");
    return (it != reply.end() && it->is_object()) ? &*it : nullptr;
}

} // namespace

LoginRequestMag& LoginRequestMag::instance()
{
    static LoginRequestMag s;
    return s;
}

LoginRequestMag::LoginRequestMag(UserInfoMag* users, QObject* parent)
    : QObject(parent), m_users(users)
{
    m_userInfoRetry.setSingleShot(true);
    connect(&m_userInfoRetry, &QTimer::timeout, this, [this] {
        // A sign-out or another sign-in in between has its own answer.
        if (this->users().token() == m_retryToken && !this->users().hasUser())
            requestUserInfo(m_retryChangesSockets);
    });
}

LoginRequestMag::~LoginRequestMag() = default;

UserInfoMag& LoginRequestMag::users() const { return m_users ? *m_users : UserInfoMag::instance(); }

QString LoginRequestMag::md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QList<QPair<QString, QString>> LoginRequestMag::baseHeaders()
{
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8")},
            {QStringLiteral("x-version"), QStringLiteral("1.0.0")},
            {QStringLiteral("x-app-id"), AccountHosts::userAppId()}};
}

QList<QPair<QString, QString>> LoginRequestMag::authHeaders() const
{
    auto h = baseHeaders();
    h.append({QStringLiteral("x-token"), users().token()});
    return h;
}

bool LoginRequestMag::validatePhoneNumber(const QString& phone)
{
    if (!phone.isEmpty())
        return true;
    error(QStringLiteral("请输入手机号!"));
    return false;
}

void LoginRequestMag::postForm(const QString& path, ordered_json body, std::function<void(const ordered_json&)> handle)
{
    AccountRequest r;
    r.url = AccountHosts::url(AccountHost::UserCentre, path);
    r.method = QStringLiteral("post");
    r.data = std::move(body);
    r.headers = baseHeaders();
    AccountHttp::send(r, this, [handle = std::move(handle)](std::optional<ordered_json> reply) {
        if (reply)
            handle(*reply);
    });
}

void LoginRequestMag::handleLoginReply(const ordered_json& reply, const QString& phone, const QString& successText)
{
    const auto status = envelopeStatus(reply);
    if (status != 200) {
        error(envelopeMessage(reply));
        return;
    }
    const ordered_json* data = envelopeData(reply);
    // Refused as a whole before anything is shown or stored: the user stays as they were.
    if (!data || !UserMo::read(*data)) {
        corekit::LogUtils::e(QStringLiteral("登录回复无法解析"));
        error(kMalformedReply);
        return;
    }
    info(successText);
    users().fromJson(*data, phone);
    emit loginOverlayDismissRequested();
}

void LoginRequestMag::requestLogin(const QString& phone, const QString& password, const QString& countryCode)
{
    if (!validatePhoneNumber(phone))
        return;
    if (password.isEmpty()) {
        error(QStringLiteral("请输入密码"));
        return;
    }
    ordered_json body = {{"mobile", s(phone)}, {"password", s(md5(password))}, {"country_code", s(countryCode)}};
    postForm(QStringLiteral("/login"), std::move(body),
             [this, phone](const ordered_json& r) { handleLoginReply(r, phone, QStringLiteral("登录成功!")); });
}

void LoginRequestMag::requestPhoneSmsLogin(const QString& phone, const QString& countryCode, const QString& smsCode)
{
    if (!validatePhoneNumber(phone))
        return;
    if (smsCode.isEmpty()) {
        error(QStringLiteral("请输入验证码!"));
        return;
    }
    ordered_json body = {{"mobile", s(phone)}, {"country_code", s(countryCode)}, {"code", s(smsCode)}, {"app", "desktop"}};
    postForm(QStringLiteral("/login_sms"), std::move(body),
             [this, phone](const ordered_json& r) { handleLoginReply(r, phone, QStringLiteral("登录成功!")); });
}

void LoginRequestMag::requestPhoneRegister(const QString& phone, const QString& countryCode, const QString& smsCode,
                                           const QString& password)
{
    if (!validatePhoneNumber(phone))
        return;
    if (smsCode.isEmpty()) {
        error(QStringLiteral("请输入验证码!"));
        return;
    }
    if (password.isEmpty()) {
        error(QStringLiteral("请输入密码!"));
        return;
    }
    ordered_json body = {{"mobile", s(phone)}, {"country_code", s(countryCode)}, {"code", s(smsCode)},
                         {"password", s(md5(password))}, {"app", "desktop"}};
    postForm(QStringLiteral("/register"), std::move(body),
             [this, phone](const ordered_json& r) { handleLoginReply(r, phone, QStringLiteral("注册成功!")); });
}

void LoginRequestMag::requestForgetPassword(const QString& phone, const QString& countryCode, const QString& smsCode,
                                            const QString& newPassword)
{
    if (!validatePhoneNumber(phone))
        return;
    if (smsCode.isEmpty()) {
        error(QStringLiteral("请输入验证码!"));
        return;
    }
    if (newPassword.isEmpty()) {
        error(QStringLiteral("请输入密码!"));
        return;
    }
    ordered_json body = {{"mobile", s(phone)}, {"country_code", s(countryCode)}, {"code", s(smsCode)},
                         {"password", s(md5(newPassword))}};
    postForm(QStringLiteral("/modify_password_mobile"), std::move(body), [this](const ordered_json& r) {
        if (envelopeStatus(r) != 200) {
            error(envelopeMessage(r));
            return;
        }
        info(QStringLiteral("修改密码成功!"));
        users().clearnUserInfo();
        emit loginOverlayDismissRequested();
    });
}

bool LoginRequestMag::openCefUrl(const QString& phone, const QString& countryCode)
{
    if (!validatePhoneNumber(phone))
        return false;
    m_pendingPhone = phone;
    m_pendingCountryCode = countryCode;
    emit verifyPageRequested(520);
    return true;
}

void LoginRequestMag::requestGetSmsCode(const QString& ticket, const QString& randomStr)
{
    if (ticket.isEmpty() || randomStr.isEmpty())
        return;
    if (!validatePhoneNumber(m_pendingPhone))
        return;
    AccountRequest r;
    r.url = AccountHosts::url(AccountHost::UserCentre, QStringLiteral("/send_sms"));
    r.method = QStringLiteral("post");
    r.data = ordered_json{{"mobile", s(m_pendingPhone)}, {"country_code", s(m_pendingCountryCode)},
                          {"ticket", s(ticket)}, {"randomStr", s(randomStr)}};
    r.headers = baseHeaders();
    AccountHttp::send(r, this, [this](std::optional<ordered_json> reply) {
        // Whatever the outcome, the pending target is used up.
        m_pendingPhone.clear();
        m_pendingCountryCode.clear();
        if (!reply)
            return;
        if (envelopeStatus(*reply) == 200)
            info(QStringLiteral("已发送!"));
        else
            error(envelopeMessage(*reply));
    });
}

void LoginRequestMag::requestToken(const QString& rawCode)
{
    QString code = rawCode;
    code.remove(QChar(u'\0'));
    code = code.trimmed();
    AccountRequest r;
    r.url = AccountHosts::url(AccountHost::UserCentre, QStringLiteral("/sso_rpl_token"));
    r.params = ordered_json{{"code", s(code)}};
    r.headers = baseHeaders();
    AccountHttp::send(r, this, [this](std::optional<ordered_json> reply) {
        if (!reply)
            return;
        const ordered_json* data = envelopeData(*reply);
        const QString token = data ? stringOf(*data, "token").value_or(QString()) : QString();
        if (envelopeStatus(*reply) != 200 || token.isEmpty()) {
            corekit::Console::debug(QStringLiteral("sso_rpl_token refused, status ") + QString::number(envelopeStatus(*reply).value_or(-1)));
            return;
        }
        users().setToken(token);
        requestUserInfo(true);
    });
}

void LoginRequestMag::requestUserInfo(bool bChangeScket)
{
    if (users().token().isEmpty())
        return;
    AccountRequest r;
    r.url = AccountHosts::url(AccountHost::UserCentre, QStringLiteral("/userinfo"));
    r.params = ordered_json{{"mloc", "1"}};
    r.headers = authHeaders();
    // An HTTP 401 is the service's verdict on the token as much as an enveloped one.
    auto httpStatus = std::make_shared<int>(0);
    r.failedStatus = [httpStatus](int status) { *httpStatus = status; };
    AccountHttp::send(r, this, [this, bChangeScket, httpStatus](std::optional<ordered_json> reply) {
        if (!reply) {
            if (tokenRefused(*httpStatus))
                refuseToken();
            else
                retryUserInfoLater(bChangeScket);
            return;
        }
        const auto status = envelopeStatus(*reply);
        if (!status) {
            // Not the service's envelope: no verdict on the token, so nothing is cleared.
            error(kMalformedReply);
            retryUserInfoLater(bChangeScket);
            return;
        }
        if (*status != 200) {
            if (tokenRefused(*status)) {
                refuseToken();
                return;
            }
            corekit::LogUtils::i(QStringLiteral("用户信息请求失败 status=") + QString::number(*status)
                                 + QStringLiteral("，保留登录稍后重试"));
            retryUserInfoLater(bChangeScket);
            return;
        }
        const ordered_json* data = envelopeData(*reply);
        if (!data || !UserMo::read(*data)) {
            error(kMalformedReply);
            retryUserInfoLater(bChangeScket);
            return;
        }
        m_userInfoRetries = 0;
        m_userInfoRetry.stop();
        if (bChangeScket)
            info(QStringLiteral("登录成功!"));
        users().fromJson(*data, {}, bChangeScket);
    });
}

void LoginRequestMag::refuseToken()
{
    m_userInfoRetries = 0;
    m_userInfoRetry.stop();
    const bool held = !users().token().isEmpty();
    // A user already on screen leaves through the whole sign-out; a stored token that was
    // never confirmed only goes.
    if (users().hasUser())
        users().clearnUserInfo();
    else
        users().cleanAccount();
    // The user believed they were signed in: say so and offer the sign-in (the banner).
    if (held)
        TokenStateProvider::instance().setTokenExpired(true);
}

void LoginRequestMag::retryUserInfoLater(bool bChangeScket)
{
    // A user already confirmed needs no second look; one retry is pending at a time.
    if (users().token().isEmpty() || users().hasUser() || m_userInfoRetry.isActive())
        return;
    const int shift = qMin(m_userInfoRetries++, 16);
    const qint64 delay = qMin(qint64(m_retryTiming.firstMs) << shift, qint64(m_retryTiming.maxMs));
    m_retryToken = users().token();
    m_retryChangesSockets = bChangeScket;
    m_userInfoRetry.start(int(delay));
}

void LoginRequestMag::requestLogOut()
{
    AccountRequest r;
    r.url = AccountHosts::url(AccountHost::Logout, QStringLiteral("/logout_w_"));
    r.method = QStringLiteral("post");
    r.headers = baseHeaders();
    AccountHttp::send(r, this, [this](std::optional<ordered_json> reply) {
        if (reply && envelopeStatus(*reply) == 200)
            info(QStringLiteral("已退出登录！"));
        // Signing out works offline too: the local state goes whatever the service said.
        users().clearnUserInfo();
    });
}

void LoginRequestMag::handleSocketMessage(const ordered_json& message)
{
    if (!message.is_object() || stringOf(message, "type").value_or(QString()) != QLatin1String("verify_result"))
        return;
    auto ticket = message.find("ticket");
    auto randstr = message.find("randstr");
    if (ticket == message.end() || randstr == message.end() || !ticket->is_string() || !randstr->is_string()) {
        corekit::LogUtils::e(QStringLiteral("解析消息失败: verify_result 缺少 ticket 或 randstr"));
        return;
    }
    requestGetSmsCode(QString::fromStdString(ticket->get<std::string>()),
                      QString::fromStdString(randstr->get<std::string>()));
}

void LoginRequestMag::initSocketServer(quint16 port)
{
    if (m_verifyServer)
        return;
    m_verifyServer = new SocketServer([this](const ordered_json& m) { handleSocketMessage(m); }, port, this);
    // A taken port leaves only the page's script channel for captcha results; no retry.
    if (!m_verifyServer->start())
        corekit::LogUtils::e(QStringLiteral("SocketServer 启动失败: ") + m_verifyServer->errorString());
}

quint16 LoginRequestMag::verifyServerPort() const
{
    return m_verifyServer && m_verifyServer->isListening() ? m_verifyServer->port() : 0;
}

} // namespace app
