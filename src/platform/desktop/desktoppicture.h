#pragma once

#include <QList>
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

struct DesktopPictureResult {
    bool ok = false;
    QString detail; // why not, for the log
};

// One place where a desktop keeps a picture: a GSettings key ("schema key"), an Xfce
// monitor's last-image property, a Plasma desktop ("plasma:<id>").
struct PictureSlot {
    QString id;
    QString value; // as the desktop keeps it (a file URI or a path); "" resets it
    friend bool operator==(const PictureSlot&, const PictureSlot&) = default;
};
using PictureSlots = QList<PictureSlot>;

struct DesktopPictureReading {
    bool ok = false;
    PictureSlots pictures; // in a fixed order, the first is the main monitor's
    QString detail;     // why not, for the log
};

// What the desktop of that kind shows now, every slot of it; done is always called once.
void readDesktopPictures(ProcessLauncher& processes, DesktopKind kind,
                         std::function<void(const DesktopPictureReading&)> done);
// Sets each slot to its value and reads it back; slots not listed are left alone.
void writeDesktopPictures(ProcessLauncher& processes, DesktopKind kind, const PictureSlots& values,
                          std::function<void(const DesktopPictureResult&)> done);
// A slot value for the picture: a file URI or the path, as that desktop keeps it.
[[nodiscard]] QString pictureValueFor(DesktopKind kind, const QString& absolutePath);
// The local file a slot value names; "" for anything else.
[[nodiscard]] QString picturePathOf(const QString& value);
// The script that sets each listed Plasma desktop to its value and prints "set N of M".
[[nodiscard]] QString plasmaWriteScript(const PictureSlots& values);

// Sets (or, with an empty path, resets) the picture on every slot of the desktop of that
// kind and calls done with the outcome; done is always called once, possibly before the
// call returns.
void applyDesktopPicture(ProcessLauncher& processes, DesktopKind kind, const QString& absolutePath,
                         std::function<void(const DesktopPictureResult&)> done);

} // namespace platform::desktop
