#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// The badge kind of a user's VIP tags, as community posts and flash comments show it.
enum class VipShowEnum { none = 0, svip, bvip, yvip, zvip, elite, plus };

// The first tag of "super", "vip_黑金", "vip_年", "vip", "elite", "plus" that the list holds
// decides (whole element, case-sensitive); the list's own order plays no part. The level is
// passed by callers and changes nothing.
[[nodiscard]] VipShowEnum getVipData(const std::optional<QStringList>& vipTypes,
                                     std::optional<int> vipLevel = std::nullopt);

// The badge picture drawn beside a nick: a PNG under assets/image, the plus badge as SVG;
// empty for none.
[[nodiscard]] QString vipBadgeAsset(VipShowEnum kind);

// The value's own name ("svip"), for logs and test rows.
[[nodiscard]] QString vipShowName(VipShowEnum kind);

} // namespace app
