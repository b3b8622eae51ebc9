#include "platform/autostart.h"

#include "platform/native/autostartrule.h"
#include "platform/nativeadapters.h"
#include "platform/platform.h"

#include <QCoreApplication>

#include <algorithm>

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
    // The characters the desktop-entry format reserves; an argument without them is written
    // bare, since openers that split the line themselves (xdg-open without a desktop's
    // helper) keep the quotes as part of the program's name.
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes = arg.isEmpty() || std::any_of(arg.begin(), arg.end(), [](QChar c) { return kReserved.contains(c); });
    QString quoted;
    for (QChar c : arg) {
        if (needsQuotes && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return needsQuotes ? QLatin1Char('"') + quoted + QLatin1Char('"') : quoted;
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
