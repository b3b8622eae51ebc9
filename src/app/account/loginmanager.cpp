#include "app/account/loginmanager.h"

#include "app/account/accounthttp.h"
#include "app/account/loginrequestmag.h"
#include "corekit/console.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

namespace app {
namespace {

void console(const QString& line) { corekit::Console::out(line); }

MyProtocolHandler::LoginCallback& loginCallback() { static MyProtocolHandler::LoginCallback f; return f; }

LoginManager::UrlLauncher& urlLauncher()
{
    static LoginManager::UrlLauncher l{
        [](const QUrl& u) { return u.isValid() && !u.scheme().isEmpty(); },
        [](const QUrl& u) { return QDesktopServices::openUrl(u); },
    };
    return l;
}

constexpr qsizetype kMaxHandOver = 64 * 1024;
constexpr int kHandOverIdleMs = 5000;
const QString kMimeType = QStringLiteral("x-scheme-handler/quviodesktop");

#ifdef Q_OS_WIN
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

struct RegRow { QString key; QString name; QString data; };

QList<RegRow> registryRows(const QString& exe)
{
    const QString base = QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\quviodesktop");
    return {{base, {}, QStringLiteral("URL:quviodesktop Protocol")},
            {base, QStringLiteral("URL Protocol"), {}},
            {base + QStringLiteral("\\shell\\open\\command"), {}, MyProtocolHandler::windowsCommandData(exe)}};
}

void runRegRows(std::shared_ptr<QList<RegRow>> rows, QObject* context, std::function<void(bool)> done)
{
    if (rows->isEmpty()) {
        console(QStringLiteral("Windows 协议注册成功"));
        done(true);
        return;
    }
    const RegRow row = rows->takeFirst();
    QStringList args{QStringLiteral("add"), row.key};
    if (row.name.isEmpty())
        args << QStringLiteral("/ve");
    else
        args << QStringLiteral("/v") << row.name;
    args << QStringLiteral("/t") << QStringLiteral("REG_SZ") << QStringLiteral("/d") << row.data << QStringLiteral("/f");
    platform::Platform::instance().processes().run(
        QStringLiteral("reg"), args, context, [rows, context, done](const platform::ProcessResult& r) {
            if (!r.started) {
                console(QStringLiteral("协议注册失败: ") + r.errorText);
                done(false);
                return;
            }
            if (r.exitCode != 0) {
                console(QStringLiteral("执行失败: ") + QString::fromLocal8Bit(r.standardError));
                done(false);
                return;
            }
            runRegRows(rows, context, done);
        });
}


QString desktopFileText(const QString& exe)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Quvio\nExec=") + MyProtocolHandler::desktopExecLine(exe)
        + QStringLiteral("\nNoDisplay=true\nTerminal=false\nMimeType=") + kMimeType + QStringLiteral(";\n");
}

} // namespace

// ---------------------------------------------------------------- LoginResultModel

LoginResultModel LoginResultModel::fromJson(const ordered_json& j)
{
    LoginResultModel m;
    m.success = corekit::jsonBool(j, "success");
    if (auto it = j.find("token"); it != j.end() && it->is_string())
        m.token = QString::fromStdString(it->get<std::string>());
    if (auto it = j.find("user_info"); it != j.end() && !it->is_null())
        m.user_info = *it;
    return m;
}

ordered_json LoginResultModel::toJson() const
{
    ordered_json j = ordered_json::object();
    j["success"] = success;
    j["token"] = token ? ordered_json(token->toStdString()) : ordered_json();
    j["user_info"] = user_info ? *user_info : ordered_json();
    return j;
}

// ---------------------------------------------------------------- MyProtocolHandler

void MyProtocolHandler::setLoginCallback(LoginCallback callback) { loginCallback() = std::move(callback); }
bool MyProtocolHandler::hasLoginCallback() { return bool(loginCallback()); }

std::optional<LoginResultModel> MyProtocolHandler::parseCallback(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // QUrl lower-cases scheme and host, as URI parsing does.
    if (url.scheme() != kScheme || url.host() != QLatin1String("login-callback"))
        return std::nullopt;
    const QUrlQuery query(url);
    LoginResultModel m;
    m.success = query.queryItemValue(QStringLiteral("success"), QUrl::FullyDecoded).toLower() == QLatin1String("true");
    if (query.hasQueryItem(QStringLiteral("code")))
        m.token = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    return m;
}

void MyProtocolHandler::handleProtocol(const QString& url)
{
    try {
        const auto model = parseCallback(url);
        if (!model)
            return;
        if (auto cb = loginCallback())
            cb(*model);
    } catch (const std::exception& e) {
        console(QStringLiteral("处理协议URL失败: ") + QString::fromUtf8(e.what()));
    }
}

void MyProtocolHandler::setExecutablePath(const QString& path) { platform::setExecutablePath(path); }

QString MyProtocolHandler::executablePath()
{
    return platform::executablePath();
}

QString MyProtocolHandler::windowsCommandData(const QString& exePath)
{
    QString doubled = exePath;
    doubled.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('"') + doubled + QStringLiteral("\" \"%1\"");
}

QString MyProtocolHandler::desktopExecLine(const QString& exePath)
{
    if (exePath.isEmpty() || exePath.contains(QLatin1Char('\n')) || exePath.contains(QLatin1Char('\r')))
        return {};
    return platform::desktopExecQuote(exePath) + QStringLiteral(" %u");
}

QString MyProtocolHandler::desktopFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QLatin1Char('/') + kDesktopFile;
}

void MyProtocolHandler::isProtocolRegistered(QObject* context, std::function<void(bool)> done)
{
    auto& processes = platform::Platform::instance().processes();
    if (kWindows) {
        processes.run(QStringLiteral("reg"),
                      {QStringLiteral("query"), QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\quviodesktop"),
                       QStringLiteral("/v"), QStringLiteral("URL Protocol")},
                      context, [done](const platform::ProcessResult& r) { done(r.started && r.exitCode == 0); });
        return;
    }
    // Registered means: our handler file points at this executable and is the default.
    QFile f(desktopFilePath());
    if (!f.open(QIODevice::ReadOnly) || QString::fromUtf8(f.readAll()) != desktopFileText(executablePath())) {
        QTimer::singleShot(0, context, [done] { done(false); });
        return;
    }
    processes.run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), kMimeType}, context,
                  [done](const platform::ProcessResult& r) {
                      done(r.started && r.exitCode == 0
                           && QString::fromLocal8Bit(r.standardOutput).trimmed() == MyProtocolHandler::kDesktopFile);
                  });
}

void MyProtocolHandler::registerSchemeHandler(QObject* context, std::function<void(bool)> done)
{
    const QString exe = executablePath();
    if (kWindows) {
        runRegRows(std::make_shared<QList<RegRow>>(registryRows(exe)), context, std::move(done));
        return;
    }
    const QString exec = desktopExecLine(exe);
    QDir().mkpath(QFileInfo(desktopFilePath()).absolutePath());
    QSaveFile f(desktopFilePath());
    if (exec.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(desktopFileText(exe).toUtf8()) < 0 || !f.commit()) {
        console(QStringLiteral("协议注册失败: ") + f.errorString());
        QTimer::singleShot(0, context, [done] { done(false); });
        return;
    }
    platform::Platform::instance().processes().run(
        QStringLiteral("xdg-mime"), {QStringLiteral("default"), kDesktopFile, kMimeType}, context,
        [done](const platform::ProcessResult& r) {
            if (!r.started || r.exitCode != 0) {
                console(QStringLiteral("执行失败: ") + QString::fromLocal8Bit(r.standardError) + r.errorText);
                done(false);
                return;
            }
            console(QStringLiteral("协议注册成功"));
            done(true);
        });
}

void MyProtocolHandler::registerProtocol(const QStringList& arguments, QObject* context,
                                         std::function<void(bool)> done, quint16 instancePort)
{
    auto afterRegistration = [arguments, context, done, instancePort](bool registered) {
        if (!registered)
            console(QStringLiteral("警告: 协议注册失败，可能影响登录功能"));
        const QString first = arguments.value(0);
        if (!first.startsWith(QStringLiteral("quviodesktop://"))) {
            done(false);
            return;
        }
        SingleInstanceApp::sendToRunningInstance(first, context, [first, done](bool delivered) {
            if (delivered) {
                console(QStringLiteral("协议URL已发送到已运行实例，退出当前进程"));
                done(true);
                return;
            }
            console(QStringLiteral("没有运行实例，处理协议URL"));
            handleProtocol(first);
            done(false);
        }, instancePort);
    };
    isProtocolRegistered(context, [context, afterRegistration](bool registered) {
        if (registered) {
            console(kWindows ? QStringLiteral("win协议已注册") : QStringLiteral("协议已注册"));
            afterRegistration(true);
            return;
        }
        registerSchemeHandler(context, afterRegistration);
    });
}

// ---------------------------------------------------------------- SingleInstanceApp

SingleInstanceApp& SingleInstanceApp::instance()
{
    static SingleInstanceApp s;
    return s;
}

SingleInstanceApp::SingleInstanceApp(QObject* parent) : QObject(parent) {}
SingleInstanceApp::~SingleInstanceApp() = default;

quint16 SingleInstanceApp::port() const { return m_server ? m_server->serverPort() : 0; }

bool SingleInstanceApp::ensureSingleInstance(quint16 port)
{
    if (m_server && m_server->isListening())
        return true;
    auto* server = new QTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        console(QStringLiteral("端口被占用，应用可能已在运行: ") + server->errorString());
        delete server;
        return false;
    }
    m_server = server;
    console(QStringLiteral("应用启动成功，监听端口 ") + QString::number(server->serverPort()));
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            auto* idle = new QTimer(socket);
            idle->setSingleShot(true);
            idle->start(kHandOverIdleMs);
            connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
            connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                buffer->append(socket->readAll());
                if (buffer->size() > kMaxHandOver)
                    socket->abort();
            });
            // The sender writes one text and closes: handle it once it is whole.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                socket->deleteLater();
                if (buffer->isEmpty() || buffer->size() > kMaxHandOver)
                    return;
                handleText(QString::fromUtf8(*buffer));
            });
        }
    });
    return true;
}

void SingleInstanceApp::handleText(const QString& text)
{
    if (text == QLatin1String("show_main_window")) {
        QTimer::singleShot(0, this, [this] { emit showMainWindowRequested(); });
        return;
    }
    MyProtocolHandler::handleProtocol(text);
}

void SingleInstanceApp::sendToRunningInstance(const QString& text, QObject* context, std::function<void(bool)> done,
                                              quint16 port)
{
    auto* socket = new QTcpSocket(context);
    auto finished = std::make_shared<bool>(false);
    auto finish = [socket, finished, done](bool ok) {
        if (*finished)
            return;
        *finished = true;
        socket->deleteLater();
        done(ok);
    };
    const QByteArray payload = text.toUtf8();
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, payload] {
        socket->write(payload);
        socket->flush();
        socket->disconnectFromHost();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [finish] { finish(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket, finish](QAbstractSocket::SocketError e) {
        // The peer closing after our write is a normal end.
        finish(e == QAbstractSocket::RemoteHostClosedError && socket->bytesToWrite() == 0);
    });
    QTimer::singleShot(3000, socket, [finish] { finish(false); });
    socket->connectToHost(QHostAddress::LocalHost, port);
}

// ---------------------------------------------------------------- LoginManager

LoginManager::LoginManager(LoginRequestMag* requests, QObject* parent)
    : QObject(parent), m_requests(requests)
{
}

LoginManager::~LoginManager() = default;

void LoginManager::setUrlLauncher(UrlLauncher launcher)
{
    if (!launcher.canLaunch || !launcher.launch)
        launcher = UrlLauncher{[](const QUrl& u) { return u.isValid() && !u.scheme().isEmpty(); },
                               [](const QUrl& u) { return QDesktopServices::openUrl(u); }};
    urlLauncher() = std::move(launcher);
}

QUrl LoginManager::loginUrl()
{
    return QUrl(AccountHosts::url(AccountHost::Web, QStringLiteral("/login/index.html"))
                + QStringLiteral("?clientid=1&redirect=quviodesktop&dark=1"));
}

void LoginManager::login(Done done)
{
    m_completer = std::move(done);
    QPointer<LoginManager> self(this);
    MyProtocolHandler::setLoginCallback([self](const LoginResultModel& m) {
        if (self)
            self->onCallback(m);
    });
    const QUrl url = loginUrl();
    const auto& launcher = urlLauncher();
    if (!launcher.canLaunch(url) || !launcher.launch(url)) {
        const QString error = QStringLiteral("无法打开浏览器: ") + url.toString();
        if (auto c = std::exchange(m_completer, nullptr))
            c(std::nullopt, error);
    }
}

void LoginManager::onCallback(const LoginResultModel& model)
{
    // Without a code there is nothing to exchange; the dialog's own timeout ends the wait.
    if (!model.token || model.token->isEmpty())
        return;
    (m_requests ? *m_requests : LoginRequestMag::instance()).requestToken(*model.token);
    if (auto c = std::exchange(m_completer, nullptr))
        c(model, {});
}

} // namespace app
