// Switching the market detail's side tabs on loaded fixtures, to the first painted frame:
// the fluctuation tab (100 events) then the pivot tab (7 rows), each made, loaded and
// painted offscreen; and the list tabs in a row: flash (20 items), fluctuation (100 events),
// capital flow (60 values), then back to the chart (an empty pane). Each partner makes and
// paints a plain widget list of the same rows.
#include "app/account/userinfomag.h"
#include "app/detail/capitalflowview.h"
#include "app/detail/flashnews.h"
#include "app/detail/fluctuationview.h"
#include "app/detail/pivotpointview.h"
#include "app/chartdata/chartsession.h"
#include "app/market/domains.h"
#include "offscreenmain.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

using namespace app;
using namespace app::detail;

// Measures how long it takes to replace one side tab with another, using data prepared before the
// timed loop. The views receive loader functions that answer immediately from those fixtures, so
// fetching costs nothing. A pass creates a host, puts in a view, lets queued events run, paints,
// and deletes the view before the next one goes in. The plain partners follow the same
// replace-and-paint pattern with labels, without loaders or event processing.
constexpr int kEvents = 100;

// Events run from newest to oldest, ten minutes apart, with ids falling from 5000 to 4901. The
// last lies 99 x 600 = 59400 seconds, or 16.5 hours, back, so the list can reach into the previous
// day. Directions alternate, and the highlighted word occurs in each text.
FluctuationEventResponse cannedEvents()
{
    FluctuationEventResponse r;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < kEvents; ++i) {
        FluctuationItemMo e;
        e.id = 5000 - i;
        // The chained arg() calls fill %1 and then %2, while the bare percent sign after %1 stays
        // as text: i = 15 reads 1.50% and 2315.
        e.text = QStringLiteral("金价日内涨%1%，报%2 美元/盎司").arg(0.1 * i, 0, 'f', 2).arg(2300 + i);
        e.direction = i % 2 ? QStringLiteral("LONG") : QStringLiteral("SHORT");
        e.highlight = {QStringLiteral("金价")};
        e.time = now.addSecs(-600 * i).toString(Qt::ISODate);
        r.events << e;
    }
    return r;
}

// The four methods share one set of levels, symmetric around zero. The body goes through the
// repository's own reader, so the fixture has to keep the key names that reader expects.
PivotPointResponse cannedPivot()
{
    const ordered_json cat = {{"r3", 3}, {"r2", 2}, {"r1", 1}, {"p", 0}, {"s1", -1}, {"s2", -2}, {"s3", -3}};
    return PivotPointRepository::readBody(
        ordered_json{{"fibonacci", cat}, {"camarilla", cat}, {"classic_pivot_point", cat}, {"woodie_pivot_point", cat}});
}

// Sized from the widget, so the host must have been resized before the call.
void paintOnce(QWidget& w)
{
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    w.render(&img);
    benchmark::DoNotOptimize(img.bits());
}

void BM_DetailTabsSwitch(benchmark::State& state)
{
    const FluctuationEventResponse events = cannedEvents();
    const PivotPointResponse pivot = cannedPivot();
    MarketCategoryMo gold;
    gold.code = QStringLiteral("XAUUSD");
    gold.exchange = QStringLiteral("GOODS");
    for (auto _ : state) {
        QWidget host;
        host.resize(414, 640);
        // Created before the first view and given the same host as the views.
        new ChartSessionScope(std::make_shared<ChartSession>(QStringLiteral("bench"), gold.fullCode()), gold,
                              std::make_shared<ChartSessionHost>(), &host);
        auto* box = new QVBoxLayout(&host);
        // The loader calls done before it returns, so no request is sent. It holds the events by
        // reference, which is valid because they are declared outside the loop and outlive the
        // view.
        auto* f = new FluctuationView(&host, [&events](const QString&, qint64, QObject*, auto done, auto) { done(events); });
        box->addWidget(f);
        // Runs work that the view has queued, so that it is finished before the paint and counted
        // in the pass.
        QCoreApplication::processEvents();
        paintOnce(host);
        // Deleting the view directly also takes it out of the layout, so the next tab has the host
        // to itself and the teardown is timed in this pass. The pivot view is left to the host's
        // destructor.
        delete f;
        auto* p = new PivotPointView(&host, [&pivot](const QString&, int, QObject*, auto done) { done(pivot); });
        box->addWidget(p);
        QCoreApplication::processEvents();
        paintOnce(host);
    }
}

void BM_PlainRowsSwitch(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget host;
        host.resize(414, 640);
        auto* box = new QVBoxLayout(&host);
        auto* list = new QWidget(&host);
        auto* rows = new QVBoxLayout(list);
        // One label per event here and seven below match the row counts of the two real tabs.
        for (int i = 0; i < kEvents; ++i)
            rows->addWidget(new QLabel(QStringLiteral("金价日内涨%1%").arg(i), list));
        box->addWidget(list);
        paintOnce(host);
        delete list;
        auto* table = new QWidget(&host);
        auto* trows = new QVBoxLayout(table);
        for (int i = 0; i < 7; ++i)
            trows->addWidget(new QLabel(QStringLiteral("第%1行").arg(i), table));
        box->addWidget(table);
        paintOnce(host);
    }
}

constexpr int kFlashItems = 20;
constexpr int kCapitalValues = 60;

FlashNewsResponse cannedFlash()
{
    FlashNewsResponse r;
    for (int i = 0; i < kFlashItems; ++i)
        r.items << makeNewsModel(ordered_json{{"id", std::to_string(i)}, {"time", "2026-12-17 10:00:00"}, {"type", 0},
                                  {"data", {{"content", "现货黄金短线波动，市场关注美联储官员讲话。第" + std::to_string(i) + "条"}}}});
    // Equal to the number of items returned, so it has to follow kFlashItems if that changes.
    r.nextOffset = 20;
    return r;
}

QList<CapitalFlowItemMo> cannedCapital()
{
    QList<CapitalFlowItemMo> out;
    // Integer division rounds down to a five-minute boundary: 1700000123 becomes 1700000100. The
    // entries then step back 300 seconds at a time from there.
    const qint64 now = QDateTime::currentSecsSinceEpoch() / 300 * 300;
    for (int i = 0; i < kCapitalValues; ++i)
        out << CapitalFlowItemMo::fromJson({{"money_flow", (i % 7 - 3) * 3.1e7}, {"mkt_status", "交易中"}, {"time", now - 300 * i}});
    return out;
}

void BM_DetailListTabsSwitch(benchmark::State& state)
{
    const FlashNewsResponse flash = cannedFlash();
    const FluctuationEventResponse events = cannedEvents();
    const QList<CapitalFlowItemMo> values = cannedCapital();
    CapitalMag::Socket quiet;
    // The handlers discard what they are given. No open or broadcast callback is ever kept, so the
    // values come from the loader alone and no room is requested.
    quiet.addOnOpen = [](const void*, std::function<void()>) {};
    quiet.addOnBroadcast = [](const void*, std::function<void(int, const QString&)>) {};
    quiet.requestRoom = [](const QString&, int) {};
    quiet.removeOnOpen = [](const void*) {};
    quiet.removeOnBroadcast = [](const void*) {};
    // Declared outside the loop because the views are given its address; it must outlive them, and
    // it is reused from pass to pass.
    CapitalMag mag([&values](const QString&, qint64, QObject*, auto done, auto) { done(values); }, quiet);
    const QVariantMap config{{QStringLiteral("target"), QStringLiteral("XAUUSD")}, {QStringLiteral("target_code"), QStringLiteral("XAUUSD")}};
    MarketCategoryMo gold;
    gold.code = QStringLiteral("XAUUSD");
    gold.exchange = QStringLiteral("GOODS");
    for (auto _ : state) {
        QWidget host;
        host.resize(414, 640);
        new ChartSessionScope(std::make_shared<ChartSession>(QStringLiteral("bench"), gold.fullCode()), gold,
                              std::make_shared<ChartSessionHost>(), &host);
        auto* box = new QVBoxLayout(&host);
        // One pointer holds the current tab. It has to be deleted before it is reassigned,
        // otherwise the old view would stay in the host and be painted with the new one.
        QWidget* shown = new FlashNewsView(&host, [&flash](qint64, const QString&, QObject*, auto done, auto) { done(flash); });
        box->addWidget(shown);
        QCoreApplication::processEvents();
        paintOnce(host);
        delete shown;
        shown = new FluctuationView(&host, [&events](const QString&, qint64, QObject*, auto done, auto) { done(events); });
        box->addWidget(shown);
        QCoreApplication::processEvents();
        paintOnce(host);
        delete shown;
        shown = new CapitalFlowView(config, &host, &mag);
        box->addWidget(shown);
        QCoreApplication::processEvents();
        paintOnce(host);
        delete shown;
        // The empty pane has nothing to load, so it is painted without running events first.
        shown = new QWidget(&host);
        box->addWidget(shown);
        paintOnce(host);
    }
}

void BM_PlainListRowsSwitch(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget host;
        host.resize(414, 640);
        auto* box = new QVBoxLayout(&host);
        QWidget* shown = nullptr;
        // The counts follow the order of the real tabs: 20, 100, then 60 rows. On the first round
        // shown is null, and deleting a null pointer does nothing.
        for (int count : {kFlashItems, kEvents, kCapitalValues}) {
            delete shown;
            shown = new QWidget(&host);
            auto* rows = new QVBoxLayout(shown);
            for (int i = 0; i < count; ++i)
                rows->addWidget(new QLabel(QStringLiteral("当日主力资金流入 %1万美元").arg(i), shown));
            box->addWidget(shown);
            paintOnce(host);
        }
        delete shown;
        // Stands for the return to the chart, as in the benchmark of the real views.
        shown = new QWidget(&host);
        box->addWidget(shown);
        paintOnce(host);
    }
}

BENCHMARK(BM_DetailTabsSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRowsSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailListTabsSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListRowsSwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The fluctuation tab's status check goes nowhere.
    qputenv("QUVIO_MARKET_MSG_URL", "http://127.0.0.1:9");
    // Has to come after the variable is set, so that the refresh can pick up the new address.
    app::Domains::refresh();
    // A member sees the capital-flow list rather than the introduction page.
    (void)app::UserInfoMag::instance().fromJson(ordered_json::parse(R"({"id":2,"vip_info":{"ucenter_vip":{"is_vip":1}}})"), {}, false);
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
