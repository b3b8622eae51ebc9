// The list tabs' shared frame: which pane shows for which state, and when the back-to-top
// and refresh buttons appear.
#include "app/detail/listtab.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace app;
using namespace app::detail;

namespace {

// Builds a visible list tab scaffold and checks which pane it shows, when its two floating buttons
// appear, and when its list asks for more rows. Frame owns one scaffold, shown at 414 by 400 so
// that visibility can be tested. Most tests put rows in through fill, move the scroll bar, then
// read the buttons or counters. Order matters: settings such as the refresh limit, the top bar and
// the load-more distance are applied before the rows go in.
struct Frame {
    Frame()
    {
        // The paint callback draws nothing, because these tests read widget state and not pixels.
        frame = std::make_unique<ListTabScaffold>([](QPainter&, const QRect&, const QString&, bool) {}, QStringLiteral("暂无"));
        frame->resize(414, 400);
        frame->show();
    }
    // Rows of 60 px, so 30 of them scroll.
    void fill(int n)
    {
        QList<ListRow> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back({QString::number(i), 60});
        frame->list()->insertRows(0, rows);
        // Inserting rows does not pick a pane here; showState gets the same count, so the list
        // pane comes up and the buttons can be judged.
        frame->showState(false, std::nullopt, n);
    }
    // The cast assumes that the scaffold's own layout is a QStackedLayout. It is unchecked, so it
    // must change together with that layout.
    [[nodiscard]] QWidget* current() const { return static_cast<QStackedLayout*>(frame->layout())->currentWidget(); }
    std::unique_ptr<ListTabScaffold> frame;
};

} // namespace

TEST(ListTab, StatesPickTheirPane)
{
    struct Row {
        const char* name;
        bool loading;
        std::optional<QString> error;
        int rows;
        const char* shows; // "spinner", "error", "empty", "list"
    };
    // Rows decide first: with three of them the list stays, whatever loading or error say. Without
    // rows, loading comes before an error, and an error before the empty text.
    const Row rows[] = {
        {"loading with nothing yet", true, std::nullopt, 0, "spinner"},
        {"loading beats an error", true, QStringLiteral("x"), 0, "spinner"},
        {"an error with nothing", false, QStringLiteral("加载失败"), 0, "error"},
        {"nothing", false, std::nullopt, 0, "empty"},
        {"rows while loading more", true, std::nullopt, 3, "list"},
        {"an error over rows keeps them", false, QStringLiteral("加载失败"), 3, "list"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Frame f;
        f.frame->showState(r.loading, r.error, r.rows);
        QWidget* shown = f.current();
        const QString want = QString::fromLatin1(r.shows);
        if (want == QLatin1String("error")) {
            EXPECT_TRUE(f.frame->retryButton()->isVisible());
            EXPECT_EQ(f.frame->errorLabel()->text(), *r.error);
            EXPECT_EQ(f.frame->errorLabel()->textFormat(), Qt::PlainText) << "a service text stays text";
        } else if (want == QLatin1String("empty")) {
            EXPECT_EQ(shown, f.frame->emptyLabel());
        } else if (want == QLatin1String("list")) {
            EXPECT_TRUE(f.frame->list()->isVisible());
        } else {
            // The spinner has no accessor used here, so it is proved by excluding the other three
            // panes.
            EXPECT_FALSE(f.frame->list()->isVisible());
            EXPECT_FALSE(f.frame->retryButton()->isVisible());
            EXPECT_NE(shown, f.frame->emptyLabel());
        }
    }
}

TEST(ListTab, RefreshOverTenRowsAndTopAfter300)
{
    struct Row {
        const char* name;
        int rows;
        int scroll;
        bool refresh, top;
        // The default of 10 is the limit the first four rows rely on; the last two set it to 0 so
        // that any row count above zero qualifies.
        int refreshOver = 10;
    };
    // Both limits are strict: 10 rows give no refresh button and 11 do, scroll 300 gives no top
    // button and 301 does. The two buttons are never expected together.
    const Row rows[] = {
        {"ten rows: no refresh", 10, 0, false, false},
        {"eleven rows: refresh", 11, 0, true, false},
        {"at 300 still no top", 30, 300, true, false},
        {"past 300 the top replaces refresh", 30, 301, false, true},
        {"a tab that refreshes any list: two rows", 2, 0, true, false, 0},
        {"a tab that refreshes any list: past 300 the top", 30, 301, false, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Frame f;
        f.frame->setRefreshOverRows(r.refreshOver);
        int refreshed = 0;
        f.frame->setOnRefresh([&] { ++refreshed; });
        f.fill(r.rows);
        f.frame->list()->verticalScrollBar()->setValue(r.scroll);
        EXPECT_EQ(f.frame->refreshButton()->isVisible(), r.refresh);
        EXPECT_EQ(f.frame->topButton()->isVisible(), r.top);
        if (r.refresh) {
            f.frame->refreshButton()->click();
            EXPECT_EQ(refreshed, 1);
        }
    }
}

TEST(ListTab, TopButtonScrollsBackAndRetryCallsTheTab)
{
    Frame f;
    f.fill(30);
    f.frame->list()->verticalScrollBar()->setValue(900);
    ASSERT_TRUE(f.frame->topButton()->isVisible());
    f.frame->topButton()->click();
    // The scroll back may take several event loop turns, so the position is polled and not read
    // once.
    QTRY_COMPARE(f.frame->scrollPosition(), 0);
    EXPECT_FALSE(f.frame->topButton()->isVisible());

    Frame g;
    int retried = 0;
    g.frame->setOnRetry([&] { ++retried; });
    g.frame->showState(false, QStringLiteral("失败"), 0);
    g.frame->retryButton()->click();
    EXPECT_EQ(retried, 1);
}

TEST(ListTab, TopBarShowsOnlyWithText)
{
    Frame f;
    auto* bar = new QLabel;
    bar->setFixedHeight(32);
    f.frame->setTopBar(bar);
    f.fill(30);
    // The bar has no text yet, so it stays hidden although 30 rows are in place.
    EXPECT_FALSE(bar->isVisible());
    bar->setText(QStringLiteral("12月17日 今天"));
    // The text was set on the label directly, and the scroll gives the frame its occasion to look
    // at the bar again.
    f.frame->list()->verticalScrollBar()->setValue(10);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), f.frame->width() - 16) << "clear of the scroll bar";
}

TEST(ListTab, ATabCanAskForMoreWithinAFixedDistanceOfTheEnd)
{
    struct Row {
        const char* name;
        std::optional<int> within;
        int fromEnd; // scroll position below the range's end
        bool asks;
    };
    const Row rows[] = {
        {"past 80 % by default: 200 short asks", std::nullopt, 200, true},
        {"within 100: 200 short does not, though past 80 %", 100, 200, false},
        {"within 100: 101 short does not", 100, 101, false},
        {"within 100: 100 short asks", 100, 100, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Frame f;
        int asked = 0;
        // Calling done at once ends each load, so the list is not left waiting. The count may pass
        // one, which is why the check is only for more than zero.
        f.frame->setOnLoadMore([&](std::function<void()> done) {
            ++asked;
            done();
        });
        if (r.within)
            f.frame->list()->setLoadMoreWithin(*r.within);
        f.fill(30);
        f.frame->list()->setHasMore(true);
        QScrollBar* bar = f.frame->list()->verticalScrollBar();
        // A position 200 short of the end is past 80 % only if max - 200 > 0.8 * max, that is if
        // max is over 1000. The 30 rows make 1800 px in a 400 px frame.
        ASSERT_GT(bar->maximum(), 1000);
        bar->setValue(bar->maximum() - r.fromEnd);
        EXPECT_EQ(asked > 0, r.asks);
    }
}
