/*
 * Reacts to desktop wallpaper changes by composing the calendar onto the new picture. Events from
 * the platform channel pass a series of checks in handleEvent, and one change at a time then goes
 * through the picture handling to compose. The setting, m_lastPath and m_processing decide which
 * events are ignored. The done callback travels along the whole chain and releases m_processing,
 * so each way out of the handling has to call it.
 */
#include "app/wallpaper/walllistenmag.h"

#include "app/wallpaper/wallpapergenerator.h"
#include "app/wallpaper/wallpaperstyles.h"
#include "app/wallpaper/winwallpapermag.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "platform/eventchannel.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QObject>
#include <QVariantMap>

namespace app {
namespace {

using corekit::LogUtils;

bool listenWallpaperEnabled()
{
    // A setting that was never stored counts as off.
    return corekit::LocalStorageUtil::getBool(QStringLiteral("enableDesktopWallpaper")).value_or(false);
}

QString monitorText(const QVariantMap& m, const char* key)
{
    const QVariant v = m.value(QLatin1String(key));
    return v.isNull() ? QString() : v.toString();
}

QString describeWallpaperEvent(const QVariant& v)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
}

// The saved own picture's folder holds only what we put there.
bool isInsideOriginal(const QString& path)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, so without the
    // isEmpty test two missing folders would compare equal. The match is on the direct parent: a
    // file in a subfolder is not inside.
    const QString folder = QFileInfo(WinWallpaperMag::originalDirectory()).canonicalFilePath();
    const QString dir = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && dir == folder;
}

} // namespace

WallListenMag& WallListenMag::instance()
{
    // Built on the first call from the other singletons, which are therefore created no later than
    // this one.
    static WallListenMag mag(WallpaperGenerator::instance(), WinWallpaperMag::instance(),
                             WallpaperStyleDownloadMag::instance());
    return mag;
}

// The collaborators are held as plain pointers and must outlive this object. m_context is the
// QObject passed along with the asynchronous callbacks, since they need one as their context.
WallListenMag::WallListenMag(WallpaperGenerator& generator, WinWallpaperMag& manager, WallpaperStyleDownloadMag& styles)
    : m_generator(&generator), m_manager(&manager), m_styles(&styles), m_context(std::make_unique<QObject>())
{
}

WallListenMag::~WallListenMag() = default;

void WallListenMag::startListenWallpaperChanges()
{
    // A repeated start returns here, so the channel does not get a second listener that would
    // handle each event twice.
    if (m_listening)
        return;
    m_listening = true;
    LogUtils::i(QStringLiteral("开始监听壁纸变化 (") + wallpaperPlatformName() + QLatin1Char(')'));
    LogUtils::i(QStringLiteral("WallListenMag.start: enableDesktopWallpaper=")
                + (listenWallpaperEnabled() ? QStringLiteral("true") : QStringLiteral("false")));
    const platform::EventChannel channel(platform::Platform::instance().channels().hostEnd(), QString::fromLatin1(kChannel));
    platform::EventChannel::Listener listener;
    listener.onEvent = [this](const QVariant& event) { handleEvent(event); };
    listener.onError = [](const platform::MethodResult& error) {
        LogUtils::i(QStringLiteral("监听壁纸变化时出错: ") + error.errorCode + QLatin1Char(' ') + error.errorMessage);
    };
    channel.listen({}, m_context.get(), std::move(listener));
}

void WallListenMag::handleEvent(const QVariant& event)
{
    // The setting is read again for each event, so switching it off takes effect without stopping
    // the listener.
    if (!listenWallpaperEnabled()) {
        LogUtils::i(QStringLiteral("未开启桌面壁纸，忽略事件"));
        return;
    }
    if (MacOSWallpaper::isCurrentWallpaperHeic()) {
        LogUtils::i(QStringLiteral("当前壁纸为 HEIC 格式，忽略事件"));
        // A HEIC wallpaper switches the feature off rather than just skipping the event. The value
        // is stored before the notification, so observers read the new state.
        corekit::LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), false);
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strAutoStartWallpaper);
        return;
    }
    // Events that arrive during processing are dropped, not queued. This check comes before
    // m_lastPath is updated, so a dropped path is not remembered and a later event for it can
    // still be handled.
    if (m_processing) {
        LogUtils::i(QStringLiteral("壁纸正在处理中，忽略新事件"));
        return;
    }
    LogUtils::i(QStringLiteral("壁纸变化事件: ") + describeWallpaperEvent(event));
    if (event.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = event.toMap();
    if (map.value(QStringLiteral("eventType")).toString() != QLatin1String("wallpaperChanged"))
        return;
    const QVariantList monitors = map.value(QStringLiteral("monitors")).toList();
    if (monitors.isEmpty()) {
        LogUtils::i(QStringLiteral("没有检测到显示器信息"));
        return;
    }
    LogUtils::i(QStringLiteral("检测到 ") + QString::number(monitors.size()) + QStringLiteral(" 个显示器"));
    // Only the first monitor's entry decides what happens; the others are merely counted in the
    // log.
    const QVariantMap first = monitors.first().toMap();
    const QString path = monitorText(first, "path");
    const QString type = monitorText(first, "type");
    const QString color = monitorText(first, "color");
    LogUtils::i(QStringLiteral("WallListenMag.event firstMonitor type=") + type + QStringLiteral(" color=")
                + (color.isEmpty() ? QStringLiteral("none") : color));
    LogUtils::i(QStringLiteral("监听壁纸路径: ") + (path.isEmpty() ? QStringLiteral("空") : path));
    LogUtils::i(QStringLiteral("上次壁纸路径: ") + m_lastPath.value_or(QStringLiteral("null")));
    LogUtils::i(QStringLiteral("当前壁纸路径: ") + path);
    // m_lastPath is unset until the first change is accepted, which differs from an empty path: a
    // first event with an empty path goes on to the cached picture, a second one stops here.
    if (m_lastPath && *m_lastPath == path) {
        LogUtils::i(QStringLiteral("路径未变化，忽略事件"));
        return;
    }
    m_lastPath = path;
    // The flag must be set before the call, because some branches run done before returning. Set
    // afterwards, it would stay true and block every later event.
    m_processing = true;
    LogUtils::i(QStringLiteral("设置状态锁，开始壁纸处理"));
    _handleWallpaperChange(path, type, [this] {
        LogUtils::i(QStringLiteral("壁纸变化处理完成"));
        m_processing = false;
        LogUtils::i(QStringLiteral("壁纸变化处理结束，释放状态锁"));
    });
}

void WallListenMag::_handleWallpaperChange(const QString& path, const QString& type, std::function<void()> done)
{
    LogUtils::i(QStringLiteral("处理壁纸变化 - 路径: ") + path + QStringLiteral(", 类型: ") + type
                + QStringLiteral(", platform=") + wallpaperPlatformName());
    // The type affects only the log; whatever it is, the change is handled as a picture.
    if (type != QLatin1String("picture") && type != QLatin1String("spotlight"))
        LogUtils::i(QStringLiteral("未知壁纸类型: ") + type + QStringLiteral("，按图片处理"));
    _handlePictureWallpaper(path, std::move(done));
}

void WallListenMag::_handlePictureWallpaper(const QString& path, std::function<void()> done)
{
    LogUtils::i(QStringLiteral("处理图片壁纸: ") + path);
    // An empty path, a missing file or a directory skips this branch and falls back to the cached
    // picture below.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        // The mark is read on a worker: decoding a 4K picture would stall the window.
        m_manager->checkIfQuvioWallpaperOffThread(path, m_context.get(), [this, path, done](bool own) {
            // Setting a composed wallpaper raises a change event of its own. Stopping at a marked
            // picture keeps that event from starting another composition.
            if (own) {
                LogUtils::i(QStringLiteral("检测到Quvio壁纸 不合成壁纸: ") + path);
                done();
                return;
            }
            LogUtils::i(QStringLiteral("不是Quvio壁纸 合成壁纸: ") + path + QStringLiteral(" (platform=") + wallpaperPlatformName()
                        + QLatin1Char(')'));
            // The saved picture itself put back (by the restore program or by hand): clearing
            // first would delete the very file the desktop shows.
            if (!isInsideOriginal(path)) {
                // The order matters: clearing after ensureNonQuvioWallpaper could remove the
                // original it has just secured.
                m_manager->clearWallpapersDirectory();
                m_generator->ensureNonQuvioWallpaper();
            }
            LogUtils::i(QStringLiteral("WallListenMag: 调用 Generator.setWallpaper 进行合成"));
            compose(done);
        });
        // Returns while the check is still running; done is called later from the callback, and
        // m_processing stays set until then.
        return;
    }
    LogUtils::i(QStringLiteral("图片壁纸路径不存在, 从缓存中检查是否是Quvio壁纸"));
    const std::optional<QString> source = m_manager->getNonQuvioWallpaper();
    // With no original to fall back on there is nothing to compose from, so the change ends here
    // and the lock is released.
    if (!source) {
        LogUtils::i(QStringLiteral("非Quvio壁纸路径不存在"));
        done();
        return;
    }
    const QString target = m_manager->getTargetPath();
    // Absolute paths are compared so that a source already at the target is not copied onto
    // itself; composing then starts directly.
    if (QFileInfo(*source).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        try {
            // The source is recorded only after the copy succeeded, because a throw skips the
            // second call. A failure ends this change without composing, but still calls done.
            m_manager->_copyWithWin7JpgTranscode(*source, target);
            m_manager->recordOwnSource(*source);
        } catch (const std::exception& e) {
            LogUtils::i(QStringLiteral("处理壁纸变化事件时出错: ") + QString::fromUtf8(e.what()));
            done();
            return;
        }
    }
    LogUtils::i(QStringLiteral("已保存非Quvio壁纸到: ") + target);
    LogUtils::i(QStringLiteral("缓存壁纸不是Quvio壁纸: ") + *source + QStringLiteral(" 合成壁纸"));
    compose(std::move(done));
}

void WallListenMag::compose(std::function<void()> done)
{
    // done runs whether or not the generator reports a path, so a composition without a result
    // also releases the lock. The result itself is not used here.
    m_generator->setWallpaper(m_styles->backgroundFileForComposition(), true, m_context.get(),
                              [done](std::optional<QString>) { done(); });
}

} // namespace app
