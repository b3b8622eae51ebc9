#pragma once

#include "corekit/json.h"

#include <QString>
#include <optional>

namespace app {

// The user JSON of the user centre. Reading is strict: a value of the wrong JSON type
// makes the whole read fail (read() gives nothing and the error text), because a login
// sequence must not half-apply a reply it cannot trust. fromJson() is the lenient form:
// an unreadable object gives the empty record.

struct VipInfoItemMo {
    std::optional<qint64> level;
    std::optional<QString> expiration;
    std::optional<qint64> is_vip; // 1 active, 0 lapsed
    std::optional<qint64> last_gid;
    std::optional<qint64> is_gift;
    std::optional<QString> vip_type; // "年" yearly, "黑金" black-gold

    static std::optional<VipInfoItemMo> read(const ordered_json& j, QString* error = nullptr);
    static VipInfoItemMo fromJson(const ordered_json& j) { return read(j).value_or(VipInfoItemMo{}); }
    [[nodiscard]] ordered_json toJson() const;
};

struct VipInfoMo {
    std::optional<VipInfoItemMo> ucenter_vip;   // VIP (diamond)
    std::optional<VipInfoItemMo> ucenter_elite; // VIP lite (elite)
    std::optional<VipInfoItemMo> ucenter_super; // super VIP

    static std::optional<VipInfoMo> read(const ordered_json& j, QString* error = nullptr);
    static VipInfoMo fromJson(const ordered_json& j) { return read(j).value_or(VipInfoMo{}); }
    [[nodiscard]] ordered_json toJson() const;
};

struct PlusMemberMo {
    std::optional<QString> expire_at;
    std::optional<QString> enable_at;
    std::optional<qint64> is_member;

    static std::optional<PlusMemberMo> read(const ordered_json& j, QString* error = nullptr);
    static PlusMemberMo fromJson(const ordered_json& j) { return read(j).value_or(PlusMemberMo{}); }
    [[nodiscard]] ordered_json toJson() const;
};

struct MemberInfoMo {
    std::optional<PlusMemberMo> plus;
    std::optional<PlusMemberMo> flash_x;

    static std::optional<MemberInfoMo> read(const ordered_json& j, QString* error = nullptr);
    static MemberInfoMo fromJson(const ordered_json& j) { return read(j).value_or(MemberInfoMo{}); }
    [[nodiscard]] ordered_json toJson() const;
};

struct ThirdPartyMo {
    std::optional<bool> wx;
    std::optional<bool> wb;
    std::optional<bool> qq;

    static std::optional<ThirdPartyMo> read(const ordered_json& j, QString* error = nullptr);
    static ThirdPartyMo fromJson(const ordered_json& j) { return read(j).value_or(ThirdPartyMo{}); }
    [[nodiscard]] ordered_json toJson() const;
};

struct UserMo {
    std::optional<qint64> id; // set = logged in
    std::optional<QString> nick;
    std::optional<QString> country_code;
    std::optional<QString> mobile_masked;
    std::optional<QString> avatar;
    std::optional<QString> update_time;
    std::optional<QString> create_time;
    std::optional<QString> last_login_time;
    std::optional<qint64> reg_from;
    std::optional<qint64> level;
    std::optional<QString> intro;
    std::optional<QString> email;
    std::optional<ThirdPartyMo> third_party;
    std::optional<QString> location;
    std::optional<VipInfoMo> vip_info;
    std::optional<MemberInfoMo> member_info;
    std::optional<QString> vip_str;
    std::optional<qint64> vip_level;
    std::optional<QString> vip_expiration;
    std::optional<QString> token;

    static std::optional<UserMo> read(const ordered_json& j, QString* error = nullptr);
    static UserMo fromJson(const ordered_json& j) { return read(j).value_or(UserMo{}); }
    [[nodiscard]] ordered_json toJson() const;
};

} // namespace app
