// Puts the user's saved wallpaper back, without the app. Takes no arguments; the exit code
// says what happened (0 restored, 1 nothing found, 2 found but not applied).
#include "reverto/linuxhost.h"

#include "platform/desktop/desktopbasics.h"
#include "platform/platform.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::Platform& p = platform::Platform::instance();
    // No portal is asked: the restore only writes.
    p.setWallpaper(std::make_unique<platform::desktop::DesktopWallpaper>(p, QDBusConnection(QStringLiteral("reverto-no-bus"))));
    reverto::LinuxRestoreHost host(p);
    const int code = reverto::restoreWallpaper(host);
    p.reset();
    return code;
}
