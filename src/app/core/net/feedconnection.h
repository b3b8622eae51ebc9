#pragma once

#include "app/core/net/mywebsocketchannel.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace app {

// One live feed's connection: the WebSocket channel, its heartbeat, the liveness watch and
// exactly one pending reconnect. A second reconnect trigger while one is pending is merged
// into it, so a burst of triggers builds one new channel. Frames, opens and errors of a
// channel that was dropped reach nobody.
class FeedConnection : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int heartbeatMs = 10000;
        int livenessPeriodMs = 15000;
        int silenceMs = 60000;
        int reconnectDelayMs = 1000;
        // The WebSocket upgrade must be answered within this; with serverSpeaksFirst the
        // server's first frame too (the feed's own handshake). Then the channel fails.
        int handshakeMs = MyWebSocketChannel::kHandshakeTimeoutMs;
        bool serverSpeaksFirst = false;
    };
    struct Handlers {
        std::function<void()> onOpen;                   // the first frame of the channel arrived
        std::function<void(const QVariant&)> onFrame;   // every frame, the first included
        std::function<void(const QString&)> onError;    // the channel failed or closed
        std::function<void()> onReconnectDue;           // the pending reconnect fired: open again
        std::function<void()> onSilence;                // no frame for silenceMs while watched
        std::function<void()> onRevived;                // a frame after onSilence
        std::function<bool()> watchApplies;             // liveness counts only while this holds
    };

    explicit FeedConnection(QObject* parent = nullptr);
    ~FeedConnection() override;

    void setTiming(const Timing& t) { m_timing = t; }
    [[nodiscard]] const Timing& timing() const { return m_timing; }
    void setHandlers(Handlers h) { m_h = std::move(h); }

    // Drops any channel and opens a new one; false for an unusable URL (nothing is opened).
    bool open(const QString& url, const QVariant& param = {});
    // Drops the channel, the liveness watch and a pending reconnect.
    void close();
    // Asks for a reconnect after the delay; merged into one that is already pending.
    void scheduleReconnect() { scheduleReconnectIn(m_timing.reconnectDelayMs); }
    // The same after a delay of the caller's (the market socket's cooldown).
    void scheduleReconnectIn(int delayMs);
    [[nodiscard]] bool reconnectPending() const { return m_reconnect.isActive(); }

    bool send(const QVariant& frame);
    // Bytes go out as a binary frame, a text as a text frame.
    void startHeartbeat(const QVariant& frame);
    void startLivenessWatch();
    void stopLivenessWatch();

    [[nodiscard]] bool hasChannel() const { return m_channel != nullptr; }
    [[nodiscard]] bool isConnected() const { return m_channel && m_channel->isConnected(); }
    [[nodiscard]] bool hasConnection() const { return m_channel && m_channel->hasConnection(); }
    // Counts the channels opened; a new channel is a new generation.
    [[nodiscard]] quint64 generation() const { return m_generation; }

private:
    void dropChannel();
    void touchReceived();
    void checkLiveness();

    Timing m_timing;
    Handlers m_h;
    MyWebSocketChannel* m_channel = nullptr;
    quint64 m_generation = 0;
    QTimer m_reconnect;
    QTimer m_liveness;
    QTimer m_firstFrame;
    std::optional<qint64> m_lastReceivedAt;
    bool m_markedOffline = false;
};

} // namespace app
