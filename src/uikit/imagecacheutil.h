#pragma once

#include <QByteArray>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>

namespace app {

// The in-memory image cache limits, the app's own disk cache of network images (under the
// app-owned cache folder, never a shared temporary folder), its daily clean and its size.
class ImageCacheUtil {
public:
    static constexpr int kMemoryCacheBytes = 83886080;
    static constexpr int kMemoryCacheCount = 200;

    static void configureImageCache();
    // Daily: empties the disk cache when "lastCleanTime" is a whole day or more ago.
    static void autoCleanCacheIfNeeded();
    static void clearCacheManually();
    [[nodiscard]] static qint64 getTotalCacheSize();
    [[nodiscard]] static QString getFormattedCacheSize();
    // "0 B", else two decimals and B ... TB; sizes beyond stay in TB.
    [[nodiscard]] static QString formatBytes(double bytes);

    // The image's file in the disk cache, downloaded first when missing; "" on failure.
    static void downloadImage(const QString& url, QObject* context, std::function<void(const QString& file)> done);
    [[nodiscard]] static QString cachedFileFor(const QString& url);

    [[nodiscard]] static QString diskCacheDir();  // <cache>/image_cache
    [[nodiscard]] static QStringList cacheFolders(); // what is measured and cleared
    [[nodiscard]] static QString getPicturesDirectory();
    [[nodiscard]] static QString getWallpapersDirectory();
};

// The in-memory cache of decoded images, least recently used out first once it holds more
// than its count or its bytes. The platform's pixmap cache has a byte limit only.
class ImageMemoryCache {
public:
    static void setLimits(int maxCount, qint64 maxBytes);
    [[nodiscard]] static int maxCount();
    [[nodiscard]] static qint64 maxBytes();
    [[nodiscard]] static bool find(const QString& key, QPixmap* out);
    static void insert(const QString& key, const QPixmap& pixmap);
    static void clear();
    [[nodiscard]] static int count();
    [[nodiscard]] static qint64 bytes();
};

// Saves an image to a file the user picks.
class ImageSaveUtil {
public:
    // (title, suggested name, filter) -> chosen path or "" when cancelled.
    using PathChooser = std::function<QString(const QString&, const QString&, const QString&)>;

    static void saveBytes(const QByteArray& bytes);
    static void saveFromUrl(const QString& url, QObject* context = nullptr);
    static void setPathChooser(PathChooser chooser); // tests; the save dialog by default
    // Where the save dialog opens: the user's pictures folder, or home when there is none.
    [[nodiscard]] static QString startFolder();

private:
    static void performSave(const QByteArray& bytes, const QString& prefix);
};

} // namespace app
