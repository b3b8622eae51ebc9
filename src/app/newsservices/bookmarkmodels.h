#pragma once

#include "corekit/json.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

namespace app {

struct NewsModel;
using NewsModelPtr = std::shared_ptr<NewsModel>;

enum class BookmarkItemType { flash, interp, intp, calendar, unknown };
struct BookmarkItemTypeX {
    [[nodiscard]] static BookmarkItemType fromRaw(const QString& raw);
};

// One folder; id 0 is "all bookmarks".
struct BookmarkFolderModel {
    qint64 id = 0;
    QString name;
    qint64 sortOrder = 0;

    [[nodiscard]] static BookmarkFolderModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    bool operator==(const BookmarkFolderModel&) const = default;
};

struct FlashBookmarkRemark {
    QString content, symbol, title, type, link;
    qint64 id = 0;
    bool lock = false;

    [[nodiscard]] static FlashBookmarkRemark fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] QString normalizedLink() const;
};

struct FlashBookmarkContent {
    QString title, content, pic, source, sourceLink, vipTitle, vipDesc;
    bool lock = false;
    qint64 vipLevel = 0;

    [[nodiscard]] static FlashBookmarkContent fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};

// The bookmarked news item as the service stored it.
struct FlashBookmarkPayload {
    QList<qint64> channel;
    FlashBookmarkContent data;
    QString id;
    qint64 important = 0;
    QString time;
    qint64 type = 0; // 0 flash, 1 calendar value
    QList<FlashBookmarkRemark> remark;
    ordered_json tags = ordered_json::array();
    QString hot;
    ordered_json raw = ordered_json::object(); // what it was read from

    [[nodiscard]] static FlashBookmarkPayload fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    // A calendar value as a news item (no id), or none.
    [[nodiscard]] NewsModelPtr toCalendarNewsModel(const QString& fallbackTime, const QString& hot) const;
    [[nodiscard]] QList<FlashBookmarkRemark> remarksWithValidLinks() const;
    [[nodiscard]] QList<FlashBookmarkRemark> remarksForFooter() const;
};

struct InterpBookmarkPayload {
    qint64 id = 0;
    QString interpretation, itemId, itemType;

    [[nodiscard]] static InterpBookmarkPayload fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
};
// The same shape under the other item type.
struct IntpBookmarkPayload : InterpBookmarkPayload {
    [[nodiscard]] static IntpBookmarkPayload fromJson(const ordered_json& j) { return {InterpBookmarkPayload::fromJson(j)}; }
};

struct CalendarBookmarkPayload {
    ordered_json raw = ordered_json::object();
    [[nodiscard]] ordered_json toJson() const { return raw; }
    [[nodiscard]] NewsModelPtr toCalendarNewsModel(const QString& fallbackTime, const QString& hot,
                                                   const QString& itemId) const;
};
struct UnknownBookmarkPayload {
    ordered_json raw = ordered_json::object();
    [[nodiscard]] ordered_json toJson() const { return raw; }
};

using BookmarkItemPayload = std::variant<FlashBookmarkPayload, InterpBookmarkPayload, IntpBookmarkPayload,
                                         CalendarBookmarkPayload, UnknownBookmarkPayload>;
// The kind by the exact item type (no trimming or case folding).
[[nodiscard]] BookmarkItemPayload bookmarkPayloadFromJson(const QString& itemType, const ordered_json& data);
[[nodiscard]] ordered_json bookmarkPayloadToJson(const BookmarkItemPayload& p);

// One bookmark.
struct BookmarkListItemModel {
    QString id;
    qint64 uid = 0;
    QString itemId, itemType;
    qint64 folderId = 0;
    QString activeTime, offset, hot;
    std::shared_ptr<const BookmarkItemPayload> payload = std::make_shared<const BookmarkItemPayload>(UnknownBookmarkPayload{});

    [[nodiscard]] static BookmarkListItemModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    [[nodiscard]] BookmarkItemType type() const { return BookmarkItemTypeX::fromRaw(itemType); }
    [[nodiscard]] bool isFlash() const { return itemType == QLatin1String("flash"); }
    [[nodiscard]] BookmarkListItemModel copyWith(const QString& newHot) const;
    [[nodiscard]] const FlashBookmarkPayload* flash() const { return std::get_if<FlashBookmarkPayload>(payload.get()); }
};

// A list reply's data {list: [...]}: entries that are not objects are skipped, data that is
// not an object is an empty list, and one entry that does not decode fails the whole list.
struct BookmarkFolderListData {
    QList<BookmarkFolderModel> list;
    [[nodiscard]] static BookmarkFolderListData fromJson(const ordered_json& data);
};
struct BookmarkListData {
    QList<BookmarkListItemModel> list;
    [[nodiscard]] static BookmarkListData fromJson(const ordered_json& data);
};

[[nodiscard]] QString _bookmarkNormalizeTimeString(const QString& text);
[[nodiscard]] QString _normalizeBookmarkRemarkLink(const QString& link);

} // namespace app
