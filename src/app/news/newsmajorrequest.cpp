/*
 * Asks the flash filter service for history pages and for the latest important items. Both
 * requests first seek admission under the feed's shared limit in NewsMag, then build a params
 * object and pass it to get, which sorts the outcome into data, a refused reply or an error text.
 * A history page is merged into the category's own list, id set and oldest time, while the
 * important items go to the caller as a new list and touch no category. The end callback also runs
 * on the skip and failure paths, so a caller waiting for it is released.
 */
#include "app/news/newsmajorrequest.h"

#include "app/core/net/servicecall.h"
#include "app/news/newshistoryrequest.h"
#include "app/news/newsmag.h"
#include "corekit/clock.h"
#include "corekit/jsonfields.h"
#include "corekit/logutils.h"
#include "corekit/net/httptransfer.h"
#include "corekit/net/neterror.h"
#include "corekit/netconsole.h"
#include "corekit/timezonedata.h"
#include "corekit/toastsink.h"

#include <QUrl>
#include <QUrlQuery>

namespace app {

using namespace corekit::jsonfield;
using corekit::LogUtils;

namespace {
// The names must stay free of spaces: get puts one space after the name, and the callers split the
// error text at the first space to log the two parts apart.
QString failureName(corekit::TransferFailure f)
{
    switch (f) {
    case corekit::TransferFailure::ConnectTimeout: return QStringLiteral("connectionTimeout");
    case corekit::TransferFailure::SendTimeout: return QStringLiteral("sendTimeout");
    case corekit::TransferFailure::ReceiveTimeout: return QStringLiteral("receiveTimeout");
    case corekit::TransferFailure::Cancelled: return QStringLiteral("cancel");
    case corekit::TransferFailure::BadCertificate: return QStringLiteral("badCertificate");
    case corekit::TransferFailure::ConnectionError: return QStringLiteral("connectionError");
    case corekit::TransferFailure::BadStatus: return QStringLiteral("badResponse");
    default: return QStringLiteral("unknown");
    }
}
ordered_json idArray(const NewsCategoryPtr& c)
{
    // Starts as an array, so a category without accepted ids sends [] and not null.
    ordered_json a = ordered_json::array();
    if (c->acceptIds)
        for (qint64 id : *c->acceptIds)
            a.push_back(id);
    return a;
}
} // namespace

NewsMajorRequestMag& NewsMajorRequestMag::instance()
{
    static NewsMajorRequestMag s;
    return s;
}

NewsMajorRequestMag::NewsMajorRequestMag() = default;
NewsMajorRequestMag::~NewsMajorRequestMag() = default;

// Only conditions that apply become keys: important=false is left out, while a type of 0 is still
// sent because the test is on the optional, not on its value. The ids go under "channel" for the
// main category and "classify" for any other. The category must not be null, since idArray reads
// through it.
ordered_json NewsMajorRequestMag::filteredParams(const QDateTime& reading, const NewsCategoryPtr& category, bool isMain,
                                                 bool important, std::optional<int> type)
{
    ordered_json p = ordered_json::object();
    p["max_time"] = NewsHistoryRequest::maxTimeText(reading).toStdString();
    p[isMain ? "channel" : "classify"] = idArray(category);
    if (important)
        p["important"] = true;
    if (type)
        p["type"] = *type;
    return p;
}

// Calls done with exactly one kind of outcome: data with an empty error, a failed reply with an
// empty error, or a failed reply with an error text. Callers must therefore look at the error
// first and at ok() second.
void NewsMajorRequestMag::get(const ordered_json& params, std::function<void(FlashReply, const QString& error)> done)
{
    QUrlQuery q;
    // The whole object travels as one query value named "params", written as JSON text and
    // percent-encoded with the rest of the query.
    q.addQueryItem(QStringLiteral("params"), QString::fromUtf8(corekit::dumpJson(params)));
    ServiceCall::send(
        {ServiceFamily::FlashFilter, "GET", QStringLiteral("/flash?") + q.toString(QUrl::FullyEncoded)}, this,
        [done](const ordered_json& data) { done(FlashReply{data, {}}, {}); },
        [done](const std::exception_ptr& e) {
            try {
                std::rethrow_exception(e);
            } catch (const corekit::NetError& n) {
                const corekit::TransferResult& r = n.transfer();
                // The text cannot be empty here, since it holds at least the failure name and the
                // space; that is what tells a broken transfer from a refused reply. A timeout
                // reads "receiveTimeout " followed by the transfer's own words.
                if (r.failure != corekit::TransferFailure::BadStatus) {
                    done(FlashReply::failed(e), failureName(r.failure) + QLatin1Char(' ') + r.errorText);
                    return;
                }
                // A refused status still carries the service's envelope.
                const ordered_json body = corekit::parseJson(r.body, corekit::JsonLimits::network());
                done(FlashReply::of(ServiceFamily::FlashFilter,
                                    body.is_discarded() ? std::nullopt : std::optional<ordered_json>(body)),
                     {});
            } catch (...) {
                // Failures other than NetError, such as a refusal by the envelope of a delivered
                // reply, pass through unchanged and without an error text.
                done(FlashReply::failed(e), {});
            }
        });
}

// Fetches one page of items up to the given time and merges it into the category. The category is
// captured by the callbacks, so it stays alive until the reply arrives even if the hub has dropped
// it.
void NewsMajorRequestMag::reqFilteredHistory(const QDateTime& time, NewsCategoryPtr category, bool clean, bool important,
                                             std::optional<int> type, std::function<void()> done)
{
    auto finish = [done] {
        if (done)
            done();
    };
    if (!category) {
        finish();
        return;
    }
    // The clearing happens before the range and limit checks, so a request that is then skipped
    // leaves the category empty. The oldest time restarts from now, which lets the items of the
    // new page lower it again.
    if (clean) {
        category->clearNews();
        category->oldestTime = corekit::Clock::now().toUTC();
    }
    const QDateTime reading = NewsHistoryRequest::beijingReading(time);
    const qint64 id = category->id;
    // A reading before the floor ends the paging without using up a slot of the shared limit,
    // because admission is asked for only afterwards.
    if (reading < NewsHistoryRequest::historyFloor()) {
        LogUtils::i(QStringLiteral("[NewsFilter] skip: reqTime out of range id=%1").arg(id));
        finish();
        return;
    }
    NewsMag::instance().checkAndRecordFlashRequest([=, this](bool admitted) {
        if (!admitted) {
            LogUtils::i(QStringLiteral("[NewsFilter] skip: rate limit id=%1").arg(id));
            finish();
            return;
        }
        // Built after admission, so the ids and the main id are those in force when the request is
        // sent, not when it was asked for.
        const ordered_json params = filteredParams(reading, category, id == NewsMag::instance().mainId(), important, type);
        LogUtils::i(QStringLiteral("[NewsFilter] queryParams=") + QString::fromUtf8(corekit::dumpJson(params)));
        get(params, [=](const FlashReply& reply, const QString& error) {
            if (!error.isEmpty()) {
                // Section 0 is the failure name and the sections from 1 on are the rest, so
                // "sendTimeout no route to host" logs the name, the category id and then "no route
                // to host".
                LogUtils::i(QStringLiteral("[NewsFilter] %1 id=%2 ").arg(error.section(QLatin1Char(' '), 0, 0)).arg(id)
                            + error.section(QLatin1Char(' '), 1));
                finish();
                return;
            }
            if (!reply.ok()) {
                // Only a reply refused with a status shows the toast; transfer errors and replies
                // without an envelope end with a log line alone. A status of -1 is logged as
                // "null".
                if (const std::optional<int> status = reply.refusedStatus()) {
                    LogUtils::i(QStringLiteral("[NewsFilter] http status=%1 id=%2")
                                    .arg(*status == -1 ? QStringLiteral("null") : QString::number(*status))
                                    .arg(id));
                    corekit::ToastSink::show(corekit::ToastKind::Error, QStringLiteral("超时...."));
                } else {
                    LogUtils::i(QStringLiteral("[NewsFilter] response null id=%1").arg(id));
                }
                finish();
                return;
            }
            const ordered_json* data = &reply.data;
            if (data && data->is_array()) {
                for (const ordered_json& e : *data) {
                    if (!e.is_object())
                        continue;
                    // The try block sits inside the loop, so an item that cannot be read costs
                    // only itself and the rest of the page is still merged.
                    try {
                        auto item = makeNewsModel(e);
                        if (item->id.isEmpty())
                            continue;
                        // A repeated id replaces the record where it stands, so overlapping pages
                        // neither duplicate items nor move them. New ones go to the end in reply
                        // order.
                        auto it = std::find_if(category->newsList.begin(), category->newsList.end(),
                                               [&](const NewsModelPtr& n) { return n && n->id == item->id; });
                        if (it != category->newsList.end()) {
                            *it = item;
                        } else {
                            // Known to the category, so a push of it is not listed a second time.
                            category->newsList.append(item);
                            category->newsIdSet.insert(item->id);
                        }
                        const QDateTime t = corekit::TimeZoneData::beiJingTimeToUtc(item->time.value_or(QString()));
                        // Keeps the earliest valid time. With oldestTime at 02:00 UTC, items of
                        // 10:05, 09:58 and 10:01 Beijing time become 02:05, 01:58 and 02:01 UTC,
                        // and only the second moves it, to 01:58. An unreadable time changes
                        // nothing.
                        if (t.isValid() && (!category->oldestTime.isValid() || t < category->oldestTime))
                            category->oldestTime = t;
                    } catch (const std::exception& ex) {
                        LogUtils::e(QStringLiteral("[NewsFilter] item skipped: ") + QString::fromUtf8(ex.what()));
                    }
                }
            } else {
                LogUtils::e(QStringLiteral("[NewsFilter] data not list id=%1").arg(id));
            }
            LogUtils::i(QStringLiteral("[NewsFilter] history count=%1 id=%2 important=%3 type=%4")
                            .arg(category->newsList.size())
                            .arg(id)
                            .arg(important ? QStringLiteral("true") : QStringLiteral("false"),
                                 type ? QString::number(*type) : QStringLiteral("null")));
            finish();
        });
    });
}

// Returns one list of important items up to the current moment. The list is also empty when the
// request was limited, failed or had no array, so the caller cannot tell these cases from an empty
// result. Unlike in reqFilteredHistory, done is called without a check and must be set.
void NewsMajorRequestMag::reqImportantQuvioNow(std::function<void(QList<NewsModelPtr>)> done)
{
    const QString tag = QStringLiteral("quvioNow-important");
    NewsMag::instance().checkAndRecordFlashRequest([=, this](bool admitted) {
        if (!admitted) {
            LogUtils::i(QStringLiteral("[NewsFilter] skip: rate limit (quvioNow-important)"));
            done({});
            return;
        }
        ordered_json params = ordered_json::object();
        params["max_time"] =
            NewsHistoryRequest::maxTimeText(NewsHistoryRequest::beijingReading(corekit::Clock::now())).toStdString();
        // The channels are fixed here and do not follow the ids accepted by the hub's main
        // category.
        params["channel"] = ordered_json::array({1, 5});
        params["important"] = true;
        get(params, [=](const FlashReply& reply, const QString& error) {
            if (!error.isEmpty()) {
                LogUtils::i(QStringLiteral("[NewsFilter] %1 (%2) ").arg(error.section(QLatin1Char(' '), 0, 0), tag)
                            + error.section(QLatin1Char(' '), 1));
                done({});
                return;
            }
            if (!reply.ok()) {
                if (const std::optional<int> status = reply.refusedStatus())
                    LogUtils::i(QStringLiteral("[NewsFilter] http status=%1 (quvioNow-important)")
                                    .arg(*status == -1 ? QStringLiteral("null") : QString::number(*status)));
                else
                    LogUtils::i(QStringLiteral("[NewsFilter] response null (quvioNow-important)"));
                done({});
                return;
            }
            const ordered_json* data = &reply.data;
            if (!data->is_array()) {
                LogUtils::i(QStringLiteral("[NewsFilter] data not list (quvioNow-important)"));
                done({});
                return;
            }
            QList<NewsModelPtr> out;
            for (const ordered_json& e : *data) {
                if (!e.is_object())
                    continue;
                try {
                    auto item = makeNewsModel(e);
                    // Items without an id are left out, as in the history merge, but repeated ids
                    // are not looked for.
                    if (!item->id.isEmpty())
                        out << item;
                } catch (const std::exception& ex) {
                    LogUtils::e(QStringLiteral("[NewsFilter] item skipped: ") + QString::fromUtf8(ex.what()));
                }
            }
            LogUtils::i(QStringLiteral("[NewsFilter] quvioNow-important count=%1").arg(out.size()));
            done(out);
        });
    });
}

} // namespace app
