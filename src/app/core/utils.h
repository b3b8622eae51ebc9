#pragma once

#include <QString>

namespace app {

struct Utils {
    // Lowercase hexadecimal MD5 of the text's UTF-8 bytes.
    [[nodiscard]] static QString MD5(const QString& text);
};

struct SettingUtils {
    // Turns start-with-the-session on once: stores "strWinAutoStart", writes the autostart
    // entry, posts strAutoStart. Already on: nothing. The error text of the entry, else empty;
    // the setting stays true either way.
    static QString setAutoStar();
    // Start-up: an autostart entry that is on, written by whichever copy of the app, starts
    // this copy from now on, as the URL handler does (an install after a build, a package
    // after an install). Off stays off.
    static void followRunningCopyForAutoStart();
};

} // namespace app
