#pragma once

#include "corekit/logutils.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace app {

// What the week map hands to the wallpaper once it is built: the background of the chosen
// style, a new composition, and the wallpaper-change listener. The composition root
// installs the wallpaper's own; with none installed every call is an error in the log and
// answers "no background", "no image".
class CalendarWallpaperHandoff {
public:
    using FileReply = std::function<void(std::optional<QString>)>;
    virtual ~CalendarWallpaperHandoff() = default;
    virtual void backgroundFileForComposition(FileReply reply)
    {
        notInstalled();
        reply(std::nullopt);
    }
    virtual void setWallpaper(const std::optional<QString>&, bool, FileReply reply)
    {
        notInstalled();
        reply(std::nullopt);
    }
    virtual void startListenWallpaperChanges() { notInstalled(); }

    static constexpr const char* kNotInstalled = "no wallpaper handoff installed";

    static CalendarWallpaperHandoff& current() { return *slot(); }
    // nullptr leaves none installed.
    static void install(std::shared_ptr<CalendarWallpaperHandoff> h)
    {
        slot() = h ? std::move(h) : std::make_shared<CalendarWallpaperHandoff>();
    }

private:
    static void notInstalled()
    {
        corekit::LogUtils::e(QStringLiteral("CalendarWallpaperHandoff: ") + QString::fromLatin1(kNotInstalled));
    }
    static std::shared_ptr<CalendarWallpaperHandoff>& slot()
    {
        static std::shared_ptr<CalendarWallpaperHandoff> s = std::make_shared<CalendarWallpaperHandoff>();
        return s;
    }
};

} // namespace app
