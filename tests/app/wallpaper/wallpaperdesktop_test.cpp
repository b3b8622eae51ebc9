// The calendar wallpaper on the desktop: the own-image mark, the saved own picture, setting
// and restoring, the generator and the change listener, on the fake platform in test folders.
#include "platform/wallpapermark.h"
#include "app/wallpaper/walllistenmag.h"
#include "app/wallpaper/wallpapergenerator.h"
#include "app/wallpaper/wallpaperstyles.h"
#include "app/wallpaper/winwallpapermag.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "platform/desktop/desktopbasics.h"
#include "platform/eventchannel.h"
#include "platform/fake/fakeplatform.h"
#include "wallpapertestkit.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantMap>
#include <optional>

using namespace app;

namespace {

// Encodes a one-colour picture in memory, so that a test can write it under a name of its choice
// and later compare the stored file byte for byte.
QByteArray pictureBytes(int w, int h, QColor colour, const char* format)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// Creates the parent folders as needed. ASSERT_TRUE returns from this helper alone, so a failed
// open marks the test as failed while the caller goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Uses the length of the earlier text as an offset, so it relies on the pending log only growing
// between the two calls.
QString loggedSince(const QString& before) { return corekit::LogUtils::pendingText().mid(before.size()); }

// The desktop's answer; the fake answers before the call returns.
std::optional<bool> setOn(const WinWallpaperMag& manager, const QString& path)
{
    // Stays empty if the callback was not called. Comparing the result with true or false then
    // fails too, so a missing answer is not taken for a refusal.
    std::optional<bool> answer;
    manager.setAsDesktopWallpaper(path, nullptr, [&](bool ok) { answer = ok; });
    return answer;
}

// Sets up the real manager, layout, generator and styles over a fake platform whose registry,
// wallpaper and folders live under the test's own root. Tests change the desktop through the fake,
// call the real classes, and read the result from files, the fake's history and the collected
// toasts.
class DesktopWallpaperTest : public wallpapertest::WallpaperTest {
protected:
    void SetUp() override
    {
        WallpaperTest::SetUp();
        // The fake platform comes first, because the calls that follow, and later those of the
        // manager and the generator, go through it.
        fake.emplace(m_dirs.root());
        // The screen size is static and shared with other tests, so it is saved here and put back
        // in TearDown. A size of 320 × 180 keeps the compositions small.
        m_w = ScreenInfo::screenPhysicalWidth;
        m_h = ScreenInfo::screenPhysicalHeight;
        ScreenInfo::screenPhysicalWidth = 320;
        ScreenInfo::screenPhysicalHeight = 180;
        fake->wallpaper->useFolders(m_dirs.root() + QStringLiteral("/themes"), m_dirs.root() + QStringLiteral("/web"));
        // The generator ignores requests while this setting is off, so it is switched on for every
        // test of the fixture.
        corekit::LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);
        generator.emplace(manager, layout);
        // Messages are collected in lists instead of being shown, so tests can compare them in
        // number and order.
        generator->showInfo = [this](const QString& t) { toasts << t; };
        generator->showError = [this](const QString& t) { errors << t; };
        styles.emplace(*generator);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of construction: the listener is built from the
        // generator and the styles, and the styles from the generator. The fake platform goes
        // last, after everything that may still call it.
        listener.reset();
        styles.reset();
        generator.reset();
        // Drops the forced Windows version, so that the next test does not inherit it.
        Win7Wallpaper::setWindows7ForTests(std::nullopt);
        ScreenInfo::screenPhysicalWidth = m_w;
        ScreenInfo::screenPhysicalHeight = m_h;
        fake.reset();
        WallpaperTest::TearDown();
    }

    // One composition, waited for.
    std::optional<QString> compose(const std::optional<QString>& background, bool showMsg = true)
    {
        bool finished = false;
        std::optional<QString> result;
        generator->setWallpaper(background, showMsg, nullptr, [&](std::optional<QString> p) {
            finished = true;
            result = p;
        });
        // The answer arrives through the event loop, so the loop is run until the callback has
        // been called or 20 seconds have passed. An empty result means that no picture was set.
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
        return result;
    }

    QString wallpapers() const { return WinWallpaperMag::wallpapersDirectory(); }
    // The name of the saved copy outside Windows 7; with Windows 7 forced, the manager uses a .jpg
    // name instead.
    QString original() const { return WinWallpaperMag::originalDirectory() + QStringLiteral("/TranscodedWallpaper.png"); }
    // Writes the registry value that names the current picture, as a change made outside the app
    // would appear, without going through the manager.
    void setCurrent(const QString& path)
    {
        fake->registry->setValue(QString::fromLatin1(platform::kDesktopKey), QString::fromLatin1(platform::kWallpaperValue),
                                 platform::RegValue::string(path));
    }

    // Optional because it needs the test's root folder and is therefore made in SetUp, not
    // together with the fixture.
    std::optional<platform::fake::FakePlatform> fake;
    // Constructed before SetUp makes the fake platform, so its constructor has to work without
    // one.
    WinWallpaperMag manager;
    WallPaperSettingMag settings;
    WallpaperLayoutMag layout{settings};
    std::optional<WallpaperGenerator> generator;
    std::optional<WallpaperStyleDownloadMag> styles;
    std::optional<WallListenMag> listener;
    QStringList toasts, errors;
    double m_w = 0, m_h = 0;
};

// ---- the own-image mark ----

TEST_F(DesktopWallpaperTest, MarkBitsAreTheTextMostSignificantFirst)
{
    const QString bits = platform::SimpleWatermark::textToBinary();
    // Eighty bits are ten characters of eight bits each. Most significant first means that a
    // character with code 65 would read 01000001.
    ASSERT_EQ(bits.size(), 80);
    EXPECT_EQ(bits.left(8), QStringLiteral("%1").arg(int(platform::SimpleWatermark::kMarkText[0]), 8, 2, QLatin1Char('0')));
}

TEST_F(DesktopWallpaperTest, ComposedPictureReadsAsOwnAndItsAlterationsDoNot)
{
    const QString bg = m_dirs.root() + QStringLiteral("/bg.png");
    writeBytes(bg, pictureBytes(400, 300, QColor(40, 90, 160), "PNG"));
    const auto path = compose(bg);
    ASSERT_TRUE(path);
    EXPECT_TRUE(platform::SimpleWatermark::containsSimpleWatermark(*path));
    EXPECT_TRUE(manager.checkIfQuvioWallpaper(*path));

    const QImage image(*path);
    struct Row { const char* name; QImage altered; };
    // Each alteration breaks the mark in its own way. At 79 pixels the row is one short of the 80
    // bits, the crop removes the bottom row that carries them, and smooth scaling blends
    // neighbouring pixels.
    const Row rows[] = {
        {"79 px wide", image.copy(0, 0, 79, image.height())},
        {"bottom row cropped", image.copy(0, 0, image.width(), image.height() - 1)},
        {"scaled", image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)},
    };
    for (const Row& r : rows) {
        // One file name serves all rows, so an answer kept for the previous picture must not be
        // given for the next.
        const QString p = m_dirs.root() + QStringLiteral("/altered.png");
        r.altered.save(p);
        EXPECT_FALSE(platform::SimpleWatermark::containsSimpleWatermark(p)) << r.name;
    }
}

TEST_F(DesktopWallpaperTest, MarkThresholdIsEachChannelAbove200)
{
    const QString bits = platform::SimpleWatermark::textToBinary();
    // Puts the mark into row 3, the bottom one of a 100 × 4 picture, from the left edge. One-bits
    // get the colour under test and zero-bits are black.
    auto marked = [&](QColor one) {
        QImage image(100, 4, QImage::Format_ARGB32);
        image.fill(Qt::black);
        for (int i = 0; i < 80; ++i)
            image.setPixelColor(i, 3, bits[i] == QLatin1Char('1') ? one : QColor(0, 0, 0));
        return platform::SimpleWatermark::imageCarriesMark(image);
    };
    EXPECT_TRUE(marked(QColor(201, 201, 201)));
    // Blue is exactly 200, so the pixel does not count as a one although red and green are at
    // their maximum.
    EXPECT_FALSE(marked(QColor(255, 255, 200)));
}

// Answers are kept per file; a file rewritten in place, even with its size and time as
// before, is read again.
TEST_F(DesktopWallpaperTest, TheMarkIsReadAgainWhenTheFileChanges)
{
    const QString bits = platform::SimpleWatermark::textToBinary();
    // BMP is written uncompressed, so the marked and the unmarked picture have the same size in
    // bytes.
    auto bmp = [&](bool mark) {
        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(QColor(20, 60, 120));
        if (mark)
            for (int i = 0; i < 80; ++i)
                image.setPixelColor(i, 39, bits[i] == QLatin1Char('1') ? QColor(255, 255, 255) : QColor(0, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        return bytes;
    };
    const QString p = m_dirs.root() + QStringLiteral("/same-size.png"); // a BMP under another name
    writeBytes(p, bmp(true));
    EXPECT_TRUE(platform::SimpleWatermark::checkBinaryTagInLeftBottom(p));
    // The time is kept and put back after the rewrite. With the size equal too, neither of them
    // can reveal the change.
    const QDateTime when = QFileInfo(p).lastModified();
    writeBytes(p, bmp(false));
    {
        // The inner block closes the file before it is looked at again.
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(QFileInfo(p).size(), qint64(bmp(true).size()));
    EXPECT_FALSE(platform::SimpleWatermark::checkBinaryTagInLeftBottom(p));
    writeBytes(p, bmp(true));
    EXPECT_TRUE(platform::SimpleWatermark::checkBinaryTagInLeftBottom(p));
}

TEST_F(DesktopWallpaperTest, MissingFileIsNotOwnAndOnlyTheManagerLogs)
{
    const QString missing = m_dirs.root() + QStringLiteral("/none.png");
    // The three levels treat a missing file differently: the mark check returns false silently,
    // the tag reader below it throws, and the manager returns false and writes a log line.
    QString before = corekit::LogUtils::pendingText();
    EXPECT_FALSE(platform::SimpleWatermark::containsSimpleWatermark(missing));
    EXPECT_FALSE(loggedSince(before).contains(QStringLiteral("检测Quvio壁纸")));
    EXPECT_THROW((void)platform::SimpleWatermark::checkBinaryTagInLeftBottom(missing), std::exception);
    before = corekit::LogUtils::pendingText();
    EXPECT_FALSE(manager.checkIfQuvioWallpaper(missing));
    EXPECT_TRUE(loggedSince(before).contains(QStringLiteral("检测Quvio壁纸失败: ")));
}

// ---- the saved own picture ----

TEST_F(DesktopWallpaperTest, NewestPictureInOriginalWinsAndGifIsIgnored)
{
    const QString dir = WinWallpaperMag::originalDirectory();
    writeBytes(dir + QStringLiteral("/old.png"), pictureBytes(8, 8, Qt::red, "PNG"));
    writeBytes(dir + QStringLiteral("/new.jpg"), pictureBytes(8, 8, Qt::blue, "JPEG"));
    // Just a header, not a full picture. It gets the latest time of the three, so it would win if
    // GIF files were considered.
    writeBytes(dir + QStringLiteral("/newest.gif"), "GIF89a");
    // The times are set by hand, because files written in quick succession can end up with equal
    // times and leave the order open.
    const QDateTime t = QDateTime::currentDateTime();
    QFile old(dir + QStringLiteral("/old.png"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    old.setFileTime(t.addSecs(-100), QFileDevice::FileModificationTime);
    QFile neu(dir + QStringLiteral("/new.jpg"));
    ASSERT_TRUE(neu.open(QIODevice::ReadWrite));
    neu.setFileTime(t.addSecs(-10), QFileDevice::FileModificationTime);
    QFile gif(dir + QStringLiteral("/newest.gif"));
    ASSERT_TRUE(gif.open(QIODevice::ReadWrite));
    gif.setFileTime(t, QFileDevice::FileModificationTime);
    EXPECT_EQ(QFileInfo(manager.getOriginalWallpaperPath()).fileName(), QStringLiteral("new.jpg"));
}

TEST_F(DesktopWallpaperTest, OwnCurrentAndOwnCachedGiveTheDefaultPicture)
{
    const QString bg = m_dirs.root() + QStringLiteral("/bg.png");
    writeBytes(bg, pictureBytes(400, 300, QColor(40, 90, 160), "PNG"));
    const auto own = compose(bg);
    ASSERT_TRUE(own);
    // Removes what may have been saved along with the composition, so the search starts without a
    // saved picture.
    QDir(WinWallpaperMag::originalDirectory()).removeRecursively();
    setCurrent(*own);
    // Now both the current picture and the desktop's cached copy carry the mark. Each has to be
    // passed over before the search reaches the default picture in the web folder.
    writeBytes(m_dirs.root() + QStringLiteral("/themes/TranscodedWallpaper"), readBytes(*own));
    const QByteArray def = pictureBytes(64, 36, Qt::darkGreen, "JPEG");
    writeBytes(m_dirs.root() + QStringLiteral("/web/img0.jpg"), def);

    EXPECT_TRUE(manager.ensureNonQuvioWallpaper());
    // The default is a JPEG and is stored byte for byte, although the saved name ends in .png.
    EXPECT_EQ(readBytes(original()), def);
}

TEST_F(DesktopWallpaperTest, NothingAnywhereGivesBlackAtTheScreenSize)
{
    EXPECT_TRUE(manager.ensureNonQuvioWallpaper());
    const QImage saved(original());
    ASSERT_FALSE(saved.isNull());
    // The black picture takes the physical screen size set in SetUp, not a fixed size.
    EXPECT_EQ(saved.size(), QSize(320, 180));
    EXPECT_EQ(saved.pixelColor(10, 10), QColor(0, 0, 0));
}

TEST_F(DesktopWallpaperTest, SavedPictureStaysWhileTheCalendarIsShown)
{
    const QByteArray mine = pictureBytes(64, 36, Qt::magenta, "PNG");
    writeBytes(original(), mine);
    // Same name in another case and folder.
    setCurrent(m_dirs.root() + QStringLiteral("/elsewhere/TRANSCODEDWALLPAPER.PNG"));
    // The file name alone, whatever its case and folder, tells that the saved copy is on display;
    // the file named here is never created. The saved bytes must then stay as they are.
    EXPECT_TRUE(manager.ensureNonQuvioWallpaper());
    EXPECT_EQ(readBytes(original()), mine);

    const auto own = compose(std::nullopt);
    ASSERT_TRUE(own);
    EXPECT_EQ(fake->wallpaper->currentWallpaper(), *own);
    // Once the calendar is on the desktop, the current picture is our own. Saving it would replace
    // the user's picture with a calendar.
    EXPECT_TRUE(manager.ensureNonQuvioWallpaper());
    EXPECT_EQ(readBytes(original()), mine);
}

TEST_F(DesktopWallpaperTest, UserPictureIsStoredByVersion)
{
    const QString png = m_dirs.root() + QStringLiteral("/user.png");
    writeBytes(png, pictureBytes(64, 36, Qt::yellow, "PNG"));
    // Has to be forced before the target path is asked for, since the version decides the file's
    // extension.
    Win7Wallpaper::setWindows7ForTests(true);
    const QString jpgTarget = manager.getTargetPath();
    EXPECT_TRUE(jpgTarget.endsWith(QStringLiteral("/TranscodedWallpaper.jpg")));
    manager._copyWithWin7JpgTranscode(png, jpgTarget);
    // The format is found from the file's content, so this shows that the PNG was really encoded
    // again and not just renamed.
    EXPECT_EQ(QImageReader(jpgTarget).format(), QByteArray("jpeg"));
    const QString black = manager.createFallbackBackgroundImage();
    EXPECT_EQ(black, jpgTarget);
    EXPECT_EQ(QImageReader(black).format(), QByteArray("jpeg"));

    Win7Wallpaper::setWindows7ForTests(false);
    const QString jpeg = m_dirs.root() + QStringLiteral("/user.jpg");
    writeBytes(jpeg, pictureBytes(64, 36, Qt::yellow, "JPEG"));
    manager._copyWithWin7JpgTranscode(jpeg, manager.getTargetPath());
    // Outside Windows 7 the copy is unchanged, so JPEG bytes end up under the .png name.
    EXPECT_EQ(readBytes(original()), readBytes(jpeg));
}

TEST_F(DesktopWallpaperTest, ClearingKeepsTheStylePictures)
{
    writeBytes(wallpapers() + QStringLiteral("/quvio_wallpaper.png"), "x");
    writeBytes(original(), "x");
    writeBytes(wallpapers() + QStringLiteral("/style_backgrounds/x.jpg"), "style");
    // The composed picture and the folder with the saved copy go, while the downloaded styles
    // stay. The files hold plain text here, since clearing goes by place and not by content.
    manager.clearWallpapersDirectory();
    EXPECT_FALSE(QFileInfo::exists(wallpapers() + QStringLiteral("/quvio_wallpaper.png")));
    EXPECT_FALSE(QFileInfo::exists(WinWallpaperMag::originalDirectory()));
    EXPECT_EQ(readBytes(wallpapers() + QStringLiteral("/style_backgrounds/x.jpg")), QByteArray("style"));
}

// ---- setting and restoring ----

TEST_F(DesktopWallpaperTest, HistoryDropsOurOlderEntriesOnly)
{
    const QString key = QString::fromLatin1(WinWallpaperMag::kHistoryKey);
    auto set = [&](int n, const QString& p) {
        fake->registry->setValue(key, QStringLiteral("BackgroundHistoryPath%1").arg(n), platform::RegValue::string(p));
    };
    set(0, QStringLiteral("C:\\Users\\u\\quvio_wallpaper.png"));
    set(1, QStringLiteral("D:\\pics\\QUVIO_WALLPAPER.JPG"));
    set(2, QStringLiteral("/home/u/Pictures/quvio_wallpaper.png"));
    set(3, QStringLiteral("/home/u/quvio_wallpaper/x.png"));
    set(4, QStringLiteral("C:\\pics\\beach.jpg"));
    const QString pic = m_dirs.root() + QStringLiteral("/p.png");
    writeBytes(pic, pictureBytes(8, 8, Qt::red, "PNG"));
    EXPECT_EQ(setOn(manager, pic), true);
    // Entry 0 stays although it is ours. Entries 1 and 2 go by file name, whatever its case,
    // extension or path separator. Entry 3 stays because the name is just a folder in its path,
    // and entry 4 is not ours.
    EXPECT_EQ(fake->registry->valueNames(key),
              (QStringList{QStringLiteral("BackgroundHistoryPath0"), QStringLiteral("BackgroundHistoryPath3"),
                           QStringLiteral("BackgroundHistoryPath4")}));
    EXPECT_EQ(fake->wallpaper->history, QStringList{pic});
}

TEST_F(DesktopWallpaperTest, HistorySkippedOnWindows7AndMissingKeyStillReports)
{
    const QString key = QString::fromLatin1(WinWallpaperMag::kHistoryKey);
    const QString pic = m_dirs.root() + QStringLiteral("/p.png");
    writeBytes(pic, pictureBytes(8, 8, Qt::red, "PNG"));

    QString before = corekit::LogUtils::pendingText();
    fake->wallpaper->refuse = true;
    EXPECT_EQ(setOn(manager, pic), false);
    // The history key has not been written yet, so opening it fails with 2, the Windows code for
    // not found. The picture is tried all the same, and its refusal gets a log line of its own.
    EXPECT_TRUE(loggedSince(before).contains(QStringLiteral("无法打开注册表键，错误码: 2")));
    EXPECT_TRUE(loggedSince(before).contains(QStringLiteral("设置壁纸失败: ")));

    fake->wallpaper->refuse = false;
    // Now there is an entry of ours that would be removed on other versions; on Windows 7 it has
    // to survive.
    fake->registry->setValue(key, QStringLiteral("BackgroundHistoryPath1"), platform::RegValue::string(QStringLiteral("quvio_wallpaper.png")));
    Win7Wallpaper::setWindows7ForTests(true);
    before = corekit::LogUtils::pendingText();
    EXPECT_EQ(setOn(manager, pic), true);
    EXPECT_FALSE(loggedSince(before).contains(QStringLiteral("开始清理注册表壁纸历史记录")));
    EXPECT_TRUE(fake->registry->value(key, QStringLiteral("BackgroundHistoryPath1")).has_value());
}

// Switching the calendar off puts back what the user had: the picture the saved copy was
// taken from (desktops here show a file by its path), or the desktop's own default when the
// saved copy is only our black fallback.
TEST_F(DesktopWallpaperTest, PuttingTheSavedPictureBackShowsTheUsersOwnFile)
{
    const QString users = m_dirs.root() + QStringLiteral("/Pictures/beach.png");
    writeBytes(users, pictureBytes(16, 9, Qt::blue, "PNG"));
    setCurrent(users);
    // Besides copying the picture, this has to remember where it came from, since the restore
    // below leads back to that file.
    ASSERT_TRUE(manager.ensureNonQuvioWallpaper());
    ASSERT_EQ(readBytes(original()), readBytes(users));
    setCurrent(wallpapers() + QStringLiteral("/quvio_wallpaper.png")); // the calendar is shown

    // The path handed in is the saved copy's. It is exchanged for the user's file because that
    // file still holds the same picture.
    EXPECT_EQ(setOn(manager, manager.getOriginalWallpaperPath()), true);
    EXPECT_EQ(fake->wallpaper->history.last(), users);
    EXPECT_EQ(manager.getCurrentWallpaperPath(), users) << "the user's file, not our copy of it";

    // The user's file has changed since: only the saved copy still holds that picture.
    writeBytes(users, pictureBytes(32, 18, Qt::green, "PNG"));
    EXPECT_EQ(setOn(manager, manager.getOriginalWallpaperPath()), true);
    EXPECT_EQ(fake->wallpaper->history.last(), original());

    // Nothing of the user's was found: the black copy is never made the wallpaper.
    manager.clearWallpapersDirectory();
    setCurrent(QString());
    // With no current, cached or default picture to find, this saves the black copy.
    ASSERT_TRUE(manager.ensureNonQuvioWallpaper());
    const int clears = fake->wallpaper->clears;
    EXPECT_EQ(setOn(manager, manager.getOriginalWallpaperPath()), true);
    // Asking for the black copy clears the desktop once more instead of setting a picture, so the
    // history must not end with the saved path.
    EXPECT_EQ(fake->wallpaper->clears, clears + 1);
    EXPECT_NE(fake->wallpaper->history.last(), original());

    // Any other picture is set as it is.
    EXPECT_EQ(setOn(manager, users), true);
    EXPECT_EQ(fake->wallpaper->history.last(), users);
}

// Xfce with a picture of the user's on each monitor: the calendar goes on both, and off
// puts back each monitor's own, through the desktop backend over a fake xfconf.
TEST_F(DesktopWallpaperTest, TurningTheCalendarOffPutsBackEachMonitorsOwnPicture)
{
    // Makes the desktop backend take its Xfce branch, which reads and writes its settings through
    // the xfconf command.
    const testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", "XFCE");
    const QString main = m_dirs.root() + QStringLiteral("/Pictures/main.png");
    const QString second = m_dirs.root() + QStringLiteral("/Pictures/second.png");
    writeBytes(main, pictureBytes(16, 9, Qt::blue, "PNG"));
    writeBytes(second, pictureBytes(16, 9, Qt::green, "PNG"));
    const QString a = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image");
    const QString b = QStringLiteral("/backdrop/screen0/monitorVirtual1/workspace0/last-image");
    const QString style = QStringLiteral("/backdrop/screen0/monitorVirtual1/workspace0/image-style");
    // The second monitor's image style is in the map too, so the final comparison also covers its
    // value of 5.
    QMap<QString, QString> xfconf{{a, main}, {b, second}, {style, QStringLiteral("5")}};
    // Plays the xfconf command on the map above: -l lists all properties with their values, -s
    // writes one, -r removes one, and otherwise the value is printed. An unknown property gives
    // exit code 1. The map is captured by reference, so the test sees each write.
    fake->processes->respond = [&xfconf](const platform::fake::FakeProcessLauncher::Call& c) {
        platform::ProcessResult r;
        r.started = true;
        r.exitCode = 0;
        // The property name is at index 3 and, for a write, the new value at index 5. QList::value
        // gives an empty string if a call has fewer arguments.
        const QString prop = c.arguments.value(3);
        if (c.arguments.contains(QStringLiteral("-l")))
            for (auto it = xfconf.cbegin(); it != xfconf.cend(); ++it)
                r.standardOutput += (it.key() + QStringLiteral("  ") + it.value() + u'\n').toUtf8();
        else if (!xfconf.contains(prop))
            r.exitCode = 1;
        else if (c.arguments.contains(QStringLiteral("-s")))
            xfconf[prop] = c.arguments.value(5);
        else if (c.arguments.contains(QStringLiteral("-r")))
            xfconf.remove(prop);
        else
            r.standardOutput = xfconf.value(prop).toUtf8() + '\n';
        return r;
    };
    // Replaces the fake wallpaper by the real desktop backend. The connection name was never
    // connected, so no D-Bus service can answer and the work has to go through the process
    // launcher.
    fake->platform.setWallpaper(
        std::make_unique<platform::desktop::DesktopWallpaper>(fake->platform, QDBusConnection(QStringLiteral("xfce-no-bus"))));
    setCurrent(main); // as the watch reads the main monitor

    ASSERT_TRUE(manager.ensureNonQuvioWallpaper());
    const auto composed = compose(std::nullopt);
    ASSERT_TRUE(composed);
    EXPECT_EQ(xfconf.value(a), *composed);
    EXPECT_EQ(xfconf.value(b), *composed);

    EXPECT_EQ(setOn(manager, manager.getOriginalWallpaperPath()), true);
    // Comparing the whole map shows that both paths are back and that no extra property was left
    // behind.
    EXPECT_EQ(xfconf, (QMap<QString, QString>{{a, main}, {b, second}, {style, QStringLiteral("5")}}));
    EXPECT_EQ(manager.getCurrentWallpaperPath(), main);
}

// A desktop that does not take the calendar: the user is told, and the feature goes off
// instead of promising a calendar at every start.
TEST_F(DesktopWallpaperTest, ADesktopThatRefusesTheCalendarSaysSoAndSwitchesItOff)
{
    int posted = 0;
    const int id = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strAutoStartWallpaper,
                                                                  [&](const QVariant&) { ++posted; });
    fake->wallpaper->refuse = true;
    EXPECT_FALSE(compose(std::nullopt));
    // The observer refers to a local counter, so it is removed before the test ends.
    corekit::NotifyCenter::instance().removeCallback(id);
    EXPECT_EQ(errors, QStringList{QString::fromUtf8(WallpaperGenerator::kRefusedText)});
    // The progress toast comes before the desktop refuses, so it appears once even though the
    // update fails; the refusal goes to the error list.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("正在更新壁纸...")});
    EXPECT_EQ(corekit::LocalStorageUtil::getBool(QStringLiteral("enableDesktopWallpaper")), false);
    EXPECT_EQ(posted, 1);
    // The busy flag has to be cleared after a refusal too, or later requests would be turned away
    // as busy.
    EXPECT_FALSE(generator->isSettingWallpaper);
}

TEST_F(DesktopWallpaperTest, RestoreWithoutDefaultPictureClearsTheDesktop)
{
    writeBytes(original(), "x");
    manager.restoreSystemDefaultWallpaper();
    // The web folder holds no default picture yet, so the desktop is cleared instead, and the
    // saved copy is deleted as well.
    EXPECT_EQ(fake->wallpaper->clears, 1);
    EXPECT_FALSE(QFileInfo::exists(original()));

    const QString def = m_dirs.root() + QStringLiteral("/web/img19.png");
    writeBytes(def, pictureBytes(8, 8, Qt::red, "PNG"));
    manager.restoreSystemDefaultWallpaper();
    EXPECT_EQ(fake->wallpaper->history.last(), def);
}

TEST_F(DesktopWallpaperTest, Windows7VersionTexts)
{
    EXPECT_TRUE(PlatformUtils::isWindows7VersionText(QStringLiteral("Windows 7 Service Pack 1 6.1.7601")));
    EXPECT_FALSE(PlatformUtils::isWindows7VersionText(QStringLiteral("Windows 8.1 6.3.9600")));
    // A path with a drive just has its slashes turned; a relative one is first joined to the base
    // folder.
    EXPECT_EQ(Win7Wallpaper::_normalizePathForWin7(QStringLiteral("D:/壁纸/a.jpg"), QStringLiteral("C:/w")),
              QStringLiteral("D:\\壁纸\\a.jpg"));
    EXPECT_EQ(Win7Wallpaper::_normalizePathForWin7(QStringLiteral("a/b.jpg"), QStringLiteral("C:/w")),
              QStringLiteral("C:\\w\\a\\b.jpg"));

    struct Row { const char* name; QString file; QString ending; };
    // In a name without a dot the whole name is taken as the ending, so "picture" gives a copy
    // ending in ".picture".
    const Row rows[] = {
        {"extension kept", QStringLiteral("/壁纸/a.jpg"), QStringLiteral(".jpg")},
        {"no dot", QStringLiteral("/壁纸/picture"), QStringLiteral(".picture")},
    };
    for (const Row& r : rows) {
        writeBytes(m_dirs.root() + r.file, "x");
        // The source folder has Chinese characters in its name, so the copy has to go to another
        // folder and not just get a new file name.
        const auto copy = Win7Wallpaper::_copyToEnglishPath(m_dirs.root() + r.file);
        ASSERT_TRUE(copy) << r.name;
        EXPECT_TRUE(QFileInfo(*copy).fileName().startsWith(QStringLiteral("wallpaper_temp_"))) << r.name;
        EXPECT_TRUE(copy->endsWith(r.ending)) << r.name;
        EXPECT_FALSE(Win7Wallpaper::hasChineseCharacter(*copy)) << r.name;
    }
}

// ---- the generator ----

TEST_F(DesktopWallpaperTest, FeatureOffGivesNoneWithOneLineAndNoToast)
{
    corekit::LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), false);
    const QString before = corekit::LogUtils::pendingText();
    EXPECT_FALSE(compose(std::nullopt));
    // The request asked for messages, but the setting is checked before the toast, so none
    // appears.
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(loggedSince(before).count(QStringLiteral("未开启桌面壁纸，忽略设置壁纸")), 1);
    EXPECT_TRUE(fake->wallpaper->history.isEmpty());
}

TEST_F(DesktopWallpaperTest, BusyGivesNoneAtOnceAndToastsOnlyWhenAsked)
{
    // Set by hand to act as a composition already under way. The answer must then come before the
    // call returns, which is why nothing is waited for.
    generator->isSettingWallpaper = true;
    for (bool showMsg : {false, true}) {
        bool answered = false;
        generator->setWallpaper(std::nullopt, showMsg, nullptr, [&](std::optional<QString> p) {
            answered = true;
            EXPECT_FALSE(p);
        });
        EXPECT_TRUE(answered);
    }
    // Two requests were turned away, and only the second had asked for messages.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("正在更新壁纸...")});
}

TEST_F(DesktopWallpaperTest, WeekStartsOnMondayByCalendarDate)
{
    struct Row { const char* name; QDateTime now; QDate monday; };
    // Has to come before the table, whose times are made in local time.
    const testkit::ScopedTimeZone zone("America/New_York");
    const Row rows[] = {
        {"sunday", QDateTime(QDate(2025, 3, 9), QTime(12, 0)), QDate(2025, 3, 3)},
        {"monday", QDateTime(QDate(2025, 3, 3), QTime(0, 0)), QDate(2025, 3, 3)},
        {"clock change", QDateTime(QDate(2025, 11, 2), QTime(23, 30)), QDate(2025, 10, 27)},
    };
    for (const Row& r : rows) {
        // Sunday closes the week, so 9 March belongs to Monday the 3rd. On 2 November the clock
        // gains an hour: counting back 6 × 24 hours from 23:30 would reach 00:30 on the 28th, not
        // the 27th.
        const QList<QDateTime> week = WallpaperGenerator::weekDays(r.now);
        ASSERT_EQ(week.size(), 7) << r.name;
        EXPECT_EQ(week.first().date(), r.monday) << r.name;
        EXPECT_EQ(week.last().date(), r.monday.addDays(6)) << r.name;
        EXPECT_EQ(WallpaperStyleDownloadMag::weekTag(r.now), r.monday.toString(QStringLiteral("yyyy-MM-dd"))) << r.name;
    }
}

TEST_F(DesktopWallpaperTest, MissingBackgroundFallsToSavedPictureThenBlack)
{
    const QString none = m_dirs.root() + QStringLiteral("/gone.png");
    // Neither the given file nor a saved picture exists, so a black picture is made under the
    // saved name and its path is returned.
    EXPECT_EQ(generator->_getBackgroundImage(none), original());
    const QImage black(original());
    EXPECT_EQ(black.size(), QSize(320, 180));

    writeBytes(original(), pictureBytes(32, 18, Qt::cyan, "PNG"));
    EXPECT_EQ(generator->_getBackgroundImage(none), original());
    // A size of 32 × 18 shows that the existing saved picture was used and not replaced by a black
    // one of 320 × 180.
    EXPECT_EQ(QImage(original()).size(), QSize(32, 18));
}

TEST_F(DesktopWallpaperTest, FourByThreeIsStretchedToTheScreenAndMarked)
{
    // Replaces the small screen of SetUp. The 800 × 600 background is 4:3 and the screen 16:9, so
    // filling it takes a stretch.
    ScreenInfo::screenPhysicalWidth = 1920;
    ScreenInfo::screenPhysicalHeight = 1080;
    installFixtureWeek(QStringLiteral("week_normal.json"));
    const QString bg = m_dirs.root() + QStringLiteral("/bg.jpg");
    writeBytes(bg, pictureBytes(800, 600, QColor(120, 60, 30), "JPEG"));
    const auto path = compose(bg);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, wallpapers() + QStringLiteral("/quvio_wallpaper.png"));
    QImageReader reader(*path);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    EXPECT_EQ(image.size(), QSize(1920, 1080));
    EXPECT_TRUE(platform::SimpleWatermark::imageCarriesMark(image));
    EXPECT_EQ(fake->wallpaper->history, QStringList{*path});
    EXPECT_FALSE(generator->isSettingWallpaper);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("正在更新壁纸...")});
    testkit::saveSnapshot(image, QStringLiteral("wallpaper_desktop_1920"));

    // The same background again, now for Windows 7, where the result has to be a real JPEG under a
    // .jpg name.
    Win7Wallpaper::setWindows7ForTests(true);
    const auto jpg = compose(bg, false);
    ASSERT_TRUE(jpg);
    EXPECT_TRUE(jpg->endsWith(QStringLiteral("/quvio_wallpaper.jpg")));
    EXPECT_EQ(QImageReader(*jpg).format(), QByteArray("jpeg"));
}

// The blurs made off the UI thread are cut where the painters would have blurred.
TEST_F(DesktopWallpaperTest, FrostedCompositionMatchesTheDrawingOnOneThread)
{
    ScreenInfo::screenPhysicalWidth = 1280;
    ScreenInfo::screenPhysicalHeight = 720;
    corekit::LocalStorageUtil::setData(QStringLiteral("enableGlassBackground"), true);
    installFixtureWeek(QStringLiteral("week_normal.json"));
    // The gradient gives each place its own colour and the white strip adds sharp edges, so a blur
    // cut from the wrong place would change many pixels.
    QImage bg(640, 480, QImage::Format_RGB32);
    {
        QPainter p(&bg);
        QLinearGradient g(0, 0, 640, 480);
        g.setColorAt(0, QColor(200, 40, 40));
        g.setColorAt(1, QColor(30, 60, 220));
        p.fillRect(bg.rect(), g);
        p.fillRect(QRect(300, 0, 40, 480), Qt::white);
    }
    const QString file = m_dirs.root() + QStringLiteral("/bg.png");
    ASSERT_TRUE(bg.save(file));
    const auto path = compose(file, false);
    ASSERT_TRUE(path);
    const QImage generated = QImage(*path).convertToFormat(QImage::Format_ARGB32);
    testkit::saveSnapshot(generated, QStringLiteral("wallpaper_desktop_frosted_1280"));

    wallpapertest::Composition c;
    // Draws the same week over the same background directly on this thread, as the reference for
    // the generator's picture.
    wallpapertest::compose(c, layout, QImage(file), 1280, 720, wallpapertest::fixtureWeek());
    const QImage direct = c.canvas->finish().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(generated.size(), direct.size());
    int off = 0;
    // The bottom row is left out because the generator writes its mark there and the direct
    // drawing does not.
    for (int y = 0; y < direct.height() - 1; ++y)
        for (int x = 0; x < direct.width(); ++x) {
            const QRgb a = generated.pixel(x, y);
            const QRgb b = direct.pixel(x, y);
            // A difference of up to 3 per channel is put down to rounding; a pixel counts once if
            // one or more channels differ by more.
            if (std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3 || std::abs(qBlue(a) - qBlue(b)) > 3)
                ++off;
        }
    // For 1280 × 720 the bound is 921600 / 1000 = 921 in whole numbers, about one pixel in a
    // thousand.
    EXPECT_LT(off, direct.width() * direct.height() / 1000) << off << " pixels differ";
}

TEST_F(DesktopWallpaperTest, UndecodableBackgroundEndsBusyWithNone)
{
    const QString bad = m_dirs.root() + QStringLiteral("/bad.png");
    writeBytes(bad, "not a picture");
    const QString before = corekit::LogUtils::pendingText();
    EXPECT_FALSE(compose(bad));
    // The failure path has to release the busy flag, or the composition at the end of this test
    // would be refused.
    EXPECT_FALSE(generator->isSettingWallpaper);
    EXPECT_TRUE(loggedSince(before).contains(QStringLiteral("setWallpaper error: ")));
    EXPECT_TRUE(fake->wallpaper->history.isEmpty());
    // and the next one runs
    EXPECT_TRUE(compose(std::nullopt));
}

TEST_F(DesktopWallpaperTest, SwitchedOffDuringCompositionSetsNothing)
{
    bool finished = false;
    // Starts with a value, so the empty result at the end shows that the callback really passed
    // none.
    std::optional<QString> result = QStringLiteral("unset");
    generator->setWallpaper(std::nullopt, false, nullptr, [&](std::optional<QString> p) {
        finished = true;
        result = p;
    });
    // The switch is turned off after the request was accepted but before the event loop runs
    // again. The generator therefore has to check it once more before it sets the finished
    // picture.
    corekit::LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
    EXPECT_FALSE(result);
    EXPECT_TRUE(fake->wallpaper->history.isEmpty());
    EXPECT_FALSE(generator->isSettingWallpaper);
}

// ---- the listener ----

class ListenerTest : public DesktopWallpaperTest {
protected:
    void SetUp() override
    {
        DesktopWallpaperTest::SetUp();
        listener.emplace(*generator, manager, *styles);
        // Takes the plugin's end of the channel, so that the test plays the native side that
        // reports wallpaper changes.
        const platform::EventChannel channel(fake->platform.channels().pluginEnd(), QString::fromLatin1(WallListenMag::kChannel));
        platform::EventChannel::StreamHandler h;
        h.onListen = [this](const QVariant&, const platform::EventSink& s) -> std::optional<platform::MethodResult> {
            sink.emplace(s);
            return std::nullopt;
        };
        h.onCancel = [](const QVariant&) {};
        // The handler is installed before listening starts, so that the listen call finds it and
        // hands over the sink. SetUp then waits for the sink, without which no event can be sent.
        channel.setStreamHandler(h);
        listener->startListenWallpaperChanges();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sink.has_value(); }, 5000));
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it is taken off the channel before the sink and
        // the rest are destroyed.
        platform::EventChannel(fake->platform.channels().pluginEnd(), QString::fromLatin1(WallListenMag::kChannel))
            .setStreamHandler({});
        sink.reset();
        DesktopWallpaperTest::TearDown();
    }
    // Builds an event in the shape the listener reads: a type name and a list with path, type and
    // colour for each monitor. The colour is left empty here.
    static QVariantMap event(const QList<QPair<QString, QString>>& monitors)
    {
        QVariantList list;
        for (const auto& [path, type] : monitors)
            list << QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("type"), type}, {QStringLiteral("color"), QString()}};
        return {{QStringLiteral("eventType"), QStringLiteral("wallpaperChanged")}, {QStringLiteral("monitors"), list}};
    }
    // Sends and waits until the handling is over; the number of pictures set.
    int send(const QVariantMap& e)
    {
        const int before = int(fake->wallpaper->history.size());
        sink->success(e);
        // Gives the event time to be delivered. Without it the next wait could see an idle
        // listener and end before the handling had begun.
        QTest::qWait(20);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !listener->isProcessing(); }, 20000));
        return int(fake->wallpaper->history.size()) - before;
    }
    QString userPicture(const QString& name, QColor c)
    {
        const QString p = m_dirs.root() + QStringLiteral("/user/") + name;
        writeBytes(p, pictureBytes(160, 90, c, "PNG"));
        return p;
    }
    std::optional<platform::EventSink> sink;
};

TEST_F(ListenerTest, UserPictureIsSavedAndComposedOver)
{
    const QString pic = userPicture(QStringLiteral("a.png"), Qt::darkBlue);
    setCurrent(pic);
    EXPECT_EQ(send(event({{pic, QStringLiteral("picture")}})), 1);
    // The user's picture is saved byte for byte before the calendar replaces it on the desktop, so
    // it can be put back later.
    EXPECT_EQ(readBytes(original()), readBytes(pic));
    EXPECT_TRUE(manager.checkIfQuvioWallpaper(fake->wallpaper->currentWallpaper()));
}

TEST_F(ListenerTest, IgnoredEvents)
{
    const QString pic = userPicture(QStringLiteral("a.png"), Qt::darkBlue);
    corekit::LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), false);
    EXPECT_EQ(send(event({{pic, QStringLiteral("picture")}})), 0);
    corekit::LocalStorageUtil::setData(QStringLiteral("enableDesktopWallpaper"), true);

    const auto own = compose(std::nullopt, false);
    ASSERT_TRUE(own);
    // The desktop also reports the pictures we set. Without the mark check each composition would
    // set off another one.
    EXPECT_EQ(send(event({{*own, QStringLiteral("picture")}})), 0) << "marked";

    setCurrent(pic);
    EXPECT_EQ(send(event({{pic, QStringLiteral("picture")}})), 1);
    // The listener remembers the last path it handled, so a repeated report of the same picture
    // sets nothing.
    EXPECT_EQ(send(event({{pic, QStringLiteral("picture")}})), 0) << "same path";
}

TEST_F(ListenerTest, TypesAndMonitors)
{
    const QString a = userPicture(QStringLiteral("a.png"), Qt::darkBlue);
    const QString b = userPicture(QStringLiteral("b.png"), Qt::darkRed);
    const QString c = userPicture(QStringLiteral("c.png"), Qt::darkGreen);
    setCurrent(a);
    EXPECT_EQ(send(event({{a, QStringLiteral("slideshow")}, {b, QStringLiteral("picture")}})), 1);
    // Of several monitors, the first one in the list decides. A slideshow picture is handled like
    // a chosen one.
    EXPECT_EQ(listener->lastPath(), a);
    setCurrent(c);
    EXPECT_EQ(send(event({{c, QStringLiteral("spotlight")}})), 1);
    EXPECT_EQ(readBytes(original()), readBytes(c));

    // A solid colour: the best picture the desktop still has (its cached copy), then a
    // composition over it.
    setCurrent(QString());
    writeBytes(m_dirs.root() + QStringLiteral("/themes/CachedFiles/Transcoded_001.jpg"),
               pictureBytes(48, 27, Qt::darkYellow, "JPEG"));
    EXPECT_EQ(send(event({{QString(), QStringLiteral("solid_color")}})), 1);
    // The size of 48 × 27 belongs to the cached copy, which shows that it replaced the picture
    // saved for the spotlight event.
    EXPECT_EQ(QImage(original()).size(), QSize(48, 27));
}

TEST_F(ListenerTest, SolidColourWithNothingSavedComposesNothing)
{
    // No path is current and none is reported. The count of 0 shows that the listener leaves the
    // solid colour alone instead of drawing over a black picture.
    setCurrent(QString());
    // Nothing in "original", no cached copy, no default picture.
    EXPECT_EQ(send(event({{QString(), QStringLiteral("solid_color")}})), 0);
}

TEST_F(ListenerTest, SecondQuickEventIsDropped)
{
    const QString a = userPicture(QStringLiteral("a.png"), Qt::darkBlue);
    const QString b = userPicture(QStringLiteral("b.png"), Qt::darkRed);
    setCurrent(a);
    sink->success(event({{a, QStringLiteral("picture")}}));
    // Waits until the first event is being handled, so the second one is sure to arrive in the
    // middle of that work.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener->isProcessing(); }, 5000));
    sink->success(event({{b, QStringLiteral("picture")}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener->isProcessing(); }, 20000));
    // A second event that had been queued instead of dropped would start now and show up in the
    // history or in the last path.
    QTest::qWait(50);
    EXPECT_EQ(fake->wallpaper->history.size(), 1);
    EXPECT_EQ(listener->lastPath(), a);
}

TEST_F(ListenerTest, SelectedStyleStillDrawsAfterAUserPicture)
{
    // The style is found by its id as the file name, so ws_x belongs to ws_x.jpg in the style
    // folder.
    const QString style = wallpapers() + QStringLiteral("/style_backgrounds/ws_x.jpg");
    writeBytes(style, pictureBytes(160, 90, QColor(250, 20, 20), "JPEG"));
    styles->setSelectedStyleId(QStringLiteral("ws_x"));
    const QString pic = userPicture(QStringLiteral("a.png"), QColor(20, 20, 250));
    setCurrent(pic);
    // The user's picture is still taken in, but the selected style stays the background of the
    // composition.
    EXPECT_EQ(send(event({{pic, QStringLiteral("picture")}})), 1);
    EXPECT_TRUE(QFileInfo::exists(style));
    const QImage shown(fake->wallpaper->currentWallpaper());
    // Outside the panel (top-left corner) the style's red shows, not the user's blue.
    const QColor corner = shown.pixelColor(4, 4);
    // The style's colour is 250, 20, 20. The wide bounds leave room for JPEG loss and still tell
    // it from the user's 20, 20, 250.
    EXPECT_GT(corner.red(), 180);
    EXPECT_LT(corner.blue(), 80);
}

TEST_F(ListenerTest, SavedFileItselfStaysAndIsComposedOver)
{
    const QByteArray mine = pictureBytes(160, 90, Qt::darkCyan, "PNG");
    writeBytes(original(), mine);
    setCurrent(original());
    // Here the reported picture is the saved copy itself. It must not be copied onto itself, yet
    // the calendar is still drawn over it.
    EXPECT_EQ(send(event({{original(), QStringLiteral("picture")}})), 1);
    EXPECT_EQ(readBytes(original()), mine);
}

} // namespace
