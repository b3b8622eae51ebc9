// Linked into the test programs that show a chart head (tests/CMakeLists.txt names them):
// every test there runs with a tab source that answers with nothing, so a shown chart head
// never asks a configured host for its side tabs.
#include "app/detail/marketcharttabview.h"

#include <gtest/gtest.h>

namespace {

class SilentTabSource : public app::detail::MarketTabSource {
public:
    void load(const app::MarketCategoryMo&, QObject*, Done, Fail) override {}
};

class SilentTabSourceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_previous = app::detail::MarketTabSource::install(std::make_shared<SilentTabSource>()); }
    void TearDown() override { app::detail::MarketTabSource::install(m_previous); }

private:
    std::shared_ptr<app::detail::MarketTabSource> m_previous;
};

[[maybe_unused]] ::testing::Environment* const chartTabSourceEnv =
    ::testing::AddGlobalTestEnvironment(new SilentTabSourceEnvironment);

} // namespace
