// The price alert list with 300 alerts in 60 groups, offscreen, beside a plain partner
// measured in the same run:
// - a list reply's reload: the 10017 reply through the manager, the list's rebuild and the
//   painted frame;
// - one frame of quotes for all 60 group headers, through the quote hub to the painted frame;
// - the partner: a plain loop that groups the same records by code and formats their row texts.
#include "app/alerts/assetheaderwidget.h"
#include "app/alerts/pricewarnmag.h"
#include "app/alerts/warnlistkit.h"
#include "app/alerts/warnlistwidget.h"
#include "app/market/quotehub.h"
#include "app/market/symbolutil.h"
#include "corekit/net/bytebuffer.h"
#include "offscreenmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kGroups = 60;
constexpr int kAlerts = 300;

QString codeOf(int group) { return QStringLiteral("SYM%1.BENCH").arg(group, 2, 10, QLatin1Char('0')); }

QList<app::STWarn> makeWarns()
{
    QList<app::STWarn> warns;
    for (int i = 0; i < kAlerts; ++i) {
        app::STWarn w;
        w.warnID = i + 1;
        w.userID = 42;
        w.state = i % 7 == 0 ? 1 : 0;
        w.strCodeMarket = codeOf(i % kGroups);
        const qint64 base = (100 + i % kGroups) * 1000000LL;
        w.warnMore = i % 3 == 1 ? app::kWarnNoUpperBound : base + 5000000;
        w.warnLess = i % 3 == 0 ? app::kWarnNoLowerBound : base - 5000000;
        warns << w;
    }
    return warns;
}

QByteArray listReply(const QList<app::STWarn>& warns)
{
    corekit::ByteBuffer w;
    w.writeInt16(1);
    w.writeInt16(warns.size());
    for (const app::STWarn& x : warns)
        x.write(w);
    return w.toBuffer();
}

struct ListFixture {
    ListFixture()
    {
        app::MarketDataMo data;
        QList<app::MarketCategoryMo> symbols;
        for (int g = 0; g < kGroups; ++g) {
            app::MarketCategoryMo s({QStringLiteral("品种%1").arg(g), codeOf(g).section('.', 0, 0), QStringLiteral("BENCH")});
            s.decimal = 2 + g % 2;
            symbols << s;
        }
        data.allStock = symbols;
        app::SymbolUtil::symbolUtil().saveMarketData(data);
        app::PriceWarnMag::instance().setSender([](const QByteArray&) {});
        warns = makeWarns();
        reply = listReply(warns);
        host.resize(414, 500);
        list = new app::PriceWarnListWidget(&host);
        list->resize(host.size());
        host.show();
        feed();
    }
    void feed()
    {
        corekit::ByteBuffer r(reply);
        app::PriceWarnMag::instance().handleWarnOperationMessage(r);
    }
    QList<app::STWarn> warns;
    QByteArray reply;
    QWidget host;
    app::PriceWarnListWidget* list = nullptr;
};

void BM_ListReplyToFrame(benchmark::State& state)
{
    ListFixture& f = benchmain::appFixture<ListFixture>();
    for (auto _ : state) {
        f.feed();
        QCoreApplication::processEvents(); // the new rows' layout
        f.host.repaint();
    }
    state.SetItemsProcessed(state.iterations() * kAlerts);
}

// Timed from the hub's frame (a probe quote published first is heard first) to the painted
// list, so the wait for the frame timer is not counted.
void BM_HeaderQuotesToFrame(benchmark::State& state)
{
    ListFixture& f = benchmain::appFixture<ListFixture>();
    QList<app::QuoteMo> quotes;
    for (int g = 0; g < kGroups; ++g) {
        app::QuoteMo q;
        q.fullCode = codeOf(g);
        q.price = 100 + g;
        quotes << q;
    }
    const QList<app::AssetHeaderWidget*> headers = f.list->findChildren<app::AssetHeaderWidget*>();
    app::AssetHeaderWidget* last = headers.isEmpty() ? nullptr : headers.last();
    QElapsedTimer clock;
    QObject owner;
    const QString probeCode = QStringLiteral("PROBE.BENCH");
    auto probe = app::QuoteHub::instance().subscribe(probeCode, &owner, [&clock](const app::QuoteMo&) { clock.start(); });
    app::QuoteMo probeQuote;
    probeQuote.fullCode = probeCode;
    int round = 0;
    for (auto _ : state) {
        ++round;
        const double step = (round % 2) ? 0.25 : -0.25;
        app::QuoteHub::instance().publish(probeQuote);
        for (app::QuoteMo& q : quotes) {
            q.price += step;
            q.change = step;
            app::QuoteHub::instance().publish(q);
        }
        const double want = quotes.last().price;
        while (!last || !last->latestQuote() || last->latestQuote()->price != want)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        f.host.repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    probe.cancel();
    state.SetItemsProcessed(state.iterations() * kGroups);
}

void BM_GroupAndFormatPartner(benchmark::State& state)
{
    const QList<app::STWarn> warns = makeWarns();
    qsizetype chars = 0;
    for (auto _ : state) {
        chars = 0;
        const auto groups = app::warnlist::groupByCode(warns, [](const app::STWarn& w) { return w.strCodeMarket; });
        for (const auto& [code, rows] : groups)
            for (const app::STWarn& w : rows)
                chars += app::warnlist::priceRowText(w, 2).size();
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kAlerts);
}

} // namespace

BENCHMARK(BM_ListReplyToFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaderQuotesToFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupAndFormatPartner)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return benchmain::runOffscreen<QApplication>(argc, argv); }
