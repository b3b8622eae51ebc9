/*
 * Tests the strip of tab titles: which entries it shows, how clicks and the wheel act on it, and
 * how it is drawn. The strip asks the installed MarketTabSource for tabs when it is created and
 * when its symbol changes; here that source stores the callbacks, and a test answers them when it
 * chooses, even late or out of order. The source must therefore be installed before the strip is
 * made. Clicks come back through a callback, and the fixture records them as index and title.
 */
#include "waituntil.h"
#include "detailfixture.h"

#include "app/detail/marketcharttabview.h"
#include "corekit/console.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/skinmgr.h"

#include <QHBoxLayout>
#include <QTest>
#include <QWheelEvent>

using namespace app;
using namespace app::detail;
using detailtest::symbolOf;

namespace {

// Holds every load until the test answers it.
class HeldTabSource : public MarketTabSource {
public:
    struct Call {
        QString code;
        Done done;
        Fail fail;
    };
    // The QObject argument is ignored, so the held callbacks are not dropped when that object
    // dies; answer them while the strip is alive.
    void load(const MarketCategoryMo& symbol, QObject*, Done done, Fail fail) override
    {
        calls.push_back({symbol.fullCode(), std::move(done), std::move(fail)});
    }
    // Kept in load order: calls[0] is the load started by creating the strip, unless a test has
    // cleared the list since.
    std::vector<Call> calls;
};

class StripTest : public ::testing::Test {
protected:
    void SetUp() override { previous = MarketTabSource::install(source); }
    void TearDown() override
    {
        // The strip is destroyed while its own source is still installed, and before the skin is
        // reset, so it has no part in either change.
        strip.reset();
        MarketTabSource::install(previous);
        SkinMgr::setSkinIndex(0);
    }
    MarketChartTabView* make(const MarketCategoryMo& symbol, int width = 600)
    {
        strip = std::make_unique<MarketChartTabView>(0, [this](int i, const TabItem& t) { taps.push_back({i, t.title}); }, symbol);
        strip->resize(width, MarketChartTabView::kHeight);
        strip->show();
        return strip.get();
    }
    QStringList titles() const
    {
        QStringList out;
        for (const TabItem& t : strip->tabs())
            out << t.title;
        return out;
    }

    std::shared_ptr<HeldTabSource> source = std::make_shared<HeldTabSource>();
    std::shared_ptr<MarketTabSource> previous;
    std::unique_ptr<MarketChartTabView> strip;
    std::vector<std::pair<int, QString>> taps;
};

MarketTabSource::Result everyKindShuffled()
{
    // Ten tabs, deliberately out of order. The strip leaves out the contract, the futures and the
    // second pivot and adds the chart and PRO entries, so nine are shown: 10 - 3 + 2.
    MarketTabSource::Result r;
    r.tabs = {MarketTabMo::base("异动", MarketTabType::fluctuation), MarketTabMo::base("合约", MarketTabType::contract),
              MarketTabMo::base("枢轴点", MarketTabType::pivot), MarketTabMo::base("快讯", MarketTabType::flash),
              MarketTabMo::config("资金流向", MarketTabType::capitalFlow, {}, {{"target_code", "XAUUSD"}}),
              MarketTabMo::base("帖子", MarketTabType::post), MarketTabMo::base("枢轴点2", MarketTabType::pivot),
              MarketTabMo::config("盯盘", MarketTabType::dingpan, "u", {}), MarketTabMo::base("期货", MarketTabType::futures),
              MarketTabMo::base("头条", MarketTabType::news)};
    r.pro = ProViewConfig{"https://web.example.test/vip_quote_board/index.html#/?symbol=XAUUSD"};
    return r;
}

MarketTabSource::Result baseOnly()
{
    MarketTabSource::Result r;
    // The contract is left out here too, so these four tabs give three titles after the chart.
    r.tabs = {MarketTabMo::base("快讯", MarketTabType::flash), MarketTabMo::base("头条", MarketTabType::news),
              MarketTabMo::base("帖子", MarketTabType::post), MarketTabMo::base("合约", MarketTabType::contract)};
    return r;
}

} // namespace

TEST_F(StripTest, ComposesTheFixedOrderWhateverTheBuilderGives)
{
    make(symbolOf("XAUUSD", "GOODS"));
    EXPECT_EQ(titles(), (QStringList{"图表", "快讯", "头条"})) << "until the first load ends";
    ASSERT_EQ(source->calls.size(), 1u);
    source->calls[0].done(everyKindShuffled());
    EXPECT_EQ(titles(), (QStringList{"图表", "快讯", "头条", "帖子", "PRO指标", "盯盘", "资金流向", "枢轴点", "异动"}));
    const QList<TabItem> tabs = strip->tabs();
    EXPECT_TRUE(tabs[5].highlight) << "the watch tool only";
    EXPECT_FALSE(tabs[6].highlight);
    // The PRO entry comes from the result's `pro` address and not from a tab record, so code that
    // reads an entry must not assume that tabMo is set.
    EXPECT_TRUE(tabs[4].proConfig && !tabs[4].tabMo);
    EXPECT_EQ(tabs[6].tabMo->extraData.value("target_code").toString(), QStringLiteral("XAUUSD"));

    source->calls.clear();
    strip->setSymbol(symbolOf("USOIL", "GOODS"));
    ASSERT_EQ(source->calls.size(), 1u);
    source->calls[0].done(baseOnly());
    EXPECT_EQ(titles(), (QStringList{"图表", "快讯", "头条", "帖子"}));
    strip->setSymbol(symbolOf("USOIL", "GOODS"));
    EXPECT_EQ(source->calls.size(), 1u) << "the same symbol loads nothing";
}

TEST_F(StripTest, ClicksReportOnceAndSwitchToFirstTabIsSilent)
{
    make(symbolOf("XAUUSD", "GOODS"));
    source->calls[0].done(baseOnly());
    QTest::mouseClick(strip.get(), Qt::LeftButton, {}, strip->tabRect(0).center());
    EXPECT_TRUE(taps.empty()) << "the selected entry calls nothing";
    QTest::mouseClick(strip.get(), Qt::LeftButton, {}, strip->tabRect(3).center());
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0], (std::pair<int, QString>{3, "帖子"}));
    EXPECT_EQ(strip->currentIndex(), 3);
    // Moves the selection without calling the tap callback, unlike a click, so the recorded count
    // stays at one.
    strip->switchToFirstTab();
    EXPECT_EQ(strip->currentIndex(), 0);
    EXPECT_EQ(taps.size(), 1u);
    const int builds = strip->buildCount();
    strip->switchToFirstTab();
    EXPECT_EQ(strip->buildCount(), builds) << "nothing on index 0";
}

TEST_F(StripTest, AFailedLoadKeepsTheEntriesAndAStaleLoadIsDropped)
{
    make(symbolOf("XAUUSD", "GOODS"));
    source->calls[0].done(everyKindShuffled());
    const QStringList all = titles();
    {
        corekit::ConsoleRecorder rec;
        strip->setSymbol(symbolOf("XAGUSD", "GOODS"));
        source->calls[1].fail(QStringLiteral("bad config"));
        EXPECT_EQ(titles(), all);
        EXPECT_TRUE(rec.lines().join('\n').contains(QStringLiteral("[MarketChartTabView] 加载动态标签失败: bad config")));
    }
    // Gold's load still under way when oil is picked: its answer must not set oil's entries.
    strip->setSymbol(symbolOf("XAUUSD", "GOODS"));
    // The loads so far are 0 for gold, 1 for silver, 2 for gold again and 3 for oil. Oil is
    // answered first, and the late answer to load 2 then has to be ignored.
    strip->setSymbol(symbolOf("USOIL", "GOODS"));
    ASSERT_EQ(source->calls.size(), 4u);
    source->calls[3].done(baseOnly());
    source->calls[2].done(everyKindShuffled());
    EXPECT_EQ(titles(), (QStringList{"图表", "快讯", "头条", "帖子"}));
}

TEST_F(StripTest, WheelMovesTwiceTheStepWithinTheEnds)
{
    make(symbolOf("XAUUSD", "GOODS"), 200);
    source->calls[0].done(everyKindShuffled());
    const int max = strip->maxScrollOffset();
    // A range above 120 makes sure that the first notch is not cut short by the end of the strip.
    ASSERT_GT(max, 120);
    const auto wheel = [this](int angle) {
        const QPointF at(20, 20);
        QWheelEvent e(at, strip->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip.get(), &e);
    };
    wheel(-120); // one notch down: dy 60
    EXPECT_EQ(strip->scrollOffset(), 120);
    // Twenty notches ask for 2400 in total, enough to run into the end and show the clamp there.
    for (int i = 0; i < 20; ++i)
        wheel(-120);
    EXPECT_EQ(strip->scrollOffset(), max);
    for (int i = 0; i < 20; ++i)
        wheel(120);
    EXPECT_EQ(strip->scrollOffset(), 0);
}

TEST_F(StripTest, AShorterListLeavesNoEntrySelected)
{
    make(symbolOf("XAUUSD", "GOODS"));
    source->calls[0].done(everyKindShuffled());
    // Index 8 is the last of nine entries, while the shorter list has just 0 to 3. The index is
    // not moved, so it can lie past the end, and tabRect then answers with a null rectangle.
    strip->selectTab(8);
    strip->setSymbol(symbolOf("USOIL", "GOODS"));
    source->calls[1].done(baseOnly());
    EXPECT_EQ(strip->currentIndex(), 8);
    EXPECT_EQ(strip->tabs().size(), 4);
    EXPECT_TRUE(strip->tabRect(8).isNull());
}

TEST_F(StripTest, SnapshotsInBothSkins)
{
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        for (bool every : {false, true}) {
            QWidget host;
            host.setAutoFillBackground(true);
            QPalette pal = host.palette();
            pal.setColor(QPalette::Window, SkinMgr::surface());
            host.setPalette(pal);
            auto* box = new QHBoxLayout(&host);
            box->setContentsMargins(16, 0, 16, 0);
            source->calls.clear();
            auto* s = new MarketChartTabView(0, {}, symbolOf("XAUUSD", "GOODS"));
            // The layout gives the strip to the host as a child, so it is deleted with the host at
            // the end of the pass.
            box->addWidget(s);
            host.resize(every ? 600 : 414, MarketChartTabView::kHeight);
            host.show();
            ASSERT_EQ(source->calls.size(), 1u);
            source->calls[0].done(every ? everyKindShuffled() : baseOnly());
            // Index 5 is the watch tool, so this picture has the badge and the selection bar on
            // the same entry.
            if (every)
                s->selectTab(5);
            QTRY_VERIFY(testkit::animationsSettled(&host)); // the bar's 200 ms
            const QString name = QStringLiteral("detail_strip_%1_%2").arg(every ? "every" : "fixed", skin ? "dark" : "light");
            const QImage img = testkit::grabSnapshot(&host, name);
            EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface())) << name.toStdString();
            // Unselected titles are the skin's low-emphasis text; the selected one reads fully.
            EXPECT_TRUE(testkit::readsOn(img, s->tabRect(1).translated(s->pos()), 2.5)) << name.toStdString();
            // Entry 0 is the selected one just in the fixed list, so the check at the default
            // contrast is made there.
            if (!every) {
                EXPECT_TRUE(testkit::readsOn(img, s->tabRect(0).translated(s->pos()))) << name.toStdString();
            }
            // tabRect is in the strip's own coordinates while the picture shows the host, so the
            // strip's position is added.
            const QRect sel = s->tabRect(s->currentIndex()).translated(s->pos());
            const QColor accent = QColor::fromRgba(MarketChartTabView::kAccent);
            EXPECT_GT(testkit::pixelsNear(img, accent, 10, sel.adjusted(-4, 0, 4, 0)), 20) << "selection bar " << name.toStdString();
            if (every) {
                const QRect badge = s->tabRect(5).translated(s->pos());
                EXPECT_EQ(badge.width(), 56);
                EXPECT_GT(testkit::pixelsNear(img, QColor(0xF5, 0xAB, 0x22), 40, badge), 100) << "the badge image";
            }
        }
    }
}
