// The watcher over the desktop's reader: the emulated registry file and a desktop setting
// kept by a stand-in gsettings.
#include "plugins/backdrop_sentry/linux/backdropsentryplugin.h"

#include "platform/desktop/desktopbasics.h"
#include "platform/desktop/jsonfileregistry.h"
#include "platform/eventchannel.h"
#include "platform/fake/fakeplatform.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

namespace {

// Gives the plugin its platform and the plugin end of the channels, and owns what it adopts. The
// platform is held by reference, so the FakePlatform must be declared first and outlive it.
class RoadRegistrar final : public platform::PluginRegistrar {
public:
    explicit RoadRegistrar(platform::Platform& p) : m_platform(p) {}
    // Ends the plugins while the registrar is still whole, before its own members go.
    ~RoadRegistrar() override { plugins.clear(); }
    QString pluginName() const override { return QStringLiteral("backdrop_sentry"); }
    platform::BinaryMessenger& messenger() override { return m_platform.channels().pluginEnd(); }
    platform::Platform& platform() override { return m_platform; }
    void adopt(std::unique_ptr<platform::Plugin> plugin) override { plugins.push_back(std::move(plugin)); }
    std::vector<std::unique_ptr<platform::Plugin>> plugins;

private:
    platform::Platform& m_platform;
};

TEST(WallpaperWatcherOnTheDesktop, TheAppsOwnSetGivesOneEventAndNoFurtherWrite)
{
    testkit::ScopedTestDirs dirs;
    const QByteArray oldPath = qgetenv("PATH");
    const QString bin = dirs.root() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    {
        // An empty file with the execute bit is enough, since it is never run. The inner scope
        // closes it before PATH points at it.
        QFile stub(bin + QStringLiteral("/gsettings")); // found on PATH; the fake launcher answers
        stub.open(QIODevice::WriteOnly);
        stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // PATH becomes this one folder, so a gsettings installed on the machine cannot be found
    // instead.
    qputenv("PATH", bin.toUtf8());

    testkit::ScopedEnv gnome("XDG_CURRENT_DESKTOP", "GNOME");
    platform::fake::FakePlatform fakes(dirs.root());
    const QString file = dirs.root() + QStringLiteral("/config/orvanta/registry.json");
    fakes.platform.setRegistry(std::make_unique<platform::desktop::JsonFileRegistry>(file));
    QHash<QString, QString> desktop{{"picture-uri", "'file:///srv/old.png'"}, {"picture-options", "'zoom'"}};
    // The map is captured by reference, so a "set" call changes what the next read or listing
    // prints.
    fakes.processes->respond = [&desktop](const platform::fake::FakeProcessLauncher::Call& c) {
        platform::ProcessResult r;
        r.started = true;
        r.exitCode = 0;
        if (c.arguments.value(0) == QLatin1String("set")) {
            desktop[c.arguments.value(2)] = c.arguments.value(3); // a GVariant literal, printed back as it is
        } else if (c.arguments.value(0) == QLatin1String("list-recursively")) {
            // One line a key, in the form "schema key value", with the schema echoed from the
            // call's second argument.
            for (auto it = desktop.cbegin(); it != desktop.cend(); ++it)
                r.standardOutput += (c.arguments.value(1) + QLatin1Char(' ') + it.key() + QLatin1Char(' ') + it.value()
                                     + QLatin1Char('\n'))
                                        .toUtf8();
        } else {
            r.standardOutput = desktop.value(c.arguments.value(2)).toUtf8();
        }
        return r;
    };
    // No connection of this name was opened, so the bus object is a disconnected one and the test
    // needs no session bus.
    fakes.platform.setWallpaper(std::make_unique<platform::desktop::DesktopWallpaper>(
        fakes.platform, QDBusConnection(QStringLiteral("road-no-bus"))));

    QObject context;
    QStringList paths;
    {
        // The inner scope ends the plugin, and its watch with it, before PATH is put back.
        RoadRegistrar registrar(fakes.platform);
        backdrop_sentry::BackdropSentryPlugin::RegisterWithRegistrar(registrar);
        platform::EventChannel(fakes.platform.channels().hostEnd(), QStringLiteral("quvio/wallpaper_events"))
            .listen({}, &context, {[&](const QVariant& e) {
                        paths << e.toMap().value("monitors").toList().value(0).toMap().value("path").toString();
                    }, {}, {}});
        QTRY_COMPARE_WITH_TIMEOUT(paths.size(), 1, 5000);
        EXPECT_EQ(paths[0], QStringLiteral("/srv/old.png")) << "the desktop's own choice was recorded";

        const QString own = dirs.root() + QStringLiteral("/quvio_wallpaper.png");
        QFile(own).open(QIODevice::WriteOnly);
        // Taken after the first event, so the desktop's old choice is already in it and only the
        // app's own set can make the difference checked at the end.
        const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        // Stays empty until the callback runs. The check straight after the call therefore also
        // requires the answer to come before setWallpaper returns.
        std::optional<bool> taken;
        fakes.platform.wallpaper().setWallpaper(own, nullptr, [&](bool ok) { taken = ok; });
        ASSERT_EQ(taken, true);
        QTRY_COMPARE_WITH_TIMEOUT(paths.size(), 2, 2000);
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray after = f.readAll();
        // The watch looks at the desktop twice more.
        const auto looks = [&fakes] {
            int n = 0;
            for (const auto& c : fakes.processes->calls)
                n += c.arguments.value(0) == QLatin1String("list-recursively");
            return n;
        };
        // Counted after the second event, so both further looks see the desktop as the app left
        // it. A third event or another write would have had its chance by then.
        const int looked = looks();
        QTRY_VERIFY_WITH_TIMEOUT(looks() >= looked + 2, 10000);
        EXPECT_EQ(paths, (QStringList{QStringLiteral("/srv/old.png"), own}));
        QFile g(file);
        g.open(QIODevice::ReadOnly);
        EXPECT_EQ(g.readAll(), after) << "the desktop agreeing with the registry writes nothing";
        // Shows that the app's set did reach the file, without which the equality above would
        // prove little.
        EXPECT_NE(before, after);
    }
    qputenv("PATH", oldPath);
}

} // namespace
