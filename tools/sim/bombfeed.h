#pragma once

#include "corekit/json.h"

#include <QByteArray>
#include <QString>

namespace sim {

// Capital-bomb data of the simulator for gold, silver and crude oil ("XAUUSD", "XAGUSD",
// "USOIL"; a full code reads as the part before its first "."). Every value comes from the
// code and the record's time, so two calls give the same records. Times are in the market
// feed's server time base, the one its bars and volume ticks use.
namespace bombfeed {

// Whether the code (or the part before its "." ) is one of the three.
[[nodiscard]] bool known(const QString& code);
// The volume-tick contract of a spot code: GC.FFE, SI.FFE, CL.FFE; empty for others.
[[nodiscard]] QString tickCodeOf(const QString& code);

// Three bombs between from and to (newest first), on whole minutes; none for other codes.
[[nodiscard]] ordered_json bombs(const QString& code, qint64 from, qint64 to);
// One seeded bomb record at a time.
[[nodiscard]] ordered_json bombAt(const QString& code, qint64 time);
// The per-minute transactions of the last `count` closed minutes before `nowServer`,
// newest first; none for other codes.
[[nodiscard]] ordered_json transactions(const QString& code, qint64 nowServer, int count = 120);
// The threshold table as JSON text: {"bomb": [{"time": "0-24", "threshold": n}]}.
[[nodiscard]] std::string configText();

// 5005: int32 type, then the text.
[[nodiscard]] QByteArray broadcastPacket(int type, const QString& text);
// 10025: one volume tick (close as a double times 1e6 on the wire).
struct Tick {
    QString code;
    qint64 timestamp = 0;
    double close = 0;
    int volume = 0;
    int bidVol = 0;
    int askVol = 0;
};
[[nodiscard]] QByteArray volTickPacket(const Tick& tick);
// A tick from a JSON body {"code", "timestamp", "close", "volume", "bid", "ask"}; missing
// values are taken from `fallback`.
[[nodiscard]] Tick tickFromJson(const ordered_json& body, const Tick& fallback);

} // namespace bombfeed
} // namespace sim
