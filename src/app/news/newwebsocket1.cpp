/*
 * Keeps one flash news connection alive and logged in on the server tier that the session calls
 * for. Handlers set on the feed drive it: a connect picks the tier and its address, the first
 * binary frame yields the session key, the login goes out, and later binary frames are unscrambled
 * and dispatched by id. An empty session key marks the phase before that first frame. The login
 * reply either confirms the tier or changes it in the session and schedules a reconnect, which
 * reads the tier afresh. Packet builders return plain bytes, which the sending methods scramble
 * with the key.
 */
#include "app/news/newwebsocket1.h"

#include "app/core/neighbours.h"
#include "app/core/session.h"
#include "app/news/flashbodyreader.h"
#include "app/news/flashdispatcher.h"
#include "corekit/jsonfields.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "corekit/net/xorcryptoutil.h"

#include <QSysInfo>

namespace app {

using corekit::LogUtils;

// Handed out by non-const reference, so either function can be swapped or emptied; users here test
// a function before calling it.
FlashCodec& FlashCodec::current()
{
    static FlashCodec c{[](const QByteArray& k) { return corekit::XorCryptoUtil::generateKey(k); },
                        [](const QByteArray& f, const QString& key) { return corekit::XorCryptoUtil::decrypt(f, key); }};
    return c;
}

QString flashSocketTierText(FlashSocketTier t)
{
    // Indexed by the enum's value, so the order must match FlashSocketTier; value 1 gives
    // "FlashSocketTier.vip".
    static const char* const names[] = {"normal", "vip", "plus", "plusVip"};
    return QStringLiteral("FlashSocketTier.") + QLatin1String(names[int(t)]);
}

std::optional<FlashUserLevel> flashUserLevelFromCode(std::optional<qint64> code)
{
    // A missing code and an unknown one, such as 9, both give none, which the login handling takes
    // as "stay on this tier".
    if (!code)
        return std::nullopt;
    switch (*code) {
    case 0: return FlashUserLevel::nor;
    case 1: return FlashUserLevel::vip;
    case 2: return FlashUserLevel::gold;
    case 3: return FlashUserLevel::elite;
    case 4: return FlashUserLevel::plus;
    case 5: return FlashUserLevel::plusVip;
    default: return std::nullopt;
    }
}

QString flashUserLevelName(FlashUserLevel l)
{
    switch (l) {
    case FlashUserLevel::nor: return QStringLiteral("nor");
    case FlashUserLevel::vip: return QStringLiteral("vip");
    case FlashUserLevel::gold: return QStringLiteral("gold");
    case FlashUserLevel::elite: return QStringLiteral("elite");
    case FlashUserLevel::plus: return QStringLiteral("plus");
    case FlashUserLevel::plusVip: return QStringLiteral("plusVip");
    }
    return {};
}

FlashSocketTier tierOfLevel(FlashUserLevel l)
{
    // Several levels share a server: code 2 is gold and lands on the vip tier, while elite, code
    // 3, uses the normal one.
    switch (l) {
    case FlashUserLevel::vip:
    case FlashUserLevel::gold: return FlashSocketTier::vip;
    case FlashUserLevel::plus: return FlashSocketTier::plus;
    case FlashUserLevel::plusVip: return FlashSocketTier::plusVip;
    case FlashUserLevel::nor:
    case FlashUserLevel::elite: break;
    }
    return FlashSocketTier::normal;
}

namespace {
// Reads an integer sent as a number or as text: " 5 " gives 5, while "2.5" or "abc" gives none
// instead of an error.
std::optional<qint64> intOrText(const ordered_json* v)
{
    if (v == nullptr || v->is_null())
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<qint64>();
    bool ok = false;
    const qint64 n = corekit::jsonfield::textForm(*v).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}
QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

FlashLoginResponse FlashLoginResponse::fromJson(const ordered_json& j)
{
    FlashLoginResponse r;
    // A missing or unreadable status becomes 0 and can't be told from a 0 that was sent.
    r.status = intOrText(corekit::jsonfield::member(j, "status")).value_or(0);
    // The first key with a non-null value decides, even if that value is unreadable: "user_level"
    // of "x" beside "level" of 1 gives no level, as the loop stops at "user_level".
    for (const char* key : {"user_level", "userLevel", "level"}) {
        const ordered_json* v = corekit::jsonfield::member(j, key);
        if (v && !v->is_null()) {
            r.userLevel = flashUserLevelFromCode(intOrText(v));
            break;
        }
    }
    if (const ordered_json* m = corekit::jsonfield::member(j, "message"); m && !m->is_null())
        r.message = corekit::jsonfield::textForm(*m);
    return r;
}

QString FlashLoginResponse::toString() const
{
    // The texts go in through one multi-argument call, so a "%4" inside the server's message stays
    // as it is and isn't taken for a placeholder.
    return QStringLiteral("FlashLoginResponse(status: %1, message: %2, userLevel: %3, isSuccess: %4, "
                          "shouldFallbackToNormal: %5, isMembershipExpired: %6)")
        .arg(status)
        .arg(message, userLevel ? flashUserLevelName(*userLevel) : QStringLiteral("null"), boolText(isSuccess()),
             boolText(shouldFallbackToNormal()), boolText(isMembershipExpired()));
}

NewWebSocket1& NewWebSocket1::instance()
{
    static NewWebSocket1 s;
    return s;
}

NewWebSocket1::NewWebSocket1(QObject* parent) : QObject(parent)
{
    setTiming(m_timing);
    FeedConnection::Handlers h;
    // The liveness watch stops first, so that the quiet wait for the reconnect isn't reported as
    // silence too.
    h.onError = [this](const QString& reason) {
        LogUtils::i(QStringLiteral("[WebSocket1] 连接失败: ") + reason);
        m_feed.stopLivenessWatch();
        emit onlineChanged(false);
        reConnectSocket1();
    };
    // Online is signalled when the socket opens, before a session key exists; the login follows
    // with the first binary frame.
    h.onOpen = [this] {
        LogUtils::i(QStringLiteral("[WebSocket1] 链接成功 at ") + corekit::Clock::now().toString(Qt::ISODate)
                    + QStringLiteral(" URL: ") + m_url);
        emit onlineChanged(true);
        m_feed.startHeartbeat(QByteArray());
        m_feed.startLivenessWatch();
        // The delay leaves time for the key to arrive, since sendCalendarRequest drops a request
        // made without one. With this object as context, the timer's call is dropped if the object
        // is destroyed.
        QTimer::singleShot(m_timing.calendarDelayMs, this, [] { Neighbours::calendar().reqRiliByWeekBySocket(); });
    };
    h.onFrame = [this](const QVariant& frame) { onFrame(frame); };
    // Each attempt picks tier and address anew, which is how a tier changed in the session takes
    // effect.
    h.onReconnectDue = [this] { connectToWebSocket1(); };
    // Silence counts once the key is there; until then this condition keeps the watch from
    // applying.
    h.watchApplies = [this] { return !m_sessionKey.isEmpty(); };
    h.onSilence = [this] {
        LogUtils::i(QStringLiteral("[WebSocket1] 60s 未收到下行数据，触发自动重连"));
        emit onlineChanged(false);
        reConnectSocket1();
    };
    h.onRevived = [this] {
        emit onlineChanged(true);
        LogUtils::i(QStringLiteral("[WebSocket1] 恢复收包，连接状态恢复在线"));
    };
    m_feed.setHandlers(std::move(h));
}

void NewWebSocket1::setTiming(const Timing& t)
{
    m_timing = t;
    // Filled by position, so the order must follow the feed's timing type. The calendar delay
    // isn't passed on, as it is used in onOpen alone.
    m_feed.setTiming({t.heartbeatMs, t.livenessPeriodMs, t.silenceMs, t.reconnectDelayMs, t.handshakeMs, true});
}

NewWebSocket1::~NewWebSocket1()
{
    closeSocket1();
}

// Takes the first non-empty address from, in order: setEndpoint, local storage, the tier's own
// environment variable, a variable shared by all tiers, and the built-in host.
QString NewWebSocket1::endpoint(FlashSocketTier tier) const
{
    // Indexed by tier like the host table below, and part of the stored names: the last tier reads
    // "flash_ws_plusvip" from storage and a variable ending in "PLUSVIP".
    static const char* const keys[] = {"normal", "vip", "plus", "plusvip"};
    const int i = int(tier);
    if (!m_endpoints[i].isEmpty())
        return m_endpoints[i];
    if (auto v = corekit::LocalStorageUtil::getString(QStringLiteral("flash_ws_") + QLatin1String(keys[i])); v && !v->isEmpty())
        return *v;
    const QString env = qEnvironmentVariable(QByteArray("ORVANTA_FLASH_WS_" + QByteArray(keys[i]).toUpper()).constData());
    if (!env.isEmpty())
        return env;
    // One address for all tiers: with it set, a tier change still reconnects, but to the same
    // server unless an earlier source names another.
    QString all = qEnvironmentVariable("ORVANTA_FLASH_WS");
    if (all.isEmpty())
        all = qEnvironmentVariable("QUVIO_FLASH_WS_URL"); // the address family set, e.g. by scripts/run
    if (!all.isEmpty())
        return all;
    static const char* const hosts[] = {"wss://flash.quvio.com/", "wss://flash-vip.quvio.com/",
                                        "wss://flash-plus.quvio.com/", "wss://flash-plusvip.quvio.com/"};
    return QString::fromLatin1(hosts[i]);
}

// Takes effect at the next connect, leaving an open connection alone; an empty address removes the
// override.
void NewWebSocket1::setEndpoint(FlashSocketTier tier, const QString& url) { m_endpoints[int(tier)] = url; }

FlashSocketTier NewWebSocket1::chooseTier() const { return Session::current().flashTier(); }

// Serves both directions, outgoing packets and incoming frames, because XOR with the same key
// undoes itself. Without bytes, key or function the result is empty, not the plain input.
QByteArray NewWebSocket1::scramble(const QByteArray& bytes) const
{
    const FlashCodec& c = FlashCodec::current();
    if (bytes.isEmpty() || m_sessionKey.isEmpty() || !c.scramble)
        return {};
    return c.scramble(bytes, m_sessionKey);
}

void NewWebSocket1::connectToWebSocket1()
{
    // An existing channel is never replaced here, so a caller that wants a new one must close the
    // old one first, as forceReconnect does.
    if (m_feed.hasChannel())
        return;
    emit onlineChanged(false);
    // The key belongs to one connection; a leftover key would make onFrame decode the new server's
    // key frame as a message.
    m_sessionKey.clear();
    // Remembered because the session's tier may change while connected, and the login reply has to
    // be compared with the server actually in use.
    m_connectedTier = chooseTier();
    m_url = endpoint(m_connectedTier);
    const Session& session = Session::current();
    LogUtils::i(QStringLiteral("Quvio快讯 WebSocket tier=%1 url=%2 (vip=%3, plus=%4)")
                    .arg(flashSocketTierText(m_connectedTier), m_url, boolText(session.flashVipFlag()),
                         boolText(session.flashPlusFlag())));
    // A refused address is retried through the normal reconnect, so an endpoint corrected
    // meanwhile is picked up by a later attempt.
    if (!m_feed.open(m_url)) {
        LogUtils::e(QStringLiteral("[WebSocket1] 连接失败: invalid URL ") + m_url);
        reConnectSocket1();
    }
}

void NewWebSocket1::onFrame(const QVariant& frame)
{
    // Text frames are ignored, also before the key is set, so they can't be mistaken for key
    // material.
    if (frame.typeId() != QMetaType::QByteArray)
        return;
    const QByteArray bytes = frame.toByteArray();
    // The key frame is used up here and never dispatched. If no key comes out of it, the next
    // binary frame is tried in the same way.
    if (m_sessionKey.isEmpty()) {
        const FlashCodec& c = FlashCodec::current();
        m_sessionKey = c.generateKey ? c.generateKey(bytes) : QString();
        if (!m_sessionKey.isEmpty())
            emit keyed();
        // Must come after the key is stored, as the login packet is scrambled with it.
        setLongInfo();
        return;
    }
    processMessage(bytes);
}

void NewWebSocket1::processMessage(const QByteArray& frame)
{
    // A frame that cannot be decoded is abandoned; the connection stays.
    try {
        // Reading the id moves the reader on, so the dispatcher starts at the message body.
        FlashBodyReader reader = FlashBodyReader::fromBytes(scramble(frame));
        const int id = reader.readInt16();
        // Answered with an empty, unscrambled message and not passed on to the dispatcher.
        if (id == 1201) {
            if (!m_sessionKey.isEmpty() && m_feed.hasChannel())
                (void)m_feed.send(QVariant(QByteArray()));
            return;
        }
        if (id == 4003) {
            LogUtils::i(QStringLiteral("[WebSocket1] 4003: 会员过期通知 connectedTier=") + flashSocketTierText(m_connectedTier)
                        + QStringLiteral("，降级并重连"));
            downgradeFlashMembershipAndReconnect();
            return;
        }
        // The login reply comes back through the callback, as it concerns this connection; false
        // means that no handler knows the id.
        if (!WebSocket1MessageDispatcher::dispatch(id, reader, [this](const QString& t) { handleFlashLoginResponse(t); }))
            LogUtils::i(QStringLiteral("[WebSocket1] 未知消息ID: %1").arg(id));
    } catch (const std::exception& e) {
        LogUtils::e(QStringLiteral("[WebSocket1] frame abandoned: ") + QString::fromUtf8(e.what()));
    }
}

// Returns at once; the feed calls onReconnectDue after its delay. As connectToWebSocket1 does
// nothing while a channel exists, the feed must have let go of the old one by then.
void NewWebSocket1::reConnectSocket1() { m_feed.scheduleReconnect(); }

// Connects at once instead of waiting for the reconnect delay; the close has to come before the
// connect, which would otherwise return early.
void NewWebSocket1::forceReconnect()
{
    LogUtils::i(QStringLiteral("[WebSocket1] 手动强制重连 at ") + corekit::Clock::now().toString(Qt::ISODate));
    emit onlineChanged(false);
    // The new channel replaces whatever a pending reconnect would have built.
    m_feed.close();
    m_sessionKey.clear();
    connectToWebSocket1();
}

// Emits no onlineChanged, unlike forceReconnect, so a caller that shows the state must update it
// itself.
void NewWebSocket1::closeSocket1()
{
    m_feed.close();
    m_sessionKey.clear();
}

// The order and widths of the writes are the wire format. A user id that isn't a 32-bit number
// goes out as 0: "123" is sent as 123, but "" and "3000000000" as 0.
QByteArray NewWebSocket1::loginPacket(const LoginInfo& info)
{
    bool ok = false;
    const qint32 userId = info.userId.toInt(&ok);
    corekit::ByteBufferHelper w(1024);
    w.writeInt16(4002);
    w.writeInt32(ok ? userId : 0);
    w.writeString(info.token);
    w.writeString(info.machineId);
    w.writeInt32(info.membershipCode);
    w.writeString(QStringLiteral("win"));
    w.writeString(QStringLiteral("0"));
    return w.packet();
}

QByteArray NewWebSocket1::speakerPacket(const QString& role)
{
    corekit::ByteBufferHelper w(256);
    w.writeInt16(4007);
    w.writeString(role);
    return w.packet();
}

void NewWebSocket1::setLongInfo()
{
    if (!m_feed.hasChannel()) {
        LogUtils::i(QStringLiteral("[WebSocket1] 未连接，登录信息未发送"));
        return;
    }
    LoginInfo info;
    // A provider replaces the session's values as a whole; fields it leaves unset aren't filled in
    // from the session.
    if (loginInfoProvider) {
        info = loginInfoProvider();
    } else {
        const Session& session = Session::current();
        info.userId = session.userId();
        info.token = session.token();
        info.machineId = QString::fromLatin1(QSysInfo::machineUniqueId());
        info.membershipCode = session.membershipCode();
    }
    // The token is never written to the log.
    LogUtils::i(QStringLiteral("登录:消息ID4002 >> 用户ID=%1 机器标识=%2 用户类型=%3(0普通/1VIP/3精英) 平台标识=win 语言=0")
                    .arg(info.userId, info.machineId).arg(info.membershipCode));
    (void)m_feed.send(QVariant(scramble(loginPacket(info))));
}

void NewWebSocket1::sendSetSpeaker(const QString& role)
{
    if (role.isEmpty())
        return;
    if (!m_feed.isConnected() || !m_feed.hasConnection()) {
        LogUtils::i(QStringLiteral("[WebSocket1] 未连接，无法设置语音角色"));
        return;
    }
    // Without a key, scramble would return empty bytes, so the role is dropped here; it isn't
    // queued, but a login reply that keeps the tier sends the provider's role.
    if (m_sessionKey.isEmpty()) {
        LogUtils::i(QStringLiteral("[WebSocket1] 解密密钥未初始化，无法设置语音角色"));
        return;
    }
    (void)m_feed.send(QVariant(scramble(speakerPacket(role))));
    LogUtils::i(QStringLiteral("[WebSocket1] 发送设置语音角色: ") + role);
}

QByteArray NewWebSocket1::calendarPacket(const QString& date, qint64 requestId, CalendarSocketDataRequestType kind,
                                         bool bIsWeek)
{
    corekit::ByteBufferHelper w(1024);
    // A week request differs from the other form by its id alone. Holidays carry "page=1" in the
    // text field, so the date is ignored for them. The request id goes through writeInt32 and must
    // fit in 32 bits.
    w.writeInt16(bIsWeek ? 2007 : 2006);
    w.writeInt32(calendarRequestCode(kind));
    w.writeString(kind == CalendarSocketDataRequestType::eHoliday ? QStringLiteral("page=1") : date);
    w.writeInt32(requestId);
    return w.packet();
}

void NewWebSocket1::sendCalendarRequest(const QString& date, qint64 requestId, CalendarSocketDataRequestType kind,
                                        bool bIsWeek)
{
    // A request that can't be sent now is dropped, not queued, and the caller learns of it through
    // the log alone.
    if (!m_feed.hasChannel() || !m_feed.isConnected() || !m_feed.hasConnection()) {
        LogUtils::i(QStringLiteral("[WebSocket1] 未连接，无法发送日历请求"));
        return;
    }
    if (m_sessionKey.isEmpty()) {
        LogUtils::i(QStringLiteral("[WebSocket1] 解密密钥未初始化，无法发送日历请求"));
        return;
    }
    (void)m_feed.send(QVariant(scramble(calendarPacket(date, requestId, kind, bIsWeek))));
}

void NewWebSocket1::handleFlashLoginResponse(const QString& text)
{
    const ordered_json j = corekit::parseJson(text.toUtf8(), corekit::JsonLimits::network());
    // An unreadable reply leaves connection and tier as they are, and loginReplied isn't emitted.
    if (j.is_discarded() || !j.is_object()) {
        LogUtils::i(QStringLiteral("[WebSocket1] 登录响应 JSON 解析失败: ") + text.left(200));
        return;
    }
    const FlashLoginResponse r = FlashLoginResponse::fromJson(j);
    LogUtils::i(QStringLiteral("[WebSocket1] 登录解析 status=%1, userLevel=%2, connectedTier=%3, message=%4")
                    .arg(r.status)
                    .arg(r.userLevel ? flashUserLevelName(*r.userLevel) : QStringLiteral("null"),
                         flashSocketTierText(m_connectedTier), r.message));
    // Emitted for failed logins too, and before any tier change below, so listeners hear the
    // status ahead of a reconnect.
    emit loginReplied(r.status);
    // Sent when this connection is kept; after a tier change, the login on the new connection
    // sends it instead.
    auto speaker = [this] {
        if (speakerRoleProvider)
            sendSetSpeaker(speakerRoleProvider());
    };
    if (r.isSuccess()) {
        if (!r.userLevel) {
            speaker();
            return;
        }
        const FlashSocketTier target = tierOfLevel(*r.userLevel);
        LogUtils::i(QStringLiteral("[WebSocket1] 登录 userLevel=%1 -> 目标档位=%2（当前连接档位=%3）")
                        .arg(flashUserLevelName(*r.userLevel), flashSocketTierText(target), flashSocketTierText(m_connectedTier)));
        // Tiers are compared, not levels: on the vip server both vip and gold stay put, while
        // plusVip (code 5) on the plus server moves on. Once the tiers agree, the reconnecting
        // ends.
        if (target == m_connectedTier) {
            speaker();
            return;
        }
        LogUtils::i(QStringLiteral("[WebSocket1] userLevel 档位不匹配，当前=%1 目标=%2，同步档位并重连")
                        .arg(flashSocketTierText(m_connectedTier), flashSocketTierText(target)));
        syncFlashTierAndReconnect(*r.userLevel);
    } else if (r.shouldFallbackToNormal()) {
        LogUtils::i(QStringLiteral("[WebSocket1] 登录档位不匹配/连错服(status=%1)，回退普通服重连").arg(r.status));
        downgradeFlashMembershipAndReconnect();
    } else if (r.isMembershipExpired()) {
        LogUtils::i(QStringLiteral("[WebSocket1] 登录返回 VIP/会员已过期(status=5)，降级并重连普通服"));
        downgradeFlashMembershipAndReconnect();
    } else {
        LogUtils::i(QStringLiteral("[WebSocket1] 登录失败 status=%1，回退普通服重连").arg(r.status));
        // For a status that none of the checks above accepts; it forces the normal tier instead of
        // going through the membership downgrade.
        Session::current().forceNormalFlashTier();
        reConnectSocket1();
    }
}

void NewWebSocket1::downgradeFlashMembershipAndReconnect()
{
    // The session changes before the reconnect is scheduled, because the next connect takes its
    // tier from there.
    Session::current().downgradeFlashTier();
    reConnectSocket1();
}

void NewWebSocket1::syncFlashTierAndReconnect(FlashUserLevel level)
{
    // Stores the level the server reported, so that chooseTier can follow it at the next connect;
    // scheduling first would risk connecting with the old tier.
    Session::current().applyFlashUserLevel(level);
    reConnectSocket1();
}

} // namespace app
