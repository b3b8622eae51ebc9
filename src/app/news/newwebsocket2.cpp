/*
 * Keeps one socket subscribed to one category id and passes each JSON object it receives to
 * NewsMag. A request goes from connectToWebSocket2 or setSubcribeID through a single-shot timer to
 * openNow, which hands the encoded subscription to the feed together with the URL. Errors and
 * refused URLs both end in a scheduled reconnect, which goes through the same timer again. m_id
 * holds the wanted category across all of this, so it must be set before the timer fires.
 */
#include "app/news/newwebsocket2.h"

#include "app/core/net/serviceconfig.h"
#include "app/core/stateproviders.h"
#include "corekit/jsonfields.h"
#include "app/news/newsmag.h"
#include "corekit/clock.h"
#include "corekit/console.h"
#include "corekit/logutils.h"

namespace app {

using corekit::LogUtils;

namespace {
QString nowText() { return corekit::Clock::now().toString(Qt::ISODate); }
} // namespace

NewWebSocket2& NewWebSocket2::instance()
{
    static NewWebSocket2 s;
    return s;
}

NewWebSocket2::NewWebSocket2(QObject* parent) : QObject(parent)
{
    m_openTimer.setSingleShot(true);
    connect(&m_openTimer, &QTimer::timeout, this, [this] { openNow(); });
    // Pushes the default delays into m_feed, which would otherwise keep its own reconnect delay
    // until someone called setTiming.
    setTiming(m_timing);
    FeedConnection::Handlers h;
    h.onOpen = [this] {
        LogUtils::i(QStringLiteral("[WebSocket2] 链接成功 at ") + nowText());
        emit opened();
        // Asks for history from now backwards for the category on screen. No request is made when
        // there is no current category or when it is the main one.
        NewsMag& mag = NewsMag::instance();
        // Items published while the socket was down.
        if (NewsCategoryPtr cur = mag.curCategory(); cur && cur->id != mag.mainId())
            mag.reqNewshistory(corekit::Clock::now(), cur);
    };
    h.onFrame = [this](const QVariant& frame) { onFrame(frame); };
    h.onError = [this](const QString& reason) {
        LogUtils::i(QStringLiteral("[WebSocket2] 连接失败: ") + reason);
        reConnectSocket2();
    };
    h.onReconnectDue = [this] {
        // The close has to come first: connectToWebSocket2 returns at once while hasChannel() is
        // true. The open delay then runs as well, so with the defaults 300 ms follow the 1000 ms
        // reconnect delay.
        m_feed.close();
        if (m_id)
            connectToWebSocket2(*m_id);
    };
    h.watchApplies = [] { return false; };
    m_feed.setHandlers(std::move(h));
}

NewWebSocket2::~NewWebSocket2()
{
    m_openTimer.stop();
    m_feed.close();
}

void NewWebSocket2::setTiming(const Timing& t)
{
    m_timing = t;
    // Starts from the feed's present timing so that only the reconnect delay changes.
    FeedConnection::Timing ft = m_feed.timing();
    ft.reconnectDelayMs = t.reconnectDelayMs;
    m_feed.setTiming(ft);
}

QString NewWebSocket2::endpoint() const
{
    return m_endpoint.isEmpty() ? ServiceConfig::baseUrl(ServiceHost::ClassifySocket) : m_endpoint;
}

// The id travels as text inside an array: 42 gives {"action":"subscribe","ids":["42"]}.
QByteArray NewWebSocket2::encode(qint64 id)
{
    ordered_json j = ordered_json::object();
    j["action"] = "subscribe";
    j["ids"] = ordered_json::array({std::to_string(id)});
    return corekit::dumpJson(j);
}

void NewWebSocket2::connectToWebSocket2(qint64 id)
{
    // A second call within the wait joins the first: at most one connection.
    if (m_feed.hasChannel() || m_openTimer.isActive())
        return;
    m_id = id;
    m_openTimer.start(m_timing.openDelayMs);
}

void NewWebSocket2::openNow()
{
    // Checked again because the state may have changed while the timer ran.
    if (m_feed.hasChannel() || !m_id)
        return;
    if (!m_registered) {
        NetworkStateProvider::instance().registerConnection(QStringLiteral("WebSocket2"));
        m_registered = true;
    }
    const QString url = endpoint();
    LogUtils::i(QStringLiteral("[WebSocket2] url:") + url + QStringLiteral(" 房间id:%1 at ").arg(*m_id) + nowText());
    if (!m_feed.open(url, QVariant(QString::fromUtf8(encode(*m_id))))) {
        LogUtils::e(QStringLiteral("[WebSocket2] 连接失败: invalid URL ") + url);
        reConnectSocket2();
    }
}

// There are three cases. With a channel, the new subscription is sent over it; with the open timer
// running, only m_id is replaced and openNow picks it up; with neither, a connection is started.
void NewWebSocket2::setSubcribeID(qint64 id)
{
    LogUtils::i(QStringLiteral("[WebSocket2] 切换id:%1 at ").arg(id) + nowText());
    if (!m_feed.hasChannel()) {
        if (m_openTimer.isActive())
            m_id = id; // the connection about to open subscribes to it
        else
            connectToWebSocket2(id);
        return;
    }
    m_id = id;
    (void)m_feed.send(QVariant(QString::fromUtf8(encode(id))));
}

void NewWebSocket2::reConnectSocket2() { m_feed.scheduleReconnect(); }

void NewWebSocket2::closeSocket2()
{
    m_openTimer.stop();
    // m_registered pairs each unregister with an earlier register, so closing twice or before the
    // first open does not unregister anything.
    if (m_registered) {
        NetworkStateProvider::instance().unregisterConnection(QStringLiteral("WebSocket2"));
        m_registered = false;
    }
    m_feed.close();
}

void NewWebSocket2::onFrame(const QVariant& frame)
{
    // A frame that is not a JSON object text is abandoned; the connection stays.
    try {
        if (frame.typeId() != QMetaType::QString)
            throw corekit::jsonfield::FormatError("classify frame is not text");
        // This local must outlive the receiveMsg call, which gets a view into its bytes.
        const QByteArray text = frame.toString().toUtf8();
        corekit::Console::debug(QStringLiteral("Received event: ") + frame.toString());
        ordered_json item = corekit::parseJson(text, corekit::JsonLimits::network());
        if (item.is_discarded() || !item.is_object())
            throw corekit::jsonfield::FormatError("classify frame is not a JSON object");
        NewsMag::instance().receiveMsg(std::move(item), m_id.value_or(0), false, QByteArrayView(text));
    } catch (const std::exception& e) {
        LogUtils::e(QStringLiteral("[WebSocket2] frame abandoned: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace app
