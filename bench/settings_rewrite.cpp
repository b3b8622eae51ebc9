// One settings change = one whole rewrite of the settings file (temporary file, flush, rename).
// Measures that rewrite for a settings file of 65 keys, with the two sealed credentials.
#include "corekit/localstorageutil.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Fills a store in a temporary folder with mixed values, then times changes to one further key,
// each checked for a successful save. The store must be initialised with its folder before it is
// filled, and the filling stays outside the timed loop.
void fill(corekit::JsonFileStore& store)
{
    store.setData(QStringLiteral("quvio_token"), "eyJhbGciOiJIUzI1NiJ9.bench-token-value.signature");
    store.setData(QStringLiteral("quvio_session_id"), "session-0123456789abcdef");
    store.setData(QStringLiteral("last_window_bounds"),
                  ordered_json{{"x", 120.0}, {"y", 80.0}, {"width", 1280.0}, {"height", 720.0}});
    store.setData(QStringLiteral("market.user_favorites"), ordered_json::array({"XAUUSD", "EURUSD", "USOIL", "HK50"}));
    // The loop ends on the store's size and not on i, so the four keys above count too: from an
    // empty store, i runs from 0 to 60.
    for (int i = 0; store.all().size() < 65; ++i) {
        switch (i % 4) {
        case 0: store.setData(QStringLiteral("bool_key_%1").arg(i), i % 3 == 0); break;
        case 1: store.setData(QStringLiteral("int_key_%1").arg(i), i * 17); break;
        case 2: store.setData(QStringLiteral("double_key_%1").arg(i), i * 0.25); break;
        default: store.setData(QStringLiteral("text_key_%1").arg(i), "{\"filter\":[1,2,3],\"state\":\"on\"}"); break;
        }
    }
}

void BM_SettingsRewrite65Keys(benchmark::State& state)
{
    QTemporaryDir dir;
    corekit::JsonFileStore store(QStringLiteral("local_storage.json"), QStringLiteral("bench: "),
                                 {QStringLiteral("quvio_token"), QStringLiteral("quvio_session_id")});
    store.init(dir.path());
    fill(store);
    qint64 n = 0;
    for (auto _ : state) {
        // The value alternates between 0 and 1, so every pass is a real change of the setting.
        store.setData(QStringLiteral("strThemeKey"), n++ % 2);
        if (!store.lastSaveOk())
            state.SkipWithError("rewrite failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsRewrite65Keys)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
