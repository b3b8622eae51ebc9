/*
 * Turns bookmark JSON into value types and back, with absent fields falling to defaults such as an
 * empty string or 0. A list reply goes through listOf to BookmarkListItemModel::fromJson, which
 * lets the item type choose the payload struct and keeps the result behind a shared const pointer.
 * Calendar payloads become news items by assembling a small JSON object and handing it to
 * NewsModel::fromJson, so they depend on the raw JSON kept when the payload was read. The two
 * string helpers at the end tidy times for that conversion and links for the remarks.
 */
#include "app/newsservices/bookmarkmodels.h"

#include "app/news/newsmodel.h"
#include "corekit/jsonfields.h"

#include <QRegularExpression>

namespace app {

namespace jf = corekit::jsonfield;

namespace {

// JSON strings are UTF-8, which is what toStdString produces.
std::string std8(const QString& s) { return s.toStdString(); }

// A decode that throws becomes a null pointer here, so callers test the result instead of
// catching. The hot text is set afterwards because the JSON built by the callers does not carry
// it.
NewsModelPtr newsFrom(const ordered_json& j, const QString& hot)
{
    try {
        auto m = std::make_shared<NewsModel>(NewsModel::fromJson(j));
        m->hot = hot;
        return m;
    } catch (const std::exception&) {
        return nullptr;
    }
}
} // namespace

// Tolerant of case and outer spaces: " Flash " gives flash. bookmarkPayloadFromJson compares
// exactly, so such an item reports type flash while holding an unknown payload; ask flash() before
// using flash fields.
BookmarkItemType BookmarkItemTypeX::fromRaw(const QString& raw)
{
    const QString t = raw.trimmed().toLower();
    if (t == QLatin1String("flash"))
        return BookmarkItemType::flash;
    if (t == QLatin1String("interp"))
        return BookmarkItemType::interp;
    if (t == QLatin1String("intp"))
        return BookmarkItemType::intp;
    if (t == QLatin1String("calendar"))
        return BookmarkItemType::calendar;
    return BookmarkItemType::unknown;
}

BookmarkFolderModel BookmarkFolderModel::fromJson(const ordered_json& j)
{
    // Filled by position, so the values must follow the member order of the struct. A folder
    // without an id gets 0, the id that stands for all bookmarks.
    return {jf::truncatedInt(j, "id").value_or(0), jf::textFormOf(j, "name").value_or(QString()), jf::truncatedInt(j, "sort_order").value_or(0)};
}

ordered_json BookmarkFolderModel::toJson() const { return {{"id", id}, {"name", std8(name)}, {"sort_order", sortOrder}}; }

FlashBookmarkRemark FlashBookmarkRemark::fromJson(const ordered_json& j)
{
    FlashBookmarkRemark r;
    r.content = jf::textFormOf(j, "content").value_or(QString());
    r.symbol = jf::textFormOf(j, "symbol").value_or(QString());
    r.title = jf::textFormOf(j, "title").value_or(QString());
    r.type = jf::textFormOf(j, "type").value_or(QString());
    r.link = jf::textFormOf(j, "link").value_or(QString());
    r.id = jf::truncatedInt(j, "id").value_or(0);
    r.lock = jf::Lenient(j, "FlashBookmarkRemark").boolean("lock").value_or(false);
    return r;
}

// The lock and the link are written only when set. The reader gives false and an empty string for
// absent ones, so leaving them out loses nothing.
ordered_json FlashBookmarkRemark::toJson() const
{
    ordered_json j{{"content", std8(content)}, {"id", id}, {"symbol", std8(symbol)}, {"title", std8(title)}, {"type", std8(type)}};
    if (lock)
        j["lock"] = true;
    if (!link.isEmpty())
        j["link"] = std8(link);
    return j;
}

QString FlashBookmarkRemark::normalizedLink() const { return _normalizeBookmarkRemarkLink(link); }

FlashBookmarkContent FlashBookmarkContent::fromJson(const ordered_json& j)
{
    FlashBookmarkContent c;
    c.title = jf::textFormOf(j, "title").value_or(QString());
    c.content = jf::textFormOf(j, "content").value_or(QString());
    c.pic = jf::textFormOf(j, "pic").value_or(QString());
    c.source = jf::textFormOf(j, "source").value_or(QString());
    c.sourceLink = jf::textFormOf(j, "source_link").value_or(QString());
    c.vipTitle = jf::textFormOf(j, "vip_title").value_or(QString());
    c.vipDesc = jf::textFormOf(j, "vip_desc").value_or(QString());
    c.lock = jf::Lenient(j, "FlashBookmarkContent").boolean("lock").value_or(false);
    c.vipLevel = jf::truncatedInt(j, "vip_level").value_or(0);
    // A blank title is taken from a bracketed head of the content: "【A】 B" becomes title "A" and
    // content "B". A title that is already there leaves the content alone, and empty brackets do
    // not match because the pattern wants at least one character inside.
    if (c.title.trimmed().isEmpty() && !c.content.isEmpty()) {
        static const QRegularExpression head(QStringLiteral("^【([^】]+)】"));
        // Trimmed on a copy, so content without such a head keeps its leading spaces.
        QString body = c.content;
        body.remove(QRegularExpression(QStringLiteral("^\\s+")));
        if (const auto m = head.match(body); m.hasMatch()) {
            c.title = m.captured(1).trimmed();
            c.content = body.mid(m.capturedLength()).remove(QRegularExpression(QStringLiteral("^\\s+")));
        }
    }
    return c;
}

ordered_json FlashBookmarkContent::toJson() const
{
    ordered_json j{{"content", std8(content)}, {"pic", std8(pic)}, {"source", std8(source)},
                   {"source_link", std8(sourceLink)}, {"title", std8(title)}};
    if (!vipTitle.isEmpty())
        j["vip_title"] = std8(vipTitle);
    if (!vipDesc.isEmpty())
        j["vip_desc"] = std8(vipDesc);
    if (lock)
        j["lock"] = true;
    j["vip_level"] = vipLevel;
    return j;
}

FlashBookmarkPayload FlashBookmarkPayload::fromJson(const ordered_json& j)
{
    FlashBookmarkPayload p;
    // Entries that are not numbers are dropped, and a fractional one is cut towards zero, 3.7 to
    // 3.
    if (const ordered_json* ch = jf::member(j, "channel"); ch && ch->is_array())
        for (const ordered_json& e : *ch)
            if (e.is_number())
                p.channel << (e.is_number_float() ? qint64(e.get<double>()) : e.get<qint64>());
    p.data = FlashBookmarkContent::fromJson(jf::objectOrEmpty(j, "data"));
    p.id = jf::textFormOf(j, "id").value_or(QString());
    p.important = jf::truncatedInt(j, "important").value_or(0);
    p.time = jf::textFormOf(j, "time").value_or(QString());
    p.type = jf::truncatedInt(j, "type").value_or(0);
    if (const ordered_json* rs = jf::member(j, "remark"); rs && rs->is_array())
        for (const ordered_json& e : *rs)
            if (e.is_object())
                p.remark << FlashBookmarkRemark::fromJson(e);
    if (const ordered_json* t = jf::member(j, "tags"); t && t->is_array())
        p.tags = *t;
    p.hot = jf::textFormOf(j, "hot").value_or(QString()).trimmed();
    // toCalendarNewsModel reads "data" from here, since FlashBookmarkContent keeps only the fields
    // it knows.
    p.raw = j.is_object() ? j : ordered_json::object();
    return p;
}

// Written from the decoded members, not from raw: fields the structs do not know are lost, and a
// title split off the content is written as a title.
ordered_json FlashBookmarkPayload::toJson() const
{
    ordered_json ch = ordered_json::array();
    for (qint64 c : channel)
        ch.push_back(c);
    ordered_json rs = ordered_json::array();
    for (const auto& r : remark)
        rs.push_back(r.toJson());
    ordered_json j{{"channel", ch}, {"data", data.toJson()}, {"id", std8(id)}, {"important", important},
                   {"remark", rs},  {"tags", tags},         {"time", std8(time)}, {"type", type}};
    if (!hot.isEmpty())
        j["hot"] = std8(hot);
    return j;
}

// Null unless the type is 1 and raw holds an object under "data", so a payload filled in by hand
// without raw never converts. Its own time wins, and the fallback is used only when that is empty.
NewsModelPtr FlashBookmarkPayload::toCalendarNewsModel(const QString& fallbackTime, const QString& hotText) const
{
    const ordered_json* d = jf::member(raw, "data");
    if (type != 1 || !d || !d->is_object())
        return nullptr;
    const QString t = time.isEmpty() ? _bookmarkNormalizeTimeString(fallbackTime) : _bookmarkNormalizeTimeString(time);
    return newsFrom(ordered_json{{"type", 1}, {"time", std8(t)}, {"important", important}, {"data", *d}}, hotText);
}

// A link counts as valid when anything is left after normalizing; its form is not checked. The
// remarks returned still carry the link as received, not the normalized one.
QList<FlashBookmarkRemark> FlashBookmarkPayload::remarksWithValidLinks() const
{
    QList<FlashBookmarkRemark> out;
    for (const auto& r : remark)
        if (!r.normalizedLink().isEmpty())
            out << r;
    return out;
}

// Remarks with links push out the others. Only when there are none, and the content is locked at
// VIP level 1, are remarks with a title given instead; otherwise the result is empty.
QList<FlashBookmarkRemark> FlashBookmarkPayload::remarksForFooter() const
{
    QList<FlashBookmarkRemark> linked = remarksWithValidLinks();
    if (!linked.isEmpty())
        return linked;
    QList<FlashBookmarkRemark> out;
    if (data.vipLevel == 1 && data.lock)
        for (const auto& r : remark)
            if (!r.title.trimmed().isEmpty())
                out << r;
    return out;
}

// Accepts two shapes: a wrapper {type: 1, time, important, data: {...}}, or the calendar data
// itself as the whole object. The wrapper is tried first, and if its data does not decode, the
// whole object is tried as data.
NewsModelPtr CalendarBookmarkPayload::toCalendarNewsModel(const QString& fallbackTime, const QString& hotText,
                                                          const QString& itemId) const
{
    const QString fallback = _bookmarkNormalizeTimeString(fallbackTime);
    const ordered_json* type = jf::member(raw, "type");
    const ordered_json* important = jf::member(raw, "important");
    // A type or importance that is there and no number: nothing to show as calendar.
    if ((type && !type->is_null() && !type->is_number()) || (important && !important->is_null() && !important->is_number()))
        return nullptr;
    const ordered_json* d = jf::member(raw, "data");
    if (type && type->is_number() && type->get<double>() == 1 && d && d->is_object()) {
        const ordered_json* t = jf::member(raw, "time");
        // The fallback serves only when no time member is found; one that is there is used even if
        // it normalizes to an empty string.
        const QString time = t ? _bookmarkNormalizeTimeString(jf::textForm(*t)) : fallback;
        if (auto m = newsFrom(ordered_json{{"id", std8(itemId)}, {"type", 1}, {"time", std8(time)},
                                           {"important", jf::truncatedInt(raw, "important").value_or(0)}, {"data", *d}},
                              hotText))
            return m;
    }
    // The bare shape: importance is 0 and the time comes from the bookmark.
    return newsFrom(ordered_json{{"id", std8(itemId)}, {"type", 1}, {"time", std8(fallback)}, {"important", 0}, {"data", raw}},
                    hotText);
}

InterpBookmarkPayload InterpBookmarkPayload::fromJson(const ordered_json& j)
{
    // Filled by position: the last two are both strings, so swapping them would still compile.
    return {jf::truncatedInt(j, "id").value_or(0), jf::textFormOf(j, "interpretation").value_or(QString()), jf::textFormOf(j, "item_id").value_or(QString()), jf::textFormOf(j, "item_type").value_or(QString())};
}

ordered_json InterpBookmarkPayload::toJson() const
{
    return {{"id", id}, {"interpretation", std8(interpretation)}, {"item_id", std8(itemId)}, {"item_type", std8(itemType)}};
}

BookmarkItemPayload bookmarkPayloadFromJson(const QString& itemType, const ordered_json& data)
{
    // Static so that the reference below can name it without copying; each reader then gets an
    // object whatever came in.
    static const ordered_json empty = ordered_json::object();
    const ordered_json& d = data.is_object() ? data : empty;
    if (itemType == QLatin1String("flash"))
        return FlashBookmarkPayload::fromJson(d);
    if (itemType == QLatin1String("interp"))
        return InterpBookmarkPayload::fromJson(d);
    if (itemType == QLatin1String("intp"))
        return IntpBookmarkPayload::fromJson(d);
    if (itemType == QLatin1String("calendar"))
        return CalendarBookmarkPayload{d};
    return UnknownBookmarkPayload{d};
}

// Works for each kind because every alternative has toJson; a new kind without it does not
// compile.
ordered_json bookmarkPayloadToJson(const BookmarkItemPayload& p)
{
    return std::visit([](const auto& v) { return v.toJson(); }, p);
}

BookmarkListItemModel BookmarkListItemModel::fromJson(const ordered_json& j)
{
    BookmarkListItemModel m;
    m.id = jf::textFormOf(j, "id").value_or(QString());
    m.uid = jf::truncatedInt(j, "uid").value_or(0);
    m.itemId = jf::textFormOf(j, "item_id").value_or(QString());
    m.itemType = jf::textFormOf(j, "item_type").value_or(QString());
    m.folderId = jf::truncatedInt(j, "folder_id").value_or(0);
    m.activeTime = jf::textFormOf(j, "active_time").value_or(QString());
    m.offset = jf::textFormOf(j, "offset").value_or(QString());
    m.hot = jf::textFormOf(j, "hot").value_or(QString()).trimmed();
    // Needs itemType, so it comes after that field is read. Copies of the item share this one
    // immutable payload, and the list area compares the pointer to tell whether an entry changed.
    auto payload = std::make_shared<const BookmarkItemPayload>(bookmarkPayloadFromJson(m.itemType, jf::objectOrEmpty(j, "data")));
    // The item's own hot text wins; the one inside a flash payload only fills a gap.
    if (m.hot.isEmpty())
        if (const auto* f = std::get_if<FlashBookmarkPayload>(payload.get()); f && !f->hot.isEmpty())
            m.hot = f->hot;
    m.payload = std::move(payload);
    return m;
}

ordered_json BookmarkListItemModel::toJson() const
{
    ordered_json j{{"id", std8(id)},           {"uid", uid},       {"item_id", std8(itemId)}, {"item_type", std8(itemType)},
                   {"folder_id", folderId},    {"active_time", std8(activeTime)}, {"offset", std8(offset)}};
    if (!hot.isEmpty())
        j["hot"] = std8(hot);
    j["data"] = bookmarkPayloadToJson(*payload);
    return j;
}

// Replaces the hot text alone, an empty one clearing it. The payload stays shared with the source
// item.
BookmarkListItemModel BookmarkListItemModel::copyWith(const QString& newHot) const
{
    BookmarkListItemModel c = *this;
    c.hot = newHot;
    return c;
}

namespace {
// Order and duplicates are kept as received; BookmarkListArea::syncRows is where repeated keys are
// dropped.
template <typename Item>
QList<Item> listOf(const ordered_json& data)
{
    QList<Item> out;
    if (!data.is_object())
        return out;
    if (const ordered_json* list = jf::member(data, "list"); list && list->is_array())
        for (const ordered_json& e : *list)
            if (e.is_object())
                out << Item::fromJson(e);
    return out;
}
} // namespace

BookmarkFolderListData BookmarkFolderListData::fromJson(const ordered_json& data) { return {listOf<BookmarkFolderModel>(data)}; }
BookmarkListData BookmarkListData::fromJson(const ordered_json& data) { return {listOf<BookmarkListItemModel>(data)}; }

// Removes commas and all spaces, then puts a single space back between date and time: "2024-05-01,
// 08 : 30:00" shrinks to "2024-05-0108:30:00" and returns as "2024-05-01 08:30:00". Text that does
// not fit, such as a date alone, comes back merely trimmed. Digits are counted, not checked for
// range.
QString _bookmarkNormalizeTimeString(const QString& input)
{
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression colon(QStringLiteral("\\s*:\\s*"));
    static const QRegularExpression whole(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(\\d{2}:\\d{2}:\\d{2})$"));
    QString t = trimmed;
    t.remove(QLatin1Char(','));
    t.replace(spaces, QStringLiteral(" "));
    t.replace(colon, QStringLiteral(":"));
    t.remove(QLatin1Char(' '));
    if (const auto m = whole.match(t); m.hasMatch())
        return m.captured(1) + QLatin1Char(' ') + m.captured(2);
    return trimmed;
}

QString _normalizeBookmarkRemarkLink(const QString& link)
{
    QString t = link.trimmed();
    if (t.isEmpty())
        return t;
    static const QRegularExpression scheme(QStringLiteral(":\\s*/\\s*/"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    if (const auto m = scheme.match(t); m.hasMatch())
        t.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("://"));
    t.remove(spaces);
    return t;
}

} // namespace app
