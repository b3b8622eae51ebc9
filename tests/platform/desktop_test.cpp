/*
 * Tests the desktop implementations against real surroundings where possible: key files in a
 * temporary directory, child processes, Qt windows and a private D-Bus daemon. The D-Bus tests
 * export a fake service that lives on the fixture's thread, then drive the class under test from
 * the test thread; a mutex in the fake guards what both threads touch. Results that arrive through
 * the event loop are waited for with a time limit, and something that must not happen is checked
 * after a short pause.
 */
#include "platform/desktop/dbusnotifier.h"
#include "waituntil.h"
#include "platform/desktop/desktopbasics.h"
#include "platform/desktop/localmultiview.h"
#include "platform/desktop/portalcolorscheme.h"
#include "platform/desktop/sodiumsecretprotector.h"
#include "platform/fake/fakeplatform.h"

#include "corekit/secretbox.h"
#include "dbusfixture.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <vector>

using platform::ColorScheme;
using platform::RegValue;

// ---- secret protection ----

TEST(SodiumSecretProtector, SealsForThisUserOnly)
{
    testkit::ScopedTestDirs dirs;
    const QString keyFile = dirs.supportDir() + QStringLiteral("/secret.key");
    EXPECT_EQ(platform::desktop::SodiumSecretProtector::defaultKeyFile(), keyFile);
    platform::desktop::SodiumSecretProtector box;

    // Has to come before the first seal, which creates the key.
    EXPECT_FALSE(box.unseal(QByteArray(64, 'x'))) << "nothing unseals before a key exists";
    const auto sealed = box.seal(QByteArrayLiteral("token-123"));
    ASSERT_TRUE(sealed);
    EXPECT_FALSE(sealed->contains("token-123"));
    EXPECT_NE(*box.seal(QByteArrayLiteral("token-123")), *sealed) << "a fresh nonce every time";
    // Masks out the owner's read and write bits; anything left would be access for others or an
    // execute bit.
    EXPECT_EQ(QFile::permissions(keyFile) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser), 0);

    // Another instance (another process) reads the same key.
    EXPECT_EQ(platform::desktop::SodiumSecretProtector().unseal(*sealed), QByteArrayLiteral("token-123"));
    // An empty secret comes back as a value that is empty. A missing value would not compare
    // equal.
    EXPECT_EQ(box.unseal(*box.seal({})), QByteArray());

    QByteArray tampered = *sealed;
    // Flips one bit and keeps the length, so only a check of the content can notice.
    tampered[tampered.size() - 1] = char(tampered.back() ^ 1);
    EXPECT_FALSE(box.unseal(tampered));
    EXPECT_FALSE(box.unseal(sealed->left(20)));

    // The settings store's sealer shares the key and the format.
    EXPECT_EQ(corekit::SecretBox(keyFile).open(*sealed), QByteArrayLiteral("token-123"));

    const QString otherKey = dirs.root() + QStringLiteral("/other.key");
    platform::desktop::SodiumSecretProtector foreign(otherKey);
    // Sealing creates the other key first, so the refusal below comes from a different key and not
    // from a missing one.
    ASSERT_TRUE(foreign.seal("x"));
    EXPECT_FALSE(foreign.unseal(*sealed)) << "a value sealed under another key";
}

// ---- wallpaper and process start ----

TEST(DesktopProcessLauncher, PassesArgumentsVerbatimWithoutAShell)
{
    platform::desktop::DesktopProcessLauncher launcher;
    QObject context;
    std::optional<platform::ProcessResult> result;
    // A shell would run the echo and id commands and split "two words". Passed verbatim, both come
    // out of printf unchanged.
    const QStringList args{QStringLiteral("$(echo injected); `id` | cat > x"), QStringLiteral("two words")};
    // The format holds a backslash and an n, which printf itself turns into the line break that
    // join() puts between the arguments below.
    launcher.run(QStringLiteral("printf"), {QStringLiteral("%s\\n%s"), args[0], args[1]}, &context,
                 [&](const platform::ProcessResult& r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    EXPECT_TRUE(result->started);
    EXPECT_EQ(result->exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(result->standardOutput), args.join(QLatin1Char('\n')));

    // Without the reset, the wait below would be satisfied by the first result.
    result.reset();
    launcher.run(QStringLiteral("/nonexistent/program"), {}, &context,
                 [&](const platform::ProcessResult& r) { result = r; });
    // A program that cannot start still gets its callback, with started false and an error text,
    // so callers need not handle silence.
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    EXPECT_FALSE(result->started);
    EXPECT_FALSE(result->errorText.isEmpty());
    EXPECT_FALSE(launcher.startDetached(QStringLiteral("/nonexistent/program"), {}, {}));
}

// ---- window manager and screens ----

TEST(DesktopWindowManager, FlagsFollowTheRequests)
{
    platform::desktop::DesktopWindowManager wm;
    QWidget w;
    w.resize(300, 200);
    w.show();
    // QWidget::setWindowFlags hides a shown widget, so a change of flags made that way has to be
    // followed by showing it again.
    wm.setFrameless(&w, true);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w.isVisible()) << "a flag change keeps the window shown";
    wm.setAlwaysOnTop(&w, true);
    EXPECT_TRUE(wm.isAlwaysOnTop(&w));
    wm.setSkipTaskbar(&w, true);
    EXPECT_TRUE(wm.skipsTaskbar(&w));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint)) << "other flags survive";
    // Clearing is checked as well as setting, with both flags set beforehand.
    wm.setSkipTaskbar(&w, false);
    wm.setAlwaysOnTop(&w, false);
    EXPECT_FALSE(wm.skipsTaskbar(&w));
    EXPECT_FALSE(wm.isAlwaysOnTop(&w));
    wm.maximize(&w);
    EXPECT_TRUE(wm.isMaximized(&w));
    wm.restore(&w);
    EXPECT_FALSE(wm.isMaximized(&w));
    wm.setFrameless(nullptr, true); // harmless
}

// The tray's way back: a minimised window (maximised or not) comes back as it was, in front
// and active; show() alone leaves it minimised.
TEST(DesktopWindowManager, BringToFrontLeavesTheMinimisedStateAndKeepsMaximised)
{
    platform::desktop::DesktopWindowManager wm;
    // A second window to take the activation away, so that the return of w can be seen.
    QWidget other;
    other.resize(200, 100);
    other.show();
    // Each round makes its own w, so no window state carries over from the normal to the maximised
    // case.
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        QWidget w;
        w.resize(300, 200);
        if (maximised)
            wm.maximize(&w);
        else
            w.show();
        wm.minimize(&w);
        ASSERT_TRUE(wm.isMinimized(&w));
        other.activateWindow();
        // The window system reports activation later, hence the wait. Were w still active, the
        // same check after bringToFront would prove nothing.
        QTRY_COMPARE(QApplication::activeWindow(), &other);

        wm.bringToFront(&w);
        EXPECT_FALSE(wm.isMinimized(&w));
        // Minimised and maximised are separate state flags in Qt and can be set together; only the
        // first may be cleared.
        EXPECT_EQ(wm.isMaximized(&w), maximised);
        EXPECT_TRUE(w.isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), &w);

        // Hidden while minimised (then sent to the tray): shown again, not minimised.
        wm.minimize(&w);
        // Now two things have to be undone, the hiding and the minimised state.
        w.hide();
        wm.bringToFront(&w);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(wm.isMinimized(&w));
    }
    wm.bringToFront(nullptr); // harmless
}

// ---- mini views ----

namespace {
// Embedding a browser makes the toolkit drop a shown window's native window and make a new
// one; this does the same on demand.
class RecreatableWindow : public QWidget {
public:
    static void recreateNative(QWidget* w)
    {
        // destroy() and create() are protected in QWidget. Named through the derived class they
        // are reachable, yet the pointers have QWidget's member type, so they can be called on a
        // widget that is no RecreatableWindow.
        const auto drop = &RecreatableWindow::destroy;
        const auto make = &RecreatableWindow::create;
        (w->*drop)(true, true);
        (w->*make)(0, true, true);
        w->show();
    }
};

// What one step does: MainWindow and View replace that side's native window, Pin and Unpin switch
// the view's always-on-top setting.
enum class Recreated { MainWindow, View, Pin, Unpin };
struct ViewLinkRow {
    const char* name;
    std::vector<Recreated> steps;
    // Defined inside the struct as a friend, so gtest finds it by argument-dependent lookup and
    // prints the name.
    friend void PrintTo(const ViewLinkRow& row, std::ostream* os) { *os << row.name; }
};

class MiniViewTransientLink : public ::testing::TestWithParam<ViewLinkRow> {};
} // namespace

// The mini view stays above the main window only while its native window names the main
// window's as its transient parent; either side getting a new native window must keep that.
TEST_P(MiniViewTransientLink, SurvivesNewNativeWindows)
{
    platform::Platform p;
    // The views get their window manager through the platform, so it has to be set before they are
    // used.
    p.setWindows(std::make_unique<platform::desktop::DesktopWindowManager>());
    QWidget main;
    main.resize(400, 300);
    main.show();
    platform::desktop::LocalMultiViewWindows views(p);
    // Zero means no view yet; the real id comes through the callback, perhaps only after the event
    // loop has run.
    qint64 id = 0;
    QObject context;
    views.createView({QStringLiteral("mini"), 10, 10, 200, 150, &main}, &context, [&](qint64 v) { id = v; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return id != 0; }));
    QWidget* view = views.view(id);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->windowHandle(), nullptr);
    // Checked before any step, so that a failure further down can be blamed on a step.
    ASSERT_EQ(view->windowHandle()->transientParent(), main.windowHandle()) << "linked from the start";
    EXPECT_EQ(view->windowHandle()->type(), Qt::Dialog) << "X11 drops the link of a plain window";

    // The link is checked after each step and not just at the end, so one that is lost and
    // restored later still fails.
    for (Recreated step : GetParam().steps) {
        switch (step) {
        case Recreated::MainWindow:
            RecreatableWindow::recreateNative(&main);
            break;
        case Recreated::View:
            RecreatableWindow::recreateNative(view);
            break;
        case Recreated::Pin:
        case Recreated::Unpin:
            views.setAlwaysOnTop(id, step == Recreated::Pin);
            break;
        }
        // Lets work that was put off to the event loop finish before the link is looked at.
        QCoreApplication::processEvents();
        ASSERT_NE(main.windowHandle(), nullptr);
        ASSERT_NE(view->windowHandle(), nullptr);
        // Both handles are fetched anew each time, because a recreated widget has a new QWindow
        // and an older pointer would dangle.
        EXPECT_EQ(view->windowHandle()->transientParent(), main.windowHandle());
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->windowHandle()->type(), Qt::Dialog);
    }
    views.close(id);
}

// The last two rows take the same two steps in opposite order, since either can come first in use.
INSTANTIATE_TEST_SUITE_P(Rows, MiniViewTransientLink,
    ::testing::Values(
        ViewLinkRow{"MainWindowRecreated", {Recreated::MainWindow}},
        ViewLinkRow{"MainWindowRecreatedTwice", {Recreated::MainWindow, Recreated::MainWindow}},
        ViewLinkRow{"ViewRecreated", {Recreated::View}},
        ViewLinkRow{"PinThenUnpin", {Recreated::Pin, Recreated::Unpin}},
        ViewLinkRow{"MainWindowRecreatedThenPinned", {Recreated::MainWindow, Recreated::Pin}},
        ViewLinkRow{"PinnedThenMainWindowRecreated", {Recreated::Pin, Recreated::MainWindow}}),
    [](const ::testing::TestParamInfo<ViewLinkRow>& info) { return std::string(info.param.name); });

TEST(DesktopScreens, DescribesTheScreensInLogicalPixels)
{
    platform::desktop::DesktopScreens screens;
    const auto all = screens.screens();
    ASSERT_FALSE(all.isEmpty());
    const auto primary = screens.primary();
    EXPECT_TRUE(primary.primary);
    EXPECT_FALSE(primary.workArea.isEmpty());
    // The work area may be smaller than the screen, where panels take space, but never reaches
    // outside it.
    EXPECT_TRUE(primary.geometry.contains(primary.workArea));
    EXPECT_GT(primary.logicalDpi, 0);
    // A point on no screen falls back to the primary one, so callers get a usable screen for a
    // window that lies outside.
    EXPECT_EQ(screens.screenAt(QPoint(-100000, -100000)).name, primary.name);
}

// ---- colour scheme ----

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Called from the test thread while the object lives on the service thread. The value is
    // stored before the signal is posted, so a client that reacts by reading gets the new value or
    // a later one.
    void setScheme(uint v)
    {
        {
            // The inner scope releases the lock before the signal is posted.
            QMutexLocker lock(&m_mutex);
            m_value = v;
        }
        // Once the object has been moved, this queues the lambda to the service thread and the
        // signal is emitted there. The value is captured by copy because the lambda runs later.
        QMetaObject::invokeMethod(this, [this, v] {
            emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                QDBusVariant(v));
        });
    }
public slots:
    // D-Bus calls arrive here on the service thread, so a blocking read from the test thread still
    // gets its answer.
    QDBusVariant ReadOne(const QString& ns, const QString& key)
    {
        QMutexLocker lock(&m_mutex);
        if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(m_value);
        return QDBusVariant(QString());
    }
signals:
    void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    // Guards m_value, which the test thread writes and the service thread reads.
    QMutex m_mutex;
    // Starts at 1, which the source reports as Dark. As the source itself begins at Light, the
    // first read is a visible change.
    uint m_value = 1;
};

TEST(PortalColorScheme, FollowsThePortalSettingAndItsChangeSignal)
{
    PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no dbus-daemon";
    auto* portal = new FakePortal; // owned by the service thread; freed with the process
    ASSERT_TRUE(bus.serve(QStringLiteral("org.freedesktop.portal.Desktop"),
                          QStringLiteral("/org/freedesktop/portal/desktop"), portal));
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fakes(dirs.root());
    platform::desktop::PortalColorScheme source(fakes.platform, bus.client(QStringLiteral("portal-client")));
    // Attached before start(), so the change made during start is counted.
    QSignalSpy spy(&source, &platform::ColorSchemeSource::changed);

    EXPECT_EQ(source.current(), ColorScheme::Light);
    source.start();
    EXPECT_TRUE(source.usesPortal());
    EXPECT_EQ(source.current(), ColorScheme::Dark) << "read once during start";
    ASSERT_EQ(spy.size(), 1);

    portal->setScheme(2); // prefer light
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, 5000);
    EXPECT_EQ(spy.at(1).at(0).value<ColorScheme>(), ColorScheme::Light);
    portal->setScheme(0); // no preference is light too: no change to report
    portal->setScheme(1);
    // The third signal belongs to 1: Light was already in force when 0 came in. The check for Dark
    // below confirms it.
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 3, 5000);
    EXPECT_EQ(source.current(), ColorScheme::Dark);
    // Named connections are kept for the whole process until they are dropped by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
}

TEST(PortalColorScheme, WithoutAPortalFollowsTheRegistryValue)
{
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fakes(dirs.root());
    const QString key = QString::fromLatin1(platform::kPersonalizeKey);
    const QString value = QString::fromLatin1(platform::kAppsUseLightThemeValue);
    // Written before start(), where 0 means Dark, so the first look already finds a change from
    // Light.
    fakes.registry->setValue(key, value, RegValue::dword(0));
    // A bus address nobody listens on: no portal answers.
    platform::desktop::PortalColorScheme source(
        fakes.platform, QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
    QSignalSpy spy(&source, &platform::ColorSchemeSource::changed);
    source.start();
    EXPECT_FALSE(source.usesPortal());
    EXPECT_EQ(source.current(), ColorScheme::Dark);
    ASSERT_EQ(spy.size(), 1);

    // No portal signal exists here; the source notices the new value by looking at the registry
    // again every kPollMs.
    fakes.registry->setValue(key, value, RegValue::dword(1));
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, 5000);
    EXPECT_EQ(source.current(), ColorScheme::Light);
    fakes.registry->removeValue(key, value); // absent (older systems) counts as light
    PASS_TIMERS_OF(platform::desktop::PortalColorScheme::kPollMs * 2); // two more looks
    // The value went from 1 to absent, both Light, so two further looks must add no third signal.
    EXPECT_EQ(spy.size(), 2);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

// ---- notifications ----

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Seen { QString summary; QString body; uint replaces; int timeout; };
    // Returns a copy made under the lock, as Notify may append on the service thread at the same
    // moment.
    QList<Seen> seen() { QMutexLocker lock(&m_mutex); return m_seen; }
public slots:
    // The unused parameters have to stay: the exported D-Bus signature is built from the slot's
    // parameter types.
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int timeout)
    {
        QMutexLocker lock(&m_mutex);
        m_seen.append({summary, body, replacesId, timeout});
        // The call is recorded first, so ids run 101, 102, 103. None is 0, the value that stands
        // for "replaces nothing".
        return 100u + uint(m_seen.size());
    }
private:
    QMutex m_mutex;
    QList<Seen> m_seen;
};

TEST(DBusNotifier, SendsToTheNotificationServiceAndReplacesItsToast)
{
    PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no dbus-daemon";
    {
        // Before the service exists: nothing is sent and nothing fails.
        platform::desktop::DBusNotifier early(bus.client(QStringLiteral("early")));
        early.showToast(QStringLiteral("t"), QStringLiteral("b"));
        // Each call in flight would have a watcher as a child of the notifier; none means that
        // nothing was sent.
        EXPECT_TRUE(early.findChildren<QDBusPendingCallWatcher*>().isEmpty());
    }
    auto* service = new FakeNotifications;
    ASSERT_TRUE(bus.serve(QStringLiteral("org.freedesktop.Notifications"),
                          QStringLiteral("/org/freedesktop/Notifications"), service));
    platform::desktop::DBusNotifier notifier(bus.client(QStringLiteral("notify-client")));
    notifier.showToast(QStringLiteral("快讯"), QStringLiteral("first"));
    QTRY_COMPARE_WITH_TIMEOUT(service->seen().size(), 1, 5000);
    // Seeing the call arrive is not enough: the id travels back in the reply. A second toast sent
    // before that would have no 101 to replace.
    QTRY_COMPARE_WITH_TIMEOUT(notifier.lastToastId(), 101u, 5000);
    notifier.showToast(QStringLiteral("快讯"), QStringLiteral("second"));
    // The local notification follows two toasts, yet must not replace them: its replaces field is
    // checked to be 0 below.
    notifier.showLocalNotification({QStringLiteral("日历提醒"), QStringLiteral("日历"), QStringLiteral("reminder"), 7});
    QTRY_COMPARE_WITH_TIMEOUT(service->seen().size(), 3, 5000);
    // One snapshot for all the checks, taken once the three calls are in.
    const auto seen = service->seen();
    EXPECT_EQ(seen[0].summary, QStringLiteral("快讯"));
    EXPECT_EQ(seen[0].replaces, 0u);
    EXPECT_EQ(seen[1].replaces, 101u) << "a toast replaces the previous toast";
    EXPECT_EQ(seen[2].replaces, 0u);
    // In the notification protocol, -1 leaves the display time to the server.
    EXPECT_EQ(seen[2].timeout, -1);
    EXPECT_EQ(seen[2].summary, QStringLiteral("日历")) << "the title is the summary: the desktop has no heading field";
    EXPECT_EQ(seen[2].body, QStringLiteral("reminder"));
    QDBusConnection::disconnectFromBus(QStringLiteral("early"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notify-client"));
}

TEST(DBusNotifier, WithoutABusDoesNothing)
{
    const QDBusConnection bus =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nobus"));
    // The rest only means something if the connection really failed.
    ASSERT_FALSE(bus.isConnected());
    {
        platform::desktop::DBusNotifier notifier(bus);
        // Started before the two calls, so a call that blocked until a timeout would show in the
        // elapsed time.
        QElapsedTimer clock;
        clock.start();
        notifier.showToast(QStringLiteral("a"), QStringLiteral("b"));
        notifier.showLocalNotification({QStringLiteral("h"), QStringLiteral("a"), QStringLiteral("b"), 1});
        // Nothing was sent: no call waits for an answer, none came, and nothing blocked.
        EXPECT_TRUE(notifier.findChildren<QDBusPendingCallWatcher*>().isEmpty());
        // Gives a late answer the chance to set the id; the 50 ms lie well inside the limit of
        // 1000 checked below.
        QTest::qWait(50);
        EXPECT_EQ(notifier.lastToastId(), 0u);
        EXPECT_LT(clock.elapsed(), 1000);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
}

#include "desktop_test.moc"
