/*
 * Gathers one symbol's candle bars for one period and hands them to a consumer through callbacks.
 * getKLine clears the state and sends the request; the first answer fills m_barsByTime, history
 * pages add their files' bars to it, and finishPage sorts, checks and, for custom periods, groups
 * them before delivery. What the consumer accepts is mirrored in m_held, newest first, and live
 * bars then update or extend its front. Segment times decide which bars belong together, in pages
 * and in live bars alike. Entry points test accepted() again after each wait, because the consumer
 * can go away in between.
 */
#include "app/market/onklinesimplecallback.h"

#include "app/core/session.h"
#include "app/market/chartperiodswitchlog.h"
#include "app/market/configutil.h"
#include "app/market/logtext.h"
#include "app/market/socketfactory.h"
#include "candlegraph/util/errorutil.h"
#include "candlegraph/util/marketsymbolutil.h"
#include "candlegraph/util/periodutil.h"
#include "candlegraph/util/timemath.h"
#include "candlegraph/util/tradetimeutil.h"
#include "corekit/clock.h"
#include "corekit/logutils.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QRandomGenerator>

#include <algorithm>

namespace app {

namespace klinesegment {

int periodSeconds(int period) { return candlegraph::periodToSeconds(period); }

// Takes milliseconds and gives the start of the local clock segment in seconds. A bar at 10:47
// local time falls on 10:40 in period 13, on 10:45 in period 14 and on 10:00 in period 16.
qint64 calendarSegmentTime(qint64 ms, int period)
{
    // Only the sub-day calendar periods read the local clock; the rest keep the bar's time.
    switch (period) {
    case 13: case 14: case 16: case 18: case 19: case 20: case 21: break;
    default: return ms / 1000;
    }
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    const QDate d = t.date();
    const QTime c = t.time();
    auto at = [&](int hour, int minute) { return QDateTime(d, QTime(hour, minute)).toSecsSinceEpoch(); };
    switch (period) {
    case 13: return at(c.hour(), c.minute() / 10 * 10);
    case 14: return at(c.hour(), c.minute() / 15 * 15);
    case 16: return at(c.hour() / 2 * 2, 0);
    case 18: return at(c.hour() / 4 * 4, 0);
    case 19: return at(c.hour() / 6 * 6, 0);
    case 20: return at(c.hour() / 8 * 8, 0);
    case 21: return at(c.hour() < 12 ? 0 : 12, 0);
    default: return ms / 1000;
    }
}

// The same rule by arithmetic on a looked-up zone offset, without building a date-time for each
// bar. It must agree with the plain overload, which it falls back to when the offset is not
// steady.
qint64 calendarSegmentTime(qint64 ms, int period, corekit::LocalOffsets& offsets)
{
    qint64 length = 0;
    switch (period) {
    case 13: length = 600; break;
    case 14: length = 900; break;
    case 16: length = 7200; break;
    case 18: length = 4 * 3600; break;
    case 19: length = 6 * 3600; break;
    case 20: length = 8 * 3600; break;
    case 21: length = 12 * 3600; break;
    default: return ms / 1000;
    }
    // Every length divides the day, so the bucket of the local seconds is the local date at
    // that hour and minute. Its instant is the bucket less the same offset only while the
    // zone keeps that offset on the UTC days from the bucket to the bar and a day either
    // side: near a zone change (a missing or a twice-read wall time) the plain rule answers.
    constexpr qint64 kDay = 86400;
    // Rounds down for times before 1970 too: -1500 ms gives second -2, where plain division would
    // stop at -1.
    const qint64 secs = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    const std::optional<int> offset = offsets.steadyOffset(secs - kDay - length, secs + kDay);
    if (!offset)
        return calendarSegmentTime(ms, period);
    const qint64 local = secs + *offset;
    // A constant divisor each: a division by a variable length costs more than the rest.
    qint64 into = 0;
    switch (period) {
    case 13: into = candlegraph::floorMod(local, 600); break;
    case 14: into = candlegraph::floorMod(local, 900); break;
    case 16: into = candlegraph::floorMod(local, 7200); break;
    case 18: into = candlegraph::floorMod(local, 4 * 3600); break;
    case 19: into = candlegraph::floorMod(local, 6 * 3600); break;
    case 20: into = candlegraph::floorMod(local, 8 * 3600); break;
    default: into = candlegraph::floorMod(local, 12 * 3600); break;
    }
    // Worked in UTC+8 with period 13: second 1000 is local 29800, which lies 400 into its 600
    // second bucket, so the result is 29800 - 400 - 28800 = 600.
    return local - into - *offset;
}

// Adds with saturation. A sum can overflow only when both operands have the same sign, so the sign
// of b alone tells which limit to return.
qint64 addVolume(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

namespace {

// The walk every grouping shares: each group is a run [from, to) of the list, closed in list
// order, the last one with `last` set.
template <class Same, class Close>
void walkGroups(const QList<KLineMo>& newestFirst, const Same& same, const Close& close)
{
    const KLineMo* bars = newestFirst.constData();
    const qsizetype n = newestFirst.size();
    qsizetype from = 0;
    for (qsizetype i = 1; i < n; ++i) {
        // Each bar is compared with the first bar of the open group, not with its neighbour, so a
        // group cannot drift along a chain of close times.
        if (same(bars[from], bars[i]))
            continue;
        close(from, i, false);
        from = i;
    }
    // The loop closes a group only when the next one begins, so the final run is closed here. An
    // empty list closes nothing.
    if (n > 0)
        close(from, n, true);
}

void copyRun(const QList<KLineMo>& newestFirst, qsizetype from, qsizetype to, QList<KLineMo>& into)
{
    // The target is sized anew for each run, so one list can serve as the buffer for the whole
    // walk.
    into.resize(to - from);
    std::copy(newestFirst.cbegin() + from, newestFirst.cbegin() + to, into.begin());
}

void sortNewestFirst(QList<KLineMo>& out)
{
    // Groups of a newest-first run mostly come out newest first already: a stable sort of
    // sorted items leaves them as they are, so it is skipped then.
    const auto newer = [](const KLineMo& a, const KLineMo& b) { return a.time > b.time; };
    if (!std::is_sorted(out.cbegin(), out.cend(), newer))
        std::stable_sort(out.begin(), out.end(), newer);
}

} // namespace

// Groups by a caller's own test and merge. The offer sees a group before it is merged; the last
// group, the oldest in a newest-first list, is offered only with offerLast.
QList<KLineMo> group(const QList<KLineMo>& newestFirst, const SameSegment& same, const Merge& merge, const Offer& offer,
                     bool offerLast)
{
    QList<KLineMo> out;
    QList<KLineMo> current;
    walkGroups(newestFirst, same, [&](qsizetype from, qsizetype to, bool last) {
        copyRun(newestFirst, from, to, current);
        if (offer && (!last || offerLast))
            offer(current);
        out << merge(current);
    });
    sortNewestFirst(out);
    return out;
}

const qint64* SegmentMemo::segment(qint64 ms) const { return m_segments.find(ms); }

// Shifts the time by the zone offset valid at that instant, so that flooring the result gives
// buckets of the local wall clock. In UTC+8 second 0 becomes 28800.
qint64 localSeconds(qint64 seconds) { return seconds + QDateTime::fromSecsSinceEpoch(seconds).offsetFromUtc(); }

} // namespace klinesegment

namespace {

using logtext::boolText;

// Takes what follows the first dot: "rb2410.CF" gives "CF", and a code without a dot gives an
// empty string.
QString exchangeOf(const QString& fullCode)
{
    const qsizetype dot = fullCode.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fullCode.mid(dot + 1);
}

// Bar times must stay a valid date-time in ms; checked in seconds so nothing overflows.
constexpr qint64 kMaxDateSeconds = 8640000000000LL;

} // namespace

// Returns the stored function by reference, so a caller can replace the source of the pairs. The
// default reads the configuration at each call and gives an empty list while there is no market
// detail part.
std::function<QList<StockFuturesMo>()>& OnKLineSimpleCallback::pairingProvider()
{
    static std::function<QList<StockFuturesMo>()> provider = [] {
        const AppConfigMo& config = ConfigUtil::configUtil().appConfig();
        return config.marketDetailConfig ? config.marketDetailConfig->futuresStockDif.enableVarieties
                                         : QList<StockFuturesMo>{};
    };
    return provider;
}

std::function<bool()>& OnKLineSimpleCallback::vipOrLiteOrSuperUser()
{
    // VIP, VIP lite (plus) and the elite grade.
    static std::function<bool()> check = [] {
        const Session& s = Session::current();
        return s.isSignedIn() && (s.isVip() || s.membershipCode() == 1 || s.membershipCode() == 3
                                  || s.membershipCode() == 4);
    };
    return check;
}

// Construction requests no bars; getKLine does that. It only sets up the period, the retry timer
// and a clean-up of the history files.
OnKLineSimpleCallback::OnKLineSimpleCallback(QString fullCode, AliveCallback isAlive, NewestCallback newest,
                                             ListCallback add, ListCallback set, int period,
                                             QuoteCallback onAdvancedQuote, QObject* parent)
    : QObject(parent), m_fullCode(std::move(fullCode)), m_period(period), m_isAlive(std::move(isAlive)),
      m_newest(std::move(newest)), m_add(std::move(add)), m_set(std::move(set)),
      m_callbackId(QString::number(QRandomGenerator::global()->bounded(999999)))
{
    onAdvancedQuoteCallback = std::move(onAdvancedQuote);
    m_klineTimeUtil.init(klinesegment::periodSeconds(m_period) / 60);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    // A retry is a complete new request. The consumer may have gone during the delay, so it is
    // asked again first.
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (accepted())
            getKLine();
    });
    // The clean-up job captures these copies rather than this, so it reads no member of the
    // object.
    const QString own = m_fullCode;
    const qint64 now = corekit::Clock::nowMs();
    const QString root = KLineHistoryFiles::rootDir();
    m_cleanGuard.run(
        [own, now, root] {
            KLineHistoryFiles::cleanInvalidResource(own, now, root);
            return 0;
        },
        [](int) {});
}

OnKLineSimpleCallback::~OnKLineSimpleCallback() = default;

// Switches the period only. The held bars stay as they are until getKLine clears them and requests
// the new period.
void OnKLineSimpleCallback::setPeriod(int period)
{
    if (period == m_period)
        return;
    m_period = period;
    m_klineTimeUtil.init(klinesegment::periodSeconds(m_period) / 60);
}

int OnKLineSimpleCallback::timeType() const { return SocketFactory::periodToTimeType(m_period); }

// The gate for requests and answers. A missing isAlive callback counts as a dead consumer, while a
// missing holder is no obstacle; a holder that is set must still be alive as well.
bool OnKLineSimpleCallback::accepted() const
{
    return !m_invalidated && m_isAlive && m_isAlive() && (!m_holder || KLineSubscriptionHolderKey::isAliveKey(*m_holder));
}

void OnKLineSimpleCallback::trace(const QString& tag, const QString& text, const QString& reason, qint64 bars) const
{
    // Tested first so that a disabled tag costs no fields and no call to the consumer's alive
    // test.
    if (!ChartPeriodSwitchLog::isTagEnabled(tag))
        return;
    ChartPeriodSwitchLog::StepFields f;
    f.fullCode = m_fullCode;
    f.period = m_period;
    f.timeType = timeType();
    f.callbackId = m_callbackId;
    f.accepted = accepted();
    // A negative count means that the step has no bar count, and the field stays unset. Zero is a
    // real count and is logged.
    if (bars >= 0)
        f.bars = bars;
    if (!reason.isEmpty())
        f.reason = reason;
    ChartPeriodSwitchLog::step(tag, text, f);
}

void OnKLineSimpleCallback::recordError(const QString& text)
{
    candlegraph::ErrorRecord r;
    r.error = {QStringLiteral("KLineError"), text, false};
    r.library = QStringLiteral("market");
    candlegraph::ErrorUtil::instance().record(r);
}

// Starts over for the current period: drops the collected and held bars, then requests the symbol
// and, for entitled users, its paired future. The retry count is kept, so a chain of failing
// retries still comes to an end.
void OnKLineSimpleCallback::getKLine(const Holder& subscriptionHolder)
{
    const QString tag = QStringLiteral("CALLBACK_GET_KLINE");
    if (!accepted()) {
        trace(tag, QStringLiteral("OnKLineSimpleCallback.getKLine 丢弃(consumer dead)"), QStringLiteral("consumer dead"));
        return;
    }
    // A call without a holder keeps the earlier one, which lets the retry timer repeat the request
    // through the same subscription.
    if (subscriptionHolder)
        m_holder = subscriptionHolder;
    // A retry still pending would clear the bars of this new request and ask a second time.
    m_retryTimer.stop();
    m_held.clear();
    m_barsByTime.clear();

    const int tt = timeType();
    QList<KLineVariety> varieties{{m_fullCode, tt, m_period}};
    const QList<StockFuturesMo> pairs = pairingProvider() ? pairingProvider()() : QList<StockFuturesMo>{};
    if (!pairs.isEmpty() && vipOrLiteOrSuperUser() && vipOrLiteOrSuperUser()()) {
        // Only the first pair whose stock is this symbol adds its future, with the same time type
        // and period.
        for (const StockFuturesMo& pair : pairs)
            if (pair.stock == m_fullCode) {
                varieties << KLineVariety{pair.futures, tt, m_period};
                break;
            }
    }
    if (ChartPeriodSwitchLog::isTagEnabled(tag))
        trace(tag, QStringLiteral("OnKLineSimpleCallback.getKLine 清空缓存 varieties=")
                       + ChartPeriodSwitchLog::describeVarieties(varieties) + QStringLiteral(" useManager=")
                       + boolText(bool(m_holder)));
    // Without a holder the socket is asked directly. With one, the subscription manager gets the
    // new list of varieties for that holder.
    if (!m_holder)
        SocketFactory::instance().getKLines(varieties);
    else
        KLineSubscriptionManager::instance().updateHolder(m_holder, varieties);
    m_klineTimeUtil.init(klinesegment::periodSeconds(m_period) / 60);
}

// From here accepted() fails, so answers and delayed work still on their way are dropped when they
// arrive.
void OnKLineSimpleCallback::invalidate()
{
    m_invalidated = true;
    m_retryTimer.stop();
}

// Stores the first answer without delivering it: the bars reach the consumer when the newest
// history page is finished, which builds its list from this map.
void OnKLineSimpleCallback::onFirstKLine(const QString& fullCode, int tt, const QList<KLineMo>& bars)
{
    const QString tag = QStringLiteral("CB_FIRST_KLINE");
    if (!accepted()) {
        trace(tag, QStringLiteral("onFirstKLine 丢弃(consumer dead)"), QStringLiteral("consumer dead"));
        return;
    }
    if (!isSameCode(fullCode, m_fullCode)) {
        trace(tag, QStringLiteral("onFirstKLine 丢弃"), QStringLiteral("fullCode不匹配 expect=") + m_fullCode);
        return;
    }
    if (tt != timeType()) {
        trace(tag, QStringLiteral("onFirstKLine 丢弃"),
              QStringLiteral("timeType不匹配 expect=") + QString::number(timeType()));
        return;
    }
    try {
        // Every period's bars go, not just the current one's, so the map starts from this answer
        // alone.
        m_barsByTime.clear();
        auto& byTime = m_barsByTime[m_period];
        for (const KLineMo& bar : bars) {
            // Drops placeholders: bars without a positive time, or whose four prices add up to 0.
            if (bar.time < 1 || bar.open + bar.high + bar.low + bar.close == 0)
                continue;
            // The first bar with a given time wins; a later duplicate in the answer is ignored.
            byTime.emplace(bar.time, bar);
        }
        trace(tag, QStringLiteral("onFirstKLine 接收"), {}, bars.size());
    } catch (const std::exception& e) {
        recordError(QStringLiteral("解析K线失败，onFirstKLine: ") + QString::fromUtf8(e.what()));
    }
}

// Brings the files of one history page. The page is handled at once if first-answer bars are
// stored, otherwise after a short wait.
void OnKLineSimpleCallback::onGetHistoryFile(const QString& fullCode, int tt, qint64 timestamp,
                                             const QList<KLineUrlMo>& files)
{
    const QString tag = QStringLiteral("CB_HIST_FILE");
    if (!accepted()) {
        trace(tag, QStringLiteral("onGetHistoryFile 丢弃(consumer dead) files=") + QString::number(files.size()),
              QStringLiteral("consumer dead"));
        return;
    }
    trace(tag, QStringLiteral("onGetHistoryFile files=") + QString::number(files.size()) + QStringLiteral(" timeStamp=")
                   + QString::number(timestamp));
    auto& byTime = m_barsByTime[m_period];
    if (!byTime.empty()) {
        handleGetHistoryFile(fullCode, tt, timestamp, files);
        return;
    }
    // The first answer has not come yet: give it a moment.
    QTimer::singleShot(kHistoryWaitMs, this, [this, fullCode, tt, timestamp, files] {
        // The wait happens once: the page is now handled whether or not the first answer has come.
        // The timer is bound to this object, so it does not fire after destruction.
        if (!accepted()) {
            trace(QStringLiteral("CB_HIST_FILE"), QStringLiteral("delayed handleGetHistoryFile 丢弃(consumer dead)"),
                  QStringLiteral("consumer dead"));
            return;
        }
        handleGetHistoryFile(fullCode, tt, timestamp, files);
    });
}

// Reads the page's files and passes the outcome to finishPage or failPage. Dropped pages also call
// pageHandled, because a subclass delivers its own result from there.
void OnKLineSimpleCallback::handleGetHistoryFile(const QString& fullCode, int tt, qint64 timestamp,
                                                 const QList<KLineUrlMo>& files)
{
    const QString tag = QStringLiteral("CB_HANDLE_HIST");
    if (!accepted()) {
        trace(tag, QStringLiteral("handleGetHistoryFile 丢弃(consumer dead)"), QStringLiteral("consumer dead"));
        pageHandled(fullCode, tt);
        return;
    }
    if (!isSameCode(fullCode, m_fullCode) || tt != timeType()) {
        trace(tag, QStringLiteral("handleGetHistoryFile 丢弃(周期/品种不匹配)"),
              QStringLiteral("fullCode/timeType 与当前 callback 不一致"));
        pageHandled(fullCode, tt);
        return;
    }
    const bool newest = timestamp == kNewestTimestamp;
    // The period is fixed for the whole read. If setPeriod runs meanwhile, the remaining bars
    // still go into the map of the period they were requested for.
    const int period = m_period;
    // The answer's own code: last year's contract keeps its pages in its own folder.
    auto* reader = new KLineHistoryPageReader(fullCode, tt, files, this);
    // Shared by the bar and the completion callbacks, which both outlive this function's scope.
    auto pageBars = std::make_shared<QList<KLineMo>>();
    reader->start(
        [this, reader, tag, fullCode, tt] {
            // True lets the reader go on. When the consumer is gone, the reader is released with
            // deleteLater, since it is still running its own callback.
            if (accepted())
                return true;
            trace(tag, QStringLiteral("handleGetHistoryFile 丢弃(下载后 consumer dead)"), QStringLiteral("consumer dead"));
            reader->deleteLater();
            pageHandled(fullCode, tt);
            return false;
        },
        [this, pageBars, period](const KLineMo& bar) {
            if (bar.time < 1)
                return;
            auto& byTime = m_barsByTime[period];
            // Only bars new to the map join the page, so an older page repeats nothing already
            // known. A bar from the first answer therefore wins over a file's bar of the same
            // time.
            if (byTime.emplace(bar.time, bar).second)
                *pageBars << bar;
        },
        [this, reader, fullCode, tt, timestamp, newest, pageBars](const KLineHistoryPageReader::Result& r) {
            reader->deleteLater();
            if (!r.ok) {
                failPage(fullCode, r.error, r.fromRemote, newest);
            } else {
                // A bad bar found by finishPage is treated like a failed download, with the same
                // cache clearing and retry.
                try {
                    finishPage(fullCode, tt, timestamp, *pageBars);
                } catch (const std::exception& e) {
                    failPage(fullCode, QString::fromUtf8(e.what()), r.fromRemote, newest);
                }
            }
            // Runs after m_held has been updated, so a subclass that builds its list from the held
            // bars sees this page.
            pageHandled(fullCode, tt);
        },
        [](const QString& text) { recordError(text); });
}

// Checks, groups and delivers one page. A newest page delivers all bars collected for the period
// and replaces the held list; an older page delivers just its own new bars and extends it. Throws
// on a bar out of range.
void OnKLineSimpleCallback::finishPage(const QString& fullCode, int tt, qint64 timestamp, QList<KLineMo> pageBars)
{
    const QString tag = QStringLiteral("CB_HANDLE_HIST");
    const bool newest = timestamp == kNewestTimestamp;
    QList<KLineMo> list;
    if (newest) {
        const auto& byTime = m_barsByTime[m_period];
        list.reserve(qsizetype(byTime.size()));
        // The map is ordered by time, so walking it backwards gives newest first without a sort.
        for (auto it = byTime.rbegin(); it != byTime.rend(); ++it)
            list << it->second;
    } else {
        list = std::move(pageBars);
        // The page's bars stand in the order they were read from the files; the grouping needs
        // newest first.
        std::stable_sort(list.begin(), list.end(), [](const KLineMo& a, const KLineMo& b) { return a.time > b.time; });
    }
    // One bad bar fails the whole page. The price test starts at the second bar, and prices down
    // to -100 pass, as a price may be negative.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const KLineMo& b = list[i];
        if (b.time < -kMaxDateSeconds || b.time > kMaxDateSeconds)
            throw std::runtime_error((QStringLiteral("时间戳异常 ") + QString::number(timestamp)).toStdString());
        if (i > 0 && (b.high < -100 || b.open < -100 || b.low < -100 || b.close < -100))
            throw std::runtime_error((QStringLiteral("数据异常 high: %1, open: %2, low: %3, close: %4")
                                          .arg(b.high)
                                          .arg(b.open)
                                          .arg(b.low)
                                          .arg(b.close))
                                         .toStdString());
    }
    // Custom periods are built here from finer bars. For other periods the list is delivered as it
    // came.
    if (SocketFactory::isCustomTimeType(m_period))
        // The newest group of a newest page is the segment base even when it is the only one,
        // so live bars of that segment count the page's bars in the volume.
        list = groupSegments(list, m_period, [this](const QList<KLineMo>& g) { offerSegmentBase(g); }, newest);

    if (newest) {
        if (!accepted()) {
            trace(tag, QStringLiteral("handleGetHistoryFile 丢弃(写入 UI 前 consumer dead) timeStamp=")
                           + QString::number(timestamp), QStringLiteral("consumer dead"));
            return;
        }
        // The period may have been switched while the files were loading; this page would then
        // overwrite the chart of another period.
        if (!isSameCode(fullCode, m_fullCode) || tt != timeType()) {
            trace(tag, QStringLiteral("handleGetHistoryFile 丢弃(写入 UI 前周期不匹配) timeStamp=")
                           + QString::number(timestamp));
            return;
        }
        const bool took = m_set && m_set(fullCode, tt, timestamp, list);
        trace(tag, QStringLiteral("handleGetHistoryFile 调用 onKLinesSetCallback timeStamp=") + QString::number(timestamp)
                       + QStringLiteral(" result=") + boolText(took), {}, list.size());
        // The held list follows the consumer: a list it refused is not kept, so live bars are not
        // merged into something it does not show.
        if (took)
            m_held = list;
    } else {
        if (!accepted())
            return;
        // Older bars go behind the held ones, which keeps m_held newest first.
        if (m_add && m_add(fullCode, tt, timestamp, list))
            m_held << list;
    }
    // Reset even when the consumer refused the list, since the page itself was sound. The early
    // returns above leave the count alone.
    m_retryCount = 0;
}

// Logs and records the error, clears the symbol's cached files and, for a newest page, schedules a
// retry. A failed older page is not requested again.
void OnKLineSimpleCallback::failPage(const QString& fullCode, const QString& error, bool fromRemote, bool newest)
{
    trace(QStringLiteral("CB_HANDLE_HIST"),
          QStringLiteral("handleGetHistoryFile 异常: ") + error + QStringLiteral(" loadFromRemote=") + boolText(fromRemote),
          QStringLiteral("exception"));
    recordError(QStringLiteral("解析K线失败，从网络加载：") + boolText(fromRemote) + QStringLiteral("，错误：") + error
                + QStringLiteral(", "));
    // Done before the retry is scheduled, so the new request does not start from the files that
    // just failed.
    KLineHistoryFiles::clearCacheFile(fullCode);
    // At most kMaxRetries retries in a row; a page that gets through finishPage starts the count
    // again.
    if (m_retryEnabled && newest && m_retryCount <= kMaxRetries - 1) {
        ++m_retryCount;
        m_retryTimer.start(kRetryDelayMs);
    }
}

// Keeps the newest group offered, judged by its newest bar. Groups arrive newest first, so the
// older ones of a page do not replace it, while an equal time does, which refreshes the base on a
// reload.
void OnKLineSimpleCallback::offerSegmentBase(const QList<KLineMo>& group)
{
    if (group.isEmpty())
        return;
    if (m_segmentBase.isEmpty() || group.front().time >= m_segmentBase.front().time)
        m_segmentBase = group;
}

// Takes a live bar. For a custom period it is first folded into its segment, then offered to the
// consumer, and only an accepted bar changes m_held. The code must match exactly here, while
// history pages also accept another year's contract.
void OnKLineSimpleCallback::onKLineQuote(const QString& fullCode, int tt, const KLineMo& bar)
{
    // An invalidated listener hears nothing; the chart's own test decides the rest.
    if (m_invalidated || fullCode != m_fullCode || tt != timeType())
        return;
    KLineMo next = bar;
    if (SocketFactory::isCustomTimeType(m_period)) {
        // Without a held bar there is no segment to continue, so custom periods ignore live bars
        // until a page has been accepted.
        if (m_held.isEmpty())
            return;
        const KLineMo& head = m_held.front();
        const qint64 segment = getSegmentTime(bar.time * 1000, m_period);
        next.time = segment;
        if (segment == head.time) {
            // A repeated update of one bar replaces its earlier state, so its volume counts once.
            // With base volumes 30 and 20, an update of the first bar to 35 makes the segment 55,
            // not 85.
            if (!m_segmentBase.isEmpty() && m_segmentBase.front().time == bar.time)
                m_segmentBase.front() = bar;
            else
                m_segmentBase.prepend(bar);
            // The segment keeps its first open and widens its high and low; the close stays that
            // of the live bar.
            next.open = head.open;
            next.high = std::max(bar.high, head.high);
            next.low = std::min(bar.low, head.low);
            qint64 volume = 0;
            for (const KLineMo& b : std::as_const(m_segmentBase))
                volume = klinesegment::addVolume(volume, b.volume);
            next.volume = volume;
        } else {
            // The live bar lies in another segment, so the volume base starts again with this bar
            // alone.
            m_segmentBase = {bar};
        }
    }
    const bool took = m_newest && m_newest(fullCode, tt, next);
    if (!took || m_held.isEmpty())
        return;
    // The same time replaces the front and a later time adds a bar. An earlier one is not stored,
    // as it would break the newest-first order.
    if (next.time == m_held.front().time)
        m_held.front() = next;
    else if (next.time > m_held.front().time)
        insertCandles(next);
}

// Virtual, so a subclass can react to a new live bar. The caller has made sure that the bar is
// newer than the front.
void OnKLineSimpleCallback::insertCandles(const KLineMo& bar) { m_held.prepend(bar); }

// Looks in the memo of the running grouping first. Outside a grouping, or for another period, the
// time is computed afresh and not stored.
qint64 OnKLineSimpleCallback::getSegmentTime(qint64 ms, int period) const
{
    if (!m_segmentMemo || m_segmentMemo->period() != period)
        return computeSegmentTime(ms, period);
    if (const qint64* known = m_segmentMemo->segment(ms))
        return *known;
    const qint64 segment = computeSegmentTime(ms, period);
    m_segmentMemo->setSegment(ms, segment);
    return segment;
}

qint64 OnKLineSimpleCallback::localSecondsOf(qint64 seconds) const
{
    return m_segmentMemo ? m_segmentMemo->localSeconds(seconds) : klinesegment::localSeconds(seconds);
}

// Collects what the segment rule needs to know of the symbol. sessionTable tells which half is
// filled: a series for domestic futures and A shares, the trading sessions for the rest.
klinesegment::SegmentMemo::Symbol OnKLineSimpleCallback::segmentSymbol(int minutes) const
{
    klinesegment::SegmentMemo::Symbol out;
    const QString exchange = exchangeOf(m_fullCode);
    out.sessionTable = candlegraph::MarketSymbolUtil::isDomesticFuturesExchange(exchange)
                       || candlegraph::MarketSymbolUtil::isAShare(exchange);
    if (out.sessionTable) {
        // The session tables name exchanges in capitals; "sh" is "SH".
        const QString symbol = m_fullCode.left(m_fullCode.indexOf(QLatin1Char('.')) + 1) + exchange.toUpper();
        out.series = m_klineTimeUtil.seriesFor(symbol, minutes);
    } else {
        out.sessions = candlegraph::TradeTimeUtil::instance().sessionsOf(m_fullCode);
    }
    return out;
}

// Finds the segment of a bar time given in milliseconds. Symbols with a session table are labelled
// by the bar's close time, others by its start; if neither look-up gives a positive time, the
// local calendar rule answers.
qint64 OnKLineSimpleCallback::computeSegmentTime(qint64 ms, int period) const
{
    const int minutes = klinesegment::periodSeconds(period) / 60;
    // A grouping run looks the symbol up once; a lone question looks it up itself.
    klinesegment::SegmentMemo* memo = m_segmentMemo && m_segmentMemo->period() == period ? m_segmentMemo : nullptr;
    std::optional<klinesegment::SegmentMemo::Symbol> own;
    std::optional<corekit::LocalOffsets> ownOffsets;
    // The lone question builds its own symbol and offsets. In a grouping the first bar fills the
    // memo's symbol and the later ones reuse it.
    if (!memo) {
        own = segmentSymbol(minutes);
        ownOffsets.emplace();
    } else if (!memo->symbol) {
        memo->symbol = segmentSymbol(minutes);
    }
    const klinesegment::SegmentMemo::Symbol& symbol = memo ? *memo->symbol : *own;
    if (symbol.sessionTable) {
        // One millisecond is taken off before rounding down, so a bar stamped exactly at a close
        // stays in the segment ending there: 600000 ms gives second 599. The second branch rounds
        // down below zero, where 0 ms gives -1.
        const qint64 second = (ms - 1) >= 0 ? (ms - 1) / 1000 : -((-(ms - 1) + 999) / 1000);
        corekit::LocalOffsets& offsets = memo ? memo->offsets() : *ownOffsets;
        const qint64 close = candlegraph::KlineTimeUtil::getKlineTime(second, symbol.series, offsets).barCloseTime;
        if (close > 0)
            return close;
    } else if (ms / 1000 != 0) {
        // The bar start is 0 whenever the day open is 0, so one look-up answers both.
        const qint64 start =
            candlegraph::TradeTimeUtil::getKlineTime(symbol.sessions, ms / 1000, minutes, memo ? &memo->opens() : nullptr);
        if (start > 0)
            return start;
    } else {
        // Time 0 asks about now.
        const qint64 start = candlegraph::TradeTimeUtil::instance().getKlineTime(m_fullCode, 0, minutes);
        if (start > 0)
            return start;
    }
    return memo ? klinesegment::calendarSegmentTime(ms, period, memo->offsets())
                : klinesegment::calendarSegmentTime(ms, period);
}

bool OnKLineSimpleCallback::isSameSegment(int period, qint64 a, qint64 b) const
{
    return getSegmentTime(a * 1000, period) == getSegmentTime(b * 1000, period);
}

KLineMo OnKLineSimpleCallback::mergeSegment(const QList<KLineMo>& g, int period) const
{
    // mergeRun reads the first and last bar, so an empty list has to be caught here.
    return g.isEmpty() ? KLineMo{} : mergeRun(g.constData(), g.size(), period);
}

// Merges count bars, at least one, standing newest first: the open comes from the last, the close
// from the first. Bars with open 10, close 12 and then open 12, close 11 merge to open 10, close
// 11.
KLineMo OnKLineSimpleCallback::mergeRun(const KLineMo* g, qsizetype count, int period) const
{
    const KLineMo& newest = g[0];
    const KLineMo& oldest = g[count - 1];
    KLineMo m;
    m.open = oldest.open;
    m.close = newest.close;
    m.high = newest.high;
    m.low = newest.low;
    qint64 update = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const KLineMo& b = g[i];
        m.high = std::max(m.high, b.high);
        m.low = std::min(m.low, b.low);
        m.volume = klinesegment::addVolume(m.volume, b.volume);
        update = std::max(update, b.updateTime);
    }
    // The merged bar carries the segment's time, not a bar's own, so a live bar of the same
    // segment finds it by an equal time.
    m.time = getSegmentTime(oldest.time * 1000, period);
    // The latest update time in the run, wherever it stands.
    m.updateTime = update;
    return m;
}

// Groups by isSameSegment, which a subclass may override, and merges each run. During the walk a
// memo shares symbol, offsets and segment times between the comparisons and the merges.
QList<KLineMo> OnKLineSimpleCallback::groupSegments(const QList<KLineMo>& newestFirst, int period,
                                                    const klinesegment::Offer& offer, bool offerLast) const
{
    // Nested runs keep their own memo and give the outer one back.
    klinesegment::SegmentMemo memo(period);
    klinesegment::SegmentMemo* const outer = m_segmentMemo;
    m_segmentMemo = &memo;
    // The memo is a local object, so the member must let go of it on every way out, also when an
    // offer throws.
    const auto restore = qScopeGuard([this, outer] { m_segmentMemo = outer; });
    // Each group is merged straight from its run of the list; it is copied out only to be offered.
    QList<KLineMo> out;
    QList<KLineMo> offered;
    klinesegment::walkGroups(
        newestFirst, [this, period](const KLineMo& a, const KLineMo& b) { return isSameSegment(period, a.time, b.time); },
        [&](qsizetype from, qsizetype to, bool last) {
            if (offer && (!last || offerLast)) {
                klinesegment::copyRun(newestFirst, from, to, offered);
                offer(offered);
            }
            out << mergeRun(newestFirst.constData() + from, to - from, period);
        });
    klinesegment::sortNewestFirst(out);
    return out;
}

// Judges by the exchange suffix alone, in either case: "rb2410.cf" counts as well.
bool OnKLineSimpleCallback::isDomesticFuture(const QString& fullCode)
{
    static const QStringList kExchanges{QStringLiteral("CF"), QStringLiteral("CZC"), QStringLiteral("DCE"),
                                        QStringLiteral("INE"), QStringLiteral("GFEX")};
    return kExchanges.contains(exchangeOf(fullCode).toUpper());
}

// Splits a contract code into letters, year and month: "rb2410" gives rb, 24, 10 and "SR409" gives
// SR, 4, 09. A code that does not fit gives an empty list.
QStringList OnKLineSimpleCallback::getCurYearCodeData(const QString& code)
{
    try {
        if (code.size() <= 3 || !code.back().isDigit())
            return {};
        const QString month = code.right(2);
        const QString rest = code.left(code.size() - 2);
        qsizetype i = rest.size();
        // Walks back over the digits before the month; what is left in front are the letters.
        while (i > 0 && rest[i - 1].isDigit())
            --i;
        const QString letters = rest.left(i);
        const QString year = rest.mid(i);
        // With "IF24" the two digits are taken as the month and no year remains, so the code is
        // refused.
        if (letters.isEmpty() || year.isEmpty())
            return {};
        return {letters, year, month};
    } catch (const std::exception& e) {
        corekit::LogUtil::e(QString::fromUtf8(e.what()), QStringLiteral("OnKLineSimpleCallback"));
        return {};
    }
}

QStringList OnKLineSimpleCallback::getLastYearCodeData(const QString& code)
{
    QStringList parts = getCurYearCodeData(code);
    if (parts.size() != 3)
        return {};
    bool ok = false;
    const qlonglong year = parts[1].toLongLong(&ok);
    if (!ok)
        return {};
    // A one-digit year wraps round: the contract before "SR009" is "SR909".
    parts[1] = year - 1 < 0 ? QStringLiteral("9") : QString::number(year - 1);
    return parts;
}

// Puts the exchange back on: "rb2410.CF" gives "rb2310.CF". A code that cannot be split comes back
// unchanged, so a caller can tell by comparing.
QString OnKLineSimpleCallback::getLastYearFullCode(const QString& fullCode)
{
    const qsizetype dot = fullCode.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return fullCode;
    const QStringList parts = getLastYearCodeData(fullCode.left(dot));
    if (parts.size() != 3)
        return fullCode;
    return parts.join(QString()) + fullCode.mid(dot);
}

// Compares codes for history answers. Domestic contracts match when letters, month and exchange
// agree, even if the year differs, so the pages of last year's contract are accepted for the
// current one.
bool OnKLineSimpleCallback::isSameCode(const QString& a, const QString& b)
{
    if (isDomesticFuture(a)) {
        const qsizetype da = a.indexOf(QLatin1Char('.')), db = b.indexOf(QLatin1Char('.'));
        if (da >= 0 && db >= 0) {
            const QStringList pa = getCurYearCodeData(a.left(da)), pb = getCurYearCodeData(b.left(db));
            // Another exchange's contract is another instrument.
            if (pa.size() == 3 && pb.size() == 3 && pa[0] == pb[0] && pa[2] == pb[2]
                && a.mid(da).compare(b.mid(db), Qt::CaseInsensitive) == 0) {
                bool okA = false, okB = false;
                const qlonglong ya = pa[1].toLongLong(&okA), yb = pb[1].toLongLong(&okB);
                // A difference of 9 must pass because one-digit years wrap: "SR009" and "SR909"
                // are neighbouring contracts with years 0 and 9.
                if (okA && okB && std::llabs(ya - yb) <= 9)
                    return true;
            }
        }
    }
    // Other instruments, and contracts that did not match above, must be equal letter for letter.
    return a == b;
}

} // namespace app
