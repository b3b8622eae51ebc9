#include "app/news/remarkmodel.h"

#include "app/news/modelutiles.h"
#include "app/news/newsjson.h"

#include <QRegularExpression>

namespace app {

using namespace corekit::jsonfield;

QString quvioZhuTypeText(QuvioZhuType t)
{
    static const char* const names[] = {"eImageTextType", "eQuoteType", "eContentType", "eMarketType",
                                        "eVideoType", "eLinkType", "ePlusLinkType", "eTopicType",
                                        "eNewsType", "eflashPis", "eQuotes"};
    return QStringLiteral("QuvioZhuType.") + QLatin1String(names[int(t)]);
}

ordered_json RemarkModel::remarkFromServerMap(const ordered_json& server)
{
    struct Map { const char* stored; const char* from[3]; };
    static const Map table[] = {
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
    ordered_json out = ordered_json::object();
    for (const Map& m : table) {
        ordered_json v = nullptr;
        for (const char* key : m.from) {
            if (key == nullptr)
                break;
            const ordered_json* found = member(server, key);
            if (!isNull(found)) {
                v = *found;
                break;
            }
        }
        out[m.stored] = v;
    }
    return out;
}

std::optional<QString> RemarkModel::normalizeRemarkLink(const QString& link)
{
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
    RemarkModel r;
    if (const ordered_json* v = member(j, "strContent"); !isNull(v) && !textForm(*v).isEmpty())
        r.strContent = ModelUtiles::removeHtmlString(textForm(*v));
    if (const ordered_json* v = member(j, "strPicUrl"); !isNull(v) && !textForm(*v).isEmpty())
        r.strPicUrl = ModelUtiles::removeHtmlString(textForm(*v));
    r.strID = textFormOf(j, "strID");
    r.strSymbol = textFormOf(j, "strSymbol");
    r.strRemarkType = textFormOf(j, "strRemarkType");
    r.strNewsTitle = textFormOf(j, "strNewsTitle");
    r.strTitle = textFormOf(j, "strTitle");
    if (const ordered_json* v = member(j, "pics"); !isNull(v)) {
        if (!v->is_array())
            throw NewsFormatError("remark \"pics\" is not an array");
        for (const ordered_json& p : *v)
            r.pics << textForm(p);
    }
    if (auto link = textFormOf(j, "strLink"))
        r.strLink = normalizeRemarkLink(*link);
    if (const ordered_json* v = member(j, "locked"))
        r.locked = v->is_boolean() && v->get<bool>();
    r.iVipLevel = lenientInt(member(j, "iVipLevel"));
    r.id = lenientInt(member(j, "id"));
    if (auto icon = textFormOf(j, "strIcon"); icon && !icon->isEmpty())
        r.strIcon = *icon;
    return r;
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
