/*
 * Keeps the room each connection has joined and pushes capital flow and bomb events, on a tick or
 * when called. Capital flow reaches just the sessions that are in a room, while a bomb event goes
 * out through sendAll without looking at rooms. Both pushes fill in what the caller left out,
 * which is how the ticks can call them with next to nothing.
 */
#include "marketfeed.h"

#include "marketfeedwire.h"
#include "marketsocketservice.h"
#include "bombfeed.h"
#include "marketrestservice.h"

#include <QDateTime>

namespace sim {

// The stock room: each connection keeps the one it joined.
void MarketFeed::onRoomCommand(MarketSession& s, ByteBuffer& r)
{
    RoomCommand c;
    c.target = r.readString();
    c.flag = r.readInt8();
    c.stamp = simStamp();
    roomCommands << c;
    // A leave counts only for the room the session is in: after joining A and then B, a late leave
    // of A keeps B.
    if (c.flag == 1)
        s.room = c.target;
    else if (c.flag == 0 && s.room == c.target)
        s.room.clear();
}

QStringList MarketFeed::joinedRooms() const
{
    QStringList out;
    for (MarketSession* s : m_service.sessions())
        if (s && !s->room.isEmpty())
            out << s->room;
    return out;
}

void MarketFeed::pushCapitalFlow(const QString& room, ordered_json value)
{
    if (!value.is_object())
        value = ordered_json::object();
    // The offset added to money_flow follows the second within the five minutes: -20000000 at
    // second 0, 20963000 at second 299, then back.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A live value moves a little around the series' value of the current five minutes.
    if (!value.contains("money_flow"))
        value["money_flow"] = MarketRestService::capitalFlowAt(now) + double((now % 300) * 137000 - 20000000);
    if (!value.contains("mkt_status"))
        value["mkt_status"] = "交易中";
    if (!value.contains("time"))
        value["time"] = now;
    if (!value.contains("time_mill"))
        value["time_mill"] = QDateTime::currentMSecsSinceEpoch();
    const QByteArray p = bombfeed::broadcastPacket(5002, QString::fromUtf8(corekit::dumpJson(value)));
    for (MarketSession* s : m_service.sessions())
        if (s && !s->room.isEmpty() && (room.isEmpty() || s->room == room))
            s->send(p);
}

void MarketFeed::onCapitalFlowTick()
{
    if (!m_silent)
        pushCapitalFlow(QString());
}

void MarketFeed::pushBomb(const QString& code, ordered_json records)
{
    if (!records.is_array() || records.empty())
        records = ordered_json::array({bombfeed::bombAt(code, serverNow() / 60 * 60)});
    const ordered_json event = {{"code", code.toStdString()}, {"data", records}};
    sendAll(bombfeed::broadcastPacket(1, QString::fromUtf8(corekit::dumpJson(event))));
}

void MarketFeed::onBombTick()
{
    if (m_silent)
        return;
    // The turn counter moves on with each tick, so the three codes take turns in this order.
    static const char* const kCodes[] = {"XAUUSD", "XAGUSD", "USOIL"};
    pushBomb(QString::fromLatin1(kCodes[m_bombTurn++ % 3]));
}

} // namespace sim
