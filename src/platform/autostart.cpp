#include "platform/autostart.h"

#include "platform/native/autostartrule.h"
#include "platform/nativeadapters.h"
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
    QtRegistryStore store(Platform::instance().registry());
    return QString::fromStdU16String(native::setRunEnabled(store, executablePath().toStdU16String(), enabled));
}

bool RegistryRunAutoStart::isEnabled()
{
    QtRegistryStore store(Platform::instance().registry());
    return native::isRunEnabled(store);
}

} // namespace platform
