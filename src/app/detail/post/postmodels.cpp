#include "app/detail/post/postmodels.h"

#include "corekit/jsonfields.h"

#include <cmath>

namespace app::detail {

namespace jf = corekit::jsonfield;

namespace postconv {

namespace {
OptInt truncated(double d)
{
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
        return std::nullopt;
    return qint64(std::trunc(d));
}
} // namespace

OptText text(const ordered_json& obj, const char* key)
{
    return jf::textFormOf(obj, key);
}

OptInt numberOnly(const ordered_json& obj, const char* key)
{
    const ordered_json* v = jf::member(obj, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max())
                   ? std::nullopt
                   : OptInt(v->get<qint64>());
    if (v->is_number_float())
        return truncated(v->get<double>());
    return std::nullopt;
}

OptInt integer(const ordered_json& obj, const char* key)
{
    const ordered_json* v = jf::member(obj, key);
    if (v && v->is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v->get<std::string>()).toLongLong(&ok, 10);
        return ok ? OptInt(n) : std::nullopt;
    }
    return numberOnly(obj, key);
}

std::optional<QStringList> textList(const ordered_json& obj, const char* key)
{
    const ordered_json* v = jf::member(obj, key);
    if (!v || !v->is_array())
        return std::nullopt;
    QStringList out;
    for (const auto& e : *v)
        if (!e.is_null())
            out << jf::textForm(e);
    return out;
}

} // namespace postconv

namespace {

using namespace postconv;

template <typename T>
std::optional<QList<T>> recordList(const ordered_json& obj, const char* key)
{
    const ordered_json* v = jf::member(obj, key);
    if (!v || !v->is_array())
        return std::nullopt;
    QList<T> out;
    for (const auto& e : *v)
        if (e.is_object())
            out << T::fromJson(e);
    return out;
}

template <typename T>
std::optional<T> object(const ordered_json& obj, const char* key)
{
    const ordered_json* v = jf::member(obj, key);
    if (!v || !v->is_object())
        return std::nullopt;
    return T::fromJson(*v);
}

void put(ordered_json& j, const char* key, const OptText& v)
{
    if (v)
        j[key] = v->toStdString();
}
void put(ordered_json& j, const char* key, const OptInt& v)
{
    if (v)
        j[key] = *v;
}
void put(ordered_json& j, const char* key, const std::optional<QStringList>& v)
{
    if (!v)
        return;
    ordered_json a = ordered_json::array();
    for (const QString& s : *v)
        a.push_back(s.toStdString());
    j[key] = std::move(a);
}
template <typename T>
void putList(ordered_json& j, const char* key, const std::optional<QList<T>>& v)
{
    if (!v)
        return;
    ordered_json a = ordered_json::array();
    for (const T& e : *v)
        a.push_back(e.toJson());
    j[key] = std::move(a);
}

QString trimmedText(const ordered_json& obj, const char* key)
{
    return text(obj, key).value_or(QString()).trimmed();
}

} // namespace

CounterModel CounterModel::fromJson(const ordered_json& j)
{
    return {integer(j, "id"), integer(j, "refer_count"), integer(j, "refered_count"), integer(j, "comment_count"),
            integer(j, "like_count"), integer(j, "collect_count")};
}

ordered_json CounterModel::toJson() const
{
    ordered_json j = ordered_json::object();
    put(j, "id", id);
    put(j, "refer_count", referCount);
    put(j, "refered_count", referedCount);
    put(j, "comment_count", commentCount);
    put(j, "like_count", likeCount);
    put(j, "collect_count", collectCount);
    return j;
}

CounterModel CounterModel::copyWith(OptInt comments, OptInt likes) const
{
    CounterModel c = *this;
    if (comments)
        c.commentCount = comments;
    if (likes)
        c.likeCount = likes;
    return c;
}

VoteOptionModel VoteOptionModel::fromJson(const ordered_json& j)
{
    return {integer(j, "id"), integer(j, "vote_id"), text(j, "name"), integer(j, "num"), text(j, "created_at"),
            integer(j, "isVote")};
}

ordered_json VoteOptionModel::toJson() const
{
    ordered_json j = ordered_json::object();
    put(j, "id", id);
    put(j, "vote_id", voteId);
    put(j, "name", name);
    put(j, "num", num);
    put(j, "created_at", createdAt);
    put(j, "isVote", isVote);
    return j;
}

VoteModel VoteModel::fromJson(const ordered_json& j)
{
    VoteModel v;
    v.id = integer(j, "id");
    v.type = integer(j, "type");
    v.title = text(j, "title");
    v.uid = text(j, "uid");
    v.startTime = integer(j, "startTime");
    v.endTime = integer(j, "endTime");
    v.isMultiSelect = integer(j, "isMultiSelect");
    v.createdAt = integer(j, "created_at");
    v.options = recordList<VoteOptionModel>(j, "options").value_or(QList<VoteOptionModel>());
    v.isVote = integer(j, "isVote");
    return v;
}

std::optional<VoteModel> VoteModel::fromDynamic(const ordered_json& v)
{
    if (!v.is_object())
        return std::nullopt;
    return fromJson(v);
}

ordered_json VoteModel::toJson() const
{
    ordered_json j = ordered_json::object();
    put(j, "id", id);
    put(j, "type", type);
    put(j, "title", title);
    put(j, "uid", uid);
    put(j, "startTime", startTime);
    put(j, "endTime", endTime);
    put(j, "isMultiSelect", isMultiSelect);
    put(j, "created_at", createdAt);
    putList(j, "options", std::optional<QList<VoteOptionModel>>(options));
    put(j, "isVote", isVote);
    return j;
}

IpLocationBean IpLocationBean::fromJson(const ordered_json& j)
{
    return {text(j, "province"), text(j, "country")};
}

ordered_json IpLocationBean::toJson() const
{
    ordered_json j = ordered_json::object();
    put(j, "province", province);
    put(j, "country", country);
    return j;
}

SymbolBean SymbolBean::fromJson(const ordered_json& j)
{
    return {integer(j, "id"), text(j, "feed_id"), text(j, "symbol"), text(j, "c_name")};
}

ordered_json SymbolBean::toJson() const
{
    ordered_json j = ordered_json::object();
    put(j, "id", id);
    put(j, "feed_id", feedId);
    put(j, "symbol", symbol);
    put(j, "c_name", cName);
    return j;
}

ChannelModel ChannelModel::fromJson(const ordered_json& j)
{
    auto requiredNumber = [&](const char* key) {
        const ordered_json* v = jf::member(j, key);
        if (!v || !v->is_number())
            throw PostDecodeError(std::string("channel \"") + key + "\" is not a number");
        const OptInt n = numberOnly(j, key);
        if (!n)
            throw PostDecodeError(std::string("channel \"") + key + "\" is out of range");
        return *n;
    };
    ChannelModel c;
    c.id = requiredNumber("id");
    const ordered_json* name = jf::member(j, "name");
    if (name && !name->is_null() && !name->is_string())
        throw PostDecodeError("channel \"name\" is not a text");
    c.name = name && name->is_string() ? QString::fromStdString(name->get<std::string>()) : QString();
    c.feedId = requiredNumber("feed_id");
    return c;
}

ordered_json ChannelModel::toJson() const
{
    return {{"id", id}, {"name", name.toStdString()}, {"feed_id", feedId}};
}

MedalModel MedalModel::fromJson(const ordered_json& j)
{
    return {integer(j, "value"), text(j, "code"), text(j, "uid")};
}

ordered_json MedalModel::toJson() const
{
    ordered_json j = ordered_json::object();
    put(j, "value", value);
    put(j, "code", code);
    put(j, "uid", uid);
    return j;
}

PostCommentModel PostCommentModel::fromJson(const ordered_json& j)
{
    PostCommentModel c;
    c.id = text(j, "id");
    if (c.id && c.id->isEmpty())
        c.id.reset();
    c.nick = text(j, "nick").value_or(QString());
    c.content = text(j, "content").value_or(QString());
    c.avatar = text(j, "avatar");
    c.referUid = numberOnly(j, "refer_uid");
    c.referNick = text(j, "refer_nick");
    c.isVip = numberOnly(j, "is_vip");
    if (const ordered_json* v = jf::member(j, "vip_types"); v && v->is_array()) {
        QStringList tags;
        for (const auto& e : *v)
            tags << (e.is_null() ? QStringLiteral("null") : jf::textForm(e));
        c.vipTypes = tags;
    }
    c.vipLevel = numberOnly(j, "vip_level");
    c.createdAt = numberOnly(j, "created_at");
    QString region;
    if (const ordered_json* loc = jf::member(j, "ip_location"); loc && loc->is_object())
        region = trimmedText(*loc, "province");
    if (region.isEmpty())
        region = trimmedText(j, "city");
    if (!region.isEmpty())
        c.region = region;
    return c;
}

ordered_json PostCommentModel::toJson() const
{
    ordered_json j = ordered_json::object();
    put(j, "id", id);
    j["nick"] = nick.toStdString();
    j["content"] = content.toStdString();
    put(j, "avatar", avatar);
    put(j, "refer_uid", referUid);
    put(j, "refer_nick", referNick);
    put(j, "is_vip", isVip);
    put(j, "vip_types", vipTypes);
    put(j, "vip_level", vipLevel);
    put(j, "created_at", createdAt);
    if (region)
        j["city"] = region->toStdString();
    return j;
}

PostModel PostModel::fromJson(const ordered_json& j)
{
    PostModel p;
    p.id = text(j, "id");
    p.cover = text(j, "cover");
    p.title = text(j, "title");
    p.content = text(j, "content");
    p.data = textList(j, "data");
    p.images = textList(j, "images");
    p.media = text(j, "media");
    p.uid = text(j, "uid");
    p.nick = text(j, "nick");
    p.avatar = text(j, "avatar");
    p.type = integer(j, "type");
    p.referId = text(j, "refer_id");
    p.baseId = integer(j, "base_id");
    p.device = text(j, "device");
    p.status = integer(j, "status");
    p.ip = text(j, "ip");
    p.isFriend = integer(j, "is_friend");
    p.msg = text(j, "msg");
    p.updateAt = text(j, "update_at");
    p.top = integer(j, "top");
    p.permission = integer(j, "permission");
    p.category = integer(j, "category");
    p.wordsNum = integer(j, "words_num");
    p.good = integer(j, "good");
    p.readNum = integer(j, "read_num");
    p.city = text(j, "city");
    p.official = integer(j, "official");
    p.isVip = integer(j, "is_vip");
    p.isElite = integer(j, "is_elite");
    p.vipTypes = textList(j, "vip_types");
    p.vipLevel = integer(j, "vip_level");
    p.notifyStatus = integer(j, "notify_status");
    p.notifyLevel = integer(j, "notify_level");
    p.createdAt = integer(j, "created_at");
    p.followed = integer(j, "followed");
    p.shareUrl = text(j, "shareUrl");
    p.counter = object<CounterModel>(j, "counter");
    p.collected = integer(j, "collected");
    p.liked = integer(j, "liked");
    p.comments = recordList<PostCommentModel>(j, "comments");
    p.medals = recordList<MedalModel>(j, "medals");
    p.channels = recordList<ChannelModel>(j, "channels");
    p.symbols = recordList<SymbolBean>(j, "symbols");
    if (const ordered_json* t = jf::member(j, "tags"); t && !t->is_null())
        p.tags = *t;
    p.ipLocation = object<IpLocationBean>(j, "ip_location");
    if (const ordered_json* v = jf::member(j, "votes"))
        p.votes = VoteModel::fromDynamic(*v);
    if (const ordered_json* b = jf::member(j, "base"); b && b->is_object())
        p.base = std::make_shared<const PostModel>(fromJson(*b));
    return p;
}

ordered_json PostModel::toJson() const
{
    ordered_json j = ordered_json::object();
    put(j, "id", id);
    put(j, "cover", cover);
    put(j, "title", title);
    put(j, "content", content);
    put(j, "data", data);
    put(j, "images", images);
    put(j, "media", media);
    put(j, "uid", uid);
    put(j, "nick", nick);
    put(j, "avatar", avatar);
    put(j, "type", type);
    put(j, "refer_id", referId);
    put(j, "base_id", baseId);
    put(j, "device", device);
    put(j, "status", status);
    put(j, "ip", ip);
    put(j, "is_friend", isFriend);
    put(j, "msg", msg);
    put(j, "update_at", updateAt);
    put(j, "top", top);
    put(j, "permission", permission);
    put(j, "category", category);
    put(j, "words_num", wordsNum);
    put(j, "good", good);
    put(j, "read_num", readNum);
    put(j, "city", city);
    put(j, "official", official);
    put(j, "is_vip", isVip);
    put(j, "is_elite", isElite);
    put(j, "vip_types", vipTypes);
    put(j, "vip_level", vipLevel);
    put(j, "notify_status", notifyStatus);
    put(j, "notify_level", notifyLevel);
    put(j, "created_at", createdAt);
    put(j, "followed", followed);
    put(j, "shareUrl", shareUrl);
    if (counter)
        j["counter"] = counter->toJson();
    put(j, "collected", collected);
    put(j, "liked", liked);
    putList(j, "comments", comments);
    putList(j, "medals", medals);
    putList(j, "channels", channels);
    putList(j, "symbols", symbols);
    if (tags)
        j["tags"] = *tags;
    if (ipLocation)
        j["ip_location"] = ipLocation->toJson();
    if (votes)
        j["votes"] = votes->toJson();
    if (base)
        j["base"] = base->toJson();
    return j;
}

PostModel PostModel::copyWith(const CounterModel& newCounter, OptInt newLiked) const
{
    PostModel p = *this;
    p.counter = newCounter;
    if (newLiked)
        p.liked = newLiked;
    return p;
}

PostStatus PostStatus::fromJson(const ordered_json& j)
{
    return {integer(j, "status"), integer(j, "status_code"), text(j, "message")};
}

QString PostApiException::toString() const
{
    return QStringLiteral("PostApiException(code: %1, message: %2)")
        .arg(code ? QString::number(*code) : QStringLiteral("null"), message);
}

} // namespace app::detail
