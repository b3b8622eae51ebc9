// Puts the user's saved wallpaper back, without the app. Takes no arguments but --help; the
// exit code says what happened (0 restored, 1 nothing found, 2 found but not applied).
#include "reverto/linuxhost.h"

#include "platform/desktop/desktopbasics.h"
#include "platform/platform.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs("Usage: reverto\n"
                       "Puts back the desktop wallpaper the user had before the Quvio calendar wallpaper,\n"
                       "from the copy the app saved, without starting the app.\n"
                       "Exit codes: 0 restored, 1 nothing saved to restore, 2 found but not applied.\n",
                       stdout);
            return 0;
        }
    }
    QCoreApplication app(argc, argv);
    platform::Platform& p = platform::Platform::instance();
    // No portal is asked: the restore only writes.
    p.setWallpaper(std::make_unique<platform::desktop::DesktopWallpaper>(p, QDBusConnection(QStringLiteral("reverto-no-bus"))));
    reverto::LinuxRestoreHost host(p);
    const int code = reverto::restoreWallpaper(host);
    p.reset();
    return code;
}
