#pragma once

#include "corekit/filestamp.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QTimer>
#include <functional>
#include <optional>

namespace platform {
class Platform;
}

namespace platform::desktop {

enum class DesktopKind;

// The desktop's own wallpaper setting, as a user picks it in the desktop's settings, read
// from the portal (or gsettings) and recorded in the emulated registry the way Windows
// records a choice, so the registry stays the one source every reader uses. Also reports
// every change of the registry file. Lives as a child of the watcher's context.
class DesktopBackgroundWatch final : public QObject {
    Q_OBJECT
public:
    DesktopBackgroundWatch(Platform& platform, QDBusConnection bus, std::function<void()> changed, QObject* parent);
    bool start();

    // The desktop's reading in the registry's terms.
    struct Reading {
        QString uri;
        QString options;
        QString primaryColor;
        friend bool operator==(const Reading&, const Reading&) = default;
    };
    // Records the reading when it differs from the last one seen and from the registry.
    void apply(const Reading& reading);
    // "#102030" (or "#112233ff") -> "16 32 48"; "" when it is no colour.
    [[nodiscard]] static QString registryColor(const QString& hex);

private slots:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    void poll();
    void readFamily(DesktopKind kind);
    void readPortal();
    void readGsettings();
    // The first reading decides where the desktop's setting comes from.
    void settleSource(bool portalAnswered);
    void lookAtFile();

    Platform& m_platform;
    QDBusConnection m_bus;
    std::function<void()> m_changed;
    QTimer m_tick;
    QTimer m_fileTick;
    QString m_registryFile;
    corekit::FileStamp m_fileSeen;
    std::optional<Reading> m_last;
    enum class Source { Unknown, Portal, Gsettings, None } m_source = Source::Unknown;
    bool m_reading = false;
};

} // namespace platform::desktop
