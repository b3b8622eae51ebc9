#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace platform {
class ProcessLauncher;
}

// How each Linux desktop is told to show a picture. Every road goes through the process
// launcher with an argument list, and reads back what it set where the desktop allows it,
// so a desktop that only pretended (no session bus, a missing key) counts as a failure.
namespace platform::desktop {

enum class DesktopKind { Gnome, Cinnamon, Mate, Xfce, Plasma, Unknown };

// From XDG_CURRENT_DESKTOP ("ubuntu:GNOME", "X-Cinnamon", "KDE", ...): the first name in
// the list that a road serves.
[[nodiscard]] DesktopKind desktopKindFrom(const QString& currentDesktop);
[[nodiscard]] DesktopKind currentDesktopKind();
[[nodiscard]] QString desktopKindName(DesktopKind kind);

// A text as a GVariant string literal: single quotes, with quotes, backslashes and control
// characters escaped, so gsettings never reads it as anything but a string.
[[nodiscard]] QString gvariantStringLiteral(const QString& text);
// What `gsettings get` prints for a string, unquoted and unescaped; the text itself when
// it is not a quoted literal.
[[nodiscard]] QString gvariantStringValue(const QByteArray& printed);
// A text as a JavaScript string literal in double quotes.
[[nodiscard]] QString jsStringLiteral(const QString& text);
// The shell script that puts the picture (a file URI, "" for the desktop's default) on
// every desktop and prints "set N of M" with how many read it back.
[[nodiscard]] QString plasmaWallpaperScript(const QString& imageUri);

struct DesktopPictureResult {
    bool ok = false;
    QString detail; // why not, for the log
};

// Sets (or, with an empty path, resets) the picture on the desktop of that kind and calls
// done with the outcome; done is always called once, possibly before the call returns.
void applyDesktopPicture(ProcessLauncher& processes, DesktopKind kind, const QString& absolutePath,
                         std::function<void(const DesktopPictureResult&)> done);

} // namespace platform::desktop
