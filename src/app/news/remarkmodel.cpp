#include "app/news/remarkmodel.h"

#include "app/news/modelutiles.h"
#include "corekit/jsonfields.h"
#include "corekit/jsonflat.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

namespace app {

using namespace corekit::jsonfield;

QString quvioZhuTypeText(QuvioZhuType t)
{
    static const char* const names[] = {"eImageTextType", "eQuoteType", "eContentType", "eMarketType",
                                        "eVideoType", "eLinkType", "ePlusLinkType", "eTopicType",
                                        "eNewsType", "eflashPis", "eQuotes"};
    return QStringLiteral("QuvioZhuType.") + QLatin1String(names[int(t)]);
}

namespace {

// The stored keys, each with the server keys it is read from, the first one present first.
struct KeyMap {
    const char* stored;
    const char* from[3];
};
// The rows of the table below, in its order: a reader names a key by its row.
enum Key : int {
    kId, kStrTitle, kStrLink, kStrRemarkType, kStrContent, kStrPicUrl, kStrID, kStrSymbol,
    kStrNewsTitle, kIVipLevel, kStrIcon, kEQuviozhuType, kPics, kLocked, kKeyCount
};
constexpr KeyMap kServerKeys[kKeyCount] = {
    {"id", {"id", nullptr, nullptr}},
    {"strTitle", {"strTitle", "title", nullptr}},
    {"strLink", {"strLink", "link", nullptr}},
    {"strRemarkType", {"strRemarkType", "type", nullptr}},
    {"strContent", {"strContent", "content", nullptr}},
    {"strPicUrl", {"strPicUrl", "pic", nullptr}},
    {"strID", {"strID", "newsID", "topic_id"}},
    {"strSymbol", {"strSymbol", "symbol", nullptr}},
    {"strNewsTitle", {"strNewsTitle", "newsTitle", nullptr}},
    {"iVipLevel", {"iVipLevel", "vip_level", nullptr}},
    {"strIcon", {"strIcon", nullptr, nullptr}},
    {"eQuviozhuType", {"eQuviozhuType", nullptr, nullptr}},
    {"pics", {"pics", nullptr, nullptr}},
    {"locked", {"locked", nullptr, nullptr}},
};
constexpr bool rowsMatchKeys()
{
    constexpr std::pair<Key, std::string_view> rows[] = {
        {kId, "id"}, {kStrTitle, "strTitle"}, {kStrLink, "strLink"}, {kStrRemarkType, "strRemarkType"},
        {kStrContent, "strContent"}, {kStrPicUrl, "strPicUrl"}, {kStrID, "strID"}, {kStrSymbol, "strSymbol"},
        {kStrNewsTitle, "strNewsTitle"}, {kIVipLevel, "iVipLevel"}, {kStrIcon, "strIcon"},
        {kEQuviozhuType, "eQuviozhuType"}, {kPics, "pics"}, {kLocked, "locked"}};
    for (const auto& [key, name] : rows)
        if (kServerKeys[key].stored != name)
            return false;
    return std::size(rows) == kKeyCount;
}
static_assert(rowsMatchKeys(), "a key's row in the table");

// The server member a stored key is read from; the stored form has every key, null when
// the server has none of its keys.
template <class J>
const J* serverMember(const J& server, const KeyMap& m)
{
    static const J kNull{};
    for (const char* key : m.from) {
        if (key == nullptr)
            break;
        const J* found = member(server, key);
        if (!isNull(found))
            return found;
    }
    return &kNull;
}

// Reads a remark in the stored key set through `get(key)`, which answers for the stored key
// in that row as member() does.
template <class Get>
RemarkModel readRemark(Get get)
{
    using J = std::remove_cvref_t<decltype(*get(kId))>;
    auto textOf = [&](Key key) -> std::optional<QString> {
        const J* v = get(key);
        return isNull(v) ? std::nullopt : std::optional<QString>(textForm(*v));
    };
    RemarkModel r;
    // A missing or empty text keeps the field's default.
    auto setCleanText = [&](Key key, QString& field) {
        const J* v = get(key);
        if (isNull(v))
            return;
        if (const QString text = textForm(*v); !text.isEmpty())
            field = ModelUtiles::removeHtmlString(text);
    };
    setCleanText(kStrContent, r.strContent);
    setCleanText(kStrPicUrl, r.strPicUrl);
    r.strID = textOf(kStrID);
    r.strSymbol = textOf(kStrSymbol);
    r.strRemarkType = textOf(kStrRemarkType);
    r.strNewsTitle = textOf(kStrNewsTitle);
    r.strTitle = textOf(kStrTitle);
    if (const J* v = get(kPics); !isNull(v)) {
        if (!v->is_array())
            throw corekit::jsonfield::FormatError("remark \"pics\" is not an array");
        for (const J& p : *v)
            r.pics << textForm(p);
    }
    if (auto link = textOf(kStrLink))
        r.strLink = RemarkModel::normalizeRemarkLink(*link);
    if (const J* v = get(kLocked))
        r.locked = v->is_boolean() && v->template get<bool>();
    r.iVipLevel = lenientInt(get(kIVipLevel));
    r.id = lenientInt(get(kId));
    if (auto icon = textOf(kStrIcon); icon && !icon->isEmpty())
        r.strIcon = *icon;
    return r;
}

} // namespace

ordered_json RemarkModel::remarkFromServerMap(const ordered_json& server)
{
    ordered_json out = ordered_json::object();
    for (const KeyMap& m : kServerKeys)
        out[m.stored] = *serverMember(server, m);
    return out;
}

namespace {
template <class J>
RemarkModel readServerRemark(const J& server)
{
    return readRemark([&server](Key key) { return serverMember(server, kServerKeys[key]); });
}

// Every server key with its row and its place among the row's keys, for a reader that
// matches many keys against them.
struct FromKey {
    std::string_view name;
    Key row;
    int place;
};
constexpr std::size_t kFromKeyCount = [] {
    std::size_t n = 0;
    for (const KeyMap& m : kServerKeys)
        for (const char* key : m.from)
            n += key != nullptr ? 1 : 0;
    return n;
}();
// Shortest first, so that the keys of one length are a run that kFromLength finds.
constexpr std::array<FromKey, kFromKeyCount> kFromKeys = [] {
    std::array<FromKey, kFromKeyCount> keys{};
    std::size_t n = 0;
    for (int row = 0; row < kKeyCount; ++row)
        for (int place = 0; place < 3 && kServerKeys[row].from[place] != nullptr; ++place)
            keys[n++] = {kServerKeys[row].from[place], Key(row), place};
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t j = i; j > 0 && keys[j].name.size() < keys[j - 1].name.size(); --j)
            std::swap(keys[j], keys[j - 1]);
    return keys;
}();
static_assert([] {
    for (std::size_t i = 1; i < kFromKeyCount; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (kFromKeys[i].name == kFromKeys[j].name)
                return false;
    return true;
}(), "a server key names one row");
constexpr std::size_t kLongestFromKey = kFromKeys[kFromKeyCount - 1].name.size();
// The run of keys of length n: kFromKeys[kFromLength[n]] up to kFromKeys[kFromLength[n + 1]].
constexpr std::array<std::size_t, kLongestFromKey + 2> kFromLength = [] {
    std::array<std::size_t, kLongestFromKey + 2> start{};
    for (std::size_t n = 0; n < start.size(); ++n) {
        start[n] = kFromKeyCount;
        for (std::size_t i = kFromKeyCount; i-- > 0;)
            if (kFromKeys[i].name.size() >= n)
                start[n] = i;
    }
    return start;
}();

// A remark read in place: its members are matched against the table in one pass, instead
// of a lookup for each key of each row; a row answers as serverMember does.
template <>
RemarkModel readServerRemark(const corekit::FlatValue& server)
{
    using corekit::FlatValue;
    const FlatValue* present[kKeyCount][3] = {};
    server.forEachMember([&present](std::string_view key, const FlatValue& value) {
        if (value.is_null() || key.size() > kLongestFromKey)
            return;
        for (std::size_t i = kFromLength[key.size()]; i < kFromLength[key.size() + 1]; ++i) {
            const FromKey& f = kFromKeys[i];
            if (f.name == key) {
                present[f.row][f.place] = &value;
                break; // the server keys are all different
            }
        }
    });
    static const FlatValue kNull{};
    return readRemark([&present](Key key) {
        for (const FlatValue* v : present[key])
            if (v)
                return v;
        return &kNull;
    });
}
} // namespace

RemarkModel RemarkModel::fromServer(const ordered_json& server) { return readServerRemark(server); }
RemarkModel RemarkModel::fromServer(const corekit::FlatValue& server) { return readServerRemark(server); }

std::optional<QString> RemarkModel::normalizeRemarkLink(const QString& link)
{
    // Printable ASCII without blanks (what links mostly are) has nothing to trim, join or
    // remove: ":\s*/\s*/" can only be "://" there.
    const bool plain = !link.isEmpty() && std::all_of(link.begin(), link.end(), [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() < 0x7F;
    });
    if (plain)
        return link;
    QString s = link.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    static const QRegularExpression sep(QStringLiteral(":\\s*/\\s*/"));
    static const QRegularExpression ws(QStringLiteral("\\s+"));
    const QRegularExpressionMatch m = sep.match(s);
    if (m.hasMatch())
        s.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("://"));
    s.remove(ws);
    return s;
}

RemarkModel RemarkModel::fromJson(const ordered_json& j)
{
    return readRemark([&j](Key key) { return member(j, kServerKeys[key].stored); });
}

ordered_json RemarkModel::toJson() const
{
    ordered_json j = ordered_json::object();
    auto put = [&](const char* key, const std::optional<QString>& v) {
        if (v)
            j[key] = corekit::toStd(*v);
    };
    if (id)
        j["id"] = *id;
    put("strTitle", strTitle);
    put("strLink", strLink);
    put("strRemarkType", strRemarkType);
    j["strContent"] = corekit::toStd(strContent);
    if (!strPicUrl.isEmpty())
        j["strPicUrl"] = corekit::toStd(strPicUrl);
    put("strID", strID);
    put("strSymbol", strSymbol);
    put("strNewsTitle", strNewsTitle);
    if (iVipLevel)
        j["iVipLevel"] = *iVipLevel;
    j["strIcon"] = corekit::toStd(strIcon);
    j["eQuviozhuType"] = eQuviozhuType ? ordered_json(corekit::toStd(quvioZhuTypeText(*eQuviozhuType))) : ordered_json(nullptr);
    if (!pics.isEmpty()) {
        ordered_json a = ordered_json::array();
        for (const QString& p : pics)
            a.push_back(corekit::toStd(p));
        j["pics"] = a;
    }
    j["locked"] = locked;
    return j;
}

} // namespace app
