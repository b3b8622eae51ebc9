#pragma once

#include <QString>

namespace corekit {

// Where this engine keeps its files. Tests point it at a private folder.
class AppPaths {
public:
    // The per-user application-support folder ("log", "crash_logs", the settings files live here).
    [[nodiscard]] static QString supportDir();
    // The same folder, left uncreated: for readers that must change nothing.
    [[nodiscard]] static QString supportDirPath();
    // The app-owned cache folder (image and disk caches; never a shared temp folder).
    [[nodiscard]] static QString cacheDir();
    // The per-user temporary folder of this app.
    [[nodiscard]] static QString tempDir();

    // Creates the folder (and its parents) and leaves it readable by this user alone: logs,
    // crash logs and settings say what the user did. False when it cannot be created.
    static bool ensurePrivateDir(const QString& dir);

    // Overrides for tests and for a custom data root; an empty text restores the default.
    static void setSupportDirOverride(const QString& dir);
    static void setCacheDirOverride(const QString& dir);
};

} // namespace corekit
