/*
 * Implements the desktop's wallpaper, folders, process start, window handling and screen queries
 * on top of Qt. Setting, restoring and clearing a wallpaper share one asynchronous path:
 * askDesktop() reads what each monitor shows, lets a plan choose the new values, writes them and
 * records the main picture in the registry after success. A count of pending requests holds back
 * the whenSettled() callbacks until the last one has been answered. The window and screen code
 * works directly on Qt's widgets and screens, converting between logical and physical pixels where
 * a method asks for physical ones.
 */
#include "platform/desktop/desktopbasics.h"

#include "platform/desktop/desktopbackground.h"
#include "platform/desktop/desktoppicture.h"

#include "corekit/apppaths.h"
#include "corekit/console.h"
#include "platform/wallpapermark.h"

#include <QCursor>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace platform::desktop {

// ---- wallpaper ----

DesktopWallpaper::DesktopWallpaper(Platform& platform, QDBusConnection bus) : m_platform(platform), m_bus(std::move(bus)) {}

DesktopWallpaper::~DesktopWallpaper() = default;

namespace {
QString userPicturesKey() { return QString::fromLatin1(DesktopWallpaper::kUserPicturesKey); }

bool isOurs(const QString& path, const QString& ours)
{
    // With an empty second argument only the mark inside the picture file can make it ours, since
    // an empty path has already been ruled out.
    return !path.isEmpty() && (path == ours || SimpleWatermark::containsSimpleWatermark(path));
}
} // namespace

void DesktopWallpaper::setWallpaper(const QString& imagePath, QObject* context, SetDone done)
{
    // A QPointer is null both when no context was given and when the context has been deleted.
    // This flag tells them apart: without a context done always runs, with one only while it
    // lives.
    const bool guarded = context != nullptr;
    QPointer<QObject> alive(context);
    auto finish = [done, guarded, alive](bool ok) {
        if (done && (!guarded || alive))
            done(ok);
    };
    const QFileInfo info(imagePath);
    if (!info.isFile() || !info.isReadable()) {
        corekit::Console::warning(QStringLiteral("wallpaper: not a readable file: ") + imagePath);
        finish(false);
        return;
    }
    const QString path = info.absoluteFilePath();
    // The plan runs between the reading and the writing, the last moment at which the user's own
    // pictures can still be noted down.
    askDesktop(path,
               [this, path](DesktopKind kind, const PictureSlots& now) {
                   keepUserPictures(now, path);
                   PictureSlots values;
                   for (const PictureSlot& slot : now)
                       values << PictureSlot{slot.id, pictureValueFor(kind, path)};
                   return values;
               },
               std::move(finish));
}

void DesktopWallpaper::keepUserPictures(const PictureSlots& now, const QString& ours)
{
    // What each monitor showed before ours replaced it; a monitor already showing ours keeps
    // what was kept for it.
    Registry& reg = m_platform.registry();
    for (const PictureSlot& slot : now) {
        // Say a monitor shows a.jpg: the first call keeps a.jpg for it. A second call with the
        // same file finds ours on the monitor and skips it, so a.jpg is not overwritten by our own
        // picture.
        if (slot.value.isEmpty() || isOurs(picturePathOf(slot.value), ours))
            continue;
        if (reg.stringValue(userPicturesKey(), slot.id) != slot.value)
            reg.setValue(userPicturesKey(), slot.id, RegValue::string(slot.value));
    }
}

void DesktopWallpaper::restoreWallpaper(const QString& picture, QObject* context, SetDone done)
{
    const bool guarded = context != nullptr;
    QPointer<QObject> alive(context);
    auto finish = [done, guarded, alive](bool ok) {
        if (done && (!guarded || alive))
            done(ok);
    };
    const QString path = picture.isEmpty() ? QString() : QFileInfo(picture).absoluteFilePath();
    if (!path.isEmpty() && (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable())) {
        corekit::Console::warning(QStringLiteral("wallpaper: not a readable file: ") + picture);
        finish(false);
        return;
    }
    // Filled by the plan and read by the last step, which forgets the kept pictures only after a
    // successful write. After a failure they stay for another try.
    auto putBack = std::make_shared<QStringList>();
    askDesktop(
        path.isEmpty() ? QStringLiteral("the user's own pictures") : path,
        [this, path, putBack](DesktopKind kind, const PictureSlots& now) {
            const Registry& reg = m_platform.registry();
            PictureSlots values;
            for (const PictureSlot& slot : now) {
                // For each monitor the kept picture comes first, then the picture passed in. With
                // neither, a monitor that still shows a marked picture is emptied, and one that
                // shows something else is left out of the list and so not written.
                if (const auto kept = reg.stringValue(userPicturesKey(), slot.id)) {
                    values << PictureSlot{slot.id, *kept};
                    *putBack << slot.id;
                } else if (!path.isEmpty()) {
                    values << PictureSlot{slot.id, pictureValueFor(kind, path)};
                } else if (isOurs(picturePathOf(slot.value), {})) {
                    values << PictureSlot{slot.id, QString()};
                }
            }
            return values;
        },
        [this, alive = std::weak_ptr<int>(m_alive), putBack, finish](bool ok) {
            // Kept only until it is back: a later change of the user's is read afresh.
            if (ok && alive.lock())
                for (const QString& id : *putBack)
                    m_platform.registry().removeValue(userPicturesKey(), id);
            finish(ok);
        });
}

void DesktopWallpaper::askDesktop(const QString& what, Plan plan, std::function<void(bool)> finish)
{
    const DesktopKind kind = currentDesktopKind();
    // Counted before the reading starts and taken back in report(), which each route below ends
    // in, so whenSettled() also waits for requests that fail.
    ++m_pending;
    ProcessLauncher* processes = &m_platform.processes();
    // The single end of a request. The log line and finish() need nothing from this object and
    // happen even when it is gone; the members and the registry are touched only while m_alive
    // still exists.
    auto report = [this, alive = std::weak_ptr<int>(m_alive), kind, what, finish](const DesktopPictureResult& r,
                                                                                   std::optional<QString> recorded) {
        if (!r.ok)
            corekit::Console::warning(QStringLiteral("wallpaper: ") + desktopKindName(kind) + QStringLiteral(" did not take ")
                                      + what + QStringLiteral(": ") + r.detail);
        // The backend can go before the desktop answers.
        if (alive.lock()) {
            m_lastFailure = r.ok ? QString() : r.detail;
            // Recorded only once shown: a desktop that refused leaves the record as it was.
            if (r.ok && recorded) {
                m_platform.registry().setValue(QString::fromLatin1(kDesktopKey), QString::fromLatin1(kWallpaperValue),
                                               RegValue::string(*recorded));
                // A picture ends a solid-colour or slide-show choice, as on Windows.
                const QString typesKey = QString::fromLatin1(kWallpapersKey);
                const QString typeName = QString::fromLatin1(kBackgroundTypeValue);
                if (const auto type = m_platform.registry().dwordValue(typesKey, typeName);
                    !recorded->isEmpty() && type && *type != 0)
                    m_platform.registry().setValue(typesKey, typeName, RegValue::dword(0));
            }
            // Lowered after the registry writes, so a whenSettled() callback already sees the new
            // record. Those callbacks run before this request's own finish().
            --m_pending;
            settle();
        }
        if (finish)
            finish(r.ok);
    };
    readDesktopPictures(*processes, kind,
                        [this, alive = std::weak_ptr<int>(m_alive), processes, kind, plan, report](const DesktopPictureReading& now) {
                            if (!now.ok || !alive.lock())
                                return report({false, now.ok ? QStringLiteral("the backend went away") : now.detail}, {});
                            const PictureSlots values = plan(kind, now.pictures);
                            // The main monitor's picture after the writes, as Windows records one.
                            std::optional<QString> recorded;
                            // Example: monitors A and B show a.png and b.png, A being first. If
                            // only B is written, a.png is recorded; if A gets w.png, w.png is.
                            // With no values to write nothing is recorded.
                            if (!values.isEmpty() && !now.pictures.isEmpty()) {
                                recorded = picturePathOf(now.pictures.first().value);
                                for (const PictureSlot& v : values)
                                    if (v.id == now.pictures.first().id)
                                        recorded = picturePathOf(v.value);
                            }
                            writeDesktopPictures(*processes, kind, values,
                                                 [report, recorded](const DesktopPictureResult& r) { report(r, recorded); });
                        });
}

void DesktopWallpaper::clearWallpaper()
{
    askDesktop(QStringLiteral("the reset"),
               [](DesktopKind kind, const PictureSlots& now) {
                   PictureSlots values;
                   // On Xfce only monitors showing a marked picture are emptied; on the other
                   // desktops every slot is.
                   for (const PictureSlot& slot : now)
                       if (kind != DesktopKind::Xfce || isOurs(picturePathOf(slot.value), {}))
                           values << PictureSlot{slot.id, QString()};
                   return values;
               },
               nullptr);
}

WallpaperPlaces DesktopWallpaper::searchPlaces() const
{
    // Debian's own default picture, then whatever the installed desktops ship.
    WallpaperPlaces p;
    p.defaultPictures << QStringLiteral("/usr/share/images/desktop-base/desktop-background");
    p.defaultFolder = QStringLiteral("/usr/share/backgrounds");
    return p;
}

QString DesktopWallpaper::currentWallpaper() const
{
    // Answers from the record, not from the desktop, so during a pending change it still gives the
    // earlier picture.
    return m_platform.registry()
        .stringValue(QString::fromLatin1(kDesktopKey), QString::fromLatin1(kWallpaperValue))
        .value_or(QString());
}

std::vector<WallpaperMonitor> DesktopWallpaper::monitors() const
{
    Registry& reg = m_platform.registry();
    return {wallpaperMonitorFromRegistry(reg)};
}

bool DesktopWallpaper::watch(QObject* context, std::function<void()> changed)
{
    if (!context || !changed)
        return false;
    // The watch belongs to the context and ends with it, not with this object. It keeps a
    // reference to the platform, which must therefore outlive the context.
    auto* w = new DesktopBackgroundWatch(m_platform, m_bus, std::move(changed), context);
    return w->start();
}

void DesktopWallpaper::whenSettled(QObject* context, std::function<void()> done)
{
    // With nothing pending the callback runs before this method returns. A null context means that
    // it never runs.
    m_settled.emplace_back(QPointer<QObject>(context), std::move(done));
    settle();
}

void DesktopWallpaper::settle()
{
    if (m_pending > 0)
        return;
    // Moved out first, because a callback may call whenSettled() again and would otherwise change
    // the list while it is being walked.
    auto waiting = std::move(m_settled);
    m_settled.clear();
    for (auto& [ctx, fn] : waiting)
        if (ctx && fn)
            fn();
}

// ---- shell folders ----

QString DesktopShellFolders::roamingAppData() const { return corekit::AppPaths::supportDir(); }
QString DesktopShellFolders::temp() const { return corekit::AppPaths::tempDir(); }
QString DesktopShellFolders::cache() const { return corekit::AppPaths::cacheDir(); }

// ---- process start ----

bool DesktopProcessLauncher::startDetached(const QString& program, const QStringList& arguments,
                                           const QString& workingDirectory)
{
    // The result only says whether the program could be started; its exit code is never seen here.
    const bool ok = QProcess::startDetached(program, arguments, workingDirectory);
    if (!ok)
        corekit::Console::warning(QStringLiteral("process: cannot start ") + program);
    return ok;
}

void DesktopProcessLauncher::run(const QString& program, const QStringList& arguments, QObject* context,
                                 Done done, int timeoutMs)
{
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    // Has no parent, so it goes on when the context is deleted; finish() disposes of it. The
    // shared flag lets only the first of several end signals report a result.
    auto* process = new QProcess();
    auto finished = std::make_shared<bool>(false);
    auto finish = [process, guard, guarded, done, finished](ProcessResult r) {
        if (*finished)
            return;
        *finished = true;
        process->deleteLater();
        if (done && (!guarded || guard))
            done(r);
    };
    QObject::connect(process, &QProcess::finished, process, [process, finish](int code, QProcess::ExitStatus status) {
        ProcessResult r;
        r.started = true;
        r.exitCode = status == QProcess::NormalExit ? code : -1;
        r.standardOutput = process->readAllStandardOutput();
        r.standardError = process->readAllStandardError();
        if (status != QProcess::NormalExit)
            r.errorText = QStringLiteral("crashed or killed");
        finish(r);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return; // the finished signal follows
        ProcessResult r;
        r.errorText = process->errorString();
        finish(r);
    });
    // A killed process still emits finished, so a timeout arrives at the caller as a started
    // process with exit code -1. The process is the timer's context, so a timer left over from a
    // process already deleted does nothing.
    QTimer::singleShot(timeoutMs, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
    process->setProgram(program);
    process->setArguments(arguments);
    // Started after the connections are made, so that a failure to start is not missed.
    process->start(QIODevice::ReadOnly);
}

// ---- window manager ----

namespace {
// Changing window flags re-creates the native window and hides it; show it again.
void changeFlags(QWidget* w, Qt::WindowFlags flags, bool on)
{
    if (!w)
        return;
    // Has to be read before the flags change, as the change itself hides the window.
    const bool visible = w->isVisible();
    w->setWindowFlags(on ? (w->windowFlags() | flags) : (w->windowFlags() & ~flags));
    if (visible)
        w->show();
}
} // namespace

void DesktopWindowManager::setFrameless(QWidget* window, bool on) { changeFlags(window, Qt::FramelessWindowHint, on); }
void DesktopWindowManager::minimize(QWidget* window) { if (window) window->showMinimized(); }
void DesktopWindowManager::maximize(QWidget* window) { if (window) window->showMaximized(); }
void DesktopWindowManager::restore(QWidget* window) { if (window) window->showNormal(); }

void DesktopWindowManager::bringToFront(QWidget* window)
{
    if (!window)
        return;
    // A minimised window stays iconic through show() and raise() (on xcb show() does nothing
    // for a window that is still mapped): leave that state first. The widget can lose
    // "maximised" on the way to minimised (xcb reports the steps); the native window keeps it.
    Qt::WindowStates states = window->windowState();
    if (states & Qt::WindowMinimized) {
        // Example: a maximised window was minimised and the widget now reports only minimised. The
        // native window adds maximised again, so it comes back maximised instead of at its normal
        // size.
        if (const QWindow* handle = window->windowHandle())
            states |= handle->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen);
        window->setWindowState((states & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    window->show();
    window->raise();
    window->activateWindow();
}
bool DesktopWindowManager::isMaximized(const QWidget* window) const { return window && window->isMaximized(); }
bool DesktopWindowManager::isMinimized(const QWidget* window) const { return window && window->isMinimized(); }
void DesktopWindowManager::setAlwaysOnTop(QWidget* window, bool on) { changeFlags(window, Qt::WindowStaysOnTopHint, on); }

bool DesktopWindowManager::isAlwaysOnTop(const QWidget* window) const
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// X11 window managers leave tool windows out of the task bar.
void DesktopWindowManager::setSkipTaskbar(QWidget* window, bool on)
{
    if (!window)
        return;
    const bool visible = window->isVisible();
    // The window type is one value within the mask, not a set of independent flags. The old type
    // has to be cleared first, or its bits would mix with the new one and could form a third type.
    Qt::WindowFlags flags = window->windowFlags() & ~Qt::WindowType_Mask;
    flags |= on ? Qt::Tool : Qt::Window;
    window->setWindowFlags(flags);
    if (visible)
        window->show();
}

bool DesktopWindowManager::skipsTaskbar(const QWidget* window) const
{
    // Compares the whole type, because a splash screen's type contains all the bits of Qt::Tool
    // and would pass a plain flag test.
    return window && (window->windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
}

bool DesktopWindowManager::startSystemMove(QWidget* window)
{
    // A widget has no native window until it has been created, usually by the first show, and only
    // that window can start a move.
    if (!window || !window->windowHandle())
        return false;
    return window->windowHandle()->startSystemMove();
}

namespace {
double windowScale(const QWidget* w)
{
    const QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->devicePixelRatio() : 1.0;
}
} // namespace

QRectF DesktopWindowManager::framePhysical(const QWidget* window) const
{
    if (!window)
        return {};
    // At a scale of 1.5 a frame at x 100 with a width of 800 gives 150 and 1200. The frame
    // includes the title bar and borders.
    const double k = windowScale(window);
    const QRect g = window->frameGeometry();
    return QRectF(g.x() * k, g.y() * k, g.width() * k, g.height() * k);
}

void DesktopWindowManager::movePhysical(QWidget* window, QPointF topLeft)
{
    if (!window)
        return;
    // The reverse of framePhysical(): at a scale of 1.5, x 150 becomes 100. The scale is that of
    // the screen the window is on at the time of the call.
    const double k = windowScale(window);
    window->move(qRound(topLeft.x() / k), qRound(topLeft.y() / k));
}

void DesktopWindowManager::raiseAndFocus(QWidget* window)
{
    if (!window)
        return;
    // Unlike in bringToFront(), a minimised window comes back at its normal size here, even if it
    // was maximised before.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus();
}

QPointF DesktopWindowManager::cursorPhysical() const
{
    const QPoint p = QCursor::pos();
    const QScreen* s = QGuiApplication::screenAt(p);
    // A point that lies on no screen is scaled like the primary one. At a scale of 2, a cursor at
    // 300, 200 gives 600, 400.
    if (!s)
        s = QGuiApplication::primaryScreen();
    const double k = s ? s->devicePixelRatio() : 1.0;
    return QPointF(p.x() * k, p.y() * k);
}

// ---- screens ----

namespace {
// Expects a screen that is not null; the callers check first or take it from Qt's list.
ScreenDesc describe(const QScreen* s)
{
    ScreenDesc d;
    d.name = s->name();
    d.geometry = s->geometry();
    d.workArea = s->availableGeometry();
    d.devicePixelRatio = s->devicePixelRatio();
    d.logicalDpi = s->logicalDotsPerInch();
    d.primary = s == QGuiApplication::primaryScreen();
    return d;
}

// Stands in when Qt reports no screen, so primary(), and screenAt() through it, still give a
// usable size. screens() returns an empty list in that case.
ScreenDesc fallbackScreen()
{
    ScreenDesc d;
    d.name = QStringLiteral("default");
    d.geometry = d.workArea = QRect(0, 0, 1920, 1080);
    d.primary = true;
    return d;
}
} // namespace

QList<ScreenDesc> DesktopScreens::screens() const
{
    QList<ScreenDesc> out;
    for (const QScreen* s : QGuiApplication::screens())
        out << describe(s);
    return out;
}

ScreenDesc DesktopScreens::primary() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? describe(s) : fallbackScreen();
}

ScreenDesc DesktopScreens::screenAt(const QPoint& point) const
{
    const QScreen* s = QGuiApplication::screenAt(point);
    return s ? describe(s) : primary();
}

} // namespace platform::desktop
