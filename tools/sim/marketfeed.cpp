/*
 * Runs the login, clock and connection side of the simulated market feed. The constructor
 * registers a handler per message code with the socket service, including those whose bodies
 * belong to other topics, and connects the timers. An accepted login marks its session, answers it
 * and sets the clock, walk and (if enabled) bomb timers going; clock ticks then reach the
 * logged-in sessions. Times are shifted by eight hours, and barSeconds gives the step that bar
 * times are aligned to. While m_silent is set, logins and clock ticks do nothing.
 */
#include "marketfeed.h"

#include "marketfeedwire.h"
#include "marketsocketservice.h"

#include <QDateTime>
#include <QWebSocket>

namespace sim {

MarketFeed::MarketFeed(MarketSocketService& service, quint32 seed, QObject* parent)
    : QObject(parent), m_service(service), m_seed(seed)
{
    m_walkTimer.setInterval(m_timing.walkStepMs);
    connect(&m_walkTimer, &QTimer::timeout, this, &MarketFeed::onWalkStep);
    m_clockTimer.setInterval(m_timing.serverTimeMs);
    m_capitalFlowTimer.setInterval(m_timing.capitalFlowMs);
    connect(&m_capitalFlowTimer, &QTimer::timeout, this, &MarketFeed::onCapitalFlowTick);
    // The capital-flow timer runs from construction. The walk, clock and bomb timers are only
    // connected here and wait for onLogin to start them.
    if (m_timing.capitalFlowMs > 0)
        m_capitalFlowTimer.start();
    connect(&m_bombTimer, &QTimer::timeout, this, &MarketFeed::onBombTick);
    connect(&m_clockTimer, &QTimer::timeout, this, &MarketFeed::onClockTick);

    // The socket's messages, by topic: login and clock, quotes and trend, bars and history
    // files, volume ticks, rooms.
    m_service.registerMessage(kLogin, [this](MarketSession& s, int, ByteBuffer& r) { onLogin(s, r); });
    m_service.registerMessage(kServerTimeAck, [this](MarketSession&, int, ByteBuffer&) { ++serverTimeAcks; });
    m_service.registerMessage(kQuoteSub, [this](MarketSession& s, int, ByteBuffer& r) { onQuoteSubscribe(s, r); });
    m_service.registerMessage(kTrend, [this](MarketSession& s, int, ByteBuffer& r) { onTrend(s, r); });
    m_service.registerMessage(kKLineSub, [this](MarketSession& s, int, ByteBuffer& r) { onKLineSubscribe(s, r); });
    m_service.registerMessage(kHistoryFiles, [this](MarketSession& s, int, ByteBuffer& r) { onHistoryFiles(s, r); });
    m_service.registerMessage(kVolTickSub, [this](MarketSession& s, int, ByteBuffer& r) { onVolTickSubscribe(s, r); });
    m_service.registerMessage(kRoomCommand, [this](MarketSession& s, int, ByteBuffer& r) { onRoomCommand(s, r); });
    // Recorded only (the received list holds them).
    for (int code : {10020, 10100})
        m_service.registerMessage(code, [](MarketSession&, int, ByteBuffer&) {});
}

void MarketFeed::setTiming(const Timing& t)
{
    m_timing = t;
    // setInterval does not start a stopped timer, so changing the timing before the first login
    // leaves the walk and the clock at rest.
    m_walkTimer.setInterval(t.walkStepMs);
    m_clockTimer.setInterval(t.serverTimeMs);
    if (t.capitalFlowMs <= 0)
        m_capitalFlowTimer.stop();
    else
        m_capitalFlowTimer.start(t.capitalFlowMs);
    // Before the first login the bomb timer stays off and onLogin starts it with the stored
    // interval. The loginCount test matters when broadcasts were switched off with 0 and are
    // switched on again later: the timer is inactive then, but no further login should be needed.
    if (t.bombBroadcastMs <= 0)
        m_bombTimer.stop();
    else if (m_bombTimer.isActive() || loginCount > 0)
        m_bombTimer.start(t.bombBroadcastMs);
}

// Shifted so that plain division finds Beijing days: 16:00 UTC on the first epoch day is 57600,
// which becomes 86400, exactly the start of day 1.
qint64 MarketFeed::serverNow() { return QDateTime::currentSecsSinceEpoch() + 8 * 3600; }

// Fixed lengths, not calendar ones: a month is 30 days. Unlisted types count as one minute, so the
// result is never zero and callers may divide by it.
qint64 MarketFeed::barSeconds(int timeType)
{
    switch (timeType) {
    case 2: return 300;
    case 3: return 1800;
    case 4: return 3600;
    case 5: return 86400;
    case 6: return 7 * 86400;
    case 7: return 30 * 86400;
    case 8: return 91 * 86400;  // quarter
    case 9: return 365 * 86400; // year
    case 13: return 600;
    case 14: return 900;
    case 16: return 7200;
    case 18: return 4 * 3600;
    case 19: return 6 * 3600;
    case 20: return 8 * 3600;
    case 21: return 12 * 3600;
    default: return 60;
    }
}

qint64 MarketFeed::serverNowMs() { return QDateTime::currentMSecsSinceEpoch() + 8 * 3600 * 1000; }

// Login and the server clock.

void MarketFeed::onLogin(MarketSession& s, ByteBuffer& r)
{
    // Returns before anything is read or counted, so an ignored login changes neither the counters
    // nor the session.
    if (m_silent)
        return;
    Login login;
    login.userId = r.readInt32();
    login.token = r.readString();
    login.machineId = r.readString();
    login.membershipCode = r.readInt32();
    const QString platform = r.readString();
    const int fixed = r.readInt16();
    QString refusal;
    if (platform != QLatin1String("win") || fixed != 3)
        refusal = QStringLiteral("bad platform or version");
    else if (identity && identity->marketLoginNeedsKnownToken && !login.token.isEmpty() && !identity->knows(login.token.toUtf8()))
        refusal = QStringLiteral("unknown token");
    if (!refusal.isEmpty()) {
        ++refusedLogins;
        // A session that logged in earlier and now fails loses its mark, so onClockTick skips it.
        // lastLogin and loginCount keep the last accepted login.
        s.loggedIn = false;
        s.userId = 0;
        s.send(textPacket(kLogin, QString::fromUtf8(corekit::dumpJson(
                                      {{"status", 0}, {"message", refusal.toStdString()}}))));
        return;
    }
    // Cut at the read position, so bytes after the version field are not recorded.
    login.packet = r.toBuffer().left(r.position());
    lastLogin = login;
    ++loginCount;
    s.loggedIn = true;
    s.userId = login.userId;
    s.send(textPacket(kLogin, QString::fromUtf8(corekit::dumpJson({{"status", 1},
                                                                    {"message", "ok"},
                                                                    {"userId", login.userId},
                                                                    {"vipType", login.membershipCode}}))));
    sendServerTime(s);
    // The isActive checks keep later logins from restarting a running countdown, which would delay
    // the next tick for the sessions already connected.
    if (!m_clockTimer.isActive())
        m_clockTimer.start();
    if (!m_walkTimer.isActive())
        m_walkTimer.start();
    if (!m_bombTimer.isActive() && m_timing.bombBroadcastMs > 0)
        m_bombTimer.start(m_timing.bombBroadcastMs);
}

void MarketFeed::sendServerTime(MarketSession& s)
{
    s.send(packet(kServerTime, [](ByteBuffer& w) { w.writeUint32(serverNow()); }));
}

void MarketFeed::onClockTick()
{
    if (m_silent)
        return;
    for (MarketSession* s : m_service.sessions())
        if (s->loggedIn)
            sendServerTime(*s);
}

// Every connection at once.

void MarketFeed::dropConnections()
{
    // abort() closes at once, without a closing handshake and without flushing pending data, so
    // the client sees a lost connection.
    for (MarketSession* s : m_service.sessions())
        if (s && s->socket())
            s->socket()->abort();
}

void MarketFeed::setSilent(bool silent)
{
    m_silent = silent;
    m_service.silent = silent;
}

void MarketFeed::sendAll(const QByteArray& p)
{
    for (MarketSession* s : m_service.sessions())
        s->send(p);
}

void MarketFeed::sendRawAll(const QByteArray& frame)
{
    // Goes straight to the socket, past MarketSession::send, so the bytes arrive exactly as given.
    for (MarketSession* s : m_service.sessions())
        s->socket()->sendBinaryMessage(frame);
}

} // namespace sim
