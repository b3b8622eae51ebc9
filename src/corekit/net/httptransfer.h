#pragma once

#include "corekit/net/headermap.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace corekit {

// How a transfer ended; the kinds the request layers report differently.
enum class TransferFailure {
    None,
    ConnectTimeout,  // no connection within the connect timeout
    SendTimeout,
    ReceiveTimeout,  // connected, but the reply stalled or the whole-reply limit passed
    Cancelled,
    BadCertificate,
    ConnectionError, // refused, unreachable, reset, host not found
    BadStatus,       // a reply outside 200-299
    Other,
};

struct TransferResult {
    TransferFailure failure = TransferFailure::None;
    QUrl url;
    bool hasReply = false; // a status line arrived
    int status = 0;
    QString reason;
    QByteArray body;
    QByteArray contentType;
    QString errorText;     // the client's failure message, empty on success
    qint64 elapsedMs = 0;

    [[nodiscard]] bool ok() const { return failure == TransferFailure::None; }
    [[nodiscard]] bool saysJson() const { return contentType.toLower().contains("json"); }
};

struct TransferTimeouts {
    int connectMs = 60000; // until the request is on the wire
    int receiveMs = 60000; // longest silence once it is
    int totalMs = 0;       // whole-request limit; 0 = the connect and silence limits together

    // A reply that trickles a byte now and then never falls silent, so every request also
    // has a limit for the whole of it.
    static constexpr int kFallbackTotalMs = 120000;
    [[nodiscard]] int wholeMs() const
    {
        if (totalMs > 0)
            return totalMs;
        const int both = qMax(connectMs, 0) + qMax(receiveMs, 0);
        return both > 0 ? both : kFallbackTotalMs;
    }
};

// One request in flight: sends it, runs the timeouts and reports exactly once to a
// callback bound to the context object. Dies with the context, aborting the reply.
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const TransferResult&)>;

    // Without credentials the request sends no stored cookies or reused authentication and
    // stores none from the reply.
    static HttpTransfer* start(QNetworkAccessManager* nam, const QUrl& url, const QByteArray& verb,
                               const HeaderMap& headers, const QByteArray& body,
                               const TransferTimeouts& timeouts, QObject* context, Done done,
                               bool withCredentials = true);
    void cancel();
    // Every request started with `context` ends at once without reporting (a reset that
    // wants no late answer or failure of the requests made before it).
    static void dropAllOf(QObject* context);
    ~HttpTransfer() override;

private:
    HttpTransfer(QObject* parent, Done done);
    void arm(int ms, TransferFailure kind);
    void onTimeout();
    void onFinished();

    Done m_done;
    QPointer<QNetworkReply> m_reply;
    QTimer m_phase;
    QTimer m_total;
    TransferTimeouts m_timeouts;
    TransferFailure m_phaseKind = TransferFailure::ConnectTimeout;
    TransferFailure m_forced = TransferFailure::None;
    bool m_sent = false;
    bool m_reported = false;
    qint64 m_startMs = 0;
    QUrl m_url;
};

} // namespace corekit
