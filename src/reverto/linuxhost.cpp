#include "reverto/linuxhost.h"

#include "corekit/apppaths.h"
#include "platform/platform.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdio>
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

bool LinuxRestoreHost::applyWallpaper(const fs::path& picture)
{
    platform::Wallpaper& wallpaper = m_platform.wallpaper();
    QEventLoop loop;
    QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
    // Only the desktop's own answer counts: a timeout is a failure.
    std::optional<bool> answer;
    wallpaper.setWallpaper(toQt(utf8Path(picture)), &loop, [&](bool ok) {
        answer = ok;
        loop.quit();
    });
    if (!answer)
        loop.exec();
    if (!answer.value_or(false))
        err("[Fail] The desktop did not take the wallpaper: " + utf8Path(picture));
    return answer.value_or(false);
}

void LinuxRestoreHost::out(const std::string& line) { writeLine(stdout, line); }
void LinuxRestoreHost::err(const std::string& line) { writeLine(stderr, line); }

} // namespace reverto
