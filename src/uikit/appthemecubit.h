#pragma once

#include <QMetaType>
#include <QObject>

namespace app {

class SkinController;

struct AppThemeState {
    enum class Kind { Initial, Update };
    Kind kind = Kind::Initial;
    int idark = 0; // 0 light, 1 dark

    bool operator==(const AppThemeState&) const = default;
};

// Turns the theme setting (light, dark or follow the system) into the skin index, stores
// it under "strThemeKey" and emits the theme state the root screen rebuilds on.
// The system's brightness comes in through onSystemDarkChanged(); whoever owns the
// platform's colour-scheme listener connects it there.
class AppThemeCubit : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kThemeKey = "strThemeKey";
    static constexpr const char* kAutoThemeKey = "strAutoTheme";

    // Applies the stored theme at once. systemDark is the platform's brightness now.
    explicit AppThemeCubit(bool systemDark = false, SkinController* skin = nullptr, QObject* parent = nullptr);

    [[nodiscard]] AppThemeState state() const { return m_state; }
    [[nodiscard]] bool systemDark() const { return m_systemDark; }

    // index 0 light, otherwise dark; replaced by the system brightness while
    // "strAutoTheme" is true.
    void updateTheme(int index);

public slots:
    // The platform's light/dark setting changed: re-applies the theme while following it.
    void onSystemDarkChanged(bool dark);

signals:
    void stateChanged(const app::AppThemeState& state);
    // The index just applied, for peers that mirror the theme (the web-view companion's
    // {"idark": n}, the web mini window); emitted on every updateTheme.
    void themeApplied(int idark);

private:
    SkinController* m_skin;
    bool m_systemDark;
    AppThemeState m_state;
};

} // namespace app

Q_DECLARE_METATYPE(app::AppThemeState)
