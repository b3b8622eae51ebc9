#include "app/account/loginrequestmag.h"

#include "app/account/userinfomag.h"
#include "app/core/net/socketserver.h"
#include "app/core/stateproviders.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"
#include "corekit/net/neterror.h"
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

// How a request of the user centre ended when it did not give its data.
struct Refusal {
    bool transfer = false; // no reply or an HTTP failure: the client has shown it already
    int status = -1;       // the HTTP status of a transfer (0 without a reply), else the envelope's
    QString message;       // the envelope's message, or the text shown for a reply that does not read

    static Refusal of(const std::exception_ptr& error)
    {
        Refusal r;
        r.message = LoginRequestMag::kMalformedReply;
        try {
            std::rethrow_exception(error);
        } catch (const corekit::NetError& e) {
            r.transfer = true;
            r.status = e.transfer().hasReply ? e.transfer().status : 0;
        } catch (const corekit::ApiError& e) {
            r.status = e.code();
            if (!e.message().trimmed().isEmpty())
                r.message = e.message().trimmed();
        } catch (...) { // not the service's envelope
        }
        return r;
    }
};

// The user centre's verdicts on the token itself: unauthorised, and the expired-token code
// that the flash feed uses too. A busy or failing service says nothing about the token.
bool tokenRefused(int status) { return status == 401 || status == 4005; }

ServiceRequest userCentre(QByteArray method, const QString& path, ordered_json query = ordered_json::object(),
                          std::optional<ordered_json> body = std::nullopt)
{
    return {ServiceFamily::UserCentre, std::move(method), path, std::move(query), std::move(body)};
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

bool LoginRequestMag::validatePhoneNumber(const QString& phone)
{
    if (!phone.isEmpty())
        return true;
    error(QStringLiteral("请输入手机号!"));
    return false;
}

void LoginRequestMag::postForm(const QString& path, ordered_json body, std::function<void(const ordered_json&)> handle)
{
    AccountHttp::send(userCentre("POST", path, ordered_json::object(), std::move(body)), this, std::move(handle),
                      [](const std::exception_ptr& e) {
                          const Refusal r = Refusal::of(e);
                          if (!r.transfer)
                              error(r.message);
                      });
}

void LoginRequestMag::handleLoginReply(const ordered_json& data, const QString& phone, const QString& successText)
{
    // Refused as a whole before anything is shown or stored: the user stays as they were.
    if (!data.is_object() || !UserMo::read(data)) {
        corekit::LogUtils::e(QStringLiteral("登录回复无法解析"));
        error(kMalformedReply);
        return;
    }
    info(successText);
    users().fromJson(data, phone);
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
    postForm(QStringLiteral("/modify_password_mobile"), std::move(body), [this](const ordered_json&) {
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
    ordered_json body{{"mobile", s(m_pendingPhone)}, {"country_code", s(m_pendingCountryCode)},
                      {"ticket", s(ticket)}, {"randomStr", s(randomStr)}};
    // Whatever the outcome, the pending target is used up.
    auto usedUp = [this] {
        m_pendingPhone.clear();
        m_pendingCountryCode.clear();
    };
    AccountHttp::send(
        userCentre("POST", QStringLiteral("/send_sms"), ordered_json::object(), std::move(body)), this,
        [usedUp](const ordered_json&) {
            usedUp();
            info(QStringLiteral("已发送!"));
        },
        [usedUp](const std::exception_ptr& e) {
            usedUp();
            const Refusal r = Refusal::of(e);
            if (!r.transfer)
                error(r.message);
        });
}

void LoginRequestMag::requestToken(const QString& rawCode)
{
    QString code = rawCode;
    code.remove(QChar(u'\0'));
    code = code.trimmed();
    auto refused = [](int status) {
        corekit::Console::debug(QStringLiteral("sso_rpl_token refused, status ") + QString::number(status));
    };
    AccountHttp::send(
        userCentre("GET", QStringLiteral("/sso_rpl_token"), ordered_json{{"code", s(code)}}), this,
        [this, refused](const ordered_json& data) {
            const QString token = data.is_object() ? stringOf(data, "token").value_or(QString()) : QString();
            if (token.isEmpty()) {
                refused(200);
                return;
            }
            users().setToken(token);
            requestUserInfo(true);
        },
        [refused](const std::exception_ptr& e) {
            const Refusal r = Refusal::of(e);
            if (!r.transfer)
                refused(r.status);
        });
}

void LoginRequestMag::requestUserInfo(bool bChangeScket)
{
    if (users().token().isEmpty())
        return;
    ServiceRequest request = userCentre("GET", QStringLiteral("/userinfo"), ordered_json{{"mloc", "1"}});
    // The token being confirmed, which the session may not hold yet.
    request.headers.set(QStringLiteral("x-token"), users().token());
    AccountHttp::send(
        std::move(request), this,
        [this, bChangeScket](const ordered_json& data) {
            if (!data.is_object() || !UserMo::read(data)) {
                error(kMalformedReply);
                retryUserInfoLater(bChangeScket);
                return;
            }
            m_userInfoRetries = 0;
            m_userInfoRetry.stop();
            if (bChangeScket)
                info(QStringLiteral("登录成功!"));
            users().fromJson(data, {}, bChangeScket);
        },
        [this, bChangeScket](const std::exception_ptr& e) {
            // An HTTP 401 is the service's verdict on the token as much as an enveloped one.
            const Refusal r = Refusal::of(e);
            if (tokenRefused(r.status)) {
                refuseToken();
                return;
            }
            if (r.transfer) {
                retryUserInfoLater(bChangeScket);
                return;
            }
            if (r.status < 0 || r.status == 200) {
                // Not the service's envelope (no integer status): no verdict on the token, so nothing is cleared.
                error(kMalformedReply);
                retryUserInfoLater(bChangeScket);
                return;
            }
            corekit::LogUtils::i(QStringLiteral("用户信息请求失败 status=") + QString::number(r.status)
                                 + QStringLiteral("，保留登录稍后重试"));
            retryUserInfoLater(bChangeScket);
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
    // Signing out works offline too: the local state goes whatever the service said.
    AccountHttp::send(
        ServiceRequest{ServiceFamily::Logout, "POST", QStringLiteral("/logout_w_")}, this,
        [this](const ordered_json&) {
            info(QStringLiteral("已退出登录！"));
            users().clearnUserInfo();
        },
        [this](const std::exception_ptr&) { users().clearnUserInfo(); });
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
