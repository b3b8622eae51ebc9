#include "classifysocketservice.h"

#include "corekit/jsonfields.h"

#include <QWebSocket>
#include <QWebSocketServer>

using corekit::jsonfield::stringOf;

namespace sim {

ClassifySocketService::ClassifySocketService(QObject* parent)
    : QObject(parent),
      m_server(new QWebSocketServer(QStringLiteral("quvio-sim classify"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &ClassifySocketService::onConnection);
}

ClassifySocketService::~ClassifySocketService()
{
    for (Client* c : m_clients)
        delete c;
}

quint16 ClassifySocketService::listen(quint16 port)
{
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return 0;
    return m_server->serverPort();
}

quint16 ClassifySocketService::port() const { return m_server->serverPort(); }

int ClassifySocketService::connectionCount() const
{
    int n = 0;
    for (const Client* c : m_clients)
        if (c->socket)
            ++n;
    return n;
}

void ClassifySocketService::onConnection()
{
    while (QWebSocket* s = m_server->nextPendingConnection()) {
        auto* client = new Client{s, {}};
        m_clients << client;
        m_paths << s->requestUrl().path();
        connect(s, &QWebSocket::textMessageReceived, this, [this, client](const QString& text) { onText(*client, text); });
        connect(s, &QWebSocket::disconnected, this, [this, client] { onClosed(client); });
        // The client reports itself open at the server's first frame.
        s->sendTextMessage(QStringLiteral(R"({"type":"welcome"})"));
    }
}

// Every text is kept; a subscribe names the one id the client hears from now on.
void ClassifySocketService::onText(Client& client, const QString& text)
{
    m_received << text;
    const ordered_json j = corekit::parseJson(text.toUtf8());
    if (!j.is_object() || stringOf(j, "action").value_or(QString()) != QLatin1String("subscribe"))
        return;
    const auto ids = j.find("ids");
    if (ids != j.end() && ids->is_array() && !ids->empty() && ids->front().is_string())
        client.subscribed = QString::fromStdString(ids->front().get<std::string>());
}

void ClassifySocketService::onClosed(Client* client)
{
    m_clients.removeAll(client);
    if (client->socket)
        client->socket->deleteLater();
    delete client;
}

int ClassifySocketService::push(const ordered_json& item, std::optional<QString> id)
{
    if (!id) {
        const auto it = item.find("classify");
        if (it != item.end() && it->is_array() && !it->empty())
            id = it->front().is_string() ? QString::fromStdString(it->front().get<std::string>())
                                         : QString::fromStdString(it->front().dump());
    }
    const QString text = QString::fromUtf8(corekit::dumpJson(item));
    int sent = 0;
    for (Client* c : m_clients)
        if (c->socket && (!id || c->subscribed == *id)) {
            c->socket->sendTextMessage(text);
            ++sent;
        }
    return sent;
}

void ClassifySocketService::dropConnections()
{
    const auto clients = m_clients;
    for (Client* c : clients)
        if (c->socket)
            c->socket->abort();
}

// The controls.

// {"item": {...}, "id": "9"?}: the item to the clients subscribed to the id.
HttpReply ClassifySocketService::pushControl(const HttpCall& call)
{
    const ordered_json body = call.json();
    if (!body.is_object() || !body.contains("item") || !body["item"].is_object())
        return HttpReply::json({{"status", 400}, {"message", "body needs an \"item\" object"}, {"data", nullptr}}, 400);
    std::optional<QString> id;
    if (body.contains("id") && body["id"].is_string())
        id = QString::fromStdString(body["id"].get<std::string>());
    return HttpReply::envelope(ordered_json{{"sent", push(body["item"], id)}});
}

HttpReply ClassifySocketService::dropControl()
{
    dropConnections();
    return HttpReply::envelope(nullptr);
}

HttpReply ClassifySocketService::receivedReply() const
{
    ordered_json a = ordered_json::array();
    for (const QString& t : m_received)
        a.push_back(t.toStdString());
    return HttpReply::envelope(a);
}

void ClassifySocketService::install(RouteTable& routes)
{
    routes.add("POST", QStringLiteral("/__sim/classify/push"), [this](const HttpCall& c) { return pushControl(c); });
    routes.add("POST", QStringLiteral("/__sim/classify/drop"), [this](const HttpCall&) { return dropControl(); });
    routes.add("GET", QStringLiteral("/__sim/classify/received"), [this](const HttpCall&) { return receivedReply(); });
}

} // namespace sim
