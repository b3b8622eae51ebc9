#include "app/newsservices/newscommentmag.h"

#include "app/core/net/diohttps.h"
#include "app/core/net/serviceconfig.h"

#include <QRegularExpression>

namespace app {

qint64 NewsCommentCountModel::_toInt(const ordered_json& v)
{
    if (v.is_number_integer())
        return v.is_number_unsigned() ? qint64(std::min<quint64>(v.get<quint64>(), quint64(INT64_MAX))) : v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
            return 0;
        return qint64(d); // truncates toward zero
    }
    QString text;
    if (v.is_string())
        text = QString::fromStdString(v.get<std::string>());
    else if (!v.is_null())
        text = QString::fromStdString(v.dump());
    text = text.trimmed();
    bool ok = false;
    qint64 n = 0;
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    if (const auto m = hex.match(text); m.hasMatch()) {
        n = m.captured(2).toLongLong(&ok, 16);
        if (ok && m.captured(1) == QLatin1String("-"))
            n = -n;
    } else {
        n = text.toLongLong(&ok, 10);
    }
    return ok ? n : 0;
}

NewsCommentCountModel NewsCommentCountModel::fromJson(const ordered_json& d)
{
    NewsCommentCountModel m;
    if (!d.is_object())
        return m;
    m.total = d.contains("total") ? _toInt(d["total"]) : 0;
    m.allowed = d.contains("allowed") ? _toInt(d["allowed"]) : 0;
    return m;
}

NewsCommentCountModel NewsCommentCountModel::fromResponse(const ordered_json& reply)
{
    if (!reply.is_object() || !reply.contains("data") || !reply["data"].is_object())
        return {};
    return fromJson(reply["data"]);
}

ordered_json NewsCommentCountModel::toJson() const { return {{"total", total}, {"allowed", allowed}}; }

void NewsCommentRequestMag::fetchCount(const QString& itemId, QObject* context, Reply done)
{
    const QString id = itemId.trimmed();
    if (id.isEmpty()) {
        if (done)
            done(std::nullopt);
        return;
    }
    DioOptions o;
    o.params = {{"type", "flash"}, {"item_id", id.toStdString()}};
    o.headers = HttpHeaders::family(HeaderFamily::Comment, QStringLiteral("2.0"), true);
    DioHttps::instance().request(ServiceConfig::url(ServiceHost::Comment, QStringLiteral("/count")), DioMethod::Get,
                                 std::move(o), context, std::move(done));
}

NewsCommentMag& NewsCommentMag::instance()
{
    static NewsCommentMag m;
    return m;
}

void NewsCommentMag::resetForTests()
{
    m_cache.clear();
    m_inFlight.clear();
    ++m_generation;
    for (auto* n : std::as_const(m_notifiers))
        n->deleteLater();
    m_notifiers.clear();
}

QStringList NewsCommentMag::cachedIds() const
{
    QStringList ids;
    for (const auto& e : m_cache)
        ids << e.first;
    return ids;
}

void NewsCommentMag::_touchCountCache(const QString& id)
{
    for (int i = 0; i < m_cache.size(); ++i)
        if (m_cache[i].first == id) {
            m_cache.append(m_cache.takeAt(i));
            return;
        }
}

void NewsCommentMag::_putCountCache(const QString& id, const NewsCommentCountModel& count)
{
    for (int i = 0; i < m_cache.size(); ++i)
        if (m_cache[i].first == id) {
            m_cache.removeAt(i);
            break;
        }
    m_cache.append({id, count});
}

void NewsCommentMag::_trimCountCache()
{
    while (m_cache.size() > kMaxCached)
        m_cache.removeFirst();
}

NewsCommentCountNotifier* NewsCommentMag::_notifierFor(const QString& id)
{
    if (auto* n = m_notifiers.value(id))
        return n;
    NewsCommentCountModel initial;
    for (const auto& e : std::as_const(m_cache))
        if (e.first == id)
            initial = e.second;
    auto* n = new NewsCommentCountNotifier(initial, this);
    m_notifiers.insert(id, n);
    return n;
}

NewsCommentCountNotifier* NewsCommentMag::countListenable(const QString& itemId) { return _notifierFor(itemId.trimmed()); }

void NewsCommentMag::fetchCommentCount(const QString& itemId, QObject* context, Done done)
{
    NewsCommentRequestMag::fetchCount(itemId, context, [done = std::move(done)](std::optional<ordered_json> reply) {
        NewsCommentCountModel count;
        try {
            if (reply)
                count = NewsCommentCountModel::fromResponse(*reply);
        } catch (...) {
            count = {};
        }
        if (done)
            done(count);
    });
}

void NewsCommentMag::fetchCommentCountCached(const QString& itemId, QObject* context, Done done, bool forceRefresh)
{
    const QString id = itemId.trimmed();
    const Waiter waiter{context, context != nullptr, std::move(done)};
    auto deliver = [](const Waiter& w, const NewsCommentCountModel& c) {
        if (w.done && (!w.hadContext || w.context))
            w.done(c);
    };
    if (id.isEmpty()) {
        deliver(waiter, {});
        return;
    }
    if (!forceRefresh)
        for (const auto& e : std::as_const(m_cache))
            if (e.first == id) {
                const NewsCommentCountModel c = e.second;
                _touchCountCache(id);
                deliver(waiter, c);
                return;
            }
    auto it = m_inFlight.find(id);
    if (it != m_inFlight.end()) {
        it->append(waiter);
        return;
    }
    m_inFlight.insert(id, {waiter});
    // The manager itself is the request's context: the answer is cached even when the asker is gone.
    fetchCommentCount(id, this, [this, id, gen = m_generation, deliver](NewsCommentCountModel count) {
        if (gen != m_generation)
            return;
        const QList<Waiter> waiters = m_inFlight.take(id);
        _putCountCache(id, count);
        _trimCountCache();
        _notifierFor(id)->setValue(count);
        for (const Waiter& w : waiters)
            deliver(w, count);
    });
}

} // namespace app
