/*
 * Carries a browser sign-in from opening the login page to handing its one-time code to
 * LoginRequestMag. LoginManager opens the page and records a pending sign-in; the browser's answer
 * comes back as a custom-scheme URL, usually in a second process, which sends the text over a
 * local channel to the running one. There it is parsed and goes to the installed login callback,
 * or else to the pending sign-in. Callback, pending sign-in and URL launcher are process-wide
 * statics without locks. A process must hold the channel through ensureSingleInstance before
 * others can reach it.
 */
#include "app/account/loginmanager.h"

#include "app/account/accounthttp.h"
#include "app/account/loginrequestmag.h"
#include "corekit/console.h"
#include "corekit/jsonfields.h"
#include "platform/native/schemerows.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

#ifdef Q_OS_WIN
#include <QTcpServer>
#include <QTcpSocket>
#else
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace app {
namespace {

void console(const QString& line) { corekit::Console::out(line); }

// An empty function means no login is waiting; handleProtocol then turns to the pending sign-in.
MyProtocolHandler::LoginCallback& loginCallback() { static MyProtocolHandler::LoginCallback f; return f; }

// A browser sign-in this app started whose code has not come yet. It outlives the wait
// card: typing an account in the browser takes longer than the card waits, and the code,
// which the service judges, decides, not the card. One code per started sign-in.
struct PendingWebSignIn {
    bool started = false;
    // A QPointer because the sign-in may outlive this object; once it is destroyed the pointer
    // reads null and the shared instance does the exchange.
    QPointer<LoginRequestMag> requests; // null: the app's own
};

PendingWebSignIn& pendingWebSignIn() { static PendingWebSignIn p; return p; }

// Exchanges the code of a sign-in that was started; false when none was or no code came.
bool takePendingSignIn(const LoginResultModel& model, LoginRequestMag* requests)
{
    PendingWebSignIn& p = pendingWebSignIn();
    // A callback without a code leaves the record untouched, so a later one that has a code can
    // still use it.
    if (!p.started || !model.token || model.token->isEmpty())
        return false;
    // Read before the reset below, which also clears p.requests.
    LoginRequestMag* target = requests ? requests : p.requests.data();
    // Cleared before the request goes out, so a second callback finds started false and cannot
    // spend the same sign-in again.
    p = {};
    (target ? *target : LoginRequestMag::instance()).requestToken(*model.token);
    return true;
}

LoginManager::UrlLauncher& urlLauncher()
{
    // Kept as a replaceable pair so that tests can run login() without opening a browser.
    static LoginManager::UrlLauncher l{
        [](const QUrl& u) { return u.isValid() && !u.scheme().isEmpty(); },
        [](const QUrl& u) { return QDesktopServices::openUrl(u); },
    };
    return l;
}

// In bytes: 65536 are still accepted, 65537 are not.
constexpr qsizetype kMaxHandOver = 64 * 1024;
constexpr int kHandOverIdleMs = 5000;
const QString kMimeType = QStringLiteral("x-scheme-handler/quviodesktop");

#ifdef Q_OS_WIN
// A constant tested with a plain if, not a macro, so the Windows and Linux registration branches
// both have to compile on either platform.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

using RegRow = native::SchemeRow;

QList<RegRow> registryRows(const QString& exe)
{
    QList<RegRow> rows;
    for (auto& row : native::schemeRows(exe.toStdU16String()))
        rows << std::move(row);
    return rows;
}

QStringList qtArguments(const std::vector<std::u16string>& args)
{
    QStringList out;
    for (const auto& a : args)
        out << QString::fromStdU16String(a);
    return out;
}

// Works through the list one reg process at a time: each call takes the first row, and the
// process's result handler calls again for the rest. With three rows there are three runs, and the
// fourth call finds the list empty and reports true. The first failure ends the chain with false,
// and rows added before it stay in the registry. The list is shared because it must live on
// between the callbacks.
void runRegRows(std::shared_ptr<QList<RegRow>> rows, QObject* context, std::function<void(bool)> done)
{
    if (rows->isEmpty()) {
        console(QStringLiteral("Windows 协议注册成功"));
        done(true);
        return;
    }
    const RegRow row = rows->takeFirst();
    const QStringList args = qtArguments(native::regAddArguments(row));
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


// registerSchemeHandler writes this text and isSchemeHandlerInstalled compares the file with it in
// full. Any change here, even to a label, therefore makes existing installations count as
// unregistered and write the file anew.
QString desktopFileText(const QString& exe)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Quvio\nName[zh_CN]=Quvio桌面端\nExec=") + MyProtocolHandler::desktopExecLine(exe)
        + QStringLiteral("\nNoDisplay=true\nTerminal=false\nMimeType=") + kMimeType + QStringLiteral(";\n");
}

// A variable that is set but empty counts as unset.
QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// Empty parts are dropped: "/a::/b" gives "/a" and "/b".
QStringList envList(const char* name, const QString& fallback)
{
    return envOr(name, fallback).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// The desktop ids a mimeapps.list gives the type under [Default Applications], in order.
QStringList defaultEntries(const QString& path, const QString& mimeType)
{
    QFile f(path);
    // A list that is absent or unreadable counts as one without entries, so the lookup goes on to
    // the next file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inDefaults = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Each section header decides anew, so entries under other headings, such as added
        // associations, are not taken for defaults.
        if (line.startsWith(QLatin1Char('['))) {
            inDefaults = line == QLatin1String("[Default Applications]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Spaces around the key are allowed. The first matching line settles the result, and later
        // ones for the same type are not read.
        if (!inDefaults || eq < 0 || line.left(eq).trimmed() != mimeType)
            continue;
        // "type=a.desktop; b.desktop;" yields "a.desktop" and "b.desktop"; the trailing separator
        // adds nothing.
        QStringList ids;
        for (const QString& id : line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            ids << id.trimmed();
        return ids;
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------- LoginResultModel

LoginResultModel LoginResultModel::fromJson(const ordered_json& j)
{
    LoginResultModel m;
    m.success = corekit::jsonfield::boolOf(j, "success").value_or(false);
    // A token that is not a string is treated as absent instead of letting the conversion throw.
    if (auto it = j.find("token"); it != j.end() && it->is_string())
        m.token = QString::fromStdString(it->get<std::string>());
    // JSON null counts as absent, which matches what toJson writes for a missing value.
    if (auto it = j.find("user_info"); it != j.end() && !it->is_null())
        m.user_info = *it;
    return m;
}

// All three keys are written every time, with null for a missing token or user_info; fromJson
// reads those nulls back as empty optionals.
ordered_json LoginResultModel::toJson() const
{
    ordered_json j = ordered_json::object();
    j["success"] = success;
    j["token"] = token ? ordered_json(token->toStdString()) : ordered_json();
    j["user_info"] = user_info ? *user_info : ordered_json();
    return j;
}

// ---------------------------------------------------------------- MyProtocolHandler

QString MyProtocolHandler::defaultSchemeHandler()
{
    // The freedesktop lookup: config home, config dirs, data home and data dirs (the last
    // two under applications/), each first as "<desktop>-mimeapps.list" per current desktop,
    // then "mimeapps.list"; the first listed id that is installed wins.
    const QString home = QDir::homePath();
    const QString dataHome = envOr("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    const QStringList dataDirs = envList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    // Serves two purposes: these folders are searched for lists and also for the desktop files
    // that the lists name. The user's own folder comes first.
    QStringList appDirs{dataHome + QStringLiteral("/applications")};
    for (const QString& d : dataDirs)
        appDirs << d + QStringLiteral("/applications");
    QStringList listDirs{envOr("XDG_CONFIG_HOME", home + QStringLiteral("/.config"))};
    listDirs << envList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    listDirs << appDirs;
    QStringList desktops;
    // The list file names use the lower-case desktop name: "ubuntu:GNOME" leads to
    // ubuntu-mimeapps.list and then gnome-mimeapps.list.
    for (const QString& d : envList("XDG_CURRENT_DESKTOP", {}))
        desktops << d.toLower();

    // Passes over ids whose desktop file is gone, so a leftover entry of a removed program does
    // not hide a valid one further down.
    auto installed = [&appDirs](const QString& id) {
        for (const QString& dir : appDirs) {
            if (QFileInfo::exists(dir + QLatin1Char('/') + id))
                return true;
        }
        return false;
    };
    // Folder order outweighs file order: the plain mimeapps.list in the config home is read before
    // a desktop-specific list in /etc/xdg.
    for (const QString& dir : listDirs) {
        QStringList files;
        for (const QString& desktop : desktops)
            files << dir + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        files << dir + QStringLiteral("/mimeapps.list");
        for (const QString& file : files) {
            for (const QString& id : defaultEntries(file, kMimeType)) {
                if (installed(id))
                    return id;
            }
        }
    }
    return {};
}

// Compares the whole file, so a moved executable, which changes the Exec line, counts as not
// installed and gets registered again. The file alone is not enough: another program may have
// become the default since.
bool MyProtocolHandler::isSchemeHandlerInstalled()
{
    QFile f(desktopFilePath());
    if (!f.open(QIODevice::ReadOnly) || QString::fromUtf8(f.readAll()) != desktopFileText(executablePath()))
        return false;
    return defaultSchemeHandler() == kDesktopFile;
}

void MyProtocolHandler::setLoginCallback(LoginCallback callback) { loginCallback() = std::move(callback); }
bool MyProtocolHandler::hasLoginCallback() { return bool(loginCallback()); }

std::optional<LoginResultModel> MyProtocolHandler::parseCallback(const QString& text)
{
    // Strict mode makes a malformed text invalid, where the default mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // QUrl lower-cases scheme and host, as URI parsing does.
    if (url.scheme() != kScheme || url.host() != QLatin1String("login-callback"))
        return std::nullopt;
    const QUrlQuery query(url);
    LoginResultModel m;
    m.success = query.queryItemValue(QStringLiteral("success"), QUrl::FullyDecoded).toLower() == QLatin1String("true");
    // Keeps an absent code apart from an empty one: "code=" gives an empty token. Both places that
    // start an exchange treat the two alike, as no code.
    if (query.hasQueryItem(QStringLiteral("code")))
        m.token = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    return m;
}

// An installed callback takes precedence, and the pending sign-in is tried only without one. Text
// that is not a login callback is dropped silently, which matters because whatever arrives on the
// instance channel ends up here.
void MyProtocolHandler::handleProtocol(const QString& url)
{
    try {
        const auto model = parseCallback(url);
        if (!model)
            return;
        // cb is a copy, so a callback that clears or replaces the registered one does not destroy
        // the function that is running.
        if (auto cb = loginCallback())
            cb(*model);
        else if (takePendingSignIn(*model, nullptr))
            console(QStringLiteral("网页登录回调已接收"));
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
    return QString::fromStdU16String(native::schemeCommandData(exePath.toStdU16String()));
}

QString MyProtocolHandler::desktopExecLine(const QString& exePath)
{
    // A desktop file is read line by line, so a path with a line break cannot stand in an Exec
    // value. The empty result makes registerSchemeHandler fail before it opens the file.
    if (exePath.isEmpty() || exePath.contains(QLatin1Char('\n')) || exePath.contains(QLatin1Char('\r')))
        return {};
    // The desktop replaces %u with the clicked URL, which is how it arrives as the first argument
    // that registerProtocol looks at.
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
        // Only the exit code of reg counts, and a reg that could not be started means not
        // registered.
        processes.run(QStringLiteral("reg"), qtArguments(native::regQueryArguments()),
                      context, [done](const platform::ProcessResult& r) { done(r.started && r.exitCode == 0); });
        return;
    }
    // Registered means: our handler file points at this executable and is the default.
    const bool registered = isSchemeHandlerInstalled();
    // The answer is already known but is posted, so done runs from the event loop after this call
    // has returned, and not at all if context is destroyed first.
    QTimer::singleShot(0, context, [done, registered] { done(registered); });
}

void MyProtocolHandler::registerSchemeHandler(QObject* context, std::function<void(bool)> done)
{
    const QString exe = executablePath();
    if (kWindows) {
        runRegRows(std::make_shared<QList<RegRow>>(registryRows(exe)), context, std::move(done));
        return;
    }
    const QString exec = desktopExecLine(exe);
    // QSaveFile does not create missing folders, and a new user account may not have this one yet.
    QDir().mkpath(QFileInfo(desktopFilePath()).absolutePath());
    // Writes to a temporary file that replaces the old one only on commit, so a failed write
    // leaves an earlier handler file intact.
    QSaveFile f(desktopFilePath());
    if (exec.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(desktopFileText(exe).toUtf8()) < 0 || !f.commit()) {
        console(QStringLiteral("协议注册失败: ") + f.errorString());
        QTimer::singleShot(0, context, [done] { done(false); });
        return;
    }
    // Runs after the commit, so the desktop file exists by the time it is named as the default. If
    // this step fails the file stays, but isSchemeHandlerInstalled still needs the default entry
    // to match.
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

// Goes through two stages: check or register the scheme, then deal with a callback URL in the
// first argument. A failed registration is only logged, and the second stage runs regardless.
// done(true) comes solely from a confirmed hand-over; the other outcomes give done(false) and the
// process carries on.
void MyProtocolHandler::registerProtocol(const QStringList& arguments, QObject* context,
                                         std::function<void(bool)> done, const QString& instanceChannel)
{
    // For a registration that runs beside start-up: it only logs, because afterRegistration has
    // the task of calling done, which must not happen twice.
    auto registrationDone = [](bool registered) {
        if (!registered)
            console(QStringLiteral("警告: 协议注册失败，可能影响登录功能"));
    };
    auto afterRegistration = [arguments, context, done, instanceChannel](bool registered) {
        if (!registered)
            console(QStringLiteral("警告: 协议注册失败，可能影响登录功能"));
        // value(0) gives an empty string for an empty list, so a start without arguments takes the
        // done(false) path.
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
        }, instanceChannel);
    };
    if (!kWindows) {
        // Decided from the files; registering (xdg-mime) goes on while start-up does. A
        // process that may hand over and end waits for it, so it is not cut short. The
        // rest waits for the event loop, where the caller's exit(0) takes effect.
        const bool mayHandOver = arguments.value(0).startsWith(QStringLiteral("quviodesktop://"));
        QTimer::singleShot(0, context, [context, afterRegistration, registrationDone, mayHandOver] {
            if (isSchemeHandlerInstalled()) {
                console(QStringLiteral("协议已注册"));
                afterRegistration(true);
            } else if (mayHandOver) {
                registerSchemeHandler(context, afterRegistration);
            } else {
                registerSchemeHandler(context, registrationDone);
                // Does not wait for the registration just begun. The true merely keeps the warning
                // from appearing here; registrationDone gives it if the registration fails.
                afterRegistration(true);
            }
        });
        return;
    }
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

namespace {

#ifndef Q_OS_WIN
// The other end of a local socket runs as this user. The socket file lives in a folder only
// this user can enter; the check also stands where that folder is not as private as it should be.
bool peerIsThisUser(qintptr fd)
{
    // The kernel fills in these credentials, so the peer cannot choose them. If they cannot be
    // read, the peer counts as a stranger.
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

// Must be called before anything else that may change errno.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A listening socket bound at path with mode 0600, or -1 with errno set. Bound by hand, as
// bind(2) fails on an existing name; that failure is what tells a second instance.
int listenAt(const QByteArray& path)
{
    sockaddr_un addr {};
    // The >= keeps one byte for the terminating zero, which the zeroed struct supplies. Linux has
    // 108 bytes here, so a path may have 107.
    if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // Close-on-exec keeps the listening socket out of child processes such as xdg-mime; one that
    // outlived the app would otherwise keep the channel occupied.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // close may overwrite errno, and ensureSingleInstance needs to see EADDRINUSE. The file is
        // not removed here, because after a failed bind the name may belong to a running instance.
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    // The mode is set before listen, so nobody can connect while the file still has the wider
    // permissions bind gave it. From here on the name is ours, so a failure removes it.
    if (::chmod(path.constData(), 0600) != 0 || ::listen(fd, 16) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(path.constData());
        errno = e;
        return -1;
    }
    return fd;
}

// Someone answers on the socket (else it is a file left by a process that did not end).
bool someoneListens(const QString& path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    // Blocks the caller for up to a second. It is only reached when the name is already taken, so
    // an ordinary first start does not pay for it.
    const bool up = probe.waitForConnected(1000);
    probe.abort();
    return up;
}
#endif

} // namespace

SingleInstanceApp& SingleInstanceApp::instance()
{
    static SingleInstanceApp s;
    return s;
}

SingleInstanceApp::SingleInstanceApp(QObject* parent) : QObject(parent) {}

SingleInstanceApp::~SingleInstanceApp()
{
#ifndef Q_OS_WIN
    // The name is ours while we listen; leave no file that a later start must probe.
    if (m_server && m_server->isListening())
        ::unlink(QFile::encodeName(m_channel).constData());
#endif
}

QString SingleInstanceApp::defaultChannel()
{
#ifdef Q_OS_WIN
    return QString::number(kPort);
#else
    // $XDG_RUNTIME_DIR, checked by Qt to be ours and 0700; else a private folder it makes.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') + kSocketName;
#endif
}

// Collects one hand-over from an accepted connection; the template serves both the TCP and the
// local socket. The buffer is shared by the two handlers and is freed with the socket's
// connections.
template <typename Socket>
void SingleInstanceApp::receive(Socket* socket)
{
    auto buffer = std::make_shared<QByteArray>();
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    // Started once and not restarted when data arrives, so the 5000 ms limit the whole connection,
    // not the pause between two pieces.
    idle->start(kHandOverIdleMs);
    connect(idle, &QTimer::timeout, socket, &Socket::abort);
    connect(socket, &Socket::readyRead, socket, [socket, buffer] {
        buffer->append(socket->readAll());
        if (buffer->size() > kMaxHandOver)
            socket->abort();
    });
    // The sender writes one text and closes: handle it once it is whole.
    connect(socket, &Socket::disconnected, this, [this, socket, buffer] {
        // Picks up bytes that arrived together with the close and were not announced separately.
        buffer->append(socket->readAll());
        socket->deleteLater();
        // Aborting an oversized transfer also ends in this handler, so the size is tested again to
        // keep the cut-off text from being used.
        if (buffer->isEmpty() || buffer->size() > kMaxHandOver)
            return;
        handleText(QString::fromUtf8(*buffer));
    });
}

// Binding the channel is itself the test for another instance: the process that gets the name is
// the running one. Other failures, such as a path that is too long, also return false.
bool SingleInstanceApp::ensureSingleInstance(const QString& channel)
{
    // A repeated call keeps the channel already held, even if it names a different one.
    if (m_server && m_server->isListening())
        return true;
    const QString name = channel.isEmpty() ? defaultChannel() : channel;
#ifdef Q_OS_WIN
    auto* server = new QTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, quint16(name.toUInt()))) {
        console(QStringLiteral("端口被占用，应用可能已在运行: ") + server->errorString());
        delete server;
        return false;
    }
    m_server = server;
    m_channel = name;
    console(QStringLiteral("应用启动成功，监听端口 ") + QString::number(server->serverPort()));
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (QTcpSocket* socket = server->nextPendingConnection())
            receive(socket);
    });
#else
    const QByteArray path = QFile::encodeName(name);
    int fd = listenAt(path);
    // The file is removed only if the name is in use and nobody answers there; taking it from a
    // live instance would leave two running. The bind is tried just once more.
    if (fd < 0 && errno == EADDRINUSE && !someoneListens(name)) {
        ::unlink(path.constData()); // left by an instance that was killed
        fd = listenAt(path);
    }
    if (fd < 0) {
        console(QStringLiteral("端口被占用，应用可能已在运行: ") + errnoText());
        return false;
    }
    auto* server = new QLocalServer(this);
    // The server takes over the prepared descriptor. If it refuses, descriptor and file are still
    // ours to clean up.
    if (!server->listen(fd)) {
        console(QStringLiteral("端口被占用，应用可能已在运行: ") + server->errorString());
        ::close(fd);
        ::unlink(path.constData());
        delete server;
        return false;
    }
    // Set only after success, so the destructor removes no socket file but one this process bound.
    m_server = server;
    m_channel = name;
    console(QStringLiteral("应用启动成功，监听端口 ") + name);
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        // One signal may stand for several waiting connections, so the queue is emptied. A refused
        // peer must not end the loop, or those behind it would wait.
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            if (!peerIsThisUser(socket->socketDescriptor())) {
                console(QStringLiteral("拒绝其他用户的单实例连接"));
                socket->abort();
                socket->deleteLater();
                continue;
            }
            receive(socket);
        }
    });
#endif
    return true;
}

void SingleInstanceApp::handleText(const QString& text)
{
    if (text == QLatin1String("show_main_window")) {
        // Posted, so the window is raised after the socket's disconnect handler has returned.
        QTimer::singleShot(0, this, [this] { emit showMainWindowRequested(); });
        return;
    }
    MyProtocolHandler::handleProtocol(text);
}

// Four events can end the attempt: a foreign peer, a disconnect, a socket error or the 3000 ms
// timer. Each goes through finish, and the first one decides. With no instance running, the
// connection error gives done(false).
void SingleInstanceApp::sendToRunningInstance(const QString& text, QObject* context, std::function<void(bool)> done,
                                              const QString& channel)
{
    const QString name = channel.isEmpty() ? defaultChannel() : channel;
#ifdef Q_OS_WIN
    using Socket = QTcpSocket;
    using SocketError = QAbstractSocket::SocketError;
    constexpr SocketError kPeerClosed = QAbstractSocket::RemoteHostClosedError;
#else
    using Socket = QLocalSocket;
    using SocketError = QLocalSocket::LocalSocketError;
    constexpr SocketError kPeerClosed = QLocalSocket::PeerClosedError;
#endif
    // A child of context: if context is destroyed first, the socket and its handlers go too, and
    // done does not run.
    auto* socket = new Socket(context);
    // Shared because every handler holds its own copy of finish; a plain bool would be copied
    // along and done could run several times.
    auto finished = std::make_shared<bool>(false);
    auto finish = [socket, finished, done](bool ok) {
        if (*finished)
            return;
        *finished = true;
        // Deferred, since finish usually runs inside one of this socket's own signals.
        socket->deleteLater();
        done(ok);
    };
    const QByteArray payload = text.toUtf8();
    QObject::connect(socket, &Socket::connected, socket, [socket, payload, finish] {
#ifndef Q_OS_WIN
        // The callback carries a login code: only for our own user's app.
        if (!peerIsThisUser(socket->socketDescriptor())) {
            console(QStringLiteral("单实例通道的另一端不是当前用户，不发送"));
            // Must come before abort, whose disconnected signal would otherwise reach finish(true)
            // first and report the text as delivered.
            finish(false);
            socket->abort();
            return;
        }
#endif
        socket->write(payload);
        socket->flush();
#ifdef Q_OS_WIN
        socket->disconnectFromHost();
#else
        // Closing waits for unsent bytes, and it is the close that tells receive the text is
        // whole.
        socket->disconnectFromServer();
#endif
    });
    QObject::connect(socket, &Socket::disconnected, socket, [finish] { finish(true); });
    QObject::connect(socket, &Socket::errorOccurred, socket, [socket, finish](SocketError e) {
        // The peer closing after our write is a normal end.
        finish(e == kPeerClosed && socket->bytesToWrite() == 0);
    });
    QTimer::singleShot(3000, socket, [finish] { finish(false); });
#ifdef Q_OS_WIN
    socket->connectToHost(QHostAddress::LocalHost, quint16(name.toUInt()));
#else
    socket->connectToServer(name);
#endif
}

// ---------------------------------------------------------------- LoginManager

LoginManager::LoginManager(LoginRequestMag* requests, QObject* parent)
    : QObject(parent), m_requests(requests)
{
}

// The protocol callback stays installed and then does nothing, but while it is there
// handleProtocol does not reach the pending sign-in. The owner therefore has to call
// clearLoginCallback.
LoginManager::~LoginManager() = default;

void LoginManager::setUrlLauncher(UrlLauncher launcher)
{
    // A launcher lacking either function is replaced by the default pair, so login can call both
    // unchecked, and passing an empty one restores the normal behaviour.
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

// A second call replaces the stored done without running it.
void LoginManager::login(Done done)
{
    m_completer = std::move(done);
    // The callback is static and can outlive this object; the QPointer turns a late call into no
    // action.
    QPointer<LoginManager> self(this);
    MyProtocolHandler::setLoginCallback([self](const LoginResultModel& m) {
        if (self)
            self->onCallback(m);
    });
    const QUrl url = loginUrl();
    const auto& launcher = urlLauncher();
    if (!launcher.canLaunch(url) || !launcher.launch(url)) {
        const QString error = QStringLiteral("无法打开浏览器: ") + url.toString();
        // The member is emptied before the call, so done runs once and may itself start another
        // login.
        if (auto c = std::exchange(m_completer, nullptr))
            c(std::nullopt, error);
        return;
    }
    // Recorded only once the browser was launched, so a failed launch leaves nothing new pending.
    // It replaces the record of an earlier sign-in.
    pendingWebSignIn() = {true, m_requests};
}

bool LoginManager::isWebSignInPending() { return pendingWebSignIn().started; }
// A code that arrives afterwards is ignored unless a login callback is installed.
void LoginManager::forgetWebSignIn() { pendingWebSignIn() = {}; }

// The first code uses up the pending sign-in and runs done. A second one while the callback is
// still installed finds nothing pending, so it is exchanged directly, and done does not run again.
void LoginManager::onCallback(const LoginResultModel& model)
{
    // Without a code there is nothing to exchange; the dialog's own timeout ends the wait.
    if (!model.token || model.token->isEmpty())
        return;
    // While the card is open every code is exchanged; the pending sign-in ends with it.
    if (!takePendingSignIn(model, m_requests))
        (m_requests ? *m_requests : LoginRequestMag::instance()).requestToken(*model.token);
    // Runs after the exchange was requested. The token in the model is still the one-time code,
    // not the result of that exchange.
    if (auto c = std::exchange(m_completer, nullptr))
        c(model, {});
}

} // namespace app
