/*
 * Answers when a market trades and where a chart bar begins, from CSV tables of futures sessions,
 * summer-time rules and session times. init fills the tables; the last two prefer a stored copy
 * over the asset, and a refresh only stores a download for a later start. A symbol is split into
 * lookup keys that lead to its session list and its rule. From these the code steps back to a
 * trading moment, finds the open of that trading day and counts whole bars from it. Until the
 * tables are loaded a symbol has no session list, so its bar times come out as 0.
 */
#include "candlegraph/util/tradetimeutil.h"

#include "candlegraph/util/csvreader.h"
#include "candlegraph/util/errorutil.h"
#include "candlegraph/util/pathutil.h"
#include "candlegraph/util/timemath.h"

#include "corekit/clock.h"
#include "corekit/net/httptransfer.h"
#include "corekit/netconsole.h"
#include "corekit/sputil.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace candlegraph {
namespace {

// Eight hours, added to epoch seconds before a day or weekday is taken from them.
constexpr qint64 kBeijingOffset = 28800;
constexpr int kEvening = 75600; // 21:00: the trading day begins with the evening session

// Taking the floor remainder off first makes the division exact and rounds down for negative
// values too: -1 over 86400 gives (-1 - 86399) / 86400 = -1, where plain division would give 0.
qint64 floorDiv(qint64 a, qint64 b) { return (a - floorMod(a, b)) / b; }

// 1 = Monday .. 7 = Sunday, in Beijing time.
int beijingWeekday(qint64 time)
{
    const qint64 days = floorDiv(time + kBeijingOffset, kDay);
    // Day 0 gives floorMod(3, 7) + 1 = 4, a Thursday; day 4 gives floorMod(7, 7) + 1 = 1, a
    // Monday.
    return int(floorMod(days + 3, 7)) + 1; // 1970-01-01 was a Thursday
}

qint64 nowSeconds() { return corekit::Clock::nowMs() / 1000; }

std::runtime_error failure(const QString& why) { return std::runtime_error(why.toStdString()); }

QString readAsset(const char* key)
{
    QFile f(PathUtil::resourcePath(QString::fromLatin1(key)));
    // Throws instead of returning an empty text, so a missing asset isn't taken for a table
    // without rows.
    if (!f.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("cannot read the asset ") + QString::fromLatin1(key));
    return QString::fromUtf8(f.readAll());
}

// One side of a session: "HH:MM" or "P:HH:MM" (P = "DST" for summer, anything else winter).
struct Side {
    int clock = 0;
    std::optional<QString> prefix;
};

std::optional<Side> parseSide(const QString& text)
{
    const QString side = text.trimmed();
    if (side.isEmpty())
        return std::nullopt;
    QStringList parts = side.split(QLatin1Char(':'));
    // Two parts are a bare clock, three have a season prefix in front. Any other count makes the
    // side malformed.
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    Side out;
    if (parts.size() == 3)
        out.prefix = parts.takeFirst().trimmed();
    bool okH = false, okM = false;
    const int h = parts[0].trimmed().toInt(&okH);
    const int m = parts[1].trimmed().toInt(&okM);
    if (!okH || !okM)
        return std::nullopt;
    // The hour has no upper limit, so "25:30" is accepted and becomes 91800, past the end of the
    // day.
    out.clock = h * 3600 + m * 60;
    return out;
}

std::optional<TimePeriod> parseSession(const QString& text)
{
    if (!text.contains(QLatin1Char('-')))
        return std::nullopt;
    const QStringList sides = text.split(QLatin1Char('-'));
    std::vector<Side> read;
    // Each side has to parse, even one after the second, though only the first two are used. The
    // "-" checked above guarantees that there are two.
    for (const QString& s : sides) {
        auto side = parseSide(s);
        if (!side)
            return std::nullopt;
        read.push_back(*side);
    }
    TimePeriod p;
    p.startTime = read[0].clock;
    p.endTime = read[1].clock;
    for (int i = 0; i < 2; ++i) {
        // One prefixed side is enough to make the whole session seasonal. "DST:09:30-16:00" gives
        // 34200 to 57600 for summer only; with another prefix it would hold in winter only, and
        // without one in both seasons.
        if (read[i].prefix) {
            p.isSeasonal = true;
            if (*read[i].prefix == QLatin1String("DST"))
                p.isDst = true;
        }
    }
    return p;
}

// Orders clocks within a trading day that begins at 21:00: 21:00 maps to 0, 23:00 to 7200 and
// 09:00 (32400) to 118800, so an evening session sorts before the morning.
qint64 sortKey(qint64 start) { return start < kEvening ? start + kDay : start - kEvening; }

// The instant of the clock time on the local date of `time`; an evening clock (from 21:00)
// belongs to the day before.
qint64 mergeDateAndTime(qint64 time, qint64 clock)
{
    const qint64 hour = clock / 3600;
    const QDate date = QDateTime::fromSecsSinceEpoch(hour >= 21 ? time - kDay : time).date();
    // Seconds of the clock are dropped. With a local Wednesday in `time`, 75600 gives Tuesday
    // 21:00 and 54000 gives Wednesday 15:00.
    return date.startOfDay().addSecs(hour * 3600 + (clock % 3600) / 60 * 60).toSecsSinceEpoch();
}

// Loader and download check share this test, so a stored rule table is one that loadDstRules can
// read to its end.
bool validDstRow(const CsvRow& row)
{
    if (row.size() < 10 || !row[0].isText())
        return false;
    for (int i = 1; i < 10; ++i)
        if (!row[i].isInteger())
            return false;
    return true;
}

} // namespace

QString TimePeriod::toString() const
{
    return QStringLiteral("TimePeriod{startTime: %1, endTime: %2}").arg(startTime).arg(endTime);
}

TradeTimeUtil::TradeTimeUtil(QObject* parent) : QObject(parent) {}
TradeTimeUtil::~TradeTimeUtil() = default;

TradeTimeUtil& TradeTimeUtil::instance()
{
    static TradeTimeUtil* util = new TradeTimeUtil; // lives to process exit, like the tables
    return *util;
}

void TradeTimeUtil::setFilesHost(const QString& base) { m_filesHost = base; }
void TradeTimeUtil::setPreferences(corekit::SpUtil* preferences) { m_preferences = preferences; }
void TradeTimeUtil::setNetworkAccessManager(QNetworkAccessManager* nam) { m_nam = nam; }

corekit::SpUtil* TradeTimeUtil::preferences() const
{
    // A store set by the caller wins over the shared one. The result can be null, which the
    // callers have to test.
    return m_preferences ? m_preferences : corekit::SpUtil::getInstance();
}

// --- loading -------------------------------------------------------------------------------

void TradeTimeUtil::init(bool refresh)
{
    // Stays outside the try because it records its own failures; a bad futures table therefore
    // doesn't stop the other two from loading.
    loadFutures();
    try {
        loadDstRules(refresh);
        loadTradeTimes(refresh);
    } catch (...) {
        // The rows read so far stay; the steps after the failing one do not run.
        ErrorUtil::instance().recordCurrent();
    }
}

void TradeTimeUtil::resetForTests()
{
    // Emptying the tables also reopens the loaders, which return at once while their table has
    // entries. Session and rule pointers handed out before this call are no longer valid.
    m_timeData.clear();
    m_ocTimeData.clear();
    m_dstConf.clear();
    m_futuConf.clear();
}

void TradeTimeUtil::loadFutures()
{
    QString text;
    try {
        text = readAsset(kFutuAsset);
    } catch (...) {
        ErrorUtil::instance().recordCurrent();
        return;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const std::vector<CsvRow> rows = parseCsv(text);
    // Every call reads the table again: each contract's list is replaced, never appended to,
    // so repeated start-ups leave the same sessions.
    QSet<QString> replaced;
    // Row 0 is the header. The number in the error texts is r + 1, so it counts from one with the
    // header included.
    for (size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        try {
            if (row.size() < 3 || !row[2].isText())
                throw failure(QStringLiteral("futures row %1: the contract code is not a text").arg(r + 1));
            const QString contract = row[2].text;
            QStringList sessions;
            // Columns 3 to 6 hold up to four sessions; empty ones are passed over, so a gap
            // between them does no harm.
            for (size_t c = 3; c < 7 && c < row.size(); ++c) {
                const CsvField& f = row[c];
                if (f.isText() && f.text.isEmpty())
                    continue;
                if (!f.isText())
                    throw failure(QStringLiteral("futures row %1: a session is not a text").arg(r + 1));
                if (!f.text.contains(QLatin1Char('-')))
                    throw failure(QStringLiteral("futures row %1: a session without \"-\"").arg(r + 1));
                const QStringList sides = f.text.split(QLatin1Char('-'));
                QStringList shortSides;
                for (int s = 0; s < 2; ++s) {
                    const QString& side = sides[s];
                    if (side.size() < 3) {
                        ErrorUtil::instance().record(
                            {{QStringLiteral("RangeError"), QStringLiteral("side too short"), false},
                             {}, {}, QStringLiteral("异常字符串: ") + side});
                        // The empty side keeps the "-" in its place. parseSession then rejects
                        // this session, and parseInto ends the contract's list just before it.
                        shortSides << QString();
                    } else {
                        shortSides << side.left(side.size() - 3); // 09:00:00 -> 09:00
                    }
                }
                sessions << shortSides.join(QLatin1Char('-'));
            }
            if (sessions.isEmpty())
                throw failure(QStringLiteral("futures row %1 has no session").arg(r + 1));
            static const QRegularExpression codeRe(QStringLiteral("^([A-Za-z]+)(\\d+)$"));
            // Remembers one contract per letter group, for symbols of other months: "ab2405" is
            // stored under "ab" with 4 digits. A later row with the same letters replaces it.
            if (const auto m = codeRe.match(contract); m.hasMatch())
                m_futuConf.insert(m.captured(1), FuTu{contract, int(m.captured(2).size())});
            // The list is cleared only at the contract's first row in this call, so further rows
            // for the same contract add their sessions.
            if (!replaced.contains(contract)) {
                m_ocTimeData[contract].clear();
                replaced.insert(contract);
            }
            parseOcTime(sessions.join(QLatin1Char('|')), contract);
        } catch (...) {
            // One bad row ends the reading of this table; contracts from the rows before it stay.
            ErrorUtil::instance().recordCurrent();
            return;
        }
    }
}

QString TradeTimeUtil::storedOrAsset(const char* preferenceKey, const QString& assetText) const
{
    // Without a store (before the app opened it) the asset text serves; a stored value of
    // another kind reads as the default too.
    corekit::SpUtil* prefs = preferences();
    if (!prefs)
        return assetText;
    try {
        return prefs->get<QString>(QString::fromLatin1(preferenceKey), assetText);
    } catch (...) {
        ErrorUtil::instance().recordCurrent();
    }
    return assetText;
}

void TradeTimeUtil::loadDstRules(bool refresh)
{
    // A filled table is kept, and nothing is fetched for it either, even with refresh set.
    if (!m_dstConf.isEmpty())
        return;
    // The asset is read even when a stored copy exists, as it is the fallback argument; a missing
    // asset therefore throws in both cases. The text is taken before the fetch, so a download
    // can't change the rules of this run.
    const QString text = storedOrAsset(kDstPreference, readAsset(kDstAsset));
    if (refresh)
        guarded([&] { fetchForNextStart(kDstPath, kDstPreference); });
    const std::vector<CsvRow> rows = parseCsv(text);
    for (size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        // A bad row throws out to init, which then leaves out the trade times.
        if (!validDstRow(row))
            throw failure(QStringLiteral("summer-time rule row %1 is not a key and nine integers").arg(r + 1));
        DstConf c;
        c.utcOffsetHours = int(row[1].integer);
        c.startMonth = int(row[2].integer);
        c.startWeek = int(row[3].integer);
        c.startWeekday = int(row[4].integer);
        c.startHour = int(row[5].integer);
        c.endMonth = int(row[6].integer);
        c.endWeek = int(row[7].integer);
        c.endWeekday = int(row[8].integer);
        c.endHour = int(row[9].integer);
        m_dstConf.insert(row[0].text, c);
    }
}

void TradeTimeUtil::loadTradeTimes(bool refresh)
{
    if (!m_timeData.isEmpty())
        return;
    const QString text = storedOrAsset(kTradeTimePreference, readAsset(kTradeTimeAsset));
    if (refresh)
        guarded([&] { fetchForNextStart(kTradeTimePath, kTradeTimePreference); });
    const std::vector<CsvRow> rows = parseCsv(text);
    for (size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        // Unlike the rule table, unusable rows are skipped here and the rest is still read.
        if (row.size() < 4 || !row[3].isInteger())
            continue;
        const QString code = row[0].asText();
        const QString exchange = row[1].asText();
        QString key;
        // Column 3 chooses the key form, and each form matches one that keysOf builds. For code
        // "AB12" and exchange "XX", 0 gives "AB12.XX", 1 gives "XX" and 2 gives "XX.AB".
        switch (row[3].integer) {
        case 0: key = code + QLatin1Char('.') + exchange; break;
        case 1: key = exchange; break;
        case 2:
            if (code.size() < 2)
                continue;
            key = exchange + QLatin1Char('.') + code.left(2);
            break;
        default: continue;
        }
        const QString sessions = row[2].asText();
        // The same text fills two tables: one sorted by trading day, for finding opens, and one in
        // written order, from which getOpenCloseTime takes the first start and the last end.
        parseTime(sessions, key);
        parseOcTime(sessions, key);
    }
}

void TradeTimeUtil::parseInto(const QString& text, const QString& key, std::vector<TimePeriod>& list, bool sorted)
{
    Q_UNUSED(key);
    for (const QString& session : text.split(QLatin1Char('|'))) {
        const auto p = parseSession(session);
        if (!p)
            break; // the first malformed session ends the text
        // Appends to what the key already holds, so several rows with one key add up. Sessions
        // read before a malformed one are kept.
        list.push_back(*p);
    }
    // The whole list is sorted again, including earlier rows. The stable sort leaves sessions with
    // equal starts, such as a summer and a winter variant, in the order they were read.
    if (sorted)
        std::stable_sort(list.begin(), list.end(),
                         [](const TimePeriod& a, const TimePeriod& b) { return sortKey(a.startTime) < sortKey(b.startTime); });
}

// operator[] creates the entry even when no session parses; a lookup then stops at this key with
// an empty list instead of trying the next key.
void TradeTimeUtil::parseTime(const QString& text, const QString& key) { parseInto(text, key, m_timeData[key], true); }

void TradeTimeUtil::parseOcTime(const QString& text, const QString& key)
{
    parseInto(text, key, m_ocTimeData[key], false);
}

// --- the copies for the next start -----------------------------------------------------------

bool TradeTimeUtil::isUsableTable(const QByteArray& body, bool ruleTable)
{
    // A reply that is not the table (an error page, an empty body) would break the next
    // start, so only a table the loader reads whole is kept.
    const std::vector<CsvRow> rows = parseCsv(QString::fromUtf8(body));
    // A header alone has no data row and isn't worth storing.
    if (rows.size() < 2)
        return false;
    bool anyRow = false;
    for (size_t r = 1; r < rows.size(); ++r) {
        // The two tables are judged as their loaders read them. loadDstRules throws at the first
        // bad row, so each row must be valid; loadTradeTimes skips bad rows, so one row with an
        // integer kind and a readable first session is enough.
        if (ruleTable) {
            if (!validDstRow(rows[r]))
                return false;
            anyRow = true;
        } else if (rows[r].size() >= 4 && rows[r][3].isInteger() && parseSession(rows[r][2].asText().split(QLatin1Char('|')).first())) {
            anyRow = true;
        }
    }
    return anyRow;
}

void TradeTimeUtil::fetchForNextStart(const char* path, const char* preferenceKey)
{
    if (m_filesHost.isEmpty())
        throw failure(QStringLiteral("no files host to fetch ") + QString::fromLatin1(path));
    QNetworkAccessManager* nam = m_nam ? m_nam.data() : m_ownNam.get();
    if (!nam) { // the application has ended
        corekit::NetConsole::write(QStringLiteral("table fetch dropped, the application has ended: ") + QString::fromLatin1(path));
        return;
    }
    QString base = m_filesHost;
    // Base and path are joined as they stand, so trailing slashes are taken off first.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The millisecond stamp varies the address between calls, which keeps an HTTP cache from
    // answering with an older copy.
    const QUrl url(base + QString::fromLatin1(path) + QStringLiteral("?t=") + QString::number(corekit::Clock::nowMs()));
    const QString key = QString::fromLatin1(preferenceKey);
    const bool ruleTable = key == QLatin1String(kDstPreference);
    corekit::HttpTransfer::start(nam, url, "GET", {}, {}, {}, this,
                                 [this, key, ruleTable](const corekit::TransferResult& result) {
                                     // A failed or unusable download changes nothing.
                                     if (!result.ok() || !isUsableTable(result.body, ruleTable))
                                         return;
                                     // The store is looked up when the reply arrives, not when the
                                     // request starts. tableStored is sent only after the write
                                     // has succeeded; the tables in memory stay as they are.
                                     corekit::SpUtil* prefs = preferences();
                                     if (prefs && prefs->setString(key, QString::fromUtf8(result.body)))
                                         emit tableStored(key);
                                 });
}

// --- lookups -------------------------------------------------------------------------------

TradeTimeUtil::Keys TradeTimeUtil::keysOf(const QString& symbol)
{
    // "AB12.XX" gives exchange "XX" and prefix "XX.AB". Without a dot the whole text serves as the
    // exchange too, and below two characters the prefix stays empty, which lookups skip.
    Keys k;
    const int dot = symbol.lastIndexOf(QLatin1Char('.'));
    k.exchange = dot < 0 ? symbol : symbol.mid(dot + 1);
    k.symbol = symbol;
    if (symbol.size() >= 2)
        k.prefix = k.exchange + QLatin1Char('.') + symbol.left(2);
    return k;
}

bool TradeTimeUtil::isSummer(const QString& symbol, qint64 time) const
{
    const DstConf* rule = ruleOf(keysOf(symbol));
    return rule && daylightSavingTime(time, *rule);
}

std::vector<TimePeriod> TradeTimeUtil::seasonFiltered(const std::vector<TimePeriod>& list, bool summer)
{
    std::vector<TimePeriod> out;
    // Sessions without a season always pass; seasonal ones pass only when their flag equals
    // `summer`. The order is kept, which callers rely on for the first and last session.
    for (const auto& p : list)
        if (!p.isSeasonal || p.isDst == summer)
            out.push_back(p);
    return out;
}

const std::vector<TimePeriod>* TradeTimeUtil::timeListOf(const QString& symbol) const
{
    const Keys k = keysOf(symbol);
    // The first key present wins and lists are not merged: a two-letter product entry goes before
    // the symbol's own entry, and the exchange entry is the last resort. The pointer leads into
    // m_timeData and must not be used after that table changes.
    for (const QString& key : {k.prefix, k.symbol, k.exchange}) {
        if (key.isEmpty())
            continue;
        auto it = m_timeData.constFind(key);
        if (it != m_timeData.cend())
            return &*it;
    }
    return nullptr;
}

std::vector<TimePeriod> TradeTimeUtil::getTimePeriods(const QString& symbol, qint64 time) const
{
    // Zero stands for the present moment, here and in the other lookups that replace it.
    if (time == 0)
        time = nowSeconds();
    const auto* list = timeListOf(symbol);
    return list ? seasonFiltered(*list, isSummer(symbol, time)) : std::vector<TimePeriod>{};
}

std::vector<TimePeriod> TradeTimeUtil::getOpenCloseTimePeriods(const QString& symbol, qint64 cycleT) const
{
    if (cycleT == 0)
        cycleT = nowSeconds();
    const Keys k = keysOf(symbol);
    const QString letters = extraFutuLetters(symbol);
    // A known futures product borrows the sessions of the contract in the table: with "ab2405"
    // loaded, "ab2410.XX" looks up "ab2405". Other symbols try the part before their first dot.
    const QString contract = letters.isEmpty() ? symbol.section(QLatin1Char('.'), 0, 0) : m_futuConf.value(letters).contractCode;
    for (const QString& key : {contract, k.prefix, k.symbol, k.exchange}) {
        if (key.isEmpty())
            continue;
        auto it = m_ocTimeData.constFind(key);
        if (it != m_ocTimeData.cend())
            return seasonFiltered(*it, isSummer(symbol, cycleT));
    }
    return {};
}

TimePeriod TradeTimeUtil::getOpenCloseTime(const QString& symbol, qint64 time) const
{
    if (time == 0)
        time = nowSeconds();
    const Keys k = keysOf(symbol);
    static const QStringList always{QStringLiteral("RCT"), QStringLiteral("FX$"), QStringLiteral("ABC"),
                                    QStringLiteral("ICBC")};
    // The listed exchanges go straight to the lookup; others need an entry under their prefix,
    // symbol or exchange.
    if (!always.contains(k.exchange)) {
        const bool known = (!k.prefix.isEmpty() && m_ocTimeData.contains(k.prefix)) || m_ocTimeData.contains(k.symbol)
            || m_ocTimeData.contains(k.exchange);
        if (!known)
            return {};
    }
    const auto list = getOpenCloseTimePeriods(symbol, time);
    if (list.empty())
        return {};
    TimePeriod out;
    // For 21:00-23:00|09:00-10:15|13:30-15:00 and a local Wednesday, this gives Tuesday 21:00 to
    // Wednesday 15:00. It depends on the unsorted list, whose front and back are the written first
    // and last session.
    out.startTime = mergeDateAndTime(time, list.front().startTime);
    out.endTime = mergeDateAndTime(time, list.back().endTime);
    return out;
}

namespace {

// The season of one rule in one year: asked for every bar of a long history, and the same
// for every moment of that year.
struct TradeTimeSeasonYear {
    // False while the entry is empty or being rebuilt; the other fields mean something only when
    // it is true.
    bool known = false;
    DstConf rule;
    qint64 yearFrom = 0; // [yearFrom, yearTo) in the rule's standard clock
    qint64 yearTo = 0;
    // False when a start or end day of the rule doesn't exist; the whole year then counts as
    // winter.
    bool valid = false;
    qint64 start = 0;
    qint64 end = 0;
};

bool sameSeasonRule(const DstConf& a, const DstConf& b)
{
    // Compared by value against the copy in the cache, so an entry can't be mistaken for another
    // rule that later occupies the same address.
    return a.utcOffsetHours == b.utcOffsetHours && a.startMonth == b.startMonth && a.startWeek == b.startWeek
           && a.startWeekday == b.startWeekday && a.startHour == b.startHour && a.endMonth == b.endMonth
           && a.endWeek == b.endWeek && a.endWeekday == b.endWeekday && a.endHour == b.endHour;
}

} // namespace

bool TradeTimeUtil::daylightSavingTime(qint64 time, const DstConf& rule)
{
    // The market's standard clock, handled as UTC from here on.
    const qint64 u = time + qint64(rule.utcOffsetHours) * 3600;
    // One entry per thread needs no lock. It pays off for runs of bars under one rule; switching
    // between rules computes the season anew.
    thread_local TradeTimeSeasonYear last;
    if (last.known && sameSeasonRule(last.rule, rule) && last.yearFrom <= u && u < last.yearTo) {
        if (!last.valid)
            return false;
        // Must give the same answers as the uncached comparison at the end of the function.
        if (rule.startMonth > rule.endMonth)
            return u >= last.start || u <= last.end;
        return last.start <= u && u <= last.end;
    }
    const int year = QDateTime::fromSecsSinceEpoch(u, Qt::UTC).date().year();
    // Dropped before the rebuild, so a year whose bounds aren't valid dates leaves no stale entry
    // behind.
    last.known = false;

    auto nthWeekday = [year](int month, int week, int weekday) {
        const QDate first(year, month, 1);
        if (!first.isValid())
            return QDate();
        const int f = first.dayOfWeek() % 7; // 0 = Sunday
        // For the second Sunday (week 2, weekday 0) of a month that starts on a Friday, f = 5: 1 +
        // floorMod(2, 7) + 7 = 10. Week 5 in a 31-day month starting on a Tuesday gives 1 + 5 + 28
        // = 34, which the loop brings back to 27.
        int day = 1 + int(floorMod(weekday - f + 7, 7)) + (week - 1) * 7;
        // A week past the month's end means the month's last such weekday.
        while (day > first.daysInMonth() && day > 7)
            day -= 7;
        return QDate(year, month, day);
    };
    const QDate startDay = nthWeekday(rule.startMonth, rule.startWeek, rule.startWeekday);
    const QDate endDay = nthWeekday(rule.endMonth, rule.endWeek, rule.endWeekday);
    const QDate yearFirst(year, 1, 1), nextFirst(year + 1, 1, 1);
    if (yearFirst.isValid() && nextFirst.isValid()) {
        last.known = true;
        last.rule = rule;
        last.yearFrom = QDateTime(yearFirst, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        last.yearTo = QDateTime(nextFirst, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        last.valid = false;
    }
    if (!startDay.isValid() || !endDay.isValid())
        return false;
    // Both hours are read on the standard clock. A season ending at 02:00 on a summer clock one
    // hour ahead therefore needs 1 as its end hour.
    const qint64 start = QDateTime(startDay, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + qint64(rule.startHour) * 3600;
    const qint64 end = QDateTime(endDay, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + qint64(rule.endHour) * 3600;
    if (last.known) {
        last.valid = true;
        last.start = start;
        last.end = end;
    }
    // A season that spans the new year (southern markets) runs from its start to the year's
    // end and from the year's start to its end.
    if (rule.startMonth > rule.endMonth)
        return u >= start || u <= end;
    // Both ends belong to the season, to the second.
    return start <= u && u <= end;
}

const DstConf* TradeTimeUtil::ruleOf(const Keys& k) const
{
    // A rule for the exchange goes before one for the single symbol. The pointer is good only
    // while m_dstConf stays unchanged.
    auto it = m_dstConf.constFind(k.exchange);
    if (it == m_dstConf.cend())
        it = m_dstConf.constFind(k.symbol);
    return it == m_dstConf.cend() ? nullptr : &*it;
}

bool TradeTimeUtil::isInFirstTradePeriod(const QString& symbol, qint64 time) const
{
    const SymbolSessions s = sessionsOf(symbol);
    // Any session of the list counts, not just the first.
    return tradesAt(s.kind, s.timeList, s.rule, time);
}

// Picks out the symbols whose trading hours are fixed in tradesAt; the others follow their session
// table.
TradeTimeUtil::SymbolSessions::Kind TradeTimeUtil::kindOf(const Keys& k)
{
    using Kind = SymbolSessions::Kind;
    if (k.exchange == QLatin1String("RCT") || k.exchange == QLatin1String("FX$"))
        return Kind::AllDay;
    if (k.symbol == QLatin1String("COPPER.GOODS") || k.symbol == QLatin1String("NGAS.GOODS")
        || k.symbol == QLatin1String("USOIL.GOODS"))
        return Kind::Energy;
    if (k.exchange == QLatin1String("ABC"))
        return Kind::Abc;
    return Kind::Table;
}

TradeTimeUtil::SymbolSessions TradeTimeUtil::sessionsOf(const QString& symbol) const
{
    // Gathers everything that depends on the symbol, so the static functions can run over many
    // bars without further hash lookups. The pointers lead into the tables and end with the next
    // load or reset.
    const Keys k = keysOf(symbol);
    SymbolSessions s;
    s.kind = kindOf(k);
    s.timeList = timeListOf(symbol);
    s.rule = ruleOf(k);
    return s;
}

bool TradeTimeUtil::tradesAt(SymbolSessions::Kind kind, const std::vector<TimePeriod>* list, const DstConf* rule,
                             qint64 time)
{
    using Kind = SymbolSessions::Kind;
    const qint64 d = floorMod(time + kBeijingOffset, kDay);
    const int w = beijingWeekday(time);
    if (kind == Kind::AllDay)
        return true;
    if (kind == Kind::Energy) {
        switch (w) {
        // 25200 is 07:00 and 24600 is 06:50, so Tuesday 06:55 (24900) falls in the break, while
        // both of its edges still trade.
        case 1: return d >= 25200;
        case 2: case 3: return !(24600 < d && d < 25200);
        case 4: case 5: return true;
        case 6: return d <= 24600;
        default: return false;
        }
    }
    if (kind == Kind::Abc) {
        switch (w) {
        // The week runs from Monday 08:00 to Saturday 04:00, both included.
        case 1: return d >= 28800;
        case 6: return d <= 14400;
        case 7: return false;
        default: return true;
        }
    }
    if (!list)
        return false;
    const bool summer = rule && daylightSavingTime(time, *rule);
    for (const auto& p : *list) {
        if ((p.isSeasonal && p.isDst != summer) || p.startTime < 0 || p.endTime < 0)
            continue;
        // A session within one day trades Monday to Friday, with both ends included. One whose end
        // isn't after its start runs over midnight and takes the branches below.
        if (p.endTime > p.startTime) {
            if (w <= 5 && p.startTime <= d && d <= p.endTime)
                return true;
        } else if (w == 6) {
            // Saturday has only the tail of Friday's session: with 21:00-02:30, 01:00 (3600 <=
            // 9000) still trades.
            if (d <= p.endTime)
                return true;
        } else if (w == 7) {
            // Ending the loop here loses nothing, as no session in the list can trade on a Sunday.
            return false;
        } else if (d >= p.startTime || (d <= p.endTime && w != 1)) {
            return true;
        }
    }
    return false;
}

qint64 TradeTimeUtil::preFirstOpenTime(const QString& symbol, qint64 time) const
{
    if (time == 0)
        time = nowSeconds();
    return preFirstOpenTime(sessionsOf(symbol), time);
}

bool TradeTimeUtil::OpenMemo::sameSessions(const SymbolSessions& sessions) const
{
    // Compares addresses, not contents, so a memo must not be kept across a reload of the tables.
    return sessions.kind == m_kind && sessions.timeList == m_timeList && sessions.rule == m_rule;
}

const qint64* TradeTimeUtil::OpenMemo::find(const SymbolSessions& sessions, qint64 time) const
{
    if (!sameSessions(sessions))
        return nullptr;
    // The walk goes back in whole hours, so all its moments share one minute of the hour and with
    // it one slot.
    const Stretch& s = m_slots[size_t(floorMod(time, 3600) / 60) % kSlots];
    // A hit must lie on the same walk: between its landing and its top, and a whole number of
    // hours below the top. With the top three hours above the landing, landing + 3600 hits and
    // landing + 3660 doesn't.
    if (!s.used || time < s.landing || time > s.top || floorMod(s.top - time, 3600) != 0)
        return nullptr;
    return &s.open;
}

void TradeTimeUtil::OpenMemo::put(const SymbolSessions& sessions, qint64 top, qint64 landing, qint64 open)
{
    // The slots belong to one set of sessions, so a change of symbol clears them all.
    if (!sameSessions(sessions)) {
        m_slots.fill(Stretch{});
        m_kind = sessions.kind;
        m_timeList = sessions.timeList;
        m_rule = sessions.rule;
    }
    m_slots[size_t(floorMod(top, 3600) / 60) % kSlots] = Stretch{top, landing, open, true};
}

qint64 TradeTimeUtil::preFirstOpenTime(const SymbolSessions& sessions, qint64 time, OpenMemo* memo)
{
    // Without a session table there is no open to find, whatever the exchange.
    const std::vector<TimePeriod>* timeList = sessions.timeList;
    if (!timeList)
        return 0;
    if (memo)
        if (const qint64* known = memo->find(sessions, time))
            return *known;

    // Back to a trading moment, an hour at a time, at most 500 hours.
    qint64 t = time;
    // Whole-hour steps keep the minute and second of `time`, which OpenMemo relies on.
    int steps = 0;
    bool trading = tradesAt(sessions.kind, timeList, sessions.rule, t);
    while (!trading && steps < 500) {
        t -= 3600;
        ++steps;
        trading = tradesAt(sessions.kind, timeList, sessions.rule, t);
    }
    // Also runs when the walk was cut off; the open is then that of the last moment tried.
    const qint64 open = openOfDayAt(sessions, t);
    // Every moment walked over was closed and steps back to t; a walk cut off at 500 hours
    // would stop elsewhere for each of them.
    if (memo && trading && steps > 0)
        memo->put(sessions, time, t, open);
    return open;
}

qint64 TradeTimeUtil::openOfDayAt(const SymbolSessions& sessions, qint64 t)
{
    const std::vector<TimePeriod>* timeList = sessions.timeList;
    // The sessions of that moment's season, in table order.
    const bool summer = sessions.rule && daylightSavingTime(t, *sessions.rule);
    const auto inSeason = [summer](const TimePeriod& p) { return !p.isSeasonal || p.isDst == summer; };
    const TimePeriod* first = nullptr;
    const TimePeriod* last = nullptr;
    bool seasonal = false;
    for (const TimePeriod& p : *timeList) {
        if (!inSeason(p))
            continue;
        // parseTime has sorted the list, so the first session in season is the evening one where
        // there is one.
        if (!first)
            first = &p;
        last = &p;
        seasonal = seasonal || p.isSeasonal;
    }
    if (!first)
        return 0;

    const qint64 s = floorMod(t + kBeijingOffset, kDay);
    // Midnight of t's Beijing day, as an epoch time; session clocks are added to it.
    const qint64 m = t - s;
    for (const TimePeriod& p : *timeList) {
        if (!inSeason(p))
            continue;
        // When a seasonal session is in play, the open is the start of the session that decides;
        // otherwise it is the start of the first one.
        const qint64 base = seasonal ? p.startTime : first->startTime;
        if (p.startTime < 0 || p.endTime < 0)
            continue;
        // When the trading day doesn't cross midnight, or its first session has already begun, the
        // open lies on this calendar day. With 21:00-23:00 first and 15:00 as the last end, 22:00
        // gives 21:00 of the same day.
        if (p.endTime > p.startTime && (first->startTime < last->endTime || s >= first->startTime))
            return m + base;
        if (s > p.endTime) {
            if (s < p.startTime)
                continue;
            return m + base;
        }
        // The trading day began the evening before: with those sessions, 10:00 isn't past 23:00
        // and gives 21:00 of the previous day.
        return m + base - kDay;
    }
    return 0;
}

namespace {

qint64 barStartAfter(qint64 open, qint64 time, int minutes)
{
    // An open of 0 means none was found, and it is passed on as 0, the answer for a bar length out
    // of range as well.
    if (open < 1 || minutes < 1 || minutes > 86399)
        return 0;
    // Integer division drops the unfinished bar: 50 minutes after the open with 15-minute bars, 50
    // / 15 = 3 and the bar starts at open + 2700.
    if (minutes < 60)
        return open + ((time - open) / 60 / minutes) * minutes * 60;
    const qint64 h = minutes / 60;
    // Longer bars are counted in hours: five hours after the open with 240 minutes, h = 4, 5 / 4 =
    // 1 and the bar starts at open + 14400.
    return open + ((time - open) / 3600 / h) * h * 3600;
}

} // namespace

qint64 TradeTimeUtil::getKlineTime(const QString& symbol, qint64 time, int minutes) const
{
    return barStartAfter(preFirstOpenTime(symbol, time), time, minutes);
}

// For runs of bars: the caller looks up the sessions once and may pass a memo, which spares
// repeated walks through closed hours.
qint64 TradeTimeUtil::getKlineTime(const SymbolSessions& sessions, qint64 time, int minutes, OpenMemo* memo)
{
    return barStartAfter(preFirstOpenTime(sessions, time, memo), time, minutes);
}

QString TradeTimeUtil::extraFutuLetters(const QString& symbol) const
{
    const QStringList parts = symbol.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return {};
    static const QRegularExpression codeRe(QStringLiteral("^([A-Za-z]+)(\\d+)$"));
    const auto m = codeRe.match(parts[0]);
    if (!m.hasMatch())
        return {};
    const auto it = m_futuConf.constFind(m.captured(1));
    // The digit count must match too: with "ab2405" loaded, "ab405.XX" gets no letters and is
    // looked up under its own code.
    if (it == m_futuConf.cend() || it->digitCount != int(m.captured(2).size()))
        return {};
    return m.captured(1);
}

} // namespace candlegraph
