/*
 * Checks the app side of the webpane channel against a recording backend instead of a real browser
 * engine. Calls made through the manager or a controller end up in the backend's list with their
 * arguments, and events raised on the backend travel the other way to listeners and channel
 * handlers. Replies arrive later through the event loop, so results are polled, while calls that
 * must not happen get a short wait before they are counted. The manager is one object for the
 * whole process, and each test sets up its backend before using it.
 */
#include "waituntil.h"
#include "support/recordingwebbackend.h"

#include "corekit/console.h"
#include "webpane/vipwebauth.h"
#include "webpane/webviewcontroller.h"
#include "webpane/webviewmanager.h"
#include "webpane/webviewpanel.h"

#include <QWidget>

using testsupport::RecordingWebBackend;
using webpane::JavascriptChannel;
using webpane::JavascriptMessage;
using webpane::WebViewController;
using webpane::WebviewManager;

namespace {

WebviewManager& manager() { return WebviewManager::instance(); }

// A created controller: the manager initialised, "create" answered.
struct Created {
    // The controller is created with this widget as its owner, so deleting a Created takes the
    // controller with it, even while a reply is outstanding.
    QWidget owner;
    WebViewController* c = nullptr;
    // No reply given leaves the backend's usual answer, which yields browser id 1. An optional
    // holding an empty QVariant is different: it makes the backend answer null. The constructor
    // returns before the answer arrives, so tests still have to wait for it.
    explicit Created(RecordingWebBackend& backend, std::optional<QVariant> reply = std::nullopt)
    {
        if (reply)
            backend.nextCreateReply = reply;
        manager().initialize();
        c = manager().createWebView(nullptr, &owner);
        c->initialize(QStringLiteral("https://vip.quvio.com/"));
    }
};

// Created, and the routing calls that follow creation delivered.
void waitCreated(RecordingWebBackend& backend, WebViewController* c)
{
    // A controller has its value before the routing calls are delivered. Waiting for the popup
    // call, the later of the two, lets a test clear the recorded calls without a late one turning
    // up in its list.
    QTRY_VERIFY(c->value());
    QTRY_COMPARE(backend.count(QStringLiteral("setRoutePopupsToApp")), 1);
}

} // namespace

TEST(WebviewManager, OverlappingInitializeCallsEachCompleteTheirOwnSignal)
{
    RecordingWebBackend backend;
    const webpane::ReadyPtr first = manager().initialize();
    const webpane::ReadyPtr second = manager().initialize();
    // The manager exposes the signal of the latest call, while the first caller's signal still
    // completes on its own.
    EXPECT_EQ(manager().ready(), second);
    QTRY_VERIFY(first->isDone() && second->isDone());
    // The second call is not folded into the first: the backend sees two, both with the same text.
    EXPECT_EQ(backend.argsOf(QStringLiteral("init")), (QList<QVariant>{QStringLiteral("quvio_desktop_1.0.0"),
                                                                      QStringLiteral("quvio_desktop_1.0.0")}));
    EXPECT_TRUE(manager().value());
}

TEST(WebviewManager, InitializeWithoutBackendFailsAndKeepsTheValue)
{
    RecordingWebBackend backend;
    // Takes the handler away again, so that nobody is left to answer the channel.
    RecordingWebBackend::channel().setMethodCallHandler({});
    const webpane::ReadyPtr r = manager().initialize();
    QTRY_VERIFY(!r->isPending());
    EXPECT_TRUE(r->isFailed());
    EXPECT_FALSE(manager().value());
}

TEST(WebviewManager, CreateWebViewCountsLocalIndexesFromOne)
{
    RecordingWebBackend backend;
    QObject owner;
    WebViewController* a = manager().createWebView(nullptr, &owner);
    WebViewController* b = manager().createWebView(nullptr, &owner);
    EXPECT_EQ(a->localIndex(), 1);
    EXPECT_EQ(b->localIndex(), 2);
    // Neither controller has been initialized, so both are still filed under their local index.
    // The browser id takes over only when a create reply arrives.
    EXPECT_EQ(manager().pending(1), a);
    EXPECT_EQ(manager().pending(2), b);
}

TEST(WebViewController, CreateReplyGivesTheBrowserAndSwitchesRoutingOff)
{
    RecordingWebBackend backend;
    // The reply lists the browser id and then the texture id. Two different numbers show a swap at
    // once.
    Created made(backend, QVariantList{7, 3});
    QTRY_VERIFY(made.c->value());
    EXPECT_EQ(made.c->browserId(), 7);
    EXPECT_EQ(made.c->textureId(), 3);
    EXPECT_EQ(manager().browser(7), made.c);
    // The reply moves the controller from the pending table to the browser table, so it must no
    // longer be found under its local index.
    EXPECT_EQ(manager().pending(made.c->localIndex()), nullptr);
    EXPECT_EQ(backend.argsOf(QStringLiteral("create")), QList<QVariant>{QStringLiteral("https://vip.quvio.com/")});
    QTRY_COMPARE(backend.count(QStringLiteral("setRoutePopupsToApp")), 1);
    // Read without waiting because the popup call awaited above is sent after this one.
    EXPECT_EQ(backend.argsOf(QStringLiteral("setRouteLinkClicksToApp")), (QList<QVariant>{QVariantList{7, false}}));
    EXPECT_EQ(backend.argsOf(QStringLiteral("setRoutePopupsToApp")), (QList<QVariant>{QVariantList{7, false}}));
    EXPECT_FALSE(made.c->routeLinkClicksToApp());
    ASSERT_NE(made.c->view(), nullptr);
}

struct CreateReply {
    const char* name;
    std::optional<QVariant> value;
};
// GoogleTest finds this by argument type and prints the case name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const CreateReply& c, std::ostream* os) { *os << c.name; }

class CreateFailure : public ::testing::TestWithParam<CreateReply> {};

TEST_P(CreateFailure, FailsWithTheBackendText)
{
    RecordingWebBackend backend;
    Created made(backend, GetParam().value);
    QTRY_VERIFY(!made.c->ready()->isPending());
    EXPECT_TRUE(made.c->ready()->isFailed());
    EXPECT_EQ(made.c->ready()->error(), QStringLiteral("[webpane] createBrowser failed: native returned null"));
    EXPECT_FALSE(made.c->value());
    // A failed creation leaves the controller in the pending table, since there is no browser id
    // to file it under.
    EXPECT_EQ(manager().pending(made.c->localIndex()), made.c);
}

// A null reply and an empty list must end in the same error text. The names become part of the
// test names, where GoogleTest wants unique ones made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Replies, CreateFailure,
                         ::testing::Values(CreateReply{"null", QVariant()}, CreateReply{"emptyList", QVariant(QVariantList{})}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebViewController, SetHiddenBeforeCreationSendsNothing)
{
    RecordingWebBackend backend;
    // Keeps the create reply back, so the test can act while the controller has no browser id.
    backend.holdCreate = true;
    Created made(backend);
    made.c->setHidden(true);
    QTRY_COMPARE(backend.count(QStringLiteral("create")), 1);
    // A call that should not come cannot be polled for, so the event loop runs briefly before the
    // count is checked.
    QTest::qWait(20);
    EXPECT_EQ(backend.count(QStringLiteral("setHidden")), 0);
    backend.releaseCreate();
    QTRY_VERIFY(made.c->value());
    made.c->setHidden(true);
    // Exactly one call is expected, which shows that the earlier one was dropped and not kept for
    // sending after creation.
    QTRY_COMPARE(backend.argsOf(QStringLiteral("setHidden")), (QList<QVariant>{QVariantList{1, true}}));
}

TEST(WebViewController, DisposeWhileCreateIsOutstandingClosesOnceTheReplyArrives)
{
    RecordingWebBackend backend;
    backend.holdCreate = true;
    Created made(backend);
    QTRY_COMPARE(backend.count(QStringLiteral("create")), 1);
    made.c->dispose();
    // Disposing twice must still lead to a single close.
    made.c->dispose();
    // There is no browser id to close until the create reply arrives, so the close has to wait for
    // it.
    EXPECT_EQ(backend.count(QStringLiteral("close")), 0);
    backend.releaseCreate();
    QTRY_COMPARE(backend.count(QStringLiteral("close")), 1);
    QTest::qWait(20);
    EXPECT_EQ(backend.argsOf(QStringLiteral("close")), QList<QVariant>{1});
    // The late reply must not bring the disposed controller to life: its value stays false and the
    // manager holds no browser.
    EXPECT_FALSE(made.c->value());
    EXPECT_EQ(manager().browserCount(), 0);
}

TEST(WebViewController, ControllerGoneBeforeTheReplyStillClosesTheBrowser)
{
    RecordingWebBackend backend;
    backend.holdCreate = true;
    // On the heap, so that it can be deleted in the middle of the test, before the reply is
    // released.
    auto* made = new Created(backend);
    QTRY_COMPARE(backend.count(QStringLiteral("create")), 1);
    delete made;
    // The reply now names a browser whose controller is gone. It still has to be closed, or it
    // would stay open with nobody to close it.
    backend.releaseCreate();
    QTRY_COMPARE(backend.count(QStringLiteral("close")), 1);
    QTest::qWait(20);
    EXPECT_EQ(backend.count(QStringLiteral("close")), 1);
}

TEST(WebViewController, DisposedBeforeInitializeCreatesNothing)
{
    RecordingWebBackend backend;
    QObject owner;
    manager().initialize();
    WebViewController* c = manager().createWebView(nullptr, &owner);
    c->dispose();
    const webpane::ReadyPtr r = c->initialize(QStringLiteral("https://x.quvio.com/"));
    EXPECT_TRUE(r->isFailed());
    PASS_TIMERS_OF(400);
    EXPECT_EQ(backend.count(QStringLiteral("create")), 0);
    // No browser was ever requested, so there is nothing to close either.
    EXPECT_EQ(backend.count(QStringLiteral("close")), 0);
}

TEST(WebViewController, ArgumentShapesOfThePerBrowserMethods)
{
    RecordingWebBackend backend;
    Created made(backend, QVariantList{5, 9});
    waitCreated(backend, made.c);
    // Drops the calls made during creation, so that indexes 0 to 6 below match the seven calls of
    // this test.
    backend.calls.clear();
    made.c->goBack();
    made.c->goForward();
    made.c->reload();
    made.c->loadUrl(QStringLiteral("https://a.quvio.com/"));
    made.c->executeJavaScript(QStringLiteral("1"));
    made.c->sendJavaScriptChannelCallBack(true, QStringLiteral("ok"), QStringLiteral("cb1"), QStringLiteral("f1"));
    made.c->dispose();
    QTRY_COMPARE(backend.calls.size(), 7);
    const QStringList expected{QStringLiteral("goBack"), QStringLiteral("goForward"), QStringLiteral("reload"),
                               QStringLiteral("loadUrl"), QStringLiteral("executeJavaScript"),
                               QStringLiteral("sendJavaScriptChannelCallBack"), QStringLiteral("close")};
    EXPECT_EQ(backend.methods(), expected);
    EXPECT_EQ(backend.calls[0].args, QVariant(5));
    EXPECT_EQ(backend.calls[1].args, QVariant(5));
    EXPECT_EQ(backend.calls[2].args, QVariant(5));
    EXPECT_EQ(backend.calls[3].args, QVariant(QVariantList{5, QStringLiteral("https://a.quvio.com/")}));
    // Here the browser id comes fourth, between the callback id and the frame id, whereas loadUrl
    // puts it first.
    EXPECT_EQ(backend.calls[5].args, QVariant(QVariantList{true, QStringLiteral("ok"), QStringLiteral("cb1"), 5, QStringLiteral("f1")}));
    EXPECT_EQ(backend.calls[6].args, QVariant(5));
    // Disposed: nothing more goes out.
    made.c->reload();
    made.c->goBack();
    QTest::qWait(20);
    // The count is still seven, so the reload and the step back after disposal were not sent.
    EXPECT_EQ(backend.calls.size(), 7);
}

TEST(WebViewController, ChannelsStayAppSideAndOnlyTheGivenNamesAreSent)
{
    RecordingWebBackend backend;
    Created made(backend);
    QTRY_VERIFY(made.c->value());
    QStringList heard;
    made.c->setJavaScriptChannels({JavascriptChannel{QStringLiteral("A"), [&](const JavascriptMessage& m) { heard << "A:" + m.message; }}});
    made.c->setJavaScriptChannels({JavascriptChannel{QStringLiteral("B"), [&](const JavascriptMessage& m) { heard << "B:" + m.message; }}});
    QTRY_COMPARE(backend.count(QStringLiteral("setJavaScriptChannels")), 2);
    // The second call sends only B, although A is still registered in the app, as the next check
    // shows.
    EXPECT_EQ(backend.argsOf(QStringLiteral("setJavaScriptChannels")).last(), QVariant(QVariantList{1, QVariantList{QStringLiteral("B")}}));
    EXPECT_TRUE(made.c->hasChannel(QStringLiteral("A")));
    EXPECT_TRUE(made.c->hasChannel(QStringLiteral("B")));

    // Has to exist before the events are raised, so that it catches the line logged for the
    // unknown channel.
    corekit::ConsoleRecorder console;
    for (const char* name : {"A", "B", "C"})
        backend.raise(QStringLiteral("javascriptChannelMessage"),
                      {{"browserId", 1}, {"channel", QString::fromLatin1(name)}, {"message", "m"}, {"callbackId", "c"}, {"frameId", "f"}});
    // All three events get an answer, including the one for channel C, which has no handler.
    QTRY_COMPARE(backend.eventResults.size(), 3);
    EXPECT_EQ(heard, (QStringList{QStringLiteral("A:m"), QStringLiteral("B:m")}));
    // The logged text is matched as it stands, spelling included.
    EXPECT_TRUE(console.lines().contains(QStringLiteral("Channel \"C\" is not exstis")));
}

// One row of the event table. The error flag tells which answer is expected: an error, or a
// success with no value.
struct EventCase {
    const char* name;
    const char* event;
    qint64 browserId; // 1 is the created browser
    bool error;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class WebviewEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(WebviewEvents, AnswersNullOrAnErrorForAnUnknownBrowser)
{
    RecordingWebBackend backend;
    Created made(backend);
    QTRY_VERIFY(made.c->value());
    // One map carries the keys of several events, so every row can use it: titles are read from
    // title, a changed address from url and load addresses from urlId.
    backend.raise(QString::fromLatin1(GetParam().event), {{"browserId", GetParam().browserId}, {"title", "t"}, {"urlId", "u"}, {"url", "u"}});
    QTRY_COMPARE(backend.eventResults.size(), 1);
    const platform::MethodResult r = backend.eventResults.first();
    if (GetParam().error) {
        EXPECT_EQ(r.kind, platform::MethodResult::Kind::Error);
    } else {
        EXPECT_TRUE(r.isSuccess());
        // An invalid QVariant in a successful result is the null answer.
        EXPECT_FALSE(r.value.isValid());
    }
}

// For the unknown browser 99, title and address changes and unlisted methods still answer null,
// while load, navigation and popup events answer an error. The known browser has no listener here
// and answers null in its rows.
INSTANTIATE_TEST_SUITE_P(
    Table, WebviewEvents,
    ::testing::Values(EventCase{"titleWithoutListener", "titleChanged", 1, false},
                      EventCase{"loadEndKnown", "onLoadEnd", 1, false},
                      EventCase{"consoleKnown", "onConsoleMessage", 1, false},
                      EventCase{"titleUnknown", "titleChanged", 99, false},
                      EventCase{"urlUnknown", "urlChanged", 99, false},
                      EventCase{"loadStartUnknown", "onLoadStart", 99, true},
                      EventCase{"loadEndUnknown", "onLoadEnd", 99, true},
                      EventCase{"navigationUnknown", "onNavigationRequest", 99, true},
                      EventCase{"popupUnknown", "onPopupNavigationRequest", 99, true},
                      EventCase{"otherMethodUnknown", "somethingElse", 99, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebviewManager, LoadEventsReachTheListenerWithTheControllerAndAddress)
{
    RecordingWebBackend backend;
    Created made(backend);
    QTRY_VERIFY(made.c->value());
    QStringList seen;
    webpane::WebviewEventsListener l;
    // The comparison is formatted as a number, so "start 1 a" means the listener was given this
    // very controller and the address a.
    l.onLoadStart = [&](WebViewController* c, const QString& url) { seen << QStringLiteral("start %1 %2").arg(c == made.c).arg(url); };
    l.onLoadEnd = [&](WebViewController*, const QString& url) { seen << "end " + url; };
    l.onTitleChanged = [&](const QString& t) { seen << "title " + t; };
    l.onUrlChanged = [&](const QString& u) { seen << "url " + u; };
    made.c->setListener(l);
    backend.raise(QStringLiteral("onLoadStart"), {{"browserId", 1}, {"urlId", "a"}});
    backend.raise(QStringLiteral("urlChanged"), {{"browserId", 1}, {"url", "b"}});
    backend.raise(QStringLiteral("titleChanged"), {{"browserId", 1}, {"title", "c"}});
    backend.raise(QStringLiteral("onLoadEnd"), {{"browserId", 1}, {"urlId", "d"}});
    QTRY_COMPARE(seen.size(), 4);
    // The list also fixes the order: the events reach the listener in the order in which they were
    // raised.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("start 1 a"), QStringLiteral("url b"), QStringLiteral("title c"), QStringLiteral("end d")}));
}

TEST(WebviewManager, CookieCallsCarryTheDomainAndName)
{
    RecordingWebBackend backend;
    qputenv("QUVIO_COOKIE_DOMAIN", ".example.test");
    manager().setCookie(QStringLiteral("tok"));
    manager().deleteCookie();
    // Unset before the wait, so the expected arguments also show that the domain was read by the
    // time the two calls returned. The manager was not initialized here, and cookie calls go out
    // all the same.
    qunsetenv("QUVIO_COOKIE_DOMAIN");
    QTRY_COMPARE(backend.calls.size(), 2);
    EXPECT_EQ(backend.calls[0].args, QVariant(QVariantList{QStringLiteral(".example.test"), QStringLiteral("x-token"), QStringLiteral("tok")}));
    EXPECT_EQ(backend.calls[1].args, QVariant(QVariantList{QStringLiteral(".example.test"), QStringLiteral("x-token")}));
}

TEST(VipWebAuth, ClearOnLogoutBeforeTheBrowserExistsOnlyDeletesTheCookie)
{
    RecordingWebBackend backend;
    backend.holdCreate = true;
    Created made(backend);
    QTRY_COMPARE(backend.count(QStringLiteral("create")), 1);
    backend.calls.clear();
    webpane::VipWebAuth::clearOnLogout(made.c, QStringLiteral("https://vip.quvio.com/"));
    QTRY_COMPARE(backend.calls.size(), 1);
    QTest::qWait(20);
    // With no browser yet there is no page to run the script in or to load again, so only the
    // cookie call goes out, although an address was given.
    EXPECT_EQ(backend.methods(), QStringList{QStringLiteral("deleteCookie")});
}

TEST(VipWebAuth, ClearOnLogoutWithoutAnAddressReloads)
{
    RecordingWebBackend backend;
    Created made(backend);
    waitCreated(backend, made.c);
    backend.calls.clear();
    webpane::VipWebAuth::clearOnLogout(made.c, {});
    QTRY_COMPARE(backend.calls.size(), 3);
    // The order matters: the cookie and the page's own copies of the token are gone before the
    // reload, so the new page does not start signed in.
    EXPECT_EQ(backend.methods(), (QStringList{QStringLiteral("deleteCookie"), QStringLiteral("executeJavaScript"), QStringLiteral("reload")}));
    // The first argument is the browser id and the second the script.
    const QString script = backend.calls[1].args.toList().at(1).toString();
    // A cookie given an expiry date in the past is dropped by the browser, which is how a script
    // removes one.
    EXPECT_TRUE(script.contains(QStringLiteral("expires=Thu, 01 Jan 1970 00:00:00 GMT")));
    EXPECT_TRUE(script.contains(QStringLiteral("window.u_token=null")));
    EXPECT_TRUE(script.contains(QStringLiteral("removeItem('x-token')")));
}
