#pragma once

#include "app/account/usermo.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace app {

// The user's membership class, in declaration order (the index is reported by usage events).
enum class VipTypeEnum { none = 0, jVip, zVip, yVip, bVip, sVip, pVip };

struct VipTypeInfo {
    const char* tagImage;
    const char* expiredTagImage;
    const char* name;
    const char* typeCode;
    const char* pageUrl; // a path on the service's web host
};

[[nodiscard]] const VipTypeInfo& vipTypeInfo(VipTypeEnum v);
[[nodiscard]] QString vipTypeName(VipTypeEnum v);      // the value's own name, "jVip"
[[nodiscard]] QString vipTypeText(VipTypeEnum v);      // "VipTypeEnum.jVip"

// Membership end dates: "2025-06-30 23:59:59", the glued "2025-06-3023:59:59", a date alone,
// ISO with "T", fraction and zone. Without a zone the text is the service's Beijing time (UTC+8),
// so a membership ends at the instant it was sold until, wherever the machine is.
[[nodiscard]] std::optional<QDateTime> parseMembershipTime(const QString& text);
// Unset, blank or unparsable is not expired; otherwise strictly before now (corekit::Clock).
[[nodiscard]] bool isMembershipExpired(const std::optional<QString>& expireAt);

// The tier rules: pure functions of one user record plus the floating-window plus override.
class Membership {
public:
    Membership(const UserMo& user, std::optional<bool> plusOverride)
        : m_user(user), m_override(plusOverride) {}

    [[nodiscard]] bool isLoggedIn() const { return m_user.id.has_value(); }
    [[nodiscard]] bool isVipUser() const;
    [[nodiscard]] bool isVipLiteUser() const;
    [[nodiscard]] bool isVipSuperUser() const;
    [[nodiscard]] bool isVipBlackUser() const;
    [[nodiscard]] bool isVipYearUser() const;
    [[nodiscard]] bool isPlusMember() const;
    [[nodiscard]] bool isPlusMemberFromUser() const;
    [[nodiscard]] bool isVipOrLiteOrSuperUser() const;
    [[nodiscard]] bool isNormalUser() const;
    [[nodiscard]] bool isVipExpiredUser() const;
    [[nodiscard]] bool isVipLiteExpiredUser() const;
    [[nodiscard]] bool isVipSuperExpiredUser() const;
    [[nodiscard]] bool isVipBlackExpiredUser() const;

    [[nodiscard]] VipTypeEnum vipTypeEnum() const;
    // Membership code of the socket logins: 4 plus, 1 VIP, 3 VIP lite, 0.
    [[nodiscard]] int webSocketLoginVipType() const;
    // Badge asset path, empty for none.
    [[nodiscard]] QString vipHeadImage() const;

private:
    const VipInfoItemMo* grade(std::optional<VipInfoItemMo> VipInfoMo::*which) const;
    [[nodiscard]] bool active(std::optional<VipInfoItemMo> VipInfoMo::*which) const;
    [[nodiscard]] bool lapsed(std::optional<VipInfoItemMo> VipInfoMo::*which) const;

    const UserMo& m_user;
    std::optional<bool> m_override;
};

} // namespace app
