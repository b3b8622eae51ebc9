/*
 * Keeps one feed on one channel at a time and reports to its owner through the handlers. open
 * builds a channel and stamps its callbacks with a new generation, so late ones from an earlier
 * channel are ignored. Three timers run beside it: the pending reconnect, the wait for a first
 * frame and the liveness check. When the reconnect fires, the old channel is dropped and the owner
 * is expected to call open again. Set the timing before open, which reads it, and start the
 * heartbeat after it, since the heartbeat belongs to the channel.
 */
#include "app/core/net/feedconnection.h"

#include "corekit/clock.h"

namespace app {

FeedConnection::FeedConnection(QObject* parent) : QObject(parent)
{
    m_reconnect.setSingleShot(true);
    QObject::connect(&m_reconnect, &QTimer::timeout, this, [this] {
        stopLivenessWatch();
        dropChannel();
        if (m_h.onReconnectDue)
            m_h.onReconnectDue();
    });
    QObject::connect(&m_liveness, &QTimer::timeout, this, &FeedConnection::checkLiveness);
    m_firstFrame.setSingleShot(true);
}

FeedConnection::~FeedConnection() { close(); }

// Closing the channel first silences its callbacks. Deletion is deferred because this can run
// inside one of those callbacks, for example when an error handler calls open.
void FeedConnection::dropChannel()
{
    if (!m_channel)
        return;
    m_channel->close();
    m_channel->deleteLater();
    m_channel = nullptr;
}

bool FeedConnection::open(const QString& url, const QVariant& param)
{
    dropChannel();
    m_channel = new MyWebSocketChannel(this);
    const quint64 gen = ++m_generation;
    // Each callback checks that its channel is still the current one.
    auto onError = [this, gen](const QString& reason) {
        if (gen == m_generation && m_h.onError)
            m_h.onError(reason);
    };
    auto onOpen = [this, gen] {
        if (gen == m_generation && m_h.onOpen)
            m_h.onOpen();
    };
    auto onMessage = [this, gen](const QVariant& frame) {
        if (gen != m_generation)
            return;
        // Any frame proves the server has spoken. The arrival is noted before the frame is handed
        // on, so onRevived runs ahead of onFrame.
        m_firstFrame.stop();
        touchReceived();
        if (m_h.onFrame)
            m_h.onFrame(frame);
    };
    // A feed whose server speaks first is timed up to that frame, which covers the upgrade.
    m_channel->setHandshakeTimeoutMs(m_timing.serverSpeaksFirst ? 0 : m_timing.handshakeMs);
    if (!m_channel->connect(onError, onOpen, onMessage, url, param)) {
        dropChannel();
        return false;
    }
    m_firstFrame.stop();
    // The timer is reused by every open, so the slot tied to the previous generation must go or
    // slots would pile up.
    QObject::disconnect(&m_firstFrame, nullptr, this, nullptr);
    if (m_timing.serverSpeaksFirst && m_timing.handshakeMs > 0) {
        // Upgraded but silent is as dead as not upgraded: the feed cannot log in without it.
        QObject::connect(&m_firstFrame, &QTimer::timeout, this, [this, gen] {
            if (gen != m_generation || !m_channel || !m_channel->isConnected())
                return; // the channel failed first and has said so
            // close makes the channel drop its own late signals, so the owner hears of this
            // failure once, with the timeout reason.
            m_channel->close();
            if (m_h.onError)
                m_h.onError(MyWebSocketChannel::handshakeTimeoutReason());
        });
        m_firstFrame.start(m_timing.handshakeMs);
    }
    return true;
}

void FeedConnection::close()
{
    m_reconnect.stop();
    m_firstFrame.stop();
    stopLivenessWatch();
    dropChannel();
    ++m_generation;
}

void FeedConnection::scheduleReconnectIn(int delayMs)
{
    // The first request sets the time: with one pending in 1000 ms, a later call for 0 or 5000 ms
    // changes nothing.
    if (m_reconnect.isActive())
        return;
    m_reconnect.start(qMax(0, delayMs));
}

bool FeedConnection::send(const QVariant& frame) { return m_channel && m_channel->sendMessage(frame); }

void FeedConnection::startHeartbeat(const QVariant& frame)
{
    if (m_channel)
        m_channel->startHeartbeat(frame, m_timing.heartbeatMs);
}

void FeedConnection::touchReceived()
{
    m_lastReceivedAt = corekit::Clock::nowMs();
    if (m_markedOffline && m_channel) {
        m_markedOffline = false;
        if (m_h.onRevived)
            m_h.onRevived();
    }
}

void FeedConnection::startLivenessWatch()
{
    stopLivenessWatch();
    // Silence is counted from the start of the watch, so a feed that never sends a frame is
    // noticed too.
    m_lastReceivedAt = corekit::Clock::nowMs();
    m_liveness.start(m_timing.livenessPeriodMs);
}

void FeedConnection::stopLivenessWatch()
{
    m_liveness.stop();
    m_lastReceivedAt.reset();
    m_markedOffline = false;
}

void FeedConnection::checkLiveness()
{
    if (!m_channel || !m_lastReceivedAt || (m_h.watchApplies && !m_h.watchApplies()))
        return;
    // The mark limits onSilence to one call per silent spell, until touchReceived clears it. With
    // the defaults, a check at exactly 60000 ms of silence does not count yet; the next one, 15 s
    // later, does.
    if (corekit::Clock::nowMs() - *m_lastReceivedAt > m_timing.silenceMs && !m_markedOffline) {
        m_markedOffline = true;
        if (m_h.onSilence)
            m_h.onSilence();
    }
}

} // namespace app
