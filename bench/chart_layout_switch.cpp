// The market page's chart area switching single -> six cells -> single on a loaded symbol
// store, each step timed to the first frame every new chart has painted (offscreen).
// Beside it, in the same run: a minimal Qt program that swaps one plain widget for six in a
// grid of the same sizes and back, to their first painted frames.
#include "app/chart/layout/charthost.h"
#include "screenbench.h"
#include "app/chart/view/klineview.h"
#include "app/market/symbolutil.h"
#include "candlegraph/widget/klinechartwidget.h"
#include "corekit/apppaths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace app;
using namespace app::chart;
using screenbench::painted;
using screenbench::Plain;
using screenbench::waitFor;

namespace {

// Times two round trips of one view to six and back, one on the app's chart area and one on bare
// widgets, each by changing the layout and then waiting until every expected widget has painted.
// Area builds the chart side once its data and paths are in place, and its two predicates tell the
// first benchmark when a switch is complete. Both loops begin and end on the single view, so each
// round starts from the same state, and a wait that fails ends the benchmark with an error.
constexpr int kCells = 6;

// Declaration order matters: the host is given a raw pointer to the controller, and members are
// destroyed in reverse, so the host goes first, then the controller, then the temporary directory.
struct Area {
    std::unique_ptr<QTemporaryDir> home = std::make_unique<QTemporaryDir>();
    std::unique_ptr<ChartLayoutController> controller;
    std::unique_ptr<ChartHostLayoutWidget> host;

    Area()
    {
        // The paths are redirected before the controller and host are created, so what they look
        // up from here on resolves inside the temporary directory.
        qputenv("HOME", home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home->path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home->path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home->path() + QStringLiteral("/cache")).toUtf8());
        corekit::AppPaths::setSupportDirOverride(home->path() + QStringLiteral("/support"));
        corekit::AppPaths::setCacheDirOverride(home->path() + QStringLiteral("/cache/orvanta"));
        MarketDataMo data;
        data.allStock = QList<MarketCategoryMo>{
            MarketCategoryMo({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")}),
            MarketCategoryMo({QStringLiteral("现货白银"), QStringLiteral("XAGUSD"), QStringLiteral("GOODS")}),
            MarketCategoryMo({QStringLiteral("美原油"), QStringLiteral("USOIL"), QStringLiteral("GOODS")}),
        };
        data.allType = QList<MarketTypeMo>{};
        SymbolUtil::symbolUtil().saveMarketData(data);
        controller = std::make_unique<ChartLayoutController>(false);
        ChartHostLayoutWidget::Options o;
        o.controller = controller.get();
        o.usage = [](const QString&, const QString&, const UsageEventArgs&) {};
        host = std::make_unique<ChartHostLayoutWidget>(o);
        host->resize(1440, 900);
        host->show();
    }
    // The body is tested first because panel() is called through it.
    [[nodiscard]] bool singleShown() const { return host->singleBody() && painted(host->singleBody()->panel()); }
    [[nodiscard]] bool gridShown() const
    {
        for (int i = 0; i < kCells; ++i)
            if (!painted(host->panelAt(i)))
                return false;
        return true;
    }
};

} // namespace

static void BM_ChartAreaSingleSixSingleToPaintedFrames(benchmark::State& state)
{
    Area& area = benchmain::appFixture<Area>();
    // The first frame is awaited before the loop so that start-up is not timed.
    if (!waitFor([&] { return area.singleShown(); }, 10000)) {
        state.SkipWithError("the single chart painted no frame");
        return;
    }
    for (auto _ : state) {
        area.controller->setLayoutType(ChartGridLayoutType::multi);
        if (!waitFor([&] { return area.gridShown(); }, 10000)) {
            state.SkipWithError("a cell of the six painted no frame");
            return;
        }
        // The cells that left go as the app's event loop lets them go: counted, and not
        // left to pile up round after round (processEvents alone never deletes them).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        area.controller->setLayoutType(ChartGridLayoutType::single);
        if (!waitFor([&] { return area.singleShown(); }, 10000)) {
            state.SkipWithError("the single chart painted no frame");
            return;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Each round makes two switches, so 10 rounds count as 20 items.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ChartAreaSingleSixSingleToPaintedFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PlainQtOneSixOneWidgetsToPaintedFrames(benchmark::State& state)
{
    QWidget window;
    auto* box = new QGridLayout(&window);
    // At 1440 x 900 these margins leave 1424 x 848 for the cells.
    box->setContentsMargins(8, 44, 8, 8);
    box->setSpacing(8);
    window.resize(1440, 900);
    window.show();
    const auto swap = [&](int n) {
        // findChildren returns its own list, so deleting while walking it is sound. Direct
        // children only, since deleting a widget also deletes its descendants; the layout is no
        // QWidget and stays.
        for (QWidget* old : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete old;
        std::vector<Plain*> cells;
        for (int i = 0; i < n; ++i) {
            auto* c = new Plain;
            // Fills rows of three: cell 4 lands in row 1, column 1. Adding it also makes the
            // window its parent, which then owns it.
            box->addWidget(c, i / 3, i % 3);
            c->show();
            cells.push_back(c);
        }
        return waitFor(
            [&] {
                // The cells are new on every swap, so frames painted by earlier ones cannot
                // satisfy this.
                for (Plain* c : cells)
                    if (c->frames == 0)
                        return false;
                return true;
            },
            5000);
    };
    // Puts the first widget up outside the timed loop.
    swap(1);
    for (auto _ : state) {
        if (!swap(kCells) || !swap(1)) {
            state.SkipWithError("a plain widget painted no frame");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PlainQtOneSixOneWidgetsToPaintedFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return screenbench::runOffscreen(argc, argv); }
