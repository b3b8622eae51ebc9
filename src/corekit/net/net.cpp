/*
 * Builds HTTP requests, runs them through HttpTransfer and turns the results into a NetResponse or
 * a NetError. Net holds the configuration, timeouts and client; get(), post() and download() copy
 * the timeouts and a share of the client into a NetRequest. execute() reads the configuration from
 * the Net that is current at that moment, runs the interceptors, then prepares the URL, body and
 * callbacks. A good transfer goes through buildRes() and decodeBody(), a failed one through
 * errorOf(). The callbacks own copies of what they need, so the request object may be gone by
 * then.
 */
#include "corekit/net/net.h"

#include "corekit/net/appnetwork.h"
#include "corekit/netconsole.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QUrl>

namespace corekit {
namespace {

std::unique_ptr<Net>& netSlot()
{
    static std::unique_ptr<Net> s;
    return s;
}

QString valueText(const ordered_json& v)
{
    // Strings go bare, without the quotes JSON would add: the string "a" gives a, the number 5
    // gives 5.
    if (v.is_string())
        return fromStd(v.get<std::string>());
    return QString::fromUtf8(dumpJson(v));
}

} // namespace

QString httpMethodName(HttpMethod m)
{
    switch (m) {
    case HttpMethod::Get: return QStringLiteral("get");
    case HttpMethod::Post: return QStringLiteral("post");
    case HttpMethod::Download: return QStringLiteral("download");
    }
    return {};
}

QString NetResponse::toString() const
{
    // The three-string arg() fills all places in one pass, so a "%3" inside the status message is
    // not taken for a placeholder.
    return QStringLiteral("NetResponse{statusCode: %1, statusMessage: %2, data: %3}")
        .arg(statusCode ? QString::number(*statusCode) : QStringLiteral("null"),
             statusMessage.value_or(QStringLiteral("null")), bodyText(data));
}

namespace {

std::shared_ptr<const QPointer<QNetworkAccessManager>> newNetClient()
{
    // The shared pointer itself is never null; the QPointer inside is null when the application
    // has ended, and becomes null when the manager is destroyed elsewhere. Users therefore test
    // data() before each use.
    QNetworkAccessManager* nam = appNetworkEnded() ? nullptr : new QNetworkAccessManager;
    endWithApplication(nam);
    // A replaced client may be inside one of its replies' signals when its last request
    // lets go of it: it goes on a later turn.
    return {new QPointer<QNetworkAccessManager>(nam), [](QPointer<QNetworkAccessManager>* client) {
                if (QNetworkAccessManager* n = client->data()) {
                    // deleteLater() needs an event loop to act on it, so without an application
                    // object the manager is deleted directly.
                    if (QCoreApplication::instance())
                        n->deleteLater();
                    else
                        delete n;
                }
                delete client;
            }};
}

} // namespace

Net::Net(NetConfig config) : m_config(std::move(config)), m_client(newNetClient()) {}

Net::~Net() = default;

QNetworkAccessManager* Net::client() const { return m_client->data(); }

Net& Net::init(NetConfig config)
{
    // The new Net is built before the old one is destroyed. References taken from instance()
    // earlier are invalid after this.
    netSlot() = std::make_unique<Net>(std::move(config));
    return *netSlot();
}

Net& Net::instance()
{
    if (!netSlot())
        init({});
    return *netSlot();
}

void Net::setTimeouts(int connectMs, int receiveMs, int totalMs)
{
    // Requests copy the timeouts when they are made, so a change reaches only those created
    // afterwards.
    m_timeouts.connectMs = connectMs;
    m_timeouts.receiveMs = receiveMs;
    m_timeouts.totalMs = totalMs;
}

NetRequest Net::get(const QString& url) const { return {m_client, m_timeouts, HttpMethod::Get, url}; }
NetRequest Net::post(const QString& url) const { return {m_client, m_timeouts, HttpMethod::Post, url}; }
NetRequest Net::download(const QString& url, const QString& savePath) const
{
    // A file may take longer than a reply: it has the connect and silence limits together.
    TransferTimeouts timeouts = m_timeouts;
    timeouts.totalMs = 0;
    return {m_client, timeouts, HttpMethod::Download, url, savePath};
}

NetRequest::NetRequest(std::shared_ptr<const QPointer<QNetworkAccessManager>> client, TransferTimeouts timeouts, HttpMethod method,
                       QString url, QString savePath)
    : m_client(std::move(client)), m_timeouts(timeouts), m_method(method), m_url(std::move(url)),
      m_savePath(std::move(savePath))
{
}

NetRequest& NetRequest::setOption(const QString& key, QVariant value)
{
    m_options[key] = std::move(value);
    return *this;
}

QVariant NetRequest::option(const QString& key) const
{
    auto it = m_options.find(key);
    // An option that was not set gives an invalid QVariant, which callers can tell from an
    // explicit false.
    return it == m_options.end() ? QVariant() : it->second;
}

NetRequest& NetRequest::addParams(const QString& key, ordered_json value)
{
    // Setting a key again replaces its value. The object keeps insertion order, which is the order
    // of the query string and of the log text.
    m_params[toStd(key)] = std::move(value);
    return *this;
}

NetRequest& NetRequest::addHeaders(const QString& key, const QString& value)
{
    m_headers.set(key, value);
    return *this;
}

QString NetRequest::generateCompleteUrl(const QString& url, const ordered_json& params)
{
    // Example: "/list" with q = "a b", n = null and p = 2 gives "/list?q=a+b&p=2". Null values are
    // skipped, and a URL that already has a query is continued with "&".
    if (!params.is_object() || params.empty())
        return url;
    const bool hasQuery = url.indexOf(QLatin1Char('&'), 1) > 0 || url.indexOf(QLatin1Char('?'), 1) > 0;
    QString out = url + (hasQuery ? QLatin1Char('&') : QLatin1Char('?'));
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it->is_null())
            continue;
        QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(valueText(*it), "!*'()"));
        // Only encoded spaces match here: a plus sign in the value is already "%2B" and a percent
        // sign "%25".
        encoded.replace(QStringLiteral("%20"), QStringLiteral("+"));
        out += fromStd(it.key()) + QLatin1Char('=') + encoded + QLatin1Char('&');
    }
    // Removes the last "&", or the separator added above when every value was null, so the URL
    // comes back unchanged.
    out.chop(1);
    return out;
}

QString NetRequest::mapText(const ordered_json& map)
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        out += fromStd(it.key()) + QStringLiteral(": ") + valueText(*it);
    }
    return out + QLatin1Char('}');
}

std::optional<ordered_json> NetRequest::decodeBody(const TransferResult& reply, QString* refusal)
{
    if (!reply.hasReply)
        return std::nullopt;
    // An empty body is a present JSON null, unlike the nullopt above, which means that no reply
    // arrived.
    if (reply.body.isEmpty())
        return ordered_json();
    if (reply.saysJson()) {
        JsonParseResult parsed = parseJsonText(reply.body, JsonLimits::network());
        if (parsed.ok())
            return std::move(parsed.value);
        if (parsed.refused()) {
            // Without a place for the reason the refused body just reads as null. errorOf() relies
            // on this: a failed transfer keeps its own error rather than gaining a second one.
            if (!refusal)
                return ordered_json();
            *refusal = parsed.errorText;
            return std::nullopt;
        }
    }
    // Reached by bodies not declared as JSON and by declared ones that do not parse: the text
    // becomes a JSON string.
    return ordered_json(reply.body.toStdString());
}

TransferResult NetRequest::refusedTransfer(const TransferResult& reply, const QString& refusal)
{
    // hasReply stays false, so errorOf() gives code -1 and no data although the server answered
    // with a 2xx status.
    TransferResult f;
    f.failure = TransferFailure::Other;
    f.url = reply.url;
    f.errorText = refusal;
    f.elapsedMs = reply.elapsedMs;
    return f; // no reply to show: its body is what was refused
}

NetResponse NetRequest::buildRes(const TransferResult* reply, QString* refusal)
{
    NetResponse r;
    if (!reply || !reply->hasReply)
        return r;
    r.statusCode = reply->status;
    r.statusMessage = reply->reason;
    // A refused body turns into null here, so a caller passing refusal must check it before using
    // the data.
    r.data = decodeBody(*reply, refusal).value_or(ordered_json());
    return r;
}

NetError NetRequest::errorOf(const TransferResult& r, const QString& method, const QString& url, const HeaderMap& headers,
                             const ordered_json& params)
{
    const std::optional<ordered_json> data = decodeBody(r);
    QStringList lines;
    // "+" binds tighter than "<<", so prefix, method, URL and duration form a single entry of the
    // list.
    lines << (r.failure == TransferFailure::Cancelled ? QStringLiteral("请求取消: ") : QStringLiteral("请求失败: "))
            + method + QLatin1Char(' ') + url + QStringLiteral(" (") + QString::number(r.elapsedMs) + QStringLiteral("ms)");
    if (!headers.isEmpty())
        lines << QStringLiteral("请求头部: ") + headers.toLogText();
    if (params.is_object() && !params.empty())
        lines << QStringLiteral("请求参数: ") + mapText(params);
    lines << QStringLiteral("异常原因: ") + r.errorText;
    lines << QStringLiteral("请求结果: ") + bodyText(data);
    NetError e(r.hasReply ? r.status : -1, r.errorText, data, lines.join(QLatin1Char('\n')));
    // Set after construction, since the constructor does not take it; the text of what() is fixed
    // by then and does not depend on it.
    e.setTransfer(r);
    return e;
}

void NetRequest::cancel()
{
    // The pointer clears itself when the transfer is deleted, so cancelling later does nothing.
    // Copies of a request share it, and onFailure may run before this call returns.
    if (*m_running)
        (*m_running)->cancel();
}

void NetRequest::execute(QObject* context, Success onSuccess, Failure onFailure)
{
    const Net& net = Net::instance();
    // These run first because they may still change the headers, parameters and options read
    // below.
    for (const auto& intercept : net.config().requestInterceptors)
        intercept(*this);
    HeaderMap headers = m_headers;
    headers.merge(net.config().headers);
    // Each provider receives the result of the one before, after the configured headers are merged
    // in, so the last one has the final say.
    for (const auto& intercept : net.config().interceptors)
        headers = intercept(std::move(headers));

    QByteArray verb = "GET";
    QByteArray body;
    if (m_method == HttpMethod::Get) {
        m_url = generateCompleteUrl(m_url, m_params);
    } else if (m_method == HttpMethod::Post) {
        verb = "POST";
        body = dumpJson(m_params);
        // A type set by the request, the configuration or a provider is kept, whatever the case of
        // its name.
        if (!headers.contains(QStringLiteral("Content-Type")))
            headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    }

    const QString url = m_url;
    const HttpMethod method = m_method;
    const QString savePath = m_savePath;
    const ordered_json params = m_params;
    // onFailure is copied here because finish moves the original below; swapping the two would
    // leave fail with an empty callback.
    auto fail = [url, method, params, headers, onFailure](const TransferResult& r) {
        if (onFailure)
            onFailure(errorOf(r, httpMethodName(method), url, headers, params));
    };
    // The client stays while this transfer may still report.
    auto finish = [client = m_client, method, savePath, fail, onSuccess = std::move(onSuccess),
                   onFailure = std::move(onFailure)](const TransferResult& r) {
        if (r.ok()) {
            // A download's body goes to its file as it is; any other is read as the reply.
            QString refusal;
            NetResponse res = buildRes(&r, method == HttpMethod::Download ? nullptr : &refusal);
            if (!refusal.isEmpty()) {
                fail(refusedTransfer(r, refusal));
                return;
            }
            if (method == HttpMethod::Download) {
                QSaveFile f(savePath);
                // QSaveFile writes to a temporary file and replaces savePath only in commit(), so
                // a failed or short write leaves an existing file as it was.
                if (!f.open(QIODevice::WriteOnly) || f.write(r.body) != r.body.size() || !f.commit()) {
                    // Not a transfer failure of the client: reported without the request report.
                    if (onFailure)
                        onFailure(NetError(-1, QStringLiteral("cannot write ") + savePath, std::nullopt));
                    return;
                }
            }
            if (onSuccess)
                onSuccess(res);
            return;
        }
        fail(r);
    };
    QNetworkAccessManager* nam = m_client->data();
    if (!nam) { // the application has ended: a new client would outlive it again
        NetConsole::write(QStringLiteral("*** Request dropped, the application has ended *** uri: ") + url);
        return;
    }
    const QVariant withCredentials = option(QString::fromLatin1(kWithCredentials));
    *m_running = HttpTransfer::start(nam, QUrl(url), verb, headers, body, m_timeouts, context,
                                     std::move(finish), !withCredentials.isValid() || withCredentials.toBool());
}

} // namespace corekit
