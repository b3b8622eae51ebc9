/*
 * Builds the feed's REST requests and turns what DioHttps brings back into one reply for each
 * call. The list and history calls go through ask, which folds success and failure into a
 * FlashReply; the hot labels and the item details read the body themselves and have their own
 * reply shapes. Nothing is kept between calls: what a pending request needs lives in shared
 * pointers held by its callbacks. Times come in two forms, so check which one a method takes:
 * hotHistoryParams converts an instant, the others send the text they are given.
 */
#include "app/news/newsflashapi.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/servicecall.h"
#include "app/news/modelutiles.h"

#include <QUrl>
#include <QUrlQuery>
#include <memory>

namespace app {
namespace {

// A request of the feed through DioHttps (its toasts for a failed transfer), answered as one
// reply: the envelope's data or the failure.
void ask(ServiceRequest request, QObject* context, NewsRestSource::Reply reply)
{
    // Both callbacks need the one reply, and it can be moved only once, so they share it.
    auto shared = std::make_shared<NewsRestSource::Reply>(std::move(reply));
    DioHttps::instance().call(
        std::move(request), context, [shared](const ordered_json& data) { (*shared)(FlashReply{data, {}}); },
        [shared](const std::exception_ptr& e) { (*shared)(FlashReply::failed(e)); });
}

// Percent-encodes everything but unreserved characters, so the quotes, braces and ampersands of a
// JSON text cannot split the query. The result is plain ASCII, which makes the Latin-1 conversion
// lossless.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

NewsFlashApi& NewsFlashApi::instance()
{
    static NewsFlashApi s;
    return s;
}

void NewsFlashApi::requestNewsChannelList(QObject* context, Reply reply)
{
    ask({ServiceFamily::FlashData, "GET", QStringLiteral("get_channel_list")}, context, std::move(reply));
}

void NewsFlashApi::requestNewsClassify(QObject* context, Reply reply)
{
    ask({ServiceFamily::FlashClassify, "GET", QStringLiteral("/classify")}, context, std::move(reply));
}

void NewsFlashApi::reqFlashHotIdList(const QStringList& ids, QObject* context, HotReply reply)
{
    ordered_json list = ordered_json::array();
    for (const QString& id : ids)
        list.push_back(id.toStdString());
    auto shared = std::make_shared<HotReply>(std::move(reply));
    DioHttps::instance().call(
        {ServiceFamily::FlashHot, "POST", QStringLiteral("/flash/hot"), ordered_json::object(),
         ordered_json{{"ids", std::move(list)}}},
        context,
        [shared](const ordered_json& body) {
            const HotReply& reply = *shared;
            const ordered_json* data = body.is_object() && body.contains("data") ? &body["data"] : nullptr;
            // An answer without an array gives none, while a failed transfer below gives an empty
            // list. The history code depends on the difference: it drops the page for the first
            // and merges it without labels for the second.
            if (!data || !data->is_array()) {
                reply(std::nullopt);
                return;
            }
            QList<ordered_json> out;
            for (const ordered_json& e : *data) {
                ordered_json pair = ordered_json::object();
                // A missing field becomes null instead of dropping the entry, so the pairs keep
                // the number and order of the reply.
                pair["id"] = e.is_object() && e.contains("id") ? e["id"] : ordered_json(nullptr);
                pair["hot"] = e.is_object() && e.contains("hot") ? e["hot"] : ordered_json(nullptr);
                out.append(std::move(pair));
            }
            reply(std::move(out));
        },
        [shared](const std::exception_ptr&) { (*shared)(QList<ordered_json>{}); });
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
    // Takes a true instant and writes it as Beijing text; a time already shifted to Beijing would
    // end up eight hours late.
    params[key.toStdString()] = ModelUtiles::toBeijingText(time).toStdString();
    // The same ids go under another name for the main category. With main id 5, category 5 sends
    // them as "channel" and category 7 as "classify".
    params[categoryId == mainId ? "channel" : "classify"] = std::move(ids);
    return params;
}

void NewsFlashApi::requestHotFlashHistory(qint64 categoryId, const std::vector<qint64>& acceptIds,
                                          const QStringList& hotLevels, qint64 mainId, const QDateTime& time,
                                          const QString& key, QObject* context, Reply reply)
{
    const ordered_json params = hotHistoryParams(categoryId, acceptIds, hotLevels, mainId, time, key);
    ask({ServiceFamily::FlashHotHistory, "GET",
         QStringLiteral("/flash?params=") + encoded(QString::fromUtf8(corekit::dumpJson(params)))},
        context, std::move(reply));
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
    return QStringLiteral("get_flash_list?") + q.toString(QUrl::FullyEncoded);
}

void NewsFlashApi::requestQuvioFlashList(const QString& key, const QString& maxTime, qint64 mainId,
                                         const QString& speaker, bool vip, QObject* context, Reply reply)
{
    ask({ServiceFamily::FlashData, "GET", quvioFlashListUrl(key, maxTime, mainId, speaker, vip)}, context,
        std::move(reply));
}

void NewsFlashApi::requestClassifyHistory(qint64 categoryId, const QString& key, const QString& maxTime,
                                          QObject* context, Reply reply)
{
    QUrlQuery q;
    // The id goes out as a list of one: 7 becomes [7].
    q.addQueryItem(QStringLiteral("classify"), QStringLiteral("[%1]").arg(categoryId));
    q.addQueryItem(key, maxTime);
    ask({ServiceFamily::FlashClassifyHistory, "GET", QStringLiteral("/flash?") + q.toString(QUrl::FullyEncoded)},
        context, std::move(reply));
}

void NewsFlashApi::requestVipDetail(const QStringList& ids, QObject* context, ListReply reply)
{
    // Without this no reply would ever come, since the countdown below only ends when a request
    // does.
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
    // Set to the full number before the first request, so a reply that comes early cannot bring
    // the count to zero while others are still to be sent.
    pending->left = int(ids.size());
    pending->reply = std::move(reply);
    auto arrived = [pending](const ordered_json* body) {
        if (body && body->is_object()) {
            const auto it = body->find("data");
            if (it != body->end() && it->is_object())
                pending->result.append(*it);
        }
        // Failures and bodies without an object "data" count down too, so one bad id cannot hold
        // back the rest. Three ids with one failure give one reply with two objects.
        if (--pending->left == 0)
            pending->reply(std::move(pending->result));
    };
    // Ids are not compared, so one listed twice is asked for twice.
    for (const QString& id : ids) {
        DioHttps::instance().call(
            {ServiceFamily::FlashVipDetail, "GET", QStringLiteral("get_flash_detail?flash_id=") + encoded(id) + QStringLiteral("&vip=1")},
            context, [arrived](const ordered_json& body) { arrived(&body); },
            [arrived](const std::exception_ptr&) { arrived(nullptr); });
    }
}

} // namespace app
