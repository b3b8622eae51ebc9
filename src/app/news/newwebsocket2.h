#pragma once

#include "app/core/net/feedconnection.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

namespace app {

// The JSON classify feed: live items of the category on screen. No key, no login, no
// heartbeat; one connection at most.
class NewWebSocket2 : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int openDelayMs = 300;
        int reconnectDelayMs = 1000;
    };

    static NewWebSocket2& instance();
    explicit NewWebSocket2(QObject* parent = nullptr);
    ~NewWebSocket2() override;

    // The configured address (setting "svc_classify_ws_url" or QUVIO_CLASSIFY_WS_URL), unless set here.
    [[nodiscard]] QString endpoint() const;
    void setEndpoint(const QString& url) { m_endpoint = url; }
    void setTiming(const Timing& t);

    // Opens a connection for the id unless one exists or is about to be made.
    void connectToWebSocket2(qint64 id);
    // Switches the subscription; opens a connection when there is none.
    void setSubcribeID(qint64 id);
    void closeSocket2();
    [[nodiscard]] static QByteArray encode(qint64 id);

    [[nodiscard]] bool hasChannel() const { return m_feed.hasChannel(); }
    [[nodiscard]] bool isWaiting() const { return m_openTimer.isActive(); }
    [[nodiscard]] std::optional<qint64> subscribedId() const { return m_id; }

signals:
    void opened();

private:
    void openNow();
    void reConnectSocket2();
    void onFrame(const QVariant& frame);

    FeedConnection m_feed;
    QTimer m_openTimer;
    Timing m_timing;
    QString m_endpoint;
    // The latest id asked for: a reconnect subscribes to it, so the category on screen keeps its feed.
    std::optional<qint64> m_id;
    bool m_registered = false;
};

} // namespace app
