/*
 * Matches an HTTP call to a handler by method and path, and lets tests read back calls and inject
 * failures and delays. dispatch picks the route; answer stamps and records the call, takes
 * whatever fault is due, and otherwise runs the handler through guarded, which turns an exception
 * into a 500 reply. Calls and faults are keyed by the path a route was added with, so GET and POST
 * on one path share them. Delays are only noted in the reply; the sender has to carry them out.
 */
#include "routetable.h"

#include <QTextStream>
#include <algorithm>
#include <utility>

namespace sim {

QByteArray HttpCall::header(const QByteArray& name) const
{
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// The status goes into the body only: envelope(nullptr, 500, "busy") still travels with HTTP
// status 200.
HttpReply HttpReply::envelope(ordered_json data, int status, const QString& message)
{
    ordered_json j = ordered_json::object();
    j["status"] = status;
    j["message"] = message.toStdString();
    j["data"] = std::move(data);
    return json(j, 200);
}

HttpReply HttpReply::json(const ordered_json& body, int httpStatus)
{
    HttpReply r;
    r.status = httpStatus;
    r.body = corekit::dumpJson(body);
    return r;
}

HttpReply HttpReply::text(const QByteArray& body, int httpStatus, const QByteArray& type)
{
    HttpReply r;
    r.status = httpStatus;
    r.contentType = type;
    r.body = body;
    return r;
}

HttpReply HttpReply::notFound()
{
    ordered_json j = ordered_json::object();
    j["status"] = 404;
    j["message"] = "not found";
    j["data"] = nullptr;
    return json(j, 404);
}

HttpReply HttpReply::badRequest(const QString& why)
{
    ordered_json j = ordered_json::object();
    j["status"] = 400;
    j["message"] = why.toStdString();
    j["data"] = nullptr;
    return json(j, 400);
}

QList<RouteTable::Entry> RouteTable::entries() const
{
    QList<Entry> out;
    for (const auto& r : m_routes)
        out << Entry{r.method, r.path, r.prefix};
    return out;
}

HttpReply RouteTable::serverError(const QString& message)
{
    ordered_json j = ordered_json::object();
    j["status"] = 500;
    j["message"] = message.toStdString();
    j["data"] = nullptr;
    return HttpReply::json(j, 500);
}

HttpReply RouteTable::guarded(const RestHandler& handler, const HttpCall& call)
{
    try {
        return handler(call);
    } catch (const std::exception& e) {
        QTextStream(stdout) << "quvio-sim: " << call.method << ' ' << call.path << " failed: " << e.what() << "\n";
    } catch (...) {
        QTextStream(stdout) << "quvio-sim: " << call.method << ' ' << call.path << " failed\n";
    }
    return serverError();
}

// Adds to what is queued: a count of 2 and then of 3 makes five failures.
void RouteTable::failNext(const QString& route, int count, HttpReply reply)
{
    for (int i = 0; i < count; ++i)
        m_faults[route].failures << reply;
}

void RouteTable::failNext(const QStringList& routes, int count, const HttpReply& reply)
{
    // All the routes point at one list, so a count of 2 over three routes fails two calls in
    // total, not six. The max keeps a negative count from reaching the list's constructor.
    const auto shared = std::make_shared<QList<HttpReply>>(std::max(0, count), reply);
    for (const QString& route : routes)
        m_faults[route].shared = shared;
}

void RouteTable::setFailure(const QString& route, HttpReply reply) { m_faults[route].always = std::move(reply); }

void RouteTable::delayNext(const QString& route, int ms, int count)
{
    for (int i = 0; i < count; ++i)
        m_faults[route].delays << ms;
}

void RouteTable::setDelay(const QString& route, int ms) { m_faults[route].delayMs = ms; }

void RouteTable::setDelay(const QStringList& routes, int ms)
{
    for (const QString& route : routes)
        setDelay(route, ms);
}

void RouteTable::setTrickle(const QString& route, int ms) { m_faults[route].trickleMs = ms; }

void RouteTable::clearFaults(const QString& route) { m_faults.remove(route); }

const QList<HttpCall>& RouteTable::calls(const QString& route) const
{
    // Gives an unknown route something to return by reference without adding it to m_calls.
    static const QList<HttpCall> none;
    const auto it = m_calls.find(route);
    return it == m_calls.end() ? none : it->second;
}

QList<HttpCall> RouteTable::callsOf(const QStringList& routes) const
{
    QList<HttpCall> out;
    for (const QString& route : routes)
        out << calls(route);
    std::stable_sort(out.begin(), out.end(), [](const HttpCall& a, const HttpCall& b) { return a.stamp < b.stamp; });
    return out;
}

void RouteTable::clearCalls(const QString& route)
{
    const auto it = m_calls.find(route);
    // The list is emptied, not erased, so references handed out by calls() stay valid.
    if (it != m_calls.end())
        it->second.clear();
}

void RouteTable::clearCalls(const QStringList& routes)
{
    for (const QString& route : routes)
        clearCalls(route);
}

HttpReply RouteTable::answer(const Route& route, HttpCall call)
{
    call.stamp = simStamp();
    // Recorded ahead of any fault, so a call answered with an injected failure counts too.
    m_calls[route.path] << call;
    const auto it = m_faults.find(route.path);
    if (it == m_faults.end())
        return guarded(route.handler, call);
    // Taken before the handler runs: a handler may set the route's next fault itself.
    std::optional<HttpReply> failure = it->always;
    // The route's own queue goes first, then the shared list, then the standing failure. With one
    // queued and a standing one set, the first call gets the queued reply and later calls the
    // standing one.
    if (!it->failures.isEmpty())
        failure = it->failures.takeFirst();
    else if (it->shared && !it->shared->isEmpty())
        failure = it->shared->takeFirst();
    const int once = it->delays.isEmpty() ? 0 : it->delays.takeFirst();
    const int always = it->delayMs;
    HttpReply reply = failure ? *failure : guarded(route.handler, call);
    // The longest delay wins, they are not added up: 100 from the handler, 300 once and 200
    // standing give 300 ms.
    reply.delayMs = std::max({reply.delayMs, once, always});
    reply.trickleMs = std::max(reply.trickleMs, it->trickleMs);
    return reply;
}

namespace {

// A route added again replaces the first: a test scripts a route a service serves.
template <class Routes>
void putRoute(Routes& routes, const QByteArray& method, const QString& path, bool prefix, RestHandler handler)
{
    // dispatch compares methods exactly, so routes are stored in upper case and calls must arrive
    // that way.
    const QByteArray verb = method.toUpper();
    for (auto& r : routes)
        if (r.method == verb && r.path == path && r.prefix == prefix) {
            r.handler = std::move(handler);
            return;
        }
    routes.push_back({verb, path, prefix, std::move(handler)});
}

} // namespace

void RouteTable::add(const QByteArray& method, const QString& path, RestHandler handler)
{
    putRoute(m_routes, method, path, false, std::move(handler));
    // Creating the list now is what makes calls() return the live one before the first call;
    // adding the route again keeps its recorded calls.
    m_calls.try_emplace(path);
}

void RouteTable::addPrefix(const QByteArray& method, const QString& prefix, RestHandler handler)
{
    putRoute(m_routes, method, prefix, true, std::move(handler));
    m_calls.try_emplace(prefix);
}

std::optional<HttpReply> RouteTable::dispatch(HttpCall call)
{
    const Route* best = nullptr;
    for (const auto& r : m_routes) {
        if (r.method != call.method && r.method != "*")
            continue;
        // An exact match ends the search, so of two that fit, the one added first answers, even if
        // its method is "*".
        if (!r.prefix && r.path == call.path)
            return answer(r, std::move(call));
        // For "/files/img/a.png", the prefix "/files/img/" beats "/files/" and leaves "a.png" as
        // the rest.
        if (r.prefix && call.path.startsWith(r.path) && (!best || r.path.size() > best->path.size()))
            best = &r;
    }
    if (!best)
        return std::nullopt;
    call.rest = call.path.mid(best->path.size());
    return answer(*best, std::move(call));
}

} // namespace sim
