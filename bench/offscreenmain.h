#pragma once

// The main of a benchmark that needs a Qt application but no screen: the offscreen platform
// unless one is asked for, then the benchmarks.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace benchmain {

inline std::vector<std::function<void()>>& fixtureTeardowns()
{
    static std::vector<std::function<void()>> t;
    return t;
}

// A fixture made on first use and kept across a benchmark's runs, destroyed when the
// benchmarks end: before the application object, which its widgets and timers need.
// (A function-static would die in the exit handlers, after the application.)
template <class T>
T& appFixture()
{
    static T* fixture = nullptr;
    if (!fixture) {
        fixture = new T;
        fixtureTeardowns().push_back([] {
            delete fixture;
            fixture = nullptr;
        });
    }
    return *fixture;
}

template <class App>
int runOffscreen(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto it = fixtureTeardowns().rbegin(); it != fixtureTeardowns().rend(); ++it)
        (*it)();
    fixtureTeardowns().clear();
    return 0;
}

} // namespace benchmain
