/*
 * Builds usage records, keeps them in a stored queue and posts that queue in batches. Each record
 * passes through addEvent, which starts a drain once the queue reaches the threshold; forceFlush
 * starts one at any size. Only one drain runs at a time: it posts the queue, removes what was sent
 * and repeats until nothing is left or a post fails. Callers that ask for a result wait in a
 * shared list and are answered together when the drain ends.
 */
#include "app/core/collectdatamag.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"
#include "app/core/systeminfoservice.h"
#include "corekit/clock.h"
#include "corekit/jsonfields.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/net/neterror.h"

#include <QPointer>


namespace app {

CollectDataMag& CollectDataMag::instance()
{
    static CollectDataMag s;
    return s;
}

// Adds 10 to the decimal id and writes it in upper-case hex: "100" gives 110, which is "6E". Empty
// or non-numeric text gives an empty string, and the record then has no "ci".
QString CollectDataMag::hexUid(const QString& userId)
{
    if (userId.isEmpty())
        return {};
    bool ok = false;
    const qint64 id = userId.trimmed().toLongLong(&ok);
    if (!ok)
        return {}; // the service only hands out numeric ids
    return QString::number(id + 10, 16).toUpper();
}

// The checks run in order: no user gives no code, a normal user gives "0" whatever the other
// fields say, and only then does the position count.
QString CollectDataMag::buildCvString(const UsageUser& user)
{
    if (user.userId.isEmpty())
        return {};
    if (user.normalUser)
        return QStringLiteral("0");
    switch (user.vipTypePosition) {
    case 1: return QStringLiteral("2");
    case 2:
    case 3:
    case 4: return QStringLiteral("1");
    case 5: return QStringLiteral("3");
    default:
        // Positions outside 1 to 5 are decided by name; the match on "gold" is case-sensitive.
        if (user.vipNameZh.contains(QStringLiteral("黄金")) || user.vipNameEn.contains(QLatin1String("gold")))
            return QStringLiteral("4");
        return QStringLiteral("0");
    }
}

ordered_json CollectDataMag::queue() const
{
    return corekit::CollectStorageUtil::getData().value_or(ordered_json::array());
}

// Optional fields are left out when empty rather than sent as blanks. The user is fetched per
// event, and without a provider counts as signed out.
void CollectDataMag::addEventData(const QString& opn, const QString& pn, const UsageEventArgs& args)
{
    if (m_subWindow)
        return;
    const UsageUser user = m_user ? m_user() : UsageUser{};
    ordered_json r = ordered_json::object();
    r["pn"] = pn.toStdString();
    r["opn"] = opn.toStdString();
    if (args.opt)
        r["opt"] = args.opt->toStdString();
    r["t"] = corekit::Clock::nowMs();
    if (!args.mn.isEmpty())
        r["mn"] = args.mn.toStdString();
    if (!args.opo.isEmpty())
        r["opo"] = args.opo.toStdString();
    if (args.opp)
        r["opp"] = *args.opp;
    // Whole numbers are stored as integers: 3.0 is written as 3, while 2.5 stays 2.5.
    if (args.pt == double(qint64(args.pt)))
        r["pt"] = qint64(args.pt);
    else
        r["pt"] = args.pt;
    if (const QString ci = hexUid(user.userId); !ci.isEmpty())
        r["ci"] = ci.toStdString();
    if (const QString cv = buildCvString(user); !cv.isEmpty())
        r["cv"] = cv.toStdString();
    r["cl"] = (QStringLiteral("L") + QString::number(user.vipLevel)).toStdString();
    addEvent(r);
}

void CollectDataMag::addEventDataForNewsItem(const QString& mn, bool floatWindowItem, const QString& opn,
                                             const std::optional<ordered_json>& opp, const QString& opo)
{
    if (floatWindowItem)
        return;
    UsageEventArgs a;
    a.mn = mn;
    a.opo = opo;
    a.opp = opp;
    addEventData(opn, QStringLiteral("快讯页"), a);
}

// Other code calls this directly with finished records, so the sub-window check is needed here as
// well as in addEventData.
void CollectDataMag::addEvent(const ordered_json& record)
{
    if (m_subWindow)
        return;
    ordered_json copy = record;
    // The first record ever stored carries the system information as its "opp", in place of one
    // the caller gave. The flag is kept in local storage, so later starts do not repeat it.
    if (corekit::LocalStorageUtil::getBool(QStringLiteral("strOppKey")) != true) {
        const QString version = m_version ? m_version() : QString();
        copy["opp"] = SystemInfoService::collectInfo(version.isEmpty() ? QStringLiteral("1.3.17") : version,
                                                     [] { return 42; }, corekit::Clock::nowMs());
        corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
    }
    ordered_json q = queue();
    q.push_back(std::move(copy));
    const auto size = q.size();
    corekit::CollectStorageUtil::setData(std::move(q));
    // Compares with >=, so after a failed post left 20 or more records waiting, each new event
    // tries again.
    if (size >= size_t(kFlushThreshold))
        scheduleFlush();
}

// With an empty queue `done` runs before this method returns, so callers must be ready for that.
// Without `done` the context plays no part.
void CollectDataMag::forceFlush(QObject* context, std::function<void(bool)> done)
{
    if (!done) {
        scheduleFlush();
        return;
    }
    QPointer<QObject> guard(context);
    // A guard that is null from the start looks the same as one whose object has died. This flag
    // tells them apart: with no context `done` runs regardless, with a dead one it is dropped.
    const bool bound = context != nullptr;
    scheduleFlush([guard, bound, done = std::move(done)](bool ok) {
        if (!bound || guard)
            done(ok);
    });
}

void CollectDataMag::scheduleFlush(std::function<void(bool)> done)
{
    if (done)
        m_waiters.push_back(std::move(done));
    // A second post in parallel would carry the same records again. The caller's callback is
    // already in the list and gets the running drain's result.
    if (m_draining) {
        m_again = true; // the running drain goes on while records remain
        return;
    }
    m_draining = true;
    m_again = false;
    drainStep();
}

// Posts the whole queue and calls itself after each success. With 25 records sent and 3 added
// meanwhile, the reply removes the first 25 and the next pass posts the other 3. Removal waits for
// the reply, so a failed post or an exit in between loses nothing.
void CollectDataMag::drainStep()
{
    const ordered_json batch = queue();
    if (batch.empty()) {
        finishDrain(true);
        return;
    }
    const size_t sent = batch.size();
    DioHttps::instance().call(
        {ServiceFamily::UsageLog, "POST", QStringLiteral("/v1/log"), ordered_json::object(), batch}, this,
        [this, sent](const ordered_json&) {
            // Records added while the post ran stay queued for the next pass.
            ordered_json q = queue();
            // The queue is read afresh after the reply; the minimum keeps the erase in range
            // should it have become shorter.
            const size_t n = std::min(sent, q.size());
            q.erase(q.begin(), q.begin() + std::ptrdiff_t(n));
            corekit::CollectStorageUtil::setData(std::move(q));
            drainStep();
        },
        [this](const std::exception_ptr& error) {
            // A reply without a number status is no receipt: the records stay for the next pass.
            QString reason = QStringLiteral("no reply");
            // Rethrowing is the way to learn the type behind an exception_ptr. The reason is only
            // for the log: each kind of failure ends the drain and keeps the records.
            try {
                std::rethrow_exception(error);
            } catch (const corekit::ApiError& e) {
                reason = QStringLiteral("status ") + QString::number(e.code() < 0 ? 0 : e.code());
            } catch (const corekit::jsonfield::FormatError&) {
                reason = QStringLiteral("status 0");
            } catch (...) {
            }
            corekit::LogUtils::e(QStringLiteral("埋点上报失败: ") + reason);
            finishDrain(false);
        });
}

void CollectDataMag::finishDrain(bool ok)
{
    // Cleared before anyone is told, so that a slot or callback may start a new drain at once.
    m_draining = false;
    m_again = false;
    // Moved to a local list because a callback may call forceFlush, which would otherwise grow the
    // vector being walked.
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    emit drained(ok);
    for (auto& w : waiters)
        w(ok);
}

} // namespace app
