#include "routetable.h"

#include <QTextStream>

namespace sim {

QByteArray HttpCall::header(const QByteArray& name) const
{
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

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

HttpReply RouteTable::guarded(const RestHandler& handler, const HttpCall& call)
{
    try {
        return handler(call);
    } catch (const std::exception& e) {
        QTextStream(stdout) << "quvio-sim: " << call.method << ' ' << call.path << " failed: " << e.what() << "\n";
    } catch (...) {
        QTextStream(stdout) << "quvio-sim: " << call.method << ' ' << call.path << " failed\n";
    }
    ordered_json j = ordered_json::object();
    j["status"] = 500;
    j["message"] = "internal error";
    j["data"] = nullptr;
    return HttpReply::json(j, 500);
}

void RouteTable::add(const QByteArray& method, const QString& path, RestHandler handler)
{
    m_routes.push_back({method.toUpper(), path, false, std::move(handler)});
}

void RouteTable::addPrefix(const QByteArray& method, const QString& prefix, RestHandler handler)
{
    m_routes.push_back({method.toUpper(), prefix, true, std::move(handler)});
}

std::optional<HttpReply> RouteTable::dispatch(HttpCall call) const
{
    const Route* best = nullptr;
    for (const auto& r : m_routes) {
        if (r.method != call.method && r.method != "*")
            continue;
        if (!r.prefix && r.path == call.path)
            return guarded(r.handler, call);
        if (r.prefix && call.path.startsWith(r.path) && (!best || r.path.size() > best->path.size()))
            best = &r;
    }
    if (!best)
        return std::nullopt;
    call.rest = call.path.mid(best->path.size());
    return guarded(best->handler, call);
}

} // namespace sim
