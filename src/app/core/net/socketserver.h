#pragma once

#include "corekit/json.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace app {

// Loopback receiver of JSON objects (the web captcha page posts its result here).
// Each connection is buffered: an object is parsed once it is complete or when the peer
// closes, so objects split over reads or sent back to back are all delivered.
class SocketServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const ordered_json& object)>;
    static constexpr quint16 kDefaultPort = 14044;
    static constexpr qsizetype kMaxBuffered = 1 << 20; // per connection

    explicit SocketServer(Handler handler, quint16 port = kDefaultPort, QObject* parent = nullptr);
    ~SocketServer() override;

    // Binds 127.0.0.1:port; false (with errorString) when the port is taken.
    bool start();
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString errorString() const;
    [[nodiscard]] bool isListening() const;

private:
    struct Conn { QByteArray buffer; bool probe = false; };
    void onReadable(QTcpSocket* socket);
    void drain(Conn& conn, bool closing);
    void deliver(const QByteArray& text);

    Handler m_handler;
    quint16 m_port;
    QTcpServer* m_server;
    QHash<QTcpSocket*, Conn> m_conns;
};

// Sends one JSON object per connection to the web-view companion on 127.0.0.1:4040.
class SocketClient {
public:
    static constexpr quint16 kDefaultPort = 4040;
    using Done = std::function<void(bool sent)>;
    // Whether the program listening on the port is the verified companion. No companion
    // exists on Linux, so by default nothing is verified.
    using CompanionVerifier = std::function<bool(quint16 port)>;

    // A message carrying "token" goes only to a verified companion; "idark" and "close" always may.
    static void sendMessage(const ordered_json& message, QObject* context, Done done);
    static void setPort(quint16 port);           // tests
    static void setConnectTimeoutMs(int ms);     // tests; 2000 by default
    static void setCompanionVerifier(CompanionVerifier verifier);
    [[nodiscard]] static bool platformCompanionVerified(quint16 port);
};

} // namespace app
