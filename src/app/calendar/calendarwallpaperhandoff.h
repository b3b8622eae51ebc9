#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace app {

// What the week map hands to the wallpaper once it is built: the background of the chosen
// style, a new composition, and the wallpaper-change listener. The wallpaper manager
// installs its own; the stand-in records the calls and answers "no background", "no image".
class CalendarWallpaperHandoff {
public:
    using FileReply = std::function<void(std::optional<QString>)>;
    virtual ~CalendarWallpaperHandoff() = default;
    virtual void backgroundFileForComposition(FileReply reply)
    {
        calls << QStringLiteral("backgroundFileForComposition");
        reply(std::nullopt);
    }
    virtual void setWallpaper(const std::optional<QString>& background, bool bIsShowMsg, FileReply reply)
    {
        calls << QStringLiteral("setWallpaper(%1, %2)")
                     .arg(background.value_or(QStringLiteral("none")), bIsShowMsg ? QStringLiteral("true") : QStringLiteral("false"));
        reply(std::nullopt);
    }
    virtual void startListenWallpaperChanges() { calls << QStringLiteral("startListenWallpaperChanges"); }

    QStringList calls;

    static CalendarWallpaperHandoff& current()
    {
        return *slot();
    }
    // nullptr puts the stand-in back.
    static void install(std::shared_ptr<CalendarWallpaperHandoff> h)
    {
        slot() = h ? std::move(h) : std::make_shared<CalendarWallpaperHandoff>();
    }

private:
    static std::shared_ptr<CalendarWallpaperHandoff>& slot()
    {
        static std::shared_ptr<CalendarWallpaperHandoff> s = std::make_shared<CalendarWallpaperHandoff>();
        return s;
    }
};

} // namespace app
