// The news float window is an engine of its own (a child process of the main window): it
// ends when the user closes its window, and the main window learns it from the process, so
// its next "浮窗" makes a new window instead of bringing a dead one forward.
#include "app/core/collectdatamag.h"
#include "app/core/neighbours.h"
#include "app/news/newsmag.h"
#include "app/root/startup.h"
#include "app/windows/alonebtn.h"
#include "app/windows/multiwindowmag.h"
#include "platform/desktop/localmultiwindow.h"
#include "corekit/localstorageutil.h"
#include "procinfo.h"
#include "testenv.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr char kFloatEngineVar[] = "ORVANTA_FLOAT_ENGINE_HALF";

// Sets an environment variable for the life of the object (children inherit it).
class ScopedEnvVar {
public:
    ScopedEnvVar(const char* name, const QByteArray& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvVar()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvVar(const ScopedEnvVar&) = delete;
    ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

QString openFloatWindow()
{
    bool answered = false;
    QString error = QStringLiteral("<none>");
    app::AloneBtn::openOrRestoreNewsFloatWindow([&](const QString& e) {
        answered = true;
        error = e;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    return error;
}

} // namespace

// Run only as the child of the test below: the float window engine of this executable, whose
// user closes the window once it is on screen.
TEST(FloatWindowEngine, UserClosesTheWindow)
{
    if (!qEnvironmentVariableIsSet(kFloatEngineVar))
        GTEST_SKIP() << "the float-window half of FloatWindowEngine.ClosedWindowEndsItsProcess...";
    const QStringList all = QCoreApplication::arguments();
    const qsizetype at = all.indexOf(QStringLiteral("multi_window"));
    ASSERT_GE(at, 0);
    // As main() leaves it for every engine: the main window lives on in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&user] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == QStringLiteral("subWindowPage")) {
                user.stop();
                w->close();
            }
        }
    });
    user.start();
    // Returns only when the engine ends.
    EXPECT_EQ(app::Startup(all.mid(at)).run(), 0);
}

TEST(FloatWindowEngine, ClosedWindowEndsItsProcessAndTheNextRequestCreatesOne)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    corekit::CollectStorageUtil::init(dirs.supportDir());
    corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true); // no device description
    app::NewsMag::instance().resetForTests();
    app::AloneBtn::resetForTests();
    ScopedEnvVar half(kFloatEngineVar, "1");
    platform::desktop::MainMultiWindowEngine engine(QCoreApplication::applicationFilePath(),
                                                   {QStringLiteral("--gtest_filter=FloatWindowEngine.UserClosesTheWindow")});
    auto windows = std::make_shared<app::MultiWindowMag>(&engine);
    app::Neighbours::setSubWindows(windows);
    QSignalSpy removed(windows.get(), &app::MultiWindowMag::windowRemoved);

    // Nothing saved and nothing open: "浮窗" creates window 1.
    EXPECT_EQ(openFloatWindow(), QString());
    ASSERT_EQ(windows->windowIdsOfKind(QStringLiteral("news")), QList<qint64>{1});

    // Its user closes it: the process ends and the main window no longer counts it.
    const bool ended = QTest::qWaitFor([&] { return removed.count() == 1; }, 10000);
    EXPECT_TRUE(ended) << "the float window's process outlived its window";
    EXPECT_FALSE(windows->hasWindowOfKind(QStringLiteral("news")));
    EXPECT_TRUE(QTest::qWaitFor([] { return testkit::childrenOf(QCoreApplication::applicationPid()).isEmpty(); },
                                5000));

    // So the next "浮窗" makes a new window (2) rather than bringing window 1 forward.
    if (ended) {
        EXPECT_EQ(openFloatWindow(), QString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return removed.count() == 2; }, 10000));
        ASSERT_EQ(removed.count(), 2);
        EXPECT_EQ(removed.at(1).at(0).toLongLong(), 2);
    }

    windows->closeAllWindows();
    app::AloneBtn::resetForTests();
    app::Neighbours::resetAll();
    windows.reset();
    app::NewsMag::instance().resetForTests();
}
