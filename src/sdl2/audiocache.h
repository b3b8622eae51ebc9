#pragma once

#include "corekit/net/appnetwork.h"

#include <QObject>
#include <QString>
#include <functional>

namespace sdl2 {

// Downloaded audio, kept in "sdl2_audio_cache" under the app's own cache folder. A file is
// named by a hash of its whole address plus the address's extension cleaned to letters and
// digits, so no part of an address can choose a path and two addresses never share a file.
// Each address is downloaded once and reused.
class AudioCache : public QObject {
    Q_OBJECT
public:
    explicit AudioCache(QObject* parent = nullptr);

    [[nodiscard]] static QString cacheDir();
    // "<sha-256 of the address>.<ext>"; "bin" when the address has no usable extension.
    [[nodiscard]] static QString fileNameFor(const QString& address);
    // True for http and https addresses; anything else is a local path.
    [[nodiscard]] static bool isRemote(const QString& address);

    // Calls done(path, error) on the event loop: the cached file, or an empty path and why.
    using Done = std::function<void(const QString& path, const QString& error)>;
    void fetch(const QString& address, Done done);

    [[nodiscard]] int downloads() const { return m_downloads; }
    static constexpr int kTimeoutMs = 60000;

private:
    // Its owners are often process-wide: this ends with the application.
    corekit::AppNetworkManager m_net;
    int m_downloads = 0;
};

} // namespace sdl2
