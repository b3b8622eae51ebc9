// Switching the market detail's side tabs on loaded fixtures, to the first painted frame:
// the fluctuation tab (100 events) then the pivot tab (7 rows), each made, loaded and
// painted offscreen. The partner makes and paints a plain widget list of the same rows.
#include "app/detail/fluctuationview.h"
#include "app/detail/pivotpointview.h"
#include "app/market/chartsession.h"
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

constexpr int kEvents = 100;

FluctuationEventResponse cannedEvents()
{
    FluctuationEventResponse r;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < kEvents; ++i) {
        FluctuationItemMo e;
        e.id = 5000 - i;
        e.text = QStringLiteral("金价日内涨%1%，报%2 美元/盎司").arg(0.1 * i, 0, 'f', 2).arg(2300 + i);
        e.direction = i % 2 ? QStringLiteral("LONG") : QStringLiteral("SHORT");
        e.highlight = {QStringLiteral("金价")};
        e.time = now.addSecs(-600 * i).toString(Qt::ISODate);
        r.events << e;
    }
    return r;
}

PivotPointResponse cannedPivot()
{
    const ordered_json cat = {{"r3", 3}, {"r2", 2}, {"r1", 1}, {"p", 0}, {"s1", -1}, {"s2", -2}, {"s3", -3}};
    return PivotPointRepository::readBody(
        ordered_json{{"fibonacci", cat}, {"camarilla", cat}, {"classic_pivot_point", cat}, {"woodie_pivot_point", cat}});
}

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
        new ChartSessionScope(std::make_shared<ChartSession>(QStringLiteral("bench"), gold.fullCode()), gold,
                              std::make_shared<ChartSessionHost>(), &host);
        auto* box = new QVBoxLayout(&host);
        auto* f = new FluctuationView(&host, [&events](const QString&, qint64, QObject*, auto done, auto) { done(events); });
        box->addWidget(f);
        QCoreApplication::processEvents();
        paintOnce(host);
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

BENCHMARK(BM_DetailTabsSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRowsSwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The fluctuation tab's status check goes nowhere.
    qputenv("QUVIO_MARKET_MSG_URL", "http://127.0.0.1:9");
    app::Domains::refresh();
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
