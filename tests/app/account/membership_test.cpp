/*
 * Covers the path from user JSON to membership decisions. UserMo::read() turns JSON into a record
 * or refuses it, parseMembershipTime() turns expiry texts into instants, and Membership answers
 * tier questions from a record and an optional override. The table test walks the path from end to
 * end: a row's JSON is read, wrapped in a Membership and compared query by query. Expiry depends
 * on corekit::Clock, which the tests share, so those that fix it also clear it again.
 */
#include "accounttestutil.h"

#include "app/account/membership.h"
#include "app/account/usermo.h"
#include "corekit/clock.h"

#include <gtest/gtest.h>

using namespace app;
using accounttest::js;

// A fraction is cut off, not rounded, for a number and for text alike: 12.7 and "12.7" both give
// 12. A null id still yields a record, only without an id, whereas text that is no number fails
// the read and fills the error.
TEST(UserMoRead, IdTakesNumbersAndNumericText)
{
    EXPECT_EQ(UserMo::read(js(R"({"id":"12345"})"))->id, 12345);
    EXPECT_EQ(UserMo::read(js(R"({"id":12.7})"))->id, 12);
    EXPECT_EQ(UserMo::read(js(R"({"id":"12.7"})"))->id, 12);
    EXPECT_FALSE(UserMo::read(js(R"({"id":null})"))->id.has_value());
    QString error;
    EXPECT_FALSE(UserMo::read(js(R"({"id":"abc"})"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// One value of the wrong type is enough to lose the record, even when the id beside it is fine.
// Numeric text is accepted for the id but not for vip_level, and a list does not pass for the
// vip_info object.
TEST(UserMoRead, WrongTypeFailsTheWholeRecord)
{
    for (const char* bad : {R"({"id":1,"nick":5})", R"({"id":1,"vip_level":"2"})",
                            R"({"id":1,"vip_info":[]})", R"({"id":1,"vip_info":{"ucenter_vip":{"is_vip":"1"}}})",
                            R"({"id":1,"member_info":{"plus":{"expire_at":20250101}}})", R"({"id":true})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(UserMo::read(js(bad)).has_value());
        EXPECT_FALSE(UserMo::fromJson(js(bad)).id.has_value()) << "lenient form gives the empty record";
    }
    EXPECT_FALSE(UserMo::read(js("[1]")).has_value());
}

TEST(UserMoRead, RoundTripKeepsEveryKeyAndLeavesAbsentRecordsOut)
{
    const ordered_json in = js(R"({"id":7,"nick":"n","country_code":"86","mobile_masked":"138****0000",
        "avatar":"a","update_time":"u","create_time":"c","last_login_time":"l","reg_from":1,"level":3,
        "intro":"i","email":"e","third_party":{"wx":true,"wb":false,"qq":null},"location":"x",
        "vip_info":{"ucenter_vip":{"level":1,"expiration":"2030-01-01","is_vip":1,"last_gid":2,"is_gift":0,"vip_type":"年"}},
        "member_info":{"flash_x":{"expire_at":null,"enable_at":"2024-01-01","is_member":1}},
        "vip_str":"s","vip_level":4,"vip_expiration":"v","token":"t"})");
    const ordered_json out = UserMo::read(in)->toJson();
    for (auto& [k, v] : in.items()) {
        SCOPED_TRACE(k);
        // Has to be fatal: out is const, so the lookup below may only be made for a key that
        // exists.
        ASSERT_TRUE(out.contains(k));
        if (!v.is_object()) {
            EXPECT_EQ(out[k], v);
        }
    }
    // An empty record is not the same as no record: in the tier table a bare "flash_x":{} already
    // makes a plus member. Writing out absent records could therefore change a user's tier on the
    // next read.
    EXPECT_FALSE(out["vip_info"].contains("ucenter_elite"));
    EXPECT_FALSE(out["member_info"].contains("plus"));
    EXPECT_EQ(out["vip_info"]["ucenter_vip"]["vip_type"], "年");

    const ordered_json bare = UserMo::read(js(R"({"id":1})"))->toJson();
    EXPECT_FALSE(bare.contains("vip_info"));
    EXPECT_FALSE(bare.contains("member_info"));
    EXPECT_FALSE(bare.contains("third_party"));
    EXPECT_TRUE(bare["nick"].is_null());
}

TEST(MembershipTime, ParsesTheServiceForms)
{
    // A text without a zone is Beijing time; the instant is the same in every zone.
    struct Row { const char* text; const char* iso; };
    for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York", "Australia/Sydney"}) {
        testkit::ScopedTimeZone tz(zone);
        // Worked in UTC, eight hours behind Beijing: 23:59:59 becomes 15:59:59 the same day, and a
        // bare date means midnight, so it falls at 16:00:00 the day before. The first row has date
        // and time run together without a space. A text that names its own zone keeps it, so the Z
        // row does not shift.
        for (const Row& r : {Row{"2025-06-3023:59:59", "2025-06-30T15:59:59"}, Row{"2025-06-30 23:59:59", "2025-06-30T15:59:59"},
                             Row{"2025-06-30", "2025-06-29T16:00:00"}, Row{"2025-06-30T08:00:00Z", "2025-06-30T08:00:00"},
                             Row{"2025-06-30T08:00:00.5+08:00", "2025-06-30T00:00:00"}}) {
            SCOPED_TRACE(std::string(zone) + " " + r.text);
            const auto t = parseMembershipTime(QString::fromUtf8(r.text));
            ASSERT_TRUE(t.has_value());
            EXPECT_EQ(t->toUTC().toString(Qt::ISODate).left(19), QString::fromLatin1(r.iso));
        }
    }
    EXPECT_FALSE(parseMembershipTime(QStringLiteral("soon")).has_value());
    EXPECT_FALSE(parseMembershipTime(QStringLiteral("2025-13-01")).has_value());
}

TEST(MembershipTime, AMembershipEndsAtTheBeijingTimeItWasSoldUntilInEveryZone)
{
    // Sold until 23:59:59 Beijing time: a member east of Beijing keeps it to the end, one west
    // of it does not keep it longer.
    const QString until = QStringLiteral("2026-06-30 23:59:59");
    // This instant is 15:59:59 UTC. Reading the text as local time would move it: in New York,
    // four hours behind UTC in June, the membership would last twelve hours longer, and in Sydney,
    // ten hours ahead, it would end two hours early.
    const QDateTime end(QDate(2026, 6, 30), QTime(23, 59, 59), Qt::OffsetFromUTC, 8 * 3600);
    for (const char* zone : {"Asia/Shanghai", "Australia/Sydney", "Asia/Tokyo", "UTC", "America/New_York"}) {
        SCOPED_TRACE(zone);
        testkit::ScopedTimeZone tz(zone);
        corekit::Clock::setFixed(end.addSecs(-60));
        EXPECT_FALSE(isMembershipExpired(until));
        corekit::Clock::setFixed(end.addSecs(1));
        EXPECT_TRUE(isMembershipExpired(until));
    }
    corekit::Clock::setSource({});
}

namespace {
// One user and the answers Membership must give for it. Rows are filled by position, so a field
// added in the middle shifts the values after it in every row of kTierRows.
struct TierRow {
    const char* name;
    const char* user;         // user JSON
    // nullopt leaves plus to the record; false takes plus away from a flash_x member, and true
    // grants it even with no user logged in.
    std::optional<bool> over; // floating-window plus override
    // vipOrPlus is compared with isVipOrLiteOrSuperUser(): lite alone leaves it false, plus makes
    // it true, but not when the user is logged out. normal stays true for a lite-only user and for
    // expired ones, and is false without an id.
    bool vip, lite, super_, black, year, plus, vipOrPlus, normal, vipExp, liteExp;
    VipTypeEnum type;
    // Plus is looked at first here, so a user with both vip and plus sends 4, while the type and
    // badge still say vip. Vip alone gives 1, lite 3, the rest 0.
    int code;
    const char* badge;
};
// GoogleTest finds this by argument lookup and prints the row's name on failure instead of its raw
// bytes.
void PrintTo(const TierRow& c, std::ostream* os) { *os << c.name; }

class TierTable : public ::testing::TestWithParam<TierRow> {
protected:
    // Fixed so that the 2000 and 2099 dates in the rows stay past and future whatever day the
    // tests run.
    void SetUp() override { corekit::Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(12, 0))); }
    void TearDown() override { corekit::Clock::setSource({}); }
};

// The edge rows fix what missing or odd data means. is_vip null is neither member nor expired,
// while 0 is expired. A plus record with no date or an unreadable one still counts, but is_member
// 0 does not, whatever the date. Black gold also counts as yearly. Without an id the user is
// logged out and the vip record is ignored.
const TierRow kTierRows[] = {
    {"nobody", "{}", std::nullopt, false, false, false, false, false, false, false, false, false, false,
     VipTypeEnum::none, 0, ""},
    {"plain", R"({"id":1})", std::nullopt, false, false, false, false, false, false, false, true, false, false,
     VipTypeEnum::none, 0, ""},
    {"vip_null_is_vip", R"({"id":1,"vip_info":{"ucenter_vip":{"is_vip":null}}})", std::nullopt, false, false, false,
     false, false, false, false, true, false, false, VipTypeEnum::none, 0, ""},
    {"diamond", R"({"id":1,"vip_info":{"ucenter_vip":{"is_vip":1}}})", std::nullopt, true, false, false, false, false,
     false, true, false, false, false, VipTypeEnum::zVip, 1, "assets/image/diamond_vip.png"},
    {"yearly", R"({"id":1,"vip_info":{"ucenter_vip":{"is_vip":1,"vip_type":"年"}}})", std::nullopt, true, false, false,
     false, true, false, true, false, false, false, VipTypeEnum::yVip, 1, "assets/image/diamond_vip.png"},
    {"black_gold", R"({"id":1,"vip_info":{"ucenter_vip":{"is_vip":1,"vip_type":"黑金"}}})", std::nullopt, true, false,
     false, true, true, false, true, false, false, false, VipTypeEnum::bVip, 1, "assets/image/blackgold_vip.png"},
    {"super_wins", R"({"id":1,"vip_info":{"ucenter_vip":{"is_vip":1,"vip_type":"黑金"},"ucenter_super":{"is_vip":1}}})",
     std::nullopt, true, false, true, true, true, false, true, false, false, false, VipTypeEnum::sVip, 1,
     "assets/image/super_vip.png"},
    {"lite_only", R"({"id":1,"vip_info":{"ucenter_elite":{"is_vip":1}}})", std::nullopt, false, true, false, false,
     false, false, false, true, false, false, VipTypeEnum::jVip, 3, "assets/image/elite_vip.png"},
    {"flash_x_no_date", R"({"id":1,"member_info":{"flash_x":{}}})", std::nullopt, false, false, false, false, false,
     true, true, false, false, false, VipTypeEnum::pVip, 4, "assets/image/plus_vip.png"},
    {"plus_expired", R"({"id":1,"member_info":{"plus":{"is_member":1,"expire_at":"2000-01-01 00:00:00"}}})",
     std::nullopt, false, false, false, false, false, false, false, true, false, false, VipTypeEnum::none, 0, ""},
    {"plus_glued_date", R"({"id":1,"member_info":{"plus":{"is_member":1,"expire_at":"2099-01-0100:00:00"}}})",
     std::nullopt, false, false, false, false, false, true, true, false, false, false, VipTypeEnum::pVip, 4,
     "assets/image/plus_vip.png"},
    {"plus_not_member", R"({"id":1,"member_info":{"plus":{"is_member":0,"expire_at":"2099-01-01"}}})", std::nullopt,
     false, false, false, false, false, false, false, true, false, false, VipTypeEnum::none, 0, ""},
    {"plus_bad_date", R"({"id":1,"member_info":{"plus":{"is_member":1,"expire_at":"whenever"}}})", std::nullopt,
     false, false, false, false, false, true, true, false, false, false, VipTypeEnum::pVip, 4,
     "assets/image/plus_vip.png"},
    {"vip_and_plus_sends_4", R"({"id":1,"vip_info":{"ucenter_vip":{"is_vip":1}},"member_info":{"flash_x":{}}})",
     std::nullopt, true, false, false, false, false, true, true, false, false, false, VipTypeEnum::zVip, 4,
     "assets/image/diamond_vip.png"},
    {"override_false_beats_record", R"({"id":1,"member_info":{"flash_x":{}}})", false, false, false, false, false,
     false, false, false, true, false, false, VipTypeEnum::none, 0, ""},
    {"override_true_logged_out", "{}", true, false, false, false, false, false, true, false, false, false, false,
     VipTypeEnum::pVip, 4, "assets/image/plus_vip.png"},
    {"expired_black", R"({"id":1,"vip_info":{"ucenter_vip":{"is_vip":0,"vip_type":"黑金"}}})", std::nullopt, false,
     false, false, false, false, false, false, true, true, false, VipTypeEnum::none, 0,
     "assets/image/exp_blackgold_vip.png"},
    {"expired_lite", R"({"id":1,"vip_info":{"ucenter_elite":{"is_vip":0}}})", std::nullopt, false, false, false, false,
     false, false, false, true, false, true, VipTypeEnum::none, 0, "assets/image/exp_elite_vip.png"},
    {"logged_out_record_ignored", R"({"vip_info":{"ucenter_vip":{"is_vip":1}}})", std::nullopt, false, false, false,
     false, false, false, false, false, false, false, VipTypeEnum::none, 0, ""},
};
} // namespace

TEST_P(TierTable, Queries)
{
    const TierRow& r = GetParam();
    const UserMo u = *UserMo::read(js(r.user));
    const Membership m(u, r.over);
    EXPECT_EQ(m.isVipUser(), r.vip);
    EXPECT_EQ(m.isVipLiteUser(), r.lite);
    EXPECT_EQ(m.isVipSuperUser(), r.super_);
    EXPECT_EQ(m.isVipBlackUser(), r.black);
    EXPECT_EQ(m.isVipYearUser(), r.year);
    EXPECT_EQ(m.isPlusMember(), r.plus);
    EXPECT_EQ(m.isVipOrLiteOrSuperUser(), r.vipOrPlus);
    EXPECT_EQ(m.isNormalUser(), r.normal);
    EXPECT_EQ(m.isVipExpiredUser(), r.vipExp);
    EXPECT_EQ(m.isVipLiteExpiredUser(), r.liteExp);
    EXPECT_EQ(m.vipTypeEnum(), r.type) << vipTypeText(m.vipTypeEnum()).toStdString();
    EXPECT_EQ(m.webSocketLoginVipType(), r.code);
    EXPECT_EQ(m.vipHeadImage(), QString::fromLatin1(r.badge));
}

INSTANTIATE_TEST_SUITE_P(Users, TierTable, ::testing::ValuesIn(kTierRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VipTypeEnumTable, TextsOfTheEnumeration)
{
    EXPECT_EQ(vipTypeText(VipTypeEnum::bVip), QStringLiteral("VipTypeEnum.bVip"));
    EXPECT_STREQ(vipTypeInfo(VipTypeEnum::jVip).typeCode, "elite");
    EXPECT_STREQ(vipTypeInfo(VipTypeEnum::bVip).typeCode, "vip_黑金");
    EXPECT_STREQ(vipTypeInfo(VipTypeEnum::sVip).pageUrl, "/activities/super_vip/index.html");
    EXPECT_STREQ(vipTypeInfo(VipTypeEnum::pVip).expiredTagImage, "");
    EXPECT_STREQ(vipTypeInfo(VipTypeEnum::none).name, "");
}
