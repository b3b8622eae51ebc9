#pragma once

#include "corekit/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

// One HTTP request as the handlers see it.
// One rising count for the whole simulator, so tests can order what different services
// received (an HTTP call against a socket command).
inline quint64 simStamp()
{
    static quint64 next = 0;
    return ++next;
}

struct HttpCall {
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded path without the query
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString rest;      // the part of the path after a prefix route's prefix
    quint64 stamp = 0; // simStamp() when the route table took the call

    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] ordered_json json() const { return corekit::parseJson(body); }
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0; // answered after this long; the server goes on meanwhile
    int trickleMs = 0; // the status line and headers at once, then one body byte this often

    // The service envelope {status, message, data} with HTTP status 200.
    static HttpReply envelope(ordered_json data, int status = 200, const QString& message = QStringLiteral("success"));
    static HttpReply json(const ordered_json& body, int httpStatus = 200);
    static HttpReply text(const QByteArray& body, int httpStatus = 200, const QByteArray& type = "text/plain");
    static HttpReply notFound();
    // A request the handler cannot read: the envelope with HTTP status 400.
    static HttpReply badRequest(const QString& why);
};

using RestHandler = std::function<HttpReply(const HttpCall&)>;

// Exact routes win over prefix routes; the longest prefix wins among those. Every service
// adds its routes here. The table also keeps, by route (the path a route was added with,
// whatever its method), the calls it dispatched and the faults and delays tests set.
class RouteTable {
public:
    // {"status": 500, "message": <message>, "data": null} with HTTP status 500.
    static HttpReply serverError(const QString& message = QStringLiteral("internal error"));

    void add(const QByteArray& method, const QString& path, RestHandler handler);
    void addPrefix(const QByteArray& method, const QString& prefix, RestHandler handler);
    [[nodiscard]] std::optional<HttpReply> dispatch(HttpCall call);
    [[nodiscard]] int size() const { return int(m_routes.size()); }
    struct Entry { QByteArray method; QString path; bool prefix; };
    [[nodiscard]] QList<Entry> entries() const;

    // The calls the route took, oldest first (a prefix route's carry their "rest"). For an
    // added route the list is the live one, kept in place while the table lives.
    [[nodiscard]] const QList<HttpCall>& calls(const QString& route) const;
    // The calls of several routes (a service's), in the order they came.
    [[nodiscard]] QList<HttpCall> callsOf(const QStringList& routes) const;
    void clearCalls(const QString& route);
    void clearCalls(const QStringList& routes);
    // The route's next `count` calls get `reply` (by default HTTP 500) instead of its handler's.
    void failNext(const QString& route, int count = 1, HttpReply reply = serverError());
    // The next `count` calls of any of the routes (a service's) get `reply`, these routes'
    // earlier shared failures replaced (a count of 0 clears them).
    void failNext(const QStringList& routes, int count, const HttpReply& reply = serverError());
    // Every call of the route gets `reply` once its failNext ones are used, until clearFaults.
    void setFailure(const QString& route, HttpReply reply = serverError());
    // The route's next `count` replies are sent `ms` late.
    void delayNext(const QString& route, int ms, int count = 1);
    // Every reply of the route is sent at least `ms` late (0: on time).
    void setDelay(const QString& route, int ms);
    void setDelay(const QStringList& routes, int ms);
    // Every reply of the route trickles its body, one byte every `ms` (0: at once).
    void setTrickle(const QString& route, int ms);
    // The route's faults, delays and trickle, none left (the calls stay).
    void clearFaults(const QString& route);

private:
    // A handler that throws answers 500 and the process goes on.
    static HttpReply guarded(const RestHandler& handler, const HttpCall& call);
    struct Route { QByteArray method; QString path; bool prefix; RestHandler handler; };
    struct Faults {
        QList<HttpReply> failures; // one per call to come
        std::shared_ptr<QList<HttpReply>> shared; // taken by whichever route is called first
        QList<int> delays;         // one per reply to come
        std::optional<HttpReply> always;
        int delayMs = 0;
        int trickleMs = 0;
    };
    HttpReply answer(const Route& route, HttpCall call);
    std::vector<Route> m_routes;
    std::map<QString, QList<HttpCall>> m_calls; // by route; nodes stay in place
    QHash<QString, Faults> m_faults;
};

} // namespace sim
