/*
 * Turns a Qt network reply into one TransferResult. start() sends the request and connects the
 * reply's signals, which move the transfer from the connect phase to the receive phase by setting
 * m_sent and re-arming m_phase, while m_total runs over the whole of it. A timeout or cancel()
 * records its cause in m_forced and aborts the reply, so these endings also come through
 * onFinished(), which picks the failure, schedules the deletion and calls the callback. Transfers
 * live on the heap, parented to the context or, without one, to the network manager.
 */
#include "corekit/net/httptransfer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace corekit {
namespace {

TransferFailure classify(QNetworkReply::NetworkError e, bool sent)
{
    switch (e) {
    case QNetworkReply::NoError:
        return TransferFailure::None;
    case QNetworkReply::TimeoutError:
        // Qt has one timeout code for both phases; whether the request had gone out decides which
        // of the two is reported.
        return sent ? TransferFailure::ReceiveTimeout : TransferFailure::ConnectTimeout;
    case QNetworkReply::OperationCanceledError:
        return TransferFailure::Cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return TransferFailure::BadCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return TransferFailure::ConnectionError;
    default:
        return TransferFailure::Other;
    }
}

QString timeoutText(TransferFailure kind)
{
    switch (kind) {
    case TransferFailure::ConnectTimeout: return QStringLiteral("Connection timeout");
    case TransferFailure::SendTimeout: return QStringLiteral("Send timeout");
    case TransferFailure::ReceiveTimeout: return QStringLiteral("Receive timeout");
    default: return {};
    }
}

} // namespace

HttpTransfer::HttpTransfer(QObject* parent, Done done)
    : QObject(parent), m_done(std::move(done))
{
    m_phase.setSingleShot(true);
    m_total.setSingleShot(true);
    // The cause is stored before the abort, because abort() leads to onFinished(), where Qt's own
    // error would only say that the operation was cancelled.
    connect(&m_phase, &QTimer::timeout, this, [this] { m_forced = m_phaseKind; onTimeout(); });
    connect(&m_total, &QTimer::timeout, this, [this] {
        m_forced = m_sent ? TransferFailure::ReceiveTimeout : TransferFailure::ConnectTimeout;
        onTimeout();
    });
}

HttpTransfer::~HttpTransfer()
{
    // Dying with the context: the reply goes without reporting to anyone. After the
    // application object is gone (static owners at process exit) its manager may be
    // destroyed already; the reply is left to the process end.
    if (m_reply && QCoreApplication::instance()) {
        // Disconnecting comes first: abort() emits finished, which would otherwise run
        // onFinished() on an object being destroyed and call the callback.
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply.data();
    }
}

void HttpTransfer::dropAllOf(QObject* context)
{
    // Transfers are direct children of their context, so this finds them without touching those of
    // nested objects. Deleting them runs the destructor, which does not report.
    if (context)
        qDeleteAll(context->findChildren<HttpTransfer*>(Qt::FindDirectChildrenOnly));
}

HttpTransfer* HttpTransfer::start(QNetworkAccessManager* nam, const QUrl& url, const QByteArray& verb,
                                  const HeaderMap& headers, const QByteArray& body,
                                  const TransferTimeouts& timeouts, QObject* context, Done done,
                                  bool withCredentials)
{
    auto* t = new HttpTransfer(context ? context : nam, std::move(done));
    t->m_timeouts = timeouts;
    t->m_url = url;
    t->m_startMs = QDateTime::currentMSecsSinceEpoch();
    QNetworkRequest req(url);
    for (const auto& [k, v] : headers.entries()) {
        // A null value would drop the header; an empty one is sent as given.
        QByteArray value = v.toUtf8();
        if (value.isNull())
            value = QByteArray("");
        req.setRawHeader(k.toUtf8(), value);
    }
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (!withCredentials) {
        req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        req.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    }
    // A GET or HEAD without a body uses the overload that takes no data; a POST with an empty body
    // still passes its empty array.
    QNetworkReply* reply = body.isEmpty() && (verb == "GET" || verb == "HEAD")
        ? nam->sendCustomRequest(req, verb)
        : nam->sendCustomRequest(req, verb, body);
    // The manager is the reply's parent at first; owning it here ties its life to the transfer.
    reply->setParent(t);
    t->m_reply = reply;
    connect(reply, &QNetworkReply::requestSent, t, [t] {
        t->m_sent = true;
        t->arm(t->m_timeouts.receiveMs, TransferFailure::ReceiveTimeout);
    });
    connect(reply, &QNetworkReply::metaDataChanged, t, [t] {
        t->m_sent = true;
        t->arm(t->m_timeouts.receiveMs, TransferFailure::ReceiveTimeout);
    });
    connect(reply, &QNetworkReply::downloadProgress, t, [t] {
        // Progress seen before the request is out must not swap the connect limit for the receive
        // limit.
        if (t->m_sent)
            t->arm(t->m_timeouts.receiveMs, TransferFailure::ReceiveTimeout);
    });
    connect(reply, &QNetworkReply::finished, t, &HttpTransfer::onFinished);
    t->arm(timeouts.connectMs, TransferFailure::ConnectTimeout);
    t->m_total.start(timeouts.wholeMs());
    return t;
}

void HttpTransfer::arm(int ms, TransferFailure kind)
{
    // Starting a running timer restarts it, so each call moves the deadline: with 60000 ms,
    // progress at 50 s moves it to 110 s. Zero or less leaves the phase unlimited, with m_total
    // still running.
    m_phaseKind = kind;
    if (ms > 0)
        m_phase.start(ms);
    else
        m_phase.stop();
}

void HttpTransfer::cancel()
{
    // A cause recorded earlier is kept, so cancelling after a timeout still reports the timeout.
    if (m_forced == TransferFailure::None)
        m_forced = TransferFailure::Cancelled;
    if (m_reply)
        m_reply->abort();
}

void HttpTransfer::onTimeout()
{
    if (m_reply)
        m_reply->abort();
}

void HttpTransfer::onFinished()
{
    if (m_reported || !m_reply)
        return;
    m_reported = true;
    m_phase.stop();
    m_total.stop();
    TransferResult r;
    r.url = m_url;
    r.elapsedMs = QDateTime::currentMSecsSinceEpoch() - m_startMs;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A forced ending counts as having no reply even if headers had arrived, so a partial body is
    // not passed on.
    r.hasReply = status.isValid() && m_forced == TransferFailure::None;
    if (r.hasReply) {
        r.status = status.toInt();
        r.reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        r.contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        r.body = m_reply->readAll();
    }
    // The order matters: a forced cause outranks what abort() left in the reply, and the status is
    // tested before Qt's error because Qt also flags a 404 as an error. A 200 whose connection
    // broke midway reaches the last branch and keeps hasReply true.
    if (m_forced != TransferFailure::None) {
        r.failure = m_forced;
        r.errorText = m_forced == TransferFailure::Cancelled ? QStringLiteral("Request cancelled")
                                                             : timeoutText(m_forced);
    } else if (r.hasReply && (r.status < 200 || r.status > 299)) {
        r.failure = TransferFailure::BadStatus;
        r.errorText = QStringLiteral("HTTP status %1 %2").arg(r.status).arg(r.reason).trimmed();
    } else if (m_reply->error() != QNetworkReply::NoError) {
        r.failure = classify(m_reply->error(), m_sent);
        r.errorText = timeoutText(r.failure);
        if (r.errorText.isEmpty())
            r.errorText = m_reply->errorString();
    }
    m_reply->deleteLater();
    // The callback is moved to a local and called last, as it may destroy the context and this
    // object with it; no member is used afterwards.
    Done done = std::move(m_done);
    deleteLater();
    if (done)
        done(r);
}

} // namespace corekit
