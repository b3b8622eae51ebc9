#pragma once

#include "app/news/newscaches.h"
#include "app/news/newscategory.h"
#include "app/core/net/servicecall.h"
#include "app/news/newshistoryrequest.h"
#include "corekit/json.h"
#include "corekit/jsonflat.h"

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <functional>
#include <optional>

namespace app {

// The REST replies the hub builds its categories from ("get_channel_list", "/classify").
// The hub uses NewsFlashApi unless one is set; this base answers none.
// A flash REST reply: the envelope's data, or its one failure (corekit::NetError: no reply
// or a failed transfer; corekit::ApiError: the envelope refused it; FormatError: no envelope).
struct FlashReply {
    ordered_json data;
    std::exception_ptr failure;
    [[nodiscard]] bool ok() const { return !failure; }
    [[nodiscard]] static FlashReply failed(std::exception_ptr e) { return {ordered_json(), std::move(e)}; }
    // A whole reply read by the family's envelope (a stored or canned one); none is a lost one.
    [[nodiscard]] static FlashReply of(ServiceFamily family, const std::optional<ordered_json>& body);
    // The refused status, when the envelope refused the reply (for the logs).
    [[nodiscard]] std::optional<int> refusedStatus() const;
};

class NewsRestSource {
public:
    using Reply = std::function<void(FlashReply)>;
    virtual ~NewsRestSource() = default;
    virtual void requestNewsChannelList(QObject* context, Reply reply);
    virtual void requestNewsClassify(QObject* context, Reply reply);
};

// Owner of the live feed's state: categories, their items, the top flash actions.
class NewsMag : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kInitialMainId = -8200;
    static inline const QString kMainName = QStringLiteral("Quvio快讯");

    static NewsMag& instance();
    NewsMag();

    [[nodiscard]] qint64 mainId() const { return m_mainId; }
    [[nodiscard]] const AcceptIds& mainChannelIds() const { return m_mainChannelIds; }
    [[nodiscard]] const QList<NewsCategoryPtr>& categoryList() const { return m_categoryList; }
    [[nodiscard]] const QList<NewsClassifyModel>& classifyList() const { return m_classifyList; }
    [[nodiscard]] const QList<NewsClassifyModel>& navClassifyList() const { return m_navClassifyList; }
    [[nodiscard]] NewsCategoryPtr curCategory() const { return m_curCategory; }
    void setCurCategory(NewsCategoryPtr c) { m_curCategory = std::move(c); }
    [[nodiscard]] QStringList& hotLevelSet() { return m_hotLevelSet; }
    [[nodiscard]] const QList<FlashActionModel>& flashActions() const { return m_flashActions; }

    // Builds the categories once, later calls only refresh; the callback gets true or a
    // reason map {"stage", "reason", ...}. While nothing is built, a failed reply is taken
    // from the last good build's stored one, or else the build is tried again by itself,
    // waiting longer each time (firstMs doubling to maxMs). Built from stored replies, the
    // stored ones are fetched again in the background.
    void requestNewsNavBar(std::function<void(const ordered_json&)> callback = {});
    static constexpr const char* kStoredChannelListKey = "storedNewsChannelList";
    static constexpr const char* kStoredClassifyKey = "storedNewsClassify";
    static constexpr int kNavRetryFirstMs = 2000;
    static constexpr int kNavRetryMaxMs = 60000;
    void setNavRetryTiming(int firstMs, int maxMs);
    [[nodiscard]] bool navRetryPending() const { return m_navRetry.isActive(); }
    [[nodiscard]] bool builtFromStored() const { return m_navFromStored; }
    void reconnectToNetwork();
    void cleanHistData();
    // Live intake; id -1 marks a hot update. A mistyped item throws corekit::jsonfield::FormatError.
    // `itemText` is the text the item was parsed from, when the caller has it: the log line
    // then uses it instead of writing the item out again, where it is the same text, and the
    // cache keeps it instead of the document.
    void receiveMsg(ordered_json item, qint64 id, bool broadcastToSub = false, QByteArrayView itemText = {});
    // The same for an item read in place from its text (which is also its dump). `frame`, when
    // the text lies in it, is what the cache keeps instead of a copy of the text.
    void receiveMsg(const corekit::FlatJson& item, qint64 id, bool broadcastToSub = false, const QByteArray& frame = {});
    void applyCachedFlashHistory(QList<ordered_json> items);
    // The first category with the id, else the one on screen (may be null before the build).
    [[nodiscard]] NewsCategoryPtr getCategoryModelById(qint64 id) const;

    // Top flash actions. An element that is not an object leaves the list unchanged and throws.
    void receFlasshAction(const ordered_json& array);
    void checkFlashActionExpiration();

    // Seams filled by the app: the REST source, the sockets.
    void setRestSource(NewsRestSource* source);
    std::function<void()> connectFlashSocket;
    std::function<void(qint64 classifyId)> subscribeClassify;

    // History paging and the feed's one request limit.
    [[nodiscard]] NewsHistoryRequest& historyRequest() { return *m_historyRequest; }
    void reqNewshistory(const QDateTime& time, NewsCategoryPtr category, bool bIsClean = false);
    void checkAndRecordFlashRequest(std::function<void(bool admitted)> done);

    // Tests: back to the empty state.
    void resetForTests();

signals:
    // strSetTopNewsKey
    void topNewsChanged();
    // strNewsNaBarKey
    void navBarReady(app::NewsCategoryPtr current);

private:
    void reqNewsClassify(std::function<void(const ordered_json&)> callback);
    void scheduleNavRetry(bool refreshOnly);
    void onNavRetry();
    void newRequestNewsData();
    // The live intake past the cache: a hot update's merge, or the record and categories.
    template <class J>
    void applyReceived(const J& item, qint64 id, bool broadcastToSub, const QString& textId);
    // The record's road into the main category and the category on screen.
    void applyRecord(const NewsModelPtr& model, bool broadcastToSub);
    // `accepted`: NewSettingMag::mbIsAdd of the item for the category, decided once per item.
    // `again`: the category met this record a moment ago (the main category on screen).
    bool applyFlashToCategory(bool accepted, const NewsModelPtr& model, qint64 action,
                              const NewsCategoryPtr& category, bool bIsLog, bool notifyUi, bool again = false);
    void syncModelToSubWindow(bool acceptedByMain, const NewsModel& model);
    void removeFlashAction(const QString& id);
    [[nodiscard]] static std::optional<qint64> actionOf(const ordered_json& item);

    qint64 m_mainId = kInitialMainId;
    AcceptIds m_mainChannelIds;
    QList<NewsCategoryPtr> m_categoryList;
    QList<NewsClassifyModel> m_navClassifyList;
    QList<NewsClassifyModel> m_classifyList;
    NewsCategoryPtr m_curCategory;
    QStringList m_hotLevelSet;
    QList<FlashActionModel> m_flashActions;
    NewsRestSource* m_rest = nullptr;
    NewsHistoryRequest* m_historyRequest = nullptr;
    QTimer m_navRetry;
    int m_navFailures = 0;
    int m_navRetryFirstMs = kNavRetryFirstMs;
    int m_navRetryMaxMs = kNavRetryMaxMs;
    bool m_navRetryRefreshOnly = false;
    bool m_navFromStored = false;
    std::optional<ordered_json> m_channelListReply; // the live channels of the build in flight
};

} // namespace app
