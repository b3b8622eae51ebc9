#pragma once

#include "app/calendar/calendardatemodel.h"
#include "app/news/heapoptional.h"
#include "app/news/remarkmodel.h"
#include "app/news/voicemodels.h"
#include "corekit/json.h"
#include "corekit/jsonflat.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace app {

enum class NewsType {
    eNomalContenType, eImageType, eImageAndContenType, eDataContenType,
    eArticlType, eGroupArticlType, eVpiLock, eVDateHeader,
};
[[nodiscard]] QString newsTypeText(NewsType t);

// Where an item view is shown.
enum class NewsItemType { eNomalNews, eFloatNews, eMarketNews, eBookmarkNews, eMobileRightNews };
[[nodiscard]] QString newsItemTypeText(NewsItemType t);

// Flat calendar fields of a calendar-type item, each as read.
struct CalendarSnapshot {
    std::optional<QString> country, time_period, name, unit;
    ordered_json actual = nullptr; // text or number, as sent
    std::optional<QString> previous, consensus;
    std::optional<qint64> affect, star, data_id;

    [[nodiscard]] ordered_json toJson() const;
    // Numbers become integers; a non-number where one is expected is a format error.
    [[nodiscard]] static CalendarSnapshot fromJson(const ordered_json& j);
};

// One flash news item.
struct NewsModel {
    QString id;
    std::optional<QString> time;
    QDateTime sourceTime;
    qint64 type = 0;
    qint64 important = 0;
    QString content;
    std::optional<QString> articl;
    std::optional<QString> groupArticl;
    QStringList exclusiveEditions;
    QString picUrl;
    QString tag;
    QString title;
    std::optional<QList<RemarkModel>> remarkList;
    qint64 action = 0;
    NewsType newsType = NewsType::eNomalContenType;
    QString advLink;
    QString advImageUrl;
    // The share link without the id, shared by every record read from the feed (the link
    // itself is made only when asked for); empty for a record made by hand.
    QString shareUrlPrefix;
    bool isBold = false;
    double fStrId = 0.0;
    QString vipTitle;
    QString vipDesc;
    bool isVip = false;
    // Calendar items only; kept apart so that a flash record stays small.
    HeapOptional<CalendarDateModel> calendarMol;
    HeapOptional<CalendarSnapshot> calendarSnapshot;
    QString hot;
    std::optional<NewsFlashVoiceModel> flashVoice;
    // Where the item is listed: the item's "channel" and "classify" ids as sent (whole
    // numbers only), and whether its text announces a live stream, which no category lists.
    QList<qint64> channelIds;
    QList<qint64> classifyIds;
    bool liveStream = false;
    // The kinds the item is filed under ("kinds": each entry's "id" and its "cids"), each once,
    // for the plus filter.
    QList<qint64> kindIds;

    // Reads the feed form; a wrong-typed value throws corekit::jsonfield::FormatError for the whole item.
    [[nodiscard]] static NewsModel fromJson(const ordered_json& feed);
    // The same, for a caller that has read the item's text "id" already (non-empty): the
    // record shares that text instead of reading it again.
    [[nodiscard]] static NewsModel fromJson(const ordered_json& feed, const QString& knownId);
    // The same from a value read in place from its text, with the same results and errors.
    [[nodiscard]] static NewsModel fromJson(const corekit::FlatValue& feed, const QString& knownId = {});
    // The sub-window form (no voice data).
    [[nodiscard]] ordered_json toJson() const;
    // Reads the sub-window form back; none on any failure.
    [[nodiscard]] static std::optional<NewsModel> fromJsonForBroadcast(const ordered_json& j);
    // One of an item's texts as plain text, as its row shows it: an item's title or content may
    // be markup (a picture item's content is only an image tag).
    [[nodiscard]] static QString shownText(const QString& text);

    // The web base's flash detail page of the item; empty for a record made by hand.
    [[nodiscard]] QString shareUrl() const { return shareUrlPrefix.isEmpty() ? QString() : shareUrlPrefix + id; }
    [[nodiscard]] QString uiVipTitle() const;
    [[nodiscard]] bool isPlusExclusive() const;
    // Takes where the item is listed and its kinds from the item as sent, for a record read
    // from another form of it (a VIP's detail of a page row).
    void takePlaceFrom(const ordered_json& sent);
};

using NewsModelPtr = std::shared_ptr<NewsModel>;

// The record read straight into its shared block: its many fields are not moved there from
// a temporary. Same results and errors as NewsModel::fromJson.
template <class Feed>
[[nodiscard]] NewsModelPtr makeNewsModel(const Feed& feed, const QString& knownId = {})
{
    struct Reader {
        const Feed& feed;
        const QString& knownId;
        operator NewsModel() const { return NewsModel::fromJson(feed, knownId); } // NOLINT(google-explicit-constructor)
    };
    return std::make_shared<NewsModel>(Reader{feed, knownId});
}

} // namespace app
