#pragma once

#include "app/news/newsmag.h"
#include "corekit/json.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace app {

// The feed's flash REST calls, each of its service family, over DioHttps. Replies arrive
// bound to the given context; DioHttps has already shown its toasts for a failed transfer.
class NewsFlashApi : public NewsRestSource {
public:
    using ListReply = std::function<void(QList<ordered_json>)>;
    // None when the reply was not usable (hot labels: an object without an array "data").
    using HotReply = std::function<void(std::optional<QList<ordered_json>>)>;

    static NewsFlashApi& instance();

    // GET "get_channel_list": the channels, or the failure.
    void requestNewsChannelList(QObject* context, Reply reply) override;
    // GET "/classify" (no token): the groups, or the failure.
    void requestNewsClassify(QObject* context, Reply reply) override;

    // POST "/flash/hot" {"ids": [...]}: the {"id", "hot"} pairs in order; no reply gives an
    // empty list.
    virtual void reqFlashHotIdList(const QStringList& ids, QObject* context, HotReply reply);
    // GET the hot-history endpoint with "params" = {"hot", key: time, "channel"|"classify"}.
    virtual void requestHotFlashHistory(qint64 categoryId, const std::vector<qint64>& acceptIds,
                                        const QStringList& hotLevels, qint64 mainId, const QDateTime& time,
                                        const QString& key, QObject* context, Reply reply);
    // One "get_flash_detail" per id, all at once; the "data" objects in the order the replies
    // arrive, failed ones left out. An empty list answers at once without a request.
    virtual void requestVipDetail(const QStringList& ids, QObject* context, ListReply reply);

    // GET "get_flash_list" (the brand list), the token of this moment.
    virtual void requestQuvioFlashList(const QString& key, const QString& maxTime, qint64 mainId, const QString& speaker,
                                       bool vip, QObject* context, Reply reply);
    // GET "/flash" with "classify" = "[id]" and the paging key (the classify history).
    virtual void requestClassifyHistory(qint64 categoryId, const QString& key, const QString& maxTime, QObject* context,
                                        Reply reply);
    // "get_flash_list?<key>=..&channel=..&speaker=..[&vip=1]" (after the family's address), the
    // max time percent-encoded.
    [[nodiscard]] static QString quvioFlashListUrl(const QString& key, const QString& maxTime, qint64 mainId,
                                                   const QString& speaker, bool vip);

    // The params object of a hot-history request (kept for the history pager and tests).
    [[nodiscard]] static ordered_json hotHistoryParams(qint64 categoryId, const std::vector<qint64>& acceptIds,
                                                       const QStringList& hotLevels, qint64 mainId,
                                                       const QDateTime& time, const QString& key);
};

} // namespace app
