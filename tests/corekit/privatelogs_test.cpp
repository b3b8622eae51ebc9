/*
 * Checks on disk how private the log and crash files are and what the crash log's text says about
 * the version. The logger and the crash logger write below a temporary support folder, then
 * permission bits are read back with stat(). Files must exist before their bits can be compared,
 * so lines are flushed and the crash logger is started first.
 */
#include "corekit/apppaths.h"
#include "corekit/appversion.h"
#include "corekit/crashlogger.h"
#include "corekit/logutils.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives the permission bits with the set-id and sticky bits. A failed stat() gives 07777, which
// equals neither 0700 nor 0600, so the comparison fails instead of passing by accident.
unsigned modeBits(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 07777;
    return unsigned(st.st_mode) & 07777u;
}

} // namespace

// Logs and crash reports say what the user did and saw: nobody else on the machine reads them,
// even where the umask would allow it and an earlier version left the folder open.
TEST(PrivateLogs, FoldersAreTheUsersAloneAndFilesAreCreated0600)
{
    testkit::ScopedTestDirs dirs;
    // With 022 a file created with the usual 0666 would end up 0644, readable by everyone, so 0600
    // must come from the code under test. The umask belongs to the whole process, hence the old
    // one is kept.
    const mode_t oldMask = ::umask(022);
    // The folder exists as 0755 before init(), which therefore has to tighten it and not merely
    // create it with the right mode.
    QDir().mkpath(dirs.supportDir() + QStringLiteral("/log"));
    QFile::setPermissions(dirs.supportDir() + QStringLiteral("/log"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther);

    corekit::LogUtils::init();
    corekit::LogUtils::i(QStringLiteral("一行"));
    corekit::LogUtils::flush();
    corekit::CrashLogger logger;
    ASSERT_TRUE(logger.init());
    ::umask(oldMask);

    const QString support = corekit::AppPaths::supportDir();
    const struct { QString path; unsigned mode; } cases[] = {
        {support, 0700u},
        {support + QStringLiteral("/log"), 0700u},
        {support + QStringLiteral("/crash_logs"), 0700u},
        {corekit::LogUtils::currentFilePath(), 0600u},
        {logger.currentFilePath(), 0600u},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(QFileInfo::exists(c.path)) << c.path.toStdString();
        EXPECT_EQ(modeBits(c.path), c.mode) << c.path.toStdString();
    }
}

TEST(PrivateLogs, CrashLogNamesTheAppVersionWithoutAnApplicationVersionSet)
{
    testkit::ScopedTestDirs dirs;
    corekit::CrashLogger logger;
    ASSERT_TRUE(logger.init());
    QFile f(logger.currentFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("应用版本: ") + QString::fromLatin1(corekit::kAppVersion) + QLatin1Char('\n')))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("unknown")));
}
