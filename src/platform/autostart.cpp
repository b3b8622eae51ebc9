#include "platform/autostart.h"

#include "platform/platform.h"

#include <QCoreApplication>

namespace platform {
namespace {
QString& exeOverride()
{
    static QString s;
    return s;
}
} // namespace

QString executablePath()
{
    return exeOverride().isEmpty() ? QCoreApplication::applicationFilePath() : exeOverride();
}

void setExecutablePath(const QString& path) { exeOverride() = path; }

QString desktopExecQuote(const QString& arg)
{
    QString quoted;
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString RegistryRunAutoStart::setEnabled(bool enabled)
{
    const QString exe = executablePath();
    if (exe.isEmpty())
        return QStringLiteral("获取可执行文件路径失败");
    auto& reg = Platform::instance().registry();
    if (enabled)
        return reg.setValue(kRunKey, kValueName, RegValue::string(exe)) ? QString() : QStringLiteral("设置自启动失败");
    if (!reg.value(kRunKey, kValueName))
        return QStringLiteral("取消自启动失败");
    return reg.removeValue(kRunKey, kValueName) ? QString() : QStringLiteral("取消自启动失败");
}

bool RegistryRunAutoStart::isEnabled()
{
    return Platform::instance().registry().stringValue(kRunKey, kValueName).has_value();
}

} // namespace platform
