// One frame of the capital-bomb pane, 1440 wide with 200 visible bars, over histories of 1k
// and 1M bars: the static pane (the grey bomb, drawn on the canvas) beside the pane with its
// animation (the yellow or red bomb, or the lock overlay, floated above the canvas by the
// overlay layer), in the same run. An animated frame is the pane's paint, the hand-over of
// its overlay requests (the same keys: nothing is rebuilt) and the overlay's current frame
// painted; a tick of the animation alone repaints only the overlay (its box is opaque), and
// is measured on its own.
#include "chartbench.h"
#include "offscreenmain.h"

#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/resourceholder.h"
#include "candlegraph/renderer/secondary/bombchartrenderer.h"
#include "candlegraph/util/pathutil.h"
#include "candlegraph/widget/bombanimations.h"
#include "candlegraph/widget/chartlayers.h"
#include "candlegraph/widget/imageutil.h"
#include "candlegraph/widget/klinechartpainter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace candlegraph;

namespace {

using chartbench::kHeight;
using chartbench::kWidth;

enum class PaneState { grey, yellow, red, locked };

QByteArray lockBytes(const char* file, bool night)
{
    return ImageUtil::loadAssetBytes(PathUtil::getImageNightPathByFileName(QString::fromLatin1(file), night, !night));
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A candle chart with the bomb pane under it, a bomb on every 17th shown bar, the newest
// transaction at 50, 85 or 120 % of the threshold, and the chart's overlay layer on screen.
struct BombPane : chartbench::Chart {
    std::unique_ptr<TopLayoutWidget> layer;
    SecondaryBombChartRenderer pane;
    QImage image;
    QSizeF size;

    BombPane(int bars, PaneState state)
        : chartbench::Chart(bars,
                            [](KLineConfigMo& c) { *c.secondaryIndicators = {&SecondaryIndicatorEnum::bomb}; }),
          pane(&controller, controller.dataHolder(), &SecondaryIndicatorEnum::bomb)
    {
        DataHolder& h = controller.dataHolder();
        ResourceHolder& r = *h.resourceHolder;
        r.bombImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_bomb.png"), false, true);
        r.bombPointRiseImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_bomb_point_rise.png"), false, true);
        r.bombPointFallImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_bomb_point_fall.png"), false, true);
        r.bombLockGif = {lockBytes("ic_kline_bomb_lock.gif", false), lockBytes("ic_kline_bomb_lock.gif", true)};
        r.bombLockLandscapeGif = {lockBytes("ic_kline_bomb_lock_landscape.gif", false),
                                  lockBytes("ic_kline_bomb_lock_landscape.gif", true)};
        h.bombEnabled = true;
        h.bombPeriodSeconds = 60;
        h.specialChartLocked = state == PaneState::locked;
        // Bombs on every 17th bar of the shown window and a little beyond (attaching them walks
        // every bar for every bomb, so a history-wide list would only slow the set-up).
        BombList bombs;
        const size_t from = size_t(std::max(0, h.klineStartIndex - 20));
        for (size_t i = from + 3; i < std::min(h.candles.size(), from + 260); i += 17) {
            auto b = std::make_shared<BombMo>();
            b->time = h.candles[i]->time + 1;
            b->mulOrderTur = i % 2 ? 3 : 1;
            b->shortOrderTur = i % 2 ? 1 : 3;
            bombs.push_back(b);
        }
        controller.setBombData(bombs);
        auto t = std::make_shared<BombMo>();
        t->time = h.candles.front()->time + 10;
        t->volume = state == PaneState::yellow ? 85 : state == PaneState::red ? 120 : 50;
        t->amount = 123456789;
        TransactionListDataMo reply;
        reply.config = QStringLiteral(R"({"bomb":[{"time":"0-24","threshold":100}]})");
        reply.data = {t};
        controller.setTransactionData(reply);

        // The whole chart once, for the frame's window and sizes.
        QImage whole(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&whole);
            KLineChartPainter(&controller, h).paint(p, QSizeF(kWidth, kHeight));
        }
        size = QSizeF(kWidth, controller.styleHolder().bombChartHeight());
        image = QImage(kWidth, int(std::ceil(size.height())), QImage::Format_ARGB32_Premultiplied);

        layer = std::make_unique<TopLayoutWidget>(&h, &controller);
        layer->setAttribute(Qt::WA_DontShowOnScreen, true);
        layer->resize(image.size());
        layer->show();
        paint();
        // The overlay is built, then its frames decode 100 ms later and its run starts.
        settle(250);
        if (GifController* ctrl = animation() ? animation()->controller() : nullptr)
            ctrl->pause(); // the benchmark steps it
    }

    // The pane's draw steps in the pane stack's order, then the requests to the layer.
    void paint()
    {
        DataHolder& h = controller.dataHolder();
        StyleHolder& s = controller.styleHolder();
        h.topHolder->clear();
        h.clickRegions.clear();
        image.fill(s.bgColor);
        QPainter p(&image);
        pane.canvasTranslate(p, 0, 0, [&] {
            pane.onInit(QSizeF(kWidth, kHeight), size);
            pane.onDrawBasic(p, size);
            pane.onComputeData(size);
            pane.onDrawStaticBegin(p, size);
            const double a = s.priceAxisInside ? 0 : -s.priceAxisWidth;
            pane.canvasTranslate(p, a, 0, [&] {
                pane.canvasTranslate(p, h.scrollRemainder, 0, [&] { pane.onDrawDynamic(p, size); });
            });
            pane.onDrawStaticEnd(p, size);
        });
        p.end();
        layer->onRequests(h.topHolder->requests());
    }

    // The playing overlay: the bomb, or the lock overlay's animation.
    [[nodiscard]] Gif* animation() const
    {
        if (auto* lock = layer->findChild<BombLockOverlay*>())
            return lock->content();
        return layer->findChild<Gif*>();
    }
    [[nodiscard]] QWidget* overlay() const
    {
        if (auto* lock = layer->findChild<BombLockOverlay*>())
            return lock;
        return layer->findChild<Gif*>();
    }

    // Steps the run to its next frame (100 ms a frame) and paints what that repaints: the
    // playing element alone, its box being opaque; with `whole`, the overlay with all it holds,
    // as a frame of the chart paints it.
    void tick(int i, bool whole)
    {
        Gif* gif = animation();
        GifController* ctrl = gif->controller();
        ctrl->setCurrentTime((i % gif->frameCount()) * 100 + 50);
        QWidget* top = whole ? overlay() : gif;
        QPainter p(&image);
        top->render(&p, top->mapTo(layer.get(), QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
    }
};

void BM_BombPaneStatic(benchmark::State& state)
{
    BombPane bench(int(state.range(0)), PaneState::grey);
    if (bench.overlay()) {
        state.SkipWithError("the grey bomb floated an overlay");
        return;
    }
    for (auto _ : state) {
        bench.paint();
        benchmark::DoNotOptimize(bench.image.constBits());
    }
}

void BM_BombPaneAnimated(benchmark::State& state, PaneState which)
{
    BombPane bench(int(state.range(0)), which);
    if (!bench.animation() || bench.animation()->frameCount() == 0) {
        state.SkipWithError("no animation on the pane");
        return;
    }
    int i = 0;
    const int rebuilds = bench.layer->rebuildCount();
    for (auto _ : state) {
        bench.paint();
        bench.tick(i++, true);
        benchmark::DoNotOptimize(bench.image.constBits());
    }
    state.counters["frames"] = bench.animation()->frameCount();
    state.counters["rebuilds"] = bench.layer->rebuildCount() - rebuilds;
}

// The animation's tick alone: the next frame of the overlay, with the canvas left as it is.
void BM_BombAnimationTick(benchmark::State& state, PaneState which)
{
    BombPane bench(1'000, which);
    if (!bench.animation() || bench.animation()->frameCount() == 0) {
        state.SkipWithError("no animation on the pane");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        bench.tick(i++, false);
        benchmark::DoNotOptimize(bench.image.constBits());
    }
}

} // namespace

BENCHMARK(BM_BombPaneStatic)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BombPaneAnimated, yellow, PaneState::yellow)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BombPaneAnimated, red, PaneState::red)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BombPaneAnimated, locked, PaneState::locked)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BombAnimationTick, red, PaneState::red)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BombAnimationTick, locked, PaneState::locked)->Unit(benchmark::kMicrosecond);

// Widgets (the overlay layer) need a widget application; no screen is needed.
int main(int argc, char** argv) { return benchmain::runOffscreen<QApplication>(argc, argv); }
