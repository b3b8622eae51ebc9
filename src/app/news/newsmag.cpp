/*
 * Builds the news category list from two service replies and then keeps its items current.
 * requestNewsNavBar takes the main id from the channel list and hands over to reqNewsClassify,
 * which fills m_categoryList, selects the first entry and opens the feed. When the service fails
 * at a start, stored replies stand in, and m_navRetry asks again with growing waits. A pushed item
 * goes through receiveMsg into the JSON cache first, then through applyRecord to the main and the
 * current category. The main category's result goes to the sub windows, the current one's to the
 * pages by notification.
 */
#include "app/news/newsmag.h"

#include "app/news/newrechandle.h"
#include "app/news/newsflashapi.h"
#include "app/news/newsettingmag.h"
#include "corekit/jsonfields.h"
#include "app/news/plusfilter.h"
#include "app/news/voicemag.h"
#include "corekit/clock.h"
#include "corekit/jsonflat.h"
#include "corekit/jsontext.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/net/neterror.h"
#include "corekit/notifycenter.h"
#include "corekit/toastsink.h"

#include <QScopeGuard>
#include <QTimer>
#include <QTimeZone>
#include <algorithm>

namespace app {

using namespace corekit::jsonfield;
using corekit::LogUtils;

// The base source answers with a failed reply, and does so from the event loop, so a caller never
// gets its reply while still inside the request. Nothing is called if context is destroyed first.
void NewsRestSource::requestNewsChannelList(QObject* context, Reply reply)
{
    QTimer::singleShot(0, context, [reply] { reply(FlashReply::of(ServiceFamily::FlashData, std::nullopt)); });
}

void NewsRestSource::requestNewsClassify(QObject* context, Reply reply)
{
    QTimer::singleShot(0, context, [reply] { reply(FlashReply::of(ServiceFamily::FlashData, std::nullopt)); });
}

namespace {
NewsRestSource& defaultRest() { return NewsFlashApi::instance(); }

ordered_json reason(const char* stage, const char* why)
{
    return ordered_json{{"stage", stage}, {"reason", why}};
}
} // namespace

NewsMag& NewsMag::instance()
{
    static NewsMag s;
    return s;
}

// The history request reads the hot levels and the main id through callbacks, so it works with the
// values at the time of use, not with copies taken here.
NewsMag::NewsMag()
    : m_mainChannelIds(std::make_shared<std::vector<qint64>>(std::vector<qint64>{1, 5})),
      m_historyRequest(new NewsHistoryRequest([this] { return m_hotLevelSet; }, [this] { return m_mainId; }, this))
{
    m_historyRequest->afterMainMerged = [](const NewsCategoryPtr& c) { VoiceMag::instance().tryPlayLatestHistoryVoice(c); };
    if (auto hot = corekit::LocalStorageUtil::getList(QStringLiteral("strHotKey")))
        for (const ordered_json& v : *hot) {
            const QString s = textForm(v);
            // Entries are compared in their text form, so a level stored twice is selected once.
            if (!m_hotLevelSet.contains(s))
                m_hotLevelSet << s;
        }
    PlusFilterBridge::init();
    m_navRetry.setSingleShot(true);
    connect(&m_navRetry, &QTimer::timeout, this, &NewsMag::onNavRetry);
}

void NewsMag::reqNewshistory(const QDateTime& time, NewsCategoryPtr category, bool bIsClean)
{
    m_historyRequest->reqNewshistory(time, std::move(category), bIsClean);
}

void NewsMag::checkAndRecordFlashRequest(std::function<void(bool)> done)
{
    m_historyRequest->checkAndRecordFlashRequest(std::move(done));
}

void NewsMag::resetForTests()
{
    m_mainId = kInitialMainId;
    // A fresh vector, not a cleared one: whoever still holds the old shared pointer does not see
    // its ids change.
    m_mainChannelIds = std::make_shared<std::vector<qint64>>(std::vector<qint64>{1, 5});
    m_categoryList.clear();
    m_navClassifyList.clear();
    m_classifyList.clear();
    m_curCategory.reset();
    m_hotLevelSet.clear();
    m_flashActions.clear();
    m_rest = nullptr;
    connectFlashSocket = {};
    subscribeClassify = {};
    m_historyRequest->resetForTests();
    m_navRetry.stop();
    m_navFailures = 0;
    m_navFromStored = false;
    m_navRetryRefreshOnly = false;
    m_channelListReply.reset();
    m_navRetryFirstMs = kNavRetryFirstMs;
    m_navRetryMaxMs = kNavRetryMaxMs;
    m_historyRequest->afterMainMerged = [](const NewsCategoryPtr& c) { VoiceMag::instance().tryPlayLatestHistoryVoice(c); };
    NewsJsonCache::instance().clear();
    NewsModelCache::instance().clear();
}

void NewsMag::setRestSource(NewsRestSource* source) { m_rest = source; }

namespace {
const QString kStoredChannelList = QString::fromLatin1(NewsMag::kStoredChannelListKey);
const QString kStoredClassify = QString::fromLatin1(NewsMag::kStoredClassifyKey);

// The last good reply, while nothing is built yet: it carries a start the service fails.
std::optional<FlashReply> storedReply(ServiceFamily family, const QString& key)
{
    std::optional<ordered_json> stored = corekit::LocalStorageUtil::getMap(key);
    // The copy was kept in the envelope made by storedCopy, status 200 plus data, so it passes the
    // same check and the same FlashReply::of as a live body.
    if (!stored || !ServiceCall::accepts(family, *stored))
        return std::nullopt;
    LogUtils::i(QStringLiteral("[NewsMag] service reply unavailable, starting from the stored ") + key);
    return FlashReply::of(family, stored);
}

// A good reply as it is kept for a later start.
ordered_json storedCopy(const ordered_json& data) { return ordered_json{{"status", 200}, {"data", data}}; }

// A reply that never came (DioHttps has told the user) or came broken is "empty"; a refused
// status is the service's "timeout".
bool lost(const FlashReply& r)
{
    if (r.ok())
        return false;
    // An exception_ptr can't be asked for its type, so the failure is rethrown and sorted by the
    // handlers. An ApiError is an answer that refused; anything else counts as lost.
    try {
        std::rethrow_exception(r.failure);
    } catch (const corekit::ApiError&) {
        return false;
    } catch (...) {
        return true;
    }
}
// The refused status as the build's reason tells it.
ordered_json codeOf(const FlashReply& r)
{
    const std::optional<int> code = r.refusedStatus();
    // A refused 503 is reported as 503; code -1 and failures that carry no status are reported as
    // null.
    return code && *code != -1 ? ordered_json(*code) : ordered_json(nullptr);
}
} // namespace

// What dataOf throws does not leave this call: it is kept in the reply, where lost() and
// refusedStatus() rethrow it to learn its kind. Callers therefore check ok() before they read
// data.
FlashReply FlashReply::of(ServiceFamily family, const std::optional<ordered_json>& body)
{
    if (!body)
        return failed(std::make_exception_ptr(corekit::NetError(-1, QStringLiteral("no reply"), std::nullopt)));
    try {
        return {ServiceCall::dataOf(family, *body), {}};
    } catch (...) {
        return failed(std::current_exception());
    }
}

// Empty both for a good reply and for a failure that is not an ApiError, so an empty result alone
// does not mean success.
std::optional<int> FlashReply::refusedStatus() const
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const corekit::ApiError& e) {
        return e.code();
    } catch (...) {
        return std::nullopt;
    }
}

void NewsMag::setNavRetryTiming(int firstMs, int maxMs)
{
    m_navRetryFirstMs = firstMs;
    m_navRetryMaxMs = maxMs;
}

void NewsMag::scheduleNavRetry(bool refreshOnly)
{
    // The wait doubles with each failure in a row up to the maximum: with 1000 and 60000 ms it
    // runs 1000, 2000, 4000 and so on to 32000, then stays at 60000. Stopping the shift at 16
    // keeps the 64-bit product from overflowing however long the service is away.
    const qint64 wait = qMin(qint64(m_navRetryFirstMs) << qMin(m_navFailures++, 16), qint64(m_navRetryMaxMs));
    m_navRetryRefreshOnly = refreshOnly;
    m_navRetry.start(int(wait));
}

void NewsMag::onNavRetry()
{
    // With nothing built the whole start is repeated, and its own done handler schedules the next
    // try.
    if (!m_navRetryRefreshOnly) {
        requestNewsNavBar();
        return;
    }
    // Built from stored replies: fetch both again and keep them for the next start; the
    // categories on screen stay as built.
    NewsRestSource& rest = m_rest ? *m_rest : defaultRest();
    rest.requestNewsChannelList(this, [this](FlashReply channels) {
        if (!channels.ok()) {
            scheduleNavRetry(true);
            return;
        }
        // The source is looked up again, because setRestSource may have replaced it while the
        // first reply was on its way.
        NewsRestSource& rest = m_rest ? *m_rest : defaultRest();
        rest.requestNewsClassify(this, [this, channels = std::move(channels)](FlashReply classify) {
            if (!classify.ok()) {
                scheduleNavRetry(true);
                return;
            }
            // Neither reply is stored until both have come, so the two stored copies stem from the
            // same round. If either fails, the next try fetches both again.
            corekit::LocalStorageUtil::setData(kStoredChannelList, storedCopy(channels.data));
            corekit::LocalStorageUtil::setData(kStoredClassify, storedCopy(classify.data));
            m_navFailures = 0;
            m_navFromStored = false;
            LogUtils::i(QStringLiteral("[NewsMag] stored channel list refreshed"));
        });
    });
}

void NewsMag::requestNewsNavBar(std::function<void(const ordered_json&)> callback)
{
    // A pending refresh of the stored replies is left running, since it does not build the list
    // and so can't double this call.
    if (!m_navRetryRefreshOnly)
        m_navRetry.stop(); // the page's button and the timer start the same build
    // The outcome is judged by m_categoryList and not by r: a failed repeat over a list built from
    // live replies schedules nothing and resets the failure count.
    auto done = [this, callback](const ordered_json& r) {
        // Nothing built: ask again by itself, waiting longer each time; built from a stored
        // reply: refresh the stored ones in the background.
        if (m_categoryList.isEmpty())
            scheduleNavRetry(false);
        else if (m_navFromStored && !m_navRetry.isActive())
            scheduleNavRetry(true);
        else
            m_navFailures = 0;
        if (callback)
            callback(r);
    };
    NewsRestSource& rest = m_rest ? *m_rest : defaultRest();
    rest.requestNewsChannelList(this, [this, done, callback](FlashReply reply) {
        // Stored replies serve only a start. Once a list stands, a failed request is reported and
        // the list stays as it is.
        const bool starting = m_categoryList.isEmpty();
        if (reply.ok()) {
            // Held until the classify step has succeeded, which is when it is written to storage.
            m_channelListReply = reply.data;
        } else if (std::optional<FlashReply> stored =
                       starting ? storedReply(ServiceFamily::FlashData, kStoredChannelList) : std::nullopt) {
            reply = std::move(*stored);
            // Without a live reply held, the classify step does not write the stored list back as
            // if it were new.
            m_channelListReply.reset();
            m_navFromStored = true;
        }
        if (lost(reply)) {
            LogUtils::e(QStringLiteral("requestNewsNavBar 返回为空响应"));
            done(reason("nav", "null_response"));
            return;
        }
        if (!reply.ok()) {
            corekit::ToastSink::show(corekit::ToastKind::Error, QStringLiteral("超时...."));
            ordered_json r = reason("nav", "http_status");
            r["code"] = codeOf(reply);
            done(r);
            return;
        }
        try {
            const ordered_json& data = reply.data;
            if (!data.is_array())
                throw corekit::jsonfield::FormatError("channel list without a \"data\" array");
            // An empty array is accepted and leaves the main id and its channel ids as they were.
            if (!data.empty()) {
                const ordered_json& first = data.at(0);
                const ordered_json* id = member(first, "id");
                if (!id || !id->is_number_integer())
                    throw corekit::jsonfield::FormatError("channel without an integer \"id\"");
                m_mainId = id->get<qint64>();
                if (const ordered_json* real = member(first, "real_channels"); real && real->is_array()) {
                    // Refilled in place, because the main category is built with this same shared
                    // pointer and a new vector would not reach holders of the old one. Entries
                    // that are no integers are skipped: [1, "x", 5] gives 1 and 5. Without a
                    // real_channels array the former ids stay.
                    m_mainChannelIds->clear();
                    for (const ordered_json& c : *real)
                        if (c.is_number_integer())
                            m_mainChannelIds->push_back(c.get<qint64>());
                }
            }
            // done travels along, so the caller hears once, from the classify step, how the whole
            // build ended.
            reqNewsClassify(done);
        } catch (const std::exception& e) {
            LogUtils::e(QStringLiteral("requestNewsNavBar 处理响应异常: ") + QString::fromUtf8(e.what()));
            // A list that could not be read must not stay held, or a later successful build could
            // store it.
            m_channelListReply.reset();
            ordered_json r = reason("nav", "exception");
            r["error"] = e.what();
            done(r);
        }
    });
}

void NewsMag::reqNewsClassify(std::function<void(const ordered_json&)> callback)
{
    auto done = [callback](const ordered_json& r) {
        if (callback)
            callback(r);
    };
    // The list is built once. A later call empties the categories, connects again and reports
    // success without asking for the groups.
    if (!m_categoryList.isEmpty()) {
        reconnectToNetwork();
        done(true);
        return;
    }
    NewsRestSource& rest = m_rest ? *m_rest : defaultRest();
    rest.requestNewsClassify(this, [this, done](FlashReply reply) {
        // Noted before the stored copy may replace reply, because that copy is ok() too and must
        // not be saved again as a live one.
        const bool live = reply.ok();
        if (!live) {
            if (std::optional<FlashReply> stored = storedReply(ServiceFamily::FlashClassify, kStoredClassify)) {
                reply = std::move(*stored);
                m_navFromStored = true;
            }
        }
        if (lost(reply)) {
            LogUtils::e(QStringLiteral("reqNewsClasssify 返回为空响应"));
            done(reason("classify", "null_response"));
            return;
        }
        try {
            if (!reply.ok()) {
                corekit::ToastSink::show(corekit::ToastKind::Error, QStringLiteral("超时...."));
                ordered_json r = reason("classify", "http_status");
                r["code"] = codeOf(reply);
                done(r);
                return;
            }
            // Read every group before touching the hub, so a bad reply changes nothing.
            QList<NewsClassifyModel> groups;
            // Null data means no groups; the build then goes on with the main category alone.
            if (const ordered_json& data = reply.data; !data.is_null()) {
                if (!data.is_array())
                    throw corekit::jsonfield::FormatError("classify \"data\" is not an array");
                for (const ordered_json& g : data)
                    groups.append(NewsClassifyModel::fromJson(g));
            }
            m_navClassifyList += groups;
            m_categoryList.clear();
            m_classifyList.clear();
            // The main category goes in first. The selection below and the search order in
            // applyReceived depend on that place.
            m_categoryList.append(std::make_shared<NewsCategoryModel>(m_mainChannelIds, m_mainId, QList<NewsModelPtr>{},
                                                                      kMainName, kMainName));
            NewsClassifyModel mainEntry;
            mainEntry.name = kMainName;
            mainEntry.id = m_mainId;
            m_classifyList.append(mainEntry);
            for (NewsClassifyModel& group : m_navClassifyList) {
                m_classifyList.append(group);
                for (const NewsCategoryPtr& child : group.categories) {
                    // A child takes just its own id, so child 7 gets {7}, whereas the main
                    // category gets the ids of real_channels.
                    auto ids = std::make_shared<std::vector<qint64>>(std::vector<qint64>{child->id});
                    m_categoryList.append(std::make_shared<NewsCategoryModel>(ids, child->id, QList<NewsModelPtr>{},
                                                                              child->name, group.name));
                    // A vector of its own, apart from the one given to the entry in
                    // m_categoryList, so a change to one does not reach the other.
                    child->acceptIds = std::make_shared<std::vector<qint64>>(std::vector<qint64>{child->id});
                }
            }
            // Valid even when the service sent no groups, as the main category was added above.
            m_curCategory = m_categoryList.first();
            LogUtils::i(QStringLiteral("[NewsMag] classify ok count=%1 sel=%2").arg(m_categoryList.size()).arg(m_curCategory->id));
            emit navBarReady(m_curCategory);
            corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strNewsNaBarKey, QVariant::fromValue(m_curCategory));
            // Both replies of a good build are kept for a later start the service fails.
            if (live)
                corekit::LocalStorageUtil::setData(kStoredClassify, storedCopy(reply.data));
            // Empty when the channel list itself came from storage, so nothing is rewritten then.
            if (m_channelListReply)
                corekit::LocalStorageUtil::setData(kStoredChannelList, storedCopy(*m_channelListReply));
            m_channelListReply.reset();
            // The feed is opened last, when the list and the current category stand, because
            // pushed items are applied to both.
            newRequestNewsData();
            done(true);
        } catch (const std::exception& e) {
            LogUtils::e(QStringLiteral("reqNewsClasssify 处理响应异常: ") + QString::fromUtf8(e.what()));
            ordered_json r = reason("classify", "exception");
            r["error"] = e.what();
            done(r);
        }
    });
}

void NewsMag::newRequestNewsData()
{
    if (!m_curCategory)
        return;
    // The main category needs no subscription of its own here. For another one it is sent before
    // the connect call. Both hooks may be unset and are then skipped.
    if (m_curCategory->id != m_mainId && subscribeClassify)
        subscribeClassify(m_curCategory->id);
    if (connectFlashSocket)
        connectFlashSocket();
}

void NewsMag::reconnectToNetwork()
{
    // Emptied before the feed is opened again, so new items do not land among the old ones.
    cleanHistData();
    newRequestNewsData();
}

void NewsMag::cleanHistData()
{
    // Caches and lists are emptied together: the hot branch of applyReceived takes a cached id as
    // a sign that the item may be in a list.
    NewsJsonCache::instance().clear();
    NewsModelCache::instance().clear();
    for (const NewsCategoryPtr& c : m_categoryList)
        c->clearNews();
}

std::optional<qint64> NewsMag::actionOf(const ordered_json& item)
{
    return lenientInt(member(item, "action"));
}

void NewsMag::receiveMsg(ordered_json received, qint64 id, bool broadcastToSub, QByteArrayView itemText)
{
    // The text at hand is logged when it equals the dump of the document, which spares writing the
    // document out a second time.
    if (!itemText.isEmpty() && corekit::isDumpOf(itemText, received))
        LogUtils::i(u"快讯推送:", itemText);
    else
        LogUtils::i(u"快讯推送:", corekit::dumpJson(received));
    const std::optional<qint64> action = actionOf(received);
    // 1 adds, 2 updates and 3 deletes. An item without a number there, or with 0 or 4, is logged
    // but reaches neither the cache nor the categories.
    if (!action || *action < 1 || *action > 3)
        return;
    QString textId; // one id text for the cache's table, the record and the category's set
    if (!itemText.isEmpty()) {
        // The cache keeps the text; the document serves the record and goes with this call.
        NewsJsonCache::instance().updateFromText(received, itemText, &textId);
        // Runs when the scope is left, thus after applyReceived has read the document, and also if
        // that call throws.
        const auto tidy = qScopeGuard([&received] { NewsJsonCache::takeApart(received); });
        applyReceived(received, id, broadcastToSub, textId);
        return;
    }
    // One document for the cache and the record: the cache keeps it, nothing copies it.
    const auto doc = NewsJsonCache::makeDocument(std::move(received));
    // received has been moved from, so from here on the item may be read through doc only.
    NewsJsonCache::instance().updateFromJson(doc, false, &textId);
    applyReceived(*doc, id, broadcastToSub, textId);
}

void NewsMag::receiveMsg(const corekit::FlatJson& received, qint64 id, bool broadcastToSub, const QByteArray& frame)
{
    LogUtils::i(u"快讯推送:", received.text());
    const corekit::FlatValue& item = received.root();
    const std::optional<qint64> action = lenientInt(member(item, "action"));
    if (!action || *action < 1 || *action > 3)
        return;
    QString textId;
    // The cache is brought up to date before the categories, as in the other overload, since
    // applyReceived may look the id up there.
    NewsJsonCache::instance().updateFromText(item, received.text(), &textId, frame);
    applyReceived(item, id, broadcastToSub, textId);
}

template <class J>
void NewsMag::applyReceived(const J& item, qint64 id, bool broadcastToSub, const QString& textId)
{
    // An id of -1 marks a change of an item's hot value, not a whole item. The record already in a
    // list is changed in place.
    if (id == -1) {
        const NewsModel hotModel = NewsModel::fromJson(item);
        // An id the cache does not hold is dropped before the lists are searched.
        if (!NewsJsonCache::instance().contains(hotModel.id))
            return;
        for (const NewsCategoryPtr& c : m_categoryList) {
            for (const NewsModelPtr& n : c->newsList) {
                if (n && n->id == hotModel.id) {
                    // Marked as an update, so those who are told take it for a change to a known
                    // item and not for an addition.
                    n->action = 2;
                    n->hot = hotModel.hot;
                    c->lastChangedNews = n;
                    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strAddNewsKey, QVariant::fromValue(c));
                    if (c->id == m_mainId)
                        NewRecHandle::broadcastNewsModelToSubWindow(*n);
                    // The search ends at the first category that holds the item, and only that one
                    // is announced. As the main category stands first, it goes before the others.
                    return;
                }
            }
        }
        if (m_hotLevelSet.isEmpty())
            return;
        // The item is cached but in no list. With hot levels selected, its new value may let it
        // in, so it runs through applyRecord like a fresh record and is judged anew.
        if (NewsModelPtr added = NewsJsonCache::instance().takeAsHotAdd(hotModel.id, hotModel.hot))
            applyRecord(added, broadcastToSub);
        return;
    }
    applyRecord(makeNewsModel(item, textId), broadcastToSub);
}

void NewsMag::applyRecord(const NewsModelPtr& model, bool broadcastToSub)
{
    // Copied up front because applyFlashToCategory rewrites model->action. An update that the main
    // list had to insert leaves 1 there, yet the current category must still be handled as an
    // update.
    const qint64 action = model->action;
    bool inserted = false;
    // Whether a category takes the item depends on the item and the category only: decide
    // it once for each category the item meets.
    NewsCategoryPtr main;
    std::optional<bool> mainAccepts;
    if (broadcastToSub) {
        if ((main = getCategoryModelById(m_mainId))) {
            mainAccepts = NewSettingMag::mbIsAdd(*model, *main);
            inserted = applyFlashToCategory(*mainAccepts, model, action, main, false, false);
            // Sent after the main list was handled, so the sub windows get the rewritten action: 1
            // for an update that turned into an add.
            syncModelToSubWindow(*mainAccepts, *model);
        }
    }
    if (m_curCategory) {
        // True only if the main pass ran on this same category, and then mainAccepts has been set,
        // so reading it is valid. The second pass still matters, because it is the one that logs
        // and notifies.
        const bool again = m_curCategory == main;
        const bool accepted = again ? *mainAccepts : NewSettingMag::mbIsAdd(*model, *m_curCategory);
        // The call stands left of the || on purpose: the other way round, an insert into the main
        // list would skip the current category altogether.
        inserted = applyFlashToCategory(accepted, model, action, m_curCategory, true, true, again) || inserted;
    }
    // Run once for the item, even when both categories took it in.
    if (inserted)
        NewRecHandle::runAddNewsSideEffects(*model);
}

bool NewsMag::applyFlashToCategory(bool accepted, const NewsModelPtr& model, qint64 action,
                                   const NewsCategoryPtr& category, bool bIsLog, bool notifyUi, bool again)
{
    // A delete goes on even if the category would not accept the item, so a record that got in
    // under earlier settings can still be removed.
    if (!accepted && action != 3) {
        if (bIsLog && action == 1)
            LogUtils::i(QStringLiteral("不添加 iAction:%1 ").arg(action) + model->content);
        return false;
    }
    bool result = false;
    if (action == 1) {
        // Met again, the add fails as it would: the record is in the list, or its markup kept
        // it out the first time.
        result = !again && NewRecHandle::insertFlashNews(model, *category);
        model->action = 1;
    } else if (action == 2) {
        // An update with no record to change is tried as an add, and the action turns to 1 only if
        // that insert worked.
        if (!NewRecHandle::handleUpdateNews(model, *category)) {
            result = NewRecHandle::insertFlashNews(model, *category);
            if (result)
                model->action = 1;
        } else {
            // Set again because the main pass may have left 1: if the main list lacked the item
            // and this one has it, the pages must hear of an update.
            model->action = 2;
        }
    } else if (action == 3) {
        NewRecHandle::handleDeleteNews(model, *category);
        // The top news entry goes with the main category's delete only, not with that of a child
        // category.
        if (category->id == m_mainId)
            removeFlashAction(model->id);
        model->action = 3;
    }
    if (notifyUi) {
        // Set before posting, so receivers find the record on the category they are handed. They
        // are told even when result is false, as with an update in place or a delete.
        category->lastChangedNews = model;
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strAddNewsKey, QVariant::fromValue(category));
    }
    return result;
}

void NewsMag::syncModelToSubWindow(bool acceptedByMain, const NewsModel& model)
{
    // A delete is passed on whatever the main category decided; an add or update only if it
    // accepted the item.
    if (model.action == 3 || ((model.action == 1 || model.action == 2) && acceptedByMain))
        NewRecHandle::broadcastNewsModelToSubWindow(model);
}

void NewsMag::applyCachedFlashHistory(QList<ordered_json> items)
{
    NewsCategoryPtr main = getCategoryModelById(m_mainId);
    if (!items.isEmpty() && main) {
        QList<ordered_json> usable;
        for (ordered_json& it : items) {
            const ordered_json* a = member(it, "action");
            // Deleted items are left out, while an item without an action is kept.
            if (a && a->is_number() && lenientInt(a) == 3)
                continue;
            usable.append(it);
        }
        if (!usable.isEmpty()) {
            const qint64 now = corekit::Clock::nowMs() / 1000;
            // The Beijing wall clock, 8 hours ahead, written as a UTC time and set back 3600 days
            // (311040000 s). For now = 1700000000 this gives 1700028800 - 311040000 = 1388988800.
            const QDateTime cutoff = QDateTime::fromSecsSinceEpoch(now + 8 * 3600 - 311040000LL, QTimeZone::utc());
            // The pages are told only if the main category is the one on screen.
            const bool notify = m_curCategory == main;
            LogUtils::i(QStringLiteral("[FlashHistory] cachedFlashNews raw=%1 usable=%2 notify=%3")
                            .arg(items.size()).arg(usable.size()).arg(notify ? QStringLiteral("true") : QStringLiteral("false")));
            // Reached only with usable items, so a delivery without them leaves the cache alone.
            // The cache is filled again before the page is merged below.
            NewsJsonCache::instance().clear();
            for (ordered_json& it : usable)
                NewsJsonCache::instance().updateFromJson(it, true);
            m_historyRequest->analyzeHistoryDate(usable, cutoff, main, true, false, notify);
        }
    }
    // With the filter on, a clean page is requested as well, even if no cached items came.
    if (PlusFilterMag::instance().isFiltering() && main)
        reqNewshistory(corekit::Clock::now(), main, true);
}

// An unknown id yields the current category, which may be null. Callers must test the result and
// can't assume that it carries the id they asked for.
NewsCategoryPtr NewsMag::getCategoryModelById(qint64 id) const
{
    for (const NewsCategoryPtr& c : m_categoryList)
        if (c->id == id)
            return c;
    return m_curCategory;
}

void NewsMag::receFlasshAction(const ordered_json& array)
{
    // An empty array does not clear the top news; the present list stays.
    if (!array.is_array() || array.empty())
        return;
    QList<FlashActionModel> list;
    // Read into a local list first, so if an entry throws, m_flashActions keeps its former
    // content.
    for (const ordered_json& e : array)
        list.append(FlashActionModel::fromJson(e));
    // Earliest display time first; entries with the same time keep the order in which they were
    // delivered.
    std::stable_sort(list.begin(), list.end(),
                     [](const FlashActionModel& a, const FlashActionModel& b) { return a.displayTime < b.displayTime; });
    m_flashActions = list;
    emit topNewsChanged();
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strSetTopNewsKey);
}

void NewsMag::removeFlashAction(const QString& id)
{
    m_flashActions.erase(std::remove_if(m_flashActions.begin(), m_flashActions.end(),
                                        [&](const FlashActionModel& a) { return a.flashId == id; }),
                         m_flashActions.end());
    // Announced even if no entry had this id.
    emit topNewsChanged();
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strSetTopNewsKey);
}

void NewsMag::checkFlashActionExpiration()
{
    const QDateTime now = corekit::Clock::now();
    // Works only when called during second 0 of a minute, so an entry that expires at 10:00:20
    // stays until a call at 10:01:00.
    if (now.time().second() != 0)
        return;
    m_flashActions.erase(std::remove_if(m_flashActions.begin(), m_flashActions.end(),
                                        [&](const FlashActionModel& a) { return a.expirationTime < now; }),
                         m_flashActions.end());
}

} // namespace app
