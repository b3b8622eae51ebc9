/*
 * Checks how image bytes are counted, kept, cleaned, downloaded and saved, both in memory and on
 * disk. The ImageCache fixture gives each test its own folders, a fixed clock, and hooks that
 * collect console lines and toasts in lists the tests read back. Those hooks, the clock, the
 * storage and the memory cache are shared by the process, so SetUp installs what a test needs and
 * TearDown takes the hooks away before the fixture they point to is gone. Download tests fetch
 * from a SimServer started in the test and wait for the callback or the toast before checking
 * files.
 */
#include "uikit/imagecacheutil.h"
#include "corekit/netconsole.h"
#include "corekit/apppaths.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/toastsink.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTest>

using app::ImageCacheUtil;
using app::ImageSaveUtil;

namespace {

// The name becomes part of the test name, so it may hold only letters, digits and underscores. The
// size is a double, which holds the powers of two in the table exactly.
struct BytesCase { const char* name; double bytes; const char* text; };
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }
class FormatBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(FormatBytes, StopsAtTerabytes)
{
    EXPECT_EQ(ImageCacheUtil::formatBytes(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// The unit is settled before rounding: 1048575 / 1024 is 1023.999, still under 1024, so it stays
// in KB and prints as 1024.00. Terabytes are the last unit, so 2^50 bytes give 1024.00 TB and 2^60
// give 1048576.00 TB. Zero is the one value printed without decimals.
INSTANTIATE_TEST_SUITE_P(Table, FormatBytes, ::testing::Values(
    BytesCase{"zero", 0, "0 B"}, BytesCase{"one_byte", 1, "1.00 B"}, BytesCase{"below_a_kilobyte", 1023, "1023.00 B"},
    BytesCase{"one_kilobyte", 1024, "1.00 KB"}, BytesCase{"below_a_megabyte", 1048575, "1024.00 KB"},
    BytesCase{"one_megabyte", 1048576, "1.00 MB"}, BytesCase{"eighty_megabytes", 83886080, "80.00 MB"},
    BytesCase{"one_terabyte", 1099511627776.0, "1.00 TB"}, BytesCase{"a_petabyte_in_terabytes", 1125899906842624.0, "1024.00 TB"},
    BytesCase{"an_exabyte_in_terabytes", 1152921504606846976.0, "1048576.00 TB"}),
    [](const auto& info) { return std::string(info.param.name); });

// Returns void because ASSERT_TRUE needs that. A failed open is recorded and leaves this helper
// only; the calling test goes on.
void writeFile(const QString& path, qsizetype size)
{
    // Creates missing parent folders, which a path such as /sub/b relies on.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is closed when f goes out of scope, so its full size is on disk once the helper
    // returns.
    f.write(QByteArray(size, 'x'));
}

class ImageCache : public ::testing::Test {
protected:
    // m_dirs is a member, so the test folders exist before this runs and last until after
    // TearDown.
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        // This hook and the toast one capture the fixture itself, and so must not outlive it;
        // TearDown replaces both with empty ones.
        corekit::NetConsole::setHook([this](const QString& l) { m_console << l; });
        corekit::ToastSink::install([this](corekit::ToastKind, const QString& t) { m_toasts << t; });
        // With time standing still, stored times can be compared for equality, and the suggested
        // file name in the save test is known in advance.
        corekit::Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    }
    void TearDown() override
    {
        corekit::NetConsole::setHook({});
        corekit::ToastSink::install({});
        corekit::Clock::setSource({});
        ImageSaveUtil::setPathChooser({});
        corekit::LocalStorageUtil::init(m_dirs.supportDir() + QStringLiteral("/gone"));
    }
    // Gives the same value throughout a test, because the clock is fixed.
    qint64 now() const { return corekit::Clock::nowMs(); }

    testkit::ScopedTestDirs m_dirs;
    QStringList m_console;
    QStringList m_toasts;
};

TEST_F(ImageCache, DecodedImagesAreHeldToTwoHundredAndToTheByteLimit)
{
    using app::ImageMemoryCache;
    // Sets the two limits checked below; 83886080 is 80 * 1024 * 1024. The cache is shared by the
    // process, so it is then emptied of whatever earlier tests left.
    ImageCacheUtil::configureImageCache();
    ImageMemoryCache::clear();
    EXPECT_EQ(ImageMemoryCache::maxCount(), 200);
    EXPECT_EQ(ImageMemoryCache::maxBytes(), 83886080);
    // At 4x4 pixels, 200 of these stay far below the byte limit, so only the count limit can push
    // one out.
    QPixmap small(4, 4);
    small.fill(Qt::red);
    for (int i = 0; i < 200; ++i)
        ImageMemoryCache::insert(QStringLiteral("k%1").arg(i), small);
    EXPECT_EQ(ImageMemoryCache::count(), 200);
    // Looking an image up counts as using it. k0 was the oldest, but after this find k1 and k2
    // are, so the next two inserts drop those and keep k0.
    EXPECT_TRUE(ImageMemoryCache::find(QStringLiteral("k0"), nullptr)); // now the most recent
    ImageMemoryCache::insert(QStringLiteral("k200"), small);
    ImageMemoryCache::insert(QStringLiteral("k201"), small);
    EXPECT_EQ(ImageMemoryCache::count(), 200);
    EXPECT_TRUE(ImageMemoryCache::find(QStringLiteral("k0"), nullptr)) << "a used image stays";
    EXPECT_FALSE(ImageMemoryCache::find(QStringLiteral("k1"), nullptr)) << "the least recently used goes first";
    EXPECT_FALSE(ImageMemoryCache::find(QStringLiteral("k2"), nullptr));
    EXPECT_TRUE(ImageMemoryCache::find(QStringLiteral("k201"), nullptr));

    // 16 MiB each: five fit under 80 MiB, the sixth pushes the oldest out.
    ImageMemoryCache::clear();
    QPixmap big(2048, 2048);
    // The sums below need 4 bytes a pixel: 2048 * 2048 * 4 = 16777216 bytes for each image.
    ASSERT_EQ(big.depth(), 32);
    for (int i = 0; i < 6; ++i)
        ImageMemoryCache::insert(QStringLiteral("big%1").arg(i), big);
    // Five images take exactly 83886080 bytes, so reaching the limit is allowed and only passing
    // it drops an image. Here the byte limit acts long before the count of 200.
    EXPECT_EQ(ImageMemoryCache::count(), 5);
    EXPECT_LE(ImageMemoryCache::bytes(), 83886080);
    EXPECT_FALSE(ImageMemoryCache::find(QStringLiteral("big0"), nullptr));

    ImageCacheUtil::clearCacheManually();
    EXPECT_EQ(ImageMemoryCache::count(), 0) << "the manual clean empties memory too";
}

TEST_F(ImageCache, CacheLivesInTheAppOwnedFolderAndOnlyThatIsMeasuredAndCleared)
{
    // The slash at the end matters: without it, a sibling folder whose name merely begins the same
    // would pass too.
    EXPECT_TRUE(ImageCacheUtil::diskCacheDir().startsWith(corekit::AppPaths::cacheDir() + QLatin1Char('/')));
    // 1000 bytes here and 24 in a subfolder make 1024, which shows that the measuring goes into
    // subfolders.
    writeFile(ImageCacheUtil::diskCacheDir() + QStringLiteral("/a"), 1000);
    writeFile(ImageCacheUtil::diskCacheDir() + QStringLiteral("/sub/b"), 24);
    // Folders of the same names shared with other programs stay untouched.
    const QString shared = m_dirs.cacheDir() + QStringLiteral("/image_cache/other.bin");
    const QString sharedTmp = m_dirs.cacheDir() + QStringLiteral("/cache/other.bin");
    writeFile(shared, 5000);
    writeFile(sharedTmp, 5000);

    // Had the two shared files been counted, this would be 11024.
    EXPECT_EQ(ImageCacheUtil::getTotalCacheSize(), 1024);
    EXPECT_EQ(ImageCacheUtil::getFormattedCacheSize(), QStringLiteral("1.00 KB"));
    ImageCacheUtil::clearCacheManually();
    EXPECT_EQ(ImageCacheUtil::getTotalCacheSize(), 0);
    EXPECT_TRUE(QFile::exists(shared));
    EXPECT_TRUE(QFile::exists(sharedTmp));
    // A manual clean also stores its time, under the same key the daily clean reads.
    EXPECT_EQ(corekit::LocalStorageUtil::getInt(QStringLiteral("lastCleanTime")), now());
    EXPECT_TRUE(m_console.contains(QStringLiteral("手动清理完成")));
}

TEST_F(ImageCache, DailyCleanRunsOnlyAfterAWholeDay)
{
    const QString file = ImageCacheUtil::diskCacheDir() + QStringLiteral("/img");
    writeFile(file, 10);
    // With no time stored there is nothing to measure a day from, so the first call only writes
    // one.
    ImageCacheUtil::autoCleanCacheIfNeeded(); // first start: remember, clean nothing
    EXPECT_EQ(corekit::LocalStorageUtil::getInt(QStringLiteral("lastCleanTime")), now());
    EXPECT_TRUE(QFile::exists(file));

    const qint64 hour = 3600 * 1000;
    corekit::LocalStorageUtil::setData(QStringLiteral("lastCleanTime"), now() - 23 * hour);
    ImageCacheUtil::autoCleanCacheIfNeeded();
    EXPECT_TRUE(QFile::exists(file));
    // A skipped clean must leave the stored time alone; if each start moved it forward, a whole
    // day might never pass.
    EXPECT_EQ(corekit::LocalStorageUtil::getInt(QStringLiteral("lastCleanTime")), now() - 23 * hour);

    // A stored time ahead of the clock gives a negative age, here -5 hours, which is less than a
    // day, so nothing is deleted.
    corekit::LocalStorageUtil::setData(QStringLiteral("lastCleanTime"), now() + 5 * hour); // in the future
    ImageCacheUtil::autoCleanCacheIfNeeded();
    EXPECT_TRUE(QFile::exists(file));

    // Exactly 24 hours is already enough; the fixed clock lets the test hit that edge to the
    // millisecond.
    corekit::LocalStorageUtil::setData(QStringLiteral("lastCleanTime"), now() - 24 * hour);
    ImageCacheUtil::autoCleanCacheIfNeeded();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(corekit::LocalStorageUtil::getInt(QStringLiteral("lastCleanTime")), now());
    EXPECT_TRUE(m_console.contains(QStringLiteral(" 缓存已自动清理，距离上次清理超过一天")));
}

TEST_F(ImageCache, DownloadsOnceAndNamesFilesByTheWholeAddress)
{
    sim::SimServer s;
    ASSERT_TRUE(s.start());
    // Both files are called pic.png, so names taken from the last part of the address alone would
    // collide.
    s.addFile(QStringLiteral("a/pic.png"), "AAA");
    s.addFile(QStringLiteral("b/pic.png"), "BBB");
    // Turns the callback into a plain return value. The optional tells an answer that has not come
    // yet from an empty path, which is how a failed download is reported.
    auto download = [](const QString& url) {
        std::optional<QString> file;
        QObject ctx;
        ImageCacheUtil::downloadImage(url, &ctx, [&](const QString& f) { file = f; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return file.has_value(); }, 10000));
        return file.value_or(QString());
    };
    const QString a = download(s.httpBase() + QStringLiteral("/files/a/pic.png"));
    const QString b = download(s.httpBase() + QStringLiteral("/files/b/pic.png"));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_NE(a, b);
    EXPECT_TRUE(a.startsWith(ImageCacheUtil::diskCacheDir()));
    EXPECT_TRUE(a.endsWith(QStringLiteral(".png")));
    QFile fa(a);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), "AAA");
    s.addFile(QStringLiteral("a/pic.png"), "CHANGED");
    EXPECT_EQ(download(s.httpBase() + QStringLiteral("/files/a/pic.png")), a); // served from the cache
    EXPECT_EQ(download(s.httpBase() + QStringLiteral("/files/missing.png")), QString());
    EXPECT_TRUE(m_console.last().startsWith(QStringLiteral("图片下载失败: ")));
}

TEST_F(ImageCache, SaveFromUrlStripsMiniAndReportsFailures)
{
    sim::SimServer s;
    ASSERT_TRUE(s.start());
    s.addFile(QStringLiteral("big.png"), "BIGIMAGE");
    const QString target = m_dirs.home() + QStringLiteral("/saved.png");
    QString suggested;
    // Takes the place of the save dialog: it records the name offered and answers with a fixed
    // target.
    ImageSaveUtil::setPathChooser([&](const QString& title, const QString& name, const QString&) {
        EXPECT_EQ(title, QStringLiteral("保存图片"));
        suggested = name;
        return target;
    });
    // The server has only big.png, so getting its bytes shows that the /mini ending was removed
    // before the request.
    ImageSaveUtil::saveFromUrl(s.httpBase() + QStringLiteral("/files/big.png/mini"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_toasts.isEmpty(); }, 10000));
    EXPECT_EQ(m_toasts.last(), QStringLiteral("图片已保存: ") + target);
    // Built from the fixed clock, 2 March 2026 at 10:00:00, with the extension of the picture's
    // address.
    EXPECT_EQ(suggested, QStringLiteral("img_20260302_100000.png"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "BIGIMAGE");

    // The wait below ends as soon as the list is not empty, so an old toast left in it would end
    // the wait at once.
    m_toasts.clear();
    ImageSaveUtil::saveFromUrl(s.httpBase() + QStringLiteral("/files/none.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_toasts.isEmpty(); }, 10000));
    EXPECT_TRUE(m_toasts.last().startsWith(QStringLiteral("保存失败: ")));
    EXPECT_TRUE(m_toasts.last().contains(QStringLiteral("下载失败，状态码: 404")));

    m_toasts.clear();
    // An empty path from the chooser means the user cancelled.
    ImageSaveUtil::setPathChooser([](const QString&, const QString&, const QString&) { return QString(); });
    ImageSaveUtil::saveBytes("x"); // cancelled dialog: silent
    EXPECT_TRUE(m_toasts.isEmpty());
    EXPECT_EQ(ImageCacheUtil::getWallpapersDirectory(), m_dirs.supportDir() + QStringLiteral("/Pictures/Wallpapers"));
}

} // namespace
