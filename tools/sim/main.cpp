// quvio-sim: serves the service families on loopback for scripts/run and the tests.
#include "flashfeed.h"
#include "flashsocketservice.h"
#include "simserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QTimer>
#include <QSaveFile>
#include <QTextStream>

// Reads the options, sets up the server, starts it, then publishes its addresses and runs the
// event loop. The exit code is 2 for a rejected option or an unreadable input file and 1 when a
// port cannot be bound or the ports file cannot be written; otherwise it is the event loop's own.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quvio-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the Quvio service (loopback only)."));
    parser.addHelpOption();
    const QCommandLineOption httpPort(QStringLiteral("http-port"), QStringLiteral("REST and files port (0 = any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption flashPort(QStringLiteral("flash-ws-port"), QStringLiteral("Flash WebSocket port (0 = any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption marketPort(QStringLiteral("market-ws-port"), QStringLiteral("Market WebSocket port (0 = any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption classifyPort(QStringLiteral("classify-ws-port"), QStringLiteral("Classify WebSocket port (0 = any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption portsFile(QStringLiteral("ports-file"), QStringLiteral("Write KEY=VALUE lines pointing the app at this simulator."), QStringLiteral("path"));
    const QCommandLineOption filesDir(QStringLiteral("files-dir"), QStringLiteral("Folder served under /files/."), QStringLiteral("dir"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the synthetic data."), QStringLiteral("n"), QStringLiteral("20240301"));
    const QCommandLineOption accounts(QStringLiteral("accounts"), QStringLiteral("JSON file with the test accounts of the user centre."), QStringLiteral("path"));
    const QCommandLineOption liveFlash(QStringLiteral("live-flash"),
                                       QStringLiteral("Live feed for a person at the app: after each flash login send the cached page, then push a new item every n seconds (0 = off)."),
                                       QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption alertDrift(QStringLiteral("alert-drift"),
                                        QStringLiteral("Each symbol with an untriggered price alert drifts to its nearest bound in about ten seconds."));
    const QCommandLineOption versionFile(QStringLiteral("version-file"),
                                         QStringLiteral("JSON file served as the version file (default: build 27, no policy)."),
                                         QStringLiteral("path"));
    const QCommandLineOption alerts(QStringLiteral("alerts"), QStringLiteral("JSON file of alerts to seed, keyed by the accounts' mobile numbers."), QStringLiteral("path"));
    const QCommandLineOption historyBars(QStringLiteral("history-bars"),
                                         QStringLiteral("Bars one K-line history page lists (files of 500; 10000 for long histories)."),
                                         QStringLiteral("n"), QStringLiteral("1000"));
    parser.addOptions({httpPort, flashPort, marketPort, classifyPort, portsFile, filesDir, seed, accounts, liveFlash, alertDrift, versionFile, alerts, historyBars});
    // Handles --help and unknown options itself by ending the program, so the code below sees only
    // options declared above.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    sim::SimOptions options;
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false, ok5 = false;
    // toUShort also fails outside 0 to 65535, so 65536 is refused here instead of wrapping to 0,
    // which would mean any free port.
    options.httpPort = parser.value(httpPort).toUShort(&ok1);
    options.flashWsPort = parser.value(flashPort).toUShort(&ok2);
    options.seed = parser.value(seed).toUInt(&ok3);
    options.marketWsPort = parser.value(marketPort).toUShort(&ok4);
    options.classifyWsPort = parser.value(classifyPort).toUShort(&ok5);
    if (!ok1 || !ok2 || !ok3 || !ok4 || !ok5) {
        err << "quvio-sim: bad port or seed\n";
        return 2;
    }
    options.filesDir = parser.value(filesDir);

    bool okBars = false;
    const int pageBars = parser.value(historyBars).toInt(&okBars);
    if (!okBars || pageBars < 1 || pageBars > 50000) {
        err << "quvio-sim: --history-bars takes 1 to 50000\n";
        return 2;
    }

    // The ports are bound by start() further down, so the feeds and accounts are set up before a
    // client can connect.
    sim::SimServer server(options);
    server.marketFeed().historyPageBars = pageBars;
    sim::AccountService& accountService = server.accounts();
    if (parser.isSet(versionFile)) {
        QString why;
        if (!accountService.loadVersionFile(parser.value(versionFile), &why)) {
            err << "quvio-sim: cannot read the version file: " << why << "\n";
            return 2;
        }
    }
    server.bookmarks().seedNewAccounts = true;
    if (parser.isSet(accounts)) {
        QString why;
        if (!server.loadAccounts(parser.value(accounts), &why)) {
            err << "quvio-sim: cannot read accounts: " << why << "\n";
            return 2;
        }
        // Beside the ports file: a restart on the same ports keeps the sessions it issued.
        if (parser.isSet(portsFile)) {
            // The path must be set before loadState, which takes none itself. A ports file
            // "run/ports.env" gives "run/ports.env.tokens".
            accountService.setStateFile(parser.value(portsFile) + QStringLiteral(".tokens"));
            // Unlike a bad accounts file, unreadable saved tokens only cause a warning and the
            // start goes on.
            if (!accountService.loadState(&why))
                err << "quvio-sim: ignoring the saved tokens: " << why << "\n";
        }
    }
    // Every item has a discussion; each account has said something in it.
    server.comments().seedEveryItem = true;
    // Comes after the accounts are loaded because the seeds are keyed by those accounts' mobile
    // numbers.
    if (parser.isSet(alerts)) {
        QString why;
        if (!server.loadAlertSeeds(parser.value(alerts), &why)) {
            err << "quvio-sim: cannot read alerts: " << why << "\n";
            return 2;
        }
    }
    server.alerts().setDrift(parser.isSet(alertDrift));
    server.wallpaperStyles().withThumbnailLess = true;
    server.flashFeed().pageSize = 20;
    // Text that is not a number reads as 0 here, which leaves the live feed off and does not stop
    // the program.
    const int liveSeconds = parser.value(liveFlash).toInt();
    // Declared outside the block so that it lives until the event loop returns; inside, it would
    // be destroyed at the closing brace and never fire.
    QTimer liveTimer;
    if (liveSeconds > 0) {
        sim::FlashFeed& feed = server.flashFeed();
        // The lambda refers to the feed inside the server, not to a copy. That stays valid because
        // the server is a local of main and outlives the event loop.
        feed.afterLogin = [&feed](sim::FlashSession&) {
            // Gives wall time at UTC+8 whatever the machine's zone: 20:00:00 UTC on 1 March
            // becomes 04:00:00 on 2 March. It is worked out at each login, so the cached page is
            // asked for relative to that moment and not to the program's start.
            const QString now = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(8 * 3600)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QList<ordered_json> cached;
            for (const ordered_json& row : feed.historyRows(now, 30))
                cached << row;
            feed.pushCached(cached);
        };
        // Each live item is followed by its voice, as the service sends them.
        QObject::connect(&liveTimer, &QTimer::timeout, &feed, [&feed] {
            // One item is generated and kept for both pushes, because the voice is matched to it
            // by id. That id has to be a JSON string, as get throws for another type.
            const ordered_json item = feed.generateItem();
            feed.pushItem(1000, item);
            feed.pushVoice(QString::fromStdString(item["id"].get<std::string>()));
        });
        // The interval is in milliseconds, so 5 seconds becomes 5000. The first item comes one
        // full interval after the event loop gets going, and the timer runs whether or not anyone
        // has logged in.
        liveTimer.start(liveSeconds * 1000);
    }
    if (!server.start()) {
        err << "quvio-sim: cannot bind a port\n";
        return 1;
    }
    // The topic chips open the article site's topic pages here.
    server.flashFeed().files.insert(QStringLiteral("json/index/slide_204.json"),
                                    sim::FlashFeed::showcaseSlides(server.httpBase() + QStringLiteral("/topic/")));
    // Printed only after start(), when a port requested as 0 has been replaced by the one really
    // bound.
    out << "quvio-sim: http " << server.httpBase() << "\n"
        << "quvio-sim: flash-ws " << server.flashWsUrl() << "\n"
        << "quvio-sim: market-ws " << server.marketWsUrl() << "\n"
        << "quvio-sim: classify-ws " << server.classifyWsUrl() << "\n";
    // Without the flush these lines could sit in the stream's buffer while exec() blocks, and a
    // script waiting for the addresses would not see them.
    out.flush();

    if (parser.isSet(portsFile)) {
        // Written whole and renamed, so a reader never sees half a file.
        QSaveFile f(parser.value(portsFile));
        // The steps run in order and stop at the first failure. Until commit() succeeds, a ports
        // file from an earlier run keeps its old content.
        if (!f.open(QIODevice::WriteOnly) || f.write((server.portsFileText() + sim::AccountService::portsFileLines(server.httpBase())).toUtf8()) < 0 || !f.commit()) {
            err << "quvio-sim: cannot write " << parser.value(portsFile) << "\n";
            return 1;
        }
    }
    // The server and the timer live on main's stack, so they last exactly as long as this call
    // needs them.
    return app.exec();
}
