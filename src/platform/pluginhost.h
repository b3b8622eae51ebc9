#pragma once

#include "platform/pluginregistrar.h"

#include <QStringList>
#include <map>
#include <memory>

namespace platform {

// Loads the app's plug-ins by name ("backdrop_sentry" -> "libbackdrop_sentry.so") from a
// fixed list of folders and calls their registration entry point. Plug-ins stay loaded for
// the life of the process: the handlers they registered point into their code.
class PluginHost {
public:
    PluginHost(Platform& platform, BinaryMessenger& pluginEnd, QStringList searchDirs = defaultSearchDirs());
    ~PluginHost();

    // False (and logged) when the name is not a plain plug-in name, no folder holds the
    // library, it does not load, or its ABI version differs. Loading twice is a no-op.
    bool load(const QString& name);
    [[nodiscard]] bool isLoaded(const QString& name) const;
    [[nodiscard]] QString lastError() const { return m_error; }

    // $ORVANTA_PLUGIN_DIR, the executable's folder, its "plugins" subfolder, "../lib/orvanta"
    // next to it, and the build tree's plug-in folder.
    [[nodiscard]] static QStringList defaultSearchDirs();

private:
    class Registrar;
    Platform& m_platform;
    BinaryMessenger& m_messenger;
    QStringList m_dirs;
    std::map<QString, std::unique_ptr<Registrar>> m_loaded;
    QString m_error;
};

} // namespace platform
