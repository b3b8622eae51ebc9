// The market page built with a stored four-cell layout for a VIP, timed from its
// construction to its first painted frame and on to the first frame of all four charts
// (offscreen). Beside it, in the same run: a minimal Qt program that builds a list of
// plain rows beside a grid of four plain cells of the same sizes, to their first frames.
#include "app/chart/layout/charthost.h"
#include "app/chart/layoutmodel/chartlayoutcontroller.h"
#include "app/chart/view/klineview.h"
#include "app/market/symbolutil.h"
#include "app/quotes/quotationhome.h"
#include "candlegraph/widget/klinechartwidget.h"
#include "corekit/apppaths.h"
#include "corekit/localstorageutil.h"
#include "screenbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

using namespace app;
using namespace app::chart;
using screenbench::painted;
using screenbench::Plain;
using screenbench::waitFor;

namespace {

// Two windows are timed until their watched widgets have painted: the real page, and one of plain
// widgets. Setup has to come before the first page, because it moves the home and the storage into
// a temporary folder and stores the layout there through a controller of its own, for the page to
// restore. Both benchmarks show their window and then turn the event loop in waitFor, so a frame
// that never comes ends in an error and not in a hang.
constexpr int kCells = 4;
const QSize kWindow(1440, 900);

// Answers yes to each account question, so the multi-cell layout can be opened without a login.
class VipUser : public ChartLayoutUser {
public:
    bool hasToken() const override { return true; }
    bool hasUserRecord() const override { return true; }
    bool hasLayoutVipAccess() const override { return true; }
};

class Favorites : public ChartLayoutSymbolSource {
public:
    // The answer is posted to the event loop and never given inside the call, so the caller has to
    // turn the loop to get it. With context as the timer's receiver, the callback is dropped if
    // that object is destroyed first.
    void ensureLoaded(QObject* context, Loaded done) override
    {
        QTimer::singleShot(0, context, [done = std::move(done)] { done({}); });
    }
    // As many rows as there are cells. Each code is a symbol that Setup saves, joined to its
    // exchange by a dot: XAUUSD and GOODS give XAUUSD.GOODS.
    QList<ChartLayoutSeedRow> userFavorites() const override
    {
        return {{QStringLiteral("现货黄金"), QStringLiteral("XAUUSD.GOODS")},
                {QStringLiteral("现货白银"), QStringLiteral("XAGUSD.GOODS")},
                {QStringLiteral("美原油"), QStringLiteral("USOIL.GOODS")},
                {QStringLiteral("欧元美元"), QStringLiteral("EURUSD.FX")}};
    }
    QList<ChartLayoutSeedRow> hotStocks() const override { return {}; }
    bool isExcludedCnyAStock(const QString&) const override { return false; }
};

// A private home with the symbol store loaded, the services at a closed local port and a
// four-cell layout stored.
struct Setup {
    std::unique_ptr<QTemporaryDir> home = std::make_unique<QTemporaryDir>();
    ChartLayoutDeps deps;

    // The order matters: paths and service addresses are redirected before the storage is opened,
    // and the symbols are saved before a controller is made that works with them.
    Setup()
    {
        qputenv("HOME", home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home->path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home->path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home->path() + QStringLiteral("/cache")).toUtf8());
        for (const char* family : {"QUVIO_MAIN_URL", "QUVIO_USER_URL", "QUVIO_APPSERVER_URL", "QUVIO_FLASH_URL",
                                   "QUVIO_FLASH_EXTRAS_URL", "QUVIO_MARKET_URL", "QUVIO_LOG_URL", "QUVIO_FILES_URL"})
            qputenv(family, "http://127.0.0.1:1");
        qputenv("QUVIO_MARKET_WS_URL", "ws://127.0.0.1:1/");
        corekit::AppPaths::setSupportDirOverride(home->path() + QStringLiteral("/support"));
        corekit::AppPaths::setCacheDirOverride(home->path() + QStringLiteral("/cache/orvanta"));
        corekit::LocalStorageUtil::init(home->path() + QStringLiteral("/support"));
        MarketDataMo data;
        data.allStock = QList<MarketCategoryMo>{
            MarketCategoryMo({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")}),
            MarketCategoryMo({QStringLiteral("现货白银"), QStringLiteral("XAGUSD"), QStringLiteral("GOODS")}),
            MarketCategoryMo({QStringLiteral("美原油"), QStringLiteral("USOIL"), QStringLiteral("GOODS")}),
            MarketCategoryMo({QStringLiteral("欧元美元"), QStringLiteral("EURUSD"), QStringLiteral("FX")}),
        };
        data.allType = QList<MarketTypeMo>{};
        SymbolUtil::symbolUtil().saveMarketData(data);
        deps.user = std::make_shared<VipUser>();
        deps.symbols = std::make_shared<Favorites>();
        // This controller lives only until the constructor ends. What the page needs from it is
        // the stored layout, which the page benchmark checks for after its first frame.
        ChartLayoutController stored(true, deps);
        bool done = false;
        stored.enterMultiLayoutAsync(ChartGridLayoutType::four, QStringLiteral("XAUUSD.GOODS"),
                                     [&](const ChartLayoutController::SwitchResult&) { done = true; });
        // The switch finishes through the event loop, so the loop is turned here until the
        // callback has run or five seconds have passed.
        waitFor([&] { return done; }, 5000);
    }
};

// Counts the frames of the window it watches.
class FrameCounter : public QObject {
public:
    int frames = 0;

protected:
    // Returning false lets the paint go on to the page; true would swallow it and nothing would be
    // drawn. The count goes up before the page paints, but waitFor tests it only between turns of
    // the event loop.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++frames;
        return false;
    }
};

} // namespace

static void BM_MarketPageFourCellsToFirstFrames(benchmark::State& state)
{
    // Made on the first call and reused when the library calls this function again with another
    // iteration count, so its cost stays outside the timed loop.
    Setup& setup = benchmain::appFixture<Setup>();
    double firstFrameMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QuotationHome::Options o;
        o.layoutDeps = setup.deps;
        QuotationHome page(o);
        FrameCounter frames;
        // Installed before show(), so the first paint cannot be missed.
        page.installEventFilter(&frames);
        page.resize(kWindow);
        page.show();
        if (!waitFor([&] { return frames.frames > 0; }, 10000)) {
            state.SkipWithError("the page painted no frame");
            return;
        }
        // Added up over the passes and divided by their number at the end; 16,500,000 ns adds 16.5
        // ms.
        firstFrameMs += double(t.nsecsElapsed()) / 1e6;
        auto* host = qobject_cast<ChartHostLayoutWidget*>(page.chartHost());
        // Without this test a page that fell back to another layout would be timed as if it had
        // four charts. The cast gives null when the host is of another class.
        if (!host || page.layoutController().layoutType() != ChartGridLayoutType::four) {
            state.SkipWithError("the stored four-cell layout did not come back");
            return;
        }
        // The panels are fetched anew on each turn, and painted() answers false for a null one, so
        // the wait simply goes on until all four have drawn.
        if (!waitFor(
                [&] {
                    for (int i = 0; i < kCells; ++i)
                        if (!painted(host->panelAt(i)))
                            return false;
                    return true;
                },
                10000)) {
            state.SkipWithError("a chart cell painted no frame");
            return;
        }
    }
    state.counters["page_first_frame_ms"] = firstFrameMs / double(state.iterations());
}
// Real time, because a pass also waits in the event loop, which CPU time would leave out.
BENCHMARK(BM_MarketPageFourCellsToFirstFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PlainQtListBesideFourCellsToFirstFrames(benchmark::State& state)
{
    for (auto _ : state) {
        // Owns everything below: the layouts give each widget a parent, so all of them are deleted
        // with the window at the end of the pass.
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* list = new QWidget;
        list->setFixedWidth(440);
        auto* rows = new QVBoxLayout(list);
        std::vector<Plain*> all;
        for (int i = 0; i < 15; ++i) {
            auto* r = new Plain;
            r->setFixedHeight(48);
            rows->addWidget(r);
            all.push_back(r);
        }
        row->addWidget(list);
        auto* gridHost = new QWidget;
        auto* grid = new QGridLayout(gridHost);
        for (int i = 0; i < kCells; ++i) {
            auto* c = new Plain;
            // Fills the grid row by row: i = 2 goes to row 1, column 0.
            grid->addWidget(c, i / 2, i % 2);
            all.push_back(c);
        }
        row->addWidget(gridHost, 1);
        window.resize(kWindow);
        window.show();
        // Waits for all 19 widgets, the 15 rows and the 4 cells.
        if (!waitFor(
                [&] {
                    for (Plain* p : all)
                        if (p->frames == 0)
                            return false;
                    return true;
                },
                5000)) {
            state.SkipWithError("a plain widget painted no frame");
            return;
        }
    }
}
BENCHMARK(BM_PlainQtListBesideFourCellsToFirstFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shared main destroys the Setup fixture before the application object.
int main(int argc, char** argv) { return screenbench::runOffscreen(argc, argv); }
