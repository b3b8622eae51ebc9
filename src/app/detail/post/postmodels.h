#pragma once

#include "corekit/json.h"
#include "corekit/jsonfields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

// The community posts of a symbol as the community service sends them. Every record is an
// immutable value built by its fromJson; a missing or mistyped key is an absent field, except
// the channel's numbers, whose failure fails the whole post.
namespace app::detail {

using OptText = std::optional<QString>;
using OptInt = std::optional<qint64>;

struct CounterModel {
    OptInt id, referCount, referedCount, commentCount, likeCount, collectCount;

    static CounterModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] CounterModel copyWith(OptInt commentCount = std::nullopt, OptInt likeCount = std::nullopt) const;
};

struct VoteOptionModel {
    OptInt id, voteId;
    OptText name;
    OptInt num;
    OptText createdAt;
    OptInt isVote;

    static VoteOptionModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct VoteModel {
    OptInt id, type;
    OptText title, uid;
    OptInt startTime, endTime, isMultiSelect, createdAt;
    QList<VoteOptionModel> options; // never absent: a value that is not a list is empty
    OptInt isVote;

    static VoteModel fromJson(const ordered_json& j);
    // The vote of a post: only an object is one.
    static std::optional<VoteModel> fromDynamic(const ordered_json& v);
    [[nodiscard]] ordered_json toJson() const;
};

struct IpLocationBean {
    OptText province, country;
    static IpLocationBean fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct SymbolBean {
    OptInt id;
    OptText feedId, symbol, cName;
    static SymbolBean fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct ChannelModel {
    qint64 id = 0;
    QString name;
    qint64 feedId = 0;
    // Throws corekit::jsonfield::FieldError when "id" or "feed_id" is not a number, or "name" not a text:
    // the page it came in fails.
    static ChannelModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct MedalModel {
    OptInt value;
    OptText code, uid;
    static MedalModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct PostCommentModel {
    OptText id; // an empty id is absent
    QString nick;
    QString content;
    OptText avatar;
    OptInt referUid;
    OptText referNick;
    OptInt isVip;
    std::optional<QStringList> vipTypes; // a null element reads "null"
    OptInt vipLevel;
    OptInt createdAt;
    OptText region; // the trimmed province, else the trimmed city

    static PostCommentModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

struct PostModel {
    OptText id, cover, title, content;
    std::optional<QStringList> data, images;
    OptText media, uid, nick, avatar;
    OptInt type;
    OptText referId;
    OptInt baseId;
    OptText device;
    OptInt status;
    OptText ip;
    OptInt isFriend;
    OptText msg, updateAt;
    OptInt top, permission, category, wordsNum, good, readNum;
    OptText city;
    OptInt official, isVip, isElite;
    std::optional<QStringList> vipTypes;
    OptInt vipLevel, notifyStatus, notifyLevel, createdAt, followed;
    OptText shareUrl;
    std::optional<CounterModel> counter;
    OptInt collected, liked;
    std::optional<QList<PostCommentModel>> comments;
    std::optional<QList<MedalModel>> medals;
    std::optional<QList<ChannelModel>> channels;
    std::optional<QList<SymbolBean>> symbols;
    std::optional<ordered_json> tags;
    std::optional<IpLocationBean> ipLocation;
    std::optional<VoteModel> votes;
    std::shared_ptr<const PostModel> base; // shared by the copies

    // Throws corekit::jsonfield::FieldError for a channel it cannot read.
    static PostModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] PostModel copyWith(const CounterModel& counter, OptInt liked = std::nullopt) const;

    [[nodiscard]] QString idText() const { return id.value_or(QString()); }
    [[nodiscard]] bool isLiked() const { return liked.value_or(0) == 1; }
    [[nodiscard]] qint64 likeCount() const { return counter ? counter->likeCount.value_or(0) : 0; }
    [[nodiscard]] qint64 commentCount() const { return counter ? counter->commentCount.value_or(0) : 0; }
};

// The refusal of a community request.
struct PostApiException {
    OptInt code;
    QString message;
    // "PostApiException(code: <n|null>, message: <m>)"
    [[nodiscard]] QString toString() const;
};

// How a community request failed: the service's refusal, or the HTTP client's own error.
struct PostError {
    std::optional<PostApiException> api;
    QString clientText;

    static PostError of(OptInt code, const QString& message) { return {PostApiException{code, message}, {}}; }
    [[nodiscard]] QString toString() const { return api ? api->toString() : clientText; }
    // A refusal's own message, else the text form.
    [[nodiscard]] QString message() const { return api ? api->message : clientText; }
};

} // namespace app::detail
