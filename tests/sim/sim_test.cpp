/*
 * Tests the simulator at three levels: as a separate program, as a server inside the test, and as
 * a bare route table. The first starts the binary, learns its addresses from the ports file it
 * writes and then fetches over HTTP. The second opens a web socket, takes the key from the first
 * frame and exchanges scrambled packets with a handler registered by the test. The rest call
 * dispatch directly, so they see replies, faults and delays as values and nothing waits. In those,
 * the order of calls matters, because each one uses up pending faults and is added to the log.
 */
#include "corekit/net/bytebufferhelper.h"
#include "corekit/net/xorcryptoutil.h"
#include "sim/simserver.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

using corekit::ByteBufferHelper;
using corekit::XorCryptoUtil;

namespace {

struct Got { int status = 0; QByteArray body; QByteArray type; };

// Turns an asynchronous request into a plain call by running the event loop until the reply is
// finished. The verb is passed as text so that one helper serves both GET and POST. The reply is
// read out and deleted before its manager goes out of scope. After 10 seconds without an answer
// the check fails and the status is 0.
Got fetch(const QString& url, const QByteArray& verb = "GET", const QByteArray& body = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* r = nam.sendCustomRequest(req, verb, body);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
    Got g{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll(),
          r->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
    delete r;
    return g;
}

QMap<QString, QString> readPorts(const QString& path)
{
    QMap<QString, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            out.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return out;
}

TEST(QuvioSim, BinaryStartsOnFreePortsAndWritesThePortsFile)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("files/styles"));
    QFile img(dir.path() + QStringLiteral("/files/styles/a.png"));
    ASSERT_TRUE(img.open(QIODevice::WriteOnly));
    img.write("PNGDATA");
    img.close();
    // Lies beside the files folder, not in it, so the server has a real file one level up that it
    // must not hand out.
    QFile secret(dir.path() + QStringLiteral("/secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("no");
    secret.close();

    const QString portsFile = dir.path() + QStringLiteral("/sim.ports");
    QProcess p;
    // Port 0 lets the system pick free ports, so runs don't collide. The real numbers are then
    // known only from the ports file.
    p.start(testkit::simulatorBinary(), {QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--flash-ws-port"),
                                          QStringLiteral("0"), QStringLiteral("--ports-file"), portsFile,
                                          QStringLiteral("--files-dir"), dir.path() + QStringLiteral("/files")});
    ASSERT_TRUE(p.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(portsFile); }, 10000));
    const auto ports = readPorts(portsFile);
    for (const QString& name : sim::SimServer::serviceEnvNames())
        EXPECT_TRUE(ports.contains(name)) << name.toStdString();
    const QString base = ports.value(QStringLiteral("QUVIO_LOG_URL"));
    EXPECT_TRUE(base.startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(ports.value(QStringLiteral("QUVIO_FLASH_WS_URL")).startsWith(QStringLiteral("ws://127.0.0.1:")));
    // The wait above may already have pulled the output in, and waitForReadyRead reports only new
    // data. So the buffer is looked at first.
    ASSERT_TRUE(p.bytesAvailable() > 0 || p.waitForReadyRead(5000));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("quvio-sim: http ") + base));

    const Got posted = fetch(base + QStringLiteral("/v1/log"), "POST", R"([{"pn":"设置页","opn":"x"}])");
    EXPECT_EQ(posted.status, 200);
    EXPECT_EQ(corekit::parseJson(posted.body), (ordered_json{{"status", 200}, {"message", "success"}, {"data", nullptr}}));
    // The log route takes an array of entries and refuses an object. The refused post must leave
    // no trace, which is why exactly one is read back below.
    EXPECT_EQ(fetch(base + QStringLiteral("/v1/log"), "POST", "{}").status, 400);
    const ordered_json back = corekit::parseJson(fetch(base + QStringLiteral("/__sim/log")).body);
    ASSERT_EQ(back["data"].size(), 1u);
    // The first index picks the post, the second the entry within it.
    EXPECT_EQ(back["data"][0][0]["pn"], "设置页");

    const QString files = ports.value(QStringLiteral("QUVIO_FILES_URL"));
    const Got png = fetch(files + QStringLiteral("/styles/a.png"));
    EXPECT_EQ(png.status, 200);
    EXPECT_EQ(png.body, "PNGDATA");
    EXPECT_EQ(png.type, "image/png");
    // Both the plain and the percent-encoded form of the parent folder must end in 404, although
    // the file exists.
    EXPECT_EQ(fetch(files + QStringLiteral("/../secret.txt")).status, 404);
    EXPECT_EQ(fetch(files + QStringLiteral("/%2E%2E/secret.txt")).status, 404);
    EXPECT_EQ(fetch(base + QStringLiteral("/no/such/route")).status, 404);

    // The web pages the app opens point here too; the search page shows the keyword as text.
    const QString search = ports.value(QStringLiteral("QUVIO_SEARCH_PREFIX"));
    ASSERT_EQ(search, base + QStringLiteral("/search?keyword="));
    // The keyword is encoded for the URL, so the server gets the markup intact and has to escape
    // it itself when it writes the page.
    const Got page = fetch(search + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("黄金<b>"))));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.type.startsWith("text/html")) << page.type.toStdString();
    EXPECT_TRUE(QString::fromUtf8(page.body).contains(QStringLiteral("黄金&lt;b&gt;")));
    EXPECT_FALSE(page.body.contains("黄金<b>"));
    EXPECT_EQ(ports.value(QStringLiteral("QUVIO_DATA_URL")), base + QStringLiteral("/data"));
    EXPECT_EQ(fetch(base + QStringLiteral("/data/")).status, 200);
    // The news links' web base, the home tab and the tab icon lead here as well.
    EXPECT_EQ(ports.value(QStringLiteral("ORVANTA_WEB_BASE_URL")), base);
    const QString home = ports.value(QStringLiteral("QUVIO_HOME_PAGE_URL"));
    EXPECT_EQ(home, base + QStringLiteral("/home/index.html"));
    EXPECT_EQ(fetch(home).status, 200);
    const Got icon = fetch(ports.value(QStringLiteral("QUVIO_ICON_URL")));
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.type, "image/x-icon");
    // The own domain is the bare host, without scheme or port.
    EXPECT_EQ(QUrl(base).host(), ports.value(QStringLiteral("QUVIO_OWN_DOMAIN")));
    const Got article = fetch(ports.value(QStringLiteral("ORVANTA_ARTICLE_PAGE_PREFIX")) + QStringLiteral("9034"));
    EXPECT_EQ(article.status, 200);
    EXPECT_TRUE(QString::fromUtf8(article.body).contains(QStringLiteral("文章 9034")));

    // Asks the program to stop and kills it only if it is still running after 3 seconds. When an
    // ASSERT leaves the test earlier, the QProcess destructor ends the program.
    p.terminate();
    if (!p.waitForFinished(3000))
        p.kill();
}

TEST(QuvioSim, FlashSocketSendsKeyFrameThenScramblesBothWays)
{
    sim::SimServer s;
    ASSERT_TRUE(s.start());
    // Later work registers its message ids the same way.
    s.flash().registerMessage(4002, [](sim::FlashSession& session, qint16, ByteBufferHelper& reader) {
        // The reader arrives already past the message id, so the handler starts with the first
        // field. The reply writes its own id first, in the order the client reads it back.
        ByteBufferHelper reply(256);
        reply.writeInt16(4003);
        reply.writeString(QStringLiteral("你好 ") + reader.readString());
        session.send(reply.packet());
    });
    QWebSocket client;
    QList<QByteArray> frames;
    // Connected before the socket is opened, so the key frame can't slip by unseen.
    QObject::connect(&client, &QWebSocket::binaryMessageReceived, [&](const QByteArray& f) { frames << f; });
    client.open(QUrl(s.flashWsUrl()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() == 1; }, 10000));
    ASSERT_EQ(frames[0].size(), 12);
    // The first frame is 12 bytes and is sent unscrambled. Both ends work out the key from it, so
    // the key itself never needs to be sent.
    const QString key = XorCryptoUtil::generateKey(frames[0]);
    ASSERT_FALSE(key.isEmpty());
    ASSERT_EQ(s.flash().sessions().size(), 1);
    EXPECT_EQ(s.flash().sessions()[0]->key(), key);

    ByteBufferHelper out(1024);
    out.writeInt16(4002);
    out.writeString(QStringLiteral("sim"));
    // Scrambling is its own inverse: the same decrypt call with the same key scrambles what goes
    // out and restores what comes in.
    client.sendBinaryMessage(XorCryptoUtil::decrypt(out.packet(), key));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() == 2; }, 10000));
    // The server keeps the packet as it was before scrambling, so it equals the one built here
    // byte for byte.
    EXPECT_EQ(s.flash().received().last(), out.packet());
    auto in = ByteBufferHelper::fromBytes(XorCryptoUtil::decrypt(frames[1], key));
    EXPECT_EQ(in.readInt16(), 4003);
    EXPECT_EQ(in.readString(), QStringLiteral("你好 sim"));
    // The client's keep-alive is an empty frame: counted, not read as a packet.
    testing::internal::CaptureStdout();
    // An empty frame stays empty when scrambled, so both sends look alike to the server and the
    // count reaches 2. Standard output is captured around them to show that neither is reported as
    // a bad packet.
    client.sendBinaryMessage(XorCryptoUtil::decrypt(QByteArray(), key));
    client.sendBinaryMessage(QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(s.flash().heartbeats(), 2, 10000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    client.close();
}

TEST(QuvioSim, RouteTablePrefersExactThenLongestPrefix)
{
    sim::RouteTable t;
    // The handler sees in rest what is left of the path after its prefix: /a/x leaves x here, and
    // /a/b/d leaves d on the longer route.
    t.addPrefix("GET", QStringLiteral("/a/"), [](const sim::HttpCall& c) { return sim::HttpReply::text("short:" + c.rest.toUtf8()); });
    t.addPrefix("GET", QStringLiteral("/a/b/"), [](const sim::HttpCall& c) { return sim::HttpReply::text("long:" + c.rest.toUtf8()); });
    t.add("GET", QStringLiteral("/a/b/c"), [](const sim::HttpCall&) { return sim::HttpReply::text("exact"); });
    auto body = [&](const char* path, const QByteArray& method = "GET") {
        sim::HttpCall c;
        c.method = method;
        c.path = QString::fromUtf8(path);
        auto r = t.dispatch(c);
        // Dispatch gives an empty optional when no route fits. The word none stands for that, so
        // it can be compared like a body.
        return r ? r->body : QByteArray("none");
    };
    EXPECT_EQ(body("/a/b/c"), "exact");
    EXPECT_EQ(body("/a/b/d"), "long:d");
    EXPECT_EQ(body("/a/x"), "short:x");
    // The method is part of the match: the path fits a GET route, but a POST finds nothing.
    EXPECT_EQ(body("/a/x", "POST"), "none");
}

// Faults, delays and the call log live in the table, by the path a route was added with.
TEST(QuvioSim, RouteTableKeepsCallsFaultsAndDelaysByRoute)
{
    sim::RouteTable t;
    t.add("POST", QStringLiteral("/x"), [](const sim::HttpCall&) { return sim::HttpReply::text("x"); });
    t.addPrefix("GET", QStringLiteral("/p/"), [](const sim::HttpCall& c) { return sim::HttpReply::text(c.rest.toUtf8()); });
    auto send = [&](const QByteArray& method, const char* path) {
        sim::HttpCall c;
        c.method = method;
        c.path = QString::fromUtf8(path);
        // Takes the value without a check, so it may only be used with a method and path that have
        // a route.
        return *t.dispatch(c);
    };
    t.failNext(QStringLiteral("/x"), 2);
    // Named by the prefix as it was added. The fault then hits whichever path under it is asked
    // for first, here /p/a.
    t.failNext(QStringLiteral("/p/"), 1, sim::HttpReply::text("gone", 404));
    // delayNext covers one call, setDelay every call until it is cleared. Faults and delays are
    // counted apart, so the first reply on /x is both failed and late and the second only failed.
    t.delayNext(QStringLiteral("/x"), 300);
    t.setDelay(QStringLiteral("/p/"), 50);

    struct Row {
        QByteArray method;
        const char* path;
        int status;
        QByteArray body;
        int delayMs;
    };
    const Row rows[] = {
        {"POST", "/x", 500, {}, 300},   // failed, and late once
        {"POST", "/x", 500, {}, 0},
        {"POST", "/x", 200, "x", 0},    // the faults are used up
        {"GET", "/p/a", 404, "gone", 50}, // the prefix route's own fault
        {"GET", "/p/b", 200, "b", 50},  // late on every reply
    };
    for (const Row& r : rows) {
        const sim::HttpReply got = send(r.method, r.path);
        EXPECT_EQ(got.status, r.status) << r.path;
        // An empty body in a row means it is not compared, since the default failure brings a text
        // of its own.
        if (!r.body.isEmpty()) {
            EXPECT_EQ(got.body, r.body) << r.path;
        }
        EXPECT_EQ(got.delayMs, r.delayMs) << r.path;
    }
    // A faulted call is a call all the same; a prefix route's calls carry their rest.
    EXPECT_EQ(t.calls(QStringLiteral("/x")).size(), 3);
    const QList<sim::HttpCall> under = t.calls(QStringLiteral("/p/"));
    ASSERT_EQ(under.size(), 2);
    EXPECT_EQ(under[0].rest, QStringLiteral("a"));
    EXPECT_EQ(under[1].path, QStringLiteral("/p/b"));
    EXPECT_TRUE(t.calls(QStringLiteral("/p/a")).isEmpty()) << "kept by route, not by path";

    t.clearFaults(QStringLiteral("/p/"));
    // Clearing the faults of a route also drops its standing delay, from 50 back to 0.
    EXPECT_EQ(send("GET", "/p/c").delayMs, 0);
    t.clearCalls(QStringLiteral("/x"));
    EXPECT_TRUE(t.calls(QStringLiteral("/x")).isEmpty());
    // Three calls so far, a, b and c. Clearing the log of one route leaves the others as they
    // were.
    EXPECT_EQ(t.calls(QStringLiteral("/p/")).size(), 3);

    // A test scripting a route a service serves replaces it.
    t.add("post", QStringLiteral("/x"), [](const sim::HttpCall&) { return sim::HttpReply::text("scripted"); });
    // Added in lower case, yet it answers POST: the method's case makes no difference. The new
    // handler takes the old one's place, so the table still has two routes.
    EXPECT_EQ(send("POST", "/x").body, "scripted");
    EXPECT_EQ(t.size(), 2);
}

TEST(QuvioSim, RouteTableSharesAServicesFailuresAndOrdersItsCallsAcrossRoutes)
{
    sim::RouteTable t;
    for (const char* path : {"/a", "/b", "/c"})
        t.add("GET", QString::fromLatin1(path), [path](const sim::HttpCall&) { return sim::HttpReply::text(path); });
    const QStringList service{QStringLiteral("/a"), QStringLiteral("/b")};
    auto send = [&](const char* path) {
        sim::HttpCall c;
        c.method = "GET";
        c.path = QString::fromUtf8(path);
        return *t.dispatch(c);
    };
    // A reference, taken before any call is made. It has to stay valid and follow the route's log
    // as it grows and is cleared.
    const QList<sim::HttpCall>& liveA = t.calls(QStringLiteral("/a"));

    // Two failures for the pair, whichever route comes first; a standing refusal on /c
    // gives way to its own next failure first.
    const QByteArray down = sim::RouteTable::serverError(QStringLiteral("pair down")).body;
    // The two failures are one shared count, not two for each route. The first /b takes one, /a
    // takes the other, and the next calls to both succeed.
    t.failNext(service, 2, sim::RouteTable::serverError(QStringLiteral("pair down")));
    t.setFailure(QStringLiteral("/c"), sim::HttpReply::text("refused", 403));
    // A counted failure goes before a standing one, so /c answers 502 once and 403 from then on.
    t.failNext(QStringLiteral("/c"), 1, sim::HttpReply::text("once", 502));
    struct Row {
        const char* path;
        int status;
        QByteArray body;
    };
    const Row rows[] = {
        {"/b", 500, down}, {"/c", 502, "once"}, {"/a", 500, down}, {"/b", 200, "/b"}, {"/a", 200, "/a"}, {"/c", 403, "refused"},
    };
    for (const Row& r : rows) {
        const sim::HttpReply got = send(r.path);
        EXPECT_EQ(got.status, r.status) << r.path;
        EXPECT_EQ(got.body, r.body) << r.path;
    }

    // Across routes in the order they came, each with a rising stamp.
    QStringList order;
    quint64 last = 0;
    // Joins the logs of both routes by stamp. The calls to /c are left out, though they came in
    // between, so stamps must rise but need not be consecutive. Starting from 0 means even the
    // first stamp must be above zero.
    for (const sim::HttpCall& c : t.callsOf(service)) {
        order << c.path;
        EXPECT_GT(c.stamp, last);
        last = c.stamp;
    }
    EXPECT_EQ(order, (QStringList{"/b", "/a", "/b", "/a"}));
    EXPECT_EQ(liveA.size(), 2) << "the route's list is the live one";

    // A count of 0 takes back what is left; the standing failure stays until cleared.
    t.failNext(service, 5);
    // Sets the shared count to 0 instead of adding to it. Without this the call below would be the
    // first of five failures.
    t.failNext(service, 0);
    EXPECT_EQ(send("/a").status, 200);
    t.clearCalls(service);
    // The list is emptied in place, so the reference taken at the start sees it.
    EXPECT_TRUE(liveA.isEmpty());
    // The standing refusal still holds: neither the calls served nor the clearing of the other
    // routes' log has touched it.
    EXPECT_EQ(send("/c").status, 403);
    t.clearFaults(QStringLiteral("/c"));
    EXPECT_EQ(send("/c").status, 200);
}

} // namespace
