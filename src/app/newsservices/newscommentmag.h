#pragma once

#include "corekit/json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace app {

// The comment count of one flash item. The default (total 0, allowed -1) stands wherever no
// count can be had; allowed 1 means comments are open.
struct NewsCommentCountModel {
    qint64 total = 0;
    qint64 allowed = -1;

    [[nodiscard]] static NewsCommentCountModel fromResponse(const ordered_json& reply);
    [[nodiscard]] static NewsCommentCountModel fromJson(const ordered_json& data);
    [[nodiscard]] ordered_json toJson() const;
    // The lenient integer reader of the comment records.
    [[nodiscard]] static qint64 _toInt(const ordered_json& value);
    bool operator==(const NewsCommentCountModel&) const = default;
};

// The comment service's requests; only the count is used by the feed so far.
class NewsCommentRequestMag {
public:
    using Reply = std::function<void(std::optional<ordered_json> reply)>;
    // GET "/count" with "type" "flash" and "item_id"; the reply object as it came, or none.
    static void fetchCount(const QString& itemId, QObject* context, Reply done);
};

// The shared value of one item's count; every view of that item listens to it.
class NewsCommentCountNotifier : public QObject {
    Q_OBJECT
public:
    explicit NewsCommentCountNotifier(NewsCommentCountModel value, QObject* parent = nullptr)
        : QObject(parent), m_value(value) {}
    [[nodiscard]] const NewsCommentCountModel& value() const { return m_value; }
    // Notifies on every set, like a value that was handed a fresh record.
    void setValue(const NewsCommentCountModel& v)
    {
        m_value = v;
        emit changed();
    }

signals:
    void changed();

private:
    NewsCommentCountModel m_value;
};

// The process-wide comment counts: at most 100 items, least recently used out, one request
// in flight per item, every failure the default count.
class NewsCommentMag : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxCached = 100;
    using Done = std::function<void(NewsCommentCountModel)>;

    static NewsCommentMag& instance();

    // done runs with the count (at once when cached or the id is blank), unless context died.
    void fetchCommentCountCached(const QString& itemId, QObject* context, Done done, bool forceRefresh = false);
    void fetchCommentCount(const QString& itemId, QObject* context, Done done);
    [[nodiscard]] NewsCommentCountNotifier* countListenable(const QString& itemId);

    [[nodiscard]] QStringList cachedIds() const; // least recently used first
    [[nodiscard]] bool isInFlight(const QString& itemId) const { return m_inFlight.contains(itemId.trimmed()); }
    void resetForTests();

private:
    void _touchCountCache(const QString& id);
    void _putCountCache(const QString& id, const NewsCommentCountModel& count);
    void _trimCountCache();
    NewsCommentCountNotifier* _notifierFor(const QString& id);

    struct Waiter {
        QPointer<QObject> context;
        bool hadContext = false;
        Done done;
    };
    QList<QPair<QString, NewsCommentCountModel>> m_cache; // least recently used first
    QHash<QString, QList<Waiter>> m_inFlight;
    QHash<QString, NewsCommentCountNotifier*> m_notifiers;
    quint64 m_generation = 0; // a reset drops the answers of requests made before it
};

} // namespace app
