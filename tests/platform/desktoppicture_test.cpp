// The desktop wallpaper's roads, one per desktop, over the fake process launcher: a fake
// desktop keeps what each tool sets and prints it back, so a read-back is a real check.
#include "platform/desktop/desktopbasics.h"
#include "platform/desktop/desktoppicture.h"
#include "platform/fake/fakeplatform.h"
#include "platform/wallpapermark.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

using platform::ProcessResult;
using platform::desktop::DesktopKind;
using Call = platform::fake::FakeProcessLauncher::Call;

namespace {

// QMap walks its keys in order, so monitorHDMI-1 (kXfceB) is listed before monitorVirtual1
// (kXfceA). The restore test depends on this when it treats kXfceB as the main monitor.
const QString kXfceA = QStringLiteral("/backdrop/screen0/monitorVirtual1/workspace0/last-image");
// Lives under the same monitor as kXfceA but does not end in last-image. Code that wrote to every
// listed property would change its "5", and the whole-map comparisons would fail.
const QString kXfceStyle = QStringLiteral("/backdrop/screen0/monitorVirtual1/workspace0/image-style");
const QString kXfceB = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image");

// What the desktops would keep: gsettings keys, xfconf properties, Plasma's desktops.
struct FakeDesktop {
    QMap<QString, QString> gsettings; // "schema key" -> GVariant text as printed
    // The picture properties exist from the start with empty values, because a set on an absent
    // property is refused below. Clearing the map gives a desktop with no monitor at all.
    QMap<QString, QString> xfconf{{kXfceA, QString()}, {kXfceStyle, QStringLiteral("5")}, {kXfceB, QString()}};
    // Keys are bare desktop ids. The wallpaper code calls the same desktops "plasma:1" and
    // "plasma:2", and the script builder drops that prefix.
    QMap<QString, QString> plasma{{QStringLiteral("1"), QString()}, {QStringLiteral("2"), QString()}};
    QStringList missing;         // programs that are not installed
    QString gsettingsStderr;     // e.g. the memory backend's note
    // Stands for a desktop where the exit code says success and only the read-back shows that
    // nothing changed.
    bool ignoresGsettings = false; // sets succeed, reads show the old value
    QString plasmaReply;         // what a setting script prints; "" counts the desktops set
    QStringList plasmaScripts;

    // Plays the launched tool: picks the desktop by program name, changes the maps in place and
    // returns what the tool would print. Any program other than gsettings and xfconf-query is
    // taken as a runner of Plasma scripts, so qdbus6, qdbus and dbus-send share the last branch.
    ProcessResult operator()(const Call& c)
    {
        ProcessResult r;
        if (missing.contains(c.program))
            return r; // not started
        // From here on every call counts as started with exit code 0; only an xfconf property that
        // does not exist changes the code to 1.
        r.started = true;
        r.exitCode = 0;
        const QStringList& a = c.arguments;
        if (c.program == QLatin1String("gsettings")) {
            // The arguments are verb, schema, key and, for a set, the value. value() gives an
            // empty string past the end of the list, so a short call does not crash the fake.
            const QString key = a.value(1) + u' ' + a.value(2);
            // With ignoresGsettings on, a set matches none of the three branches: nothing is
            // stored, yet the exit code stays 0.
            if (a.value(0) == QLatin1String("set") && !ignoresGsettings)
                gsettings[key] = a.value(3);
            else if (a.value(0) == QLatin1String("get"))
                r.standardOutput = (gsettings.value(key, QStringLiteral("''")) + u'\n').toUtf8();
            else if (a.value(0) == QLatin1String("reset"))
                gsettings.remove(key);
            // Added to every gsettings call whatever the verb, while the exit code stays 0 and the
            // value is still stored. A caller can tell the memory backend only by reading this
            // text.
            r.standardError = gsettingsStderr.toUtf8();
        } else if (c.program == QLatin1String("xfconf-query")) {
            // The property is expected as the fourth argument and, for a set, the new value as the
            // sixth. A caller that orders its options differently would miss both.
            const QString prop = a.value(3);
            if (a.contains(QLatin1String("-l"))) {
                // One line per property in key order: the path, then three spaces and the value.
                // An empty property prints its bare path, so a parser has to accept lines without
                // a value.
                for (auto it = xfconf.cbegin(); it != xfconf.cend(); ++it)
                    r.standardOutput += (it.key() + (it.value().isEmpty() ? QString() : QStringLiteral("   ") + it.value()) + u'\n').toUtf8();
            } else if (!xfconf.contains(prop)) {
                r.exitCode = 1; // xfconf-query sets only a property that exists (without -n)
                r.standardError = "Property does not exist on channel\n";
            } else if (a.contains(QLatin1String("-s"))) {
                xfconf[prop] = a.value(5);
            } else if (a.contains(QLatin1String("-r"))) {
                // A reset removes the property altogether, so a later set on it fails with exit
                // code 1 instead of creating it again.
                xfconf.remove(prop);
            } else {
                r.standardOutput = (xfconf.value(prop) + u'\n').toUtf8();
            }
        } else {
            // The script is the last argument for all three tools. dbus-send puts "string:" in
            // front of it, which does no harm here because the parsing below starts at the first
            // brace.
            const QString script = a.last();
            plasmaScripts << script;
            // Tells the two kinds of script apart: one that prints JSON is a read of the desktops,
            // any other is a setting script.
            if (script.contains(QLatin1String("JSON.stringify"))) {
                QJsonArray seen;
                for (auto it = plasma.cbegin(); it != plasma.cend(); ++it)
                    seen.append(QJsonArray{it.key(), it.value()});
                r.standardOutput = QJsonDocument(seen).toJson(QJsonDocument::Compact) + '\n';
            } else {
                // "var uris = {...};" is the script's first line and plain JSON.
                const QString first = script.section(u'\n', 0, 0);
                // Cuts from the first opening brace to the last closing one, so a brace inside a
                // path does not end the object early. In var uris = {"1": "x"}; the braces are at
                // 11 and 20, which gives 20 - 11 + 1 = 10 characters.
                const QString object = first.mid(first.indexOf(u'{'), first.lastIndexOf(u'}') - first.indexOf(u'{') + 1);
                // Text that is not valid JSON gives an empty object: no desktop changes and the
                // reply is "set 0 of 0".
                const QJsonObject uris = QJsonDocument::fromJson(object.toUtf8()).object();
                // Only desktops that already exist take a picture; an unknown id is passed over
                // and not added to the map.
                for (auto it = uris.begin(); it != uris.end(); ++it)
                    if (plasma.contains(it.key()))
                        plasma[it.key()] = it.value().toString();
                // One arg() call fills both places of %1, so two entries print "set 2 of 2". A
                // test sets plasmaReply to report a shortfall instead.
                r.standardOutput = (plasmaReply.isEmpty() ? QStringLiteral("set %1 of %1").arg(uris.size()) : plasmaReply).toUtf8();
            }
        }
        return r;
    }
};

// The bench of one test: a DesktopWallpaper whose process calls all end in the FakeDesktop beside
// it. Members are built in the order declared, and that order matters: fakes and image need
// dirs.root(), and wallpaper needs fakes.platform. The responder holds this, so a Road must stay
// where it was built.
struct Road {
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fakes{dirs.root()};
    FakeDesktop desktop;
    // A connection name that was never opened gives a disconnected QDBusConnection, so this object
    // cannot reach the session bus of the machine running the tests.
    platform::desktop::DesktopWallpaper wallpaper{fakes.platform, QDBusConnection(QStringLiteral("road-no-bus"))};
    // Quotes, spaces and shell syntax in the name: each must reach the desktop as it is.
    QString image = dirs.root() + QStringLiteral("/it's $(rm -rf) ; a \"pic\".png");

    // The picture has to be a real file, since setting a missing one is refused before any tool
    // runs.
    Road()
    {
        QImage(4, 4, QImage::Format_RGB32).save(image, "PNG");
        // Calls the member itself and not a copy, so a test may rearrange the desktop after the
        // Road is built and still read back what the tools stored.
        fakes.processes->respond = [this](const Call& c) { return desktop(c); };
    }
    // Returns the answer only if it came before setWallpaper returned; otherwise the optional
    // stays empty. Comparing the result with true or false therefore also checks that an answer
    // was given at all.
    std::optional<bool> set(const QString& path)
    {
        std::optional<bool> answer;
        QObject context;
        wallpaper.setWallpaper(path, &context, [&](bool ok) { answer = ok; });
        return answer;
    }
    // Works like set(). An empty picture means that the caller has none to offer.
    std::optional<bool> restore(const QString& picture)
    {
        std::optional<bool> answer;
        QObject context;
        wallpaper.restoreWallpaper(picture, &context, [&](bool ok) { answer = ok; });
        return answer;
    }
    // Full encoding turns a space into %20 and so on, which is the form the URI-based desktops are
    // expected to store.
    [[nodiscard]] QString uri() const { return QUrl::fromLocalFile(image).toString(QUrl::FullyEncoded); }
    // Static, so the table rows can build the user's URIs with only a FakeDesktop at hand.
    [[nodiscard]] static QString uriOf(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }
    // Writes the recorded wallpaper straight to the registry, without any desktop tool. A test
    // uses it to state what was recorded before the calendar came.
    void record(const QString& path)
    {
        fakes.registry->setValue(QString::fromLatin1(platform::kDesktopKey), QString::fromLatin1(platform::kWallpaperValue),
                                 platform::RegValue::string(path));
    }
    // A picture of the user's, a file that exists.
    QString userPicture(const QString& name)
    {
        const QString p = dirs.root() + QStringLiteral("/Pictures/") + name;
        // QImage::save does not create directories, so the folder has to be there first.
        QDir().mkpath(dirs.root() + QStringLiteral("/Pictures"));
        QImage(4, 4, QImage::Format_RGB32).save(p, "PNG");
        return p;
    }
};

} // namespace

TEST(DesktopPicture, TheDesktopIsTakenFromTheFirstNameItServes)
{
    // The value may be a colon-separated list. "ubuntu:GNOME" and "Unity:Unity7:ubuntu" both lead
    // to Gnome, while an unlisted name and an empty value both give Unknown.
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
    // Holds both kinds of quote, a backslash, a newline, the line separator U+2028 and non-ASCII
    // text. The tail would close a single-quoted string and start a call of its own if it were
    // pasted in without escaping.
    const QString nasty = QStringLiteral("a'b\\c\"d\ne\u2028f 图');alert(1);//");
    // In GVariant text only the single quote, the backslash and the newline are escaped here; the
    // double quote, U+2028 and the Chinese character stay as they are.
    const QString gv = platform::desktop::gvariantStringLiteral(nasty);
    EXPECT_EQ(gv, QStringLiteral("'a\\'b\\\\c\"d\\ne\u2028f 图\\');alert(1);//'"));
    // The added newline imitates what gsettings prints, so the parser has to drop it and still
    // give back the exact original.
    EXPECT_EQ(platform::desktop::gvariantStringValue(gv.toUtf8() + "\n"), nasty);
    // Percent escapes belong to the URI and not to the GVariant text, so %20 has to come through
    // undecoded.
    EXPECT_EQ(platform::desktop::gvariantStringValue("'file:///a%20b.png'\n"), QStringLiteral("file:///a%20b.png"));

    const QString js = platform::desktop::jsStringLiteral(nasty);
    EXPECT_EQ(js, QStringLiteral("\"a'b\\\\c\\\"d\\u000ae\\u2028f 图');alert(1);//\""));
    // The literal is the script's only use of the path.
    const QString script = platform::desktop::plasmaWriteScript({{QStringLiteral("plasma:7"), nasty}});
    // The id "plasma:7" appears as "7", and the object fills the first line by itself. FakeDesktop
    // relies on this when it parses that line as JSON.
    EXPECT_TRUE(script.startsWith(QStringLiteral("var uris = {\"7\": ") + js + QStringLiteral("};\n")));
    EXPECT_EQ(script.count(nasty), 0);
}

TEST(DesktopPicture, EachDesktopIsSetThroughItsOwnToolAndReadBack)
{
    // uriValue says whether the key holds a file URI or a plain path; MATE is the one row with a
    // plain path.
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
        // Declared before the Road and so destroyed after it: the variable holds for the Road's
        // whole life, whenever the desktop kind is read.
        testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", c.desktop);
        Road road;
        EXPECT_EQ(road.set(road.image), true);
        const QString value = c.uriValue ? road.uri() : road.image;
        const QString key = QString::fromLatin1(c.schema) + u' ' + QString::fromLatin1(c.key);
        EXPECT_EQ(platform::desktop::gvariantStringValue(road.desktop.gsettings.value(key).toUtf8()), value);
        const auto& calls = road.fakes.processes->calls;
        // The value is expected as a GVariant literal, quotes included, and not as the raw path or
        // URI.
        const Call set{QStringLiteral("gsettings"),
                       {QStringLiteral("set"), QString::fromLatin1(c.schema), QString::fromLatin1(c.key),
                        platform::desktop::gvariantStringLiteral(value)}};
        // Looks for the set by its arguments alone, since other gsettings calls may come before
        // it.
        const auto at = std::find_if(calls.begin(), calls.end(), [&](const Call& x) { return x.arguments == set.arguments; });
        ASSERT_NE(at, calls.end());
        // The read-back has to be the very next call. This assertion also keeps at + 1 from being
        // read past the end of the list.
        ASSERT_NE(at + 1, calls.end());
        EXPECT_EQ((at + 1)->arguments,
                  (QStringList{QStringLiteral("get"), QString::fromLatin1(c.schema), QString::fromLatin1(c.key)}))
            << "read back";
        // The current wallpaper is a plain path even where the desktop itself stores a URI.
        EXPECT_EQ(road.wallpaper.currentWallpaper(), road.image);
    }

    {
        SCOPED_TRACE("Xfce");
        testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", "XFCE");
        Road road;
        EXPECT_EQ(road.set(road.image), true);
        EXPECT_EQ(road.desktop.xfconf,
                  (QMap<QString, QString>{{kXfceA, road.image}, {kXfceB, road.image}, {kXfceStyle, QStringLiteral("5")}}))
            << "every monitor's last-image, nothing else";
        // One listing, then a set and a read-back per monitor.
        EXPECT_EQ(road.fakes.processes->calls.size(), 5);
    }

    // The tools in order of preference. Those before the one under test are marked as missing:
    // none for qdbus6, qdbus6 alone for qdbus, and both for dbus-send.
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
        EXPECT_EQ(road.desktop.plasma, (QMap<QString, QString>{{QStringLiteral("1"), road.uri()}, {QStringLiteral("2"), road.uri()}}));
        // The setting script has to be the last call: on Plasma its reply tells how many desktops
        // took the picture, with no read-back after it.
        const Call& last = road.fakes.processes->calls.last();
        EXPECT_EQ(last.program, QString::fromLatin1(tool));
        const QString script = platform::desktop::plasmaWriteScript(
            {{QStringLiteral("plasma:1"), road.uri()}, {QStringLiteral("plasma:2"), road.uri()}});
        // dbus-send needs the type in front of its argument, hence "string:", and takes the
        // destination as an option; the qdbus tools take everything by position.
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

// The registry keeps what the desktop shows: a picture the desktop did not take leaves the
// user's picture recorded there, for the listener, the watcher and the restore program.
TEST(DesktopPicture, ADesktopThatDidNotTakeThePictureIsAFailureAndRecordsNothing)
{
    // Each row breaks one link of the chain. arrange changes only the fake desktop, so the picture
    // recorded in the registry is the same in every row.
    const struct {
        const char* name;
        const char* desktop;
        std::function<void(FakeDesktop&)> arrange;
    } cases[] = {
        {"gsettings missing", "GNOME", [](FakeDesktop& d) { d.missing << QStringLiteral("gsettings"); }},
        {"no session bus", "GNOME",
         [](FakeDesktop& d) {
             // The fake still stores the value and exits with 0, so even the read-back agrees.
             // Only this note shows that nothing was really saved.
             d.gsettingsStderr = QStringLiteral("GLib-GIO-Message: Using the 'memory' GSettings backend.  Your settings "
                                                "will not be saved or shared with other applications.");
         }},
        {"the desktop keeps its own picture", "X-Cinnamon", [](FakeDesktop& d) { d.ignoresGsettings = true; }},
        {"no monitor listed", "XFCE", [](FakeDesktop& d) { d.xfconf.clear(); }},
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
        // Recorded before the attempt, so a failed set that wrote its own path would show up as a
        // changed current wallpaper.
        const QString users = road.userPicture(QStringLiteral("mine.png"));
        road.record(users);
        c.arrange(road.desktop);
        // Has to be an explicit false; a call that never answered would give an empty optional and
        // fail here.
        EXPECT_EQ(road.set(road.image), false);
        EXPECT_EQ(road.wallpaper.currentWallpaper(), users);
        EXPECT_FALSE(road.wallpaper.lastFailure().isEmpty());
        // Taking the calendar off where it never went on changes the record neither.
        road.restore(QString());
        EXPECT_EQ(road.wallpaper.currentWallpaper(), users);
    }

    testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", "GNOME");
    Road road;
    EXPECT_EQ(road.set(road.dirs.root() + QStringLiteral("/missing.png")), false);
    EXPECT_TRUE(road.fakes.processes->calls.isEmpty()) << "a missing file never reaches the desktop";
}

// Each monitor (and GNOME's light and dark picture) had a picture of its own before the
// calendar: taking the calendar off puts back each one exactly, whatever picture the
// caller offers for the rest; nothing else the desktop keeps is touched.
TEST(DesktopPicture, EachMonitorGetsBackItsOwnPicture)
{
    struct Row {
        const char* name;
        const char* desktop;
        // The desktop as the user left it, and a read of what it shows.
        std::function<void(FakeDesktop&, const QString& a, const QString& b)> arrange;
        // Returns the stored text as it is, so the comparison before and after also catches a
        // changed encoding or quoting.
        std::function<QStringList(const FakeDesktop&)> shown;
    };
    // Builds the same "schema key" text that FakeDesktop uses for its map.
    auto gs = [](const char* schema, const char* key) { return QString::fromLatin1(schema) + u' ' + QString::fromLatin1(key); };
    const Row rows[] = {
        {"GNOME light and dark", "GNOME",
         [&](FakeDesktop& d, const QString& a, const QString& b) {
             // The light picture is a and the dark one b, so a restore that put one picture in
             // both keys would be noticed.
             d.gsettings[gs("org.gnome.desktop.background", "picture-uri")] = platform::desktop::gvariantStringLiteral(Road::uriOf(a));
             d.gsettings[gs("org.gnome.desktop.background", "picture-uri-dark")] =
                 platform::desktop::gvariantStringLiteral(Road::uriOf(b));
         },
         [&](const FakeDesktop& d) {
             return QStringList{d.gsettings.value(gs("org.gnome.desktop.background", "picture-uri")),
                                d.gsettings.value(gs("org.gnome.desktop.background", "picture-uri-dark"))};
         }},
        {"Cinnamon", "X-Cinnamon",
         [&](FakeDesktop& d, const QString& a, const QString&) {
             d.gsettings[gs("org.cinnamon.desktop.background", "picture-uri")] =
                 platform::desktop::gvariantStringLiteral(Road::uriOf(a));
         },
         [&](const FakeDesktop& d) { return QStringList{d.gsettings.value(gs("org.cinnamon.desktop.background", "picture-uri"))}; }},
        {"MATE", "MATE",
         [&](FakeDesktop& d, const QString& a, const QString&) {
             d.gsettings[gs("org.mate.background", "picture-filename")] = platform::desktop::gvariantStringLiteral(a);
         },
         [&](const FakeDesktop& d) { return QStringList{d.gsettings.value(gs("org.mate.background", "picture-filename"))}; }},
        {"Xfce, two monitors", "XFCE",
         [](FakeDesktop& d, const QString& a, const QString& b) {
             d.xfconf[kXfceB] = a; // the first in order: the main monitor
             d.xfconf[kXfceA] = b;
         },
         [](const FakeDesktop& d) { return QStringList(d.xfconf.keys()) + d.xfconf.values(); }},
        {"Plasma, two desktops", "KDE",
         [](FakeDesktop& d, const QString& a, const QString& b) {
             d.plasma[QStringLiteral("1")] = Road::uriOf(a);
             d.plasma[QStringLiteral("2")] = Road::uriOf(b);
         },
         [](const FakeDesktop& d) { return d.plasma.values(); }},
    };
    // Each desktop runs twice: once with the picture a offered by the caller and once with nothing
    // offered.
    for (const Row& row : rows)
        for (const bool withPicture : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (withPicture ? ", a picture offered" : ", the default offered"));
            testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", row.desktop);
            Road road;
            const QString a = road.userPicture(QStringLiteral("a b.png"));
            const QString b = road.userPicture(QStringLiteral("second.png"));
            row.arrange(road.desktop, a, b);
            const QStringList before = row.shown(road.desktop);

            ASSERT_EQ(road.set(road.image), true);
            // Without a visible change here, the later comparison with before would pass even if
            // restoring did nothing.
            ASSERT_NE(row.shown(road.desktop), before);
            // The calendar again (a new week): what is kept stays the user's.
            ASSERT_EQ(road.set(road.image), true);

            // Even with a offered, the second monitor has to get b back. With nothing offered,
            // both have to come from what was kept at the first set.
            EXPECT_EQ(road.restore(withPicture ? a : QString()), true);
            EXPECT_EQ(row.shown(road.desktop), before);
            EXPECT_EQ(road.wallpaper.currentWallpaper(), a) << "the main monitor's picture recorded";
            EXPECT_TRUE(road.fakes.registry->valueNames(QString::fromLatin1(platform::desktop::DesktopWallpaper::kUserPicturesKey))
                            .isEmpty())
                << "kept only until it is back";
        }
}

TEST(DesktopPicture, ClearResetsOnlyWhatShowsOurPicture)
{
    {
        testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", "GNOME");
        Road road;
        ASSERT_EQ(road.set(road.image), true);
        // Drops the calls made by the set, so the list below holds only what clearing does.
        road.fakes.processes->calls.clear();
        road.wallpaper.clearWallpaper();
        EXPECT_EQ(road.wallpaper.currentWallpaper(), QString());
        // Collects the key of each reset in call order; the comparison expects the light key
        // before the dark one.
        QStringList resets;
        for (const Call& c : road.fakes.processes->calls)
            if (c.arguments.value(0) == QLatin1String("reset"))
                resets << c.arguments.value(2);
        EXPECT_EQ(resets, (QStringList{QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")}));
        // Debian's own default picture comes first among the places searched.
        EXPECT_EQ(road.wallpaper.searchPlaces().defaultPictures.value(0),
                  QStringLiteral("/usr/share/images/desktop-base/desktop-background"));
        EXPECT_TRUE(road.wallpaper.searchPlaces().cachedCopies.isEmpty());
    }
    {
        // Xfce forgets a reset property: the monitor that shows the user's picture keeps it,
        // and only the one showing ours goes back to the desktop's default.
        testkit::ScopedEnv env("XDG_CURRENT_DESKTOP", "XFCE");
        Road road;
        // The mark takes one pixel per bit along the bottom row (y = 3), so the image has to be at
        // least kBits pixels wide.
        QImage marked(120, 4, QImage::Format_ARGB32);
        marked.fill(Qt::gray);
        // A "1" bit is painted white and a "0" bit black over the grey fill.
        for (int i = 0; i < platform::SimpleWatermark::kBits; ++i)
            marked.setPixelColor(i, 3, platform::SimpleWatermark::textToBinary().at(i) == u'1' ? Qt::white : Qt::black);
        const QString ours = road.dirs.root() + QStringLiteral("/quvio_wallpaper.png");
        ASSERT_TRUE(marked.save(ours, "PNG"));
        const QString users = road.userPicture(QStringLiteral("mine.png"));
        // Both pictures are put straight into the properties without a set, so clearing has to
        // judge each monitor by the picture it shows now.
        road.desktop.xfconf[kXfceA] = ours;
        road.desktop.xfconf[kXfceB] = users;
        road.wallpaper.clearWallpaper();
        // kXfceA is gone because a reset removes the property; the other monitor's picture and the
        // image style are as before.
        EXPECT_EQ(road.desktop.xfconf, (QMap<QString, QString>{{kXfceB, users}, {kXfceStyle, QStringLiteral("5")}}));
    }
}
