// The engines of separate windows: the frames on their socket, the peer check of the main
// engine, and calls both ways between real processes.
#include "platform/desktop/localmultiwindow.h"
#include "platform/fake/fakemultiwindow.h"
#include "platform/fake/fakeplatform.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocalSocket>
#include <QTest>
#include <QWidget>
#include <QtEndian>

using platform::desktop::MainMultiWindowEngine;
using platform::desktop::MultiWindowFrame;
using platform::desktop::MultiWindowFrameReader;
using platform::desktop::SubMultiWindowEngine;

namespace {

// The fixture sets this variable and the child process inherits it. It is what turns EchoesCalls
// from a skipped test into the window half of the conversation.
constexpr char kChildVar[] = "ORVANTA_MW_CHILD";

// One call as a method handler received it. The sender starts at -1, which is neither the main
// engine (0) nor the first window (1).
struct Received {
    QString method;
    QVariant arguments;
    qint64 sender = -1;
};

} // namespace

TEST(MultiWindowFrames, SplitAndJoinedFramesDecodeWhole)
{
    // The fields are target, sender, method and value: this frame goes from the main engine to
    // window 3, and the next one comes back from 3 to 0.
    const QByteArray a = platform::desktop::encodeMultiWindowFrame({3, 0, QStringLiteral("m1"), QStringLiteral("中文")});
    const QByteArray b = platform::desktop::encodeMultiWindowFrame(
        {0, 3, QStringLiteral("m2"), QVariantMap{{QStringLiteral("n"), QVariant::fromValue<qlonglong>(7)}}});
    MultiWindowFrameReader reader;
    MultiWindowFrame f;
    const QByteArray both = a + b;
    // Byte by byte: nothing until a frame is whole, inside the multi-byte text too.
    QList<MultiWindowFrame> got;
    for (char c : both) {
        // After each byte the reader is drained until it has no whole frame left; a partial frame
        // has to stay buffered for the next append.
        reader.append(QByteArray(1, c));
        while (reader.next(f) == MultiWindowFrameReader::Status::Frame)
            got.push_back(f);
    }
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].target, 3);
    EXPECT_EQ(got[0].value.toString(), QStringLiteral("中文"));
    EXPECT_EQ(got[1].sender, 3);
    // The integer has to keep its 64-bit type through the encoding, not merely its value.
    EXPECT_EQ(got[1].value.toMap().value(QStringLiteral("n")).metaType().id(), QMetaType::LongLong);
}

TEST(MultiWindowFrames, OversizedOrMalformedFramesAreRefused)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // A frame opens with a four-byte big-endian length. This one claims one byte more than the cap
    // and carries no body, so it has to be refused on the length alone, without waiting for the
    // rest.
    QByteArray huge(4, 0);
    qToBigEndian<quint32>(MultiWindowFrameReader::kMaxFrameBytes + 1, huge.data());
    // The length of 1 matches the single body byte, so the frame is complete. It is refused for
    // what it holds, not for missing data.
    QByteArray notAList(4, 0);
    qToBigEndian<quint32>(1, notAList.data());
    notAList.append('\x02'); // true
    // Three bytes are announced and three follow, so the reader cannot answer that it needs more.
    QByteArray garbage(4, 0);
    qToBigEndian<quint32>(3, garbage.data());
    garbage.append("\xff\xff\xff");
    for (const Case& c : {Case{"over the cap", huge}, Case{"not a list", notAList}, Case{"garbage", garbage}}) {
        // Each case gets a new reader, so bytes left over from one cannot affect the next.
        MultiWindowFrameReader reader;
        reader.append(c.bytes);
        MultiWindowFrame f;
        EXPECT_EQ(reader.next(f), MultiWindowFrameReader::Status::Malformed) << c.name;
    }
}

// Run only as a window's engine of the test below: echoes every call back to the main
// engine and closes when told.
TEST(MultiWindowChild, EchoesCalls)
{
    // In an ordinary run of the whole suite nobody passes the window arguments, so the test steps
    // aside instead of failing on them.
    if (!qEnvironmentVariableIsSet(kChildVar))
        GTEST_SKIP() << "the window half of MultiWindowEngines.CallsCrossBothWaysAndCloseIsNoticed";
    const QStringList args = QCoreApplication::arguments();
    // The word multi_window marks the place: the window id follows it, and after that the creation
    // text, which the handler reads at at + 2.
    const qsizetype at = args.indexOf(QStringLiteral("multi_window"));
    ASSERT_GE(at, 0);
    const qint64 id = args.value(at + 1).toLongLong();
    SubMultiWindowEngine engine(id, qEnvironmentVariable(platform::desktop::kMultiWindowServerVar));
    auto* window = new QWidget;
    // Closing then destroys the widget, and that sets closed. Without this attribute a close would
    // only hide it, and the child would wait out its time limit.
    window->setAttribute(Qt::WA_DeleteOnClose);
    engine.attachWindow(window);
    bool closed = false;
    QObject::connect(window, &QObject::destroyed, [&closed] { closed = true; });
    // Runs while the wait below processes events. Each call goes back to engine 0 as "echo", with
    // the original method, arguments and sender packed in a map.
    engine.setMethodHandler([&](const QString& method, const QVariant& arguments, qint64 sender) {
        engine.invokeMethod(0, QStringLiteral("echo"),
                            QVariantMap{{QStringLiteral("method"), method},
                                        {QStringLiteral("arguments"), arguments},
                                        {QStringLiteral("sender"), QVariant::fromValue<qlonglong>(sender)},
                                        {QStringLiteral("creation"), args.value(at + 2)}});
    });
    // The time limit also ends a child whose main process has gone away without closing it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 30000));
}

// Runs a real main engine against child processes. The variable has to be set before a window is
// created, because the child takes its environment at start; it is removed afterwards so that
// other tests do not act as a child.
class MultiWindowEngines : public ::testing::Test {
protected:
    void SetUp() override { qputenv(kChildVar, "1"); }
    void TearDown() override { qunsetenv(kChildVar); }

    // Waits up to 15 seconds for the answer while events are processed. The callback writes to
    // locals, so the wait has to come before the return. An empty result means that creation
    // failed or, with a test failure reported, that no answer came.
    std::optional<qint64> create(MainMultiWindowEngine& engine, const QString& arguments)
    {
        // Kept apart from id because an empty id is a valid answer too.
        bool answered = false;
        std::optional<qint64> id;
        engine.createWindow(arguments, &ctx, [&](std::optional<qint64> r, const QString&) {
            answered = true;
            id = r;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 15000));
        return id;
    }

    QObject ctx;
};

TEST_F(MultiWindowEngines, CallsCrossBothWaysAndCloseIsNoticed)
{
    // The window program is this same test binary, with a filter that makes it run EchoesCalls
    // alone.
    MainMultiWindowEngine engine(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--gtest_filter=MultiWindowChild.EchoesCalls")});
    QList<Received> got;
    engine.setMethodHandler([&](const QString& m, const QVariant& a, qint64 s) { got.push_back({m, a, s}); });
    const auto id = create(engine, QStringLiteral(R"({"windowId":null})"));
    // Window ids start at 1, as 0 stands for the main engine.
    ASSERT_EQ(id, 1);
    EXPECT_TRUE(engine.isConnected(1));
    EXPECT_FALSE(engine.invokeMethod(2, QStringLiteral("x"), {})) << "no such window";

    ASSERT_TRUE(engine.invokeMethod(1, QStringLiteral("ping"), QVariant::fromValue<qlonglong>(5)));
    // Fatal on failure, since got.first() below needs at least one entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty(); }, 10000));
    const QVariantMap echo = got.first().arguments.toMap();
    EXPECT_EQ(got.first().method, QStringLiteral("echo"));
    // There are two senders to tell apart: the echo itself comes from window 1, while the sender
    // inside its map is 0, the one who sent the ping.
    EXPECT_EQ(got.first().sender, 1);
    EXPECT_EQ(echo.value(QStringLiteral("method")).toString(), QStringLiteral("ping"));
    EXPECT_EQ(echo.value(QStringLiteral("sender")).toLongLong(), 0);
    EXPECT_EQ(echo.value(QStringLiteral("creation")).toString(), QStringLiteral(R"({"windowId":null})"))
        << "the argument text reaches the window unchanged";

    // A frame set from here comes back as the window's own frame notice.
    got.clear();
    ASSERT_TRUE(engine.setFrame(1, QRectF(10, 20, 380, 160)));
    ASSERT_TRUE(engine.show(1));
    // The window's own handler receives the frame notice and echoes it, so the name is looked for
    // inside the map and not in r.method.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::any_of(got.begin(), got.end(), [](const Received& r) {
            return r.arguments.toMap().value(QStringLiteral("method")) == QStringLiteral("onWindowFrameChanged");
        });
    }, 10000));

    got.clear();
    ASSERT_TRUE(engine.close(1));
    // Unlike the frame notice, the close notice reaches the main handler directly under its own
    // name.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::any_of(got.begin(), got.end(), [](const Received& r) { return r.method == "onWindowClose"; });
    }, 10000));
    // Searched for again because echoes of other window notices may stand before it in the list.
    const auto closeNotice = std::find_if(got.begin(), got.end(), [](const Received& r) { return r.method == "onWindowClose"; });
    EXPECT_EQ(closeNotice->sender, 1);
    EXPECT_EQ(closeNotice->arguments.toLongLong(), 1);
    EXPECT_FALSE(engine.isConnected(1));
}

TEST_F(MultiWindowEngines, APeerThatIsNotTheWindowsChildIsDropped)
{
    // A child that never connects (it is not a window engine at all).
    MainMultiWindowEngine engine(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), QStringLiteral("exec sleep 30"), QStringLiteral("sh")});
    QList<Received> got;
    engine.setMethodHandler([&](const QString& m, const QVariant& a, qint64 s) { got.push_back({m, a, s}); });
    // create() cannot be used here: it waits for an answer, and this test needs the creation to
    // stay open until close().
    bool answered = false;
    std::optional<qint64> id;
    engine.createWindow(QStringLiteral("{}"), &ctx, [&](std::optional<qint64> r, const QString&) {
        answered = true;
        id = r;
    });
    // Waits for both the socket and the child's process id, so that the engine has a real process
    // to compare the stranger with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.serverPath().isEmpty() && engine.processIdOf(1) > 0; }, 5000));

    // This process names window 1 and sends a close notice for it: it is not that child.
    QLocalSocket forger;
    forger.connectToServer(engine.serverPath());
    ASSERT_TRUE(forger.waitForConnected(5000));
    // The frame claims sender 1. Both frames are written before the engine gets a turn, so the
    // close notice is already under way when the hello is judged.
    forger.write(platform::desktop::encodeMultiWindowFrame({0, 1, QStringLiteral("mw.hello"), {}}));
    forger.write(platform::desktop::encodeMultiWindowFrame({0, 1, QStringLiteral("onSubWindowClose"), {}}));
    forger.flush();
    // The engine and the forger live in the same process, so this wait runs the events of both
    // ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return forger.state() == QLocalSocket::UnconnectedState; }, 5000));
    // Leaves time for a call that might still be queued, so that the empty list below means
    // something.
    QTest::qWait(50);
    EXPECT_TRUE(got.isEmpty());
    EXPECT_FALSE(engine.isConnected(1));
    // The forged hello has not completed the creation either; window 1 is still waiting for its
    // real child.
    EXPECT_FALSE(answered);
    // Closing a window that never connected ends the open creation with an empty id.
    engine.close(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    EXPECT_EQ(id, std::nullopt);
}

TEST(FakeMultiWindowHub, CallsArriveLaterWithTheirSender)
{
    platform::fake::FakeMultiWindowHub hub;
    auto main = hub.makeMainEngine();
    QObject ctx;
    std::optional<qint64> id;
    main->createWindow(QStringLiteral("{}"), &ctx, [&](std::optional<qint64> r, const QString&) { id = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return id.has_value(); }, 1000));
    auto* sub = hub.engine(*id);
    ASSERT_NE(sub, nullptr);
    QList<Received> atMain;
    QList<Received> atSub;
    main->setMethodHandler([&](const QString& m, const QVariant& a, qint64 s) { atMain.push_back({m, a, s}); });
    sub->setMethodHandler([&](const QString& m, const QVariant& a, qint64 s) { atSub.push_back({m, a, s}); });
    EXPECT_TRUE(main->invokeMethod(*id, QStringLiteral("down"), 1));
    EXPECT_TRUE(sub->invokeMethod(0, QStringLiteral("up"), 2));
    // No events have run since the two calls, so a handler that was called directly would show
    // here.
    EXPECT_TRUE(atMain.isEmpty() && atSub.isEmpty()) << "not delivered inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return atMain.size() == 1 && atSub.size() == 1; }, 1000));
    EXPECT_EQ(atSub.first().sender, 0);
    EXPECT_EQ(atMain.first().sender, *id);

    // The window closes itself by its own id. The main engine then has two entries: the earlier
    // "up" and the close notice.
    EXPECT_TRUE(sub->close(*id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return atMain.size() == 2; }, 1000));
    EXPECT_EQ(atMain.last().method, QStringLiteral("onWindowClose"));
    EXPECT_EQ(hub.engine(*id), nullptr);
}

TEST(ScreensGeometry, VirtualDesktopAndTheNearestMonitor)
{
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fake(dirs.root());
    // Copied from the fake's own first screen so that the name "fake-0" and the other fields stay
    // filled in; only the geometry is replaced.
    platform::ScreenDesc left = fake.screens->list.first();
    left.geometry = QRect(0, 0, 1920, 1080);
    platform::ScreenDesc right = left;
    right.name = QStringLiteral("right");
    right.primary = false;
    // Starts where the left screen ends and reaches 200 pixels above it: x runs from 1920 to 3200
    // and y from -200 to 824.
    right.geometry = QRect(1920, -200, 1280, 1024);
    fake.screens->list = {left, right};
    auto& screens = platform::Platform::instance().screens();
    // The union of both: the top is -200 and the lower bottom is 1080, which gives a height of
    // 1280; the width is 1920 + 1280 = 3200.
    EXPECT_EQ(screens.virtualGeometry(), QRect(0, -200, 3200, 1280));
    struct Row {
        const char* name;
        QRect window;
        const char* monitor;
    };
    // The larger overlap wins: from x = 1800 a window 380 wide has 120 pixels on the left screen
    // and 260 on the right, while from 1700 it is 220 against 160. With no overlap the distance
    // decides: 3400 lies 200 past the right edge.
    for (const Row& r : {Row{"mostly right", QRect(1800, 100, 380, 160), "right"},
                         Row{"mostly left", QRect(1700, 100, 380, 160), "fake-0"},
                         Row{"off both, nearer right", QRect(3400, 100, 100, 100), "right"},
                         Row{"off both, nearer left", QRect(-500, 500, 100, 100), "fake-0"}})
        EXPECT_EQ(screens.nearest(r.window).name, QString::fromLatin1(r.monitor)) << r.name;
}
