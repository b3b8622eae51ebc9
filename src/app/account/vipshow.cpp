/*
 * Maps a user's VIP tags to one badge kind, and a kind to its picture or name. Tag lookup and
 * picture lookup walk the same table, so one row ties a tag, its kind and its picture together.
 */
#include "app/account/vipshow.h"

#include <array>

namespace app {

namespace {

struct VipShowRow {
    VipShowEnum kind;
    const char* tag;   // UTF-8
    const char* badge; // under assets/
};

// Tested in this order: a "super" member usually carries "vip" too.
constexpr std::array<VipShowRow, 6> kVipShowRows{{
    {VipShowEnum::svip, "super", "assets/image/super_vip_icon.png"},
    {VipShowEnum::bvip, "vip_黑金", "assets/image/black_gold_vip_icon.png"},
    {VipShowEnum::yvip, "vip_年", "assets/image/year_vip_icon.png"},
    {VipShowEnum::zvip, "vip", "assets/image/vip_icon.png"},
    {VipShowEnum::elite, "elite", "assets/image/elite_icon.png"},
    {VipShowEnum::plus, "plus", "assets/svg/plus_vip.svg"},
}};

} // namespace

VipShowEnum getVipData(const std::optional<QStringList>& vipTypes, std::optional<int> /*vipLevel*/)
{
    if (!vipTypes || vipTypes->isEmpty())
        return VipShowEnum::none;
    for (const VipShowRow& row : kVipShowRows) {
        // With {"vip", "vip_年"} the yvip row is reached before the zvip row, so the result is
        // yvip.
        if (vipTypes->contains(QString::fromUtf8(row.tag), Qt::CaseSensitive))
            return row.kind;
    }
    return VipShowEnum::none;
}

QString vipBadgeAsset(VipShowEnum kind)
{
    for (const VipShowRow& row : kVipShowRows) {
        if (row.kind == kind)
            return QString::fromLatin1(row.badge);
    }
    return {};
}

QString vipShowName(VipShowEnum kind)
{
    // Indexed by the enum's value, so the order must match its declaration: elite is 5 and
    // names[5] is "elite". A new enumerator needs an entry here too, or the index runs past the
    // end.
    static const char* const names[] = {"none", "svip", "bvip", "yvip", "zvip", "elite", "plus"};
    return QString::fromLatin1(names[int(kind)]);
}

} // namespace app
