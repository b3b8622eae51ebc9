#include "app/news/newsmodel.h"

#include "app/news/modelutiles.h"
#include "app/news/newsjson.h"

#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>

namespace app {

using namespace newsjson;
using corekit::fromStd;
using corekit::toStd;

namespace {

const char* const kNewsTypeNames[] = {"eNomalContenType", "eImageType", "eImageAndContenType", "eDataContenType",
                                      "eArticlType", "eGroupArticlType", "eVpiLock", "eVDateHeader"};

ordered_json optTextJson(const std::optional<QString>& v)
{
    return v ? ordered_json(toStd(*v)) : ordered_json(nullptr);
}

std::optional<qint64> anyNumberToInt(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (isNull(v))
        return std::nullopt;
    if (!v->is_number())
        throw NewsFormatError(std::string("\"") + key + "\" is not a number");
    return lenientInt(v);
}

std::optional<QString> optTextOf(const ordered_json& obj, const char* key)
{
    const ordered_json* v = member(obj, key);
    if (isNull(v))
        return std::nullopt;
    return textForm(*v);
}

// Remark kinds decided by the item reader; returns false when the remark is dropped.
struct RemarkPass {
    bool hasQuotes = false;
};

} // namespace

QString newsTypeText(NewsType t) { return QStringLiteral("NewsType.") + QLatin1String(kNewsTypeNames[int(t)]); }

QString newsItemTypeText(NewsItemType t)
{
    static const char* const names[] = {"eNomalNews", "eFloatNews", "eMarketNews", "eBookmarkNews", "eMobileRightNews"};
    return QStringLiteral("NewsItemType.") + QLatin1String(names[int(t)]);
}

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
    s.country = optTextOf(j, "country");
    s.time_period = optTextOf(j, "time_period");
    s.name = optTextOf(j, "name");
    s.unit = optTextOf(j, "unit");
    s.previous = optTextOf(j, "previous");
    s.consensus = optTextOf(j, "consensus");
    if (const ordered_json* a = member(j, "actual"))
        s.actual = *a;
    s.affect = anyNumberToInt(j, "affect");
    s.star = anyNumberToInt(j, "star");
    s.data_id = anyNumberToInt(j, "data_id");
    return s;
}

NewsModel NewsModel::fromJson(const ordered_json& outer)
{
    if (!outer.is_object())
        throw NewsFormatError("item is not an object");
    NewsModel m;

    // 1. type: a text "1" is not a calendar item.
    if (const ordered_json* t = member(outer, "type"); t && t->is_number_integer())
        m.type = t->get<qint64>();

    // 2. VIP texts from the outer "data".
    const ordered_json* outerData = member(outer, "data");
    if (outerData && outerData->is_object()) {
        if (const ordered_json* vt = member(*outerData, "vip_title"); vt && vt->is_string())
            m.vipTitle = fromStd(vt->get<std::string>());
        if (const ordered_json* vd = member(*outerData, "vip_desc"); !isNull(vd))
            m.vipDesc = textForm(*vd);
    }

    // 3. Remarks, last sent first, filtered by kind.
    RemarkPass pass;
    if (const ordered_json* remarks = member(outer, "remark"); !isNull(remarks)) {
        if (!remarks->is_array())
            throw NewsFormatError("\"remark\" is not an array");
        QList<RemarkModel> list;
        for (const ordered_json& r : *remarks) {
            if (!r.is_object())
                throw NewsFormatError("a remark is not an object");
            list.append(RemarkModel::fromJson(RemarkModel::remarkFromServerMap(r)));
        }
        std::reverse(list.begin(), list.end());
        for (qsizetype i = 0; i < list.size();) {
            RemarkModel& r = list[i];
            const QString kind = r.strRemarkType.value_or(QString());
            bool keep = true;
            if (kind == QLatin1String("image-text")) {
                r.eQuviozhuType = QuvioZhuType::eImageTextType;
                r.strIcon = QStringLiteral("assets/image/notesImage.png");
            } else if (kind == QLatin1String("content")) {
                r.eQuviozhuType = QuvioZhuType::eContentType;
                r.strIcon = QStringLiteral("assets/image/notesContent.png");
            } else if (kind == QLatin1String("market")) {
                r.eQuviozhuType = QuvioZhuType::eMarketType;
                r.strIcon = QStringLiteral("assets/image/notesMarket.png");
            } else if (kind == QLatin1String("video")) {
                r.eQuviozhuType = QuvioZhuType::eVideoType;
                r.strIcon = QStringLiteral("assets/image/notesVideo.png");
            } else if (kind == QLatin1String("link")) {
                r.eQuviozhuType = QuvioZhuType::eLinkType;
                r.strIcon = QStringLiteral("assets/image/notesLink.png");
            } else if (kind == QLatin1String("plus_link")) {
                r.eQuviozhuType = QuvioZhuType::ePlusLinkType;
            } else if (kind == QLatin1String("topic")) {
                if (r.iVipLevel.value_or(0) > 0) {
                    keep = false;
                } else if (r.strID && !r.strID->isEmpty()) {
                    r.eQuviozhuType = QuvioZhuType::eTopicType;
                    r.strLink = NewsUrls::articleBase() + QStringLiteral("/topic/") + *r.strID;
                }
            } else if (kind == QLatin1String("news")) {
                m.articl = r.strContent;
                m.groupArticl = r.strNewsTitle;
                m.picUrl = r.strPicUrl;
                m.advLink = NewsUrls::articlePagePrefix() + r.strID.value_or(QString());
                keep = false;
            } else if (kind == QLatin1String("flash-pics")) {
                r.eQuviozhuType = QuvioZhuType::eflashPis;
            } else if (kind == QLatin1String("quotes")) {
                r.eQuviozhuType = QuvioZhuType::eQuotes;
                r.strIcon = QStringLiteral("assets/image/notesMarket.png");
                r.strLink = NewsUrls::webBase() + QStringLiteral("/market/index.html?page=marketChart&symbol=")
                    + r.strSymbol.value_or(QString());
                pass.hasQuotes = true;
            } else {
                keep = false; // "quote", unknown kinds and none
            }
            if (keep)
                ++i;
            else
                list.removeAt(i);
        }
        m.remarkList = list;
    }

    // 4, 5. action and the UTC instant of the outer "time".
    m.action = strictInt(outer, "action", 0);
    const std::optional<QString> outerTime = strictText(outer, "time");
    m.sourceTime = ModelUtiles::beiJingTimeToUtc(outerTime);

    // 6. An "_origin" wrapper without "data" holds the item.
    const ordered_json* itemPtr = &outer;
    if (const ordered_json* origin = member(outer, "_origin"); origin && isNull(outerData)) {
        if (!origin->is_object())
            throw NewsFormatError("\"_origin\" is not an object");
        itemPtr = origin;
    }
    const ordered_json& item = *itemPtr;
    const ordered_json* dataPtr = member(item, "data");
    if (!isNull(dataPtr) && !dataPtr->is_object())
        throw NewsFormatError("\"data\" is not an object");
    static const ordered_json kEmpty = ordered_json::object();
    const bool hasData = !isNull(dataPtr);
    const ordered_json& data = hasData ? *dataPtr : kEmpty;

    // 7. editions the item is exclusive to.
    if (const ordered_json* ex = member(data, "exclusive_to"); ex && ex->is_array()) {
        for (const ordered_json& e : *ex) {
            if (e.is_null())
                continue;
            const QString name = textForm(e).trimmed();
            if (!name.isEmpty())
                m.exclusiveEditions << name;
        }
    }

    if (m.type == 1) {
        // 8. calendar value item
        if (!hasData)
            throw NewsFormatError("calendar item without \"data\"");
        const std::optional<QString> country = optTextOf(data, "country");
        const std::optional<QString> period = optTextOf(data, "time_period");
        const std::optional<QString> name = optTextOf(data, "name");
        m.content = country.value_or(QString()) + period.value_or(QString()) + name.value_or(QString());
        const std::optional<QString> previous = strictText(data, "previous");
        const std::optional<QString> consensus = strictText(data, "consensus");
        const QString unit = strictText(data, "unit").value_or(QStringLiteral(" "));
        const ordered_json* actualJ = member(data, "actual");
        ordered_json actualValue = nullptr;
        double actualNumber = -10000;
        std::optional<QString> actualText;
        if (!isNull(actualJ)) {
            if (actualJ->is_string()) {
                actualText = fromStd(actualJ->get<std::string>());
                bool ok = false;
                const double v = actualText->trimmed().toDouble(&ok);
                actualNumber = ok ? v : 0;
            } else if (actualJ->is_number()) {
                actualNumber = actualJ->get<double>();
                actualText = textForm(*actualJ);
            } else {
                throw NewsFormatError("\"actual\" is not a text or number");
            }
            actualValue = *actualJ;
        }
        const bool percent = unit.contains(u'%');
        auto display = [&](const std::optional<QString>& v) {
            if (!v)
                return QStringLiteral("--");
            return percent ? *v + unit : *v;
        };
        const qint64 affect = strictInt(data, "affect", 0);
        const qint64 star = strictInt(data, "star", 0);
        const qint64 dataId = strictInt(data, "data_id", 0);

        CalendarDateModel cal;
        cal.iDataId = dataId;
        cal.iStarNum = star;
        cal.iPubState = CalendarPublicState::Public;
        cal.fActual = actualNumber;
        cal.strConsensus = consensus;
        cal.strPrevious = previous;
        cal.iAffect = affect;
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

        m.important = 0;
        m.tag.clear();
        m.title.clear();
        m.advImageUrl.clear();
        m.isBold = false;
        m.newsType = NewsType::eDataContenType;
    } else {
        // 9. flash item
        if (const ordered_json* imp = member(item, "important")) {
            if (imp->is_number_integer())
                m.important = imp->get<qint64>();
            else if (imp->is_boolean())
                m.important = imp->get<bool>() ? 1 : 0;
        }
        if (const std::optional<QString> pic = strictText(data, "pic"); pic && m.picUrl.isEmpty())
            m.picUrl = *pic;
        if (const std::optional<QString> tag = strictText(data, "tag"))
            m.tag = tag->contains(QLatin1String("SVP")) ? QStringLiteral("精英") : *tag;
        m.title = strictText(data, "title").value_or(QString());

        const std::optional<QString> dataContent = strictText(data, "content");
        if (dataContent && !dataContent->isEmpty()) {
            m.content = *dataContent;
            if (m.content.contains(QLatin1String("important-text")))
                m.important = 1;
            m.content.replace(QLatin1String("<br/>"), QLatin1String("\n"));
            if (!m.content.isEmpty() && m.title.isEmpty()) {
                m.title = ModelUtiles::subTitle(m.content);
                if (!m.title.isEmpty())
                    m.content = ModelUtiles::removeHtmlString(m.content).mid(m.title.size() + 2);
            }
        } else {
            m.content.clear();
        }
        if (const std::optional<QString> link = strictText(data, "link")) {
            m.advLink = *link;
            if (dataContent) {
                const qsizetype cut = dataContent->indexOf(QLatin1String("......"));
                m.articl = cut >= 0 ? dataContent->left(cut) : *dataContent;
            } else {
                m.articl = std::nullopt;
            }
        }
        if (m.content.contains(QLatin1String("<img"))) {
            const QStringList links = ModelUtiles::getImgAndUrlByHTML(m.content);
            m.advLink = links.value(0);
            m.advImageUrl = links.value(1);
            if (!m.picUrl.endsWith(QLatin1String("/lite"))) {
                m.advLink += QLatin1String("/lite");
                m.advImageUrl += QLatin1String("/lite");
            }
            m.isBold = false;
            m.newsType = NewsType::eImageType;
        } else {
            if (m.articl)
                m.articl->replace(QLatin1String("<br/>"), QLatin1String("\n"));
            m.isBold = m.content.contains(QLatin1String("<b>")) || m.content.contains(QLatin1String("</font>"));
            m.content = ModelUtiles::removeHtmlString(m.content);
            m.advImageUrl.clear();
            const bool hasArticle = m.articl && !m.articl->isEmpty();
            if (hasArticle && m.groupArticl) {
                m.newsType = NewsType::eGroupArticlType;
            } else if (hasArticle) {
                m.newsType = NewsType::eArticlType;
                if (pass.hasQuotes && m.remarkList)
                    m.remarkList->clear();
            } else if (!m.picUrl.isEmpty()) {
                m.newsType = NewsType::eImageAndContenType;
            } else if (!m.vipTitle.isEmpty()) {
                m.newsType = NewsType::eVpiLock;
            } else {
                m.newsType = NewsType::eNomalContenType;
            }
        }
        m.calendarMol.reset();
        m.calendarSnapshot.reset();
    }

    // 10. picture size
    if (m.picUrl.endsWith(QLatin1String("/lite")))
        m.picUrl = m.picUrl.left(m.picUrl.size() - 5) + QLatin1String("/mini");
    else if (!m.picUrl.isEmpty())
        m.picUrl += QLatin1String("/mini");

    // 11. a calendar value of three stars or more is important
    if (m.type == 1 && m.calendarMol && m.calendarMol->iStarNum > 2)
        m.important = 1;

    // 12-15.
    m.id = strictText(item, "id").value_or(QString());
    if (const ordered_json* src = member(data, "source"); !isNull(src)) {
        const QString source = textForm(*src);
        if (!source.isEmpty())
            m.content += QLatin1Char('(') + source + QLatin1Char(')');
    }
    if (const std::optional<QString> hot = strictText(item, "hot"); hot && !hot->isEmpty())
        m.hot = *hot;
    if (!m.title.isEmpty()) {
        qsizetype k = 0;
        while (k < m.title.size() && m.title.at(k).isSpace())
            ++k;
        m.title = m.title.mid(k);
    }

    // 16. voice
    m.flashVoice = NewsFlashVoiceModel::fromFlashJson(item);

    // 17. VIP lock
    const ordered_json* vipLevel = member(data, "vip_level");
    const bool notVip = vipLevel == nullptr || (vipLevel->is_number() && vipLevel->get<double>() == 0);
    if (notVip) {
        m.isVip = false;
    } else {
        m.isVip = true;
        const ordered_json* vd = member(data, "vip_desc");
        if (vd && m.vipTitle.isEmpty() && m.newsType != NewsType::eVpiLock) {
            if (!vd->is_string())
                throw NewsFormatError("\"vip_desc\" is not a text");
            m.vipTitle = fromStd(vd->get<std::string>());
            m.newsType = NewsType::eVpiLock;
        }
    }

    // 18, 19.
    m.shareUrl = NewsUrls::webBase() + QStringLiteral("/flash/detail.html?id=") + m.id;
    m.time = strictText(item, "time");
    m.fStrId = 0.0;
    return m;
}

QString NewsModel::uiVipTitle() const
{
    const QString t = vipTitle.trimmed();
    return t.isEmpty() ? vipDesc.trimmed() : t;
}

bool NewsModel::isPlusExclusive() const
{
    return std::any_of(exclusiveEditions.begin(), exclusiveEditions.end(),
                       [](const QString& e) { return e.toLower() == QLatin1String("plus"); });
}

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
    if (isVip)
        data["vip_level"] = 1;
    if (!exclusiveEditions.isEmpty()) {
        ordered_json ex = ordered_json::array();
        for (const QString& e : exclusiveEditions)
            ex.push_back(toStd(e));
        data["exclusive_to"] = ex;
    }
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
    j["shareUrl"] = toStd(shareUrl);
    j["isBold"] = isBold;
    j["fStrId"] = fStrId;
    j["action"] = action;
    j["vipTitle"] = toStd(vipTitle);
    j["vipDesc"] = toStd(vipDesc);
    j["isVip"] = isVip;
    j["hot"] = toStd(hot);
    j["newsType"] = toStd(newsTypeText(newsType));
    ordered_json remarks = nullptr;
    if (remarkList) {
        remarks = ordered_json::array();
        for (const RemarkModel& r : *remarkList)
            remarks.push_back(r.toJson());
    }
    j["remark"] = remarks;
    j["remarkList"] = remarks;
    if (calendarMol) {
        const CalendarDateModel& c = *calendarMol;
        ordered_json cm = ordered_json::object();
        cm["iDataId"] = c.iDataId;
        cm["iStarNum"] = c.iStarNum;
        cm["iPubState"] = toStd(calendarPublicStateText(c.iPubState));
        cm["strPer"] = optTextJson(c.strPer);
        cm["strExpected"] = optTextJson(c.strExpected);
        cm["strPub"] = optTextJson(c.strPub);
        cm["strFlagUrl"] = optTextJson(c.strFlagUrl);
        cm["fActual"] = c.fActual;
        cm["strConsensus"] = optTextJson(c.strConsensus);
        cm["strPrevious"] = optTextJson(c.strPrevious);
        cm["iAffect"] = c.iAffect;
        cm["tdTime"] = toStd(c.tdTime.toString(Qt::ISODateWithMs));
        j["calendarMol"] = cm;
    } else {
        j["calendarMol"] = nullptr;
    }
    j["calendarSnapshot"] = calendarSnapshot ? calendarSnapshot->toJson() : ordered_json(nullptr);
    return j;
}

std::optional<NewsModel> NewsModel::fromJsonForBroadcast(const ordered_json& j)
{
    try {
        if (!j.is_object())
            throw NewsFormatError("not an object");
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

        auto textOverride = [&](const char* key, QString& field) {
            if (const ordered_json* v = member(j, key))
                field = v->is_null() ? QString() : textForm(*v);
        };
        textOverride("picUrl", m.picUrl);
        textOverride("tag", m.tag);
        textOverride("vipTitle", m.vipTitle);
        textOverride("vipDesc", m.vipDesc);
        textOverride("hot", m.hot);
        if (const ordered_json* v = member(j, "isVip"))
            m.isVip = v->is_boolean() && v->get<bool>();

        if (const ordered_json* cm = member(j, "calendarMol"); cm && cm->is_object()) {
            const std::optional<QString> td = optTextOf(*cm, "tdTime");
            const QDateTime parsed = td ? QDateTime::fromString(*td, Qt::ISODateWithMs) : QDateTime();
            if (parsed.isValid()) {
                CalendarDateModel c;
                c.tdTime = parsed;
                const QString state = optTextOf(*cm, "iPubState").value_or(QString());
                c.iPubState = state.section(u'.', -1) == QLatin1String("Public") ? CalendarPublicState::Public
                                                                                 : CalendarPublicState::Unpublic;
                c.iDataId = anyNumberToInt(*cm, "iDataId").value_or(0);
                c.iStarNum = anyNumberToInt(*cm, "iStarNum").value_or(0);
                c.iAffect = anyNumberToInt(*cm, "iAffect").value_or(-1);
                if (const ordered_json* fa = member(*cm, "fActual"); !isNull(fa)) {
                    if (!fa->is_number())
                        throw NewsFormatError("\"fActual\" is not a number");
                    c.fActual = fa->get<double>();
                }
                c.strPer = optTextOf(*cm, "strPer");
                c.strExpected = optTextOf(*cm, "strExpected");
                c.strPub = optTextOf(*cm, "strPub");
                c.strFlagUrl = optTextOf(*cm, "strFlagUrl");
                c.strConsensus = optTextOf(*cm, "strConsensus");
                c.strPrevious = optTextOf(*cm, "strPrevious");
                m.calendarMol = c;
            }
        }
        if (const ordered_json* cs = member(j, "calendarSnapshot"); cs && cs->is_object())
            m.calendarSnapshot = CalendarSnapshot::fromJson(*cs);
        return m;
    } catch (const std::exception& e) {
        QTextStream(stdout) << QStringLiteral("从广播 JSON 重建 NewsModel 失败: ") << QString::fromUtf8(e.what()) << '\n';
        return std::nullopt;
    }
}

} // namespace app
