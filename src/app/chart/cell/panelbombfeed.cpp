/*
 * Keeps two newest-first record lists for one chart cell and pushes them to the cell's chart
 * through a sink. Changes of symbol, indicators, period or user are gathered into one deferred
 * sync, which shows or removes the pane and, for a member, fetches the bomb list, then the
 * transaction list, then asks for volume ticks. Each step starts from the reply to the one before,
 * because it needs that data. Socket pushes then update a record with the same time in place or
 * add newer ones, and the whole list goes to the sink again. Disposal ends all of this for good.
 */
#include "app/chart/cell/panelbombfeed.h"

#include "app/account/userinfomag.h"
#include "app/market/marketdatamo.h"
#include "app/market/marketerror.h"
#include "app/market/marketrequest.h"
#include "app/market/socketfactory.h"
#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/enum/indicatorenums.h"
#include "corekit/clock.h"
#include "corekit/console.h"
#include "corekit/json.h"

#include <QTimer>

#include <algorithm>
#include <optional>

namespace app::chart {

using candlegraph::BombList;
using candlegraph::BombMo;
using candlegraph::BombPtr;

namespace {

struct TickPair {
    const char* spot;
    const char* tick;
};

// Read in both directions, so a code should appear once per column; the first match wins. A bomb
// symbol without a row here still gets both lists, but no volume ticks are requested for it.
constexpr TickPair kTickCodes[] = {
    {"XAUUSD.GOODS", "GC.FFE"},
    {"XAGUSD.GOODS", "SI.FFE"},
    {"USOIL.GOODS", "CL.FFE"},
};

// The values a matching record takes over; the object itself stays, as the chart holds it.
void takeValues(BombMo& into, const BombMo& from)
{
    // The candle begin and end times are left out on purpose, so a record already placed on the
    // chart keeps its own.
    into.volume = from.volume;
    into.amount = from.amount;
    into.mulOrderTur = from.mulOrderTur;
    into.shortOrderTur = from.shortOrderTur;
    into.mulPer = from.mulPer;
    into.shortPer = from.shortPer;
    into.time = from.time;
}

// Recomputes both shares as fractions of the combined turnover: 30 against 10 gives 0.75 and 0.25.
// A zero sum gives 0 for both instead of dividing by zero.
void setSharesFromTurnovers(BombMo& b)
{
    const double m = double(b.mulOrderTur);
    const double s = double(b.shortOrderTur);
    const double sum = m + s;
    b.mulPer = sum == 0 ? 0.0 : m / sum;
    b.shortPer = sum == 0 ? 0.0 : s / sum;
}

// A failed request is only logged. The lists and the chart keep what they had until a later sync
// fetches again.
void logFailure(const QString& what, const std::exception_ptr& error)
{
    corekit::Console::warning(QStringLiteral("[PanelBombFeed] ") + what + QStringLiteral(" failed: ") + describeError(error));
}

} // namespace

// ---- ControllerBombSink

ControllerBombSink::ControllerBombSink(candlegraph::KLineChartController* controller) : m_controller(controller) {}

void ControllerBombSink::setSecondaryIndicator(bool on)
{
    if (!m_controller)
        return;
    if (on)
        m_controller->addSecondaryIndicator(&candlegraph::SecondaryIndicatorEnum::bomb);
    else
        m_controller->removeSecondaryIndicator(&candlegraph::SecondaryIndicatorEnum::bomb);
}

void ControllerBombSink::setBombData(const BombList& bombs)
{
    if (m_controller)
        m_controller->setBombData(bombs);
}

void ControllerBombSink::setTransactionData(const candlegraph::TransactionListDataMo& data)
{
    if (m_controller)
        (void)m_controller->setTransactionData(data);
}

void ControllerBombSink::setTransactionList(const BombList& transactions)
{
    if (m_controller)
        m_controller->setTransactionList(transactions);
}

// ---- PanelBombFeed

PanelBombFeed::PanelBombFeed(QString sessionId, PanelBombSink& sink, QObject* parent)
    : PanelBombFeed(std::move(sessionId), sink, UserInfoMag::instance(), parent)
{
}

// The sink and the user record are held by reference and must outlive the feed, whose destructor
// still disconnects from the user record. The socket key is built from the member m_sessionId, as
// the parameter has been moved from by then; m_sessionId must therefore stay declared before
// m_socketKey.
PanelBombFeed::PanelBombFeed(QString sessionId, PanelBombSink& sink, UserInfoMag& users, QObject* parent)
    : QObject(parent)
    , m_sessionId(std::move(sessionId))
    , m_socketKey(QStringLiteral("panel_bomb_") + m_sessionId)
    , m_sink(sink)
    , m_users(users)
{
    registerSocketCallbacks();
    connect(&m_users, &UserInfoMag::membershipChanged, this, &PanelBombFeed::onUserChanged);
    connect(&m_users, &UserInfoMag::loginSucceeded, this, &PanelBombFeed::onUserChanged);
    connect(&m_users, &UserInfoMag::loggedOut, this, &PanelBombFeed::onUserChanged);
}

PanelBombFeed::~PanelBombFeed()
{
    dispose();
}

bool PanelBombFeed::isBombSymbol(const QString& fullCode)
{
    return Constant::bombConfigs().contains(fullCode);
}

QString PanelBombFeed::volTickCodeOf(const QString& fullCode)
{
    for (const TickPair& p : kTickCodes)
        if (fullCode == QLatin1String(p.spot))
            return QString::fromLatin1(p.tick);
    return {};
}

QString PanelBombFeed::symbolOfVolTick(const QString& tickCode)
{
    for (const TickPair& p : kTickCodes)
        if (tickCode == QLatin1String(p.tick))
            return QString::fromLatin1(p.spot);
    return {};
}

// "XAUUSD.GOODS" becomes "XAUUSD"; a code without a dot is returned whole. Requests and broadcasts
// both use this short form.
QString PanelBombFeed::bombCodeOf(const QString& fullCode)
{
    const qsizetype dot = fullCode.indexOf(QLatin1Char('.'));
    return dot < 0 ? fullCode : fullCode.left(dot);
}

BombPtr PanelBombFeed::tickRecord(const VolTickMetaInfoMo& tick)
{
    // A copy: the snapshot's ticks are shared by every cell.
    VolTickMetaInfoMo shifted = tick;
    // A tick stamped 1200 is converted as if stamped 1140. The subtraction runs in 64 bits and is
    // narrowed only afterwards.
    shifted.timestamp = qint32(qint64(tick.timestamp) - kTickRecordOffset);
    auto record = std::make_shared<BombMo>(shifted.toBombMo());
    // No turnover on either side leaves the shares 0/0; the pane needs numbers.
    if (record->mulOrderTur + record->shortOrderTur == 0) {
        record->mulPer = 0.0;
        record->shortPer = 0.0;
    }
    return record;
}

void PanelBombFeed::registerSocketCallbacks()
{
    SocketFactory& socket = SocketFactory::instance();
    socket.addOnBroadcastEventCallback(this, [this](int type, const QString& text) {
        if (type == kBombBroadcastType)
            handleBombEvent(text);
    });
    // The socket keeps the first registration of a key.
    m_ownsVolTickKey = !socket.manager().hasVolTickCallback(m_socketKey);
    // Ownership of the key has to be read before this call, since afterwards the key would be
    // present either way. The key depends only on the session id, so two live feeds of one session
    // share it.
    socket.addOnVolTickCallback(
        m_socketKey, OnVolTickCallback{[this](const QString& code, const QList<VolTickMetaInfoMo>& ticks) {
                                           onVolTickFirst(code, ticks);
                                       },
                                       [this](const QString& code, const VolTickMetaInfoMo& tick) {
                                           onVolTickUpdate(code, tick);
                                       }});
}

void PanelBombFeed::unregisterSocketCallbacks()
{
    SocketFactory& socket = SocketFactory::instance();
    if (m_ownsVolTickKey)
        socket.removeOnVolTickCallback(m_socketKey);
    m_ownsVolTickKey = false;
    socket.removeOnBroadcastEventCallback(this);
}

void PanelBombFeed::dispose()
{
    if (m_disposed)
        return;
    // Set before unregistering, so that a callback or reply arriving from here on finds the feed
    // closed. The early return above lets the destructor call this again after an explicit
    // dispose.
    m_disposed = true;
    unregisterSocketCallbacks();
    disconnect(&m_users, nullptr, this, nullptr);
}

void PanelBombFeed::setSymbol(const QString& fullCode)
{
    if (fullCode == m_symbol)
        return;
    m_symbol = fullCode;
    scheduleSyncBombDataHost();
}

void PanelBombFeed::setSecondaryIndicators(const QStringList& names)
{
    // The same list again (the chart echoing the pane this feed just showed) is no change.
    if (names == m_secondaryIndicators)
        return;
    m_secondaryIndicators = names;
    scheduleSyncBombDataHost();
}

void PanelBombFeed::setPeriod(int period)
{
    m_period = period;
    scheduleSyncBombDataHost();
}

void PanelBombFeed::onUserChanged()
{
    scheduleSyncBombDataHost();
}

bool PanelBombFeed::isMember() const
{
    return m_users.isVipOrLiteOrSuperUser();
}

bool PanelBombFeed::isBombIndicatorSelected() const
{
    return m_secondaryIndicators.contains(candlegraph::SecondaryIndicatorEnum::bomb.name);
}

// Evaluated afresh for every push, so a change of symbol, pane or membership takes effect at once
// without touching the socket registration.
bool PanelBombFeed::shouldReceiveBombPush() const
{
    return !m_disposed && isBombSymbol(m_symbol) && isBombIndicatorSelected() && isMember();
}

void PanelBombFeed::scheduleSyncBombDataHost()
{
    if (m_disposed || m_syncPending)
        return;
    m_syncPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the sync runs, so a change reported back while the sink is being driven
        // can schedule another pass instead of being swallowed.
        m_syncPending = false;
        if (!m_disposed)
            syncBombDataHost();
    });
}

void PanelBombFeed::syncBombDataHost()
{
    if (m_disposed)
        return;
    if (isBombSymbol(m_symbol)) {
        // With the pane not selected nothing is fetched and the lists stay as they are; pushes are
        // held back by shouldReceiveBombPush().
        if (!isBombIndicatorSelected())
            return;
        m_sink.setSecondaryIndicator(true);
        // A non-member still gets the pane, but no data is requested for it.
        if (isMember())
            getBombList();
        return;
    }
    // Both lists go together with the pane. An empty transaction list also makes the tick handlers
    // ignore whatever still arrives.
    m_bombList = {};
    m_transactionList = {};
    m_sink.setSecondaryIndicator(false);
}

void PanelBombFeed::getBombList()
{
    if (m_disposed || !isMember())
        return;
    // The code is captured with the request so that the reply can be checked against the symbol
    // shown by then. A reply for XAUUSD that lands after a switch to XAGUSD is dropped.
    const QString code = bombCodeOf(m_symbol);
    MarketRequest::getBombList(
        code, this,
        [this, code](BombList list) {
            if (m_disposed || bombCodeOf(m_symbol) != code)
                return;
            m_bombList = std::move(list);
            m_sink.setBombData(m_bombList);
            // Chained rather than sent in parallel, because the time window of the transactions
            // comes from the list just stored. If the bomb request fails, this step does not run.
            getTransactionList();
        },
        [code](const std::exception_ptr& e) { logFailure(QStringLiteral("capital bombs of ") + code, e); });
}

void PanelBombFeed::getTransactionList()
{
    if (m_disposed)
        return;
    const QString code = bombCodeOf(m_symbol);
    std::optional<qint64> start, end;
    // The last record is taken as the oldest. In seconds, with that record at 10000 and the clock
    // at 20000, the window is 9100 to 20900. An empty list, a null last record or a window that
    // would not run forward leaves both bounds unset.
    if (!m_bombList.empty() && m_bombList.back()) {
        const qint64 from = m_bombList.back()->time - kWindowMargin;
        const qint64 to = corekit::Clock::nowMs() / 1000 + kWindowMargin;
        if (from < to) {
            start = from;
            end = to;
        }
    }
    MarketRequest::getTransactionList(
        code, start, end, this,
        [this, code](candlegraph::TransactionListDataMo data) {
            if (m_disposed || bombCodeOf(m_symbol) != code)
                return;
            // Copying the list copies pointers, so the records are shared with the data handed to
            // the sink, and later in-place updates reach both.
            m_transactionList = data.data;
            m_sink.setTransactionData(data);
            // Ticks are requested last because onVolTickFirst() discards a snapshot while the
            // transaction list is empty.
            const QString tickCode = volTickCodeOf(m_symbol);
            if (!tickCode.isEmpty())
                SocketFactory::instance().requestVolTick({tickCode});
        },
        [code](const std::exception_ptr& e) { logFailure(QStringLiteral("transactions of ") + code, e); });
}

void PanelBombFeed::handleBombEvent(const QString& text)
{
    // Checked before parsing, so broadcasts this cell has no use for cost no JSON work.
    if (!shouldReceiveBombPush())
        return;
    const ordered_json event = corekit::parseJson(text.toUtf8(), corekit::JsonLimits::network());
    if (!event.is_object())
        return;
    const auto code = event.find("code");
    const auto data = event.find("data");
    if (code == event.end() || !code->is_string() || data == event.end())
        return;
    if (QString::fromStdString(code->get<std::string>()) != bombCodeOf(m_symbol))
        return;
    if (!data->is_array())
        return;
    BombList list;
    for (const ordered_json& e : *data) {
        QString why;
        std::optional<BombMo> bomb = e.is_object() ? BombMo::fromJson(e, &why) : std::nullopt;
        // One bad record is logged and skipped while the rest of the broadcast still counts. If
        // none survive, handleBombList() returns on the empty list.
        if (!bomb) {
            corekit::Console::warning(QStringLiteral("[PanelBombFeed] broadcast record dropped: ")
                                      + (why.isEmpty() ? QStringLiteral("not an object") : why));
            continue;
        }
        list.push_back(std::make_shared<BombMo>(*bomb));
    }
    handleBombList(list);
}

void PanelBombFeed::handleBombList(const BombList& incoming)
{
    if (incoming.empty() || m_disposed)
        return;
    for (const BombPtr& in : incoming) {
        if (!in)
            continue;
        // Copied: the chart's trigger hands over its own transaction record.
        BombMo record = *in;
        // Candle times from the sender do not apply to this chart, so a new record starts without
        // any. Its shares are also recomputed below, replacing whatever it carried.
        record.candleBeginTime = 0;
        record.candleEndTime = 0;
        setSharesFromTurnovers(record);
        // Time is the identity of a record: an equal time updates the existing object, anything
        // else becomes a new one. Duplicates within one batch therefore collapse, and the later
        // one wins.
        const auto known = std::find_if(m_bombList.begin(), m_bombList.end(),
                                        [&](const BombPtr& b) { return b && b->time == record.time; });
        if (known != m_bombList.end())
            takeValues(**known, record);
        else
            m_bombList.insert(m_bombList.begin(), std::make_shared<BombMo>(record));
    }
    // Restores newest-first order, which getTransactionList() relies on when it reads the oldest
    // record from the back. Null entries sort as time 0.
    std::stable_sort(m_bombList.begin(), m_bombList.end(), [](const BombPtr& a, const BombPtr& b) {
        return (a ? a->time : 0) > (b ? b->time : 0);
    });
    m_sink.setBombData(m_bombList);
}

void PanelBombFeed::onVolTickFirst(const QString& code, const QList<VolTickMetaInfoMo>& newestFirst)
{
    if (!shouldReceiveBombPush() || symbolOfVolTick(code) != m_symbol)
        return;
    // Ticks only extend a fetched list; without a first record there is no time to compare them
    // with.
    if (m_transactionList.empty() || !m_transactionList.front())
        return;
    const qsizetype kept = std::min<qsizetype>(newestFirst.size(), kFirstSnapshotKeep);
    const BombPtr first = m_transactionList.front();
    const qint64 firstTime = first->time;
    // Walks the kept ticks from oldest to newest, so inserting at the front leaves the newest
    // first. With the head at 600 and records at 720, 660, 600, 540 and 480, the last two are
    // skipped, 600 is updated, then 660 and 720 are inserted. The comparison uses the head's time
    // from before the loop, and the copied pointer keeps that record reachable once it is no
    // longer in front.
    for (qsizetype i = kept - 1; i >= 0; --i) {
        const BombPtr record = tickRecord(newestFirst.at(i));
        if (record->time == firstTime)
            takeValues(*first, *record);
        else if (record->time > firstTime)
            m_transactionList.insert(m_transactionList.begin(), record);
    }
    m_sink.setTransactionList(m_transactionList);
}

void PanelBombFeed::onVolTickUpdate(const QString& code, const VolTickMetaInfoMo& tick)
{
    if (!shouldReceiveBombPush() || symbolOfVolTick(code) != m_symbol)
        return;
    if (m_transactionList.empty() || !m_transactionList.front())
        return;
    const BombPtr record = tickRecord(tick);
    // A reference to the list's front slot, so it must not be read after the insert below.
    const BombPtr& first = m_transactionList.front();
    if (record->time == first->time)
        takeValues(*first, *record);
    else if (record->time > first->time)
        m_transactionList.insert(m_transactionList.begin(), record);
    else
        return;
    // Reached only when the list changed; a tick older than the head returns above without
    // redrawing the chart.
    m_sink.setTransactionList(m_transactionList);
}

} // namespace app::chart
