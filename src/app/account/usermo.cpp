/*
 * Converts the user record and its nested parts between JSON and structs of optional fields. A
 * read() runs its field list inside guarded(), which turns a non-object or an exception into
 * nullopt plus an error text, so the caller gets a whole record or nothing. Nested objects go
 * through strictReadRecordOf with the nested struct as its type. In the other direction toJson()
 * writes plain fields through out(), which gives null for an unset one, while the key of an unset
 * nested record is left out.
 */
#include "app/account/usermo.h"

#include "corekit/jsonfields.h"

#include <stdexcept>

namespace app {
namespace {

using corekit::jsonfield::FieldError;
using corekit::jsonfield::FormatError;
using corekit::jsonfield::numberOrNumericText;
using corekit::jsonfield::present;
using corekit::jsonfield::strictBool;
using corekit::jsonfield::strictReadRecordOf;
using corekit::jsonfield::strictText;
using corekit::jsonfield::truncatedInt;

// How this record names a field it cannot read.
QString describe(const FieldError& e)
{
    // This message names the key alone; any other problem also reports the JSON type that was
    // found.
    if (e.problem() == FieldError::Problem::NotANumber)
        return QStringLiteral("field \"%1\" is not a number").arg(QString::fromStdString(e.key()));
    // The two-argument arg() fills both markers in one pass, so a key that happens to contain "%2"
    // is not filled in by the type.
    return QStringLiteral("field \"%1\" has type %2").arg(QString::fromStdString(e.key()), QString::fromUtf8(e.foundType()));
}

// A default-constructed ordered_json is null, so an unset field keeps its key in the output with
// the value null. Set text is written as UTF-8.
ordered_json out(const std::optional<QString>& v) { return v ? ordered_json(v->toStdString()) : ordered_json(); }
ordered_json out(const std::optional<qint64>& v) { return v ? ordered_json(*v) : ordered_json(); }
// The test is for presence, not for the value: a set false is written as false, and only an unset
// flag becomes null.
ordered_json out(const std::optional<bool>& v) { return v ? ordered_json(*v) : ordered_json(); }

// T is named at the call because it appears only in the return type and cannot be deduced. The
// error text is written on failure alone and is not cleared on success, so callers must test the
// returned optional, not the text.
template <typename T, typename Fn>
std::optional<T> guarded(const ordered_json& j, QString* error, Fn fn)
{
    // Checked before fn runs, so an array, a text or null is reported as "not an object" and not
    // as a problem of its first field.
    if (!j.is_object()) {
        if (error) *error = QStringLiteral("not an object");
        return std::nullopt;
    }
    try {
        // The record being filled is local to fn, so a throw discards it. A good "level" followed
        // by an unreadable "expiration" gives nullopt, not a record with only the level.
        return fn();
    } catch (const FieldError& e) {
        if (error) *error = describe(e);
        return std::nullopt;
    } catch (const std::exception& e) {
        // Other standard exceptions report their own what() text, without the field wording of
        // describe().
        if (error) *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

} // namespace

std::optional<VipInfoItemMo> VipInfoItemMo::read(const ordered_json& j, QString* error)
{
    return guarded<VipInfoItemMo>(j, error, [&] {
        VipInfoItemMo m;
        m.level = truncatedInt(j, "level");
        m.expiration = strictText(j, "expiration");
        // is_vip and is_gift stay integers here, so toJson() writes them back as numbers and not
        // as true or false.
        m.is_vip = truncatedInt(j, "is_vip");
        m.last_gid = truncatedInt(j, "last_gid");
        m.is_gift = truncatedInt(j, "is_gift");
        m.vip_type = strictText(j, "vip_type");
        return m;
    });
}

ordered_json VipInfoItemMo::toJson() const
{
    // ordered_json keeps insertion order, so the assignments below fix the key order. All six keys
    // are written even for an empty record, each then null.
    ordered_json j = ordered_json::object();
    j["level"] = out(level);
    j["expiration"] = out(expiration);
    j["is_vip"] = out(is_vip);
    j["last_gid"] = out(last_gid);
    j["is_gift"] = out(is_gift);
    j["vip_type"] = out(vip_type);
    return j;
}

std::optional<VipInfoMo> VipInfoMo::read(const ordered_json& j, QString* error)
{
    return guarded<VipInfoMo>(j, error, [&] {
        VipInfoMo m;
        m.ucenter_vip = strictReadRecordOf<VipInfoItemMo>(j, "ucenter_vip");
        m.ucenter_elite = strictReadRecordOf<VipInfoItemMo>(j, "ucenter_elite");
        m.ucenter_super = strictReadRecordOf<VipInfoItemMo>(j, "ucenter_super");
        return m;
    });
}

ordered_json VipInfoMo::toJson() const
{
    // Starting from object() matters when no nested record is set: the result is then {}, which
    // read() accepts. A default value would be null, which guarded() rejects.
    ordered_json j = ordered_json::object();
    if (ucenter_vip) j["ucenter_vip"] = ucenter_vip->toJson();
    if (ucenter_elite) j["ucenter_elite"] = ucenter_elite->toJson();
    if (ucenter_super) j["ucenter_super"] = ucenter_super->toJson();
    return j;
}

std::optional<PlusMemberMo> PlusMemberMo::read(const ordered_json& j, QString* error)
{
    return guarded<PlusMemberMo>(j, error, [&] {
        PlusMemberMo m;
        // Both times are kept as text; nothing here parses them or compares them with the clock.
        m.expire_at = strictText(j, "expire_at");
        m.enable_at = strictText(j, "enable_at");
        m.is_member = truncatedInt(j, "is_member");
        return m;
    });
}

ordered_json PlusMemberMo::toJson() const
{
    ordered_json j = ordered_json::object();
    j["expire_at"] = out(expire_at);
    j["enable_at"] = out(enable_at);
    j["is_member"] = out(is_member);
    return j;
}

std::optional<MemberInfoMo> MemberInfoMo::read(const ordered_json& j, QString* error)
{
    return guarded<MemberInfoMo>(j, error, [&] {
        MemberInfoMo m;
        // Both keys share PlusMemberMo, so a field added to that struct is read and written for
        // both.
        m.plus = strictReadRecordOf<PlusMemberMo>(j, "plus");
        m.flash_x = strictReadRecordOf<PlusMemberMo>(j, "flash_x");
        return m;
    });
}

ordered_json MemberInfoMo::toJson() const
{
    ordered_json j = ordered_json::object();
    if (plus) j["plus"] = plus->toJson();
    if (flash_x) j["flash_x"] = flash_x->toJson();
    return j;
}

std::optional<ThirdPartyMo> ThirdPartyMo::read(const ordered_json& j, QString* error)
{
    return guarded<ThirdPartyMo>(j, error, [&] {
        ThirdPartyMo m;
        m.wx = strictBool(j, "wx");
        m.wb = strictBool(j, "wb");
        m.qq = strictBool(j, "qq");
        return m;
    });
}

ordered_json ThirdPartyMo::toJson() const
{
    ordered_json j = ordered_json::object();
    j["wx"] = out(wx);
    j["wb"] = out(wb);
    j["qq"] = out(qq);
    return j;
}

// Fields are read in the order below and the first one that throws sets the error text: with an
// unreadable nick and an unreadable email, only nick is named.
std::optional<UserMo> UserMo::read(const ordered_json& j, QString* error)
{
    return guarded<UserMo>(j, error, [&] {
        UserMo m;
        m.id = numberOrNumericText(j, "id"); // a number or a text holding one
        m.nick = strictText(j, "nick");
        m.country_code = strictText(j, "country_code");
        m.mobile_masked = strictText(j, "mobile_masked");
        m.avatar = strictText(j, "avatar");
        m.update_time = strictText(j, "update_time");
        m.create_time = strictText(j, "create_time");
        m.last_login_time = strictText(j, "last_login_time");
        m.reg_from = truncatedInt(j, "reg_from");
        m.level = truncatedInt(j, "level");
        m.intro = strictText(j, "intro");
        m.email = strictText(j, "email");
        // Bound accounts are informative only: a value that is no object means "none bound".
        if (const ordered_json* tp = present(j, "third_party"); tp && tp->is_object())
            m.third_party = strictReadRecordOf<ThirdPartyMo>(j, "third_party");
        m.location = strictText(j, "location");
        // Unlike third_party, these two have no is_object() test in front, so a value of another
        // JSON type reaches the strict reader.
        m.vip_info = strictReadRecordOf<VipInfoMo>(j, "vip_info");
        m.member_info = strictReadRecordOf<MemberInfoMo>(j, "member_info");
        m.vip_str = strictText(j, "vip_str");
        m.vip_level = truncatedInt(j, "vip_level");
        m.vip_expiration = strictText(j, "vip_expiration");
        m.token = strictText(j, "token");
        return m;
    });
}

// An empty record gives 17 keys with null and none of the three nested ones. The token is written
// as it is, unmasked.
ordered_json UserMo::toJson() const
{
    ordered_json j = ordered_json::object();
    j["id"] = out(id);
    j["nick"] = out(nick);
    j["country_code"] = out(country_code);
    j["mobile_masked"] = out(mobile_masked);
    j["avatar"] = out(avatar);
    j["update_time"] = out(update_time);
    j["create_time"] = out(create_time);
    j["last_login_time"] = out(last_login_time);
    j["reg_from"] = out(reg_from);
    j["level"] = out(level);
    j["intro"] = out(intro);
    j["email"] = out(email);
    // A third_party that was no object was left unset by read(), so "third_party": [] disappears
    // after a read and a write.
    if (third_party) j["third_party"] = third_party->toJson();
    j["location"] = out(location);
    if (vip_info) j["vip_info"] = vip_info->toJson();
    if (member_info) j["member_info"] = member_info->toJson();
    j["vip_str"] = out(vip_str);
    j["vip_level"] = out(vip_level);
    j["vip_expiration"] = out(vip_expiration);
    j["token"] = out(token);
    return j;
}

} // namespace app
