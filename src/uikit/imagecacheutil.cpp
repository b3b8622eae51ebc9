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
#include <QNetworkAccessManager>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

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
    static ImageSaveUtil::PathChooser c;
    return c;
}

void clearDiskCache()
{
    QDir dir(ImageCacheUtil::diskCacheDir());
    if (dir.exists())
        dir.removeRecursively();
}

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

void ImageCacheUtil::configureImageCache()
{
    // QPixmapCache has a byte limit only; the count limit of 200 images has no equivalent.
    QPixmapCache::setCacheLimit(kMemoryCacheBytes / 1024);
}

QString ImageCacheUtil::diskCacheDir() { return corekit::AppPaths::cacheDir() + QStringLiteral("/image_cache"); }
QStringList ImageCacheUtil::cacheFolders() { return {diskCacheDir()}; }

QString ImageCacheUtil::getPicturesDirectory() { return corekit::AppPaths::supportDir() + QStringLiteral("/Pictures"); }
QString ImageCacheUtil::getWallpapersDirectory() { return getPicturesDirectory() + QStringLiteral("/Wallpapers"); }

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
    address.remove(mini);
    QNetworkAccessManager* client = nam();
    if (!client) {
        corekit::NetConsole::write(QStringLiteral("保存失败: the application has ended"));
        return;
    }
    corekit::HttpTransfer::start(client, QUrl(address), "GET", {}, {}, {}, context,
        [](const corekit::TransferResult& r) {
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
