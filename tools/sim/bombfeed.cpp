/*
 * Makes up trade records for three spot codes, and packs text messages and volume ticks into byte
 * packets. Each record starts with a lookup in kSymbols, then mix() hashes a name from that row
 * with the record's time, and record() turns the number into amounts and shares. No state is kept
 * between calls, so they may come in any order.
 */
#include "bombfeed.h"

#include "corekit/jsonfields.h"
#include "corekit/net/bytebuffer.h"

#include <algorithm>

using corekit::jsonfield::intOf;
using corekit::jsonfield::stringOf;

namespace sim::bombfeed {
namespace {

struct Symbol {
    const char* code;
    const char* tick;
    double price;
    int multiplier;
};

constexpr Symbol kSymbols[] = {
    {"XAUUSD", "GC.FFE", 2650.0, 100},
    {"XAGUSD", "SI.FFE", 31.0, 5000},
    {"USOIL", "CL.FFE", 70.0, 1000},
};

QString spotPart(const QString& code)
{
    const qsizetype dot = code.indexOf(QLatin1Char('.'));
    return dot < 0 ? code : code.left(dot);
}

const Symbol* find(const QString& code)
{
    // The match is exact and case-sensitive: "XAUUSD.X" is cut to "XAUUSD" and found, while
    // "GC.FFE" becomes "GC" and gives null.
    const QString spot = spotPart(code);
    for (const Symbol& s : kSymbols)
        if (spot == QLatin1String(s.code))
            return &s;
    return nullptr;
}

// splitmix64 over the code and the time: the same record for the same minute.
quint64 mix(const QString& code, qint64 time)
{
    quint64 z = quint64(time) * 0x9e3779b97f4a7c15ull;
    for (const QChar c : code)
        z = (z ^ c.unicode()) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

ordered_json record(const Symbol& s, qint64 time, qint64 volume, quint64 r)
{
    // The long side takes 20 % to 80 % of the turnover.
    const double longShare = 0.2 + double(r % 601) / 1000.0;
    const double turnover = double(volume) * s.price;
    const auto mul = qint64(turnover * longShare);
    // Taking the rest instead of a second product keeps both sides adding up to the whole
    // turnover. XAUUSD with volume 1000 and r % 601 = 300 has share 0.5 and turnover 2650000, so
    // 1325000 for each side.
    const auto shrt = qint64(turnover) - mul;
    const double sum = double(mul + shrt);
    return {{"volume", volume},
            {"amount", qint64(double(volume) * s.price * s.multiplier)},
            {"mul_order_tur", mul},
            {"short_order_tur", shrt},
            {"mul_per", sum > 0 ? double(mul) / sum : 0.0},
            {"short_per", sum > 0 ? double(shrt) / sum : 0.0},
            {"time", time}};
}

} // namespace

bool known(const QString& code) { return find(code) != nullptr; }

QString tickCodeOf(const QString& code)
{
    const Symbol* s = find(code);
    return s ? QString::fromLatin1(s->tick) : QString();
}

ordered_json bombAt(const QString& code, qint64 time)
{
    const Symbol* s = find(code);
    if (!s)
        return ordered_json::object();
    // Hashing the table's code, not the caller's, gives "XAUUSD" and "XAUUSD.X" the same record.
    // The volume falls in 800 to 1999.
    const quint64 r = mix(QString::fromLatin1(s->code), time);
    return record(*s, time, 800 + qint64(r % 1200), r >> 16);
}

ordered_json bombs(const QString& code, qint64 from, qint64 to)
{
    ordered_json list = ordered_json::array();
    if (!find(code) || to <= from)
        return list;
    // Quarter steps keep the three times off both ends: from 0 to 14400 the span is 3600, giving
    // 10800, 7200 and 3600.
    const qint64 span = std::max<qint64>(1, (to - from) / 4);
    for (int i = 3; i >= 1; --i)
        list.push_back(bombAt(code, (from + span * i) / 60 * 60));
    return list;
}

ordered_json transactions(const QString& code, qint64 nowServer, int count)
{
    ordered_json list = ordered_json::array();
    const Symbol* s = find(code);
    if (!s)
        return list;
    // The running minute is left out because i starts at 1: with nowServer 1000, minute is 960 and
    // the newest record is at 900.
    const qint64 minute = nowServer / 60 * 60;
    for (int i = 1; i <= count; ++i) {
        const qint64 t = minute - qint64(i) * 60;
        // Seeding with the tick name sets these records apart from the bombs, which hash the spot
        // code.
        const quint64 r = mix(QString::fromLatin1(s->tick), t);
        list.push_back(record(*s, t, 20 + qint64(r % 400), r >> 20));
    }
    return list;
}

std::string configText()
{
    const ordered_json cfg = {{"bomb", {{{"time", "0-24"}, {"threshold", 1000}}}}};
    return corekit::dumpJson(cfg).toStdString();
}

QByteArray broadcastPacket(int type, const QString& text)
{
    corekit::ByteBuffer w;
    w.writeInt16(5005).writeInt32(type).writeString(text);
    return w.toBuffer();
}

QByteArray volTickPacket(const Tick& t)
{
    corekit::ByteBuffer w;
    // The order and width of these writes are the wire layout, so the constant zeros must stay to
    // keep later fields in place.
    w.writeInt16(10025).writeString(t.code).writeInt32(0).writeInt32(qint32(t.timestamp)).writeInt8(0);
    w.writeUint64(0).writeUint64(0).writeUint64(0).writeFloat64(t.close * 1e6);
    w.writeInt32(t.volume).writeInt32(t.bidVol).writeInt32(t.askVol).writeInt16(0);
    return w.toBuffer();
}

Tick tickFromJson(const ordered_json& body, const Tick& fallback)
{
    Tick t = fallback;
    if (!body.is_object())
        return t;
    t.code = stringOf(body, "code").value_or(t.code);
    t.timestamp = intOf(body, "timestamp").value_or(t.timestamp);
    // A close that is not a JSON number keeps the fallback's value.
    if (body.contains("close") && body["close"].is_number())
        t.close = body["close"].get<double>();
    t.volume = int(intOf(body, "volume").value_or(t.volume));
    t.bidVol = int(intOf(body, "bid").value_or(t.bidVol));
    t.askVol = int(intOf(body, "ask").value_or(t.askVol));
    return t;
}

} // namespace sim::bombfeed
