#pragma once

#include "corekit/json.h"
#include "corekit/net/headermap.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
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
    bool operator==(const NewsCommentCountModel&) const = default;
};

// Where a comment was written from, as the service reports it.
struct NewsCommentIpLocationModel {
    std::optional<QString> province;
    std::optional<QString> country;

    [[nodiscard]] static NewsCommentIpLocationModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    // The trimmed province, else the trimmed country, else "".
    [[nodiscard]] QString display() const;
    bool operator==(const NewsCommentIpLocationModel&) const = default;
};

// One comment, top-level or reply; a value (changes make copies).
struct NewsCommentModel {
    QString id;
    QString itemId;
    QString type = QStringLiteral("flash");
    QString nick;
    std::optional<QString> avatar;
    QString text;
    std::optional<QString> createdAt; // epoch seconds, epoch ms or a date-time text
    std::optional<NewsCommentIpLocationModel> ipLocation;
    qint64 up = 0;
    qint64 down = 0;
    qint64 upped = 0; // 1: liked by the user
    qint64 subCount = 0;
    QList<NewsCommentModel> subItems;
    std::optional<QString> parentNick;
    QString uid;
    qint64 isVip = 0;
    QStringList vipTypes;
    qint64 vipLevel = 0;
    bool isPending = false; // just sent, not yet in the server's list

    [[nodiscard]] static NewsCommentModel fromJson(const ordered_json& j);
    [[nodiscard]] ordered_json toJson() const;
    // "data"."items" of a reply; non-objects skipped, comments without an id dropped.
    [[nodiscard]] static QList<NewsCommentModel> listFromResponse(const ordered_json& reply);
    [[nodiscard]] static QList<NewsCommentModel> _parseSubItems(const ordered_json& value);
    [[nodiscard]] static QStringList _toStringList(const ordered_json& value);

    [[nodiscard]] std::optional<QString> region() const;
    [[nodiscard]] NewsCommentModel copyWith(std::optional<qint64> up = std::nullopt, std::optional<qint64> upped = std::nullopt,
                                            std::optional<qint64> subCount = std::nullopt,
                                            std::optional<QList<NewsCommentModel>> subItems = std::nullopt) const;
    // The comment the post returned, as the list shows it until the next reload: filled in
    // from the signed-in user, stamped now, marked pending.
    [[nodiscard]] NewsCommentModel forPendingAfterSend(const NewsCommentModel* replyTo = nullptr) const;
    bool operator==(const NewsCommentModel&) const = default;
};

// A failed post, with the message the user sees.
struct NewsCommentError {
    QString message;
    [[nodiscard]] QString description() const { return QStringLiteral("Exception: ") + message; }
};

// The comment service's requests. Ids and texts are trimmed; a blank id asks nothing.
class NewsCommentRequestMag {
public:
    using Reply = std::function<void(std::optional<ordered_json> reply)>;
    using ListDone = std::function<void(QList<NewsCommentModel>)>;
    using PostDone = std::function<void(std::optional<NewsCommentModel> comment, std::optional<NewsCommentError> error)>;
    using BoolDone = std::function<void(bool ok)>;
    static constexpr int kPageLimit = 10;

    // GET "/count" with "type" "flash" and "item_id"; the reply object as it came, or none.
    static void fetchCount(const QString& itemId, QObject* context, Reply done);
    // GET "/list"; "lt_id" only when ltId is not blank. An empty list for any failure.
    static void fetchList(const QString& itemId, const std::optional<QString>& ltId, QObject* context, ListDone done);
    // POST to the base address; the posted comment, or the error.
    static void postComment(const QString& itemId, const std::optional<QString>& replyId, const QString& text,
                            QObject* context, PostDone done);
    static void deleteComment(const QString& commentId, QObject* context, BoolDone done);
    // status 1 likes, 0 takes the like back.
    static void upComment(const QString& commentId, int status, QObject* context, BoolDone done);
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
