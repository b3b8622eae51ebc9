/*
 * Follows a rise/fall colour scheme and the cross info panel switch between the global chart
 * record, the host and the chart views. applyColorType is checked by its results: the stored
 * record, the shared MarketColorUtil, the registered views and the changed signal. The merges go
 * the other way, from the stored record into a session's config. Store and colour utility outlive
 * a test, so the fixture resets them.
 */
#include "app/chart/multichartvisualsettingshost.h"
#include "app/chartdata/chartpreferencestore.h"
#include "app/market/marketcolorutil.h"
#include "corekit/sputil.h"
#include "testenv.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace app;
using namespace app::chart;

namespace {

// Stands for a built chart view: a QObject, so it can be a column key, and a colour target. Each
// call is kept, so a second delivery would show as a longer list.
class FakeView : public QObject, public RiseFallColorTarget {
public:
    void applyGlobalRiseFallColorType(int type) override { applied << type; }
    QList<int> applied;
};

class VisualSettings : public ::testing::Test {
protected:
    // The store is opened again in each test's own folder.
    void SetUp() override { corekit::SpUtil::resetForTests(); }
    void TearDown() override
    {
        // Some tests leave scheme 3 or 2 in the shared utility, which would otherwise carry over
        // into later tests.
        MarketColorUtil::marketColorUtil().updateColorType(0);
        corekit::SpUtil::resetForTests();
    }
    testkit::ScopedTestDirs dirs;
    MultiChartVisualSettingsHost host;
};

} // namespace

TEST_F(VisualSettings, ApplyColorTypeStoresOnlyTheSchemeAndReachesBuiltViews)
{
    ChartConfigMo global;
    global.aiDraws = QStringList{QStringLiteral("斐波那契回调")};
    global.mainIndicators = QStringList{QStringLiteral("MA")};
    global.isShowDrawLine = false;
    ChartPreferenceStore::instance().saveChartConfig(global, PreferenceScope::global);

    FakeView a, b;
    auto gone = std::make_unique<FakeView>();
    // A key without the colour interface can be registered too: it counts as a column but gets no
    // scheme.
    QObject notAView;
    host.registerColumn(0, &a);
    host.registerColumn(1, &notAView);
    host.registerColumn(2, gone.get());
    host.registerColumn(3, &b);
    host.registerColumn(3, &b);
    gone.reset();
    QSignalSpy changed(&host, &MultiChartVisualSettingsHost::changed);

    host.applyColorType(3);
    EXPECT_EQ(a.applied, QList<int>{3});
    EXPECT_EQ(b.applied, QList<int>{3}) << "registered twice, applied once";
    // Five registrations leave three: a, the plain object and b. The second b took the same index,
    // and the destroyed view no longer counts.
    EXPECT_EQ(host.registeredCount(), 3);
    EXPECT_FALSE(MarketColorUtil::marketColorUtil().isRedRise());
    EXPECT_EQ(changed.count(), 1);
    const auto stored = ChartPreferenceStore::instance().loadChartConfig(PreferenceScope::global);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->riseFallColorType, 3);
    EXPECT_EQ(stored->aiDraws, global.aiDraws);
    EXPECT_EQ(stored->mainIndicators, global.mainIndicators);
    EXPECT_FALSE(stored->isShowDrawLine);
}

TEST_F(VisualSettings, WithNoCellTheSchemeIsStillStoredAndAnnounced)
{
    QSignalSpy changed(&host, &MultiChartVisualSettingsHost::changed);
    host.applyColorType(2);
    EXPECT_TRUE(MarketColorUtil::marketColorUtil().isRedRise());
    EXPECT_EQ(MultiChartVisualSettingsHost::loadGlobalConfig().riseFallColorType, 2);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(VisualSettings, UnregisteringAnotherKeyKeepsTheIndexEntryButDropsTheReloader)
{
    FakeView a, other;
    host.registerColumn(0, &a);
    host.registerColumnSessionReloader(0, [] {});
    // The key guards only the index entry: a mismatch keeps a, yet the reloader of index 0 goes
    // all the same.
    host.unregisterColumn(0, &other);
    EXPECT_EQ(host.keyOfColumn(0), &a);
    EXPECT_FALSE(host.hasSessionReloader(0));
    host.unregisterColumn(0, &a);
    EXPECT_EQ(host.keyOfColumn(0), nullptr);
    EXPECT_EQ(host.registeredCount(), 0);
}

TEST_F(VisualSettings, GridMergesForceTheReadOutOffAndSingleMergesFollowTheGlobalSwitch)
{
    struct Case {
        const char* name;
        std::optional<ChartConfigMo> global;
        bool single;
        bool grid;
        int gridColor;
    };
    ChartConfigMo off;
    off.showCrossInfoPanel = false;
    off.riseFallColorType = 2;
    ChartConfigMo on;
    on.riseFallColorType = 1;
    // With nothing stored, the panel switch counts as on and the session keeps its own colour 3; a
    // stored record replaces that 3 with its 2 or 1.
    const Case cases[] = {
        {"nothing stored", std::nullopt, true, false, 3}, // first: later rows store one
        {"stored off", off, false, false, 2},
        {"stored on", on, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.global)
            ChartPreferenceStore::instance().saveChartConfig(*c.global, PreferenceScope::global);
        ChartConfigMo session;
        // Starts as the opposite of the expected value, so the merge has to change it.
        session.showCrossInfoPanel = !c.single;
        session.riseFallColorType = 3;
        MultiChartVisualSettingsHost::mergeGlobalCrossInfoPanelForSingle(session);
        EXPECT_EQ(session.showCrossInfoPanel, c.single);
        EXPECT_EQ(MultiChartVisualSettingsHost::globalShowCrossInfoPanel(), c.single);
        session.showCrossInfoPanel = true;
        MultiChartVisualSettingsHost::mergeGlobalVisualIntoSession(session);
        EXPECT_FALSE(session.showCrossInfoPanel);
        EXPECT_EQ(session.riseFallColorType, c.gridColor);
    }
}
