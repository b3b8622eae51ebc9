/*
 * Turns start at sign-in on or off and reports whether it is on, keeping the state outside the
 * process: a Run value in the registry on Windows, a desktop file elsewhere. Turning it on or off
 * resolves the executable path first, then works on one of the two stores and returns an empty
 * text or an error message. The query reads the same store again, so it sees changes made by other
 * programs.
 */
#include "app/account/autostartmanager.h"

#include "app/account/loginmanager.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace app {
namespace {
#ifdef Q_OS_WIN
// An ordinary constant instead of preprocessor blocks in the methods, so both branches must
// compile on every platform.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

QString entryText(const QString& exe)
{
    // The path alone, no arguments: the Exec line quotes it per the desktop-entry rules.
    QString exec = MyProtocolHandler::desktopExecLine(exe);
    // The suffix is three characters, the space included. The caller has already refused an empty
    // Exec line, so there is text to cut.
    exec.chop(3); // drop " %u"
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Quvio\nExec=") + exec
        + QStringLiteral("\nX-GNOME-Autostart-enabled=true\nTerminal=false\n");
}
} // namespace

QString AutoStartManager::autostartFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/orvanta.desktop");
}

QString AutoStartManager::setEnabled(bool enabled)
{
    // Checked ahead of both directions, so turning the entry off also fails when the path can't be
    // determined.
    const QString exe = MyProtocolHandler::executablePath();
    if (exe.isEmpty() || MyProtocolHandler::desktopExecLine(exe).isEmpty())
        return QStringLiteral("获取可执行文件路径失败");
    if (kWindows) {
        auto& reg = platform::Platform::instance().registry();
        if (enabled)
            return reg.setValue(kRunKey, kValueName, platform::RegValue::string(exe)) ? QString()
                                                                                     : QStringLiteral("设置自启动失败");
        if (!reg.value(kRunKey, kValueName))
            return QStringLiteral("取消自启动失败");
        return reg.removeValue(kRunKey, kValueName) ? QString() : QStringLiteral("取消自启动失败");
    }
    const QString path = autostartFilePath();
    if (!enabled)
        return QFile::remove(path) ? QString() : QStringLiteral("取消自启动失败");
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("无法打开注册表");
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an earlier entry intact. It doesn't create folders, hence the mkpath before it.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(entryText(exe).toUtf8()) < 0 || !f.commit())
        return QStringLiteral("设置自启动失败");
    return {};
}

bool AutoStartManager::isEnabled()
{
    if (kWindows)
        return platform::Platform::instance().registry().stringValue(kRunKey, kValueName).has_value();
    // An entry left by a copy of the app elsewhere also counts, as the value does on Windows.
    QFile f(autostartFilePath());
    // Presence of the group header is enough; an empty or unreadable file counts as off.
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("[Desktop Entry]");
}

} // namespace app
