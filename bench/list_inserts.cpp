// 1,000 rows inserted one by one at the top of a list of 1,000 rows, with the list at
// rest (at its top) and scrolled half way, measured for the list as it was (a column of
// row widgets that every count change rebuilds) and for the virtualised list, with
// widget rows and with painted rows. Each insert is followed by the layout pass it asks
// for, as the event loop would run it. The virtualised list is also run on longer lists:
// its cost per insert must not grow with the rows already there. The time reported is
// that of the 1,000 inserts (manual time; building the list is left out).
#include "uikit/controls/infinitelistview.h"
#include "offscreenmain.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <chrono>
#include <deque>

namespace {

constexpr int kInserts = 1000;
constexpr int kRowHeight = 40;

QWidget* rowWidget(const QString& text)
{
    auto* l = new QLabel(text);
    l->setFixedHeight(kRowHeight);
    return l;
}

// The list before rows were virtualised: the owner's item count in, every row widget
// deleted and built again whenever it changes.
class WidgetColumnList : public QScrollArea {
public:
    explicit WidgetColumnList(std::function<QWidget*(int)> builder) : m_builder(std::move(builder))
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_content = new QWidget;
        m_column = new QVBoxLayout(m_content);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(0);
        m_column->addStretch(1);
        setWidget(m_content);
    }
    void setItems(int count)
    {
        if (count == int(m_items.size()))
            return;
        for (QWidget* w : m_items)
            delete w;
        m_items.clear();
        for (int i = 0; i < count; ++i) {
            QWidget* w = m_builder(i);
            w->setParent(m_content);
            m_column->insertWidget(i, w);
            m_items.append(w);
        }
    }

private:
    std::function<QWidget*(int)> m_builder;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QList<QWidget*> m_items;
};

void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

void scrollHalfWay(QAbstractScrollArea& list)
{
    settle();
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
}

template <typename Body>
void timed(benchmark::State& state, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void BM_OldList(benchmark::State& state)
{
    const bool scrolled = state.range(0) != 0;
    const int base = int(state.range(1));
    for (auto _ : state) {
        std::deque<QString> items;
        for (int i = 0; i < base; ++i)
            items.push_back(QString::number(i));
        WidgetColumnList list([&](int i) { return rowWidget(items[size_t(i)]); });
        list.resize(400, 600);
        list.setItems(int(items.size()));
        list.show();
        if (scrolled)
            scrollHalfWay(list);
        timed(state, [&] {
            for (int i = 0; i < kInserts; ++i) {
                items.push_front(QStringLiteral("new %1").arg(i));
                list.setItems(int(items.size()));
                settle();
            }
        });
    }
}

void BM_NewList(benchmark::State& state)
{
    const bool scrolled = state.range(0) != 0;
    const int base = int(state.range(1));
    const bool painted = state.range(2) != 0;
    QList<app::ListRow> rows;
    for (int i = 0; i < base; ++i)
        rows.append({QString::number(i), kRowHeight});
    for (auto _ : state) {
        std::unique_ptr<app::InfiniteListView> list;
        if (painted)
            list = std::make_unique<app::InfiniteListView>(
                [](QPainter& p, const QRect& r, const QString& key, bool) { p.drawText(r, Qt::AlignVCenter, key); }, nullptr);
        else
            list = std::make_unique<app::InfiniteListView>([](const QString& key) { return rowWidget(key); }, nullptr);
        list->resize(400, 600);
        list->insertRows(0, rows);
        list->show();
        if (scrolled)
            scrollHalfWay(*list);
        timed(state, [&] {
            for (int i = 0; i < kInserts; ++i) {
                list->insertRow(0, {QStringLiteral("new %1").arg(i), kRowHeight});
                settle();
            }
            if (painted)
                list->viewport()->repaint();
        });
        list.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Arguments: scrolled, rows already in the list, painted rows.
BENCHMARK(BM_OldList)->ArgNames({"scrolled", "rows"})->Args({0, 1000})->Args({1, 1000})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewList)->ArgNames({"scrolled", "rows", "painted"})
    ->Args({0, 1000, 0})->Args({1, 1000, 0})->Args({0, 1000, 1})->Args({1, 1000, 1})
    ->Args({0, 10000, 0})->Args({1, 10000, 0})->Args({0, 100000, 0})->Args({1, 100000, 0})
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchmain::runOffscreen<QApplication>(argc, argv); }
