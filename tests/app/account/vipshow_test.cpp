/*
 * Checks how a list of user tags is reduced to one membership kind, and which picture belongs to
 * each kind. A table of cases feeds one parameterised test, and each case that holds several known
 * tags pins which of them wins. Tags are compared as whole, case-sensitive strings, and their
 * position in the list plays no part.
 */
#include "app/account/vipshow.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// The name becomes part of the generated test name, so it must be unique in the table and hold
// only letters and digits. An absent list and an empty one are separate inputs with the same
// result.
struct VipShowCase {
    const char* name;
    std::optional<QStringList> tags;
    VipShowEnum expected;
};

QStringList tags(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* t : list)
        out << QString::fromUtf8(t);
    return out;
}

class GetVipData : public ::testing::TestWithParam<VipShowCase> {};

TEST_P(GetVipData, ClassifiesByTheFixedOrder)
{
    const VipShowCase& c = GetParam();
    // Compares the names of the kinds, so two kinds that shared a name would pass as equal here.
    EXPECT_EQ(vipShowName(getVipData(c.tags)), vipShowName(c.expected));
    EXPECT_EQ(vipShowName(getVipData(c.tags, 9)), vipShowName(c.expected)) << "the level changes nothing";
}

// For example, plus, vip_年, vip_黑金 gives bvip although the winning tag comes last, while vip_月
// gives none because it merely contains "vip".
INSTANTIATE_TEST_SUITE_P(
    Tags, GetVipData,
    ::testing::Values(
        VipShowCase{"absent", std::nullopt, VipShowEnum::none},
        VipShowCase{"empty", QStringList{}, VipShowEnum::none},
        VipShowCase{"superBeatsVipWhateverTheListOrder", tags({"vip", "super"}), VipShowEnum::svip},
        VipShowCase{"upperCaseIsNoTag", tags({"VIP"}), VipShowEnum::none},
        VipShowCase{"yearBeatsPlus", tags({"vip_年", "plus"}), VipShowEnum::yvip},
        VipShowCase{"blackGoldBeatsYear", tags({"plus", "vip_年", "vip_黑金"}), VipShowEnum::bvip},
        VipShowCase{"vipBeatsElite", tags({"elite", "vip"}), VipShowEnum::zvip},
        VipShowCase{"eliteBeatsPlus", tags({"plus", "elite"}), VipShowEnum::elite},
        VipShowCase{"plusAlone", tags({"plus"}), VipShowEnum::plus},
        VipShowCase{"wholeElementsOnly", tags({"vip_月", " vip", "superx"}), VipShowEnum::none}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VipBadgeAsset, EveryKindButNoneHasItsPicture)
{
    EXPECT_TRUE(vipBadgeAsset(VipShowEnum::none).isEmpty());
    EXPECT_EQ(vipBadgeAsset(VipShowEnum::svip), "assets/image/super_vip_icon.png");
    EXPECT_EQ(vipBadgeAsset(VipShowEnum::bvip), "assets/image/black_gold_vip_icon.png");
    EXPECT_EQ(vipBadgeAsset(VipShowEnum::yvip), "assets/image/year_vip_icon.png");
    EXPECT_EQ(vipBadgeAsset(VipShowEnum::zvip), "assets/image/vip_icon.png");
    EXPECT_EQ(vipBadgeAsset(VipShowEnum::elite), "assets/image/elite_icon.png");
    EXPECT_EQ(vipBadgeAsset(VipShowEnum::plus), "assets/svg/plus_vip.svg");
}

} // namespace
