#pragma once

#include "corekit/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QLocalServer;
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
// .desktop handler made the default for x-scheme-handler/quviodesktop with xdg-mime). On
// Linux the check reads the handler file and the mimeapps.list files itself: xdg-mime is a
// shell script of some sixty processes, run only to register, never waited for by start-up.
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
    // instanceChannel: see SingleInstanceApp (empty: this user's channel).
    static void registerProtocol(const QStringList& arguments, QObject* context, std::function<void(bool handedOver)> done,
                                 const QString& instanceChannel = {});

    static void isProtocolRegistered(QObject* context, std::function<void(bool)> done);
    static void registerSchemeHandler(QObject* context, std::function<void(bool)> done);
    // Linux: our handler file is in place for this executable and is the default handler of
    // the scheme by the freedesktop lookup of the mimeapps.list files. Starts no process.
    [[nodiscard]] static bool isSchemeHandlerInstalled();
    // The desktop id the mimeapps.list files name as the scheme's default, empty if none.
    [[nodiscard]] static QString defaultSchemeHandler();

    // The running executable (tests point it elsewhere).
    static void setExecutablePath(const QString& path);
    [[nodiscard]] static QString executablePath();

    // Windows command data: the path in quotes with every backslash doubled, then "%1" in quotes.
    [[nodiscard]] static QString windowsCommandData(const QString& exePath);
    // The Exec line of the Linux handler (desktop-entry quoting), empty for an unusable path.
    [[nodiscard]] static QString desktopExecLine(const QString& exePath);
    [[nodiscard]] static QString desktopFilePath();
};

// Keeps one running main window per user; a second process hands over its callback URL.
// One text per connection, read when the sender closes. The channel: on Linux a local
// socket "quvio-instance" in the user's runtime folder, reachable by this user only, whose
// peers are checked to be this user (the browser's callback carries a one-time login code);
// on Windows loopback TCP port 38081.
class SingleInstanceApp : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 38081;
    static inline const QString kSocketName = QStringLiteral("quvio-instance");
    static SingleInstanceApp& instance();
    explicit SingleInstanceApp(QObject* parent = nullptr);
    ~SingleInstanceApp() override;

    // This user's channel: "<runtime folder>/quvio-instance" (Windows: "38081").
    [[nodiscard]] static QString defaultChannel();

    // False when another instance holds the channel: the caller ends with exit code 0.
    // channel: a socket path (Windows: a port number), empty for the default.
    bool ensureSingleInstance(const QString& channel = {});
    [[nodiscard]] QString channel() const { return m_channel; }

    static void sendToRunningInstance(const QString& text, QObject* context, std::function<void(bool delivered)> done,
                                      const QString& channel = {});

signals:
    void showMainWindowRequested();

private:
    template <typename Socket> void receive(Socket* socket);
    void handleText(const QString& text);
#ifdef Q_OS_WIN
    QTcpServer* m_server = nullptr;
#else
    QLocalServer* m_server = nullptr;
#endif
    QString m_channel;
};

// Opens the browser login page and waits for its callback. The web-authorisation dialog
// owns one and clears the protocol callback when it goes away; the started sign-in stays
// pending until its code comes.
class LoginManager : public QObject {
    Q_OBJECT
public:
    explicit LoginManager(LoginRequestMag* requests = nullptr, QObject* parent = nullptr);
    ~LoginManager() override;

    // done runs once: with the result, or with the error text when the browser cannot open.
    using Done = std::function<void(std::optional<LoginResultModel> result, const QString& error)>;
    void login(Done done);

    [[nodiscard]] static QUrl loginUrl();

    // A browser sign-in was started and its code has not come: a callback that comes after
    // the wait card has gone still signs the user in, once.
    [[nodiscard]] static bool isWebSignInPending();
    static void forgetWebSignIn();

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
