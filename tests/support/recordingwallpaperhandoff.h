#pragma once

#include "app/calendar/calendarwallpaperhandoff.h"

#include <QStringList>

namespace testsupport {

// The week map's hand-over to the wallpaper, recorded: answers "no background", "no image".
class RecordingWallpaperHandoff final : public app::CalendarWallpaperHandoff {
public:
    void backgroundFileForComposition(FileReply reply) override
    {
        calls << QStringLiteral("backgroundFileForComposition");
        reply(std::nullopt);
    }
    void setWallpaper(const std::optional<QString>& background, bool bIsShowMsg, FileReply reply) override
    {
        calls << QStringLiteral("setWallpaper(%1, %2)")
                     .arg(background.value_or(QStringLiteral("none")), bIsShowMsg ? QStringLiteral("true") : QStringLiteral("false"));
        reply(std::nullopt);
    }
    void startListenWallpaperChanges() override { calls << QStringLiteral("startListenWallpaperChanges"); }

    QStringList calls;

    // A fresh recorder in place of whatever was installed.
    static void installFresh() { app::CalendarWallpaperHandoff::install(std::make_shared<RecordingWallpaperHandoff>()); }
    // The calls of the installed recorder (none when another piece is installed).
    static QStringList recorded()
    {
        auto* r = dynamic_cast<RecordingWallpaperHandoff*>(&app::CalendarWallpaperHandoff::current());
        return r ? r->calls : QStringList();
    }
};

} // namespace testsupport
