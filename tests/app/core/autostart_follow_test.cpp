// The autostart entry follows the copy of the app that runs, as the URL handler does: an
// entry written by a build folder starts the installed copy once that has run.
#include "app/core/utils.h"
#include "platform/desktop/xdgautostart.h"
#include "platform/platform.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using platform::desktop::XdgAutoStart;

namespace {

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(AutoStartFollow, AnEntryThatIsOnNamesTheRunningCopyAndOffStaysOff)
{
    struct Row {
        const char* name;
        const char* writtenBy; // nullptr: no entry
        const char* exec;      // the Exec line after start-up, nullptr: still no entry
    };
    const Row rows[] = {
        {"on, written by the build folder", "/work/build/src/app/orvanta_app", "Exec=/usr/bin/orvanta_app"},
        {"on, written by this copy", "/usr/bin/orvanta_app", "Exec=/usr/bin/orvanta_app"},
        {"off", nullptr, nullptr},
    };
    testkit::ScopedTestDirs dirs;
    platform::Platform::instance().setAutoStart(std::make_unique<XdgAutoStart>());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QFile::remove(XdgAutoStart::autostartFilePath());
        if (r.writtenBy) {
            platform::setExecutablePath(QString::fromUtf8(r.writtenBy));
            ASSERT_TRUE(platform::Platform::instance().autoStart().setEnabled(true).isEmpty());
        }
        platform::setExecutablePath(QStringLiteral("/usr/bin/orvanta_app"));
        app::SettingUtils::followRunningCopyForAutoStart();
        const QString text = readAll(XdgAutoStart::autostartFilePath());
        if (!r.exec) {
            EXPECT_FALSE(QFileInfo::exists(XdgAutoStart::autostartFilePath())) << "off stays off";
            continue;
        }
        EXPECT_TRUE(text.split(QLatin1Char('\n')).contains(QString::fromUtf8(r.exec))) << text.toStdString();
    }
    QFile::remove(XdgAutoStart::autostartFilePath());
    platform::setExecutablePath({});
    platform::Platform::instance().setAutoStart(nullptr);
}
