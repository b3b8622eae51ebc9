/*
 * Fetches images over the network, keeps them as files in one cache folder, holds decoded pixmaps
 * in a bounded in-memory cache, and writes images to a place the user picks. A download first
 * looks for the file named after the address's hash and goes to the network only when it is
 * missing. The pixmap cache is separate: the download path does not fill it, callers do so through
 * insert. Both network paths share one manager. The daily clean and the manual one share the
 * stored "lastCleanTime", so a manual clean also restarts the day's count.
 */
#include "uikit/imagecacheutil.h"

#include "corekit/netconsole.h"
#include "corekit/apppaths.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/net/appnetwork.h"
#include "corekit/net/httptransfer.h"
#include "corekit/net/netutil.h"
#include "corekit/toastsink.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <list>

namespace app {
namespace {

// Null once the application has ended.
QNetworkAccessManager* nam()
{
    static corekit::AppNetworkManager n; // ends with the application
    return n.get();
}

ImageSaveUtil::PathChooser& chooser()
{
    // Starts as an empty function, which performSave takes as the cue to open the save dialog.
    static ImageSaveUtil::PathChooser c;
    return c;
}

// Removes the folder itself, not just its files; downloadImage makes it again before it writes.
void clearDiskCache()
{
    QDir dir(ImageCacheUtil::diskCacheDir());
    if (dir.exists())
        dir.removeRecursively();
}

// Adds up file sizes through the whole tree, hidden files included. Symbolic links are left out,
// so a linked file elsewhere is not counted.
qint64 directorySize(const QString& path)
{
    qint64 sum = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isFile())
            sum += fi.size();
    }
    return sum;
}

void info(const QString& text) { corekit::ToastSink::show(corekit::ToastKind::Info, text); }

} // namespace

// Qt takes its limit in kilobytes: 83886080 / 1024 = 81920. The app's own cache takes the same
// number in bytes, so each cache has its own allowance and they do not share one.
void ImageCacheUtil::configureImageCache()
{
    // Qt's own pixmap cache (styles) keeps the byte limit; the app's decoded images go
    // through ImageMemoryCache, which also counts them.
    QPixmapCache::setCacheLimit(kMemoryCacheBytes / 1024);
    ImageMemoryCache::setLimits(kMemoryCacheCount, kMemoryCacheBytes);
}

namespace {

// A list in order of use plus a hash from key to list position, so a lookup or a refresh needs no
// walk through the list. Each key has one list entry and one index entry, and total is the sum of
// the entries' bytes; any change must keep all three in step.
struct MemoryCache {
    struct Entry {
        QString key;
        QPixmap pixmap;
        qint64 bytes = 0;
    };
    int maxCount = ImageCacheUtil::kMemoryCacheCount;
    qint64 maxBytes = ImageCacheUtil::kMemoryCacheBytes;
    std::list<Entry> lru; // most recently used first
    QHash<QString, std::list<Entry>::iterator> index;
    qint64 total = 0;

    // The index entry goes before the list node because the key is read from that node, which
    // erase destroys.
    void remove(std::list<Entry>::iterator it)
    {
        total -= it->bytes;
        index.remove(it->key);
        lru.erase(it);
    }
    // Evicts from the back until both limits hold. With a count limit of 200, a 201st entry costs
    // the least recently used one even when bytes are left.
    void trim()
    {
        while (!lru.empty() && (int(lru.size()) > maxCount || total > maxBytes))
            remove(std::prev(lru.end()));
    }
};

MemoryCache& memoryCache()
{
    static MemoryCache c;
    return c;
}

// Estimates the decoded size from pixels and depth: 100 x 50 at 32 bits is 100 * 50 * 4 = 20000
// bytes. The cast comes first so that the product is not computed in int, and depths under 8 bits
// count as one byte per pixel.
qint64 pixmapBytes(const QPixmap& pm) { return qint64(pm.width()) * pm.height() * qMax(1, pm.depth() / 8); }

} // namespace

// Negative limits become 0. A lowered limit takes effect at once through trim, and a count of 0
// empties the cache and makes insert refuse everything.
void ImageMemoryCache::setLimits(int maxCount, qint64 maxBytes)
{
    MemoryCache& c = memoryCache();
    c.maxCount = qMax(0, maxCount);
    c.maxBytes = qMax<qint64>(0, maxBytes);
    c.trim();
}

int ImageMemoryCache::maxCount() { return memoryCache().maxCount; }
qint64 ImageMemoryCache::maxBytes() { return memoryCache().maxBytes; }

bool ImageMemoryCache::find(const QString& key, QPixmap* out)
{
    MemoryCache& c = memoryCache();
    const auto hit = c.index.constFind(key);
    if (hit == c.index.constEnd())
        return false;
    // splice moves the node to the front without copying it, and list iterators stay valid, so the
    // index needs no update. The hit is then lru.front().
    c.lru.splice(c.lru.begin(), c.lru, *hit);
    if (out)
        *out = c.lru.front().pixmap;
    return true;
}

// The old entry for the key goes first, so its bytes are not counted twice and no outdated image
// stays behind when the new pixmap is refused for its size.
void ImageMemoryCache::insert(const QString& key, const QPixmap& pixmap)
{
    MemoryCache& c = memoryCache();
    if (const auto old = c.index.constFind(key); old != c.index.constEnd())
        c.remove(*old);
    const qint64 size = pixmapBytes(pixmap);
    if (size > c.maxBytes || c.maxCount == 0)
        return; // would push out everything else and still not fit
    c.lru.push_front({key, pixmap, size});
    c.index.insert(key, c.lru.begin());
    c.total += size;
    // The new entry is at the front and fits the limits alone, so trim stops before reaching it.
    c.trim();
}

void ImageMemoryCache::clear()
{
    MemoryCache& c = memoryCache();
    c.lru.clear();
    c.index.clear();
    c.total = 0;
}

int ImageMemoryCache::count() { return int(memoryCache().lru.size()); }
qint64 ImageMemoryCache::bytes() { return memoryCache().total; }

QString ImageCacheUtil::diskCacheDir() { return corekit::AppPaths::cacheDir() + QStringLiteral("/image_cache"); }
QStringList ImageCacheUtil::cacheFolders() { return {diskCacheDir()}; }

QString ImageCacheUtil::getPicturesDirectory() { return corekit::AppPaths::supportDir() + QStringLiteral("/Pictures"); }
QString ImageCacheUtil::getWallpapersDirectory() { return getPicturesDirectory() + QStringLiteral("/Wallpapers"); }

// The first run finds no stored time and only records one. After that, 25 hours are 90000000 ms,
// which divides to 1 and cleans, while 23 hours divide to 0 and wait. Decoded pixmaps in memory
// are left alone.
void ImageCacheUtil::autoCleanCacheIfNeeded()
{
    const qint64 now = corekit::Clock::nowMs();
    const qint64 last = corekit::LocalStorageUtil::getInt(QStringLiteral("lastCleanTime")).value_or(0);
    if (last == 0) {
        corekit::LocalStorageUtil::setData(QStringLiteral("lastCleanTime"), now);
        return;
    }
    const qint64 days = (now - last) / 86400000; // toward zero: a future time waits
    if (days < 1)
        return;
    clearDiskCache();
    corekit::NetConsole::write(QStringLiteral(" 缓存已自动清理，距离上次清理超过一天"));
    corekit::LocalStorageUtil::setData(QStringLiteral("lastCleanTime"), now);
}

void ImageCacheUtil::clearCacheManually()
{
    clearDiskCache();
    ImageMemoryCache::clear();
    corekit::LocalStorageUtil::setData(QStringLiteral("lastCleanTime"), corekit::Clock::nowMs());
    for (const QString& folder : cacheFolders()) {
        QDir dir(folder);
        if (!dir.exists())
            continue;
        if (dir.removeRecursively())
            corekit::NetConsole::write(QStringLiteral(" 已删除目录: ") + folder);
        else
            corekit::NetConsole::write(QStringLiteral(" 删除失败（文件可能被占用）: ") + folder + QStringLiteral("\n错误: remove failed"));
    }
    corekit::NetConsole::write(QStringLiteral("手动清理完成"));
}

qint64 ImageCacheUtil::getTotalCacheSize()
{
    qint64 sum = 0;
    for (const QString& folder : cacheFolders())
        if (QFileInfo(folder).isDir())
            sum += directorySize(folder);
    return sum;
}

QString ImageCacheUtil::getFormattedCacheSize() { return formatBytes(double(getTotalCacheSize())); }

QString ImageCacheUtil::formatBytes(double bytes) { return corekit::NetUtil::formatSize(bytes, 4); }

// The hash covers the whole address, query included, so addresses that differ only in the query
// get separate files. The extension is read from the path alone: "a.JPG" gives "jpg", and
// "a.webp!large" becomes "webplarge" once cleaned and "webpl" after the cut to five.
QString ImageCacheUtil::cachedFileFor(const QString& url)
{
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex();
    // The name never comes from the address itself; only a cleaned extension does.
    QString ext = QFileInfo(QUrl(url).path()).suffix().toLower();
    static const QRegularExpression clean(QStringLiteral("[^a-z0-9]"));
    ext.remove(clean);
    ext = ext.left(5);
    return diskCacheDir() + QLatin1Char('/') + QString::fromLatin1(hash) + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}

void ImageCacheUtil::downloadImage(const QString& url, QObject* context, std::function<void(const QString&)> done)
{
    const QString file = cachedFileFor(url);
    if (QFileInfo(file).isFile()) {
        // A hit is reported from the event loop, so done does not run before downloadImage has
        // returned. If the context is destroyed first, the callback is dropped.
        QTimer::singleShot(0, context ? context : qApp, [file, done] { if (done) done(file); });
        return;
    }
    QNetworkAccessManager* client = nam();
    if (!client) {
        corekit::NetConsole::write(QStringLiteral("图片下载失败: the application has ended"));
        return;
    }
    corekit::HttpTransfer::start(client, QUrl(url), "GET", {}, {}, {}, context,
        [file, done](const corekit::TransferResult& r) {
            QString result;
            if (r.ok()) {
                QDir().mkpath(QFileInfo(file).path());
                // QSaveFile writes to a temporary file and puts it in place on commit, so a broken
                // write leaves no partial file that the isFile check above would take for a cached
                // image. The result stays empty on failure.
                QSaveFile f(file);
                if (f.open(QIODevice::WriteOnly) && f.write(r.body) == r.body.size() && f.commit())
                    result = file;
                else
                    corekit::NetConsole::write(QStringLiteral("图片下载失败: cannot write ") + file);
            } else {
                corekit::NetConsole::write(QStringLiteral("图片下载失败: ") + r.errorText);
            }
            if (done)
                done(result);
        });
}

void ImageSaveUtil::setPathChooser(PathChooser c) { chooser() = std::move(c); }

void ImageSaveUtil::saveBytes(const QByteArray& bytes) { performSave(bytes, QStringLiteral("news")); }

void ImageSaveUtil::saveFromUrl(const QString& url, QObject* context)
{
    QString address = url;
    static const QRegularExpression mini(QStringLiteral("/mini$"));
    // Only a trailing "/mini" is dropped: "pic/mini" becomes "pic", while "mini/pic" is untouched.
    address.remove(mini);
    QNetworkAccessManager* client = nam();
    if (!client) {
        corekit::NetConsole::write(QStringLiteral("保存失败: the application has ended"));
        return;
    }
    corekit::HttpTransfer::start(client, QUrl(address), "GET", {}, {}, {}, context,
        [](const corekit::TransferResult& r) {
            // Only status 200 is saved. Another status is shown as its number, and a transfer with
            // no reply shows its error text.
            if (r.hasReply && r.status == 200) {
                performSave(r.body, QStringLiteral("img"));
            } else if (r.hasReply) {
                info(QStringLiteral("保存失败: Exception: 下载失败，状态码: ") + QString::number(r.status));
            } else {
                info(QStringLiteral("保存失败: ") + r.errorText);
            }
        });
}

QString ImageSaveUtil::startFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

// An empty path means the user cancelled, and that ends quietly. Otherwise the write goes through
// QSaveFile, so a failed save leaves an existing file of that name as it was.
void ImageSaveUtil::performSave(const QByteArray& bytes, const QString& prefix)
{
    const QString name = prefix + QLatin1Char('_') + corekit::Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString title = QStringLiteral("保存图片");
    const QString filter = QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp)");
    const QString file = name + QStringLiteral(".png");
    const QString path = chooser() ? chooser()(title, file, filter)
                                   : QFileDialog::getSaveFileName(QApplication::activeWindow(), title,
                                                                  QDir(startFolder()).filePath(file), filter);
    if (path.isEmpty())
        return;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        info(QStringLiteral("保存失败: ") + f.errorString());
        return;
    }
    info(QStringLiteral("图片已保存: ") + path);
}

} // namespace app
