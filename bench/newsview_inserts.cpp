// The flash list's live inserts and its fold measurement.
//
// Inserts: 1,000 live items pushed one by one into a news list of 1,000 rows, at rest (each
// row goes in at the top at once) and scrolled down (held, then inserted together at the
// flush), beside the partner: the same 1,000 inserts of plain one-line rows into a bare
// virtualised list. Each push is followed by what the event loop delivers after it, on
// both sides alike: every posted event (layout, repaint) and the deferred deletes of the
// rows that left. Left in the queue, those make every later post and delivery scan it.
// Scrolled, the held rows go in once the scroll position has been quiet for the buffer's
// idle delay; that wait is no work of the list's and is taken off the time (any lateness
// of the timer stays in it).
//
// Fold: the fold rule and the expand link's prefix search for one long row, beside the
// partner: one plain QTextLayout of the same text at the same width.
#include "app/news/newsmag.h"
#include "app/newsview/newsfold.h"
#include "app/newsview/newsview.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextLayout>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int kRows = 1000;
constexpr int kInserts = 1000;

struct CannedRest : app::NewsRestSource {
    void requestNewsChannelList(QObject*, Reply reply) override
    {
        reply(app::FlashReply::of(app::ServiceFamily::FlashData, ordered_json::parse(R"({"status":200,"data":[{"id":-8200,"real_channels":[1,5]}]})")));
    }
    void requestNewsClassify(QObject*, Reply reply) override { reply(app::FlashReply::of(app::ServiceFamily::FlashClassify, ordered_json::parse(R"({"status":200,"data":[]})"))); }
};

app::NewsModelPtr flash(const QString& id)
{
    auto m = std::make_shared<app::NewsModel>();
    m->id = id;
    m->action = 1;
    m->title = QStringLiteral("快讯 ") + id;
    m->content = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周公布的就业与物价数据。");
    m->sourceTime = QDateTime::currentDateTimeUtc();
    return m;
}

// The queue drained as the app's event loop drains it between two pushes. Outside any
// loop, deferred deletes go only when asked for by name.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <typename Body>
void timed(benchmark::State& state, Body body, std::chrono::milliseconds idle = {})
{
    const auto start = std::chrono::steady_clock::now();
    body();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start - idle).count());
}

void BM_NewsViewLiveInserts(benchmark::State& state)
{
    const bool scrolled = state.range(0) != 0;
    app::NewsCategoryPtr main = app::NewsMag::instance().categoryList().first();
    for (auto _ : state) {
        main->clearNews();
        for (int i = 0; i < kRows; ++i)
            main->addNews(flash(QStringLiteral("h%1").arg(i)));
        app::NewsView view;
        view.resize(720, 900);
        view.show();
        view._reloadData(QStringLiteral("bench"));
        settle();
        if (scrolled)
            view.list()->verticalScrollBar()->setValue(view.list()->verticalScrollBar()->maximum() / 2);
        timed(state, [&] {
            for (int i = 0; i < kInserts; ++i) {
                main->lastChangedNews = flash(QStringLiteral("n%1").arg(i));
                corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strAddNewsKey,
                                                                   QVariant::fromValue(main));
                settle();
            }
            if (scrolled) { // the reader stops: the held rows go in together
                view.list()->verticalScrollBar()->setValue(view.list()->verticalScrollBar()->value() + 1);
                while (view.messages().size() < kRows + kInserts)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                settle();
            }
        }, scrolled ? std::chrono::milliseconds(app::NewsScrollInsertBuffer::kIdleDelayMs) : std::chrono::milliseconds(0));
        if (int(view.messages().size()) != kRows + kInserts)
            state.SkipWithError("not every insert arrived");
        else if (view.rowKeys().size() != kRows + kInserts)
            state.SkipWithError("not every insert was listed");
        // The row at the reader's place (at rest, the newest) is shown and paints.
        const int at = view.list()->verticalScrollBar()->value();
        const QString shown = view.list()->rows().keyAt(view.list()->rows().indexAt(at));
        if (!scrolled && shown != QStringLiteral("n%1").arg(kInserts - 1))
            state.SkipWithError("the newest row is not at the top");
        if (QWidget* row = view.list()->rowWidget(shown); !row || !row->isVisible() || row->grab().isNull())
            state.SkipWithError("the row at the reader's place is not shown");
    }
}

void BM_PlainListInserts(benchmark::State& state)
{
    const bool scrolled = state.range(0) != 0;
    QList<app::ListRow> rows;
    for (int i = 0; i < kRows; ++i)
        rows.append({QString::number(i), 60});
    for (auto _ : state) {
        app::InfiniteListView list([](const QString& key) { return new QLabel(key); }, nullptr);
        list.resize(720, 900);
        list.insertRows(0, rows);
        list.show();
        settle();
        if (scrolled)
            list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
        timed(state, [&] {
            for (int i = 0; i < kInserts; ++i) {
                list.insertRow(0, {QStringLiteral("n%1").arg(i), 60});
                settle();
            }
        });
    }
}

const QString& longText()
{
    static const QString t = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周公布的就业与物价数据。").repeated(12);
    return t;
}

void BM_FoldPerRow(benchmark::State& state)
{
    const QFont f = app::FontTable::uiFont(15);
    int layouts = 0;
    for (auto _ : state) {
        app::newsfold::resetLayoutCount();
        const bool isLong = app::newsfold::isLongContent(longText(), f, 660);
        benchmark::DoNotOptimize(isLong);
        benchmark::DoNotOptimize(app::newsfold::fontNum(longText(), f, app::newsfold::kExpandLabel, f, 5, 660));
        layouts = app::newsfold::layoutCount();
    }
    state.counters["layouts"] = layouts;
}

void BM_PlainTextLayout(benchmark::State& state)
{
    const QFont f = app::FontTable::uiFont(15);
    for (auto _ : state) {
        QTextLayout layout(longText(), f);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(660);
            ++lines;
        }
        layout.endLayout();
        benchmark::DoNotOptimize(lines);
    }
}

BENCHMARK(BM_NewsViewLiveInserts)->ArgName("scrolled")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListInserts)->ArgName("scrolled")->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldPerRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTextLayout)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    corekit::LocalStorageUtil::init(dir.path());
    CannedRest rest;
    app::NewsMag::instance().setRestSource(&rest);
    app::NewsMag::instance().requestNewsNavBar();
    if (app::NewsMag::instance().categoryList().isEmpty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
