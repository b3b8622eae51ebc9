#include "app/chart/pagestate.h"
#include "corekit/eventbus.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace app::chart;

namespace {

// A chart state as the screens make one: a widget that is its own state.
class Probe : public QWidget, public app::chart::BaseState {
public:
    explicit Probe(QWidget* parent = nullptr) : QWidget(parent), BaseState(this) { initState(); }
};
class ProbeChild : public Probe {
public:
    using Probe::Probe;
};
class Other : public QWidget, public app::chart::BaseState {
public:
    explicit Other(QWidget* parent = nullptr) : QWidget(parent), BaseState(this) { initState(); }
};

// Hears the window's metrics.
class MetricsProbe : public QWidget, public app::chart::BaseState {
public:
    explicit MetricsProbe(QWidget* parent = nullptr) : QWidget(parent), BaseState(this) { initState(); }
    void didChangeMetrics() override { ++changes; }
    int changes = 0;
};

struct PingEvent {
    int n = 0;
};

} // namespace

TEST(ChartPageStates, RegistryKeepsOneEntryPerStateInOrderAndFindsExactTypes)
{
    auto* content = new QWidget;
    BaseWindowsPage page(content);
    auto* first = new Probe(content);
    auto* second = new Probe(content);
    auto* sub = new ProbeChild(content);
    EXPECT_EQ(first->pageState(), &page);
    ASSERT_EQ(page.childStates().size(), 3u);

    // Registering again, or removing a stranger, changes nothing.
    page.addChildState(first);
    Other stranger;
    page.removeChildState(&stranger);
    EXPECT_EQ(page.childStates(), (std::vector<app::chart::BaseState*>{first, second, sub}));

    EXPECT_EQ(page.findChildState<Probe>(), first);
    EXPECT_EQ(page.findChildState<ProbeChild>(), sub);
    EXPECT_EQ(page.findChildState<Other>(), nullptr);

    // Only the exact type matches: with the plain probes gone the subclass is not found as one.
    first->dispose();
    EXPECT_EQ(page.findChildState<Probe>(), second);
    delete second;
    EXPECT_EQ(page.findChildState<Probe>(), nullptr);
    EXPECT_EQ(page.findChildState<ProbeChild>(), sub);
    EXPECT_EQ(first->pageState(), nullptr);
}

TEST(ChartPageStates, ContentBuiltBeforeThePageAndMovedStatesBindToTheNearestPage)
{
    // Deep content made before its page exists.
    auto* content = new QWidget;
    auto* inner = new QWidget(content);
    auto* early = new Probe(inner);
    EXPECT_EQ(early->pageState(), nullptr);
    BaseWindowsPage outer(content);
    EXPECT_EQ(early->pageState(), &outer);

    // A nested page takes the states below it; the nested page itself binds to nothing.
    auto* nestedContent = new QWidget;
    auto* nested = new BaseWindowsPage(nestedContent, content);
    EXPECT_EQ(nested->pageState(), nullptr);
    auto* deep = new Probe(nestedContent);
    EXPECT_EQ(deep->pageState(), nested);

    // Moving a state out of the nested page moves its registration.
    deep->setParent(content);
    EXPECT_EQ(deep->pageState(), &outer);
    EXPECT_EQ(nested->findChildState<Probe>(), nullptr);
    EXPECT_EQ(outer.childStates(), (std::vector<app::chart::BaseState*>{early, deep}));
}

TEST(ChartPageStates, SetStateAfterDisposalDoesNothingAndDisposalEndsSubscriptions)
{
    // Outside any page: binds to nothing, still ends its listeners.
    auto probe = std::make_unique<Probe>();
    EXPECT_EQ(probe->pageState(), nullptr);
    int listenerRuns = 0;
    probe->addLifeCycleListener([&](corekit::LifecycleState&) { ++listenerRuns; });
    int pings = 0;
    corekit::EventBusManager::on<PingEvent>(*probe, [&](const PingEvent&) { ++pings; });
    corekit::EventBusManager::fire(PingEvent{1});
    QCoreApplication::processEvents();
    EXPECT_EQ(pings, 1);

    int changes = 0;
    probe->setState([&] { ++changes; });
    EXPECT_EQ(changes, 1);
    probe->dispose();
    probe->dispose();
    EXPECT_FALSE(probe->mounted());
    EXPECT_EQ(listenerRuns, 1);
    probe->setState([&] { ++changes; });
    EXPECT_EQ(changes, 1);
    corekit::EventBusManager::fire(PingEvent{2});
    QCoreApplication::processEvents();
    EXPECT_EQ(pings, 1);
}

TEST(ChartPageStates, APageThatGoesFirstLeavesItsChildrenNothingToCall)
{
    auto* content = new QWidget;
    auto page = std::make_unique<BaseWindowsPage>(content);
    Probe survivor; // outlives the page without being its widget child
    survivor.setParent(content);
    ASSERT_EQ(survivor.pageState(), page.get());
    survivor.setParent(nullptr);
    survivor.setParent(content);
    page->dispose();
    EXPECT_EQ(survivor.pageState(), nullptr);
    EXPECT_TRUE(page->childStates().empty());
    survivor.setParent(nullptr);
    page.reset();
    // Destroying the page's tree destroys its children after the registry; none calls it.
    auto* content2 = new QWidget;
    auto page2 = std::make_unique<BaseWindowsPage>(content2);
    new Probe(content2);
    page2.reset();
    SUCCEED();
}

TEST(ChartPageStates, WindowSizeChangesReachTheStateUntilItIsDisposed)
{
    QWidget window;
    window.resize(300, 200);
    auto* holder = new QWidget(&window);
    auto* probe = new MetricsProbe;
    probe->setParent(holder); // placed after it was built: the window is found anew
    window.show();
    const int before = probe->changes;
    window.resize(420, 260);
    QCoreApplication::processEvents();
    EXPECT_GT(probe->changes, before);
    probe->dispose();
    const int after = probe->changes;
    window.resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(probe->changes, after);
}
