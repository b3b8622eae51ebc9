#pragma once

// The main of a benchmark that needs a Qt application but no screen: the offscreen platform
// unless one is asked for, then the benchmarks.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

namespace benchmain {

template <class App>
int runOffscreen(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchmain
