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
};

} // namespace app
