#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace app {

// Where the image viewer gets image bytes. The default fetches with a plain GET; the app
// installs one that asks the image cache first. `done` runs on the UI thread, only while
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

// The viewer's save action (the image-saving utility of the cache); installed by the app.
class ImageSaveHook {
public:
    using Save = std::function<void(const QString& url)>;
    static void install(Save save);
    static void saveFromUrl(const QString& url);
};

} // namespace app
