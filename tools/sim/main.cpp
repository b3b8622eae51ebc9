// quvio-sim: serves the service families on loopback for scripts/run and the tests.
#include "simserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quvio-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the Quvio service (loopback only)."));
    parser.addHelpOption();
    const QCommandLineOption httpPort(QStringLiteral("http-port"), QStringLiteral("REST and files port (0 = any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption flashPort(QStringLiteral("flash-ws-port"), QStringLiteral("Flash WebSocket port (0 = any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption portsFile(QStringLiteral("ports-file"), QStringLiteral("Write KEY=VALUE lines pointing the app at this simulator."), QStringLiteral("path"));
    const QCommandLineOption filesDir(QStringLiteral("files-dir"), QStringLiteral("Folder served under /files/."), QStringLiteral("dir"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the synthetic data."), QStringLiteral("n"), QStringLiteral("20240301"));
    parser.addOptions({httpPort, flashPort, portsFile, filesDir, seed});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    sim::SimOptions options;
    bool ok1 = false, ok2 = false, ok3 = false;
    options.httpPort = parser.value(httpPort).toUShort(&ok1);
    options.flashWsPort = parser.value(flashPort).toUShort(&ok2);
    options.seed = parser.value(seed).toUInt(&ok3);
    if (!ok1 || !ok2 || !ok3) {
        err << "quvio-sim: bad port or seed\n";
        return 2;
    }
    options.filesDir = parser.value(filesDir);

    sim::SimServer server(options);
    if (!server.start()) {
        err << "quvio-sim: cannot bind a port\n";
        return 1;
    }
    out << "quvio-sim: http " << server.httpBase() << "\n"
        << "quvio-sim: flash-ws " << server.flashWsUrl() << "\n";
    out.flush();

    if (parser.isSet(portsFile)) {
        // Written whole and renamed, so a reader never sees half a file.
        QSaveFile f(parser.value(portsFile));
        if (!f.open(QIODevice::WriteOnly) || f.write(server.portsFileText().toUtf8()) < 0 || !f.commit()) {
            err << "quvio-sim: cannot write " << parser.value(portsFile) << "\n";
            return 1;
        }
    }
    return app.exec();
}
