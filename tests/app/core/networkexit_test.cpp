// The process-wide clients' network threads end with the application. Left to the process
// exit, they still held a TLS connection (or a handshake) while the exit handlers cleaned up
// OpenSSL, and the process crashed on its way out: more often the busier the machine.
#include "app/core/net/diohttps.h"
#include "corekit/net/net.h"
#include "testenv.h"
#include "uikit/controls/imageloader.h"
#include "uikit/imagecacheutil.h"
#include "uikit/widgets/images.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

constexpr char kExitChildPortVar[] = "ORVANTA_NETWORK_EXIT_CHILD_PORT";
constexpr char kExitChildClientVar[] = "ORVANTA_NETWORK_EXIT_CHILD_CLIENT";

// Each client leaves one request on "/slow..." waiting; bound to a long-lived owner, as the
// app's feeds and managers bind theirs. A client that tries a cache first asks twice: the
// first answer is a failure (the path holds "fail-once").
struct ExitClient {
    const char* name;
    const char* path;
    void (*request)(const QString& url, QObject* owner);
};

const ExitClient kExitClients[] = {
    {"DioHttps", "/slow",
     [](const QString& url, QObject* owner) {
         app::DioHttps::instance().request(url, app::DioMethod::Get, {}, owner, [](std::optional<ordered_json>) {});
     }},
    {"Net", "/slow",
     [](const QString& url, QObject* owner) {
         corekit::Net::instance().get(url).execute(owner, [](const corekit::NetResponse&) {}, [](const corekit::NetError&) {});
     }},
    {"NetClient", "/slow",
     [](const QString& url, QObject* owner) {
         app::NetClient::GetWithHeader(url, QStringLiteral("exit"), {}, owner, [](const QString&, const app::NetClient::Reply&) {});
     }},
    {"ImageCacheUtil", "/slow.png",
     [](const QString& url, QObject* owner) { app::ImageCacheUtil::downloadImage(url, owner, [](const QString&) {}); }},
    {"ImageBytesLoader", "/slow-fail-once.png",
     [](const QString& url, QObject* owner) {
         app::ImageBytesLoader::current().load(url, owner, [](const QByteArray&, const QString&) {});
     }},
    {"CachedNetworkImageLoader", "/slow.png",
     [](const QString& url, QObject* owner) { app::MyCachedNetworkImage::loader()(QUrl(url), owner, [](bool, QByteArray) {}); }},
};

QByteArray readFixture(const char* name)
{
    QFile f(testkit::fixturePath(QStringLiteral("app/core/fixtures/") + QString::fromLatin1(name)));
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
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccessM"))
            ++n;
    }
    return n;
}

} // namespace

// Run only as the child of the test below: a request on the shared client that is still
// waiting for its answer when the program ends.
TEST(NetworkAtExitChild, LeavesARequestInFlight)
{
    const int port = qEnvironmentVariableIntValue(kExitChildPortVar);
    if (port == 0)
        GTEST_SKIP() << "the child half of NetworkAtExit.TheSharedClientsThreadEndsWithTheApplication";
    // Runs as the application goes, after the client's own clean-up (added later, so run
    // earlier); the thread may take a moment to end.
    qAddPostRoutine([] {
        int left = networkThreads();
        for (int i = 0; i < 100 && left > 0; ++i) {
            QThread::msleep(20);
            left = networkThreads();
        }
        std::printf("network threads left: %d\n", left);
        std::fflush(stdout);
    });
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(readFixture("loopback-tls.crt")));
    QSslConfiguration::setDefaultConfiguration(tls);

    const QByteArray name = qgetenv(kExitChildClientVar);
    const auto client = std::find_if(std::begin(kExitClients), std::end(kExitClients),
                                     [&name](const ExitClient& c) { return name == c.name; });
    ASSERT_NE(client, std::end(kExitClients)) << name.constData();
    auto* owner = new QObject; // lives to the process exit
    client->request(QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(QString::fromLatin1(client->path)), owner);
    QTest::qWait(500); // connected, encrypted and sent; the server holds the answer
}

TEST(NetworkAtExit, TheSharedClientsThreadEndsWithTheApplication)
{
    const QByteArray cert = readFixture("loopback-tls.crt");
    const QByteArray key = readFixture("loopback-tls.key");
    ASSERT_FALSE(cert.isEmpty());
    ASSERT_FALSE(key.isEmpty());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(cert));
    tls.setPrivateKey(QSslKey(key, QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int held = 0;
    int failed = 0;
    // Holds every "/slow" request unanswered but the first of a "fail-once" path.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
        while (auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection()))
            QObject::connect(socket, &QIODevice::readyRead, socket, [socket, &held, &failed] {
                const QByteArray head = socket->readAll();
                if (!head.startsWith("GET /slow"))
                    return;
                if (head.startsWith("GET /slow-fail-once") && failed == 0) {
                    ++failed;
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                }
                ++held;
            });
    });

    for (const ExitClient& client : kExitClients) {
        SCOPED_TRACE(client.name);
        held = 0;
        failed = 0;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kExitChildPortVar), QString::number(server.serverPort()));
        env.insert(QString::fromLatin1(kExitChildClientVar), QString::fromLatin1(client.name));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=NetworkAtExitChild.*")});
        ASSERT_TRUE(child.waitForStarted(10000));
        const bool ended = QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 30000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        ASSERT_TRUE(ended) << out.toStdString();
        EXPECT_EQ(held, 1) << "the request reached the server over TLS";
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test."))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("network threads left: 0")))
            << "the network thread outlived the application\n" << out.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child crashed on its way out\n" << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0);
    }
}
