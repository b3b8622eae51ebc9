#pragma once

// The timing loop a case and its plain partner share, so that the two figures of a run
// differ only in the work each pass does.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

namespace benchloop {

namespace detail {
// Runs the call and keeps what it returns (if anything) from the optimiser.
template <class Fn, class... Args>
inline void keep(Fn& fn, Args&&... args)
{
    if constexpr (std::is_void_v<std::invoke_result_t<Fn&, Args...>>) {
        fn(std::forward<Args>(args)...);
    } else {
        auto result = fn(std::forward<Args>(args)...);
        benchmark::DoNotOptimize(result);
    }
}
} // namespace detail

// One pass over the whole data set per iteration, each counting `items`.
template <class Pass>
void passes(benchmark::State& state, int64_t items, Pass pass)
{
    for (auto _ : state)
        detail::keep(pass);
    state.SetItemsProcessed(state.iterations() * items);
}

// One item per iteration, cycling through `items`: step(item, n) with n the item's place in
// the cycle; restart() runs each time the cycle starts over.
template <class Items, class Step, class Restart>
void cycle(benchmark::State& state, const Items& items, Step step, Restart restart)
{
    size_t n = 0;
    for (auto _ : state) {
        if (n == std::size(items)) {
            n = 0;
            restart();
        }
        detail::keep(step, items[n], n);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}

template <class Items, class Step>
void cycle(benchmark::State& state, const Items& items, Step step)
{
    cycle(state, items, std::move(step), [] {});
}

} // namespace benchloop
