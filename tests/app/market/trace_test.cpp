/*
 * Checks the trace lines written around chart period and mode switches, and the debug switches
 * read from the settings store. A preset decides which groups of tags may write, so the tests
 * override it, run some steps and search the captured log for text. The trace state is static and
 * carries over between tests, which is why the override is cleared after each one and the switch
 * and trace numbers are read back instead of assumed.
 */
#include "app/market/chartperiodswitchlog.h"
#include "app/market/debugutil.h"
#include "corekit/sputil.h"
#include "marketfixture.h"

#include <QTest>
#include <QWidget>

using namespace app;
using markettest::LogTail;
using Preset = ChartPeriodSwitchLogPreset;

namespace {

// Clears the preset override in TearDown, which runs even when a fatal assertion ends the test
// body early, so the next test starts from the built-in preset.
class Trace : public ::testing::Test {
protected:
    void TearDown() override { ChartPeriodSwitchLog::overridePresetForTests(std::nullopt); }
};

// Writes one step for each of five tags that the presets treat differently. The caller sets the
// preset and starts the log capture first.
void writeSome()
{
    ChartPeriodSwitchLog::step(QStringLiteral("STORE_LOAD_PERIOD"), QStringLiteral("store"));
    ChartPeriodSwitchLog::step(QStringLiteral("SESSION_SEED_DRAW"), QStringLiteral("seed"));
    ChartPeriodSwitchLog::step(QStringLiteral("LAYOUT_VIP_CLAMP"), QStringLiteral("clamp"));
    ChartPeriodSwitchLog::step(QStringLiteral("MODE_SWITCH_PROFILE"), QStringLiteral("profile"));
    ChartPeriodSwitchLog::step(QStringLiteral("LAYOUT_MODE"), QStringLiteral("mode"));
}

} // namespace

TEST_F(Trace, GroupsHoldTheirTags)
{
    int total = 0;
    // Walks the groups by number, so crossPanel must stay the last one and the values must have no
    // gaps. Adding or removing a tag changes the total of 83.
    for (int g = 0; g <= int(ChartPeriodSwitchLogGroup::crossPanel); ++g)
        total += int(ChartPeriodSwitchLog::tagsOf(ChartPeriodSwitchLogGroup(g)).size());
    EXPECT_EQ(total, 83);
    EXPECT_EQ(ChartPeriodSwitchLog::groupOf(QStringLiteral("SOCKET_REQ")), ChartPeriodSwitchLogGroup::socketLayer);
    // This tag belongs to no group, yet it is written once a preset is on, as the preset test
    // below shows.
    EXPECT_FALSE(ChartPeriodSwitchLog::groupOf(QStringLiteral("SESSION_SEED_DRAW")));
}

TEST_F(Trace, TheShippedPresetWritesNothing)
{
    // Checked while compiling: building with another active preset fails before any test runs.
    static_assert(ChartPeriodSwitchLog::activePreset == Preset::off);
    LogTail log;
    writeSome();
    ChartPeriodSwitchLog::beginSwitch(22, QStringLiteral("XAUUSD.GOODS"), 5);
    (void)ChartPeriodSwitchLog::panelGeometry(40, 40, 300, 900, 1, {QStringLiteral("MACD")}, QStringLiteral("s"), QStringLiteral("X"));
    ChartModeSwitchTrace::begin(QStringLiteral("single->multi"), QStringLiteral("tap"));
    EXPECT_FALSE(ChartModeSwitchTrace::isRunning()) << "no stopwatch runs";
    // With the preset off no trace was begun, so these calls must cope with having nothing to time
    // and, in the last one, no widget.
    ChartModeSwitchTrace::phase(QStringLiteral("built"));
    ChartModeSwitchTrace::end(QStringLiteral("done"));
    ChartModeSwitchTrace::scheduleFramePainted();
    // Lets the event loop run, so that anything scheduled by the call above has a chance to write
    // before the log is read.
    QTest::qWait(10);
    EXPECT_FALSE(log.text().contains(QStringLiteral("[ChartPeriodSwitch]")));
}

TEST_F(Trace, PresetsEnableTheirGroupsAndTaglessLines)
{
    ChartPeriodSwitchLog::overridePresetForTests(Preset::chartHostStep25);
    LogTail log;
    writeSome();
    const QString text = log.text();
    EXPECT_FALSE(text.contains(QStringLiteral("STORE_LOAD_PERIOD")));
    EXPECT_TRUE(text.contains(QStringLiteral("[ChartPeriodSwitch] SESSION_SEED_DRAW | switch=#")));
    EXPECT_TRUE(text.contains(QStringLiteral("[ChartPeriodSwitch] LAYOUT_VIP_CLAMP | ")));
    EXPECT_TRUE(text.contains(QStringLiteral("[ChartPeriodSwitch] LAYOUT_MODE | ")));
    EXPECT_FALSE(text.contains(QStringLiteral("MODE_SWITCH_PROFILE"))) << "never written";

    ChartPeriodSwitchLog::overridePresetForTests(Preset::chartHostStep1);
    LogTail two;
    ChartPeriodSwitchLog::beginSwitch(22, QStringLiteral("XAUUSD.GOODS"), 5);
    // The line shows the fields set here in a fixed order, with the message last. A period is
    // printed as its label followed by the number, so 14 becomes 15分(14).
    ChartPeriodSwitchLog::StepFields f;
    f.fullCode = QStringLiteral("XAUUSD.GOODS");
    f.period = 14;
    f.bars = 3;
    f.accepted = true;
    ChartPeriodSwitchLog::step(QStringLiteral("FETCH_KLINE"), QStringLiteral("go"), f);
    // The number depends on the switches begun earlier in the process. The event count, in
    // contrast, is 1 for the first step after beginSwitch.
    const int sw = ChartPeriodSwitchLog::switchNumber();
    EXPECT_TRUE(two.text().contains(QStringLiteral("BEGIN | switch=#%1 fullCode=XAUUSD.GOODS 分时(22) -> 日K(5)").arg(sw)));
    EXPECT_TRUE(two.text().contains(
        QStringLiteral("FETCH_KLINE | switch=#%1 evt=#1 fullCode=XAUUSD.GOODS period=15分(14) bars=3 accepted=true go").arg(sw)));
}

TEST_F(Trace, ModeSwitchTimingUntilThePaintedFrame)
{
    ChartPeriodSwitchLog::overridePresetForTests(Preset::chartHostStep1);
    LogTail log;
    QWidget window;
    window.resize(50, 50);
    ChartModeSwitchTrace::begin(QStringLiteral("single->multi"), QStringLiteral("tap"), {QStringLiteral("grid4")});
    EXPECT_TRUE(ChartModeSwitchTrace::isRunning());
    ChartModeSwitchTrace::phase(QStringLiteral("built"), {4, std::nullopt});
    // Left for the end line that the painted frame will write. It is consumed there, and the last
    // check expects it to be empty again.
    ChartModeSwitchTrace::pendingEndDetail = QStringLiteral("shown");
    // Must come before the window is shown, so that the first paint is the one that ends the
    // trace. The stopwatch is then waited for, because the end need not fall inside repaint.
    ChartModeSwitchTrace::scheduleFramePainted(&window);
    window.show();
    window.repaint();
    WAIT_UNTIL(!ChartModeSwitchTrace::isRunning());
    const QString text = log.text();
    const int n = ChartModeSwitchTrace::traceNumber();
    EXPECT_TRUE(text.contains(QStringLiteral("MODE_SWITCH_BEGIN | trace=#%1").arg(n)));
    EXPECT_TRUE(text.contains(QStringLiteral("dir=single->multi phase=begin elapsedMs=0 layout=grid4 trigger=tap")));
    EXPECT_TRUE(text.contains(QStringLiteral("phase=built")) && text.contains(QStringLiteral("count=4")));
    EXPECT_TRUE(text.contains(QStringLiteral("phase=frame_painted")));
    EXPECT_TRUE(text.contains(QStringLiteral("MODE_SWITCH_END")) && text.contains(QStringLiteral("detail=shown")));
    EXPECT_FALSE(ChartModeSwitchTrace::pendingEndDetail);
}

TEST_F(Trace, LabelsVarietiesAndPanelGeometry)
{
    // Periods without a name of their own print as "p" and the number, zero included.
    EXPECT_EQ(ChartPeriodSwitchLog::periodLabel(15), QStringLiteral("p15"));
    EXPECT_EQ(ChartPeriodSwitchLog::periodLabel(17), QStringLiteral("p17"));
    EXPECT_EQ(ChartPeriodSwitchLog::periodLabel(0), QStringLiteral("p0"));
    EXPECT_EQ(ChartPeriodSwitchLog::periodLabel(220), QStringLiteral("当日分时"));
    EXPECT_EQ(ChartPeriodSwitchLog::describeVarieties({}), QStringLiteral("(empty)"));
    // A missing period leaves out the last part altogether, giving B:1 and no trailing colon.
    EXPECT_EQ(ChartPeriodSwitchLog::describeVarieties({{QStringLiteral("A"), 2, 13}, {QStringLiteral("B"), 1, std::nullopt}}),
              QStringLiteral("A:2:p13,B:1"));

    struct Row {
        double r, h;
        int n;
        double est;
        const char* verdict;
    };
    // In these rows three tenths of r is set aside and the rest of h is divided among n panes: (40
    // - 12) / 8 = 3.5, and (20 - 30) / 1 = -10. With zero or a negative n nothing is divided and
    // the estimate is 0.
    const Row rows[] = {{40, 40, 1, 28, "ok"},           {40, 40, 8, 3.5, "WARN sec_tiny"},
                        {100, 20, 1, -10, "WARN sec_invisible"}, {100, 30, 0, 0, "ok"},
                        {100, 30, -1, 0, "ok"}};
    for (const Row& row : rows) {
        const auto g = ChartPeriodSwitchLog::geometryVerdict(row.r, row.h, row.n);
        EXPECT_DOUBLE_EQ(g.estSecH, row.est) << row.verdict;
        EXPECT_EQ(g.verdict, QString::fromLatin1(row.verdict));
    }
    // The height of 20 is below the 30 set aside, but without panes there is nothing to warn
    // about.
    EXPECT_EQ(ChartPeriodSwitchLog::geometryVerdict(100, 20, 0).verdict, QStringLiteral("ok"));
    // H below the minimum with room left per pane is "squeezed": a negative estimate is not.
    EXPECT_EQ(ChartPeriodSwitchLog::geometryVerdict(100, 30, 1).verdict, QStringLiteral("WARN sec_invisible"));

    // The verdict is worked out without a preset; writing the line needs one.
    ChartPeriodSwitchLog::overridePresetForTests(Preset::chartHostStep1);
    LogTail log;
    (void)ChartPeriodSwitchLog::panelGeometry(40, 40, 300.4, 900, 8, {QStringLiteral("MACD"), QStringLiteral("KDJ")},
                                              QStringLiteral("s1"), QStringLiteral("XAUUSD.GOODS"));
    // The event number is left open. The width of 300.4 prints as 300, and 12 is the part set
    // aside from a height of 40.
    EXPECT_TRUE(log.text().contains(QStringLiteral("PANEL_GEOMETRY | evt=#")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("sessionId=s1 sec=[MACD,KDJ] symbol=XAUUSD.GOODS panelW=300 panelH=40 "
                                                   "screenH=900 secCount=8 mainMiniH=12 estSecH=3.5 WARN sec_tiny")));

    // A local type is enough, since the helper takes any element type with two functions: the
    // first picks the selected entries, the second gives their names.
    struct Ind {
        QString name;
        bool on;
    };
    EXPECT_EQ(ChartPeriodSwitchLog::selectedIndicatorNames(QList<Ind>{{QStringLiteral("MA"), true}, {QStringLiteral("BOLL"), false}},
                                                           [](const Ind& i) { return i.on; }, [](const Ind& i) { return i.name; }),
              QStringList{QStringLiteral("MA")});
}

TEST(DebugSwitches, ReadFalseWhenAbsentAndFollowTheStore)
{
    testkit::ScopedTestDirs dirs;
    DebugUtil& d = DebugUtil::debugUtil();
    // Read before SpUtil::init() on purpose: a switch must answer false instead of needing the
    // store to exist.
    EXPECT_FALSE(d.isOpenVelnorConfig()) << "no store yet";
    corekit::SpUtil& sp = corekit::SpUtil::init();
    // The store now exists but holds none of the keys, so each switch falls back to false.
    for (bool v : {d.isOpenVelnorConfig(), d.isOpenMarketTestServer(), d.isOpenIndicatorsTestServer(),
                   d.isOpenDinPanTestServer(), d.isOpenChatTestServer(), d.isOpenAdTestServer(),
                   d.isOpenVipV2TestServer(), d.isOpenLiveTestServer(), d.isOpenFlashTestServer()})
        EXPECT_FALSE(v);
    // The text "true" is stored where a bool is expected. It is not converted, so the switch stays
    // off.
    ASSERT_TRUE(sp.setString(QStringLiteral("spDebugMarketTestServerBool"), QStringLiteral("true")));
    EXPECT_FALSE(d.isOpenMarketTestServer()) << "a value of another kind reads as the default";
}
