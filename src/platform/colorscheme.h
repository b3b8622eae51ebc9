#pragma once

#include <QObject>

namespace platform {

enum class ColorScheme { Light, Dark };

// The desktop's light or dark preference for apps.
class ColorSchemeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ColorSchemeSource() override = default;

    // Light until start() has read the setting.
    [[nodiscard]] virtual ColorScheme current() const = 0;
    // Reads the setting once and then follows it; calling it again does nothing.
    virtual void start() = 0;

signals:
    // Sent once per change, after start().
    void changed(platform::ColorScheme scheme);
};

// Where the setting lives in the registry ("AppsUseLightTheme", 0 = dark).
inline constexpr auto kPersonalizeKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr auto kAppsUseLightThemeValue = "AppsUseLightTheme";

} // namespace platform
