// Offscreen pictures of the quotes board's trend sparklines in both skins.
#include "waituntil.h"
#include "../market/marketfixture.h"

#include "app/market/trendmanager.h"
#include "app/quotes/trendchart.h"
#include "uikit/skinmgr.h"
#include "snapshotcheck.h"
#include "testenv.h"

#include <QHBoxLayout>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace app;

namespace {

// The test parameter is the skin index, 0 for light and 1 for dark, and it also picks the suffix
// of the picture's name. The window is declared last and so is destroyed first, before the market
// state its children may use.
class SparklineSnapshots : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        SkinMgr::setSkinIndex(GetParam());
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        window.setPalette(pal);
    }
    void TearDown() override { SkinMgr::setSkinIndex(0); }
    QString name(const QString& what) const { return QStringLiteral("quotes_") + what + (GetParam() ? "_dark" : "_light"); }
    // The order matters: a window not yet exposed or still animating would give a picture that
    // changes from run to run. The waits do not end the test when they fail, so a picture is still
    // saved.
    QImage shoot(const QString& what)
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitFor([this] { return testkit::animationsSettled(&window); }, 5000)) << "the window's animations end";
        return testkit::grabSnapshot(&window, name(what));
    }
    QRect at(const QWidget* child) const { return testkit::areaOf(&window, child); }
    markettest::ScopedMarketState market; // first made, last gone
    testkit::ScopedTestDirs dirs;
    QWidget window;
};

} // namespace

TEST_P(SparklineSnapshots, SparklineRow)
{
    TrendManager trends;
    TrendChartDeps deps;
    deps.trends = &trends;
    // The request and quote hooks do nothing, so the only data the lines get is what the test
    // feeds in below.
    deps.requestTrend = [](const QString&) {};
    deps.addQuoteCallback = [](const void*, std::function<void(const QString&, bool)>) {};
    deps.removeQuoteCallback = [](const void*) {};
    auto* row = new QHBoxLayout(&window);
    const QStringList codes{"A.X", "B.X", "C.X", "D.X"};
    QList<TrendChartWidget*> lines;
    for (const QString& c : codes) {
        // The window becomes the parent but outlives the local trend manager, which is why the
        // lines are deleted by hand at the end.
        auto* w = new TrendChartWidget(c, 2, 40, 80, deps);
        lines << w;
        row->addWidget(w);
    }
    // A steady drift with a sine wave on top, the same on every run. Over 120 steps the drift adds
    // 6 and the wave about 1.7, so the first series ends near 107.7, above its reference of 100,
    // and the second near 95.7, below it.
    auto series = [](double start, double drift, int n) {
        QList<double> v;
        double p = start;
        for (int i = 0; i < n; ++i) {
            p += drift + std::sin(i * 0.3) * 0.4;
            v << p;
        }
        return v;
    };
    trends.onGetData("A.X", 100, series(100, 0.05, 120));
    trends.onGetData("B.X", 100, series(100, -0.05, 120));
    // Thirty equal values at the reference: a flat line, which still has to be visible.
    trends.onGetData("C.X", 50, QList<double>(30, 50.0));
    trends.onGetData("D.X", 0, series(10, 0.02, 60));
    window.resize(380, 60);
    const QImage shot = shoot(QStringLiteral("sparklines"));

    EXPECT_TRUE(testkit::hasGround(shot, SkinMgr::surface()));
    // Rising and falling series take their own colours, and each line is drawn in its colour.
    const QColor rise = lines[0]->state()->painter().color(), fall = lines[1]->state()->painter().color();
    EXPECT_NE(rise.rgb(), fall.rgb());
    EXPECT_EQ(lines[3]->state()->painter().color().rgb(), rise.rgb()) << "no reference price: the rising colour";
    EXPECT_GT(testkit::pixelsNear(shot, rise, 24, at(lines[0])), 20);
    EXPECT_GT(testkit::pixelsNear(shot, fall, 24, at(lines[1])), 20);
    // The falling colour must be wholly absent from the rising line, which also shows that the two
    // areas do not overlap.
    EXPECT_EQ(testkit::pixelsNear(shot, fall, 24, at(lines[0])), 0);
    for (TrendChartWidget* w : lines)
        EXPECT_TRUE(testkit::readsOn(shot, at(w), 2.0)) << w->state()->fullCode().toStdString();
    // The lines leave their listeners in the local manager before it goes.
    qDeleteAll(lines);
}

// Runs the test once per skin and names each run after it.
INSTANTIATE_TEST_SUITE_P(Skins, SparklineSnapshots, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "dark" : "light"; });
