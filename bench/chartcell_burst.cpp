// Six chart cells on one symbol take a burst of live quotes (10005) and live bars (10004)
// through the socket facade until every cell has painted a frame after it (offscreen).
// Beside it, in the same run: a minimal Qt program that decodes the same packets and
// repaints six plain widgets drawing the bars as a polyline.
#include "app/chart/cell/chartpanelwidget.h"
#include "app/chart/view/klineview.h"
#include "app/market/socketfactory.h"
#include "app/market/symbolutil.h"
#include "candlegraph/widget/klinechartwidget.h"
#include "corekit/apppaths.h"
#include "corekit/net/bytebuffer.h"
#include "sim/marketfeed.h"
#include "screenbench.h"
#include "sim/simserver.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

using namespace app;
using namespace app::chart;
using screenbench::waitFor;

namespace {

// Times two ways of taking the same mix of packets, from handing them over to repainted widgets.
// Packets are built before the timed loop and delivered directly on the calling thread, and the
// wait that follows lets Qt paint. Both sides detect a frame by comparing paint counters with a
// snapshot taken at the start of the pass. The writers below and the hand-written reader in the
// plain benchmark share one field order, so a change to a packet has to be made in both places.
constexpr int kCells = 6;
constexpr int kBurst = 200; // quotes and bars each, per pass
const QString kGold = QStringLiteral("XAUUSD.GOODS");

// Prices travel as whole millionths, so 2000.5 becomes 2000500000. The cast truncates instead of
// rounding, and going through qint64 keeps a negative price defined, which a direct cast from
// double to unsigned would not.
quint64 price(double v) { return quint64(qint64(v * 1e6)); }

// The plain reader takes the code, the symbol and the next 64-bit value as the quote, so p has to
// stay the first number after the symbol.
QByteArray quotePacket(double p)
{
    corekit::ByteBuffer w;
    w.writeInt16(10005).writeString(kGold).writeUint64(price(p)).writeUint64(price(p - 0.1)).writeUint64(price(p + 0.1));
    w.writeUint64(10).writeUint64(price(p + 1)).writeUint64(price(p)).writeUint64(price(p - 1));
    w.writeUint64(price(p - 2)).writeUint64(0).writeInt32(1700000000).writeInt8(0);
    return w.toBuffer();
}

// After the symbol and a 32-bit field come six 64-bit values. The plain reader skips the first
// four and takes the fifth as the close, so their order and widths matter to it.
QByteArray barPacket(qint64 time, double close)
{
    corekit::ByteBuffer w;
    w.writeInt16(10004).writeString(kGold).writeInt32(1);
    w.writeUint64(quint64(time)).writeUint64(price(close + 1)).writeUint64(price(close)).writeUint64(price(close - 1));
    w.writeUint64(price(close)).writeUint64(100);
    return w.toBuffer();
}

// The burst: quote and bar packets in turn, all on the newest bar.
std::vector<QByteArray> burst(qint64 newest, double base)
{
    std::vector<QByteArray> out;
    for (int i = 0; i < kBurst; ++i) {
        // The price climbs in steps of 0.01 and starts again after 50: i = 49 gives base + 0.49
        // and i = 50 gives base. Neighbouring updates therefore differ, while the price stays
        // within half a unit of the base.
        const double p = base + 0.01 * (i % 50);
        out.push_back(quotePacket(p));
        out.push_back(barPacket(newest, p));
    }
    return out;
}

// Members are destroyed in reverse order: the window goes first and takes its child panels with
// it, then the simulator, then the temporary directory. The pointers in panels do not own
// anything. If the simulator fails to start, panels stays empty and ok stays false, so callers
// must test ok before using view().
struct Cells {
    std::unique_ptr<QTemporaryDir> home = std::make_unique<QTemporaryDir>();
    sim::SimServer sim;
    QWidget window;
    std::vector<ChartPanelWidget*> panels;
    bool ok = false;

    Cells()
    {
        // The home, config, data and cache locations are redirected before the symbol store and
        // the socket are touched further down, so the order of this block matters.
        qputenv("HOME", home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home->path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home->path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home->path() + QStringLiteral("/cache")).toUtf8());
        corekit::AppPaths::setSupportDirOverride(home->path() + QStringLiteral("/support"));
        corekit::AppPaths::setCacheDirOverride(home->path() + QStringLiteral("/cache/orvanta"));
        sim.marketFeed().setTiming({600000, 600000}); // the burst is the only live data
        if (!sim.start())
            return;
        // The simulator's addresses are read after start() has succeeded, and are in the
        // environment before the socket's init() and the panels run.
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        qputenv("QUVIO_FILES_URL", (sim.httpBase() + QStringLiteral("/files")).toUtf8());
        MarketCategoryMo gold({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")});
        MarketDataMo data;
        data.allStock = QList<MarketCategoryMo>{gold};
        data.allType = QList<MarketTypeMo>{};
        SymbolUtil::symbolUtil().saveMarketData(data);
        SocketFactory::instance().init();
        auto* grid = new QGridLayout(&window);
        grid->setContentsMargins(0, 0, 0, 0);
        // Cells fill two rows of three, so i = 4 lands in row 1, column 1. Each gets its own
        // session id, although they share one symbol, and the first alone is focused.
        for (int i = 0; i < kCells; ++i) {
            ChartPanelWidget::Args a;
            a.symbol = kGold;
            a.sessionId = QStringLiteral("layout_col_%1").arg(i);
            a.columnIndex = i;
            a.isFocused = i == 0;
            auto* p = new ChartPanelWidget(a, &window);
            grid->addWidget(p, i / 3, i % 3);
            panels.push_back(p);
        }
        window.resize(1440, 900);
        window.show();
        ok = waitFor(
            [this] {
                // The view pointer is tested before its data because a panel may not have a view
                // yet. A non-empty history is required since the benchmark reads the front bar of
                // the first cell.
                for (ChartPanelWidget* p : panels)
                    if (!p->klineView() || p->klineView()->chartController().getData().empty() )
                        return false;
                return true;
            },
            20000);
    }
    // There is no bounds or null check: i must be below kCells, and the view is known to exist
    // once ok is true.
    [[nodiscard]] KLineView* view(int i) const { return panels[size_t(i)]->klineView(); }
};

// The partner: six plain widgets that keep the last bars and draw them as a polyline.
class PlainChart : public QWidget {
public:
    // The starting value matches both the base price of the partner's burst and the 2000
    // subtracted in paintEvent, so the untouched bars form a flat line at mid-height.
    std::vector<double> closes = std::vector<double>(300, 2000.0);
    double quote = 0;
    int frames = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        QPainterPath path;
        const double dx = double(width()) / double(closes.size());
        for (size_t i = 0; i < closes.size(); ++i) {
            // One price unit is one pixel, and y grows downwards, hence the subtraction. In a
            // widget 400 pixels high a close of 2000.49 is drawn at 199.51.
            const double y = height() / 2.0 - (closes[i] - 2000.0);
            i == 0 ? path.moveTo(0, y) : path.lineTo(double(i) * dx, y);
        }
        p.drawPath(path);
        p.drawText(8, 16, QString::number(quote, 'f', 2));
        // Counts finished paints. The benchmark compares it with an earlier value, so it must
        // never be reset during a run.
        ++frames;
    }
};

} // namespace

static void BM_SixCellsBurstToPaintedFrames(benchmark::State& state)
{
    Cells& cells = benchmain::appFixture<Cells>();
    if (!cells.ok) {
        state.SkipWithError("the cells got no history from the simulator");
        return;
    }
    const candlegraph::CandleList& bars = cells.view(0)->chartController().getData();
    // The front bar is used as the newest one. Its time and close are copied into the packets
    // here, so later changes to the list do not alter the burst.
    const std::vector<QByteArray> packets = burst(bars.front()->time, bars.front()->close);
    AbsSocketManager& socket = SocketFactory::instance().manager();
    for (auto _ : state) {
        // Paint counts keep growing from pass to pass, so each pass needs a fresh snapshot taken
        // before its first packet.
        std::vector<int> frames;
        for (int i = 0; i < kCells; ++i)
            frames.push_back(cells.view(i)->chartWidget()->body()->paintCount());
        for (const QByteArray& p : packets)
            socket.receiveMsgPacket(p);
        const bool painted = waitFor(
            [&] {
                // A single cell with an unchanged count keeps the wait going, so the slowest cell
                // decides the time of the pass.
                for (int i = 0; i < kCells; ++i)
                    if (cells.view(i)->chartWidget()->body()->paintCount() == frames[size_t(i)])
                        return false;
                return true;
            },
            5000);
        // Without this exit a stalled cell would be reported as a very slow pass. Returning also
        // skips the throughput figures below.
        if (!painted) {
            state.SkipWithError("a cell painted no frame after the burst");
            return;
        }
        // What the burst let go, as the app's event loop would between bursts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // One item is one packet, so a pass counts 2 x 200 = 400 items.
    state.SetItemsProcessed(state.iterations() * int64_t(packets.size()));
    state.counters["updates_per_s"] = benchmark::Counter(double(state.iterations()) * double(packets.size()),
                                                         benchmark::Counter::kIsRate);
}
// Wall-clock time is used because part of a pass may be spent waiting for paints, which CPU time
// would leave out of the rates.
BENCHMARK(BM_SixCellsBurstToPaintedFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PlainQtSixWidgetsSameBurst(benchmark::State& state)
{
    QWidget window;
    auto* grid = new QGridLayout(&window);
    std::vector<PlainChart*> charts;
    for (int i = 0; i < kCells; ++i) {
        auto* c = new PlainChart;
        // The chart is created without a parent; adding it to the window's layout makes the window
        // its owner.
        grid->addWidget(c, i / 3, i % 3);
        charts.push_back(c);
    }
    window.resize(1440, 900);
    window.show();
    // Lets the first paint after show() happen before timing starts.
    waitFor([&] { return charts.back()->frames > 0; }, 2000);
    // The bar time is arbitrary here, since the plain reader skips it.
    const std::vector<QByteArray> packets = burst(1'700'000'000, 2000);
    for (auto _ : state) {
        std::vector<int> frames;
        for (PlainChart* c : charts)
            frames.push_back(c->frames);
        for (const QByteArray& packet : packets) {
            // Reads advance through the packet, so values that are not needed must still be read
            // to reach the ones behind them.
            corekit::ByteBuffer r(packet);
            const int code = r.readInt16();
            (void)r.readString();
            if (code == 10005) {
                const double q = double(r.readInt64()) / 1e6;
                // No repaint is requested for a quote. The packets alternate, so the bar packet
                // that follows asks for it.
                for (PlainChart* c : charts)
                    c->quote = q;
            } else {
                (void)r.readInt32();
                (void)r.readInt64();
                (void)r.readInt64();
                (void)r.readInt64();
                (void)r.readInt64();
                // The 32-bit field, the time and three prices have been skipped by now; dividing
                // by 1e6 undoes price().
                const double close = double(r.readInt64()) / 1e6;
                for (PlainChart* c : charts) {
                    c->closes.back() = close;
                    // update() only schedules a paint, and Qt merges requests that are still
                    // pending, so 200 bars do not mean 200 frames. Overwriting the last close is
                    // enough because the whole burst concerns one bar.
                    c->update();
                }
            }
        }
        waitFor(
            [&] {
                for (size_t i = 0; i < charts.size(); ++i)
                    if (charts[i]->frames == frames[i])
                        return false;
                return true;
            },
            5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(packets.size()));
    state.counters["updates_per_s"] = benchmark::Counter(double(state.iterations()) * double(packets.size()),
                                                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainQtSixWidgetsSameBurst)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return screenbench::runOffscreen(argc, argv); }
