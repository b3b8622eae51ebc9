/*
 * Fetches older pages of a category and merges them into its list. reqNewshistory checks the age
 * limit and picks the hot or the ordinary route; both pass the rate limit before anything is sent.
 * The ordinary route then goes through handlePage, which fetches hot labels and, for VIP users,
 * item details before the merge, while the hot route merges its rows at once. Both end in
 * analyzeHistoryDate, which changes the category and tells the UI. Times appear as true instants
 * and as Beijing readings, eight hours apart, and the two must not be compared with each other.
 */
#include "app/news/newshistoryrequest.h"

#include "app/core/neighbours.h"
#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/session.h"
#include "app/news/modelutiles.h"
#include "app/news/newscaches.h"
#include "app/news/newsettingmag.h"
#include "app/news/newsflashapi.h"
#include "corekit/jsonfields.h"
#include "app/news/newssupport.h"
#include "app/news/plusfilter.h"
#include "app/news/voicemag.h"
#include "corekit/clock.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"
#include "corekit/notifycenter.h"
#include "corekit/timezonedata.h"
#include "corekit/toastsink.h"
#include "uikit/myglobal.h"
#include "uikit/widgets/dialogs.h"

#include <QPointer>
#include <QTimeZone>
#include <QUrlQuery>
#include <algorithm>
#include <limits>
#include <memory>

namespace app {

using namespace corekit::jsonfield;
using corekit::LogUtils;

namespace {
using newssupport::isPlusMember;
void showTimeout() { corekit::ToastSink::show(corekit::ToastKind::Error, QStringLiteral("超时....")); }

void defaultWarning(std::function<void()> closed)
{
    // With no window to show the dialog on, closed runs at once; otherwise the warning would count
    // as open for good and the waiting request would never be answered.
    QWidget* host = MyGlobal::toastHost();
    if (!host) {
        closed();
        return;
    }
    DialogUtils::showInfoDialog(QStringLiteral("频繁请求可能导致账号被封禁，请谨慎操作"), host, QStringLiteral("提示"), true,
                                std::move(closed));
}

// The row's text id, or none when the row cannot be read as an item.
std::optional<QString> rowId(const ordered_json& row)
{
    if (!row.is_object())
        return std::nullopt;
    const ordered_json* id = member(row, "id");
    if (!id || !id->is_string())
        return std::nullopt;
    return QString::fromStdString(id->get<std::string>());
}
} // namespace

// Both providers are asked again at each use, so a changed hot selection or main id takes effect
// without a new object.
NewsHistoryRequest::NewsHistoryRequest(std::function<QStringList()> hotSelectedProvider,
                                       std::function<qint64()> mainIdProvider, QObject* parent)
    : QObject(parent), m_hotSelected(std::move(hotSelectedProvider)), m_mainId(std::move(mainIdProvider))
{
}

void NewsHistoryRequest::resetForTests()
{
    m_requestTimes.clear();
    m_warnOpenedAt.reset();
    m_warnClosedAt.reset();
    m_warnShowing = false;
    m_hotIdList.clear();
    m_vipDetails.clear();
    warningPresenter = {};
    afterMainMerged = {};
}

QDateTime NewsHistoryRequest::beijingReading(const QDateTime& instant)
{
    // Moves the clock on by eight hours but labels it UTC, so formatting it prints Beijing time on
    // any machine: 16:30 UTC becomes 00:30 of the next day. The result is a reading and no longer
    // the same instant; take the eight hours off before comparing it with an item's time.
    return QDateTime::fromSecsSinceEpoch(instant.toSecsSinceEpoch() + 8 * 3600, QTimeZone::utc());
}

QDateTime NewsHistoryRequest::historyFloor()
{
    // On the same shifted scale as beijingReading, so the two can be compared directly.
    return QDateTime::fromSecsSinceEpoch(corekit::Clock::nowMs() / 1000 + 8 * 3600 - kFloorSecs, QTimeZone::utc());
}

QString NewsHistoryRequest::maxTimeText(const QDateTime& reading)
{
    return reading.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void NewsHistoryRequest::checkAndRecordFlashRequest(std::function<void(bool)> done)
{
    const qint64 now = corekit::Clock::nowMs();
    // A sliding window: only admissions from the last kWindowMs count. Refused requests are not
    // recorded, so repeated tries do not lengthen the wait.
    m_requestTimes.removeIf([now](qint64 t) { return now - t > kWindowMs; });
    if (m_requestTimes.size() < kLimit) {
        m_requestTimes << now;
        done(true);
        return;
    }
    // Beyond the limit a request is refused either way; this only decides whether the user is
    // told. It takes that no warning is open, that a full window has passed since the last one
    // closed and that more than one has passed since it was due.
    const bool mayWarn = !m_warnShowing && (!m_warnClosedAt || now - *m_warnClosedAt >= kWindowMs)
        && (!m_warnOpenedAt || now - *m_warnOpenedAt > kWindowMs);
    if (!mayWarn) {
        done(false);
        return;
    }
    // Set before the dialog opens, so requests refused while it is up are turned away without a
    // second one.
    m_warnShowing = true;
    // The dialog can outlive this object; its state is then left alone, but done still gets its
    // answer.
    QPointer<NewsHistoryRequest> self(this);
    auto closed = [self, now, done] {
        if (self) {
            self->m_warnClosedAt = corekit::Clock::nowMs();
            // The moment of the refusal, not of the closing, which may come much later.
            self->m_warnOpenedAt = now;
            self->m_warnShowing = false;
        }
        done(false);
    };
    if (warningPresenter)
        warningPresenter(closed);
    else
        defaultWarning(closed);
}

void NewsHistoryRequest::reqNewshistory(const QDateTime& time, NewsCategoryPtr category, bool bIsClean)
{
    if (!category)
        return;
    const QDateTime reqTime = beijingReading(time);
    const QDateTime floor = historyFloor();
    // Both sides are Beijing readings. A request below the floor is dropped before the rate limit,
    // so it uses up none of the allowance.
    if (reqTime < floor) {
        LogUtils::i(QStringLiteral("[FlashHistory] skip: reqTime out of range id=%1").arg(category->id));
        return;
    }
    if (!m_hotSelected().isEmpty())
        requestHot(QStringLiteral("max_time"), reqTime, floor, std::move(category), bIsClean);
    else
        requestOther(QStringLiteral("max_time"), reqTime, floor, std::move(category), bIsClean);
}

void NewsHistoryRequest::requestOther(const QString& key, const QDateTime& reqTime, const QDateTime& floor,
                                      NewsCategoryPtr category, bool bIsClean)
{
    checkAndRecordFlashRequest([=, this](bool admitted) {
        if (!admitted) {
            LogUtils::i(QStringLiteral("[FlashHistory] skip: rate limit id=%1").arg(category->id));
            return;
        }
        const QString maxTime = maxTimeText(reqTime);
        const bool isMain = category->id == m_mainId();
        // Membership is read once, when the request goes out, and travels with it, so the reply is
        // handled by the route it was asked on even if the membership changes meanwhile.
        const bool plus = isPlusMember();
        // The request time holds the Beijing reading; the category's items hold instants.
        const QDateTime askedAt = reqTime.addSecs(-8 * 3600);
        auto onReply = [=, this](FlashReply reply) {
            handlePage(std::move(reply), floor, category, bIsClean, isMain, plus, askedAt);
        };
        // Three sources: plus members get their customised list for the main category, other users
        // the brand list, and the other categories their classify history.
        if (isMain && plus) {
            requestCustomizeFlashHistory(maxTime, key, this, onReply);
            return;
        }
        if (isMain)
            NewsFlashApi::instance().requestQuvioFlashList(key, maxTime, category->id,
                                                           VoiceMag::getSpeakerRole(),
                                                           Session::current().isVip(), this, onReply);
        else
            NewsFlashApi::instance().requestClassifyHistory(category->id, key, maxTime, this, onReply);
    });
}

void NewsHistoryRequest::handlePage(FlashReply reply, const QDateTime& floor, NewsCategoryPtr category,
                                    bool bIsClean, bool isMain, bool plus, const QDateTime& askedAt)
{
    const qint64 id = category->id;
    // A failed page leaves the category as it was, even when a clean reload was asked for, because
    // the list is emptied only in the merge. A refusal with a status shows the timeout toast;
    // other failures are only logged.
    if (!reply.ok()) {
        if (const std::optional<int> status = reply.refusedStatus()) {
            LogUtils::i(QStringLiteral("[FlashHistory] http status=%1 id=%2")
                            .arg(*status == -1 ? QStringLiteral("null") : QString::number(*status))
                            .arg(id));
            showTimeout();
        } else {
            LogUtils::i(QStringLiteral("[FlashHistory] response null id=%1").arg(id));
        }
        return;
    }
    QList<ordered_json> rows;
    std::optional<qint64> filteredCount;
    const ordered_json* data = &reply.data;
    // The page comes either as an object with "rows" and perhaps a filtered count, or as a bare
    // array. An object without usable rows counts as an empty page and still merges, so a clean
    // reload then removes the older items.
    if (data && data->is_object()) {
        if (const ordered_json* r = member(*data, "rows"); r && r->is_array())
            for (const ordered_json& e : *r)
                rows << e;
        filteredCount = lenientInt(member(*data, "filtered_count"));
    } else if (data && data->is_array()) {
        for (const ordered_json& e : *data)
            rows << e;
    } else {
        LogUtils::i(QStringLiteral("[FlashHistory] unexpected data type id=%1").arg(id));
        return;
    }
    if (isMain && plus && PlusFilterMag::instance().isFiltering())
        PlusFilterBridge::updateCounts(rows.size(), filteredCount);

    QStringList ids;
    QStringList vipIds;
    for (ordered_json& row : rows) {
        const std::optional<QString> rid = rowId(row);
        if (!rid) {
            LogUtils::e(QStringLiteral("[FlashHistory] row skipped: no text id id=%1").arg(id));
            continue;
        }
        ids << *rid;
        NewsJsonCache::instance().updateFromJson(row, true);
        if (const ordered_json* d = member(row, "data"); d && d->is_object()) {
            const ordered_json* level = member(*d, "vip_level");
            // A missing or null level and the number 0 ask for no detail. Anything else does, so 2
            // is asked for and so is the text "0".
            if (!isNull(level) && !(level->is_number() && level->get<double>() == 0))
                vipIds << *rid;
        }
    }
    const bool vip = Session::current().isVip();
    QPointer<NewsHistoryRequest> self(this);
    // The steps run one after another: labels, then details, then the merge, which reads both from
    // the members filled here. Unreadable labels drop the page before the category is touched; a
    // failed label request gives an empty list and the merge goes on.
    NewsFlashApi::instance().reqFlashHotIdList(ids, this, [=, this](std::optional<QList<ordered_json>> hot) {
        if (!hot) {
            LogUtils::e(QStringLiteral("[FlashHistory] hot labels unreadable id=%1").arg(id));
            return;
        }
        m_hotIdList = *hot;
        auto merge = [=, this] { analyzeHistoryDate(rows, floor, category, bIsClean, true, true, askedAt); };
        if (!vip) {
            merge();
            return;
        }
        NewsFlashApi::instance().requestVipDetail(vipIds, this, [=, this](QList<ordered_json> details) {
            m_vipDetails = std::move(details);
            merge();
        });
    });
}

void NewsHistoryRequest::requestHot(const QString& key, const QDateTime& reqTime, const QDateTime& floor,
                                    NewsCategoryPtr category, bool bIsClean)
{
    checkAndRecordFlashRequest([=, this](bool admitted) {
        if (!admitted) {
            LogUtils::i(QStringLiteral("[FlashHistory] skip: rate limit (hot) id=%1").arg(category->id));
            return;
        }
        const std::vector<qint64> accept = category->acceptIds ? *category->acceptIds : std::vector<qint64>{};
        // The request time already holds the Beijing reading; the params writer adds it again.
        const QDateTime instant = reqTime.addSecs(-8 * 3600);
        NewsFlashApi::instance().requestHotFlashHistory(
            category->id, accept, m_hotSelected(), m_mainId(), instant, key, this,
            [=, this](const FlashReply& reply) {
                if (!reply.ok()) {
                    if (reply.refusedStatus())
                        showTimeout();
                    return;
                }
                QList<ordered_json> rows;
                // A reply that is no array counts as an empty page and still goes to the merge.
                if (reply.data.is_array())
                    for (const ordered_json& e : reply.data)
                        rows << e;
                // The labels in m_hotIdList belong to pages of the ordinary route, so the hot
                // judgement is off here.
                analyzeHistoryDate(rows, floor, category, bIsClean, false, true, instant);
            });
    });
}

void NewsHistoryRequest::analyzeHistoryDate(const QList<ordered_json>& rows, const QDateTime& floor,
                                            const NewsCategoryPtr& category, bool bIsClean, bool bIsHotJudge,
                                            bool notifyUi, const QDateTime& askedAt)
{
    if (!category)
        return;
    if (bIsClean) {
        // Items that came live while the page was on its way are later than its request; the
        // page could not hold them, so they stay and the rest is replaced.
        QList<NewsModelPtr> live;
        // Strictly later only: with a request time of 10:00 an item of 10:01 stays and one of
        // exactly 10:00 goes, since the page can hold it. Day headers go as well and are made
        // again below.
        if (askedAt.isValid())
            for (const NewsModelPtr& m : std::as_const(category->newsList))
                if (m && m->newsType != NewsType::eVDateHeader && m->sourceTime.isValid() && m->sourceTime > askedAt)
                    live << m;
        category->clearNews();
        for (const NewsModelPtr& m : live)
            category->addNews(m);
        // The cursor goes back to now, so the rows below can pull it down to the end of this page.
        // Left at its old, lower value it would make the next request skip what lies between.
        category->oldestTime = corekit::Clock::now().toUTC();
    }
    const bool vip = Session::current().isVip();
    const bool isMain = category->id == m_mainId();
    // The floor holds a Beijing reading; items carry true UTC instants.
    const QDateTime floorInstant = floor.addSecs(-8 * 3600);
    int added = 0;
    for (const ordered_json& sent : rows) {
        // A row that cannot be read is left out; the rest of the page still merges.
        try {
            const std::optional<QString> rid = rowId(sent);
            if (!rid)
                throw corekit::jsonfield::FormatError("row without a text \"id\"");
            const ordered_json* read = &sent;
            // The detail stands in for the page row with the same id; a row without one, such as
            // after a failed detail request, is read as the page sent it.
            if (vip)
                for (const ordered_json& d : m_vipDetails)
                    if (d.is_object() && rowId(d) == rid) {
                        read = &d;
                        break;
                    }
            auto item = makeNewsModel(*read);
            if (read != &sent)
                item->takePlaceFrom(sent); // the page row decides where it is listed
            if (bIsHotJudge && item->newsType != NewsType::eDataContenType) {
                std::optional<QString> hot;
                for (const ordered_json& h : m_hotIdList) {
                    const ordered_json* hid = member(h, "id");
                    if (!hid || textForm(*hid) != item->id)
                        continue;
                    const ordered_json* label = member(h, "hot");
                    if (!label || !label->is_string())
                        throw corekit::jsonfield::FormatError("hot label is not text");
                    // The search goes on after a match, so the last label for an id wins. A
                    // matching entry whose label is not text throws, and the row is left out.
                    hot = QString::fromStdString(label->get<std::string>());
                }
                if (hot)
                    item->hot = *hot;
            }
            // Ends the page instead of skipping the row, which relies on the rows coming newest
            // first.
            if (item->sourceTime.isValid() && item->sourceTime < floorInstant)
                break;
            // The page was read down to here, taken or not: the next page starts below it,
            // never at a cursor whose page is held already.
            if (item->sourceTime.isValid() && (!category->oldestTime.isValid() || item->sourceTime < category->oldestTime))
                category->oldestTime = item->sourceTime;
            // Only the main category checks the item against its ids; the other categories take
            // what their own request returned.
            const bool taken = !isMain || NewSettingMag::mbIsAdd(*item, *category);
            // A picture item is listed like any other: its row shows the picture.
            if (!taken || item->content.contains(QStringLiteral("正在直播")))
                continue;
            // False for an id already listed, so a row that two pages share, or that came live
            // before, is neither counted nor sent to the calendar again.
            if (!category->addNews(item))
                continue;
            if (item->newsType == NewsType::eDataContenType)
                Neighbours::calendar().updateRiliDate(item->toJson());
            NewsModelCache::instance().add(item);
            const QDateTime t = corekit::TimeZoneData::beiJingTimeToUtc(item->time.value_or(QString()));
            if (t.isValid() && (!category->oldestTime.isValid() || t < category->oldestTime))
                category->oldestTime = t;
            ++added;
        } catch (const std::exception& e) {
            LogUtils::e(QStringLiteral("[FlashHistory] row skipped id=%1: ").arg(category->id) + QString::fromUtf8(e.what()));
        }
    }
    if (added > 0) {
        // Pages, live items and cached batches each come in their own order; the list goes
        // newest first whatever filled it.
        QList<NewsModelPtr> items = category->newsList;
        std::stable_sort(items.begin(), items.end(), [](const NewsModelPtr& a, const NewsModelPtr& b) {
            auto key = [](const NewsModelPtr& m) {
                // An item without a valid time gets the highest key and goes to the top. The
                // stable sort keeps items of the same time in their earlier order.
                return m && m->sourceTime.isValid() ? m->sourceTime.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
            };
            return key(a) > key(b);
        });
        const QList<NewsModelPtr> withHeaders = NewSettingMag::insertDateHeadersExceptToday(items);
        // The list is built again through addNews, so the id set matches it, day headers included.
        // Items without an id are appended directly because addNews refuses them.
        category->clearNews();
        for (const NewsModelPtr& m : withHeaders) {
            if (m->id.isEmpty())
                category->newsList.append(m);
            else
                category->addNews(m);
        }
    }
    // Counts the items newly listed, not the rows received: a page of 20 rows with 5 known ones
    // gives 15 at most, and a page of known rows gives 0.
    category->lastPageCount = added;
    if (!notifyUi)
        return;
    // Sent even when nothing was added, so listeners learn that the page is done. The main
    // category's hook runs after it and the reset notice comes last, when the list is complete.
    corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strHistoryNewsKey, QVariant::fromValue(category));
    if (isMain && afterMainMerged)
        afterMainMerged(category);
    if (bIsClean)
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::strNeweResetShow);
}

} // namespace app
