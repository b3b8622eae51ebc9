// Whole-process start-up, from process start to the first painted frame of the bootstrap
// page (the app quits itself after that frame with --quit-after-first-frame, before the work
// it leaves until after the frame), beside the same probe on the least Qt Widgets program of
// this build (the floor), in one run.
// Cases: the floor, a first run (an empty home each start, so the URL scheme is
// registered) and a returning user (a home a first run has set up). Each case warms up
// with one untimed start; the Time column is real time.
//
// Goals: returning user <= 2x the floor, first run <= 3x the floor (printed at the end).
// ORVANTA_APP_BINARY in the environment measures another build of the app.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef ORVANTA_APP_BINARY
#define ORVANTA_APP_BINARY ""
#endif
#ifndef ORVANTA_FLOOR_BINARY
#define ORVANTA_FLOOR_BINARY ""
#endif

namespace {

QString appBinary()
{
    const QString env = qEnvironmentVariable("ORVANTA_APP_BINARY");
    return env.isEmpty() ? QStringLiteral(ORVANTA_APP_BINARY) : env;
}

// A private home: config, data, cache and runtime folders, and the service families
// pointed at a closed local port, so no start waits for a name lookup.
QProcessEnvironment homeEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    for (const char* family : {"QUVIO_MAIN_URL", "QUVIO_USER_URL", "QUVIO_APPSERVER_URL", "QUVIO_FLASH_URL",
                               "QUVIO_FLASH_EXTRAS_URL", "QUVIO_MARKET_URL", "QUVIO_LOG_URL", "QUVIO_FILES_URL"})
        env.insert(QString::fromLatin1(family), QStringLiteral("http://127.0.0.1:1"));
    env.insert(QStringLiteral("QUVIO_FLASH_WS_URL"), QStringLiteral("ws://127.0.0.1:1/"));
    return env;
}

bool startOnce(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Wall-clock milliseconds of every timed start, per case, for the ratios at the end.
std::map<std::string, std::vector<double>>& samples()
{
    static std::map<std::string, std::vector<double>> s;
    return s;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const QStringList kAppArgs{QStringLiteral("--quit-after-first-frame")};

void timedStarts(benchmark::State& state, const char* name, const QString& program, const QStringList& args,
                 const std::function<QString()>& homeForStart)
{
    auto& mine = samples()[name];
    for (auto _ : state) {
        state.PauseTiming();
        const QProcessEnvironment env = homeEnvironment(homeForStart());
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        if (!startOnce(program, args, env)) {
            state.SkipWithError("the program did not start and quit cleanly");
            break;
        }
        mine.push_back(double(t.nsecsElapsed()) / 1e6);
    }
}

void BM_Floor(benchmark::State& state)
{
    QTemporaryDir home;
    const QString floor = QStringLiteral(ORVANTA_FLOOR_BINARY);
    startOnce(floor, {}, homeEnvironment(home.path())); // warm-up
    timedStarts(state, "floor", floor, {}, [&] { return home.path(); });
}

void BM_FirstRun(benchmark::State& state)
{
    QTemporaryDir warm;
    startOnce(appBinary(), kAppArgs, homeEnvironment(warm.path())); // warm-up
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    timedStarts(state, "first run", appBinary(), kAppArgs, [&] {
        homes.push_back(std::make_unique<QTemporaryDir>());
        return homes.back()->path();
    });
}

void BM_ReturningUser(benchmark::State& state)
{
    QTemporaryDir home;
    // The first run sets the home up (settings, the registered URL scheme); the second warms up.
    startOnce(appBinary(), kAppArgs, homeEnvironment(home.path()));
    QThread::sleep(1); // a registration still running in the background finishes
    startOnce(appBinary(), kAppArgs, homeEnvironment(home.path()));
    timedStarts(state, "returning user", appBinary(), kAppArgs, [&] { return home.path(); });
}

} // namespace

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_FirstRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ReturningUser)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Floor)->Name("BM_Floor/again")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double floor = median(samples()["floor"]);
    if (floor > 0) {
        std::printf("\nmedian start to first frame: floor %.1f ms, returning user %.1f ms (%.2fx, goal <= 2x), "
                    "first run %.1f ms (%.2fx, goal <= 3x)\n",
                    floor, median(samples()["returning user"]), median(samples()["returning user"]) / floor,
                    median(samples()["first run"]), median(samples()["first run"]) / floor);
    }
    return 0;
}
