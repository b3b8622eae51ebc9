/*
 * Runs method calls and event streams across an in-process MessagePipe, with the host side on one
 * end and the plug-in side on the other. Channels on the two ends meet by name, and messages and
 * replies travel through the Qt event loop, so the tests send, wait for a count to be reached and
 * then check. The last two tests put PluginHost on the plug-in end and look at loading, answering,
 * unloading and refused names.
 */
#include "platform/eventchannel.h"
#include "platform/methodchannel.h"
#include "platform/pluginhost.h"
#include "platform/fake/fakeplatform.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSysInfo>
#include <map>
#include <QTest>

using platform::EventChannel;
using platform::MessagePipe;
using platform::MethodCall;
using platform::MethodChannel;
using platform::MethodReply;
using platform::MethodResult;

namespace {

// Collects what a call or stream delivers; waits on the event loop with generous bounds.
struct Results {
    // Kept in order of arrival; the first test indexes them by the order of its calls.
    QList<MethodResult> results;
    QVariantList events;
    QList<MethodResult> errors;
    // Number of end-of-stream callbacks.
    int done = 0;
};

} // namespace

TEST(MethodChannel, CallReachesTheOtherEndAndReturnsItsAnswer)
{
    MessagePipe pipe;
    // The same name on both ends is what pairs the two channels.
    const MethodChannel host(pipe.hostEnd(), QStringLiteral("calc"));
    const MethodChannel plugin(pipe.pluginEnd(), QStringLiteral("calc"));
    plugin.setMethodCallHandler([](const MethodCall& call, const MethodReply& reply) {
        if (call.method == QLatin1String("add")) {
            // value() gives an invalid QVariant for a missing index, which converts to 0, so a
            // short list is no error.
            const QVariantList args = call.arguments.toList();
            reply.success(args.value(0).toLongLong() + args.value(1).toLongLong());
        } else if (call.method == QLatin1String("fail")) {
            reply.error(QStringLiteral("bad"), QStringLiteral("asked to fail"));
            reply.success(1); // a second answer is ignored
        }
        // anything else: the reply is dropped unanswered -> not implemented
    });

    QObject context;
    Results r;
    host.invokeMethod(QStringLiteral("add"), QVariantList{2, 40}, &context, [&](const MethodResult& m) { r.results << m; });
    EXPECT_TRUE(r.results.isEmpty()) << "replies come later, from the event loop";
    host.invokeMethod(QStringLiteral("fail"), {}, &context, [&](const MethodResult& m) { r.results << m; });
    host.invokeMethod(QStringLiteral("nope"), {}, &context, [&](const MethodResult& m) { r.results << m; });
    QTRY_COMPARE_WITH_TIMEOUT(r.results.size(), 3, 5000);
    // Three answers do not prove there is no fourth. This wait gives the second answer to "fail"
    // time to turn up before the size is checked again.
    QTest::qWait(20);
    ASSERT_EQ(r.results.size(), 3);
    EXPECT_EQ(r.results[0].value, QVariant(42LL));
    EXPECT_EQ(r.results[1].errorCode, QStringLiteral("bad"));
    // The handler ran for "nope" but let its reply go without using it.
    EXPECT_EQ(r.results[2].kind, MethodResult::Kind::NotImplemented);
}

TEST(MethodChannel, NoHandlerMeansNotImplementedAndAGoneContextGetsNothing)
{
    MessagePipe pipe;
    const MethodChannel host(pipe.hostEnd(), QStringLiteral("nobody"));
    Results r;
    QObject context;
    host.invokeMethod(QStringLiteral("x"), {}, &context, [&](const MethodResult& m) { r.results << m; });
    QTRY_COMPARE_WITH_TIMEOUT(r.results.size(), 1, 5000);
    EXPECT_EQ(r.results[0].kind, MethodResult::Kind::NotImplemented);

    // From here on the name has a handler, so the next call gets through and the counter can prove
    // it.
    const MethodChannel plugin(pipe.pluginEnd(), QStringLiteral("nobody"));
    int handled = 0;
    plugin.setMethodCallHandler([&](const MethodCall&, const MethodReply& reply) { ++handled; reply.success(); });
    auto* doomed = new QObject;
    host.invokeMethod(QStringLiteral("x"), {}, doomed, [&](const MethodResult& m) { r.results << m; });
    // Deleted before the event loop runs again, so the call is still under way. The handler runs
    // all the same; only the callback is lost.
    delete doomed;
    QTRY_COMPARE_WITH_TIMEOUT(handled, 1, 5000);
    // A reply that must not come cannot be waited for by count, so time is allowed to pass
    // instead.
    QTest::qWait(50);
    EXPECT_EQ(r.results.size(), 1) << "the reply to a destroyed context is dropped";
}

TEST(EventChannel, ListenReceivesEventsUntilCancelOrEnd)
{
    MessagePipe pipe;
    const EventChannel producer(pipe.pluginEnd(), QStringLiteral("ticks"));
    // Holds the sink after the listen handler has returned, so the test can emit from outside it.
    std::optional<platform::EventSink> sink;
    QVariantList cancelled;
    // The first callback runs on listen and returns nullopt to accept or an error to refuse. The
    // second runs on cancel and gets the argument given to cancel.
    producer.setStreamHandler({
        [&](const QVariant& args, const platform::EventSink& s) -> std::optional<MethodResult> {
            if (args.toString() == QLatin1String("refuse"))
                return MethodResult::error(QStringLiteral("denied"));
            sink = s;
            return std::nullopt;
        },
        [&](const QVariant& args) { cancelled << args; },
    });

    const EventChannel consumer(pipe.hostEnd(), QStringLiteral("ticks"));
    QObject context;
    Results r;
    // In order: event, error and end of stream.
    auto listener = EventChannel::Listener{
        [&](const QVariant& e) { r.events << e; },
        [&](const MethodResult& e) { r.errors << e; },
        [&] { ++r.done; },
    };
    consumer.listen(QStringLiteral("go"), &context, listener);
    // Listening is a message too: the producer sees it only once the event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(sink.has_value(), 5000);
    sink->success(1);
    // An error does not end the stream, as the event sent after it still arrives.
    sink->error(QStringLiteral("glitch"));
    sink->success(2);
    QTRY_COMPARE_WITH_TIMEOUT(r.events.size(), 2, 5000);
    EXPECT_EQ(r.events, (QVariantList{1LL, 2LL}));
    // The error was sent between the two events, so it must be in once the second has arrived.
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_EQ(r.errors[0].errorCode, QStringLiteral("glitch"));

    consumer.cancel(QStringLiteral("bye"));
    QTRY_COMPARE_WITH_TIMEOUT(cancelled.size(), 1, 5000);
    EXPECT_EQ(cancelled[0], QVariant(QStringLiteral("bye")));
    EXPECT_FALSE(sink->isActive());
    // The producer may still hold a sink the consumer has cancelled; sending on it has no effect.
    sink->success(3);
    QTest::qWait(50);
    EXPECT_EQ(r.events.size(), 2) << "nothing arrives after cancel";

    // Without the reset, the wait below would be met at once by the old, inactive sink.
    sink.reset();
    consumer.listen(QStringLiteral("again"), &context, listener);
    QTRY_VERIFY_WITH_TIMEOUT(sink.has_value(), 5000);
    sink->endOfStream();
    QTRY_COMPARE_WITH_TIMEOUT(r.done, 1, 5000);

    // A refused listen reaches the consumer's error callback, making this the second error after
    // "glitch".
    consumer.listen(QStringLiteral("refuse"), &context, listener);
    QTRY_COMPARE_WITH_TIMEOUT(r.errors.size(), 2, 5000);
    EXPECT_EQ(r.errors[1].errorCode, QStringLiteral("denied"));
}

TEST(PluginHost, LoadsBothPluginsAndTheyAnswerOnTheirChannels)
{
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fakes(dirs.root());
    MessagePipe& pipe = fakes.platform.channels();
    QObject context;
    Results r;
    std::map<int, MethodResult> answers; // replies may come back in any order
    // The id is captured by value because this parameter is gone when the reply comes. The channel
    // is a temporary and gone by then as well; the reply arrives without it.
    auto call = [&](int id, const QString& channel, const QString& method) {
        MethodChannel(pipe.hostEnd(), channel).invokeMethod(method, {}, &context, [&, id](const MethodResult& m) { answers[id] = m; });
    };
    {
        // The inner scope destroys the host while the pipe lives on, so the calls after it can
        // show what unloading leaves behind.
        platform::PluginHost host(fakes.platform, pipe.pluginEnd());
        for (const QString& name : {QStringLiteral("backdrop_sentry"), QStringLiteral("soundbridge")}) {
            ASSERT_TRUE(host.load(name)) << host.lastError().toStdString();
            EXPECT_TRUE(host.load(name)) << "a second load is a no-op";
        }
        struct Row {
            const char* channel;
            const char* method;
            bool answers;
        };
        // Method names are case-sensitive, and channel names need not be plug-in names: "sdl2"
        // answers although no plug-in of that name is loaded.
        const Row rows[] = {
            {"backdrop_sentry", "getPlatformVersion", true}, {"sdl2", "getPlatformVersion", true},
            {"backdrop_sentry", "GetPlatformVersion", false}, {"sdl2", "GetPlatformVersion", false},
            {"backdrop_sentry", "ping", false},              {"sdl2", "ping", false},
            {"soundbridge", "ping", false},
        };
        // All seven calls go out before the loop runs, with the row index as id to match each
        // reply to its row.
        for (size_t i = 0; i < std::size(rows); ++i)
            call(int(i), QString::fromLatin1(rows[i].channel), QString::fromLatin1(rows[i].method));
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), std::size(rows), 5000);
        for (size_t i = 0; i < std::size(rows); ++i) {
            // operator[] would add a default result for a missing id; the wait above makes sure
            // that each id is there.
            const MethodResult& m = answers[int(i)];
            EXPECT_EQ(m.isSuccess(), rows[i].answers) << rows[i].channel << " " << rows[i].method;
            if (rows[i].answers)
                EXPECT_EQ(m.value, QVariant(QStringLiteral("Linux ") + QSysInfo::kernelVersion())) << rows[i].channel;
            else
                EXPECT_EQ(m.kind, MethodResult::Kind::NotImplemented) << rows[i].channel << " " << rows[i].method;
        }

        EventChannel(pipe.hostEnd(), QStringLiteral("soundbridge/events"))
            .listen(QStringLiteral("echo"), &context,
                    {[&](const QVariant& e) { r.events << e; }, [&](const MethodResult& e) { r.errors << e; }, {}});
        QTest::qWait(100);
        EXPECT_TRUE(r.events.isEmpty()) << "the echo stream is gone";
    }
    // The plug-in objects went with the host and took their handlers along.
    answers.clear();
    // The pipe still answers these calls, just not with success.
    call(0, QStringLiteral("backdrop_sentry"), QStringLiteral("getPlatformVersion"));
    call(1, QStringLiteral("sdl2"), QStringLiteral("getPlatformVersion"));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), size_t(2), 5000);
    EXPECT_FALSE(answers[0].isSuccess());
    EXPECT_FALSE(answers[1].isSuccess());
}

TEST(PluginHost, RefusesNamesThatCouldNameAPathAndMissingPlugins)
{
    testkit::ScopedTestDirs dirs;
    platform::fake::FakePlatform fakes(dirs.root());
    platform::PluginHost host(fakes.platform, fakes.platform.channels().pluginEnd());
    // Path separators, dots, a space, a capital and the empty string. The error text shows that
    // the form of the name was refused, not that a file was missing.
    for (const char* bad : {"../plugins/soundbridge", "/tmp/x", "Soundbridge", "", "sound bridge", "a.b"}) {
        EXPECT_FALSE(host.load(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(host.lastError(), QStringLiteral("not a plug-in name")) << bad;
    }
    // Well formed, so it passes the name check and fails in the lookup with a different error.
    EXPECT_FALSE(host.load(QStringLiteral("no_such_plugin")));
    EXPECT_TRUE(host.lastError().contains(QStringLiteral("not found")));
}
