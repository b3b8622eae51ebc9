/*
 * Saves the user's own desktop picture before a composed image replaces it, and later puts that
 * picture or a system default back. Saving runs through ensureNonQuvioWallpaper, which picks a
 * source that does not carry our mark, copies it into "original/" and records where it came from.
 * Setting runs through setAsDesktopWallpaper, which uses that record to turn the saved copy back
 * into the picture to show, then takes the Windows 7 road or the general platform backend. The
 * saved file's name and encoding depend on the Windows 7 answer, so saving and restoring must see
 * the same answer. Write errors travel as exceptions up to ensureNonQuvioWallpaper, which logs
 * them and returns false.
 */
#include "app/wallpaper/winwallpapermag.h"

#include "app/core/windowplacement.h"
#include "platform/wallpapermark.h"
#include "corekit/atomicfile.h"
#include "corekit/clock.h"
#include "corekit/logutils.h"
#include "platform/platform.h"
#include "platform/savedwallpaper.h"
#include "uikit/imagecacheutil.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace app {
namespace {

using corekit::LogUtils;

std::optional<bool>& win7Override()
{
    // Empty means no override, and isWindows7OrLater then asks the platform. Being static, a value
    // set by a test lasts until it is set back to none.
    static std::optional<bool> on;
    return on;
}

// Judges by the ending alone, in any letter case: "A.JPG" passes, "a.bmp" passes only with
// withBmp. The content is not opened.
bool isPictureName(const QString& path, bool withBmp)
{
    const QString p = path.toLower();
    return p.endsWith(QLatin1String(".png")) || p.endsWith(QLatin1String(".jpg")) || p.endsWith(QLatin1String(".jpeg"))
           || (withBmp && p.endsWith(QLatin1String(".bmp")));
}

// The newest picture file directly in the folder, "" when none.
QString newestPictureIn(const QString& folder, bool withBmp)
{
    QFileInfoList files;
    // Subfolders are not entered; QDir::Files lists plain files only.
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files))
        if (isPictureName(fi.filePath(), withBmp))
            files << fi;
    if (files.isEmpty())
        return {};
    // Newest first. The stable sort leaves files with equal times in the order the folder listing
    // gave them, so a tie gives the same answer each time for the same listing.
    std::stable_sort(files.begin(), files.end(),
                     [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    return files.first().filePath();
}

// Encodes in memory so that a failed encoding never touches a file. Failure comes back as an empty
// array, which callers must test for; quality -1 is Qt's default for the format.
QByteArray encodeWallpaperImage(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return {};
    return bytes;
}

// Turns a failed write into an exception carrying the path and the reason, so the steps after it
// in the caller, such as recording the source, do not run.
void writeWallpaperOrThrow(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!corekit::writeFileReplacing(path, bytes, &error))
        throw std::runtime_error((path + QStringLiteral(": ") + error).toStdString());
}

// An unreadable file throws, whereas an empty one gives an empty array.
QByteArray readWallpaperFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error((path + QStringLiteral(": ") + f.errorString()).toStdString());
    return f.readAll();
}

QString managerErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

// Chosen at compile time; a build for neither Windows nor macOS answers "Linux".
QString wallpaperPlatformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#else
    return QStringLiteral("Linux");
#endif
}

// ---- Windows 7 road ----

bool Win7Wallpaper::isWindows7OrLater() { return win7Override().value_or(PlatformUtils::isWindows7()); }

void Win7Wallpaper::setWindows7ForTests(std::optional<bool> on) { win7Override() = on; }

// Looks for a UTF-16 unit from 0x4E00 to 0x9FFF: "中" (0x4E2D) counts, "é" (0x00E9) does not.
bool Win7Wallpaper::hasChineseCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

QString Win7Wallpaper::_normalizePathForWin7(const QString& path, const QString& workingFolder)
{
    QString out = path;
    out.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // A colon is taken as the sign of a drive. "pics/a.png" with the folder "C:/work" becomes
    // "C:\work\pics\a.png", while "D:/a.png" only becomes "D:\a.png".
    if (!out.contains(QLatin1Char(':'))) {
        QString folder = workingFolder;
        folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
        out = folder + QLatin1Char('\\') + out;
    }
    // Only logs; the copy to another path is made by setWallpaper, which repeats this test on the
    // path it has chosen.
    if (hasChineseCharacter(out)) {
        LogUtils::i(QStringLiteral("⚠️ 检测到中文路径，Windows 7可能不支持: ") + out);
        LogUtils::i(QStringLiteral("建议使用英文路径或复制文件到英文路径下"));
    }
    LogUtils::i(QStringLiteral("路径标准化: ") + path + QStringLiteral(" -> ") + out);
    return out;
}

std::optional<QString> Win7Wallpaper::_copyToEnglishPath(const QString& path)
{
    QString name = path;
    // Either separator may occur, so both are brought to one before the last part is cut off:
    // "D:\图\a.jpg" gives "a.jpg" and the extension "jpg".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    const QString ext = name.section(QLatin1Char('.'), -1);
    const QString target = platform::Platform::instance().shellFolders().temp() + QStringLiteral("/wallpaper_temp_")
                           + QString::number(corekit::Clock::nowMs()) + QLatin1Char('.') + ext;
    LogUtils::i(QStringLiteral("复制文件: ") + path + QStringLiteral(" -> ") + target);
    // QFile::copy refuses to overwrite, so a leftover with the same millisecond stamp has to go
    // first.
    QFile::remove(target);
    if (QFile::copy(path, target) && QFileInfo::exists(target)) {
        LogUtils::i(QStringLiteral("✅文件复制成功"));
        return target;
    }
    LogUtils::i(QStringLiteral("❌文件复制失败"));
    return std::nullopt;
}

void Win7Wallpaper::notifyWallpaperChange()
{
    // The desktop backend tells the desktop itself when the picture changes.
}

// Checks the file, replaces a path with Chinese characters by a temporary copy, then hands over to
// the platform backend. A missing or empty file reports false through done before the function
// returns; otherwise done runs when the backend answers.
void Win7Wallpaper::setWallpaper(const QString& path, QObject* context, std::function<void(bool ok)> done)
{
    LogUtils::i(QStringLiteral("win7设置壁纸: ") + path);
    const QString normalized = _normalizePathForWin7(path, QDir::currentPath());
    LogUtils::i(QStringLiteral("标准化后路径: ") + normalized);
    // The backslash form is only the native one on Windows.
    QString chosen = QDir::separator() == QLatin1Char('\\') ? normalized : path;
    const QFileInfo info(chosen);
    if (!info.exists()) {
        LogUtils::i(QStringLiteral("❌文件不存在: ") + chosen);
        if (done)
            done(false);
        return;
    }
    LogUtils::i(QStringLiteral("文件大小: ") + QString::number(info.size()) + QStringLiteral(" bytes"));
    // A zero-byte file exists but holds no picture, so it is turned away before the desktop is
    // asked.
    if (info.size() == 0) {
        LogUtils::i(QStringLiteral("❌文件为空"));
        if (done)
            done(false);
        return;
    }
    if (hasChineseCharacter(chosen)) {
        LogUtils::i(QStringLiteral("检测到中文路径，尝试复制到临时英文路径"));
        if (const auto copy = _copyToEnglishPath(chosen)) {
            LogUtils::i(QStringLiteral("已复制到临时路径: ") + *copy);
            chosen = *copy;
        } else {
            // Not fatal: chosen still holds the original path, and the desktop's own answer
            // decides the result.
            LogUtils::i(QStringLiteral("❌复制到英文路径失败，继续使用原路径"));
        }
    }
    platform::Platform::instance().wallpaper().setWallpaper(chosen, context, [done](bool ok) {
        if (ok)
            notifyWallpaperChange();
        if (done)
            done(ok);
    });
}

// ---- the manager ----

WinWallpaperMag& WinWallpaperMag::instance()
{
    // Lives until the process ends, which matters because the callbacks made in
    // setAsDesktopWallpaper capture this.
    static WinWallpaperMag mag;
    return mag;
}

QString WinWallpaperMag::wallpapersDirectory() { return ImageCacheUtil::getWallpapersDirectory(); }
QString WinWallpaperMag::originalDirectory() { return wallpapersDirectory() + QStringLiteral("/original"); }

// Unlike savedCopyPath, which only builds the string, this also makes the folder, so a write to
// the returned path can follow directly.
QString WinWallpaperMag::getTargetPath() const
{
    const QString folder = originalDirectory();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        LogUtils::i(QStringLiteral("创建 original 目录: ") + folder);
    }
    return savedCopyPath();
}

QString WinWallpaperMag::getOriginalWallpaperPath() const
{
    // A missing folder is reported and not created, as this is only a lookup.
    const QString folder = originalDirectory();
    if (!QFileInfo(folder).isDir()) {
        LogUtils::i(QStringLiteral("Original 目录不存在: ") + folder);
        return {};
    }
    const QString newest = newestPictureIn(folder, true);
    if (newest.isEmpty())
        LogUtils::i(QStringLiteral("Original 目录中没有找到图片文件"));
    return newest;
}

QString WinWallpaperMag::getCurrentWallpaperPath() const { return platform::Platform::instance().wallpaper().currentWallpaper(); }

bool WinWallpaperMag::checkIfQuvioWallpaper(const QString& path) const
{
    // The reader of containsSimpleWatermark, with its failure logged.
    try {
        const bool r = platform::SimpleWatermark::checkBinaryTagInLeftBottom(path);
        LogUtils::i(QStringLiteral("检测Quvio壁纸 result: ") + (r ? QStringLiteral("true") : QStringLiteral("false")));
        return r;
    } catch (const std::exception& e) {
        // A failed read answers false, the same as an unmarked picture, so callers go on to treat
        // that picture as the user's own.
        LogUtils::i(QStringLiteral("检测Quvio壁纸失败: ") + managerErrorText(e));
        return false;
    }
}

void WinWallpaperMag::checkIfQuvioWallpaperOffThread(const QString& path, QObject* context, std::function<void(bool)> done) const
{
    // Carries the worker's result and its error text back together; the logging and the call to
    // done happen in the finished handler, not on the worker.
    struct Answer {
        bool marked = false;
        QString error;
    };
    // The watcher is a child of context, so when context is destroyed the watcher and its
    // connection go with it and done is never called. With a null context it has no parent and is
    // freed only by the deleteLater below.
    auto* watcher = new QFutureWatcher<Answer>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done] {
        watcher->deleteLater();
        const Answer a = watcher->result();
        if (!a.error.isEmpty()) {
            LogUtils::i(QStringLiteral("检测Quvio壁纸失败: ") + a.error);
            done(false);
            return;
        }
        LogUtils::i(QStringLiteral("检测Quvio壁纸 result: ") + (a.marked ? QStringLiteral("true") : QStringLiteral("false")));
        done(a.marked);
    });
    // Started after the connection is made, so that a quick finish is not missed. The path is
    // captured by value because the worker may outlive the caller's string.
    watcher->setFuture(QtConcurrent::run([path] {
        Answer a;
        try {
            a.marked = platform::SimpleWatermark::checkBinaryTagInLeftBottom(path);
        } catch (const std::exception& e) {
            // Caught here and passed as text, since an exception leaving the worker would be
            // thrown again by result() inside the finished handler.
            a.error = QString::fromUtf8(e.what());
        }
        return a;
    }));
}

std::optional<QString> WinWallpaperMag::getNonQuvioWallpaper() const
{
    // The desktop may name no picture or one that has since been deleted, so the path must be an
    // existing file before its mark is read.
    const QString current = getCurrentWallpaperPath();
    if (!current.isEmpty() && QFileInfo(current).isFile() && !checkIfQuvioWallpaper(current)) {
        LogUtils::i(QStringLiteral("当前系统壁纸不是Quvio壁纸: ") + current);
        return current;
    }
    // This step writes a PNG into the temporary folder even if the mark check then turns it down,
    // so it is tried only after the current picture has failed.
    if (const auto cached = _extractCachedWallpaper(); cached && !checkIfQuvioWallpaper(*cached)) {
        LogUtils::i(QStringLiteral("缓存壁纸不是Quvio壁纸: ") + *cached);
        return cached;
    }
    if (const auto def = _getDefaultWindowsWallpaperPath(); def && QFileInfo(*def).isFile() && !checkIfQuvioWallpaper(*def)) {
        LogUtils::i(QStringLiteral("系统默认壁纸不是Quvio壁纸: ") + *def);
        return def;
    }
    LogUtils::i(QStringLiteral("未找到非Quvio壁纸"));
    return std::nullopt;
}

std::optional<QString> WinWallpaperMag::_getDefaultWindowsWallpaperPath() const
{
    const platform::WallpaperPlaces places = platform::Platform::instance().wallpaper().searchPlaces();
    // The listed pictures win in their given order; the folder below is searched only when none of
    // them exists.
    for (const QString& p : places.defaultPictures)
        if (QFileInfo(p).isFile())
            return p;
    if (!places.defaultFolder.isEmpty() && QFileInfo(places.defaultFolder).isDir()) {
        // Bitmaps are left out here, unlike in getOriginalWallpaperPath.
        const QString newest = newestPictureIn(places.defaultFolder, false);
        if (!newest.isEmpty())
            return newest;
    }
    return std::nullopt;
}

std::optional<QString> WinWallpaperMag::_extractCachedWallpaper() const
{
    const platform::WallpaperPlaces places = platform::Platform::instance().wallpaper().searchPlaces();
    // The first cached copy that can be read, decoded and written out again wins; any failure
    // moves on to the next one instead of ending the search.
    for (const QString& p : places.cachedCopies) {
        if (!QFileInfo(p).isFile())
            continue;
        QFile f(p);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The format is found from the bytes, so a cached file without an extension still decodes.
        const QImage image = QImage::fromData(f.readAll());
        if (image.isNull())
            continue;
        const QString base = QFileInfo(p).completeBaseName();
        // The PNG keeps the source's name up to its last dot: "x/one.two.jpg" becomes
        // "one.two.png". A name such as ".pic" has an empty base, so the whole name is used and
        // gives ".pic.png".
        const QString copy = platform::Platform::instance().shellFolders().temp() + QLatin1Char('/')
                             + (base.isEmpty() ? QFileInfo(p).fileName() : base) + QStringLiteral(".png");
        const QByteArray png = encodeWallpaperImage(image, "PNG", -1);
        if (png.isEmpty() || !corekit::writeFileReplacing(copy, png))
            continue;
        return copy;
    }
    return std::nullopt;
}

// An existing saved picture is replaced only when the desktop shows an existing, unmarked file
// with another name, meaning the user has chosen a new picture. In the other cases it is kept, or
// made if it is missing.
bool WinWallpaperMag::ensureNonQuvioWallpaper() const
{
    try {
        const QString target = getTargetPath();
        LogUtils::i(QStringLiteral("目标壁纸路径: ") + target);
        if (QFileInfo::exists(target)) {
            const QString current = getCurrentWallpaperPath();
            // Compares names only, not folders. An empty current path does not match here and is
            // caught by the next test.
            if (_isSameFileName(current, target)) {
                LogUtils::i(QStringLiteral("当前original路径与系统壁纸路径一致，不需要替换: ") + target);
                return true;
            }
            // While the calendar is shown the desktop holds our own image: the saved picture
            // is still the user's and must stay.
            if (current.isEmpty() || !QFileInfo(current).isFile() || checkIfQuvioWallpaper(current)) {
                LogUtils::i(QStringLiteral("当前系统壁纸为Quvio壁纸或不存在，保留original: ") + target);
                return true;
            }
            // From here the old copy is gone and a new one is made from the picture found below.
            QFile::remove(target);
        } else {
            LogUtils::i(QStringLiteral("目标文件不存在，需要创建"));
        }
        const auto source = getNonQuvioWallpaper();
        // Reached when each candidate is missing or marked. The black picture is written to the
        // same path as target, and its empty source record tells it apart from a real picture.
        if (!source) {
            createFallbackBackgroundImage();
            LogUtils::i(QStringLiteral("已创建兜底纯色壁纸: ") + target);
            return true;
        }
        _copyWithWin7JpgTranscode(*source, target);
        // Comes after the copy, which throws on failure, so the record is not changed to a picture
        // that was never saved. A failed record is only logged and the result stays true.
        recordOwnSource(*source);
        LogUtils::i(QStringLiteral("已保存非Quvio壁纸到: ") + target);
        return true;
    } catch (const std::exception& e) {
        LogUtils::i(QStringLiteral("确保非Quvio壁纸失败: ") + managerErrorText(e));
        return false;
    }
}

QSizeF WinWallpaperMag::getScreenSize() const
{
    // Both sides must be measured; a single zero sends the answer to the platform's primary
    // screen.
    if (ScreenInfo::screenPhysicalWidth > 0 && ScreenInfo::screenPhysicalHeight > 0)
        return {ScreenInfo::screenPhysicalWidth, ScreenInfo::screenPhysicalHeight};
    // Not measured yet: the primary screen in device pixels.
    const platform::ScreenDesc s = platform::Platform::instance().screens().primary();
    // Scales logical size to device pixels: 1536 x 864 at a ratio of 1.25 gives 1920 x 1080.
    return {s.geometry.width() * s.devicePixelRatio, s.geometry.height() * s.devicePixelRatio};
}

QString WinWallpaperMag::createFallbackBackgroundImage() const
{
    const QSizeF size = getScreenSize();
    QImage black(static_cast<int>(size.width()), static_cast<int>(size.height()), QImage::Format_ARGB32);
    black.fill(QColor(0, 0, 0, 255));
    const bool win7 = Win7Wallpaper::isWindows7OrLater();
    // Without Windows 7, or when the JPEG encoding fails, the bytes stay empty and PNG is used.
    // The file name below follows the Windows 7 answer alone.
    QByteArray bytes = win7 ? encodeWallpaperImage(black, "JPEG", 90) : QByteArray();
    if (bytes.isEmpty())
        bytes = encodeWallpaperImage(black, "PNG", -1);
    const QString folder = originalDirectory();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        LogUtils::i(QStringLiteral("创建original目录: ") + folder);
    }
    // Must stay the same path as savedCopyPath, because desktopPictureFor recognises the saved
    // picture by that path.
    const QString path = folder + (win7 ? QStringLiteral("/TranscodedWallpaper.jpg") : QStringLiteral("/TranscodedWallpaper.png"));
    writeWallpaperOrThrow(path, bytes);
    // The empty source marks this file as the fallback, so a later restore brings back the system
    // default rather than a black desktop.
    recordOwnSource(QString());
    LogUtils::i(QStringLiteral("兜底纯色壁纸已生成: ") + path);
    return path;
}

void WinWallpaperMag::_copyWithWin7JpgTranscode(const QString& source, const QString& target) const
{
    // The source is read in full before anything is written, so an unreadable source throws with
    // the target untouched.
    const QByteArray bytes = readWallpaperFile(source);
    if (Win7Wallpaper::isWindows7OrLater()) {
        // Bytes that Qt cannot decode give a null image and an empty JPEG, and control then falls
        // through to the plain copy below.
        const QByteArray jpeg = encodeWallpaperImage(QImage::fromData(bytes), "JPEG", 90);
        if (!jpeg.isEmpty()) {
            writeWallpaperOrThrow(target, jpeg);
            return;
        }
    }
    // Kept as it is, whatever the name says: readers tell the format from the content.
    writeWallpaperOrThrow(target, bytes);
}

QString WinWallpaperMag::_extractFileName(const QString& path)
{
    // Backslashes are converted first because cleanPath and the split work on "/". cleanPath also
    // drops a trailing slash: "C:\a\b\" gives "b".
    QString p = QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return p.section(QLatin1Char('/'), -1);
}

bool WinWallpaperMag::_isSameFileName(const QString& a, const QString& b)
{
    // Ignores folder and letter case: "C:\x\Foo.JPG" and "/tmp/foo.jpg" count as the same.
    return _extractFileName(a).toLower() == _extractFileName(b).toLower();
}

void WinWallpaperMag::clearWallpapersDirectory() const
{
    const QString dir = wallpapersDirectory();
    if (!QFileInfo(dir).isDir())
        return;
    // The style pictures stay: the next composition still needs the selected one.
    bool ok = true;
    // Both names are tried since the composed image may be either. Writing the removal before "&&
    // ok" makes it run even after an earlier one has failed.
    for (const char* name : {"quvio_wallpaper.png", "quvio_wallpaper.jpg"}) {
        const QString p = dir + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(p))
            ok = QFile::remove(p) && ok;
    }
    // Takes the saved own picture and its source record away together, so neither is left
    // describing the other.
    QDir original(originalDirectory());
    if (original.exists())
        ok = original.removeRecursively() && ok;
    if (ok)
        LogUtils::i(QStringLiteral("已清理壁纸缓存目录: ") + dir);
    else
        LogUtils::i(QStringLiteral("清理壁纸缓存目录时出错: ") + dir);
}

QString WinWallpaperMag::savedCopyPath()
{
    return originalDirectory() + (Win7Wallpaper::isWindows7OrLater() ? QStringLiteral("/TranscodedWallpaper.jpg")
                                                                     : QStringLiteral("/TranscodedWallpaper.png"));
}

QString WinWallpaperMag::sourceRecordPath() { return platform::savedSourceRecordPath(savedCopyPath()); }

void WinWallpaperMag::recordOwnSource(const QString& source) const
{
    // Stored as an absolute path so that it still holds under another working folder. An empty
    // source stays empty, as that is the fallback's sign.
    const QString absolute = source.isEmpty() ? QString() : QFileInfo(source).absoluteFilePath();
    QString error;
    if (!corekit::writeFileReplacing(sourceRecordPath(), absolute.toUtf8(), &error))
        LogUtils::i(QStringLiteral("记录原始壁纸来源失败: ") + error);
}

QString WinWallpaperMag::desktopPictureFor(const QString& path) const
{
    const QString saved = savedCopyPath();
    // Absolute forms are compared so that a relative spelling of the saved copy is recognised too.
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(saved).absoluteFilePath())
        return path;
    // Windows 7 keeps a transcoded copy, whose size tells nothing.
    const platform::SavedWallpaperChoice choice = platform::pictureForSavedCopy(
        path, Win7Wallpaper::isWindows7OrLater(), [this](const QString& p) { return checkIfQuvioWallpaper(p); });
    return choice.path;
}

// ---- setting and restoring ----

void WinWallpaperMag::setAsDesktopWallpaper(const QString& path, QObject* context, std::function<void(bool ok)> done) const
{
    // The path goes through desktopPictureFor first: the saved copy becomes its recorded source,
    // or "" for the fallback, and any other path is shown as given.
    LogUtils::i(QStringLiteral("原始路径: ") + path);
    // The busy state ends even when the caller's context is gone.
    auto finished = [this, done, guarded = context != nullptr, alive = QPointer<QObject>(context)](bool ok) {
        // Runs before done and whatever the result, so the busy state has already ended when the
        // caller's callback starts another attempt.
        if (onSetAttempt)
            onSetAttempt();
        // A null context means the caller asked for no lifetime check; otherwise done is skipped
        // once the context has been destroyed.
        if (done && (!guarded || alive))
            done(ok);
    };
    const QString shown = desktopPictureFor(path);
    // The saved own picture going back: the desktop puts back what each monitor showed.
    const bool restoring = QFileInfo(path).absoluteFilePath() == QFileInfo(savedCopyPath()).absoluteFilePath();
    if (shown.isEmpty())
        LogUtils::i(QStringLiteral("原始壁纸为兜底纯色壁纸，恢复系统默认壁纸"));
    else if (shown != path)
        LogUtils::i(QStringLiteral("恢复用户原始壁纸: ") + shown);
    // An empty choice has no file to check or copy, so even on Windows 7 it goes on to
    // restoreWallpaper. The road taken here does not clear the history.
    if (Win7Wallpaper::isWindows7OrLater() && !shown.isEmpty()) {
        LogUtils::i(QStringLiteral("检测到Windows 7，使用原生API设置壁纸"));
        Win7Wallpaper::setWallpaper(shown, nullptr, finished);
        return;
    }
    auto answered = [this, path = shown.isEmpty() ? path : shown, finished](bool ok) {
        _clearWallpaperHistory();
        LogUtils::i((ok ? QStringLiteral("壁纸设置成功: ") : QStringLiteral("设置壁纸失败: ")) + path);
        finished(ok);
    };
    // The backend gets a null context on both calls, because finished must run even after the
    // caller's context has died; it does its own check before calling done.
    platform::Wallpaper& wallpaper = platform::Platform::instance().wallpaper();
    if (restoring || shown.isEmpty())
        wallpaper.restoreWallpaper(shown, nullptr, std::move(answered));
    else
        wallpaper.setWallpaper(shown, nullptr, std::move(answered));
}

void WinWallpaperMag::_clearWallpaperHistory() const
{
    LogUtils::i(QStringLiteral("开始清理注册表壁纸历史记录"));
    platform::Registry& reg = platform::Platform::instance().registry();
    const QString key = QString::fromLatin1(kHistoryKey);
    // With no value names there is nothing to remove, and the rest is skipped.
    if (reg.valueNames(key).isEmpty()) {
        LogUtils::i(QStringLiteral("无法打开注册表键，错误码: 2"));
        return;
    }
    QList<QPair<int, QString>> paths;
    // Reads BackgroundHistoryPath0 to BackgroundHistoryPath4. Gaps are allowed, so each number is
    // kept with its path for the removal below.
    for (int n = 0; n <= 4; ++n) {
        const QString name = QStringLiteral("BackgroundHistoryPath") + QString::number(n);
        const QString p = reg.stringValue(key, name).value_or(QString());
        if (p.isEmpty())
            continue;
        paths.append({n, p});
        LogUtils::i(name + QStringLiteral(" 路径: ") + p);
    }
    QStringList listed;
    for (const auto& [n, p] : paths)
        listed << QString::number(n) + QStringLiteral(": ") + p;
    LogUtils::i(QStringLiteral("历史historyPaths: {") + listed.join(QStringLiteral(", ")) + QLatin1Char('}'));
    for (const auto& [n, p] : paths) {
        // Value 0 is the picture shown now; only the older entries go.
        if (n == 0 || !_extractFileName(p).toLower().contains(QLatin1String("quvio_wallpaper")))
            continue;
        const QString name = QStringLiteral("BackgroundHistoryPath") + QString::number(n);
        // Looked up again just before the removal, as the entry may have disappeared since the
        // paths were collected.
        if (!reg.value(key, name)) {
            LogUtils::i(QStringLiteral("历史记录 ") + name + QStringLiteral(" 不存在，跳过"));
            continue;
        }
        // The remaining entries keep their numbers: dropping 2 leaves 0, 1, 3 and 4. A failed
        // removal is logged and the loop goes on.
        if (reg.removeValue(key, name))
            LogUtils::i(QStringLiteral("已删除历史记录: ") + name + QStringLiteral(" (路径: ") + p + QLatin1Char(')'));
        else
            LogUtils::i(QStringLiteral("删除 ") + name + QStringLiteral(" 失败，错误代码: -1"));
    }
}

void WinWallpaperMag::restoreSystemDefaultWallpaper() const
{
    // This also deletes the saved own picture, so it cannot be restored afterwards until
    // ensureNonQuvioWallpaper has saved one again.
    clearWallpapersDirectory();
    const auto def = _getDefaultWindowsWallpaperPath();
    // Without a default picture file the desktop's wallpaper is cleared instead. That branch does
    // not pass through setAsDesktopWallpaper, so onSetAttempt is not called by it.
    if (def && QFileInfo(*def).isFile())
        setAsDesktopWallpaper(*def, nullptr, nullptr);
    else
        _clearDesktopWallpaper();
}

void WinWallpaperMag::_clearDesktopWallpaper() const { platform::Platform::instance().wallpaper().clearWallpaper(); }

} // namespace app
