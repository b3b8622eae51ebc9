#include "uikit/widgets/flowbox.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The box places items at their size hints.
class Sized : public QWidget {
public:
    explicit Sized(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

QWidget* box(int w, int h) { return new Sized({w, h}); }

struct FlowRow {
    const char* name;
    int width;
    QList<QPoint> positions; // of items 40x20, 30x10, 50x20 with gaps 10 across, 5 down
    int height;
};
void PrintTo(const FlowRow& r, std::ostream* os) { *os << r.name; }

class FlowBoxPlaces : public ::testing::TestWithParam<FlowRow> {};

TEST_P(FlowBoxPlaces, WrapsWhenTheNextItemWouldPassTheWidth)
{
    const FlowRow& r = GetParam();
    app::FlowBox flow(10, 5);
    flow.resize(r.width, 100);
    flow.setItems({box(40, 20), box(30, 10), box(50, 20)});
    EXPECT_EQ(flow.heightForWidth(r.width), r.height);
    for (int i = 0; i < r.positions.size(); ++i)
        EXPECT_EQ(flow.items()[i]->pos(), r.positions[i]) << "item " << i;
    for (QWidget* w : flow.items())
        EXPECT_LE(w->width(), r.width);
}

const FlowRow kFlowRows[] = {
    {"one line exactly fits", 140, {{0, 0}, {50, 0}, {90, 0}}, 20},
    {"third goes down", 139, {{0, 0}, {50, 0}, {0, 25}}, 45},
    // the line is as tall as its tallest item
    {"second and third go down", 79, {{0, 0}, {0, 25}, {0, 40}}, 60},
    // an item wider than the box still takes a line of its own, cut to the width
    {"narrower than one item", 20, {{0, 0}, {0, 25}, {0, 40}}, 60},
};
INSTANTIATE_TEST_SUITE_P(Rows, FlowBoxPlaces, ::testing::ValuesIn(kFlowRows));

TEST(FlowBox, ItemsDroppedFromTheListAreDeletedAndKeptOnesStay)
{
    app::FlowBox flow(4, 4);
    EXPECT_EQ(flow.heightForWidth(100), 0) << "empty";
    QWidget* kept = box(10, 10);
    QPointer<QWidget> dropped = box(10, 10);
    flow.setItems({kept, dropped});
    EXPECT_EQ(kept->parentWidget(), &flow);
    flow.setItems({kept});
    QTRY_VERIFY(dropped.isNull());
    EXPECT_EQ(kept->parentWidget(), &flow);
    EXPECT_TRUE(kept->isVisibleTo(&flow));
}

TEST(FlowBox, PlacesAgainWhenItsWidthChanges)
{
    app::FlowBox flow(10, 5);
    flow.resize(140, 100);
    flow.setItems({box(40, 20), box(30, 10), box(50, 20)});
    flow.show();
    ASSERT_EQ(flow.items()[2]->pos(), QPoint(90, 0));
    flow.resize(100, 100);
    QTRY_COMPARE(flow.items()[2]->pos(), QPoint(0, 25));
}

} // namespace
