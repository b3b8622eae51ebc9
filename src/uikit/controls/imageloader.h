#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace app {

// Where the image viewer gets image bytes. The default asks the image cache for the file
// (downloading it into the cache when missing) and falls back to a plain GET; tests install fakes. `done` runs on the UI thread, only while
// `context` lives; `error` is empty on success.
class ImageBytesLoader {
public:
    using Done = std::function<void(const QByteArray& bytes, const QString& error)>;
    virtual ~ImageBytesLoader() = default;
    virtual void load(const QString& url, QObject* context, Done done) = 0;

    static ImageBytesLoader& current();
    // Tests and the app; nullptr restores the plain GET loader.
    static void install(std::unique_ptr<ImageBytesLoader> loader);
};

// Puts the decoded image on the system clipboard, no shell involved. Returns the reason
// of a failure, empty on success.
[[nodiscard]] QString copyImageBytesToClipboard(const QByteArray& bytes);

} // namespace app
