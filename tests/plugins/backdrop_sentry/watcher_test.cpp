/*
 * Drives the wallpaper watcher through its plugin, with a fake reader whose picture the tests
 * change at will. A test shows a state, registers the plugin, listens on the event channel and
 * then either runs a pass by hand or lets the reader's signal or the timer start one. A pass
 * compares the reader's state with the last one seen and sends an event only for a difference,
 * while a new listener gets the current state at once. The watcher's state is shared by all
 * registrations, so each test must end its plugins before the next begins.
 */
#include "plugins/backdrop_sentry/linux/backdropsentryplugin.h"
#include "plugins/backdrop_sentry/linux/wallpaperwatcher.h"

#include "platform/eventchannel.h"
#include "platform/fake/fakeplatform.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QTest>

using platform::WallpaperMonitor;

namespace {

// Stands in for the host side of registration and owns the adopted plugins. A test clears the
// plugins vector to end them while the registrar itself lives on.
class SentryTestRegistrar final : public platform::PluginRegistrar {
public:
    explicit SentryTestRegistrar(platform::Platform& p) : m_platform(p) {}
    // The plugins go first, while the platform reference and the overrides can still be used.
    ~SentryTestRegistrar() override { plugins.clear(); }
    QString pluginName() const override { return QStringLiteral("backdrop_sentry"); }
    platform::BinaryMessenger& messenger() override { return m_platform.channels().pluginEnd(); }
    platform::Platform& platform() override { return m_platform; }
    void adopt(std::unique_ptr<platform::Plugin> plugin) override { plugins.push_back(std::move(plugin)); }
    std::vector<std::unique_ptr<platform::Plugin>> plugins;

private:
    platform::Platform& m_platform;
};

class WallpaperWatcher : public ::testing::Test {
protected:
    testkit::ScopedTestDirs dirs;
    // Built from dirs.root(), so it must stay declared after dirs. The registrars below it refer
    // to its platform and so must go before it.
    platform::fake::FakePlatform fakes{dirs.root()};
    std::vector<std::unique_ptr<SentryTestRegistrar>> registrars;
    QObject context;
    QVariantList events;

    void SetUp() override { show({"/home/u/a.png", "picture", ""}); }
    // Ends every plugin while the fakes are alive, which also stops the shared watcher for the
    // next test.
    void TearDown() override { registrars.clear(); }

    // Replaces the whole state with one monitor and gives no signal. The watcher learns of it only
    // from a later pass or from notifyChanged().
    void show(const WallpaperMonitor& m) { fakes.wallpaper->shown = std::vector<WallpaperMonitor>{m}; }
    // Each call makes another registrar on the same platform. The returned reference stays good
    // when the vector grows, because the registrars sit on the heap.
    SentryTestRegistrar& registerPlugin()
    {
        registrars.push_back(std::make_unique<SentryTestRegistrar>(fakes.platform));
        backdrop_sentry::BackdropSentryPlugin::RegisterWithRegistrar(*registrars.back());
        return *registrars.back();
    }
    void listen()
    {
        platform::EventChannel(fakes.platform.channels().hostEnd(), QStringLiteral("quvio/wallpaper_events"))
            .listen({}, &context, {[this](const QVariant& e) { events << e; }, {}, {}});
    }
    // Events travel over the pipe: let them arrive.
    void settle() { QTest::qWait(30); }
    // Gives the first monitor's path, or an empty string when the event lacks any of the levels on
    // the way.
    [[nodiscard]] static QString pathOf(const QVariant& event)
    {
        return event.toMap().value(QStringLiteral("monitors")).toList().value(0).toMap().value(QStringLiteral("path")).toString();
    }
    // Reads the state shared by all plugins, not that of one registrar.
    [[nodiscard]] static bool running() { return backdrop_sentry::watcherState().running.load(); }
};

TEST_F(WallpaperWatcher, SubscribingGivesOneEventWithExactlyTheCurrentState)
{
    // Letters outside ASCII and a space, to show that the path comes through the channel byte for
    // byte.
    const std::string path = "/home/ü/壁纸 1.png";
    show({path, "solid_color", "0 99 177"});
    registerPlugin();
    // A pass before anyone listens must not leave an event waiting, or the listener would get two.
    backdrop_sentry::RunWallpaperPass();
    settle();
    listen();
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 5000);
    backdrop_sentry::RunWallpaperPass();
    settle();
    ASSERT_EQ(events.size(), 1) << "an unchanged desktop sends nothing after start";

    const QVariantMap e = events[0].toMap();
    // QVariantMap keeps its keys sorted, so the expected list is in alphabetical order. Comparing
    // the whole list also catches an extra key.
    EXPECT_EQ(e.keys(), (QStringList{"eventType", "monitors"}));
    EXPECT_EQ(e.value("eventType"), QVariant(QStringLiteral("wallpaperChanged")));
    const QVariantList monitors = e.value("monitors").toList();
    ASSERT_EQ(monitors.size(), 1);
    const QVariantMap m = monitors[0].toMap();
    EXPECT_EQ(m.keys(), (QStringList{"color", "path", "type"}));
    for (const QVariant& v : m)
        EXPECT_EQ(v.userType(), QMetaType::QString);
    EXPECT_EQ(m.value("path").toString().toUtf8().toStdString(), path);
    EXPECT_EQ(m.value("type"), QVariant(QStringLiteral("solid_color")));
    EXPECT_EQ(m.value("color"), QVariant(QStringLiteral("0 99 177")));
}

// One case: the state at the start, the states shown before the next pass, and how many events
// that pass may send. finalPath is read only when an event is expected.
struct ChangeRow {
    const char* name;
    WallpaperMonitor start;
    std::vector<WallpaperMonitor> steps; // all between two passes
    int events;
    const char* finalPath;
};
// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const ChangeRow& row, std::ostream* os) { *os << row.name; }

class WallpaperWatcherChanges : public WallpaperWatcher, public ::testing::WithParamInterface<ChangeRow> {};

TEST_P(WallpaperWatcherChanges, OnePassReportsTheFinalStateOnceOrNothing)
{
    const ChangeRow& row = GetParam();
    show(row.start);
    registerPlugin();
    listen();
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 5000);
    // Drops the event that subscribing gives, so that only changes are counted.
    events.clear();
    for (const auto& s : row.steps)
        show(s);
    // The second pass must add nothing. In several_in_one_pass the first goes from a.png to c.png
    // and sends one event, b.png is never seen, and the second finds c.png unchanged.
    backdrop_sentry::RunWallpaperPass();
    backdrop_sentry::RunWallpaperPass();
    settle();
    ASSERT_EQ(events.size(), row.events);
    if (row.events) {
        EXPECT_EQ(pathOf(events[0]), QString::fromUtf8(row.finalPath));
    }
}

// The start of every row but colour_only. undone_before_the_pass also ends on it, so its pass
// finds no difference.
const WallpaperMonitor kA{"/p/a.png", "picture", ""};
INSTANTIATE_TEST_SUITE_P(
    Rows, WallpaperWatcherChanges,
    ::testing::Values(ChangeRow{"unchanged", kA, {}, 0, ""},
                      ChangeRow{"path", kA, {{"/p/b.png", "picture", ""}}, 1, "/p/b.png"},
                      ChangeRow{"letter_case_only", kA, {{"/p/A.png", "picture", ""}}, 1, "/p/A.png"},
                      ChangeRow{"type_only", kA, {{"/p/a.png", "slideshow", ""}}, 1, "/p/a.png"},
                      ChangeRow{"colour_only", {"", "solid_color", "1 2 3"}, {{"", "solid_color", "4 5 6"}}, 1, ""},
                      ChangeRow{"several_in_one_pass", kA,
                                {{"/p/b.png", "picture", ""}, {"/p/c.png", "picture", ""}}, 1, "/p/c.png"},
                      ChangeRow{"undone_before_the_pass", kA, {{"/p/b.png", "picture", ""}, kA}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallpaperWatcher, TheReadersSignalStartsAPassAtOnceAndTheTimerCatchesAMissedOne)
{
    registerPlugin();
    listen();
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 5000);
    show({"/p/b.png", "picture", ""});
    // No pass is run by hand here, so the event within half a second has to come from the signal.
    fakes.wallpaper->notifyChanged();
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 2, 500);
    EXPECT_EQ(pathOf(events[1]), QStringLiteral("/p/b.png"));

    show({"/p/c.png", "picture", ""}); // no signal this time
    // With no signal, only the timer can find this. Three intervals leave room for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, 3 * backdrop_sentry::kPassIntervalMs);
    EXPECT_EQ(pathOf(events[2]), QStringLiteral("/p/c.png"));
}

TEST_F(WallpaperWatcher, AChangeWhileNobodyListensIsUsedUp)
{
    registerPlugin();
    show({"/p/b.png", "picture", ""});
    // This pass takes b.png as the last state seen although no one hears of it.
    backdrop_sentry::RunWallpaperPass();
    listen();
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 5000);
    EXPECT_EQ(pathOf(events[0]), QStringLiteral("/p/b.png")) << "a later listener gets the current state";
    backdrop_sentry::RunWallpaperPass();
    settle();
    EXPECT_EQ(events.size(), 1) << "the missed change is not sent again";
}

TEST_F(WallpaperWatcher, TwoRegistrationsShareOneWatcherAndEitherPluginsEndStopsIt)
{
    registerPlugin();
    registerPlugin();
    // Two registrations but one watch begun and one open: the second joins the running watcher.
    EXPECT_EQ(fakes.wallpaper->watchCalls, 1);
    EXPECT_EQ(fakes.wallpaper->liveWatches(), 1);
    listen();
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 5000);

    // Only the first registrar's plugin ends. The second still holds its own, yet the watcher
    // stops for both.
    registrars.front()->plugins.clear();
    EXPECT_FALSE(running());
    EXPECT_EQ(fakes.wallpaper->liveWatches(), 0);
    show({"/p/b.png", "picture", ""});
    // Even a pass run by hand sends nothing once the watcher has stopped.
    backdrop_sentry::RunWallpaperPass();
    settle();
    EXPECT_EQ(events.size(), 1);

    registerPlugin(); // the next registration starts again
    EXPECT_TRUE(running());
    // The count goes from 1 to 2 because a stopped watcher opens a new watch.
    EXPECT_EQ(fakes.wallpaper->watchCalls, 2);
}

TEST_F(WallpaperWatcher, AReaderThatCannotStartLeavesTheNextRegistrationFreeToStart)
{
    // The reader refuses the watch, so running must fall back to false. Were it left true, the
    // next registration would take the watcher as started and never open a watch.
    fakes.wallpaper->failWatch = true;
    registerPlugin();
    EXPECT_FALSE(running());
    fakes.wallpaper->failWatch = false;
    registerPlugin();
    EXPECT_TRUE(running());
    EXPECT_EQ(fakes.wallpaper->liveWatches(), 1);
}

} // namespace
