/*
 * Keeps one market connection alive and passes packets between the server and the registered
 * callbacks. The first frame marks the connection open and yields the key; login follows at once,
 * then the open callbacks run, and later frames are decoded with that key and handed to the
 * message callbacks. Outgoing packets are dropped, not queued, while the connection is not open.
 * An error, a close or a forced reconnect goes through one teardown and one timer, which starts a
 * new attempt after the cooldown with the key and login state reset. destroy() ends this cycle for
 * good.
 */
#include "app/market/marketwebsocket.h"

#include "app/core/net/mywebsocketchannel.h"
#include "app/core/session.h"
#include "app/core/systeminfoservice.h"
#include "app/market/logtext.h"
#include "app/market/marketsocketlog.h"
#include "corekit/clock.h"
#include "corekit/net/bytebuffer.h"

#include <QRandomGenerator>

namespace app {
namespace {

constexpr int kLoginCode = 10018;

using logtext::boolText;

QString codeText(const QByteArray& packet)
{
    const auto code = MarketWebSocket::peekMsgCode(packet);
    return code ? QString::number(*code) : QStringLiteral("null");
}

} // namespace

QString MarketWebSocket::statusText(Status s)
{
    static const char* const names[] = {"unknown", "connecting", "open", "close", "destroy"};
    // Indexed by the enum's numeric value, so the names must follow the declaration order of
    // Status.
    return QStringLiteral("Status.") + QLatin1String(names[int(s)]);
}

MarketWebSocket::MarketWebSocket(QString endpoint, QObject* parent) : MarketWebSocket(std::move(endpoint), Timing{}, parent) {}

MarketWebSocket::MarketWebSocket(QString endpoint, const Timing& timing, QObject* parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_timing(timing),
      m_number(int(QRandomGenerator::global()->bounded(99999)))
{
    // Starts from the feed's own timing so that the fields not set here keep their values.
    FeedConnection::Timing ft = m_feed.timing();
    ft.heartbeatMs = m_timing.heartbeatMs;
    ft.reconnectDelayMs = m_timing.cooldownMs;
    ft.handshakeMs = m_timing.handshakeTimeoutMs;
    ft.serverSpeaksFirst = true;
    m_feed.setTiming(ft);
    FeedConnection::Handlers h;
    h.onFrame = [this](const QVariant& frame) { onFrame(frame); };
    h.onError = [this](const QString& reason) {
        // The feed reports a plain disconnect through the error handler too; the reason text tells
        // it apart, so that it is not logged as an error.
        if (reason == MyWebSocketChannel::disconnectedReason())
            onClose();
        else
            onError(reason);
    };
    h.onReconnectDue = [this] { onReconnectDue(); };
    m_feed.setHandlers(std::move(h));

    // Connecting starts during construction, before an owner can register a callback on this
    // object.
    establishConnection(QStringLiteral("init"));
}

MarketWebSocket::~MarketWebSocket() { destroy(); }

// The bracket is left open on purpose: each log text continues with "] ".
QString MarketWebSocket::tag() const { return QStringLiteral("[MarketWS#%1").arg(m_number); }

QString MarketWebSocket::connKey(const QString& what) const { return QStringLiteral("conn%1|").arg(m_number) + what; }

MarketWebSocket::LoginIdentity MarketWebSocket::sessionIdentity()
{
    const Session& s = Session::current();
    LoginIdentity id;
    bool ok = false;
    // An empty or non-numeric user id, as without a signed-in user, becomes -1.
    const qint32 n = s.userId().toInt(&ok);
    id.userId = ok ? n : -1;
    id.token = s.token();
    id.machineId = SystemInfoService::machineId();
    id.membershipCode = s.membershipCode();
    id.vip = s.isVip();
    return id;
}

QByteArray MarketWebSocket::loginPacket(const LoginIdentity& id)
{
    corekit::ByteBuffer w;
    // The order and widths of these writes are the packet's layout and must stay as they are.
    w.writeInt16(kLoginCode)
        .writeInt32(id.userId)
        .writeString(id.token)
        .writeString(id.machineId)
        .writeInt32(id.membershipCode)
        .writeString(QStringLiteral("win"))
        .writeInt16(3);
    return w.toBuffer();
}

std::optional<int> MarketWebSocket::peekMsgCode(const QByteArray& packet)
{
    if (packet.size() < 2)
        return std::nullopt;
    // The code is a signed 16-bit value, low byte first: bytes 0x22 0x27 give 0x2722, which is
    // 10018. The casts through uchar keep a byte above 0x7f from spreading its sign into the high
    // byte.
    return int(qint16(quint16(uchar(packet[0])) | quint16(uchar(packet[1])) << 8));
}

void MarketWebSocket::establishConnection(const QString& reason)
{
    if (m_destroyed)
        return;
    if (m_status == Status::connecting) {
        MarketSocketLog::once(connKey(QStringLiteral("connect_skip")),
                              tag() + QStringLiteral("] 已在连接中，跳过重复建连 reason=") + reason);
        return;
    }
    m_status = Status::connecting;
    m_loginSent = false;
    m_readyLogged = false;
    // Clearing the key makes the next frame count as a handshake; with the old key it would be
    // decoded as a packet.
    m_person = Person();
    ++m_attempts;
    MarketSocketLog::lifecycle(tag() + QStringLiteral("] 开始连接 ") + m_endpoint + QStringLiteral(" reason=") + reason);
    // The new channel's generation silences every callback of the old one.
    if (!m_feed.open(m_endpoint)) {
        // No transport was made, but the cooldown must still apply, or a bad address would
        // be retried on every turn of the event loop.
        m_lastTeardownMs = corekit::Clock::nowMs();
        onError(QStringLiteral("invalid endpoint ") + m_endpoint);
        return;
    }
}

void MarketWebSocket::onOpen(const QString& reason)
{
    m_status = Status::open;
    m_openReason = reason;
    // An empty text frame, never scrambled.
    m_feed.startHeartbeat(QVariant(QString()));
}

void MarketWebSocket::logReady()
{
    // Written once the handshake frame was read and the login went out, so "ready" says so.
    if (m_readyLogged)
        return;
    m_readyLogged = true;
    MarketSocketLog::lifecycle(tag() + QStringLiteral("] 连接就绪 reason=") + m_openReason + QStringLiteral(" handshake=")
                               + boolText(!key().isEmpty()) + QStringLiteral(" loginSent=") + boolText(m_loginSent)
                               + QStringLiteral(" openListeners=") + QString::number(m_openCallbacks.size()));
}

void MarketWebSocket::onFrame(const QVariant& frame)
{
    if (m_destroyed)
        return;
    // The status must change before the frame is read, because the login sent while handling this
    // same frame would be dropped by send() in any other status.
    if (m_status == Status::connecting)
        onOpen(QStringLiteral("first_message"));
    QByteArray bytes;
    if (frame.typeId() == QMetaType::QByteArray) {
        bytes = frame.toByteArray();
    } else if (frame.typeId() == QMetaType::QString) {
        const QString text = frame.toString();
        // A text frame carries one byte per UTF-16 unit; just the low eight bits are kept, so the
        // byte count equals the text length.
        bytes.resize(text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            bytes[i] = char(text.at(i).unicode() & 0xff);
    } else {
        return;
    }
    onMessage(bytes);
}

void MarketWebSocket::onMessage(const QByteArray& bytes)
{
    // The key alone decides how a frame is read: with one it is a packet, without one it is the
    // handshake. A packet that cannot be decoded is dropped and the connection stays up.
    if (!key().isEmpty()) {
        const auto plain = Person::eab(bytes, key());
        if (!plain) {
            MarketSocketLog::once(connKey(QStringLiteral("decrypt_fail")),
                                  tag() + QStringLiteral("] 解密失败 rawBytes=") + QString::number(bytes.size()));
            return;
        }
        const QByteArray packet = plain->toBuffer();
        m_messageCallbacks.forEach([&](const MessageCallback& fn) { fn(packet); });
        return;
    }
    // If no key comes out of this frame, the login is skipped and the next frame is tried as a
    // handshake again.
    m_person = Person(Person::keyFromHandshake(bytes));
    MarketSocketLog::lifecycle(tag() + QStringLiteral("] 握手完成 keyLen=") + QString::number(key().size()));
    loginMarket();
    logReady();
}

void MarketWebSocket::loginMarket()
{
    if (key().isEmpty()) {
        MarketSocketLog::once(connKey(QStringLiteral("skip_login")),
                              tag() + QStringLiteral("] 跳过登录：握手 key 为空 status=") + statusText(m_status));
        return;
    }
    LoginIdentity id = identityProvider ? identityProvider() : sessionIdentity();
    // The comparison is with the current token, so a newly issued one logs in as the user again.
    // The machine id is carried over to the guest identity.
    if (!m_refusedToken.isEmpty() && id.token == m_refusedToken) {
        // Quotes go on as a guest's rather than stopping at a refused login.
        const QString machine = id.machineId;
        id = LoginIdentity();
        id.machineId = machine;
        MarketSocketLog::once(connKey(QStringLiteral("guest_login")), tag() + QStringLiteral("] 令牌已被拒，以游客身份登录"));
    }
    // Taken after the guest switch, so it holds the token that really goes out.
    m_lastLoginToken = id.token;
    MarketSocketLog::lifecycle(tag() + QStringLiteral("] 发送行情登录 userId=") + QString::number(id.userId)
                               + QStringLiteral(" tokenLen=") + QString::number(id.token.size()) + QStringLiteral(" vip=")
                               + boolText(id.vip));
    m_loginSent = true;
    send(loginPacket(id));
    // Runs after the login is sent, so whatever the open callbacks send follows it on the wire.
    open();
}

void MarketWebSocket::send(const QByteArray& packet)
{
    if (m_destroyed)
        return;
    // Both checks are needed: a forced reconnect drops the channel of an open connection but
    // leaves the status open until the next attempt starts.
    if (m_status == Status::open && m_feed.hasChannel()) {
        if (key().isEmpty()) {
            (void)m_feed.send(QVariant(packet));
            MarketSocketLog::once(connKey(QStringLiteral("send_plain")),
                                  tag() + QStringLiteral("] 未加密发送 msgCode=") + codeText(packet)
                                      + QStringLiteral("（握手未完成，业务包可能被忽略）"));
            return;
        }
        // The same routine serves both directions. On failure nothing is sent, and the log key
        // includes the message code so that each kind of packet is reported once.
        const auto scrambled = Person::eab(packet, key());
        if (!scrambled) {
            const QString code = codeText(packet);
            MarketSocketLog::once(connKey(QStringLiteral("encrypt_fail_") + code),
                                  tag() + QStringLiteral("] 加密失败 msgCode=") + code + QStringLiteral(" bytes=")
                                      + QString::number(packet.size()));
            return;
        }
        (void)m_feed.send(QVariant(scrambled->toBuffer()));
        return;
    }
    MarketSocketLog::once(connKey(QStringLiteral("send_drop")),
                          tag() + QStringLiteral("] 发送丢弃(连接未就绪) msgCode=") + codeText(packet)
                              + QStringLiteral(" handshake=") + boolText(!key().isEmpty()) + QStringLiteral(" loginSent=")
                              + boolText(m_loginSent) + QStringLiteral(" bytes=") + QString::number(packet.size())
                              + QStringLiteral("（同类提示仅一次）"));
}

void MarketWebSocket::sendText(const QString& text)
{
    // Text goes out as given, without the key, and is dropped silently when the connection is not
    // open.
    if (!m_destroyed && m_status == Status::open && m_feed.hasChannel())
        (void)m_feed.send(QVariant(text));
}

void MarketWebSocket::open()
{
    if (m_destroyed)
        return;
    // This happens after every login, so an owner can renew its subscriptions here after a
    // reconnect.
    m_openCallbacks.forEach([](const OpenCallback& fn) { fn(); });
}

void MarketWebSocket::addOpenCallback(const void* owner, OpenCallback fn)
{
    // Registering the same owner again replaces its callback. The owner is just a pointer used as
    // a key, so its lifetime is not watched and it has to be removed explicitly.
    m_openCallbacks.add(owner, std::move(fn), OwnerRegistry<const void*, OpenCallback>::OnRepeat::replaceInPlace);
}

void MarketWebSocket::removeOpenCallback(const void* owner) { m_openCallbacks.remove(owner); }

void MarketWebSocket::addOpenCallbackImmediately(const void* owner, OpenCallback fn)
{
    // Copied first because the original is moved into the registry on the next line.
    OpenCallback now = fn;
    addOpenCallback(owner, std::move(fn));
    if (!m_destroyed && m_status == Status::open)
        now();
}

void MarketWebSocket::addMessageCallback(const void* owner, MessageCallback fn)
{
    m_messageCallbacks.add(owner, std::move(fn), OwnerRegistry<const void*, MessageCallback>::OnRepeat::replaceInPlace);
}

void MarketWebSocket::removeMessageCallback(const void* owner) { m_messageCallbacks.remove(owner); }

void MarketWebSocket::onError(const QString& error)
{
    MarketSocketLog::error(tag() + QStringLiteral("] onError: ") + error);
    handleClose(QStringLiteral("error"));
}

void MarketWebSocket::onClose()
{
    MarketSocketLog::lifecycle(tag() + QStringLiteral("] onClose"));
    handleClose(QStringLiteral("done"));
}

void MarketWebSocket::handleClose(const QString& reason)
{
    if (m_destroyed)
        return;
    // An error and a close can both be reported for one lost connection; the second must not
    // restart the plan made by the first.
    if (m_status == Status::close && m_feed.reconnectPending())
        return; // one reconnect is planned already
    m_status = Status::close;
    MarketSocketLog::lifecycle(tag() + QStringLiteral("] 连接关闭(") + reason + QStringLiteral(")，")
                               + QString::number(m_timing.cooldownMs / 1000.0) + QStringLiteral("s 冷却后重连"));
    // The heartbeat belongs to the channel and goes with it at the teardown.
    scheduleConnect(QStringLiteral("auto_") + reason);
}

void MarketWebSocket::reConnect()
{
    if (m_destroyed)
        return;
    MarketSocketLog::lifecycle(tag() + QStringLiteral("] 强制重连并登录"));
    scheduleConnect(QStringLiteral("reConnect"));
}

void MarketWebSocket::scheduleConnect(const QString& reason)
{
    if (m_destroyed)
        return;
    // Cancels a pending reconnect: the one planned below replaces it.
    tearDownConnection(true);
    const int cooldown = cooldownRemaining();
    MarketSocketLog::lifecycle(tag() + QStringLiteral("] 计划重连 reason=") + reason + QStringLiteral(" cooldown=")
                               + QString::number(cooldown) + QStringLiteral("ms"));
    m_pendingReason = reason;
    // The wait covers just what is left of the cooldown, so a connection torn down long ago is
    // retried at once.
    m_feed.scheduleReconnectIn(cooldown);
}

void MarketWebSocket::onReconnectDue()
{
    if (m_destroyed)
        return;
    // Timers may fire a little early; the clock decides. A clock set back (elapsed below 0)
    // does not hold the reconnect up.
    if (m_lastTeardownMs) {
        const qint64 elapsed = corekit::Clock::nowMs() - *m_lastTeardownMs;
        // With a cooldown of 5000 ms and a timer firing after 4990, the reconnect is put off by
        // another 10.
        if (elapsed >= 0 && elapsed < m_timing.cooldownMs) {
            m_feed.scheduleReconnectIn(int(m_timing.cooldownMs - elapsed));
            return;
        }
    }
    establishConnection(m_pendingReason);
}

void MarketWebSocket::tearDownConnection(bool markTime)
{
    const bool hadChannel = m_feed.hasChannel();
    m_feed.close(); // new generation; drops the channel, its heartbeat and a pending reconnect
    // Without a channel the time is not renewed, so repeated reconnect requests do not stretch the
    // wait: with a 5000 ms cooldown, a second request 2000 ms after the teardown still waits 3000.
    if (markTime && hadChannel)
        m_lastTeardownMs = corekit::Clock::nowMs();
    // Left at connecting, the next establishConnection() would take the attempt for one still
    // running and skip it.
    if (m_status == Status::connecting)
        m_status = Status::close;
}

int MarketWebSocket::cooldownRemaining() const
{
    if (!m_lastTeardownMs)
        return 0;
    const qint64 left = m_timing.cooldownMs - (corekit::Clock::nowMs() - *m_lastTeardownMs);
    // The lower bound covers a cooldown that is over, the upper one a clock set back: for 5000 ms,
    // an elapsed time of 7000 gives 0 and one of -60000 gives 5000.
    return int(qBound(qint64(0), left, qint64(m_timing.cooldownMs)));
}

void MarketWebSocket::destroy()
{
    if (m_destroyed)
        return;
    // Set before the teardown, so that a callback arriving from here on returns early and cannot
    // plan a reconnect.
    m_destroyed = true;
    MarketSocketLog::lifecycle(tag() + QStringLiteral("] 销毁连接 status=") + statusText(m_status));
    MarketSocketLog::clearConnectionKeys(m_number);
    tearDownConnection(false);
    m_person = Person();
    m_loginSent = false;
    m_readyLogged = false;
    // Set last, because the teardown may itself change the status to close.
    m_status = Status::destroy;
}

} // namespace app
