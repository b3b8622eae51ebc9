/*
 * Runs the built program as a child process in a private home and checks what it leaves behind.
 * SetUp puts a shell script named gsettings on the child's PATH; a test then lays out picture
 * files under the support folder, calls run(), and reads the exit code, both output streams, the
 * registry file and the script's log. expectRestored() bundles the checks for a successful
 * restore. Exit code 0 goes with a restored wallpaper, 1 with nothing found to restore, and 2 with
 * a desktop that did not take the change. Tests that loop over a table of rows clear the files
 * themselves, since one fixture serves the whole loop.
 */
#include "platform/wallpapermark.h"
#include "reverto/linuxhost.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QUrl>
#include <nlohmann/json.hpp>

#ifndef ORVANTA_REVERTO_BINARY
#define ORVANTA_REVERTO_BINARY ""
#endif

namespace {

// The built program against a private home: a gsettings stub first on PATH that logs each
// call and keeps what is set (as a desktop would, for the read-back), and no D-Bus address,
// so nothing reaches this machine's desktop.
class RevertoRun : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are built from dirs.root() in declaration order.
    testkit::ScopedTestDirs dirs;
    QString home = dirs.root() + QStringLiteral("/home");
    QString support = home + QStringLiteral("/.local/share/orvanta");
    QString registryFile = home + QStringLiteral("/.config/orvanta/registry.json");
    QString stubLog = dirs.root() + QStringLiteral("/gsettings.log");
    // Stays -1 when the program crashes, so a crash can't be mistaken for one of its own exit
    // codes.
    int exitCode = -1;
    QString out, err;
    QString desktop = QStringLiteral("GNOME"); // XDG_CURRENT_DESKTOP, "" for none

    void SetUp() override
    {
        QDir().mkpath(dirs.root() + QStringLiteral("/bin"));
        QFile stub(dirs.root() + QStringLiteral("/bin/gsettings"));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        // "set S K V" appends the line "S K=V" to the .kept file. "get S K" takes the last such
        // line and strips everything up to the first "=", so the newest value wins and a value may
        // itself contain "=". Every call, whatever its verb, is first logged with its arguments
        // joined by spaces.
        stub.write("#!/bin/sh\n"
                   "echo \"$*\" >> \"$GS_LOG\"\n"
                   "case \"$1\" in\n"
                   "  set) printf '%s %s=%s\\n' \"$2\" \"$3\" \"$4\" >> \"$GS_LOG.kept\" ;;\n"
                   "  get) grep -F \"$2 $3=\" \"$GS_LOG.kept\" 2>/dev/null | tail -n 1 | sed 's/^[^=]*=//' ;;\n"
                   "esac\n");
        stub.close();
        // Without the execute bit the lookup on PATH would pass over the stub and could reach a
        // real gsettings in /usr/bin.
        stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(support);
    }
    // Creates a four-byte file below the support folder, with its parent folders. The bytes matter
    // only to the test that compares the user's file with the saved copy.
    void file(const QString& rel)
    {
        const QString p = support + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG");
    }
    // Starts the program with an environment built from nothing, so only the variables inserted
    // here are set for it. An empty supportOverride leaves ORVANTA_SUPPORT_DIR unset, and the
    // program has to find the folder through HOME or XDG_DATA_HOME.
    void run(const QString& supportOverride = {})
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("PATH"), dirs.root() + QStringLiteral("/bin:/usr/bin:/bin"));
        env.insert(QStringLiteral("GS_LOG"), stubLog);
        if (!desktop.isEmpty())
            env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        if (!supportOverride.isEmpty())
            env.insert(QStringLiteral("ORVANTA_SUPPORT_DIR"), supportOverride);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORVANTA_REVERTO_BINARY), {});
        // A failed ASSERT returns from this helper only, not from the calling test, which then
        // goes on with the results of the previous run.
        ASSERT_TRUE(p.waitForFinished(20000));
        exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
    }
    // Gives null when the registry file is missing or does not hold a JSON object, so callers
    // check is_object() first. The ordered type keeps the keys as they stand in the file, which
    // expectRestored() relies on to check the order of writing.
    [[nodiscard]] nlohmann::ordered_json desktopValues() const
    {
        QFile f(registryFile);
        if (!f.open(QIODevice::ReadOnly))
            return nullptr;
        // The last argument turns exceptions off: malformed text yields a discarded value, which
        // is not an object and so ends up as null.
        const auto j = nlohmann::ordered_json::parse(f.readAll().toStdString(), nullptr, false);
        return j.is_object() ? j["keys"]["Control Panel\\Desktop"] : nullptr;
    }
    // One entry per logged call, oldest first. The stub creates the log on its first call, so an
    // empty list also stands for a log that does not exist.
    [[nodiscard]] QStringList stubCalls() const
    {
        QFile f(stubLog);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void expectRestored(const QString& picture)
    {
        const auto values = desktopValues();
        ASSERT_TRUE(values.is_object()) << "no registry file";
        std::vector<std::string> names;
        for (const auto& [k, v] : values.items())
            names.push_back(k);
        // Compares order as well as content: the picture's path has to come after the two style
        // values.
        EXPECT_EQ(names, (std::vector<std::string>{"WallpaperStyle", "TileWallpaper", "Wallpaper"}));
        EXPECT_EQ(values["WallpaperStyle"]["data"], "10");
        EXPECT_EQ(values["TileWallpaper"]["data"], "0");
        EXPECT_EQ(values["Wallpaper"]["data"], picture.toStdString());
        // The quotes are part of the argument, because gsettings takes a string value in GVariant
        // notation. The address is fully percent-encoded, so a space in the path would appear as
        // %20.
        EXPECT_TRUE(stubCalls().contains(QStringLiteral("set org.gnome.desktop.background picture-uri '")
                                         + QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded) + QLatin1Char('\'')))
            << stubCalls().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(stubCalls().contains(QStringLiteral("get org.gnome.desktop.background picture-uri"))) << "read back";
    }
};

// Relative to the support folder. This is the place looked at first, before any search below the
// folder.
const QString kOwn = QStringLiteral("Pictures/Wallpapers/original/TranscodedWallpaper.png");

TEST_F(RevertoRun, TheOwnPictureInPlaceIsRestoredWithoutASearch)
{
    file(kOwn);
    // A decoy: if the program searched although the picture is in place, it would print a "Found
    // candidate" line and the check for empty output would fail.
    file(QStringLiteral("a/TranscodedWallpaper.jpg"));
    run();
    EXPECT_EQ(exitCode, 0) << err.toStdString();
    EXPECT_EQ(out, QString());
    EXPECT_EQ(err, QString());
    expectRestored(support + QLatin1Char('/') + kOwn);
    // The library function, called in this process, has to name the same file as the program did.
    EXPECT_EQ(QString::fromStdString(reverto::savedWallpaperFile(support.toStdString()).string()),
              support + QLatin1Char('/') + kOwn);
}

TEST_F(RevertoRun, ACandidateBelowTheSupportFolderIsFoundAndNamed)
{
    struct Row {
        const char* name;
        QStringList files;
        QString expected;
    };
    // None of these files is at kOwn, so each row forces the search. The last row pairs a .jpg in
    // "a" with a .png in "b": the folder order decides, and a search that preferred .png would
    // return the wrong file.
    const Row rows[] = {
        {"the_windows_7_jpg", {"Pictures/Wallpapers/original/TranscodedWallpaper.jpg"},
         "Pictures/Wallpapers/original/TranscodedWallpaper.jpg"},
        {"capitals", {"x/TRANSCODEDWALLPAPER.PNG"}, "x/TRANSCODEDWALLPAPER.PNG"},
        {"first_in_order", {"a/TranscodedWallpaper.jpg", "b/TranscodedWallpaper.png"}, "a/TranscodedWallpaper.jpg"},
    };
    for (const Row& row : rows) {
        // Pictures, registry file or log lines left from the previous row could make this one pass
        // or fail wrongly.
        QDir(support).removeRecursively();
        QDir(home + QStringLiteral("/.config")).removeRecursively();
        QFile::remove(stubLog);
        QDir().mkpath(support);
        for (const QString& f : row.files)
            file(f);
        run();
        const QString found = support + QLatin1Char('/') + row.expected;
        EXPECT_EQ(exitCode, 0) << row.name << err.toStdString();
        EXPECT_EQ(out, QStringLiteral("[OK] Found candidate: ") + found + QLatin1Char('\n')) << row.name;
        expectRestored(found);
    }
}

// As the app does when the calendar is turned off: the user's own file comes back while it
// still holds the picture that was saved, the desktop's default where the saved one was the
// black stand-in, else the saved copy.
TEST_F(RevertoRun, TheUsersOwnFileComesBackWhileItStillHoldsTheSavedPicture)
{
    const QString own = support + QLatin1Char('/') + kOwn;
    const QString user = home + QStringLiteral("/Pictures/beach.png");
    const QString record = support + QStringLiteral("/Pictures/Wallpapers/original/TranscodedWallpaper.source");
    struct Row {
        const char* name;
        std::optional<QByteArray> userBytes; // none: no such file
        std::optional<QString> recorded;     // none: no record
        QString expected;                    // "" for the desktop's default
    };
    const Row rows[] = {
        {"the same picture", QByteArray("\x89PNG"), user, user},
        {"changed since", QByteArray("\x89PNG, since redrawn"), user, own},
        {"gone", std::nullopt, user, own},
        {"no record", QByteArray("\x89PNG"), std::nullopt, own},
        {"the stand-in", std::nullopt, QString(), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(support).removeRecursively();
        QDir(home + QStringLiteral("/.config")).removeRecursively();
        QFile::remove(user);
        QFile::remove(stubLog);
        // The stub answers "get" from this file, so a leftover would show the previous row's
        // wallpaper as the current one.
        QFile::remove(stubLog + QStringLiteral(".kept"));
        file(kOwn);
        if (row.userBytes) {
            QDir().mkpath(QFileInfo(user).absolutePath());
            QFile f(user);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*row.userBytes);
        }
        if (row.recorded) {
            QFile f(record);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(row.recorded->toUtf8());
        }
        if (row.expected.isEmpty()) {
            // The calendar is on the desktop: that is what goes back to the default.
            const QString calendar = support + QStringLiteral("/Pictures/Wallpapers/quvio_wallpaper.png");
            // Draws the mark that identifies the calendar picture: one pixel per bit from the left
            // of the bottom row (y = 3 of 4), white for 1 and black for 0. The width of 120 has to
            // be at least kBits.
            QImage marked(120, 4, QImage::Format_ARGB32);
            marked.fill(Qt::gray);
            for (int i = 0; i < platform::SimpleWatermark::kBits; ++i)
                marked.setPixelColor(i, 3, platform::SimpleWatermark::textToBinary().at(i) == u'1' ? Qt::white : Qt::black);
            ASSERT_TRUE(marked.save(calendar, "PNG"));
            QFile kept(stubLog + QStringLiteral(".kept"));
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
            // Written in the stub's own "S K=V" format, so the program's first "get" returns the
            // calendar's address in quotes.
            kept.write("org.gnome.desktop.background picture-uri='" + QUrl::fromLocalFile(calendar).toEncoded() + "'\n");
        }
        run();
        EXPECT_EQ(exitCode, 0) << err.toStdString();
        if (row.expected.isEmpty()) {
            const auto values = desktopValues();
            ASSERT_TRUE(values.is_object());
            EXPECT_EQ(values["Wallpaper"]["data"], "");
            // The stub has no branch for "reset", so the log line is the only trace of the call.
            EXPECT_TRUE(stubCalls().contains(QStringLiteral("reset org.gnome.desktop.background picture-uri")))
                << stubCalls().join(QLatin1Char('\n')).toStdString();
        } else {
            expectRestored(row.expected);
        }
    }
}

TEST_F(RevertoRun, NothingToRestoreChangesNothing)
{
    QDir().mkpath(support + QStringLiteral("/empty"));
    QFile::link(support, support + QStringLiteral("/empty/loop")); // a cycle, never followed
    run();
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(err, QStringLiteral("[Error] Could not find TranscodedWallpaper(.png/.jpg) under: ") + support + QLatin1Char('\n'));
    EXPECT_EQ(out, QString());
    EXPECT_FALSE(QFile::exists(registryFile));
    // Checks the folder as well as the file: a run that finds nothing may not even create its
    // configuration folder.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.config")));
    EXPECT_TRUE(stubCalls().isEmpty());
}

TEST_F(RevertoRun, WithoutTheSupportFolderItSaysSoAndCreatesNothing)
{
    // SetUp has already created the folder, so it has to go before the run.
    QDir(support).removeRecursively();
    run();
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(err, QStringLiteral("[Error] Failed to get AppData path!\n"));
    EXPECT_FALSE(QFileInfo::exists(support));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.config")));
    EXPECT_TRUE(stubCalls().isEmpty());
}

TEST_F(RevertoRun, AFolderInThePicturesPlaceIsRecordedButNotAppliedAndSaysSo)
{
    // mkpath turns the whole path, file name included, into folders. The name exists, but there is
    // no picture to show.
    QDir().mkpath(support + QLatin1Char('/') + kOwn);
    run();
    EXPECT_EQ(exitCode, 2);
    const auto values = desktopValues();
    ASSERT_TRUE(values.is_object());
    EXPECT_EQ(values["Wallpaper"]["data"], (support + QLatin1Char('/') + kOwn).toStdString());
    // The path is recorded, yet gsettings is not called even once, so the desktop keeps what it
    // had.
    EXPECT_TRUE(stubCalls().isEmpty());
}

// A desktop that did not take the picture (none named, or one that keeps its old picture)
// is a failure: recorded, said on standard error, exit code 2.
TEST_F(RevertoRun, ADesktopThatDidNotTakeThePictureEndsWithTwo)
{
    // The empty name leaves XDG_CURRENT_DESKTOP unset. The second pass names a desktop whose "set"
    // succeeds without effect, so only the read-back can reveal the failure.
    for (const QString& name : {QString(), QStringLiteral("X-Cinnamon")}) {
        SCOPED_TRACE(name.toStdString());
        desktop = name;
        file(kOwn);
        if (!name.isEmpty()) {
            // This desktop's gsettings forgets: a read gives the old picture.
            QFile stub(dirs.root() + QStringLiteral("/bin/gsettings"));
            // Opening for writing truncates the script but keeps its permissions, so it stays
            // executable.
            ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
            stub.write("#!/bin/sh\necho \"$*\" >> \"$GS_LOG\"\n[ \"$1\" = get ] && echo \"'file:///old.png'\"\nexit 0\n");
        }
        run();
        EXPECT_EQ(exitCode, 2) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("[Fail] "))) << err.toStdString();
        const auto values = desktopValues();
        ASSERT_TRUE(values.is_object());
        EXPECT_EQ(values["Wallpaper"]["data"], (support + QLatin1Char('/') + kOwn).toStdString());
    }
}

// The saved copy was the black stand-in and the desktop cannot be served: one verdict, on
// standard error, and nothing on standard output that reads as a success.
TEST_F(RevertoRun, AFailedRunSaysFailOnceAndNeverOk)
{
    desktop = QString();
    file(kOwn);
    QFile record(support + QStringLiteral("/Pictures/Wallpapers/original/TranscodedWallpaper.source"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly)); // empty: no picture of the user's was found
    record.close();
    run();
    EXPECT_EQ(exitCode, 2) << err.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("[OK]"))) << out.toStdString();
    // Exactly one, so the same failure is not reported by two layers.
    EXPECT_EQ(err.count(QStringLiteral("[Fail] ")), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("[Fail] The desktop did not go back to its default wallpaper: this desktop")))
        << err.toStdString();
}

TEST_F(RevertoRun, TheSupportFolderFollowsItsVariable)
{
    const QString other = dirs.root() + QStringLiteral("/elsewhere");
    QDir().mkpath(other + QStringLiteral("/Pictures/Wallpapers/original"));
    // Opening creates an empty file, and that is enough for the restore. The usual support folder
    // exists too but holds no picture, so success proves that the variable was followed.
    QFile(other + QLatin1Char('/') + kOwn).open(QIODevice::WriteOnly);
    run(other);
    EXPECT_EQ(exitCode, 0) << err.toStdString();
    expectRestored(other + QLatin1Char('/') + kOwn);
}

} // namespace
