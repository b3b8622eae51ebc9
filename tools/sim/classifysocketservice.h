#pragma once

#include "corekit/json.h"
#include "routetable.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebSocket;
class QWebSocketServer;

namespace sim {

// The JSON classify WebSocket ("/flash_ws"): it greets each client with one text frame,
// records every text the clients send, and pushes items to the clients whose last
// subscribe named the item's classify id. Control routes under "/__sim/classify/".
class ClassifySocketService : public QObject {
    Q_OBJECT
public:
    explicit ClassifySocketService(QObject* parent = nullptr);
    ~ClassifySocketService() override;

    quint16 listen(quint16 port);
    [[nodiscard]] quint16 port() const;
    void install(RouteTable& routes);

    // Sends the item to every client subscribed to id (the item's first "classify" id when
    // none is given); returns how many clients got it.
    int push(const ordered_json& item, std::optional<QString> id = std::nullopt);
    void dropConnections();

    // Every text received, oldest first, and the request paths of the connections.
    [[nodiscard]] const QStringList& received() const { return m_received; }
    [[nodiscard]] const QStringList& paths() const { return m_paths; }
    [[nodiscard]] int connectionCount() const;

private:
    struct Client {
        QPointer<QWebSocket> socket;
        QString subscribed;
    };
    void onConnection();
    void onText(Client& client, const QString& text);
    void onClosed(Client* client);
    // The controls.
    HttpReply pushControl(const HttpCall& call);
    HttpReply dropControl();
    [[nodiscard]] HttpReply receivedReply() const;
    QWebSocketServer* m_server;
    QList<Client*> m_clients;
    QStringList m_received;
    QStringList m_paths;
};

} // namespace sim
