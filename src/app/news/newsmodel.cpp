/*
 * Reads feed items into NewsModel records and writes records out again for other windows. One
 * template reader serves both a parsed document and a text read in place, so the two roads give
 * the same record. It runs in a fixed order: placing ids and VIP texts, remarks, then the calendar
 * or flash branch, and last the picture size, id, source and VIP lock, because later steps weigh
 * what earlier ones stored. A broadcast form is first turned back into a feed item, goes through
 * the same reader, and then has its finished values put back over the result. Wrong structure
 * throws FormatError, which only the broadcast road catches itself.
 */
#include "app/news/newsmodel.h"

#include "app/news/modelutiles.h"
#include "app/news/plusfilter.h"
#include "corekit/jsonfields.h"
#include "corekit/console.h"
#include "corekit/jsonflat.h"
#include "corekit/textscan.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace app {

using namespace corekit::jsonfield;
using corekit::fromStd;
using corekit::toStd;

namespace {

// Indexed by the enum's number without a bounds check, so the order and length must follow
// NewsType; a value added there needs its name at the same place here.
const char* const kNewsTypeNames[] = {"eNomalContenType", "eImageType", "eImageAndContenType", "eDataContenType",
                                      "eArticlType", "eGroupArticlType", "eVpiLock", "eVDateHeader"};

// An absent text is written as null and an empty one as "", so the two stay distinct in the
// output.
ordered_json optTextJson(const std::optional<QString>& v)
{
    return v ? ordered_json(toStd(*v)) : ordered_json(nullptr);
}

// What a remark kind does when an item is read: most only mark the remark; a topic is kept
// only below VIP level; a "news" remark becomes the item's article; a quotes remark links
// to its chart (and an article item then drops its remarks).
enum class RemarkRule { Mark, Topic, Article, Quotes };

struct RemarkKind {
    const char* name;
    // Unset only for "news", whose rule returns before the type would be copied to the remark.
    std::optional<QuvioZhuType> type;
    QString icon; // static text, copied without allocating; empty keeps the remark's own
    RemarkRule rule;
};

// "quote", unknown kinds and none are dropped.
const RemarkKind kRemarkKinds[] = {
    {"image-text", QuvioZhuType::eImageTextType, QStringLiteral("assets/image/notesImage.png"), RemarkRule::Mark},
    {"content", QuvioZhuType::eContentType, QStringLiteral("assets/image/notesContent.png"), RemarkRule::Mark},
    {"market", QuvioZhuType::eMarketType, QStringLiteral("assets/image/notesMarket.png"), RemarkRule::Mark},
    {"video", QuvioZhuType::eVideoType, QStringLiteral("assets/image/notesVideo.png"), RemarkRule::Mark},
    {"link", QuvioZhuType::eLinkType, QStringLiteral("assets/image/notesLink.png"), RemarkRule::Mark},
    {"plus_link", QuvioZhuType::ePlusLinkType, QString(), RemarkRule::Mark},
    {"topic", QuvioZhuType::eTopicType, QString(), RemarkRule::Topic},
    {"news", std::nullopt, QString(), RemarkRule::Article},
    {"flash-pics", QuvioZhuType::eflashPis, QString(), RemarkRule::Mark},
    {"quotes", QuvioZhuType::eQuotes, QStringLiteral("assets/image/notesMarket.png"), RemarkRule::Quotes},
};

// Matches the whole name, case included. The result points into the static table, so it may be
// kept; null means the remark is to be dropped.
const RemarkKind* remarkKindOf(const QString& name)
{
    for (const RemarkKind& k : kRemarkKinds)
        if (name == QLatin1String(k.name))
            return &k;
    return nullptr;
}

// Applies the remark's kind; false when the remark is dropped.
bool applyRemarkKind(RemarkModel& r, NewsModel& m, bool& hasQuotes)
{
    // A remark without a type is looked up as an empty name, matches no row and is dropped.
    const RemarkKind* kind = remarkKindOf(r.strRemarkType.value_or(QString()));
    if (!kind)
        return false;
    switch (kind->rule) {
    case RemarkRule::Mark:
        break;
    case RemarkRule::Topic:
        if (r.iVipLevel.value_or(0) > 0)
            return false;
        // Returning here skips the end of the function as well, so such a topic gets neither a
        // link nor the topic type.
        if (!r.strID || r.strID->isEmpty())
            return true; // kept as sent
        r.strLink = NewsUrls::articleBase() + QStringLiteral("/topic/") + *r.strID;
        break;
    case RemarkRule::Article:
        // The remark's content moves to the item itself, which is why the remark is then dropped.
        // Each "news" remark overwrites the one before; as readRemarks walks the list last sent
        // first, the one sent first wins when there are several.
        m.articl = r.strContent;
        m.groupArticl = r.strNewsTitle;
        m.picUrl = r.strPicUrl;
        m.advLink = NewsUrls::articlePagePrefix() + r.strID.value_or(QString());
        return false;
    case RemarkRule::Quotes:
        r.strLink = NewsUrls::webBase() + QStringLiteral("/market/index.html?page=marketChart&symbol=")
            + r.strSymbol.value_or(QString());
        // Read later by readFlashItem, which empties the remark list when the item turns out to be
        // a plain article.
        hasQuotes = true;
        break;
    }
    r.eQuviozhuType = kind->type;
    if (!kind->icon.isEmpty())
        r.strIcon = kind->icon;
    return true;
}

// The remarks, last sent first, filtered by kind.
template <class J>
void readRemarks(const J& outer, NewsModel& m, bool& hasQuotes)
{
    const J* remarks = member(outer, "remark");
    // Leaves remarkList unset, which is not the same as an empty list: toJson writes null for the
    // first and [] for the second.
    if (isNull(remarks))
        return;
    if (!remarks->is_array())
        throw corekit::jsonfield::FormatError("\"remark\" is not an array");
    QList<RemarkModel> list;
    list.reserve(qsizetype(remarks->size()));
    for (const J& r : *remarks) {
        // One malformed remark fails the whole item, unlike an unknown kind, which only drops that
        // remark.
        if (!r.is_object())
            throw corekit::jsonfield::FormatError("a remark is not an object");
        list.append(RemarkModel::fromServer(r));
    }
    // The order is turned before the rules run, so it decides both what is shown first and which
    // "news" remark has the last word.
    std::reverse(list.begin(), list.end());
    // The kept ones close up in the same list, in order, each kind applied once.
    qsizetype kept = 0;
    // Sent as a, b, c, the list is now c, b, a. If b is dropped, c stays at 0, a moves from 2 to
    // 1, and kept ends at 2.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!applyRemarkKind(list[i], m, hasQuotes))
            continue;
        // Without this test a remark already in place would be moved onto itself.
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    // Cuts off the tail, which holds dropped and moved-from remarks.
    list.resize(kept);
    m.remarkList = std::move(list);
}

// A calendar value item: the flat fields of "data" become the calendar record and its snapshot.
template <class J>
void readCalendarValue(const J& data, NewsModel& m)
{
    const std::optional<QString> country = textFormOf(data, "country");
    const std::optional<QString> period = textFormOf(data, "time_period");
    const std::optional<QString> name = textFormOf(data, "name");
    // Joined without separators; a missing part adds nothing.
    m.content = country.value_or(QString()) + period.value_or(QString()) + name.value_or(QString());
    const std::optional<QString> previous = strictText(data, "previous");
    const std::optional<QString> consensus = strictText(data, "consensus");
    // The default space holds no percent sign, so values without a unit are displayed bare.
    const QString unit = strictText(data, "unit").value_or(QStringLiteral(" "));
    const J* actualJ = member(data, "actual");
    ordered_json actualValue = nullptr;
    // Stays at -10000 when no actual value was sent. A text that does not parse gives 0 instead,
    // so "2.3" becomes 2.3 and "n/a" becomes 0, while actualText keeps the words for display.
    double actualNumber = -10000;
    std::optional<QString> actualText;
    if (!isNull(actualJ)) {
        if (actualJ->is_string()) {
            actualText = stringValue(*actualJ);
            bool ok = false;
            const double v = actualText->trimmed().toDouble(&ok);
            actualNumber = ok ? v : 0;
        } else if (actualJ->is_number()) {
            actualNumber = actualJ->template get<double>();
            actualText = textForm(*actualJ);
        } else {
            throw corekit::jsonfield::FormatError("\"actual\" is not a text or number");
        }
        // The snapshot keeps the value in its sent JSON type, so a number is written out again as
        // a number and a text as a text.
        actualValue = toOrdered(*actualJ);
    }
    const bool percent = unit.contains(u'%');
    auto display = [&](const std::optional<QString>& v) {
        // With the unit "%", a previous value of "2.1" is shown as "2.1%". With any unit that has
        // no percent sign it stays "2.1", and a missing value is "--" under either.
        if (!v)
            return QStringLiteral("--");
        return percent ? *v + unit : *v;
    };
    const qint64 affect = strictInt(data, "affect").value_or(0);
    const qint64 star = strictInt(data, "star").value_or(0);
    const qint64 dataId = strictInt(data, "data_id").value_or(0);

    CalendarDateModel cal;
    cal.iDataId = dataId;
    cal.iStarNum = star;
    cal.iPubState = CalendarPublicState::Public;
    cal.fActual = actualNumber;
    cal.strConsensus = consensus;
    cal.strPrevious = previous;
    cal.iAffect = affect;
    // Relies on readModel having set sourceTime before it calls this function.
    cal.tdTime = m.sourceTime;
    cal.strPer = display(previous);
    cal.strExpected = display(consensus);
    cal.strPub = display(actualText);
    cal.strFlagUrl = NewsUrls::staticBase() + QStringLiteral("/assets/img/commons/flag/")
        + country.value_or(QString()) + QStringLiteral(".png");
    m.calendarMol = cal;

    CalendarSnapshot snap;
    snap.country = country;
    snap.time_period = period;
    snap.name = name;
    snap.unit = unit;
    snap.actual = actualValue;
    snap.previous = previous;
    snap.consensus = consensus;
    snap.affect = affect;
    snap.star = star;
    snap.data_id = dataId;
    m.calendarSnapshot = snap;

    // Clears what a calendar item does not use. The importance is only provisional: readModel
    // raises it to 1 afterwards when the star number is above 2, so 3 stars end as important and 2
    // do not.
    m.important = 0;
    m.tag.clear();
    m.title.clear();
    m.advImageUrl.clear();
    m.isBold = false;
    m.newsType = NewsType::eDataContenType;
}

// Every "<br/>" becomes a line break, in place (the text only shrinks), as replace() would
// do it, without its general search and fresh block: the text between tags moves in one piece.
void lineBreaksForTags(QString& text)
{
    const qsizetype n = text.size();
    // The first tag at or after `from`, or -1.
    const auto nextTag = [&text, n](qsizetype from) {
        for (qsizetype at = text.indexOf(u'<', from); at >= 0; at = text.indexOf(u'<', at + 1)) {
            const QChar* c = text.constData() + at;
            // The length test comes first, so a "<" among the last four characters is never
            // compared past the end of the text.
            if (at + 5 <= n && c[1] == u'b' && c[2] == u'r' && c[3] == u'/' && c[4] == u'>')
                return at;
        }
        return qsizetype(-1);
    };
    qsizetype tag = nextTag(0);
    if (tag < 0)
        return;
    // Taking the writable pointer may copy a shared text, so it waits until a tag was found; a
    // text without tags is left untouched.
    QChar* d = text.data();
    qsizetype w = tag;
    while (tag >= 0) {
        // Each tag gives up five characters for one, so writing stays behind reading and the next
        // tag is still intact when reached. In "a<br/>b<br/>c" the tags stand at 1 and 7; b moves
        // from 6 to 2, c from 12 to 4, and the text is cut to 5 characters, "a\nb\nc".
        d[w++] = u'\n';
        const qsizetype from = tag + 5;
        tag = nextTag(from);
        const qsizetype upTo = tag < 0 ? n : tag;
        // The source and target ranges can overlap, which memmove allows and memcpy does not.
        std::memmove(d + w, d + from, size_t(upTo - from) * sizeof(QChar));
        w += upTo - from;
    }
    text.truncate(w);
}

// A flash item: title, content, article, picture and the kind they make.
template <class J>
void readFlashItem(const J& item, const J& data, bool hasQuotes, NewsModel& m)
{
    // An integer is taken as it is and a boolean becomes 1 or 0; other types leave the field as it
    // was, without throwing.
    if (const J* imp = member(item, "important")) {
        if (imp->is_number_integer())
            m.important = imp->template get<qint64>();
        else if (imp->is_boolean())
            m.important = imp->template get<bool>() ? 1 : 0;
    }
    // A picture already set by a "news" remark has precedence over the item's own.
    if (const std::optional<QString> pic = strictText(data, "pic"); pic && m.picUrl.isEmpty())
        m.picUrl = *pic;
    if (const std::optional<QString> tag = strictText(data, "tag"))
        m.tag = tag->contains(QLatin1String("SVP")) ? QStringLiteral("精英") : *tag;
    m.title = strictText(data, "title").value_or(QString());

    std::optional<QString> dataContent = strictText(data, "content");
    // Whether the content holds a "<" or a "&" (most items hold neither), kept in step with
    // it: a text without either is its own plain text.
    bool markup = false;
    bool entities = false;
    if (dataContent && !dataContent->isEmpty()) {
        // The text as sent is read again only for an article link; otherwise the record takes
        // it, and the markup passes below change it without a copy.
        if (isNull(member(data, "link")))
            m.content = *std::move(dataContent);
        else
            m.content = *dataContent;
        // Looks for the marker in the raw text, before any pass can strip it, and overrides an
        // "important" of 0 read above.
        if (m.content.contains(QLatin1String("important-text")))
            m.important = 1;
        std::tie(markup, entities) = corekit::textscan::holdsEach(m.content, u'<', u'&');
        if (markup) {
            lineBreaksForTags(m.content);
            // Line breaks may have been the only markup. "A<br/>B" has no "<" left after the pass,
            // so the HTML steps below are skipped for it.
            markup = m.content.contains(u'<');
        }
        if (!m.content.isEmpty() && m.title.isEmpty()) {
            // Runs only when no title was sent; a title found in the content is then cut out of it
            // so that it is not shown twice.
            m.title = ModelUtiles::subTitle(m.content);
            if (!m.title.isEmpty()) {
                if (markup || entities) {
                    // The cut is counted from the start of the plain text, so markup is removed
                    // first. It takes the title and two characters more: a title of 4 characters
                    // removes 6.
                    m.content = ModelUtiles::removeHtmlString(m.content).mid(m.title.size() + 2);
                    std::tie(markup, entities) = corekit::textscan::holdsEach(m.content, u'<', u'&');
                } else {
                    m.content = m.content.mid(m.title.size() + 2);
                }
            }
        }
    } else {
        m.content.clear();
    }
    // A link makes the item an article. The content was copied rather than moved above in just
    // this case, so dataContent still holds the text as sent.
    if (const std::optional<QString> link = strictText(data, "link")) {
        m.advLink = *link;
        if (dataContent) {
            // The article text ends before the first run of six dots: "Summary......more" gives
            // "Summary". Without such a run the whole content is used.
            const qsizetype cut = dataContent->indexOf(QLatin1String("......"));
            m.articl = cut >= 0 ? dataContent->left(cut) : *dataContent;
        } else {
            // Also discards an article that a "news" remark had stored.
            m.articl = std::nullopt;
        }
    }
    if (markup && m.content.contains(QLatin1String("<img"))) {
        const QStringList links = ModelUtiles::getImgAndUrlByHTML(m.content);
        // value() gives an empty text when the list is too short, so an image tag with fewer links
        // found does not read past the end.
        m.advLink = links.value(0);
        m.advImageUrl = links.value(1);
        if (!m.picUrl.endsWith(QLatin1String("/lite"))) {
            m.advLink += QLatin1String("/lite");
            m.advImageUrl += QLatin1String("/lite");
        }
        // The image branch leaves the content's HTML in place; only the other branch strips it.
        m.isBold = false;
        m.newsType = NewsType::eImageType;
    } else {
        if (m.articl)
            lineBreaksForTags(*m.articl);
        // Must be decided before the next step, since the bold and font tags it looks for are gone
        // once the HTML is removed.
        m.isBold = markup && (m.content.contains(QLatin1String("<b>")) || m.content.contains(QLatin1String("</font>")));
        if (markup || entities)
            m.content = ModelUtiles::removeHtmlString(m.content);
        m.advImageUrl.clear();
        const bool hasArticle = m.articl && !m.articl->isEmpty();
        // The first match decides: grouped article, article, picture, VIP title, plain text. An
        // item with both a picture and a VIP title is therefore a picture item at this point.
        if (hasArticle && m.groupArticl) {
            m.newsType = NewsType::eGroupArticlType;
        } else if (hasArticle) {
            m.newsType = NewsType::eArticlType;
            if (hasQuotes && m.remarkList)
                m.remarkList->clear();
        } else if (!m.picUrl.isEmpty()) {
            m.newsType = NewsType::eImageAndContenType;
        } else if (!m.vipTitle.isEmpty()) {
            m.newsType = NewsType::eVpiLock;
        } else {
            m.newsType = NewsType::eNomalContenType;
        }
    }
    // A flash item carries no calendar record, so both parts are cleared together.
    m.calendarMol.reset();
    m.calendarSnapshot.reset();
}

// The VIP lock: an item with a non-zero "vip_level" is locked, and shows its "vip_desc" as
// the lock text unless it already has one.
template <class J>
void applyVipLock(const J& data, NewsModel& m)
{
    const J* vipLevel = member(data, "vip_level");
    // A missing level and the numbers 0 and 0.0 mean unlocked. The test asks for a number, so a
    // level sent as text locks the item whatever it says.
    const bool notVip = vipLevel == nullptr || (vipLevel->is_number() && vipLevel->template get<double>() == 0);
    if (notVip) {
        m.isVip = false;
        return;
    }
    m.isVip = true;
    const J* vd = member(data, "vip_desc");
    // Replaces the type chosen by readFlashItem, so an article or picture item becomes a lock item
    // too. A "vip_title" read earlier prevents this and leaves the type alone.
    if (vd && m.vipTitle.isEmpty() && m.newsType != NewsType::eVpiLock) {
        if (!vd->is_string())
            throw corekit::jsonfield::FormatError("\"vip_desc\" is not a text");
        m.vipTitle = stringValue(*vd);
        m.newsType = NewsType::eVpiLock;
    }
}

} // namespace

QString newsTypeText(NewsType t) { return QStringLiteral("NewsType.") + QLatin1String(kNewsTypeNames[int(t)]); }

QString newsItemTypeText(NewsItemType t)
{
    // Follows the order of NewsItemType in the same way as the table of news type names follows
    // its enum.
    static const char* const names[] = {"eNomalNews", "eFloatNews", "eMarketNews", "eBookmarkNews", "eMobileRightNews"};
    return QStringLiteral("NewsItemType.") + QLatin1String(names[int(t)]);
}

// Writes all keys in a fixed order, with null for absent values. The names match those
// readCalendarValue looks up, so toJson of the record can lay them into "data" for a second
// reading.
ordered_json CalendarSnapshot::toJson() const
{
    auto optInt = [](const std::optional<qint64>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); };
    ordered_json j = ordered_json::object();
    j["country"] = optTextJson(country);
    j["time_period"] = optTextJson(time_period);
    j["name"] = optTextJson(name);
    j["unit"] = optTextJson(unit);
    j["actual"] = actual;
    j["previous"] = optTextJson(previous);
    j["consensus"] = optTextJson(consensus);
    j["affect"] = optInt(affect);
    j["star"] = optInt(star);
    j["data_id"] = optInt(data_id);
    return j;
}

CalendarSnapshot CalendarSnapshot::fromJson(const ordered_json& j)
{
    CalendarSnapshot s;
    s.country = textFormOf(j, "country");
    s.time_period = textFormOf(j, "time_period");
    s.name = textFormOf(j, "name");
    s.unit = textFormOf(j, "unit");
    s.previous = textFormOf(j, "previous");
    s.consensus = textFormOf(j, "consensus");
    // Copied without conversion to keep its JSON type; when the key is missing the member keeps
    // its default.
    if (const ordered_json* a = member(j, "actual"))
        s.actual = *a;
    s.affect = truncatedInt(j, "affect");
    s.star = truncatedInt(j, "star");
    s.data_id = truncatedInt(j, "data_id");
    return s;
}


namespace {

// The pointer is never read and may be null; its type alone picks the overload that fits the
// document being parsed. The object is static because readModel holds a reference to it.
const ordered_json& emptyObject(const ordered_json*)
{
    static const ordered_json kEmpty = ordered_json::object();
    return kEmpty;
}
const corekit::FlatValue& emptyObject(const corekit::FlatValue*) { return corekit::FlatValue::emptyObject(); }

// A list entry as an integer id; anything that is not a whole number matches nothing.
template <class J>
std::optional<qint64> idEntry(const J& v)
{
    if (v.is_number_integer())
        return v.template get<qint64>();
    if (v.is_number_float()) {
        // Only a whole number inside the id range converts (outside it the conversion is
        // undefined); NaN fails both bounds.
        const double d = v.template get<double>();
        // 12.0 equals its truncation and gives 12; 12.5 does not and is dropped, as is a text such
        // as "12".
        if (d >= -0x1p63 && d < 0x1p63 && d == std::trunc(d))
            return qint64(d);
    }
    return std::nullopt;
}

// Never rejects the item: a missing key or a value that is not a list gives an empty list, and
// unusable entries are passed over. Order and duplicates are kept as sent.
template <class J>
QList<qint64> idList(const J& item, const char* key)
{
    QList<qint64> out;
    const J* list = member(item, key);
    if (!list || !list->is_array())
        return out;
    for (const J& e : *list)
        if (const std::optional<qint64> v = idEntry(e))
            out << *v;
    return out;
}

// Live coverage is shown elsewhere: the raw content says "正在直播".
template <class J>
bool announcesLiveStream(const J* data)
{
    // Works on the sent data rather than on the record, so the later removal of title and markup
    // cannot hide the phrase.
    if (!data || !data->is_object())
        return false;
    const J* content = member(*data, "content");
    if (!content)
        return false;
    static const std::string kLive = QStringLiteral("正在直播").toStdString();
    if (content->is_string()) // the UTF-8 text itself, without making a QString of it
        return stringContains(*content, kLive);
    return textForm(*content).contains(QStringLiteral("正在直播"));
}

// Reads one item of either document type. The knownId is an id the caller already has, or empty to
// have it read from the item.
template <class J>
NewsModel readModel(const J& outer, const QString& knownId)
{
    if (!outer.is_object())
        throw corekit::jsonfield::FormatError("item is not an object");
    NewsModel m;

    // A text "1" is not a calendar item.
    if (const J* t = member(outer, "type"); t && t->is_number_integer())
        m.type = t->template get<qint64>();

    // VIP texts from the outer "data".
    const J* outerData = member(outer, "data");
    // The placing ids come from the outer object even when the item itself sits in an "_origin"
    // wrapper; type, action and remarks do too.
    m.channelIds = idList(outer, "channel");
    m.classifyIds = idList(outer, "classify");
    m.liveStream = announcesLiveStream(outerData);
    if (const J* kinds = member(outer, "kinds"))
        m.kindIds = PlusFlashFilterMatcher::extractKindIds(*kinds);
    // Has to come before the item is read, because readFlashItem looks at vipTitle when it chooses
    // the news type.
    if (outerData && outerData->is_object()) {
        if (const J* vt = member(*outerData, "vip_title"); vt && vt->is_string())
            m.vipTitle = stringValue(*vt);
        if (const J* vd = member(*outerData, "vip_desc"); !isNull(vd))
            m.vipDesc = textForm(*vd);
    }

    bool hasQuotes = false;
    // Has to come before the item as well: a "news" remark supplies the article, group title and
    // picture that readFlashItem then ranks.
    readRemarks(outer, m, hasQuotes);

    m.action = strictInt(outer, "action").value_or(0);
    std::optional<QString> outerTime = strictText(outer, "time");
    m.sourceTime = ModelUtiles::beiJingTimeToUtc(outerTime);

    // An "_origin" wrapper without "data" holds the item.
    const J* itemPtr = &outer;
    // With outer "data" present the wrapper is ignored and the outer object stays the item.
    if (const J* origin = member(outer, "_origin"); origin && isNull(outerData)) {
        if (!origin->is_object())
            throw corekit::jsonfield::FormatError("\"_origin\" is not an object");
        itemPtr = origin;
    }
    const J& item = *itemPtr;
    const J* dataPtr = member(item, "data");
    if (!isNull(dataPtr) && !dataPtr->is_object())
        throw corekit::jsonfield::FormatError("\"data\" is not an object");
    const bool hasData = !isNull(dataPtr);
    // Lets the readers treat missing data as an object without fields, so a flash item without
    // data still becomes a record.
    const J& data = hasData ? *dataPtr : emptyObject(dataPtr);

    // Editions the item is exclusive to.
    if (const J* ex = member(data, "exclusive_to"); ex && ex->is_array()) {
        for (const J& e : *ex) {
            if (e.is_null())
                continue;
            // Blank names are dropped after trimming, which lets isPlusExclusive compare whole
            // entries.
            const QString name = textForm(e).trimmed();
            if (!name.isEmpty())
                m.exclusiveEditions << name;
        }
    }

    // Only the integer 1 takes the calendar branch, and there the data is mandatory because all
    // its values come from it.
    if (m.type == 1) {
        if (!hasData)
            throw corekit::jsonfield::FormatError("calendar item without \"data\"");
        readCalendarValue(data, m);
    } else {
        readFlashItem(item, data, hasQuotes, m);
    }

    // Picture size.
    if (m.picUrl.endsWith(QLatin1String("/lite")))
        m.picUrl = m.picUrl.left(m.picUrl.size() - 5) + QLatin1String("/mini");
    else if (!m.picUrl.isEmpty())
        m.picUrl += QLatin1String("/mini");

    // A calendar value of three stars or more is important.
    if (m.type == 1 && m.calendarMol && m.calendarMol->iStarNum > 2)
        m.important = 1;

    // The caller's id is used only when the item was not unwrapped; a wrapped item reads its own
    // id.
    m.id = !knownId.isEmpty() && itemPtr == &outer ? knownId : strictText(item, "id").value_or(QString());
    // Appended after the title was cut and the HTML removed, so neither step can touch it: content
    // "X" with source "Y" becomes "X(Y)".
    if (const J* src = member(data, "source"); !isNull(src)) {
        const QString source = textForm(*src);
        if (!source.isEmpty())
            m.content += QLatin1Char('(') + source + QLatin1Char(')');
    }
    if (const std::optional<QString> hot = strictText(item, "hot"); hot && !hot->isEmpty())
        m.hot = *hot;
    // Strips leading white space only; trailing space stays.
    if (!m.title.isEmpty()) {
        qsizetype k = 0;
        while (k < m.title.size() && m.title.at(k).isSpace())
            ++k;
        m.title = m.title.mid(k);
    }

    m.flashVoice = NewsFlashVoiceModel::fromFlashJson(item);
    // Comes after the flash branch because it may overwrite the news type set there.
    applyVipLock(data, m);

    m.shareUrlPrefix = NewsUrls::flashSharePrefix();
    // The outer time was already used for sourceTime, so its text can be moved out here.
    m.time = itemPtr == &outer ? std::move(outerTime) : strictText(item, "time"); // the same member when unwrapped
    m.fStrId = 0.0;
    return m;
}

} // namespace

NewsModel NewsModel::fromJson(const ordered_json& outer) { return readModel(outer, QString()); }
NewsModel NewsModel::fromJson(const ordered_json& outer, const QString& knownId) { return readModel(outer, knownId); }
NewsModel NewsModel::fromJson(const corekit::FlatValue& outer, const QString& knownId) { return readModel(outer, knownId); }

// Overwrites the lists, the live flag and the kinds together, with the same readers as readModel.
// A list missing from the sent item therefore empties the one in the record instead of keeping it.
void NewsModel::takePlaceFrom(const ordered_json& sent)
{
    channelIds = idList(sent, "channel");
    classifyIds = idList(sent, "classify");
    liveStream = announcesLiveStream(member(sent, "data"));
    const ordered_json* kinds = member(sent, "kinds");
    kindIds = kinds ? PlusFlashFilterMatcher::extractKindIds(*kinds) : QList<qint64>{};
}

// A title made only of spaces counts as none and falls back to the description.
QString NewsModel::uiVipTitle() const
{
    const QString t = vipTitle.trimmed();
    return t.isEmpty() ? vipDesc.trimmed() : t;
}

// Compares whole entries without regard to case: "Plus" matches, "plus-trial" does not.
bool NewsModel::isPlusExclusive() const
{
    return std::any_of(exclusiveEditions.begin(), exclusiveEditions.end(),
                       [](const QString& e) { return e.toLower() == QLatin1String("plus"); });
}

// Writes two layers: "data" in the shape of a feed item, so that the same reader can parse it
// again, and flat keys with the record's finished values, which fromJsonForBroadcast uses to
// correct that second reading.
ordered_json NewsModel::toJson() const
{
    ordered_json j = ordered_json::object();
    j["id"] = toStd(id);
    j["time"] = optTextJson(time);
    j["sourceTime"] = toStd(sourceTime.toUTC().toString(Qt::ISODateWithMs));
    j["type"] = type;
    j["important"] = important;

    ordered_json data = ordered_json::object();
    data["content"] = toStd(content);
    data["title"] = toStd(title);
    // Optional texts are left out when empty, so the reader finds them missing rather than present
    // and blank.
    if (!picUrl.isEmpty())
        data["pic"] = toStd(picUrl);
    if (!tag.isEmpty())
        data["tag"] = toStd(tag);
    if (!advLink.isEmpty())
        data["link"] = toStd(advLink);
    if (!vipTitle.isEmpty())
        data["vip_title"] = toStd(vipTitle);
    if (!vipDesc.isEmpty())
        data["vip_desc"] = toStd(vipDesc);
    // The record holds only a flag, so any locked item goes out with level 1 and not with the
    // level first received.
    if (isVip)
        data["vip_level"] = 1;
    if (!exclusiveEditions.isEmpty()) {
        ordered_json ex = ordered_json::array();
        for (const QString& e : exclusiveEditions)
            ex.push_back(toStd(e));
        data["exclusive_to"] = ex;
    }
    // Merges the flat calendar fields into "data", where the calendar branch expects them for type
    // 1.
    if (type == 1 && calendarSnapshot) {
        const ordered_json snap = calendarSnapshot->toJson();
        for (auto it = snap.begin(); it != snap.end(); ++it)
            data[it.key()] = it.value();
    }
    j["data"] = data;

    j["content"] = toStd(content);
    j["articl"] = optTextJson(articl);
    j["groupArticl"] = optTextJson(groupArticl);
    j["picUrl"] = toStd(picUrl);
    j["tag"] = toStd(tag);
    j["title"] = toStd(title);
    j["advLink"] = toStd(advLink);
    j["advImageUrl"] = toStd(advImageUrl);
    j["shareUrl"] = toStd(shareUrl());
    j["isBold"] = isBold;
    j["fStrId"] = fStrId;
    j["action"] = action;
    j["vipTitle"] = toStd(vipTitle);
    j["vipDesc"] = toStd(vipDesc);
    j["isVip"] = isVip;
    j["hot"] = toStd(hot);
    j["newsType"] = toStd(newsTypeText(newsType));
    // The same value goes out under both names; fromJsonForBroadcast tries "remark" first and
    // "remarkList" when that is missing or empty.
    ordered_json remarks = nullptr;
    if (remarkList) {
        remarks = ordered_json::array();
        for (const RemarkModel& r : *remarkList)
            remarks.push_back(r.toJson());
    }
    j["remark"] = remarks;
    j["remarkList"] = remarks;
    j["calendarMol"] = calendarMol ? calendarMol->toJson() : ordered_json(nullptr);
    j["calendarSnapshot"] = calendarSnapshot ? calendarSnapshot->toJson() : ordered_json(nullptr);
    return j;
}

std::optional<NewsModel> NewsModel::fromJsonForBroadcast(const ordered_json& j)
{
    try {
        if (!j.is_object())
            throw corekit::jsonfield::FormatError("not an object");
        // Rebuilds a feed item from the flat keys and "data", with a default for each key that is
        // missing, and leaves the parsing to the ordinary reader.
        ordered_json feed = ordered_json::object();
        auto copyOr = [&](const char* key, ordered_json def) {
            const ordered_json* v = member(j, key);
            feed[key] = v ? *v : def;
        };
        copyOr("id", "");
        copyOr("time", "");
        copyOr("type", 0);
        copyOr("important", 0);
        copyOr("action", 1);
        copyOr("hot", "");
        // Left out when it is not an object, in which case a type 1 form fails in the reader and
        // ends in the catch below.
        if (const ordered_json* d = member(j, "data"); d && d->is_object())
            feed["data"] = *d;
        const ordered_json* remarks = member(j, "remark");
        if (!remarks || !remarks->is_array() || remarks->empty())
            remarks = member(j, "remarkList");
        if (remarks && remarks->is_array() && !remarks->empty()) {
            // The form holds the remarks in display order; the feed reader shows the last
            // sent first, so hand them over last-first to keep the order across windows.
            ordered_json reversed = ordered_json::array();
            for (auto it = remarks->rbegin(); it != remarks->rend(); ++it)
                reversed.push_back(*it);
            feed["remark"] = reversed;
        }
        NewsModel m = fromJson(feed);

        // The reader treats finished values as raw ones, so these are set again. A picture
        // "x/mini" comes out of it as "x/mini/mini", and the override restores "x/mini". A null
        // empties the field; a missing key keeps what the reader made.
        auto textOverride = [&](const char* key, QString& field) {
            if (const ordered_json* v = member(j, key))
                field = v->is_null() ? QString() : textForm(*v);
        };
        textOverride("picUrl", m.picUrl);
        textOverride("tag", m.tag);
        textOverride("vipTitle", m.vipTitle);
        textOverride("vipDesc", m.vipDesc);
        textOverride("hot", m.hot);
        // Any value other than the boolean true turns the flag off; a missing key keeps the
        // reader's decision.
        if (const ordered_json* v = member(j, "isVip"))
            m.isVip = v->is_boolean() && v->get<bool>();

        if (const ordered_json* cm = member(j, "calendarMol"); cm && cm->is_object()) {
            // A calendar record without a valid time is ignored, so the one built by the reader
            // stays.
            if (CalendarDateModel c = CalendarDateModel::fromJsonForBroadcast(*cm); c.tdTime.isValid())
                m.calendarMol = c;
        }
        if (const ordered_json* cs = member(j, "calendarSnapshot"); cs && cs->is_object())
            m.calendarSnapshot = CalendarSnapshot::fromJson(*cs);
        return m;
    } catch (const std::exception& e) {
        corekit::Console::out(QStringLiteral("从广播 JSON 重建 NewsModel 失败: ") + QString::fromUtf8(e.what()));
        // The caller gets an empty result and no exception, so one bad broadcast can be skipped.
        return std::nullopt;
    }
}

QString NewsModel::shownText(const QString& text)
{
    // Text that does not look like rich text skips the HTML parser and is only trimmed.
    if (!Qt::mightBeRichText(text))
        return text.trimmed();
    // Images turn into object replacement characters in a text document, so they are removed
    // before trimming; otherwise one at either end would shield the spaces beside it.
    return QTextDocumentFragment::fromHtml(text).toPlainText().remove(QChar::ObjectReplacementCharacter).trimmed();
}

} // namespace app
