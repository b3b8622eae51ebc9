// The calendar's whole road from a real start against the simulator: the week request after
// the flash socket opens, the event week after it, and the stored week map.
#include "corekit/json.h"
#include "procinfo.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#ifndef ORVANTA_APP_BINARY
// Keeps the file compiling when the build does not define the application's path.
#define ORVANTA_APP_BINARY ""
#endif

namespace {
// Joins the log files in name order. A missing directory gives an empty text, and a file that
// cannot be opened is skipped.
QString readLogs(const QString& dir)
{
    QString text;
    const QDir d(dir);
    for (const QString& name : d.entryList({QStringLiteral("log_*.txt")}, QDir::Files, QDir::Name)) {
        QFile f(d.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

// Runs the event loop for up to 5 seconds until the reply is finished. A timeout gives a JSON
// null, not a pointer, so callers test is_object() before they look inside.
ordered_json getJson(QNetworkAccessManager& nam, const QString& url)
{
    QNetworkReply* r = nam.get(QNetworkRequest(QUrl(url)));
    if (!QTest::qWaitFor([&] { return r->isFinished(); }, 5000)) {
        r->abort();
        r->deleteLater();
        return nullptr;
    }
    const ordered_json j = corekit::parseJson(r->readAll());
    r->deleteLater();
    return j;
}
} // namespace

// Simulator and application run as processes of their own, so the test sees them only through
// environment variables, files and the simulator's HTTP answers.
TEST(CalendarRoad, TheWeekChainRunsAfterTheFlashSocketOpensAndStoresSevenDays)
{
    testkit::ScopedTestDirs dirs;
    // An XDG runtime directory must be open to its owner alone, hence the mode 0700 set below.
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    const QString support = dirs.root() + QStringLiteral("/support-app");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("ORVANTA_SUPPORT_DIR"), support);
    env.insert(QStringLiteral("ORVANTA_CACHE_DIR"), dirs.cacheDir());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess sim;
    const QString ports = runtime.path() + QStringLiteral("/sim.ports");
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(testkit::simulatorBinary(), {QStringLiteral("--ports-file"), ports});
    ASSERT_TRUE(sim.waitForStarted(10000));
    // A failed ASSERT returns from the test at once. This guard stops the simulator on each such
    // way out.
    struct SimStop {
        QProcess& p;
        ~SimStop() { p.kill(); p.waitForFinished(); }
    } simStop{sim};
    // A started process is not yet a listening one; the simulator counts as ready once the ports
    // file has content.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(ports).size() > 0; }, 10000));
    QString base;
    {
        QFile f(ports);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray& line : f.readAll().split('\n')) {
            // Splits at the first '=' only, so "A=b=c" gives A and "b=c". Blank lines and lines
            // without a name are skipped.
            const int eq = line.indexOf('=');
            if (eq <= 0)
                continue;
            env.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
            if (line.startsWith("QUVIO_CALENDAR_URL="))
                base = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        }
    }
    ASSERT_FALSE(base.isEmpty());

    QProcess app;
    // The process takes a copy of the environment, so the simulator's addresses must have been
    // added by now.
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(ORVANTA_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    QNetworkAccessManager nam;
    ordered_json socket;
    const bool asked = QTest::qWaitFor([&] {
        const ordered_json j = getJson(nam, base + QStringLiteral("/__sim/calendar/requests"));
        // A failed request counts as an empty list and is tried again. The wait ends at 14
        // entries, seven for the week and seven for the event week.
        socket = j.is_object() && j.contains("data") ? j["data"]["socket"] : ordered_json::array();
        return socket.size() >= 14;
    }, 30000);
    // The week map lands in the settings file.
    ordered_json cache;
    // If the requests never came, the second wait of up to 20 seconds is skipped. A file that does
    // not exist yet only means another poll.
    const bool stored = asked && QTest::qWaitFor([&] {
        QFile f(support + QStringLiteral("/local_storage.json"));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const ordered_json all = corekit::parseJson(f.readAll());
        cache = all.is_object() && all.contains("calendarPaperMapCache") ? all["calendarPaperMapCache"] : ordered_json();
        return cache.is_object() && cache.contains("data") && cache["data"].size() == 7;
    }, 20000);
    // Listed before the signal, because children that outlive the application get another parent
    // and could no longer be found through it. Those still running after it has ended are killed
    // below.
    QList<qint64> children = testkit::childrenOf(app.processId());
    ::kill(pid_t(app.processId()), SIGTERM);
    if (!app.waitForFinished(10000))
        app.kill();
    for (qint64 pid : children)
        if (testkit::isRunning(pid))
            ::kill(pid_t(pid), SIGKILL);

    // The checks come after the shutdown, so a failing ASSERT cannot leave the application
    // running.
    ASSERT_TRUE(asked) << socket.dump();
    // Each turn checks one entry of both weeks: i = 0 reads entries 0 and 7, i = 6 reads 6 and 13.
    // The default of -1 keeps a missing kind from passing as 0.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(socket[i].value("id", 0), 2007) << i;
        EXPECT_EQ(socket[i].value("kind", -1), 0) << i;
        EXPECT_EQ(socket[7 + i].value("kind", -1), 2) << "the event week follows";
    }
    // A missing or malformed date gives an invalid QDate, whose dayOfWeek() is 0, so it fails the
    // Monday check as well.
    const QDate first = QDate::fromString(QString::fromStdString(socket[0].value("date", "")), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(first.dayOfWeek(), 1) << "Monday first";
    ASSERT_TRUE(stored);
    EXPECT_EQ(QString::fromStdString(cache.value("anchor", "")), first.toString(QStringLiteral("yyyy-MM-dd")));
    // Read after the application has ended, so no lines are added meanwhile.
    const QString log = readLogs(support + QStringLiteral("/log"));
    EXPECT_TRUE(log.contains(QStringLiteral("socket 单日数据已返回: ") + first.toString(QStringLiteral("yyyy-MM-dd"))));
}
