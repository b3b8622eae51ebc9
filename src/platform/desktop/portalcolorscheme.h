#pragma once

#include "platform/colorscheme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QTimer>

namespace platform {
class Platform;
}

namespace platform::desktop {

// Follows the desktop portal's "org.freedesktop.appearance" "color-scheme" setting
// (1 = prefer dark) and its change signal. When no portal answers it reads the emulated
// registry value "AppsUseLightTheme" (0 = dark) every 500 ms instead.
class PortalColorScheme final : public ColorSchemeSource {
    Q_OBJECT
public:
    explicit PortalColorScheme(Platform& platform, QDBusConnection bus = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);

    [[nodiscard]] ColorScheme current() const override { return m_current; }
    void start() override;

    [[nodiscard]] bool usesPortal() const { return m_portal; }
    static constexpr int kPollMs = 500;

private slots:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    Platform& m_platform;
    QDBusConnection m_bus;
    QTimer m_poll;
    ColorScheme m_current = ColorScheme::Light;
    bool m_started = false;
    bool m_portal = false;

    [[nodiscard]] std::optional<ColorScheme> readPortal() const;
    [[nodiscard]] ColorScheme readRegistry() const;
    void update(ColorScheme scheme);
};

} // namespace platform::desktop
