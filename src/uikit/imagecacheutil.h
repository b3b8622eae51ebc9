#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace app {

// The in-memory image cache limits, the app's own disk cache of network images (under the
// app-owned cache folder, never a shared temporary folder), its daily clean and its size.
class ImageCacheUtil {
public:
    static constexpr int kMemoryCacheBytes = 83886080;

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
