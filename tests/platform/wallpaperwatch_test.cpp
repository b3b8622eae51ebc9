// The desktop wallpaper reader: monitors() from the emulated registry, its watch, and the
// desktop's own setting recorded in the registry.
#include "waituntil.h"
#include "platform/desktop/desktopbackground.h"
#include "platform/desktop/desktopbasics.h"
#include "platform/desktop/jsonfileregistry.h"
#include "platform/fake/fakeplatform.h"

#include "dbusfixture.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QTest>

using platform::RegValue;
using platform::WallpaperMonitor;

namespace {

// The platform constants are Latin-1 character strings; converting them once here lets the tests
// pass them straight to setValue.
const QString kDesktop = QString::fromLatin1(platform::kDesktopKey);
const QString kWallpaperName = QString::fromLatin1(platform::kWallpaperValue);
const QString kTypes = QString::fromLatin1(platform::kWallpapersKey);
const QString kTypeName = QString::fromLatin1(platform::kBackgroundTypeValue);
const QString kColors = QString::fromLatin1(platform::kColorsKey);
const QString kColorName = QString::fromLatin1(platform::kBackgroundValue);

// PATH for one test, so "is gsettings installed" has one answer here.
class ScopedPath {
public:
    // The old value is saved in the initializer, before the body overwrites it, so the destructor
    // can put it back. PATH is replaced as a whole and not extended, so a gsettings installed on
    // the machine that runs the tests is not found through it.
    explicit ScopedPath(const QString& value) : m_old(qgetenv("PATH")) { qputenv("PATH", value.toUtf8()); }
    ~ScopedPath() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

// Creates root/bin and returns it, to be used as the whole of PATH. With gsettings true it holds
// one executable of that name; with false it stays empty, so a lookup of the tool fails.
QString binWith(const QString& root, bool gsettings)
{
    const QString bin = root + QStringLiteral("/bin");
    QDir().mkpath(bin);
    if (gsettings) {
        QFile f(bin + QStringLiteral("/gsettings"));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\nexit 1\n"); // only found, never run: the fake launcher answers
        // A search of PATH accepts a file only if it is executable, so read permission alone would
        // leave the stub unfound.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    return bin;
}

// This constructor only looks up a connection already registered under the name. The tests
// register none under it, so the result is not connected and the session bus of the machine stays
// out of the test.
QDBusConnection noBus() { return QDBusConnection(QStringLiteral("wallpaper-no-bus")); }

// Here watch() is not called, so what monitors() returns comes from the values each row puts in
// the registry and not from a desktop's own setting.
TEST(DesktopWallpaperMonitors, ReadsTypeAndColourFromTheRegistry)
{
    struct Row {
        const char* name;
        QString path;
        // nullopt leaves the value unwritten, which is a different case from a stored number.
        std::optional<quint32> type;
        QString background;
        WallpaperMonitor expected;
    };
    // Without a type the path decides: "/p/a.png" gives picture and an empty path gives
    // solid_color. The colour is reported only for solid_color, so "1 2 3" of the first row is
    // dropped while "0 99 177" of the second is kept. A number outside the known ones, here 7,
    // gives unknown and still keeps the path.
    const Row rows[] = {
        {"picture_without_type", "/p/a.png", std::nullopt, "1 2 3", {"/p/a.png", "picture", ""}},
        {"solid_colour", "/p/a.png", 1u, "0 99 177", {"/p/a.png", "solid_color", "0 99 177"}},
        {"no_type_no_path", "", std::nullopt, "4 5 6", {"", "solid_color", "4 5 6"}},
        {"slideshow", "/p/a.png", 2u, "1 2 3", {"/p/a.png", "slideshow", ""}},
        {"spotlight", "", 3u, "", {"", "spotlight", ""}},
        {"unknown", "/p/a.png", 7u, "", {"/p/a.png", "unknown", ""}},
    };
    for (const Row& row : rows) {
        // Each row gets its own directory and platform. With a shared registry the type 1 written
        // by solid_colour would still be there for no_type_no_path, which needs it missing.
        testkit::ScopedTestDirs dirs;
        platform::fake::FakePlatform fakes(dirs.root());
        fakes.registry->setValue(kDesktop, kWallpaperName, RegValue::string(row.path));
        if (row.type)
            fakes.registry->setValue(kTypes, kTypeName, RegValue::dword(*row.type));
        fakes.registry->setValue(kColors, kColorName, RegValue::string(row.background));
        const platform::desktop::DesktopWallpaper wallpaper(fakes.platform, noBus());
        const auto monitors = wallpaper.monitors();
        // This has to be an ASSERT, since the next line indexes element 0.
        ASSERT_EQ(monitors.size(), 1u) << row.name;
        EXPECT_EQ(monitors[0], row.expected) << row.name << ": " << monitors[0].type << " " << monitors[0].color;
    }
}

// Two JsonFileRegistry objects on one file play two processes. With no bus and an empty PATH there
// is no desktop setting to read, so the callback can only be due to the file.
TEST(DesktopWallpaperWatch, AnotherWriterOfTheRegistryFileIsSeenWithinASecond)
{
    testkit::ScopedTestDirs dirs;
    const ScopedPath path(binWith(dirs.root(), false));
    platform::fake::FakePlatform fakes(dirs.root());
    const QString file = dirs.root() + QStringLiteral("/config/orvanta/registry.json");
    // The registry is swapped before DesktopWallpaper is built over the platform, so the reader
    // and its watch work on the file and not on the in-memory fake.
    fakes.platform.setRegistry(std::make_unique<platform::desktop::JsonFileRegistry>(file));
    platform::desktop::DesktopWallpaper wallpaper(fakes.platform, noBus());

    QObject context;
    int changes = 0;
    ASSERT_TRUE(wallpaper.watch(&context, [&] { ++changes; }));
    const std::string picture = "/home/u/壁纸/new.png";
    platform::desktop::JsonFileRegistry other(file); // as another process would write it
    ASSERT_TRUE(other.setValue(kDesktop, kWallpaperName, RegValue::string(QString::fromStdString(picture))));
    // The macro runs the event loop while it waits, which the delivery of file notifications
    // needs. It asks for at least one call and not exactly one, so several notifications for a
    // single write pass as well.
    QTRY_VERIFY_WITH_TIMEOUT(changes > 0, 1000);
    EXPECT_EQ(wallpaper.monitors().at(0), (WallpaperMonitor{picture, "picture", ""}));

    // The file was replaced by rename; the next replacement is seen as well.
    changes = 0;
    // The counter was cleared first, so calls for the earlier write cannot satisfy the wait. The
    // picture path stays stored, and type 2 alone turns the result from picture into slideshow.
    ASSERT_TRUE(other.setValue(kTypes, kTypeName, RegValue::dword(2)));
    QTRY_VERIFY_WITH_TIMEOUT(changes > 0, 1000);
    EXPECT_EQ(wallpaper.monitors().at(0).type, "slideshow");
}

// The portal's Settings, answering for the desktop's background.
class FakeBackgroundPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Called from the test's thread while the object lives on the service thread. invokeMethod
    // with this as context runs the emit on the object's own thread. The value is stored before
    // that, so a client that answers the signal with ReadOne gets the new value.
    void set(const QString& key, const QString& value)
    {
        {
            // The inner block releases the mutex before the signal is arranged. QMutex is not
            // recursive, so a ReadOne reached from the emit must not find it still held by this
            // call.
            QMutexLocker lock(&m_mutex);
            m_values[key] = value;
        }
        QMetaObject::invokeMethod(this, [this, key, value] {
            emit SettingChanged(QStringLiteral("org.gnome.desktop.background"), key, QDBusVariant(value));
        });
    }
public slots:
    // Answers D-Bus calls on the service thread, hence the lock shared with set(). The colour
    // scheme is fixed at 0, for which the test expects picture-uri and not picture-uri-dark. A key
    // that is not in the table gives an empty string, not an error.
    QDBusVariant ReadOne(const QString& ns, const QString& key)
    {
        QMutexLocker lock(&m_mutex);
        if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(uint(0));
        // The dark picture has its own key and is not counted, so one look adds one and the test
        // can count looks.
        if (key == QLatin1String("picture-uri"))
            ++pictureReads;
        return QDBusVariant(m_values.value(key));
    }
public:
    // Atomic because the service thread increments it while the test thread polls it without
    // taking the mutex.
    std::atomic<int> pictureReads{0}; // each look of the watch reads the picture

signals:
    void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    QMutex m_mutex;
    // The %20 makes the reader prove that it decodes the URI: the expected path is "/srv/pics/b
    // c.png". The dark picture has a different name, so choosing the wrong one would show.
    QHash<QString, QString> m_values{{"picture-uri", "file:///srv/pics/b%20c.png"},
                                     {"picture-uri-dark", "file:///srv/pics/dark.png"},
                                     {"picture-options", "zoom"},
                                     {"primary-color", "#000000"}};
};

TEST(DesktopWallpaperWatch, ThePortalsSettingIsRecordedOnceAsWindowsWouldRecordIt)
{
    // Which desktop's setting is followed depends on this variable, so it is fixed before the
    // reader is built, whatever session the tests run in.
    const testkit::ScopedEnv gnome("XDG_CURRENT_DESKTOP", "GNOME");
    PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no dbus-daemon";
    auto* portal = new FakeBackgroundPortal; // owned by the service thread; freed with the process
    ASSERT_TRUE(bus.serve(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                          portal));
    testkit::ScopedTestDirs dirs;
    // With no gsettings to be found, the setting can only arrive through the portal.
    const ScopedPath path(binWith(dirs.root(), false));
    platform::fake::FakePlatform fakes(dirs.root());
    {
        // The inner block destroys the reader, which uses this named connection, before the
        // connection is removed from the bus at the end of the test.
        platform::desktop::DesktopWallpaper wallpaper(fakes.platform, bus.client(QStringLiteral("bg-portal-client")));
        QObject context;
        int changes = 0;
        ASSERT_TRUE(wallpaper.watch(&context, [&] { ++changes; }));
        QTRY_COMPARE_WITH_TIMEOUT(wallpaper.monitors().at(0), (WallpaperMonitor{"/srv/pics/b c.png", "picture", ""}), 3000);
        // The portal holds four background keys, yet taking over the whole setting is announced
        // with a single call.
        EXPECT_EQ(changes, 1);

        // The colour is changed before the options. The wait below ends as soon as the type is
        // solid_color and the colour is then compared without waiting, so it must already be in
        // place. The option "none" means no picture is shown, although picture-uri still holds
        // one. #102030 is 16 32 48 in decimal.
        portal->set(QStringLiteral("primary-color"), QStringLiteral("#102030"));
        portal->set(QStringLiteral("picture-options"), QStringLiteral("none"));
        QTRY_COMPARE_WITH_TIMEOUT(wallpaper.monitors().at(0).type, std::string("solid_color"), 3000);
        EXPECT_EQ(wallpaper.monitors().at(0).color, "16 32 48");

        // The app's own set: the registry and the desktop agree, nothing more is written.
        const QString own = dirs.root() + QStringLiteral("/own.png");
        // A real, decodable image, so that setWallpaper is given a file that exists.
        QImage(4, 4, QImage::Format_RGB32).save(own, "PNG");
        // gsettings keeps what is set, for the read-back.
        QHash<QString, QByteArray> kept;
        // The arguments are the verb, the schema, the key and, for set, the value. Values are kept
        // under "schema key" and handed back byte for byte with a newline; a key that was never
        // set reads as '', the quoted empty string.
        fakes.processes->respond = [&kept](const platform::fake::FakeProcessLauncher::Call& c) {
            platform::ProcessResult r;
            r.started = true;
            r.exitCode = 0;
            const QString key = c.arguments.value(1) + u' ' + c.arguments.value(2);
            if (c.arguments.value(0) == QLatin1String("set"))
                kept[key] = c.arguments.value(3).toUtf8();
            else if (c.arguments.value(0) == QLatin1String("get"))
                r.standardOutput = kept.value(key, "''") + '\n';
            return r;
        };
        // Undoes the "none" from above; otherwise the desktop would still ask for a plain colour
        // and the new picture would not be reported as one.
        portal->set(QStringLiteral("picture-options"), QStringLiteral("zoom"));
        wallpaper.setWallpaper(own, nullptr, {});
        ASSERT_EQ(wallpaper.currentWallpaper(), own);
        // On a real desktop the portal would show what gsettings has set. Here they are two
        // separate fakes, so the portal is told by hand.
        portal->set(QStringLiteral("picture-uri"), QUrl::fromLocalFile(own).toString());
        // Lets signals and timers already under way finish, so that a write still due from the
        // steps above falls before the count is taken.
        PASS_TIMERS_OF(300);
        const int writes = fakes.registry->writeCount;
        const int reads = portal->pictureReads;
        // An unchanged write count proves something only if the watch really looked again, and the
        // read counter shows that it did.
        QTRY_VERIFY_WITH_TIMEOUT(portal->pictureReads >= reads + 2, 10000); // two looks at the desktop's setting
        EXPECT_EQ(fakes.registry->writeCount, writes);
        EXPECT_EQ(wallpaper.monitors().at(0), (WallpaperMonitor{own.toStdString(), "picture", ""}));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("bg-portal-client"));
}

// What gsettings prints for the desktop's keys: the background schema listed, the colour
// scheme got; a key left out is one this desktop's version does not have.
platform::ProcessResult gsettingsAnswer(const QHash<QString, QString>& answers, const QStringList& arguments)
{
    // The result starts as a successful run without output; the branches below add text or turn it
    // into a failure.
    platform::ProcessResult r;
    r.started = true;
    r.exitCode = 0;
    const QString background = QStringLiteral("org.gnome.desktop.background");
    // Keys missing from answers are left out of the listing and the exit code stays 0, so an empty
    // table gives a successful run with no lines. One line reads: org.gnome.desktop.background
    // picture-options 'zoom'. The quotes come from the table, as gsettings prints strings in
    // quotes.
    if (arguments.value(0) == QLatin1String("list-recursively") && arguments.value(1) == background) {
        for (const char* key : {"color-shading-type", "picture-options", "picture-uri", "picture-uri-dark", "primary-color"})
            if (answers.contains(QLatin1String(key)))
                r.standardOutput += (background + QLatin1Char(' ') + QLatin1String(key) + QLatin1Char(' ')
                                     + answers.value(QLatin1String(key)) + QLatin1Char('\n'))
                                        .toUtf8();
    } else if (arguments.value(0) == QLatin1String("get") && answers.contains(arguments.value(2))) {
        // A get prints the bare value, without schema or key. The lookup uses the key alone and
        // ignores the schema argument.
        r.standardOutput = answers.value(arguments.value(2)).toUtf8() + '\n';
    } else {
        r.exitCode = 1; // no such schema or key
    }
    return r;
}

TEST(DesktopWallpaperWatch, WithoutAPortalGsettingsAnswersTheSame)
{
    const testkit::ScopedEnv gnome("XDG_CURRENT_DESKTOP", "GNOME");
    testkit::ScopedTestDirs dirs;
    // The stub is on PATH and there is no bus, which leaves gsettings as the only way to the
    // desktop's setting.
    const ScopedPath path(binWith(dirs.root(), true));
    platform::fake::FakePlatform fakes(dirs.root());
    QHash<QString, QString> answers{{"color-shading-type", "'solid'"},
                                    {"picture-uri", "'file:///srv/pics/b%20c.png'"},
                                    {"picture-uri-dark", "'file:///srv/pics/dark.png'"},
                                    {"picture-options", "'zoom'"},
                                    {"primary-color", "'#102030'"},
                                    {"color-scheme", "'default'"}};
    // The table is captured by reference, so the edits further down are what the next look of the
    // watch receives.
    fakes.processes->respond = [&](const platform::fake::FakeProcessLauncher::Call& call) {
        return gsettingsAnswer(answers, call.arguments);
    };
    platform::desktop::DesktopWallpaper wallpaper(fakes.platform, noBus());
    QObject context;
    int changes = 0;
    ASSERT_TRUE(wallpaper.watch(&context, [&] { ++changes; }));
    QTRY_COMPARE_WITH_TIMEOUT(wallpaper.monitors().at(0), (WallpaperMonitor{"/srv/pics/b c.png", "picture", ""}), 3000);
    EXPECT_EQ(changes, 1);
    // Checked right after the first reading, before another look can add calls. One process per
    // background key would exceed this count.
    EXPECT_EQ(fakes.processes->calls.size(), 2) << "one listing of the background and the colour scheme";

    // No signal tells of this change; it is found only because the watch runs gsettings again.
    // With prefer-dark the result moves from picture-uri to picture-uri-dark.
    answers["color-scheme"] = "'prefer-dark'";
    QTRY_COMPARE_WITH_TIMEOUT(wallpaper.monitors().at(0).path, std::string("/srv/pics/dark.png"), 3000);

    answers["picture-options"] = "'none'";
    QTRY_COMPARE_WITH_TIMEOUT(wallpaper.monitors().at(0).type, std::string("solid_color"), 3000);
    EXPECT_EQ(wallpaper.monitors().at(0).color, "16 32 48");
    for (const auto& c : fakes.processes->calls)
        EXPECT_NE(c.arguments.value(0), QStringLiteral("set")) << "reading never sets the desktop";
}

// An older desktop has no dark picture and no colour scheme: its picture is still followed.
// A desktop without the background schema has nothing to follow.
TEST(DesktopWallpaperWatch, GsettingsOfAnOlderDesktopOrNone)
{
    const testkit::ScopedEnv gnome("XDG_CURRENT_DESKTOP", "GNOME");
    testkit::ScopedTestDirs dirs;
    const ScopedPath path(binWith(dirs.root(), true));
    {
        // Each half has its own subdirectory, so what is recorded for the older desktop cannot
        // turn up in the second platform.
        platform::fake::FakePlatform fakes(dirs.root() + QStringLiteral("/older"));
        // Without color-scheme in the table its get ends with exit code 1. That failure must not
        // keep the picture from being followed.
        const QHash<QString, QString> older{{"picture-uri", "'file:///srv/pics/old.png'"},
                                            {"picture-options", "'zoom'"},
                                            {"primary-color", "'#102030'"}};
        fakes.processes->respond = [&](const platform::fake::FakeProcessLauncher::Call& call) {
            return gsettingsAnswer(older, call.arguments);
        };
        platform::desktop::DesktopWallpaper wallpaper(fakes.platform, noBus());
        QObject context;
        ASSERT_TRUE(wallpaper.watch(&context, [] {}));
        QTRY_COMPARE_WITH_TIMEOUT(wallpaper.monitors().at(0), (WallpaperMonitor{"/srv/pics/old.png", "picture", ""}), 3000);
    }

    platform::fake::FakePlatform none(dirs.root() + QStringLiteral("/none"));
    none.processes->respond = [&](const platform::fake::FakeProcessLauncher::Call& call) {
        return gsettingsAnswer({}, call.arguments);
    };
    platform::desktop::DesktopWallpaper wallpaper(none.platform, noBus());
    QObject context;
    ASSERT_TRUE(wallpaper.watch(&context, [] {}));
    // First waits until both processes of the first look have been started, then lets 2.5 seconds
    // pass in which a repeated look would raise the count above two.
    QTRY_VERIFY_WITH_TIMEOUT(none.processes->calls.size() >= 2, 3000);
    PASS_TIMERS_OF(2500);
    EXPECT_EQ(none.processes->calls.size(), 2) << "no schema: one look, then no more processes";
    EXPECT_EQ(none.registry->writeCount, 0);
}

// The portal and gsettings answer with GNOME's setting whatever desktop runs: every other
// desktop is read through its own tool, and one the app cannot serve is not read at all.
TEST(DesktopWallpaperWatch, TheDesktopInUseIsReadThroughItsOwnTool)
{
    // Offered in every row, so a reader that wrongly asks for GNOME's schema gets a plausible
    // picture and is caught by the path comparison.
    const QByteArray gnomeDefault = "'file:///usr/share/backgrounds/gnome/adwaita-l.jpg'\n";
    struct Row {
        const char* desktop;
        const char* program;
        QByteArray answer;
        std::string expected; // "" for the registry left as it was
    };
    // XFCE lists two monitors and the picture of HDMI-1 is expected, although Virtual1 comes
    // first; its other path has a space, so a line cannot simply be split at blanks. Cinnamon
    // gives a percent-encoded URI, MATE a plain path. KDE answers with a JSON list of pairs, of
    // which the first one counts.
    const Row rows[] = {
        {"XFCE", "xfconf-query",
         "/backdrop/screen0/monitorVirtual1/workspace0/image-style   5\n"
         "/backdrop/screen0/monitorVirtual1/workspace0/last-image   /srv/pics/second one.png\n"
         "/backdrop/screen0/monitorHDMI-1/workspace0/last-image     /srv/pics/main.png\n",
         "/srv/pics/main.png"},
        {"X-Cinnamon", "gsettings", "'file:///srv/pics/cin%20a.png'\n", "/srv/pics/cin a.png"},
        {"MATE", "gsettings", "'/srv/pics/mate.png'\n", "/srv/pics/mate.png"},
        {"KDE", "qdbus6", "[[\"1\",\"file:///srv/pics/k.png\"],[\"2\",\"file:///srv/pics/other.png\"]]\n", "/srv/pics/k.png"},
        {"openbox", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.desktop);
        const testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", row.desktop);
        testkit::ScopedTestDirs dirs;
        const ScopedPath path(binWith(dirs.root(), true));
        platform::fake::FakePlatform fakes(dirs.root());
        // Stored beforehand so both outcomes show: a desktop that is read replaces this path, and
        // openbox must leave it alone.
        fakes.registry->setValue(kDesktop, kWallpaperName, RegValue::string(QStringLiteral("/home/u/mine.png")));
        fakes.processes->respond = [&](const platform::fake::FakeProcessLauncher::Call& c) {
            platform::ProcessResult r;
            r.started = true;
            r.exitCode = 0;
            // Tested before the program name, because Cinnamon and MATE run gsettings too. A
            // question about GNOME's schema must get GNOME's answer and not the row's.
            const bool gnomeKey = c.arguments.contains(QStringLiteral("org.gnome.desktop.background"));
            if (gnomeKey)
                r.standardOutput = c.arguments.value(0) == QLatin1String("list-recursively")
                                       ? "org.gnome.desktop.background picture-options 'zoom'\n"
                                         "org.gnome.desktop.background picture-uri " + gnomeDefault
                                       : gnomeDefault;
            else if (c.program == QLatin1String(row.program))
                r.standardOutput = row.answer;
            else
                r.exitCode = 1;
            return r;
        };
        // Taken after the path above was stored, so that write does not count.
        const int writes = fakes.registry->writeCount;
        platform::desktop::DesktopWallpaper wallpaper(fakes.platform, noBus());
        QObject context;
        ASSERT_TRUE(wallpaper.watch(&context, [] {}));
        // Nothing is expected to happen, so there is no condition to wait for. Time is allowed to
        // pass, and then no write and no started process may be found.
        if (row.expected.empty()) {
            PASS_TIMERS_OF(1500);
            EXPECT_EQ(fakes.registry->writeCount, writes);
            EXPECT_TRUE(fakes.processes->calls.isEmpty());
            EXPECT_EQ(wallpaper.currentWallpaper(), QStringLiteral("/home/u/mine.png"));
            continue;
        }
        QTRY_COMPARE_WITH_TIMEOUT(wallpaper.monitors().at(0).path, row.expected, 3000);
        for (const auto& c : fakes.processes->calls) {
            EXPECT_FALSE(c.arguments.contains(QStringLiteral("org.gnome.desktop.background"))) << "GNOME's setting is not read";
            // Looking must not change the desktop: -s is how xfconf-query sets a value, and set is
            // how gsettings does.
            EXPECT_FALSE(c.arguments.contains(QStringLiteral("-s")) || c.arguments.value(0) == QLatin1String("set"));
        }
    }
}

// Hex pairs become decimal numbers separated by spaces: 10, 20 and 30 give "16 32 48". Eight
// digits are accepted and still give three numbers. A colour name or a wrong number of digits
// gives an empty string.
TEST(DesktopWallpaperWatch, RegistryColourOfTheDesktopsHexColour)
{
    using platform::desktop::DesktopBackgroundWatch;
    EXPECT_EQ(DesktopBackgroundWatch::registryColor(QStringLiteral("#102030")), QStringLiteral("16 32 48"));
    EXPECT_EQ(DesktopBackgroundWatch::registryColor(QStringLiteral("#ffffffff")), QStringLiteral("255 255 255"));
    EXPECT_EQ(DesktopBackgroundWatch::registryColor(QStringLiteral("red")), QString());
    EXPECT_EQ(DesktopBackgroundWatch::registryColor(QStringLiteral("#12345")), QString());
}

} // namespace

#include "wallpaperwatch_test.moc"
