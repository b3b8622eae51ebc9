/*
 * Carries out the restore on a Qt desktop: it finds the support folder, writes desktop values to
 * the platform's registry and hands pictures to the platform's wallpaper backend. Paths and text
 * cross between std types and QString as UTF-8. The backend answers through a callback, so restore
 * waits in a local event loop and returns a plain bool. It also stores the failure text that
 * notAppliedDetail gives out, which therefore belongs to the latest apply.
 */
#include "reverto/linuxhost.h"

#include "corekit/apppaths.h"
#include "platform/desktop/desktopbasics.h"
#include "platform/platform.h"
#include "platform/savedwallpaper.h"
#include "platform/wallpapermark.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>

namespace reverto {
namespace fs = std::filesystem;

namespace {
fs::path fromQt(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return fs::path(std::u8string(b.begin(), b.end()));
}
QString toQt(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
void writeLine(std::FILE* stream, const std::string& line)
{
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    // Flushed per line, so lines to stdout and stderr keep their order when both end up in the
    // same place.
    std::fflush(stream);
}
} // namespace

fs::path savedWallpaperFile(const fs::path& supportFolder)
{
    return supportFolder / "Pictures" / "Wallpapers" / "original" / "TranscodedWallpaper.png";
}

LinuxRestoreHost::LinuxRestoreHost(platform::Platform& platform) : m_platform(platform) {}

std::optional<fs::path> LinuxRestoreHost::appData()
{
    // The app's support folder, looked up without creating it: a restore changes nothing
    // when there is nothing to restore.
    const QString dir = corekit::AppPaths::supportDirPath();
    std::error_code ec;
    // A path that is missing, is a file or cannot be checked counts as no folder, which ends the
    // run with kExitNothingFound.
    if (dir.isEmpty() || !fs::is_directory(fromQt(dir), ec))
        return std::nullopt;
    return fromQt(dir);
}

fs::path LinuxRestoreHost::ownFile(const fs::path& appData) const { return savedWallpaperFile(appData); }

fs::path LinuxRestoreHost::searchRoot(const fs::path& appData) const { return appData; }

void LinuxRestoreHost::setDesktopValue(const std::string& name, const std::string& value)
{
    m_platform.registry().setValue(QString::fromLatin1(platform::kDesktopKey), toQt(name), platform::RegValue::string(toQt(value)));
}

std::optional<fs::path> LinuxRestoreHost::pictureToShow(const fs::path& saved)
{
    const platform::SavedWallpaperChoice choice =
        platform::pictureForSavedCopy(toQt(utf8Path(saved)), false, [](const QString& p) {
            try {
                return platform::SimpleWatermark::checkBinaryTagInLeftBottom(p);
            } catch (const std::exception&) {
                return false; // unreadable as a picture: the size alone decides
            }
        });
    // None makes restoreWallpaper empty the Wallpaper value and call applyDefaultWallpaper.
    if (choice.kind == platform::SavedWallpaperChoice::Kind::SystemDefault)
        return std::nullopt;
    return fromQt(choice.path);
}

namespace {
// Runs ask with a done callback and waits for it at most ms; no answer is a failure.
bool awaitAnswer(int ms, const std::function<void(QObject*, std::function<void(bool)>)>& ask)
{
    QEventLoop loop;
    // The loop is the timer's context too, so a timer still pending when the answer comes first
    // dies with it.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    std::optional<bool> answer;
    ask(&loop, [&](bool ok) {
        answer = ok;
        loop.quit();
    });
    // ask may answer before it returns; quit does nothing on a loop that is not running yet, so
    // entering exec then would wait out the full time.
    if (!answer)
        loop.exec();
    return answer.value_or(false);
}
} // namespace

bool LinuxRestoreHost::applyWallpaper(const fs::path& picture) { return restore(toQt(utf8Path(picture))); }

bool LinuxRestoreHost::applyDefaultWallpaper() { return restore(QString()); }

bool LinuxRestoreHost::restore(const QString& picture)
{
    platform::Wallpaper& wallpaper = m_platform.wallpaper();
    const bool ok = awaitAnswer(kSettleMs, [&](QObject* context, std::function<void(bool)> done) {
        wallpaper.restoreWallpaper(picture, context, std::move(done));
    });
    const auto* desktop = dynamic_cast<const platform::desktop::DesktopWallpaper*>(&wallpaper);
    // Success clears the text of an earlier failure; a backend other than DesktopWallpaper has
    // none to give.
    m_notApplied = ok || !desktop ? std::string() : desktop->lastFailure().toStdString();
    return ok;
}

void LinuxRestoreHost::out(const std::string& line) { writeLine(stdout, line); }
void LinuxRestoreHost::err(const std::string& line) { writeLine(stderr, line); }

} // namespace reverto
