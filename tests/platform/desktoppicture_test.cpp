// The desktop wallpaper's roads, one per desktop, over the fake process launcher: a fake
// desktop keeps what each tool sets and prints it back, so a read-back is a real check.
#include "platform/desktop/desktopbasics.h"
#include "platform/desktop/desktoppicture.h"
#include "platform/fake/fakeplatform.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QUrl>

using platform::ProcessResult;
using platform::desktop::DesktopKind;
using Call = platform::fake::FakeProcessLauncher::Call;

namespace {

// What the desktops would keep: gsettings keys, xfconf properties, Plasma's image.
struct FakeDesktop {
    QMap<QString, QString> gsettings; // "schema key" -> GVariant text as printed
    QStringList xfceProps{QStringLiteral("/backdrop/screen0/monitorVirtual1/workspace0/last-image"),
                          QStringLiteral("/backdrop/screen0/monitorVirtual1/workspace0/image-style"),
                          QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image")};
    QMap<QString, QString> xfconf;
    QStringList missing;         // programs that are not installed
    QString gsettingsStderr;     // e.g. the memory backend's note
    bool ignoresGsettings = false; // sets succeed, reads show the old value
    QString plasmaReply;         // what evaluateScript prints; "" counts the desktops
    QStringList plasmaScripts;

    ProcessResult operator()(const Call& c)
    {
        ProcessResult r;
        if (missing.contains(c.program))
            return r; // not started
        r.started = true;
        r.exitCode = 0;
        const QStringList& a = c.arguments;
        if (c.program == QLatin1String("gsettings")) {
            const QString key = a.value(1) + u' ' + a.value(2);
            if (a.value(0) == QLatin1String("set") && !ignoresGsettings)
                gsettings[key] = a.value(3);
            else if (a.value(0) == QLatin1String("get"))
                r.standardOutput = (gsettings.value(key, QStringLiteral("''")) + u'\n').toUtf8();
            else if (a.value(0) == QLatin1String("reset"))
                gsettings.remove(key);
            r.standardError = gsettingsStderr.toUtf8();
        } else if (c.program == QLatin1String("xfconf-query")) {
            if (a.contains(QLatin1String("-l")))
                r.standardOutput = (xfceProps.join(u'\n') + u'\n').toUtf8();
            else if (a.contains(QLatin1String("-s")))
                xfconf[a.value(3)] = a.value(5);
            else if (a.contains(QLatin1String("-r")))
                xfconf.remove(a.value(3));
            else
                r.standardOutput = (xfconf.value(a.value(3)) + u'\n').toUtf8();
        } else {
            plasmaScripts << a.last();
            r.standardOutput = (plasmaReply.isEmpty() ? QStringLiteral("set 2 of 2") : plasmaReply).toUtf8();
        }
        return r;
    }
};

struct Road {
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fakes{dirs.root()};
    FakeDesktop desktop;
    platform::desktop::DesktopWallpaper wallpaper{fakes.platform, QDBusConnection(QStringLiteral("road-no-bus"))};
    // Quotes, spaces and shell syntax in the name: each must reach the desktop as it is.
    QString image = dirs.root() + QStringLiteral("/it's $(rm -rf) ; a \"pic\".png");

    Road()
    {
        QImage(4, 4, QImage::Format_RGB32).save(image, "PNG");
        fakes.processes->respond = [this](const Call& c) { return desktop(c); };
    }
    std::optional<bool> set(const QString& path)
    {
        std::optional<bool> answer;
        QObject context;
        wallpaper.setWallpaper(path, &context, [&](bool ok) { answer = ok; });
        return answer;
    }
    [[nodiscard]] QString uri() const { return QUrl::fromLocalFile(image).toString(QUrl::FullyEncoded); }
};

} // namespace

TEST(DesktopPicture, TheDesktopIsTakenFromTheFirstNameItServes)
{
    const struct {
        const char* value;
        DesktopKind kind;
    } cases[] = {
        {"GNOME", DesktopKind::Gnome},         {"ubuntu:GNOME", DesktopKind::Gnome}, {"Budgie:GNOME", DesktopKind::Gnome},
        {"Unity:Unity7:ubuntu", DesktopKind::Gnome}, {"X-Cinnamon", DesktopKind::Cinnamon}, {"MATE", DesktopKind::Mate},
        {"XFCE", DesktopKind::Xfce},           {"KDE", DesktopKind::Plasma},         {"openbox", DesktopKind::Unknown},
        {"", DesktopKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::desktop::desktopKindFrom(QString::fromUtf8(c.value)), c.kind) << c.value;
}

TEST(DesktopPicture, LiteralsKeepEveryCharacterAndOnlyThat)
{
    const QString nasty = QStringLiteral("a'b\\c\"d\ne\u2028f 图');alert(1);//");
    const QString gv = platform::desktop::gvariantStringLiteral(nasty);
    EXPECT_EQ(gv, QStringLiteral("'a\\'b\\\\c\"d\\ne\u2028f 图\\');alert(1);//'"));
    EXPECT_EQ(platform::desktop::gvariantStringValue(gv.toUtf8() + "\n"), nasty);
    EXPECT_EQ(platform::desktop::gvariantStringValue("'file:///a%20b.png'\n"), QStringLiteral("file:///a%20b.png"));

    const QString js = platform::desktop::jsStringLiteral(nasty);
    EXPECT_EQ(js, QStringLiteral("\"a'b\\\\c\\\"d\\u000ae\\u2028f 图');alert(1);//\""));
    // The literal is the script's only use of the path.
    const QString script = platform::desktop::plasmaWallpaperScript(nasty);
    EXPECT_TRUE(script.startsWith(QStringLiteral("var uri = ") + js + QStringLiteral(";\n")));
    EXPECT_EQ(script.count(nasty), 0);
}

TEST(DesktopPicture, EachDesktopIsSetThroughItsOwnToolAndReadBack)
{
    const struct {
        const char* desktop;
        const char* schema; // "" for the non-GSettings desktops
        const char* key;
        bool uriValue;
    } cases[] = {
        {"ubuntu:GNOME", "org.gnome.desktop.background", "picture-uri", true},
        {"Budgie:GNOME", "org.gnome.desktop.background", "picture-uri", true},
        {"Unity", "org.gnome.desktop.background", "picture-uri", true},
        {"X-Cinnamon", "org.cinnamon.desktop.background", "picture-uri", true},
        {"MATE", "org.mate.background", "picture-filename", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", c.desktop);
        Road road;
        EXPECT_EQ(road.set(road.image), true);
        const QString value = c.uriValue ? road.uri() : road.image;
        const QString key = QString::fromLatin1(c.schema) + u' ' + QString::fromLatin1(c.key);
        EXPECT_EQ(platform::desktop::gvariantStringValue(road.desktop.gsettings.value(key).toUtf8()), value);
        const auto& calls = road.fakes.processes->calls;
        ASSERT_GE(calls.size(), 2);
        EXPECT_EQ(calls.first().arguments,
                  (QStringList{QStringLiteral("set"), QString::fromLatin1(c.schema), QString::fromLatin1(c.key),
                               platform::desktop::gvariantStringLiteral(value)}));
        EXPECT_EQ(calls.last().arguments,
                  (QStringList{QStringLiteral("get"), QString::fromLatin1(c.schema), QString::fromLatin1(c.key)}))
            << "read back";
        EXPECT_EQ(road.wallpaper.currentWallpaper(), road.image);
    }

    {
        SCOPED_TRACE("Xfce");
        testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", "XFCE");
        Road road;
        EXPECT_EQ(road.set(road.image), true);
        EXPECT_EQ(road.desktop.xfconf.keys(),
                  (QStringList{QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image"),
                               QStringLiteral("/backdrop/screen0/monitorVirtual1/workspace0/last-image")}))
            << "every monitor's last-image, nothing else";
        for (const QString& v : road.desktop.xfconf)
            EXPECT_EQ(v, road.image);
        // List, then a set and a read-back per monitor.
        EXPECT_EQ(road.fakes.processes->calls.size(), 5);
    }

    for (const char* tool : {"qdbus6", "qdbus", "dbus-send"}) {
        SCOPED_TRACE(tool);
        testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", "KDE");
        Road road;
        for (const char* before : {"qdbus6", "qdbus"}) {
            if (QLatin1String(before) == QLatin1String(tool))
                break;
            road.desktop.missing << QString::fromLatin1(before);
        }
        EXPECT_EQ(road.set(road.image), true);
        const Call& last = road.fakes.processes->calls.last();
        EXPECT_EQ(last.program, QString::fromLatin1(tool));
        const QString script = platform::desktop::plasmaWallpaperScript(road.uri());
        if (last.program == QLatin1String("dbus-send"))
            EXPECT_EQ(last.arguments,
                      (QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                   QStringLiteral("--dest=org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                                   QStringLiteral("org.kde.PlasmaShell.evaluateScript"), QStringLiteral("string:") + script}));
        else
            EXPECT_EQ(last.arguments, (QStringList{QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
                                                   QStringLiteral("org.kde.PlasmaShell.evaluateScript"), script}));
    }
}

TEST(DesktopPicture, ADesktopThatDidNotTakeThePictureIsAFailure)
{
    const struct {
        const char* name;
        const char* desktop;
        std::function<void(FakeDesktop&)> arrange;
    } cases[] = {
        {"gsettings missing", "GNOME", [](FakeDesktop& d) { d.missing << QStringLiteral("gsettings"); }},
        {"no session bus", "GNOME",
         [](FakeDesktop& d) {
             d.gsettingsStderr = QStringLiteral("GLib-GIO-Message: Using the 'memory' GSettings backend.  Your settings "
                                                "will not be saved or shared with other applications.");
         }},
        {"the desktop keeps its own picture", "X-Cinnamon", [](FakeDesktop& d) { d.ignoresGsettings = true; }},
        {"no monitor listed", "XFCE", [](FakeDesktop& d) { d.xfceProps.clear(); }},
        {"no D-Bus tool", "KDE",
         [](FakeDesktop& d) {
             d.missing << QStringLiteral("qdbus6") << QStringLiteral("qdbus") << QStringLiteral("dbus-send");
         }},
        {"a desktop left out", "KDE", [](FakeDesktop& d) { d.plasmaReply = QStringLiteral("set 1 of 2"); }},
        {"a plain window manager", "openbox", [](FakeDesktop&) {}},
        {"nothing named", nullptr, [](FakeDesktop&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", c.desktop);
        Road road;
        c.arrange(road.desktop);
        EXPECT_EQ(road.set(road.image), false);
        // The registry still records the choice, as the plug-in and the restore read it.
        EXPECT_EQ(road.wallpaper.currentWallpaper(), road.image);
    }

    testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", "GNOME");
    Road road;
    EXPECT_EQ(road.set(road.dirs.root() + QStringLiteral("/missing.png")), false);
    EXPECT_TRUE(road.fakes.processes->calls.isEmpty()) << "a missing file never reaches the desktop";
}

TEST(DesktopPicture, ClearResetsTheDesktopsOwnSetting)
{
    {
        testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", "GNOME");
        Road road;
        ASSERT_EQ(road.set(road.image), true);
        road.fakes.processes->calls.clear();
        road.wallpaper.clearWallpaper();
        EXPECT_EQ(road.wallpaper.currentWallpaper(), QString());
        ASSERT_EQ(road.fakes.processes->calls.size(), 2);
        EXPECT_EQ(road.fakes.processes->calls[0].arguments,
                  (QStringList{QStringLiteral("reset"), QStringLiteral("org.gnome.desktop.background"),
                               QStringLiteral("picture-uri")}));
        EXPECT_EQ(road.fakes.processes->calls[1].arguments.last(), QStringLiteral("picture-uri-dark"));
        // Debian's own default picture comes first among the places searched.
        EXPECT_EQ(road.wallpaper.searchPlaces().defaultPictures.value(0),
                  QStringLiteral("/usr/share/images/desktop-base/desktop-background"));
        EXPECT_TRUE(road.wallpaper.searchPlaces().cachedCopies.isEmpty());
    }
    {
        testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", "XFCE");
        Road road;
        ASSERT_EQ(road.set(road.image), true);
        road.wallpaper.clearWallpaper();
        EXPECT_TRUE(road.desktop.xfconf.isEmpty());
    }
}
