// The price alert list with 300 alerts in 60 groups, offscreen, beside a plain partner
// measured in the same run:
// - a list reply's reload: the 10017 reply through the manager, the list brought up to date
//   and the painted frame; the replies alternate between two sets of fired alerts, so rows
//   change on every pass;
// - the partner: one custom-painted widget of the same size that reads the same reply bytes,
//   groups and formats the rows and paints what fits (headers, texts, tags and icons), with
//   no widget per row;
// - one frame of quotes for all 60 group headers, through the quote hub to the painted frame.
#include "app/alerts/assetheaderwidget.h"
#include "app/alerts/pricewarnmag.h"
#include "app/alerts/warnlistkit.h"
#include "app/alerts/warnlistwidget.h"
#include "app/market/quotehub.h"
#include "app/market/symbolutil.h"
#include "corekit/net/bytebuffer.h"
#include "offscreenmain.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kGroups = 60;
constexpr int kAlerts = 300;

QString codeOf(int group) { return QStringLiteral("SYM%1.BENCH").arg(group, 2, 10, QLatin1Char('0')); }

QList<app::STWarn> makeWarns(int firedEvery = 7)
{
    QList<app::STWarn> warns;
    for (int i = 0; i < kAlerts; ++i) {
        app::STWarn w;
        w.warnID = i + 1;
        w.userID = 42;
        w.state = i % firedEvery == 0 ? 1 : 0;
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
        replies[0] = listReply(warns);
        replies[1] = listReply(makeWarns(5));
        host.resize(414, 500);
        list = new app::PriceWarnListWidget(&host);
        list->resize(host.size());
        host.show();
        feed();
    }
    void feed(int which = 0)
    {
        corekit::ByteBuffer r(replies[which]);
        app::PriceWarnMag::instance().handleWarnOperationMessage(r);
    }
    QList<app::STWarn> warns;
    QByteArray replies[2];
    QWidget host;
    app::PriceWarnListWidget* list = nullptr;
};

// The fired rows a list shows, to check it followed the last reply.
int firedRows(const QWidget* list)
{
    int n = 0;
    for (const app::warnlist::WarnRow* row : list->findChildren<app::warnlist::WarnRow*>())
        n += row->fired() ? 1 : 0;
    return n;
}

int firedIn(const QList<app::STWarn>& warns)
{
    return int(std::count_if(warns.begin(), warns.end(), [](const app::STWarn& w) { return w.state == 1; }));
}

void BM_ListReplyToFrame(benchmark::State& state)
{
    ListFixture& f = benchmain::appFixture<ListFixture>();
    int round = 0;
    for (auto _ : state) {
        f.feed(++round % 2);
        QCoreApplication::processEvents(); // the changed rows' layout
        f.host.repaint();
    }
    const int want = firedIn(makeWarns(round % 2 ? 5 : 7));
    if (f.list->findChildren<app::warnlist::WarnRow*>().size() != kAlerts || firedRows(f.list) != want)
        state.SkipWithError("the list does not show the last reply");
    state.SetItemsProcessed(state.iterations() * kAlerts);
}

// The floor: one widget that reads a list reply and paints its rows, the way a hand-drawn list
// would, with the list's fonts, texts, tag and icon.
class PaintedList : public QWidget {
public:
    struct Line {
        bool header = false;
        QString text;
        QString code;
        bool fired = false;
    };

    explicit PaintedList(QWidget* parent = nullptr) : QWidget(parent)
    {
        for (const app::MarketCategoryMo& s : app::SymbolUtil::symbolUtil().marketData()->allStock.value_or(QList<app::MarketCategoryMo>{}))
            m_symbols.insert(s.fullCode(), s);
    }
    void takeReply(const QByteArray& bytes)
    {
        corekit::ByteBuffer r(bytes);
        (void)r.readInt16();
        const int n = r.readInt16();
        QList<app::STWarn> warns;
        warns.reserve(n);
        for (int i = 0; i < n; ++i) {
            app::STWarn w;
            w.read(r);
            if (w.warnTime == 0)
                warns << w;
        }
        lines.clear();
        for (const auto& [code, rows] : app::warnlist::groupByCode(warns, [](const app::STWarn& w) { return w.strCodeMarket; })) {
            const app::MarketCategoryMo symbol = app::warnlist::symbolFor(m_symbols, code);
            lines.push_back({true, symbol.cn, symbol._displayCode(), false});
            for (const app::STWarn& w : rows)
                lines.push_back({false, app::warnlist::priceRowText(w, symbol.decimal), {}, w.state == 1});
        }
        update();
    }
    std::vector<Line> lines;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFont name = app::FontTable::uiFont(15, 500);
        const QFont small = app::FontTable::uiFont(12);
        const QFont row = app::FontTable::uiFont(14);
        const QFont tag = app::FontTable::uiFont(11);
        const QFont digits = app::FontTable::digitFont(18, 600);
        const QString icon = app::warnlist::editIconPath();
        int y = 0;
        for (const Line& l : lines) {
            if (y >= height())
                break;
            if (l.header) {
                p.setFont(name);
                p.setPen(app::SkinMgr::onSurface());
                p.drawText(QRect(16, y + 10, 200, 20), Qt::AlignLeft | Qt::AlignVCenter, l.text);
                p.setFont(small);
                p.setPen(app::SkinMgr::onSurfaceLow());
                p.drawText(QRect(16, y + 32, 200, 16), Qt::AlignLeft | Qt::AlignVCenter, l.code);
                p.setFont(digits);
                p.setPen(QColor::fromRgba(app::AssetHeaderWidget::kRise));
                p.drawText(QRect(width() - 216, y + 10, 200, 36), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0.00 +0.00% +0.00"));
                p.fillRect(QRect(0, y + 56, width(), 1), app::SkinMgr::outLine());
                y += 57;
                continue;
            }
            p.setFont(row);
            p.setPen(app::SkinMgr::onSurface());
            const QRect text(16, y + 6, width() - 60, 24);
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, l.text);
            if (l.fired) {
                const int x = 16 + p.fontMetrics().horizontalAdvance(l.text) + 8;
                const QRect box(x, y + 10, 46, 16);
                p.fillRect(box, app::SkinMgr::primary());
                p.setFont(tag);
                p.setPen(app::SkinMgr::onPrimary());
                p.drawText(box, Qt::AlignCenter, QStringLiteral("已提醒"));
            }
            app::SvgIcon::paint(p, icon, QRectF(width() - 32, y + 10, 16, 16));
            y += 36;
        }
    }

private:
    QHash<QString, app::MarketCategoryMo> m_symbols;
};

void BM_ListReplyToFrame_PaintedPartner(benchmark::State& state)
{
    ListFixture& f = benchmain::appFixture<ListFixture>();
    QWidget host;
    host.resize(f.host.size());
    auto* list = new PaintedList(&host);
    list->resize(host.size());
    host.show();
    int round = 0;
    for (auto _ : state) {
        list->takeReply(f.replies[++round % 2]);
        QCoreApplication::processEvents();
        host.repaint();
    }
    const int want = firedIn(makeWarns(round % 2 ? 5 : 7));
    const auto fired = std::count_if(list->lines.begin(), list->lines.end(), [](const PaintedList::Line& l) { return l.fired; });
    if (list->lines.size() != size_t(kAlerts + kGroups) || fired != want)
        state.SkipWithError("the partner does not show the last reply");
    state.SetItemsProcessed(state.iterations() * kAlerts);
}

// Counts the paints some widgets get.
struct PaintCounter : QObject {
    template <class Widgets>
    explicit PaintCounter(const Widgets& widgets)
    {
        for (QWidget* w : widgets)
            w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

// Timed from the hub's frame (a probe quote published first is heard first) to the painted
// list, so the wait for the frame timer is not counted. Prices move on in every round of
// every repetition: a price the header already shows would end the wait before the frame.
void BM_HeaderQuotesToFrame(benchmark::State& state)
{
    ListFixture& f = benchmain::appFixture<ListFixture>();
    static int serial = 0;
    QList<app::QuoteMo> quotes;
    for (int g = 0; g < kGroups; ++g) {
        app::QuoteMo q;
        q.fullCode = codeOf(g);
        quotes << q;
    }
    const QList<app::AssetHeaderWidget*> headers = f.list->findChildren<app::AssetHeaderWidget*>();
    app::AssetHeaderWidget* last = headers.isEmpty() ? nullptr : headers.last();
    if (!last) {
        state.SkipWithError("the list shows no header");
        return;
    }
    // The headers the frame shows: the last one may lie below the list's fold.
    PaintCounter painted(headers);
    QElapsedTimer clock;
    int heard = 0;
    QObject owner;
    const QString probeCode = QStringLiteral("PROBE.BENCH");
    auto probe = app::QuoteHub::instance().subscribe(probeCode, &owner, [&](const app::QuoteMo&) {
        ++heard;
        clock.start();
    });
    app::QuoteMo probeQuote;
    probeQuote.fullCode = probeCode;
    int round = 0;
    for (auto _ : state) {
        ++round;
        ++serial;
        const double step = (serial % 2) ? 0.25 : -0.25;
        app::QuoteHub::instance().publish(probeQuote);
        for (int g = 0; g < kGroups; ++g) {
            app::QuoteMo& q = quotes[g];
            q.price = 100 + g + 0.01 * serial;
            q.change = step;
            app::QuoteHub::instance().publish(q);
        }
        const double want = quotes.last().price;
        const QDeadlineTimer deadline(5000);
        while ((heard < round || !last->latestQuote() || last->latestQuote()->price != want) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (heard < round) {
            state.SkipWithError("the probe quote was not heard");
            break;
        }
        const int paints = painted.count;
        f.host.repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (painted.count == paints) {
            state.SkipWithError("no header was painted");
            break;
        }
    }
    probe.cancel();
    state.SetItemsProcessed(state.iterations() * kGroups);
}

} // namespace

BENCHMARK(BM_ListReplyToFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReplyToFrame_PaintedPartner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaderQuotesToFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchmain::runOffscreen<QApplication>(argc, argv); }
