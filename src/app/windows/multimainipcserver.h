#pragma once

#include "corekit/json.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace app {

// One line of the local IPC server: {"from", "method", "windowId"?, "payload"?}.
struct MultiIpcMessage {
    QString from;
    QString method;
    std::optional<qint64> windowId;
    std::optional<ordered_json> payload;

    // None unless the text is a JSON object with text "from" and "method"; "windowId" may be
    // an integer or a text holding one.
    [[nodiscard]] static std::optional<MultiIpcMessage> tryDecode(const QString& line);
    [[nodiscard]] ordered_json toJson() const;
};

// The main window's loopback TCP way in for three of the float windows' requests, one JSON
// object per line. Only our own float windows are heard: a connection counts when the
// process owning its other end is one of them; lines are capped and so are the clients.
class MultiMainIpcServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 58231;
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;
    static constexpr int kMaxClients = 8;
    // The port setting ("multiIpcPort" in the settings store), 58231 by default.
    static constexpr const char* kPortKey = "multiIpcPort";

    static MultiMainIpcServer& instance();
    MultiMainIpcServer();
    ~MultiMainIpcServer() override;

    // Whether the process at the far end of a loopback connection (its port there, ours
    // here) is one of our float windows. Tests replace it.
    using PeerCheck = std::function<bool(quint16 peerPort, quint16 localPort)>;
    void setPeerCheck(PeerCheck check) { m_peerCheck = std::move(check); }
    // Where accepted messages go (the main channel unless a test sets another).
    using Dispatch = std::function<void(const MultiIpcMessage& message, qint64 windowId)>;
    void setDispatch(Dispatch dispatch) { m_dispatch = std::move(dispatch); }

    // Binds 127.0.0.1 on the port (the setting's when 0 is passed); a second start while
    // listening does nothing. False when binding failed.
    bool start(quint16 port = 0);
    void stop();
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] int clientCount() const { return int(m_clients.size()); }

    // The process owning the TCP socket bound to 127.0.0.1:localPort and connected to
    // 127.0.0.1:remotePort, found through the proc file system; 0 when none.
    [[nodiscard]] static qint64 loopbackSocketOwner(quint16 localPort, quint16 remotePort,
                                                    const QList<qint64>& candidatePids);

private:
    void onConnection();
    void onBytes(QTcpSocket* socket);
    void drop(QTcpSocket* socket, const QString& reason);
    void dispatchMessage(const MultiIpcMessage& m);
    [[nodiscard]] bool defaultPeerCheck(quint16 peerPort, quint16 localPort) const;

    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_clients;
    QSet<QString> m_logged;
    PeerCheck m_peerCheck;
    Dispatch m_dispatch;
};

} // namespace app
