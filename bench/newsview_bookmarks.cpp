// What a reader waits for in "我的书签" with a long list.
//
// First frame: a folder's list of 200 loaded bookmarks of mixed kinds (short and folding
// flash items, calendar values, AI interpretations) built offscreen at the panel's width and
// painted once. Scroll: the same list, kept, scrolled from top to bottom a viewport at a time
// with a paint after each step. Partner: a plain QTextLayout loop over the same texts at the
// same width (laying each out and counting its lines), the least any list of these texts
// must do to know its row heights. Posted events run between frames, as the app's loop runs
// them.
//
// Both sides of the scroll are measured warm: the list is scrolled through once before the
// clock starts (its first cards made, as a reader's list has them after the first frame,
// which the first-frame case times), and the partner lays its texts out once before its
// clock too. Every timed viewport is still bound, laid out and painted.
#include "app/core/session.h"
#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/bookmarkcard.h"
#include "app/newsservices/bookmarklistcontroller.h"
#include "app/newsservices/bookmarkpanels.h"
#include "app/newsview/bookmarkcardviews.h"
#include "corekit/localstorageutil.h"
#include "offscreenmain.h"
#include "sim/simserver.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinqtpalette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextLayout>
#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 200;
constexpr qint64 kFolder = 7;
constexpr int kTextWidth = 414 - 2 * 16 - 24;

class BenchSession : public app::Session {
public:
    QString userId() const override { return QStringLiteral("bench"); }
    QString token() const override { return QStringLiteral("tok-bench"); }
    bool isSignedIn() const override { return true; }
    int membershipCode() const override { return 0; }
    bool isVip() const override { return false; }
    app::FlashSocketTier flashTier() const override { return app::FlashSocketTier::normal; }
    bool flashVipFlag() const override { return false; }
    bool flashPlusFlag() const override { return false; }
    void downgradeFlashTier() override {}
    void forceNormalFlashTier() override {}
    void applyFlashUserLevel(app::FlashUserLevel) override {}
    int quoteFrequencyMs() const override { return 3000; }
};

const QString kShort = QStringLiteral("美联储官员表示，通胀回落仍需时间，市场关注下周公布的就业与物价数据。");

// Every row's text is its own (the row's number is in it), as in a real list, so no text
// cache is warm before a row is first shown.
QString textOf(int i)
{
    const QString n = QString::number(i);
    switch (i % 5) {
    case 0: return QStringLiteral("第%1条：").arg(n) + kShort;
    case 1: return QStringLiteral("第%1条：").arg(n) + kShort.repeated(6); // folds
    case 3: return QStringLiteral("解读%1\n• 就业强于预期\n• 美元短线走强\n").arg(n) + kShort.repeated(3);
    default: return QStringLiteral("原油库存意外下降%1万桶，油价或继续走高。").arg(n);
    }
}

ordered_json entryOf(int i)
{
    const std::string id = std::to_string(10000 + i);
    ordered_json e{{"id", id}, {"item_id", id}, {"folder_id", kFolder}, {"active_time", "2025-03-07 09:05:01"},
                   {"offset", std::to_string(i + 1)}, {"hot", i % 3 ? "热" : "火"}};
    const std::string text = textOf(i).toStdString();
    switch (i % 5) {
    case 2:
        e["item_type"] = "flash";
        e["data"] = {{"type", 1},
                     {"data", {{"country", "美国"}, {"name", "非农就业人数"}, {"previous", "14.3"}, {"consensus", "16"},
                               {"actual", "15.1"}, {"star", 3}, {"data_id", 5000 + i}}}};
        break;
    case 3:
        e["item_type"] = "intp";
        e["data"] = {{"id", i}, {"interpretation", text}, {"item_id", id}, {"item_type", "flash"}};
        break;
    case 4:
        e["item_type"] = "interp";
        e["data"] = {{"id", i}, {"interpretation", text}, {"item_id", id}, {"item_type", "flash"}};
        break;
    default:
        e["item_type"] = "flash";
        e["data"] = {{"type", 0}, {"id", id}, {"data", {{"title", i % 2 ? "快讯标题" : ""}, {"content", text}}}};
    }
    return e;
}

// The simulator and the loaded folder, kept across the benchmarks.
struct Loaded {
    QTemporaryDir dir;
    BenchSession session;
    sim::SimServer sim;
    bool ok = false;
    Loaded()
    {
        corekit::LocalStorageUtil::init(dir.path());
        // The app's own style and palette: its scroll bars are drawn from the skin.
        app::followSkinInApplication(qApp);
        app::Session::install(&session);
        app::installBookmarkCardViews();
        if (!sim.start())
            return;
        sim.bookmarks().addToken(QStringLiteral("tok-bench"), QStringLiteral("bench"));
        sim.bookmarks().pageOverride = [](qint64, const QString& offset) -> std::optional<ordered_json> {
            ordered_json list = ordered_json::array();
            if (offset == QLatin1String("0"))
                for (int i = 0; i < kItems; ++i)
                    list.push_back(entryOf(i));
            return list;
        };
        qputenv("QUVIO_BOOKMARK_URL", sim.httpBase().toUtf8());
        auto& lists = app::BookmarkCacheMag::instance().listController();
        lists.fetchFolder(kFolder);
        QElapsedTimer t;
        t.start();
        while (lists.stateFor(kFolder).items.size() < kItems && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ok = lists.stateFor(kFolder).items.size() == kItems;
    }
    ~Loaded() { app::Session::install(nullptr); }
};

// What the app's event loop does between frames: layouts, the rows' height fixes, deferred deletes.
void settleEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void paintOnce(QWidget& w)
{
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w.render(&img);
    benchmark::DoNotOptimize(img.constBits());
}

void BM_MyBookmarksFirstFrame(benchmark::State& state)
{
    if (!benchmain::appFixture<Loaded>().ok) {
        state.SkipWithError("the list did not load");
        return;
    }
    for (auto _ : state) {
        app::BookmarkFolderPopupPanel panel(kFolder);
        panel.resize(414, 820);
        panel.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        paintOnce(panel);
        state.PauseTiming();
        settleEvents();
        state.ResumeTiming();
    }
}

// One pass from top to bottom, a viewport at a time, painting after each step.
int scrollThrough(QWidget& panel, app::InfiniteListView* list)
{
    QScrollBar* bar = list->verticalScrollBar();
    int steps = 0;
    for (int v = 0; v <= bar->maximum(); v += list->viewport()->height()) {
        bar->setValue(v);
        paintOnce(panel);
        settleEvents();
        ++steps;
    }
    return steps;
}

struct ScrollFixture {
    app::BookmarkFolderPopupPanel panel{kFolder};
    ScrollFixture()
    {
        panel.resize(414, 820);
        panel.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Untimed warm-up: the cards the list keeps are made and every row measured once.
        app::InfiniteListView* list = panel.listArea()->list();
        scrollThrough(panel, list);
        list->verticalScrollBar()->setValue(0);
        paintOnce(panel);
        settleEvents();
    }
};

void BM_MyBookmarksScrollThrough(benchmark::State& state)
{
    if (!benchmain::appFixture<Loaded>().ok) {
        state.SkipWithError("the list did not load");
        return;
    }
    auto& f = benchmain::appFixture<ScrollFixture>();
    app::InfiniteListView* list = f.panel.listArea()->list();
    QScrollBar* bar = list->verticalScrollBar();
    int steps = 0;
    for (auto _ : state) {
        steps = scrollThrough(f.panel, list);
        // The work done: the cards in view at the end show their rows' entries.
        state.PauseTiming();
        app::BookmarkListArea* area = f.panel.listArea();
        int shown = 0;
        for (const QString& key : area->keys())
            if (app::BookmarkListCard* card = area->card(key); card && card->isVisible()) {
                ++shown;
                if (card->entry().offset != key || card->bodyKind().isEmpty())
                    state.SkipWithError("a card shows another entry than its row's");
            }
        if (shown == 0)
            state.SkipWithError("no card in view");
        state.ResumeTiming();
        bar->setValue(0);
    }
    state.counters["viewports"] = steps;
}

void BM_PlainTextLayoutOfTheSameTexts(benchmark::State& state)
{
    const QFont font = app::FontTable::uiFont(15);
    QStringList texts;
    for (int i = 0; i < kItems; ++i)
        texts << textOf(i);
    auto layOut = [&] {
        int lines = 0;
        for (const QString& t : texts) {
            for (const QString& para : t.split(QLatin1Char('\n'))) {
                QTextLayout layout(para, font);
                layout.beginLayout();
                while (true) {
                    QTextLine l = layout.createLine();
                    if (!l.isValid())
                        break;
                    l.setLineWidth(kTextWidth);
                    ++lines;
                }
                layout.endLayout();
            }
        }
        return lines;
    };
    // Warm, as the scroll is: the font's glyphs are loaded before the clock starts.
    benchmark::DoNotOptimize(layOut());
    for (auto _ : state)
        benchmark::DoNotOptimize(layOut());
}

BENCHMARK(BM_MyBookmarksFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MyBookmarksScrollThrough)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextLayoutOfTheSameTexts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (const char* v : {"QUVIO_FILES_URL", "QUVIO_LOG_URL", "QUVIO_FLASH_URL", "ORVANTA_STATIC_BASE_URL"})
        qputenv(v, "http://127.0.0.1:9");
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
