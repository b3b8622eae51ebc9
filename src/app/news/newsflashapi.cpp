#include "app/news/newsflashapi.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "app/news/modelutiles.h"

#include <QUrl>
#include <QUrlQuery>
#include <memory>

namespace app {
namespace {

constexpr HeaderFamily kFlashList = HeaderFamily::FlashData;
constexpr HeaderFamily kFlashHot = HeaderFamily::FlashExtras;

DioOptions withHeaders(corekit::HeaderMap headers)
{
    DioOptions o;
    o.headers = std::move(headers);
    return o;
}

// Content-Type first, then x-version, x-app-id and (when wanted) x-token.
corekit::HeaderMap familyHeaders(HeaderFamily family, const char* version, bool withToken)
{
    return HttpHeaders::family(family, QString::fromLatin1(version), withToken, true);
}

void getObject(const QString& url, corekit::HeaderMap headers, QObject* context, NewsRestSource::Reply reply)
{
    DioHttps::instance().request(url, DioMethod::Get, withHeaders(std::move(headers)), context,
                                 [reply = std::move(reply)](std::optional<ordered_json> body) {
                                     if (body && body->is_object())
                                         reply(std::move(body));
                                     else
                                         reply(std::nullopt);
                                 });
}

QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

NewsFlashApi& NewsFlashApi::instance()
{
    static NewsFlashApi s;
    return s;
}

void NewsFlashApi::requestNewsChannelList(QObject* context, Reply reply)
{
    getObject(ServiceConfig::url(ServiceHost::FlashData, QStringLiteral("get_channel_list")),
              HttpHeaders::myHttpHeaders(), context, std::move(reply));
}

void NewsFlashApi::requestNewsClassify(QObject* context, Reply reply)
{
    getObject(ServiceConfig::url(ServiceHost::FlashData, QStringLiteral("/classify")),
              familyHeaders(kFlashList, "1.0", false), context, std::move(reply));
}

void NewsFlashApi::reqFlashHotIdList(const QStringList& ids, QObject* context, HotReply reply)
{
    ordered_json list = ordered_json::array();
    for (const QString& id : ids)
        list.push_back(id.toStdString());
    DioOptions options = withHeaders(familyHeaders(kFlashHot, "1.0", false));
    options.data = ordered_json{{"ids", std::move(list)}};
    DioHttps::instance().request(
        ServiceConfig::url(ServiceHost::FlashData, QStringLiteral("/flash/hot")), DioMethod::Post, std::move(options),
        context, [reply = std::move(reply)](std::optional<ordered_json> body) {
            if (!body) {
                reply(QList<ordered_json>{});
                return;
            }
            const ordered_json* data = body->is_object() && body->contains("data") ? &(*body)["data"] : nullptr;
            if (!data || !data->is_array()) {
                reply(std::nullopt);
                return;
            }
            QList<ordered_json> out;
            for (const ordered_json& e : *data) {
                ordered_json pair = ordered_json::object();
                pair["id"] = e.is_object() && e.contains("id") ? e["id"] : ordered_json(nullptr);
                pair["hot"] = e.is_object() && e.contains("hot") ? e["hot"] : ordered_json(nullptr);
                out.append(std::move(pair));
            }
            reply(std::move(out));
        });
}

ordered_json NewsFlashApi::hotHistoryParams(qint64 categoryId, const std::vector<qint64>& acceptIds,
                                            const QStringList& hotLevels, qint64 mainId, const QDateTime& time,
                                            const QString& key)
{
    ordered_json hot = ordered_json::array();
    for (const QString& h : hotLevels)
        hot.push_back(h.toStdString());
    ordered_json ids = ordered_json::array();
    for (qint64 id : acceptIds)
        ids.push_back(id);
    ordered_json params = ordered_json::object();
    params["hot"] = std::move(hot);
    params[key.toStdString()] = ModelUtiles::toBeijingText(time).toStdString();
    params[categoryId == mainId ? "channel" : "classify"] = std::move(ids);
    return params;
}

void NewsFlashApi::requestHotFlashHistory(qint64 categoryId, const std::vector<qint64>& acceptIds,
                                          const QStringList& hotLevels, qint64 mainId, const QDateTime& time,
                                          const QString& key, QObject* context, Reply reply)
{
    const ordered_json params = hotHistoryParams(categoryId, acceptIds, hotLevels, mainId, time, key);
    const QString url = ServiceConfig::url(ServiceHost::FlashExtras, QStringLiteral("/flash")) +
                        QStringLiteral("?params=") + encoded(QString::fromUtf8(corekit::dumpJson(params)));
    getObject(url, familyHeaders(kFlashHot, "1.0", true), context, std::move(reply));
}

QString NewsFlashApi::quvioFlashListUrl(const QString& key, const QString& maxTime, qint64 mainId,
                                       const QString& speaker, bool vip)
{
    QUrlQuery q;
    q.addQueryItem(key, maxTime);
    q.addQueryItem(QStringLiteral("channel"), QString::number(mainId));
    q.addQueryItem(QStringLiteral("speaker"), speaker);
    if (vip)
        q.addQueryItem(QStringLiteral("vip"), QStringLiteral("1"));
    return ServiceConfig::url(ServiceHost::FlashData, QStringLiteral("get_flash_list")) + QLatin1Char('?')
        + q.toString(QUrl::FullyEncoded);
}

void NewsFlashApi::requestQuvioFlashList(const QString& key, const QString& maxTime, qint64 mainId,
                                         const QString& speaker, bool vip, QObject* context, Reply reply)
{
    getObject(quvioFlashListUrl(key, maxTime, mainId, speaker, vip), HttpHeaders::myHttpHeaders(), context,
              std::move(reply));
}

void NewsFlashApi::requestClassifyHistory(qint64 categoryId, const QString& key, const QString& maxTime,
                                          QObject* context, Reply reply)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("classify"), QStringLiteral("[%1]").arg(categoryId));
    q.addQueryItem(key, maxTime);
    getObject(ServiceConfig::url(ServiceHost::FlashData, QStringLiteral("/flash")) + QLatin1Char('?')
                  + q.toString(QUrl::FullyEncoded),
              familyHeaders(kFlashList, "1.0", true), context, std::move(reply));
}

void NewsFlashApi::requestVipDetail(const QStringList& ids, QObject* context, ListReply reply)
{
    if (ids.isEmpty()) {
        reply({});
        return;
    }
    struct Pending {
        int left = 0;
        QList<ordered_json> result;
        ListReply reply;
    };
    auto pending = std::make_shared<Pending>();
    pending->left = int(ids.size());
    pending->reply = std::move(reply);
    const QString base = ServiceConfig::url(ServiceHost::FlashData, QStringLiteral("get_flash_detail")) +
                         QStringLiteral("?flash_id=");
    for (const QString& id : ids) {
        DioHttps::instance().request(base + encoded(id) + QStringLiteral("&vip=1"), DioMethod::Get,
                                     withHeaders(familyHeaders(kFlashHot, "1.0.0", true)), context,
                                     [pending](std::optional<ordered_json> body) {
                                         if (body && body->is_object()) {
                                             const auto it = body->find("data");
                                             if (it != body->end() && it->is_object())
                                                 pending->result.append(*it);
                                         }
                                         if (--pending->left == 0)
                                             pending->reply(std::move(pending->result));
                                     });
    }
}

} // namespace app
