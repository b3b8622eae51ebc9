/*
 * Turns community JSON into plain records and writes those records back to JSON. PostModel is the
 * root: its fromJson hands nested keys to the matching record's reader and calls itself for a post
 * held under "base". Optional members carry absence through both directions, so an unset field is
 * left out of the output. ChannelModel reads strictly and throws, which ends the read of the
 * enclosing post. The copyWith methods return changed copies and leave the source record as it
 * was.
 */
#include "app/detail/post/postmodels.h"

#include "corekit/jsonfields.h"
#include "corekit/jsonwrite.h"

#include <cmath>

namespace app::detail {

namespace jf = corekit::jsonfield;
using corekit::jsonwrite::putWhenSet;

// The braces fill the members by position, so these calls must keep the order of the header's
// declaration. All six are OptInt, so two swapped entries would still compile and would exchange
// their counts.
CounterModel CounterModel::fromJson(const ordered_json& j)
{
    return {jf::intOrIntText(j, "id"), jf::intOrIntText(j, "refer_count"), jf::intOrIntText(j, "refered_count"), jf::intOrIntText(j, "comment_count"),
            jf::intOrIntText(j, "like_count"), jf::intOrIntText(j, "collect_count")};
}

ordered_json CounterModel::toJson() const
{
    ordered_json j = ordered_json::object();
    putWhenSet(j, "id", id);
    putWhenSet(j, "refer_count", referCount);
    putWhenSet(j, "refered_count", referedCount);
    putWhenSet(j, "comment_count", commentCount);
    putWhenSet(j, "like_count", likeCount);
    putWhenSet(j, "collect_count", collectCount);
    return j;
}

// Starts from a full copy, so a count that is not passed keeps its value: with 7 comments and 4
// likes, copyWith(8) gives 8 and 4.
CounterModel CounterModel::copyWith(OptInt comments, OptInt likes) const
{
    CounterModel c = *this;
    // Tests presence, not a non-zero number. A passed 0 is stored, while nullopt cannot clear a
    // count that is already set.
    if (comments)
        c.commentCount = comments;
    if (likes)
        c.likeCount = likes;
    return c;
}

// Filled by position as well. "created_at" is read as text here, while VoteModel reads its own
// "created_at" as a number.
VoteOptionModel VoteOptionModel::fromJson(const ordered_json& j)
{
    return {jf::intOrIntText(j, "id"), jf::intOrIntText(j, "vote_id"), jf::textFormOf(j, "name"), jf::intOrIntText(j, "num"), jf::textFormOf(j, "created_at"),
            jf::intOrIntText(j, "isVote")};
}

ordered_json VoteOptionModel::toJson() const
{
    ordered_json j = ordered_json::object();
    putWhenSet(j, "id", id);
    putWhenSet(j, "vote_id", voteId);
    putWhenSet(j, "name", name);
    putWhenSet(j, "num", num);
    putWhenSet(j, "created_at", createdAt);
    putWhenSet(j, "isVote", isVote);
    return j;
}

VoteModel VoteModel::fromJson(const ordered_json& j)
{
    VoteModel v;
    v.id = jf::intOrIntText(j, "id");
    v.type = jf::intOrIntText(j, "type");
    v.title = jf::textFormOf(j, "title");
    v.uid = jf::textFormOf(j, "uid");
    v.startTime = jf::intOrIntText(j, "startTime");
    v.endTime = jf::intOrIntText(j, "endTime");
    v.isMultiSelect = jf::intOrIntText(j, "isMultiSelect");
    v.createdAt = jf::intOrIntText(j, "created_at");
    // value_or folds an absent list into an empty one, so code that walks the options needs no
    // presence test.
    v.options = jf::recordsOf<VoteOptionModel>(j, "options").value_or(QList<VoteOptionModel>());
    v.isVote = jf::intOrIntText(j, "isVote");
    return v;
}

std::optional<VoteModel> VoteModel::fromDynamic(const ordered_json& v)
{
    // Null, text, numbers and lists stop here, so only an object reaches the key lookups of
    // fromJson.
    if (!v.is_object())
        return std::nullopt;
    return fromJson(v);
}

ordered_json VoteModel::toJson() const
{
    ordered_json j = ordered_json::object();
    putWhenSet(j, "id", id);
    putWhenSet(j, "type", type);
    putWhenSet(j, "title", title);
    putWhenSet(j, "uid", uid);
    putWhenSet(j, "startTime", startTime);
    putWhenSet(j, "endTime", endTime);
    putWhenSet(j, "isMultiSelect", isMultiSelect);
    putWhenSet(j, "created_at", createdAt);
    // Written without a presence test because options is a plain list. The key therefore appears
    // even for a vote that was read without it.
    j["options"] = corekit::jsonwrite::jsonOf(options);
    putWhenSet(j, "isVote", isVote);
    return j;
}

IpLocationBean IpLocationBean::fromJson(const ordered_json& j)
{
    return {jf::textFormOf(j, "province"), jf::textFormOf(j, "country")};
}

ordered_json IpLocationBean::toJson() const
{
    ordered_json j = ordered_json::object();
    putWhenSet(j, "province", province);
    putWhenSet(j, "country", country);
    return j;
}

// "feed_id" stays text here, whereas ChannelModel takes its "feed_id" as a number.
SymbolBean SymbolBean::fromJson(const ordered_json& j)
{
    return {jf::intOrIntText(j, "id"), jf::textFormOf(j, "feed_id"), jf::textFormOf(j, "symbol"), jf::textFormOf(j, "c_name")};
}

ordered_json SymbolBean::toJson() const
{
    ordered_json j = ordered_json::object();
    putWhenSet(j, "id", id);
    putWhenSet(j, "feed_id", feedId);
    putWhenSet(j, "symbol", symbol);
    putWhenSet(j, "c_name", cName);
    return j;
}

// The channel is returned only after all three fields are read, so a throw leaves no half-filled
// record with the caller.
ChannelModel ChannelModel::fromJson(const ordered_json& j)
{
    const jf::Strict f(j);
    auto requiredNumber = [&](const char* key) {
        // Tests whether a number came back, not its value, so an id of 0 is accepted.
        if (const OptInt n = f.integer(key))
            return *n;
        // An empty result from the strict reader becomes an error too; otherwise the default 0
        // would stand in for an absent number.
        throw jf::FieldError(key, "a number", "null", jf::FieldError::Problem::WrongKind);
    };
    ChannelModel c;
    c.id = requiredNumber("id");
    // Softer than the numbers: an empty optional becomes an empty name.
    c.name = f.text("name").value_or(QString());
    c.feedId = requiredNumber("feed_id");
    return c;
}

// The pairs form an object with all three keys, since these members are not optional. A channel
// read without a name is written with an empty "name".
ordered_json ChannelModel::toJson() const
{
    return {{"id", id}, {"name", name.toStdString()}, {"feed_id", feedId}};
}

MedalModel MedalModel::fromJson(const ordered_json& j)
{
    return {jf::intOrIntText(j, "value"), jf::textFormOf(j, "code"), jf::textFormOf(j, "uid")};
}

ordered_json MedalModel::toJson() const
{
    ordered_json j = ordered_json::object();
    putWhenSet(j, "value", value);
    putWhenSet(j, "code", code);
    putWhenSet(j, "uid", uid);
    return j;
}

// Nick and content fall back to empty text, so they can be shown without a presence test; the
// other members stay optional.
PostCommentModel PostCommentModel::fromJson(const ordered_json& j)
{
    PostCommentModel c;
    c.id = jf::textFormOf(j, "id");
    // Presence is tested first because the second half dereferences the optional.
    if (c.id && c.id->isEmpty())
        c.id.reset();
    c.nick = jf::textFormOf(j, "nick").value_or(QString());
    c.content = jf::textFormOf(j, "content").value_or(QString());
    c.avatar = jf::textFormOf(j, "avatar");
    c.referUid = jf::lenientInt(jf::member(j, "refer_uid"));
    c.referNick = jf::textFormOf(j, "refer_nick");
    c.isVip = jf::lenientInt(jf::member(j, "is_vip"));
    // An empty array still sets vipTypes, to an empty list. A missing key or a value of another
    // kind leaves it absent.
    if (const ordered_json* v = jf::member(j, "vip_types"); v && v->is_array()) {
        QStringList tags;
        // Each element yields one entry, nulls included, so the list keeps the length and
        // positions of the array.
        for (const auto& e : *v)
            tags << (e.is_null() ? QStringLiteral("null") : jf::textForm(e));
        c.vipTypes = tags;
    }
    c.vipLevel = jf::lenientInt(jf::member(j, "vip_level"));
    c.createdAt = jf::lenientInt(jf::member(j, "created_at"));
    QString region;
    if (const ordered_json* loc = jf::member(j, "ip_location"); loc && loc->is_object())
        region = jf::textFormOf(*loc, "province").value_or(QString()).trimmed();
    // Trimming comes before this test, so a province of blanks also gives way: province "  " with
    // city " Hainan " yields "Hainan".
    if (region.isEmpty())
        region = jf::textFormOf(j, "city").value_or(QString()).trimmed();
    // When both sources are blank, the member stays absent instead of holding an empty text.
    if (!region.isEmpty())
        c.region = region;
    return c;
}

ordered_json PostCommentModel::toJson() const
{
    ordered_json j = ordered_json::object();
    putWhenSet(j, "id", id);
    j["nick"] = nick.toStdString();
    j["content"] = content.toStdString();
    putWhenSet(j, "avatar", avatar);
    putWhenSet(j, "refer_uid", referUid);
    putWhenSet(j, "refer_nick", referNick);
    putWhenSet(j, "is_vip", isVip);
    putWhenSet(j, "vip_types", vipTypes);
    putWhenSet(j, "vip_level", vipLevel);
    putWhenSet(j, "created_at", createdAt);
    // The region goes out under "city" and no "ip_location" is written. Reading the result back
    // finds no province, takes the city and arrives at the same region.
    if (region)
        j["city"] = region->toStdString();
    return j;
}

// A FieldError from a channel, in this post or in a nested base, leaves through this method, so no
// partial post is returned.
PostModel PostModel::fromJson(const ordered_json& j)
{
    PostModel p;
    p.id = jf::textFormOf(j, "id");
    p.cover = jf::textFormOf(j, "cover");
    p.title = jf::textFormOf(j, "title");
    p.content = jf::textFormOf(j, "content");
    p.data = jf::textListOf(j, "data");
    p.images = jf::textListOf(j, "images");
    p.media = jf::textFormOf(j, "media");
    p.uid = jf::textFormOf(j, "uid");
    p.nick = jf::textFormOf(j, "nick");
    p.avatar = jf::textFormOf(j, "avatar");
    p.type = jf::intOrIntText(j, "type");
    p.referId = jf::textFormOf(j, "refer_id");
    p.baseId = jf::intOrIntText(j, "base_id");
    p.device = jf::textFormOf(j, "device");
    p.status = jf::intOrIntText(j, "status");
    p.ip = jf::textFormOf(j, "ip");
    p.isFriend = jf::intOrIntText(j, "is_friend");
    p.msg = jf::textFormOf(j, "msg");
    p.updateAt = jf::textFormOf(j, "update_at");
    p.top = jf::intOrIntText(j, "top");
    p.permission = jf::intOrIntText(j, "permission");
    p.category = jf::intOrIntText(j, "category");
    p.wordsNum = jf::intOrIntText(j, "words_num");
    p.good = jf::intOrIntText(j, "good");
    p.readNum = jf::intOrIntText(j, "read_num");
    p.city = jf::textFormOf(j, "city");
    p.official = jf::intOrIntText(j, "official");
    p.isVip = jf::intOrIntText(j, "is_vip");
    p.isElite = jf::intOrIntText(j, "is_elite");
    p.vipTypes = jf::textListOf(j, "vip_types");
    p.vipLevel = jf::intOrIntText(j, "vip_level");
    p.notifyStatus = jf::intOrIntText(j, "notify_status");
    p.notifyLevel = jf::intOrIntText(j, "notify_level");
    p.createdAt = jf::intOrIntText(j, "created_at");
    p.followed = jf::intOrIntText(j, "followed");
    p.shareUrl = jf::textFormOf(j, "shareUrl");
    p.counter = jf::recordOf<CounterModel>(j, "counter");
    p.collected = jf::intOrIntText(j, "collected");
    p.liked = jf::intOrIntText(j, "liked");
    // This list and the three after it stay optional, so a post without the key can be told from
    // one with an empty list.
    p.comments = jf::recordsOf<PostCommentModel>(j, "comments");
    p.medals = jf::recordsOf<MedalModel>(j, "medals");
    p.channels = jf::recordsOf<ChannelModel>(j, "channels");
    p.symbols = jf::recordsOf<SymbolBean>(j, "symbols");
    // Tags are kept as raw JSON of whatever shape. Without the null test, an explicit null would
    // count as set and toJson would write it out.
    if (const ordered_json* t = jf::member(j, "tags"); t && !t->is_null())
        p.tags = *t;
    p.ipLocation = jf::recordOf<IpLocationBean>(j, "ip_location");
    if (const ordered_json* v = jf::member(j, "votes"))
        p.votes = VoteModel::fromDynamic(*v);
    // The recursion goes one level deeper for each nested "base" object and ends at a post without
    // one. The pointee is const, so copies can share it and none can change it for the others.
    if (const ordered_json* b = jf::member(j, "base"); b && b->is_object())
        p.base = std::make_shared<const PostModel>(fromJson(*b));
    return p;
}

ordered_json PostModel::toJson() const
{
    ordered_json j = ordered_json::object();
    putWhenSet(j, "id", id);
    putWhenSet(j, "cover", cover);
    putWhenSet(j, "title", title);
    putWhenSet(j, "content", content);
    putWhenSet(j, "data", data);
    putWhenSet(j, "images", images);
    putWhenSet(j, "media", media);
    putWhenSet(j, "uid", uid);
    putWhenSet(j, "nick", nick);
    putWhenSet(j, "avatar", avatar);
    putWhenSet(j, "type", type);
    putWhenSet(j, "refer_id", referId);
    putWhenSet(j, "base_id", baseId);
    putWhenSet(j, "device", device);
    putWhenSet(j, "status", status);
    putWhenSet(j, "ip", ip);
    putWhenSet(j, "is_friend", isFriend);
    putWhenSet(j, "msg", msg);
    putWhenSet(j, "update_at", updateAt);
    putWhenSet(j, "top", top);
    putWhenSet(j, "permission", permission);
    putWhenSet(j, "category", category);
    putWhenSet(j, "words_num", wordsNum);
    putWhenSet(j, "good", good);
    putWhenSet(j, "read_num", readNum);
    putWhenSet(j, "city", city);
    putWhenSet(j, "official", official);
    putWhenSet(j, "is_vip", isVip);
    putWhenSet(j, "is_elite", isElite);
    putWhenSet(j, "vip_types", vipTypes);
    putWhenSet(j, "vip_level", vipLevel);
    putWhenSet(j, "notify_status", notifyStatus);
    putWhenSet(j, "notify_level", notifyLevel);
    putWhenSet(j, "created_at", createdAt);
    putWhenSet(j, "followed", followed);
    putWhenSet(j, "shareUrl", shareUrl);
    putWhenSet(j, "counter", counter);
    putWhenSet(j, "collected", collected);
    putWhenSet(j, "liked", liked);
    putWhenSet(j, "comments", comments);
    putWhenSet(j, "medals", medals);
    putWhenSet(j, "channels", channels);
    putWhenSet(j, "symbols", symbols);
    if (tags)
        j["tags"] = *tags;
    putWhenSet(j, "ip_location", ipLocation);
    putWhenSet(j, "votes", votes);
    // A null pointer means no base. Otherwise the whole nested post is written, down through its
    // own base.
    if (base)
        j["base"] = base->toJson();
    return j;
}

// The counter is replaced whole, not merged, so the caller passes one that holds every count to be
// kept, such as the result of CounterModel::copyWith.
PostModel PostModel::copyWith(const CounterModel& newCounter, OptInt newLiked) const
{
    PostModel p = *this;
    p.counter = newCounter;
    // A passed 0 is a value too: it is stored and makes isLiked false. Only nullopt keeps the old
    // state.
    if (newLiked)
        p.liked = newLiked;
    return p;
}

QString PostApiException::toString() const
{
    // Both values go in through one arg call, so a "%1" inside the message stays as it is. Code
    // 401 with message "x" reads "PostApiException(code: 401, message: x)".
    return QStringLiteral("PostApiException(code: %1, message: %2)")
        .arg(code ? QString::number(*code) : QStringLiteral("null"), message);
}

} // namespace app::detail
