/*
 * Derives membership tiers, badges and type codes from one user record, and parses the end dates
 * that plus membership depends on. The tier questions go through grade(), which finds one optional
 * entry of the record, and active() or lapsed(), which read its is_vip flag. Plus membership is
 * decided separately, from an override or from end dates compared with the clock, so its answer
 * can change while the record stays the same. The summary methods test the tiers in a fixed order
 * and the first match wins.
 */
#include "app/account/membership.h"

#include "corekit/clock.h"

#include <QRegularExpression>
#include <array>

namespace app {

// The enum value is the index, so the rows must stay in declaration order and a new value needs
// its own row; the lookup does no bounds check.
const VipTypeInfo& vipTypeInfo(VipTypeEnum v)
{
    static const std::array<VipTypeInfo, 7> table{{
        {"", "", "", "", ""},
        {"ic_common_tag_elite.png", "ic_common_tag_elite_expired.png", "精英VIP", "elite",
         "/vip/payment/index.html#/?tab=elite"},
        {"ic_common_tag_zvip.png", "ic_common_tag_zvip_expired.png", "钻石VIP", "vip", "/vip/payment/index.html"},
        {"ic_common_tag_zvip.png", "ic_common_tag_zvip_expired.png", "年VIP", "vip_年", "/vip/payment/index.html"},
        {"ic_common_tag_zvip.png", "ic_common_tag_zvip_expired.png", "黑金VIP", "vip_黑金", "/vip_black_gold/index.html"},
        {"ic_common_tag_zvip.png", "ic_common_tag_zvip_expired.png", "超级VIP", "super",
         "/activities/super_vip/index.html"},
        {"ic_common_tag_plus.png", "", "Plus会员", "plus", "/vip/payment/index.html"},
    }};
    return table[size_t(v)];
}

// Indexed by the enum value like the table above, so both have to grow together.
QString vipTypeName(VipTypeEnum v)
{
    static const char* names[] = {"none", "jVip", "zVip", "yVip", "bVip", "sVip", "pVip"};
    return QString::fromLatin1(names[int(v)]);
}

QString vipTypeText(VipTypeEnum v) { return QStringLiteral("VipTypeEnum.") + vipTypeName(v); }

std::optional<QDateTime> parseMembershipTime(const QString& input)
{
    QString s = input.trimmed();
    // Splits a date and time that lost their separator: "2025-06-3023:59:59" becomes "2025-06-30
    // 23:59:59". Text that already contains a space skips this step.
    static const QRegularExpression glued(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(\\d{2}:\\d{2}:\\d{2})$"));
    if (!s.contains(QLatin1Char(' '))) {
        const auto m = glued.match(s);
        if (m.hasMatch())
            s = m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction and 8 the zone. Seconds are
    // optional, and a zone is accepted only after a time, so "2025-06-30Z" does not match.
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?(Z|[+-]\\d{2}:?\\d{2})?)?$"));
    const auto m = iso.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks digits only; a date such as 2025-02-30 is turned away here.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // The fraction is cut or padded to three digits: ".5" becomes 500 ms and ".123456" becomes 123
    // ms.
    int ms = 0;
    if (!m.captured(7).isEmpty())
        ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    // A date alone means midnight at its start. Missing seconds are an empty capture, which toInt
    // reads as 0.
    const QTime time = m.captured(4).isEmpty()
        ? QTime(0, 0)
        : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    // With the default offset, "2025-06-30 23:59:59" is the instant 15:59:59 UTC.
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::OffsetFromUTC, 8 * 3600);
    if (zone == QLatin1String("Z"))
        return QDateTime(date, time, Qt::UTC);
    // Dropping the colon lets "+05:30" and "+0530" share one path: "-05:30" gives 5 * 3600 + 30 *
    // 60 = 19800, negated to -19800 seconds.
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int offset = (digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60) * (zone[0] == QLatin1Char('-') ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

bool isMembershipExpired(const std::optional<QString>& expireAt)
{
    if (!expireAt || expireAt->trimmed().isEmpty())
        return false;
    const auto when = parseMembershipTime(*expireAt);
    if (!when)
        return false;
    // Compares instants, so differing offsets do not matter; the end instant itself still counts
    // as valid.
    return *when < corekit::Clock::now();
}

// The member pointer selects which grade to read. The result points into the user record and lives
// no longer than it; null means the record has no such grade.
const VipInfoItemMo* Membership::grade(std::optional<VipInfoItemMo> VipInfoMo::*which) const
{
    if (!m_user.vip_info)
        return nullptr;
    const auto& g = (*m_user.vip_info).*which;
    return g ? &*g : nullptr;
}

bool Membership::active(std::optional<VipInfoItemMo> VipInfoMo::*which) const
{
    const VipInfoItemMo* g = grade(which);
    return isLoggedIn() && g && g->is_vip == 1;
}

// Not the negation of active(): a missing grade, or a flag other than 0 and 1, is neither active
// nor lapsed.
bool Membership::lapsed(std::optional<VipInfoItemMo> VipInfoMo::*which) const
{
    const VipInfoItemMo* g = grade(which);
    return isLoggedIn() && g && g->is_vip == 0;
}

bool Membership::isVipUser() const { return active(&VipInfoMo::ucenter_vip); }
bool Membership::isVipLiteUser() const { return active(&VipInfoMo::ucenter_elite); }
bool Membership::isVipSuperUser() const { return active(&VipInfoMo::ucenter_super); }

bool Membership::isVipBlackUser() const
{
    // isVipUser() has to come first, since it proves that grade() is not null before the
    // dereference.
    return isVipUser() && grade(&VipInfoMo::ucenter_vip)->vip_type == QStringLiteral("黑金");
}

bool Membership::isVipYearUser() const
{
    if (!isVipUser())
        return false;
    const auto& type = grade(&VipInfoMo::ucenter_vip)->vip_type;
    // Black gold counts as a year membership as well, so both this and isVipBlackUser() hold for
    // it.
    return type == QStringLiteral("年") || type == QStringLiteral("黑金");
}

bool Membership::isPlusMember() const
{
    // A set override decides alone, in either direction, before login or the record is looked at.
    if (m_override)
        return *m_override;
    return isPlusMemberFromUser();
}

bool Membership::isPlusMemberFromUser() const
{
    if (!isLoggedIn() || !m_user.member_info)
        return false;
    const MemberInfoMo& info = *m_user.member_info;
    // A current flash_x entry is enough by itself, and one without a readable end date counts as
    // current. An expired one falls through to the plus entry, which also needs is_member to be 1.
    if (info.flash_x && !isMembershipExpired(info.flash_x->expire_at))
        return true;
    return info.plus && info.plus->is_member == 1 && !isMembershipExpired(info.plus->expire_at);
}

bool Membership::isVipOrLiteOrSuperUser() const { return isLoggedIn() && (isVipUser() || isPlusMember()); }
bool Membership::isNormalUser() const { return isLoggedIn() && !isVipUser() && !isPlusMember(); }
bool Membership::isVipExpiredUser() const { return lapsed(&VipInfoMo::ucenter_vip); }
bool Membership::isVipLiteExpiredUser() const { return lapsed(&VipInfoMo::ucenter_elite); }
bool Membership::isVipSuperExpiredUser() const { return lapsed(&VipInfoMo::ucenter_super); }

bool Membership::isVipBlackExpiredUser() const
{
    return isVipExpiredUser() && grade(&VipInfoMo::ucenter_vip)->vip_type == QStringLiteral("黑金");
}

// Black gold users also pass isVipUser(), so they must be tested before it, or they would come out
// as zVip. Plus is the last resort: a user with both an active VIP grade and plus is reported by
// the VIP grade.
VipTypeEnum Membership::vipTypeEnum() const
{
    if (isVipSuperUser()) return VipTypeEnum::sVip;
    if (isVipBlackUser()) return VipTypeEnum::bVip;
    if (isVipUser())
        return grade(&VipInfoMo::ucenter_vip)->vip_type == QStringLiteral("年") ? VipTypeEnum::yVip : VipTypeEnum::zVip;
    if (isVipLiteUser()) return VipTypeEnum::jVip;
    if (isPlusMember()) return VipTypeEnum::pVip;
    return VipTypeEnum::none;
}

// Here plus comes first, unlike in vipTypeEnum(): a user with plus and an active plain VIP grade
// gives 4 here but zVip there.
int Membership::webSocketLoginVipType() const
{
    if (isPlusMember()) return 4;
    if (isVipUser()) return 1;
    if (isVipLiteUser()) return 3;
    return 0;
}

// Active tiers are tested before lapsed ones, so a lapsed VIP who holds plus gets the plus badge.
// Year members share the diamond badge, and a lapsed plus has no badge of its own.
QString Membership::vipHeadImage() const
{
    if (isVipSuperUser()) return QStringLiteral("assets/image/super_vip.png");
    if (isVipBlackUser()) return QStringLiteral("assets/image/blackgold_vip.png");
    if (isVipUser()) return QStringLiteral("assets/image/diamond_vip.png");
    if (isVipLiteUser()) return QStringLiteral("assets/image/elite_vip.png");
    if (isPlusMember()) return QStringLiteral("assets/image/plus_vip.png");
    if (isVipSuperExpiredUser()) return QStringLiteral("assets/image/exp_super_vip.png");
    if (isVipBlackExpiredUser()) return QStringLiteral("assets/image/exp_blackgold_vip.png");
    if (isVipExpiredUser()) return QStringLiteral("assets/image/exp_diamond_vip.png");
    if (isVipLiteExpiredUser()) return QStringLiteral("assets/image/exp_elite_vip.png");
    return {};
}

} // namespace app
