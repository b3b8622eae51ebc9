#include "platform/desktop/xdgautostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform::desktop {
namespace {
QString entryText(const QString& exe)
{
    // The path alone, no arguments.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Quvio\nName[zh_CN]=Quvio桌面端\nExec=") + desktopExecQuote(exe)
        + QStringLiteral("\nX-GNOME-Autostart-enabled=true\nTerminal=false\n");
}
} // namespace

QString XdgAutoStart::autostartFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/orvanta.desktop");
}

QString XdgAutoStart::setEnabled(bool enabled)
{
    const QString exe = executablePath();
    // A line break cannot be written into an Exec line.
    if (exe.isEmpty() || exe.contains(QLatin1Char('\n')) || exe.contains(QLatin1Char('\r')))
        return QStringLiteral("获取可执行文件路径失败");
    const QString path = autostartFilePath();
    if (!enabled)
        return QFile::remove(path) ? QString() : QStringLiteral("取消自启动失败");
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("无法打开注册表");
    const QByteArray text = entryText(exe).toUtf8();
    // Each start re-enables an entry that is on; the same text is not written again.
    if (QFile existing(path); existing.open(QIODevice::ReadOnly) && existing.readAll() == text)
        return {};
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0 || !f.commit())
        return QStringLiteral("设置自启动失败");
    return {};
}

bool XdgAutoStart::isEnabled()
{
    // An entry left by a copy of the app elsewhere also counts, as the value does on Windows.
    QFile f(autostartFilePath());
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("[Desktop Entry]");
}

} // namespace platform::desktop
