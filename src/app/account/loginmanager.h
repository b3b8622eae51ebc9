#pragma once

#include "corekit/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QTcpServer;

namespace app {

class LoginRequestMag;

// The result of one browser-login callback. "token" holds the one-time code, not yet a token.
struct LoginResultModel {
    bool success = false;
    std::optional<QString> token;
    std::optional<ordered_json> user_info;

    static LoginResultModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// Turns "quviodesktop://login-callback?success=..&code=.." into a result, and registers
// the scheme with the desktop (Windows: HKCU\Software\Classes via "reg"; Linux: a per-user
// .desktop handler made the default for x-scheme-handler/quviodesktop with xdg-mime).
class MyProtocolHandler {
public:
    static inline const QString kScheme = QStringLiteral("quviodesktop");
    static inline const QString kDesktopFile = QStringLiteral("orvanta-quviodesktop.desktop");

    using LoginCallback = std::function<void(const LoginResultModel&)>;
    static void setLoginCallback(LoginCallback callback);
    static void clearLoginCallback() { setLoginCallback({}); }
    [[nodiscard]] static bool hasLoginCallback();

    // Parses the URL and, for a login callback, calls the registered callback. The URL and
    // its code are never logged.
    static void handleProtocol(const QString& url);
    [[nodiscard]] static std::optional<LoginResultModel> parseCallback(const QString& url);

    // Start-up: makes sure the scheme is registered and hands a callback URL given as the
    // first argument to a running instance. done(handedOver): true means this process must
    // end with exit code 0.
    static void registerProtocol(const QStringList& arguments, QObject* context, std::function<void(bool handedOver)> done,
                                 quint16 instancePort = 38081);

    static void isProtocolRegistered(QObject* context, std::function<void(bool)> done);
    static void registerSchemeHandler(QObject* context, std::function<void(bool)> done);

    // The running executable (tests point it elsewhere).
    static void setExecutablePath(const QString& path);
    [[nodiscard]] static QString executablePath();

    // Windows command data: the path in quotes with every backslash doubled, then "%1" in quotes.
    [[nodiscard]] static QString windowsCommandData(const QString& exePath);
    // The Exec line of the Linux handler (desktop-entry quoting), empty for an unusable path.
    [[nodiscard]] static QString desktopExecLine(const QString& exePath);
    [[nodiscard]] static QString desktopFilePath();
};

// Keeps one running main window: holds 127.0.0.1:38081; a second process hands over its
// callback URL there. One text per connection, read when the sender closes.
class SingleInstanceApp : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 38081;
    static SingleInstanceApp& instance();
    explicit SingleInstanceApp(QObject* parent = nullptr);
    ~SingleInstanceApp() override;

    // False when the port is taken (another instance runs): the caller ends with exit code 0.
    bool ensureSingleInstance(quint16 port = kPort);
    [[nodiscard]] quint16 port() const;

    static void sendToRunningInstance(const QString& text, QObject* context, std::function<void(bool delivered)> done,
                                      quint16 port = kPort);

signals:
    void showMainWindowRequested();

private:
    void handleText(const QString& text);
    QTcpServer* m_server = nullptr;
};

// Opens the browser login page and waits for its callback. The web-authorisation dialog
// owns one and clears the protocol callback when it goes away.
class LoginManager : public QObject {
    Q_OBJECT
public:
    explicit LoginManager(LoginRequestMag* requests = nullptr, QObject* parent = nullptr);
    ~LoginManager() override;

    // done runs once: with the result, or with the error text when the browser cannot open.
    using Done = std::function<void(std::optional<LoginResultModel> result, const QString& error)>;
    void login(Done done);

    [[nodiscard]] static QUrl loginUrl();

    // The platform's URL launcher (tests fake it).
    struct UrlLauncher {
        std::function<bool(const QUrl&)> canLaunch;
        std::function<bool(const QUrl&)> launch;
    };
    static void setUrlLauncher(UrlLauncher launcher);

private:
    void onCallback(const LoginResultModel& model);

    LoginRequestMag* m_requests;
    Done m_completer;
};

} // namespace app
