/*
 * Checks that a client's network threads are gone when the application ends while requests are
 * still unanswered. The parent half runs a local TLS server and starts this same program once per
 * client, passing port, client name and a marker path through the environment. The child sends its
 * requests and waits for the marker, which the server creates once it holds the wanted number. The
 * child then leaves, printing its remaining thread count from a post routine, and the parent
 * judges that output and the exit status.
 */
#include "networkexit.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace testkit {
namespace {

constexpr char kNetExitPortVar[] = "ORVANTA_NETWORK_EXIT_CHILD_PORT";
constexpr char kNetExitClientVar[] = "ORVANTA_NETWORK_EXIT_CHILD_CLIENT";
// A file the parent makes once its server holds every request of the child.
constexpr char kNetExitHeldVar[] = "ORVANTA_NETWORK_EXIT_CHILD_HELD";

// Gives an empty array when the file cannot be opened; the parent half asserts on that before it
// starts the server.
QByteArray netExitFixture(const char* name)
{
    QFile f(fixturePath(QStringLiteral("app/core/fixtures/") + QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Network threads of this process: Qt names them "QNetworkAccessManager thread", which the
// kernel keeps cut to 15 bytes.
int networkThreads()
{
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // Each directory here is one thread. A thread that ends between the listing and this open
        // is simply not counted.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccessM"))
            ++n;
    }
    return n;
}

} // namespace

void networkExitChild(std::span<const NetworkExitClient> clients)
{
    const int port = qEnvironmentVariableIntValue(kNetExitPortVar);
    // An unset variable reads as 0, so an ordinary run of the whole program skips this test.
    if (port == 0)
        GTEST_SKIP() << "the child half of a network-at-exit test";
    // Runs as the application goes, after the clients' own clean-up (added later, so run
    // earlier); a thread may take a moment to end.
    qAddPostRoutine([] {
        // Polls for up to 100 times 20 ms, about 2 seconds, and stops as soon as the count is 0.
        int left = networkThreads();
        for (int i = 0; i < 100 && left > 0; ++i) {
            QThread::msleep(20);
            left = networkThreads();
        }
        // The parent searches for this exact wording. Flushing at once keeps the line even if the
        // process crashes later in its exit.
        std::printf("network threads left: %d\n", left);
        std::fflush(stdout);
    });
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The server presents this same certificate, so the handshake needs it among the accepted
    // authorities. The default configuration has to be in place before the client makes its first
    // connection.
    tls.addCaCertificates(QSslCertificate::fromData(netExitFixture("loopback-tls.crt")));
    QSslConfiguration::setDefaultConfiguration(tls);

    const QByteArray name = qgetenv(kNetExitClientVar);
    const auto client = std::find_if(clients.begin(), clients.end(),
                                     [&name](const NetworkExitClient& c) { return name == c.name; });
    ASSERT_NE(client, clients.end()) << name.constData();
    auto* owner = new QObject; // lives to the process exit
    client->request(QStringLiteral("https://127.0.0.1:%1/slow%2").arg(port).arg(QString::fromLatin1(client->path)), owner);
    // Connected, encrypted and sent: the application ends while the server holds the answers.
    const QString heldMark = qEnvironmentVariable(kNetExitHeldVar);
    // The wait also runs the event loop that drives the requests. Its 20 seconds are shorter than
    // the parent's 30, so a stuck child can report its own failure before it is killed.
    EXPECT_TRUE(QTest::qWaitFor([&heldMark] { return QFileInfo::exists(heldMark); }, 20000))
        << "the server never held the requests";
}

void expectNetworkThreadsEndWithApplication(std::span<const NetworkExitClient> clients, const char* childSuite)
{
    const QByteArray cert = netExitFixture("loopback-tls.crt");
    const QByteArray key = netExitFixture("loopback-tls.key");
    ASSERT_FALSE(cert.isEmpty());
    ASSERT_FALSE(key.isEmpty());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(cert));
    tls.setPrivateKey(QSslKey(key, QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(tls);
    // Port 0 lets the system pick a free one, which is passed to each child below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int held = 0;
    int failed = 0;
    // The handlers below hold these by reference, so one server serves all rounds and the loop
    // only resets the values.
    int wanted = 0;
    QString heldMark;
    // Holds every "/slow" request unanswered but the first of a "fail-once" path.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
        while (auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection()))
            QObject::connect(socket, &QIODevice::readyRead, socket, [socket, &held, &failed, &wanted, &heldMark] {
                const QByteArray head = socket->readAll();
                if (!head.startsWith("GET /slow"))
                    return;
                // Only the request line is searched, so a header cannot match. For a "fail-once"
                // client with held 1, the first request gets the 404 and the second brings held to
                // 1 and creates the marker.
                if (head.left(head.indexOf('\n')).contains("fail-once") && failed == 0) {
                    ++failed;
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                }
                // Opening for writing is enough to create the empty file. Further requests raise
                // held above wanted, which the comparison after the child's end can then reveal.
                if (++held == wanted)
                    QFile(heldMark).open(QIODevice::WriteOnly);
            });
    });

    for (const NetworkExitClient& client : clients) {
        SCOPED_TRACE(client.name);
        held = 0;
        failed = 0;
        wanted = client.held;
        // A new directory per round keeps an earlier marker from ending the next child's wait too
        // soon.
        QTemporaryDir marks;
        ASSERT_TRUE(marks.isValid());
        heldMark = marks.filePath(QStringLiteral("held"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kNetExitPortVar), QString::number(server.serverPort()));
        env.insert(QString::fromLatin1(kNetExitClientVar), QString::fromLatin1(client.name));
        env.insert(QString::fromLatin1(kNetExitHeldVar), heldMark);
        QProcess child;
        child.setProcessEnvironment(env);
        // The filter takes in the whole suite, so it must hold exactly one test for the "1 test."
        // check below to match.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.*").arg(QString::fromLatin1(childSuite))});
        ASSERT_TRUE(child.waitForStarted(10000));
        // The server lives in this thread, so the wait must keep processing events; a blocking
        // wait would leave the child's connections unanswered.
        const bool ended = QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 30000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        ASSERT_TRUE(ended) << out.toStdString();
        EXPECT_EQ(held, client.held) << "the requests reached the server over TLS";
        // A skipped test is not counted as passed, so this line also shows that the child's body
        // really ran.
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test."))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("network threads left: 0")))
            << "the network thread outlived the application\n" << out.toStdString();
        // A crash during exit comes after the test report, so the output alone would not reveal
        // it.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child crashed on its way out\n" << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0);
    }
}

} // namespace testkit
