#pragma once

#include <QString>

namespace app {

struct Utils {
    // Lowercase hexadecimal MD5 of the text's UTF-8 bytes.
    [[nodiscard]] static QString MD5(const QString& text);
};

} // namespace app
