/*
 * Maps an epoch time to the closing time of the minute bar that holds it. The constructor fills
 * the tables of trading sessions and auction windows; init then cuts the sessions into bars of one
 * length, so it has to run before a lookup can succeed. A lookup takes a symbol's auction windows
 * and bar lists, finds the bar for the Beijing clock in seconds since midnight, and adds the day
 * on which that bar closes. SymbolSeries holds pointers into these tables, so a series fetched
 * before an init must not be used after it.
 */
#include "candlegraph/util/klinetimeutil.h"

#include "candlegraph/util/timemath.h"

#include <QDateTime>

namespace candlegraph {
namespace {

std::vector<TradePeriod> periods(std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::vector<TradePeriod> out;
    for (const auto& [a, b] : list)
        out.push_back({QString::fromLatin1(a), QString::fromLatin1(b)});
    return out;
}

// The evening session comes first because buildSeries counts in list order: a bar left unfilled in
// the evening goes on into the morning.
std::vector<TradePeriod> withDaySessions(const char* eveningStart, const char* eveningEnd)
{
    return periods({{eveningStart, eveningEnd},
                    {"09:00:00", "10:15:00"},
                    {"10:30:00", "11:30:00"},
                    {"13:30:00", "15:00:00"}});
}

// Mon..Sun = 1..7 from Qt; Sunday = 0 here.
int localWeekday(qint64 epochSeconds)
{
    return QDateTime::fromSecsSinceEpoch(epochSeconds).date().dayOfWeek() % 7;
}

} // namespace

QString BarTime::toString() const
{
    return QStringLiteral("BarTime(openTime: %1, closeTime: %2)").arg(openTime).arg(closeTime);
}

QString toString(BarType type)
{
    switch (type) {
    case BarType::minute: return QStringLiteral("BarType.minute");
    }
    return {};
}

KlineTimeUtil::KlineTimeUtil()
{
    initTradeTime();
    initCallMatchTime();
}

// Product keys are matched against the part of a code before its first digit, exchange keys
// against the part after the dot; both are case-sensitive.
void KlineTimeUtil::initTradeTime()
{
    const auto day = periods({{"09:00:00", "10:15:00"}, {"10:30:00", "11:30:00"}, {"13:30:00", "15:00:00"}});
    for (const char* p : {"sc", "au", "ag"})
        m_productSessions.insert(QString::fromLatin1(p), withDaySessions("21:00:00", "02:30:00"));
    for (const char* p : {"bc", "cu", "al", "ni", "pb", "sn", "ss", "zn", "ao", "ad"})
        m_productSessions.insert(QString::fromLatin1(p), withDaySessions("21:00:00", "01:00:00"));
    for (const char* p : {"lu", "nr", "rb", "bu", "fu", "hc", "ru", "br", "sp", "wr"})
        m_productSessions.insert(QString::fromLatin1(p), withDaySessions("21:00:00", "23:00:00"));
    m_productSessions.insert(QStringLiteral("ec"), day);
    for (const char* p : {"IC", "IF", "IO", "IM", "MO", "IH", "HO"})
        m_productSessions.insert(QString::fromLatin1(p), periods({{"09:30:00", "11:30:00"}, {"13:00:00", "15:00:00"}}));
    for (const char* p : {"T", "TF", "TS", "TL"})
        m_productSessions.insert(QString::fromLatin1(p), periods({{"09:30:00", "11:30:00"}, {"13:00:00", "15:15:00"}}));

    for (const char* e : {"DCE", "CZC"})
        m_exchangeSessions.insert(QString::fromLatin1(e), withDaySessions("21:00:00", "23:00:00"));
    m_exchangeSessions.insert(QStringLiteral("GFEX"), day);
    for (const char* e : {"SH", "SZ"})
        m_exchangeSessions.insert(QString::fromLatin1(e), periods({{"09:30:00", "11:30:00"}, {"13:00:00", "15:00:00"}}));
    m_exchangeSessions.insert(QStringLiteral("BANK"), periods({{"06:00:00", "06:00:00"}})); // 24 hours from 06:00
}

void KlineTimeUtil::initCallMatchTime()
{
    // Seconds since midnight, end excluded: 75300 to 75600 is 20:55 to 21:00, and 32100 to 32400
    // is 08:55 to 09:00.
    for (const char* e : {"SHF", "INE", "CZC", "DCE"})
        m_callMatchTimes.insert(QString::fromLatin1(e), {{75300, 75600}, {32100, 32400}});
    for (const char* e : {"CF", "SH", "SZ"})
        m_callMatchTimes.insert(QString::fromLatin1(e), {{33900, 34200}});
    m_callMatchTimes.insert(QStringLiteral("GFEX"), {{32100, 32400}});
}

// Takes only the shape "HH:MM:SS" and gives -1 for another one or for a part that is no number;
// "02:30:00" gives 9000.
int KlineTimeUtil::stringTimeToSeconds(const QString& text)
{
    if (text.size() != 8 || text.at(2) != QLatin1Char(':') || text.at(5) != QLatin1Char(':'))
        return -1;
    bool okH = false, okM = false, okS = false;
    const int h = text.mid(0, 2).toInt(&okH);
    const int m = text.mid(3, 2).toInt(&okM);
    const int s = text.mid(6, 2).toInt(&okS);
    if (!okH || !okM || !okS || h < 0 || m < 0 || s < 0)
        return -1;
    return h * 3600 + m * 60 + s;
}

// With 60 minutes and the sessions 09:00-10:15, 10:30-11:30 and 13:30-15:00 the bars are
// 09:00-10:00, 10:00-11:15, 11:15-14:15 and a short last one, 14:15-15:00.
std::vector<BarTime> KlineTimeUtil::buildSeries(const std::vector<TradePeriod>& sessions, int minutes)
{
    // Counts trading seconds across the sessions as one run; rather than stepping every second
    // it advances by whole stretches, which gives the same bars.
    std::vector<BarTime> bars;
    if (minutes < 1)
        return bars;
    const qint64 length = qint64(minutes) * 60;
    qint64 count = 0;
    bool open = false;
    BarTime bar;
    int lastEnd = -1;

    auto run = [&](int from, int to) { // the seconds from .. to - 1
        int x = from;
        while (x < to) {
            // A bar opens only when there is a second to put in it, so after one that fills
            // exactly at a session's end the next starts with the following session.
            if (!open) {
                bar = BarTime{x, -1};
                open = true;
            }
            const qint64 toClose = length - count % length; // seconds until this bar is full
            const qint64 available = to - x;
            if (available >= toClose) {
                x += int(toClose);
                count += toClose;
                bar.closeTime = x; // the last counted second + 1
                bars.push_back(bar);
                open = false;
            } else {
                count += available;
                x = to;
            }
        }
    };

    for (const auto& session : sessions) {
        const int a = stringTimeToSeconds(session.startText);
        const int b = stringTimeToSeconds(session.endText);
        if (a == -1 || b == -1)
            continue;
        // An end at or before the start means the session passes midnight and is run in two parts.
        // A bar across the join gets an openTime above its closeTime, such as 82800 to 3600 for
        // 120-minute bars from 21:00.
        if (a < b) {
            run(a, b);
        } else {
            run(a, kDay);
            run(0, b);
        }
        lastEnd = b;
    }
    if (open) {
        bar.closeTime = lastEnd;
        bars.push_back(bar);
    }
    return bars;
}

// Each call replaces the bars of the previous length; a length below 1 leaves both tables empty.
void KlineTimeUtil::init(int minutes)
{
    m_productSeries.clear();
    m_exchangeSeries.clear();
    if (minutes < 1)
        return;
    for (auto it = m_productSessions.cbegin(); it != m_productSessions.cend(); ++it)
        m_productSeries[it.key()][BarType::minute][minutes] = buildSeries(it.value(), minutes);
    for (auto it = m_exchangeSessions.cbegin(); it != m_exchangeSessions.cend(); ++it)
        m_exchangeSeries[it.key()][BarType::minute][minutes] = buildSeries(it.value(), minutes);
}

CallMatchTime KlineTimeUtil::getCallMatchTime(int clock, const QString& exchange) const
{
    const auto it = m_callMatchTimes.constFind(exchange);
    if (it != m_callMatchTimes.cend())
        for (const auto& w : it.value())
            if (w.auctionStart <= clock && clock < w.auctionEnd)
                return w;
    return {};
}

BarTime KlineTimeUtil::findBar(const std::vector<BarTime>& bars, int t)
{
    for (const auto& b : bars) {
        // The close is excluded, so a clock on a boundary belongs to the bar that opens there. The
        // second form serves bars over midnight and also a bar with equal ends, like BANK at 1440
        // minutes (21600 to 21600), which holds every clock.
        const bool hit = b.openTime < b.closeTime ? (b.openTime <= t && t < b.closeTime)
                                                  : (t >= b.openTime || t < b.closeTime);
        if (hit)
            return b;
    }
    return {};
}

// Includes the close, for the moment a session ends: with 15-minute day bars 10:15 lies in no
// half-open bar, but here it falls in 10:00-10:15.
BarTime KlineTimeUtil::findCloseBar(const std::vector<BarTime>& bars, int t)
{
    for (const auto& b : bars) {
        const bool hit = b.openTime < b.closeTime ? (b.openTime <= t && t <= b.closeTime)
                                                  : (t >= b.openTime || t <= b.closeTime);
        if (hit)
            return b;
    }
    return {};
}

const std::vector<BarTime>* KlineTimeUtil::seriesOf(const Series& series, const QString& key, BarType type,
                                                    int minutes)
{
    const auto byKey = series.constFind(key);
    if (byKey == series.cend())
        return nullptr;
    const auto byType = byKey->find(type);
    if (byType == byKey->end())
        return nullptr;
    const auto byLength = byType->second.find(minutes);
    return byLength == byType->second.end() ? nullptr : &byLength->second;
}

// "rb2410.SHF" splits into exchange SHF and product rb. Bar lists that init has not built for this
// length come back null.
KlineTimeUtil::SymbolSeries KlineTimeUtil::seriesFor(const QString& symbol, int minutes) const
{
    const int dot = symbol.indexOf(QLatin1Char('.'));
    const QString code = dot < 0 ? symbol : symbol.left(dot);
    const QString exchange = dot < 0 ? QString() : symbol.mid(dot + 1);
    SymbolSeries out;
    out.minutes = minutes;
    const auto auctions = m_callMatchTimes.constFind(exchange);
    if (auctions != m_callMatchTimes.cend())
        out.auctions = &auctions.value();
    out.exchangeBars = seriesOf(m_exchangeSeries, exchange, BarType::minute, minutes);
    int digit = 0;
    while (digit < code.size() && !code.at(digit).isDigit())
        ++digit;
    out.productBars = seriesOf(m_productSeries, code.left(digit), BarType::minute, minutes);
    return out;
}

BarTime KlineTimeUtil::getBarTime(int clock, const SymbolSeries& series)
{
    int t = clock;
    if (series.auctions)
        for (const auto& w : *series.auctions)
            if (w.auctionStart <= clock && clock < w.auctionEnd) {
                // A clock inside an auction counts toward the bar that opens when the auction
                // ends: 75400 is looked up as 75600.
                t = w.auctionEnd;
                break;
            }
    BarTime found;
    for (const std::vector<BarTime>* bars : {series.exchangeBars, series.productBars}) {
        if (!bars)
            continue;
        // Exchange bars win over product bars. The closed test runs only after the half-open one
        // fails, otherwise 10:00 would land in the bar that ends there.
        found = findBar(*bars, t);
        if (found.isNone())
            found = findCloseBar(*bars, t);
        if (!found.isNone())
            break;
    }
    return found;
}

BarTime KlineTimeUtil::getBarTime(int clock, const QString& symbol, int minutes, BarType type) const
{
    if (type != BarType::minute)
        return {};
    return getBarTime(clock, seriesFor(symbol, minutes));
}

namespace {

KlineTime klineTimeOf(int minutes, const BarTime& bar, int weekday, qint64 s, qint64 m)
{
    const qint64 D = (qint64(minutes) * 60 / kDay) * kDay;
    if (bar.openTime > bar.closeTime) { // over midnight
        if (s <= bar.closeTime)
            return {m + bar.closeTime};
        // Before midnight the close is on a later day, three days on from a Friday. A 240-minute
        // rb bar runs from 21:00 to 11:15 and D is 0, so Friday 21:30 gives Monday 11:15.
        return {m + bar.closeTime + D + (weekday == 5 ? 259200 : 86400)};
    }
    // 9000 is 02:30, the latest night close in the session table. A Saturday bar closing after it
    // ends in Monday's session: the 60-minute au bar 02:00-09:30 gets two days added.
    if (weekday == 6 && bar.closeTime > 9000)
        return {m + bar.closeTime + 172800};
    return {m + bar.closeTime};
}

} // namespace

KlineTime KlineTimeUtil::getKlineTime(qint64 time, const QString& symbol, int minutes) const
{
    // For 1700000000, T is 1699999980, s is 22380 (06:13 in Beijing) and m is 1699977600. floorMod
    // keeps s from going negative for times before 1970.
    const qint64 T = (time / 60) * 60;
    const qint64 s = floorMod(T + 28800, kDay); // Beijing clock
    const qint64 m = T - s;                     // 00:00 Beijing of that day
    const BarTime bar = getBarTime(int(s), symbol, minutes, BarType::minute);
    if (bar.isNone())
        return {};
    return klineTimeOf(minutes, bar, localWeekday(m), s, m);
}

// Same steps as the overload above, but the symbol was already resolved by seriesFor and the
// weekday comes from the caller's offsets.
KlineTime KlineTimeUtil::getKlineTime(qint64 time, const SymbolSeries& series, corekit::LocalOffsets& offsets)
{
    // No bars of this length for the symbol (the series hold the length of the last init
    // only): no bar holds any time.
    if (!series.exchangeBars && !series.productBars)
        return {};
    const qint64 T = (time / 60) * 60;
    const qint64 s = floorMod(T + 28800, kDay);
    const qint64 m = T - s;
    const BarTime bar = getBarTime(int(s), series);
    if (bar.isNone())
        return {};
    return klineTimeOf(series.minutes, bar, offsets.clockAt(m).date.dayOfWeek() % 7, s, m);
}

} // namespace candlegraph
