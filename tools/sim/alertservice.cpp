/*
 * Keeps price and indicator alerts in two lists, serves the socket command that lists, sets and
 * deletes them, and tests them as the market feed steps. A socket request goes through onMessage,
 * which checks the user, edits a list and replies; a feed step goes through evaluateStep, which
 * fires price alerts and then hands the symbol to evaluateIndex. Both kinds draw their ids from
 * one counter. m_openByCode holds positions in m_price, so it has to be rebuilt whenever entries
 * there are removed or replaced. The control routes at the end reach the same state over HTTP, to
 * seed alerts, force pushes or steer the feed.
 */
#include "alertservice.h"

#include "corekit/net/bytebuffer.h"
#include "formulakit/formulacompiler.h"
#include "marketsocketservice.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

using corekit::ByteBuffer;

constexpr int kWarnCommand = 10017;

// Command and sub-operation go first as two 16-bit integers; body then appends the rest to the
// same buffer, so its write order is the wire order.
QByteArray alertPacket(int subOp, const std::function<void(ByteBuffer&)>& body)
{
    ByteBuffer w;
    w.writeInt16(kWarnCommand).writeInt16(subOp);
    body(w);
    return w.toBuffer();
}

// Bounds are integers in millionths, so 12500000 means 12.5. Besides the sentinel, a scaled value
// of 1e10 or more also counts as no upper bound, and hasLower mirrors this at -1e10. Callers must
// ask these before comparing, or an unset bound would take part as a number.
bool hasUpper(qint64 more) { return more != AlertService::kNoUpper && double(more) / 1e6 < 1e10; }
bool hasLower(qint64 less) { return less != AlertService::kNoLower && double(less) / 1e6 > -1e10; }

// Reads fields in the order priceRecord writes them; a change to one needs the same change in the
// other. Separate statements fix the order of the reads.
AlertService::PriceAlert readPrice(ByteBuffer& r)
{
    AlertService::PriceAlert a;
    a.state = r.readInt8();
    a.userId = quint32(r.readUint32());
    a.warnId = quint32(r.readUint32());
    a.code = r.readString();
    a.warnTime = quint32(r.readUint32());
    a.more = r.readInt64();
    a.less = r.readInt64();
    return a;
}

// The counterpart of indexRecord: both lists are preceded by a 16-bit count, and a count of zero
// or less reads no items.
AlertService::IndexAlert readIndex(ByteBuffer& r)
{
    AlertService::IndexAlert a;
    a.state = r.readInt8();
    a.userId = quint32(r.readUint32());
    a.warnId = quint32(r.readUint32());
    a.code = r.readString();
    a.timeType = r.readInt16();
    a.indexType = r.readInt8();
    const int n = r.readInt16();
    for (int i = 0; i < n; ++i)
        a.settings << r.readInt32();
    const int m = r.readInt16();
    for (int i = 0; i < m; ++i) {
        AlertService::Cmp c;
        c.type = r.readInt8();
        c.value = r.readInt64();
        a.cmps << c;
    }
    return a;
}

// The lines of an indicator in the order its conditions come, as a formula script; the
// parameters are integers the book already holds, so nothing outside reaches the script text.
QString indicatorScript(const AlertService::IndexAlert& a)
{
    // A setting the alert does not carry takes the default for its position. With indexType 2 and
    // settings {10}, the script uses 10, 26 and 9.
    auto p = [&a](int i, int fallback) { return QString::number(i < a.settings.size() ? a.settings[i] : fallback); };
    switch (a.indexType) {
    case 1: return QStringLiteral("MA1:MA(CLOSE,%1);").arg(p(0, 5));
    case 2:
        return QStringLiteral("DIF:EMA(CLOSE,%1)-EMA(CLOSE,%2);DEA:EMA(DIF,%3);M:(DIF-DEA)*2;").arg(p(0, 12), p(1, 26), p(2, 9));
    case 3:
        return QStringLiteral("RSV:=(CLOSE-LLV(LOW,%1))/(HHV(HIGH,%1)-LLV(LOW,%1))*100;K:SMA(RSV,%2,1);D:SMA(K,%3,1);J:3*K-2*D;")
            .arg(p(0, 9), p(1, 3), p(2, 3));
    case 4:
        return QStringLiteral("BM:=MA(CLOSE,%1);UB:BM+2*STD(CLOSE,%1);MB:BM;LB:BM-2*STD(CLOSE,%1);").arg(p(0, 20));
    case 5:
        return QStringLiteral("LC:=REF(CLOSE,1);R1:SMA(MAX(CLOSE-LC,0),%1,1)/SMA(ABS(CLOSE-LC),%1,1)*100;"
                              "R2:SMA(MAX(CLOSE-LC,0),%2,1)/SMA(ABS(CLOSE-LC),%2,1)*100;"
                              "R3:SMA(MAX(CLOSE-LC,0),%3,1)/SMA(ABS(CLOSE-LC),%3,1)*100;")
            .arg(p(0, 6), p(1, 12), p(2, 24));
    // An unknown type yields an empty script, for which lastTwoOfLines returns no lines, so such
    // an alert cannot fire from a feed step.
    default: return {};
    }
}

// Each output line's last two values (previous bar, live bar), NaN where absent.
QList<std::array<double, 2>> lastTwoOfLines(const QString& script, const QList<MarketFeed::BarValues>& bars,
                                                           const QString& code)
{
    QList<std::array<double, 2>> out;
    // Two bars are the least that can show a crossing; an empty result makes evaluateIndex treat
    // the lines as NaN.
    if (script.isEmpty() || bars.size() < 2)
        return out;
    std::vector<formulakit::HistoryData> data;
    data.reserve(size_t(bars.size()));
    qint64 n = 0;
    for (const MarketFeed::BarValues& b : bars)
        data.emplace_back(b.close / 1e6, b.high / 1e6, b.low / 1e6, b.open / 1e6, 0, b.time * 1000, n++);
    formulakit::FormulaOption option =
        formulakit::FormulaOption::fromHistoryData(std::move(data), 0, 1, code, ordered_json::array());
    // The results arrive through a callback that fills out by reference, so it has to run before
    // executeRecords returns. The two empty callbacks drop whatever else is reported.
    formulakit::FormulaCompiler::executeRecords(
        script, option, [](const QString&, formulakit::FormulaOption&, const ordered_json&) {}, [](const QString&) {},
        [&](const formulakit::List& records, formulakit::FormulaOption&) {
            for (const formulakit::Value& record : records) {
                // A record without a usable series still adds its NaN pair. Skipping it would
                // shift later lines against the alert's conditions, which are matched by position.
                std::array<double, 2> last{std::nan(""), std::nan("")};
                const formulakit::Value* values = record.isMap() ? record.fields().find(QStringLiteral("Data")) : nullptr;
                if (values && values->isSeries()) {
                    const formulakit::Series* s = values->series();
                    const size_t size = s->size();
                    // The size test keeps the unsigned size - 2 from wrapping. For a series of 5
                    // values, k = 0 reads index 3 and k = 1 reads index 4.
                    for (size_t k = 0; k < 2 && size >= 2; ++k) {
                        const size_t i = size - 2 + k;
                        if (s->present(i))
                            last[k] = s->number(i);
                    }
                }
                out << last;
            }
        });
    return out;
}

} // namespace

AlertService::AlertService(MarketSocketService& service, MarketFeed& feed, QObject* parent)
    : QObject(parent), m_service(service), m_feed(feed)
{
    // These three callbacks capture this, so the service must stay alive for as long as the socket
    // service or the feed can call them.
    m_service.registerMessage(kWarnCommand, [this](MarketSession& s, int, ByteBuffer& r) { onMessage(s, r); });
    m_feed.watchedCodes = [this] { return watchedCodes(); };
    m_feed.onWatchedStep = [this](const QString& code, const MarketFeed::QuoteValues& v) { evaluateStep(code, v); };
}

// The bounds are written as unsigned 64-bit values; the cast keeps the bits of a negative bound,
// and readPrice takes them back as signed.
QByteArray AlertService::priceRecord(const PriceAlert& a)
{
    ByteBuffer w;
    w.writeInt8(a.state).writeUint32(a.userId).writeUint32(a.warnId).writeString(a.code).writeUint32(a.warnTime);
    w.writeUint64(quint64(a.more)).writeUint64(quint64(a.less));
    return w.toBuffer();
}

QByteArray AlertService::indexRecord(const IndexAlert& a)
{
    ByteBuffer w;
    w.writeInt8(a.state).writeUint32(a.userId).writeUint32(a.warnId).writeString(a.code);
    // The counts go ahead of the items because readIndex has no other way to know where settings
    // end and conditions begin.
    w.writeInt16(a.timeType).writeInt8(a.indexType).writeInt16(a.settings.size());
    for (qint32 v : a.settings)
        w.writeInt32(v);
    w.writeInt16(a.cmps.size());
    for (const Cmp& c : a.cmps)
        w.writeInt8(c.type).writeUint64(quint64(c.value));
    return w.toBuffer();
}

// Works out the positions afresh from m_price, leaving out fired alerts (state 1). It must follow
// any removal from m_price, since later entries then move down and the stored positions would
// point at the wrong alerts.
void AlertService::rebuildOpen()
{
    m_openByCode.clear();
    for (int i = 0; i < m_price.size(); ++i)
        if (m_price[i].state != 1)
            m_openByCode[m_price[i].code] << i;
}

// The keys of m_openByCode cover price alerts, which works because evaluateStep erases a symbol
// whose list has run empty. Symbols of unfired indicator alerts are added with a duplicate check,
// so a symbol is listed once.
QStringList AlertService::watchedCodes() const
{
    QStringList codes = m_openByCode.keys();
    for (const IndexAlert& a : m_index)
        if (a.state != 1 && !codes.contains(a.code))
            codes << a.code;
    return codes;
}

quint32 AlertService::seedPrice(PriceAlert alert)
{
    // Id 0 asks for a new id. A given id is kept and the counter moves past it: with m_nextId at
    // 1, seeding id 7 makes the next new id 8, so later alerts do not collide with it.
    if (alert.warnId == 0)
        alert.warnId = m_nextId++;
    else
        m_nextId = std::max(m_nextId, alert.warnId + 1);
    m_price << alert;
    // Appending leaves the existing positions valid, so adding one entry is enough and no rebuild
    // is needed. An alert seeded as fired stays out.
    if (alert.state != 1)
        m_openByCode[alert.code] << int(m_price.size() - 1);
    return alert.warnId;
}

// Shares m_nextId with seedPrice, so a new id is distinct across both kinds. No open list is
// updated, because evaluateIndex scans m_index itself.
quint32 AlertService::seedIndex(IndexAlert alert)
{
    if (alert.warnId == 0)
        alert.warnId = m_nextId++;
    else
        m_nextId = std::max(m_nextId, alert.warnId + 1);
    m_index << alert;
    return alert.warnId;
}

quint32 AlertService::seedJson(quint32 userId, const ordered_json& alert)
{
    // The contains test comes before the lookup because operator[] on a const JSON object requires
    // the key to exist. A number written as 12.0 is not an integer here and gives the fallback.
    auto intOf = [&alert](const char* key, qint64 fallback) -> qint64 {
        return alert.is_object() && alert.contains(key) && alert[key].is_number_integer() ? alert[key].get<qint64>() : fallback;
    };
    const QString code = alert.is_object() && alert.contains("code") && alert["code"].is_string()
                             ? QString::fromStdString(alert["code"].get<std::string>())
                             : QString();
    // Past this point alert is known to be an object, since a non-empty code can come from nothing
    // else. The lookups below rely on that.
    if (userId == 0 || code.isEmpty())
        return 0;
    // The mere presence of indexType decides the kind, even if its value is not an integer. A
    // warnId in the JSON is not read, so a seeded alert gets a new id.
    if (!alert.contains("indexType")) {
        PriceAlert a;
        a.userId = userId;
        a.code = code;
        a.more = intOf("warnMore", kNoUpper);
        a.less = intOf("warnLess", kNoLower);
        a.state = int(intOf("state", 0));
        return seedPrice(a);
    }
    IndexAlert a;
    a.userId = userId;
    a.code = code;
    a.indexType = int(intOf("indexType", 0));
    a.timeType = int(intOf("timeType", 5));
    a.state = int(intOf("state", 0));
    // Non-integer settings are left out and the later ones move up: [5, "x", 9] becomes {5, 9}.
    if (alert.contains("settings") && alert["settings"].is_array())
        for (const ordered_json& v : alert["settings"])
            if (v.is_number_integer())
                a.settings << v.get<qint32>();
    if (alert.contains("cmps") && alert["cmps"].is_array())
        for (const ordered_json& c : alert["cmps"]) {
            // Unlike a bad setting, a malformed condition is kept with type 0, so the conditions
            // after it still line up with their indicator lines.
            Cmp cmp;
            if (c.is_object() && c.contains("type") && c["type"].is_number_integer())
                cmp.type = c["type"].get<int>();
            if (c.is_object() && c.contains("value") && c["value"].is_number_integer())
                cmp.value = c["value"].get<qint64>();
            a.cmps << cmp;
        }
    return seedIndex(a);
}

bool AlertService::loadSeedFile(const QString& path, const std::function<qint64(const QString&)>& userIdOf, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // With exceptions turned off, a parse error gives a discarded value. That is not an object
    // either, so broken JSON and a wrong top-level type end in the same error.
    const ordered_json doc = ordered_json::parse(f.readAll().toStdString(), nullptr, false);
    if (!doc.is_object()) {
        if (error)
            *error = QStringLiteral("not a JSON object");
        return false;
    }
    for (const auto& [mobile, alerts] : doc.items()) {
        const qint64 userId = userIdOf(QString::fromStdString(mobile));
        if (userId <= 0 || !alerts.is_array())
            continue;
        // An entry that seedJson rejects is passed over; the load still succeeds with the others.
        for (const ordered_json& a : alerts)
            seedJson(quint32(userId), a);
    }
    return true;
}

void AlertService::pushToUser(quint32 userId, const QByteArray& packet)
{
    // A user may hold several connections, and all that are logged in get the packet. With none
    // logged in it is not queued; the alert's changed state can still be read later by listing the
    // book.
    for (MarketSession* s : m_service.sessions())
        if (s->loggedIn && quint32(s->userId) == userId)
            s->send(packet);
}

void AlertService::onMessage(MarketSession& s, ByteBuffer& r)
{
    const int subOp = r.readInt16();
    // Zero stands for a connection without an accepted login. refusedFor turns it away whatever id
    // the request names, so id 0 never matches.
    const quint32 own = s.loggedIn && s.userId > 0 ? quint32(s.userId) : 0;
    Request req;
    req.sessionUser = s.userId;
    req.subOp = subOp;
    auto refusedFor = [own](qint64 userId) { return own == 0 || userId != qint64(own); };

    switch (subOp) {
    case 1:
    case 11: {
        req.userId = r.readUint32();
        req.refused = refusedFor(req.userId);
        const bool price = subOp == 1;
        int n = 0;
        // The records are collected apart because their count has to precede them in the reply. A
        // refused request keeps n at 0 and so gets an empty list.
        ByteBuffer items;
        if (!req.refused) {
            if (price) {
                for (const PriceAlert& a : m_price)
                    if (a.userId == own) {
                        items.writeBytes(priceRecord(a));
                        ++n;
                    }
            } else {
                for (const IndexAlert& a : m_index)
                    if (a.userId == own) {
                        items.writeBytes(indexRecord(a));
                        ++n;
                    }
            }
        }
        s.send(alertPacket(subOp, [&](ByteBuffer& w) { w.writeInt16(n).writeBytes(items.toBuffer()); }));
        break;
    }
    case 2: {
        PriceAlert a = readPrice(r);
        req.userId = a.userId;
        req.warnId = a.warnId;
        req.refused = refusedFor(a.userId);
        // A result preset through setNextSetResult applies to one set request of either kind. The
        // reset below also runs for a refused request, which answers 0 and still uses the preset
        // up.
        int result = req.refused ? 0 : m_nextSetResult.value_or(1);
        m_nextSetResult.reset();
        if (result == 1) {
            auto it = std::find_if(m_price.begin(), m_price.end(), [&](const PriceAlert& x) { return x.warnId == a.warnId; });
            // Storing re-arms the alert: whatever state and time the client sent, it starts as not
            // fired.
            a.state = 0;
            a.warnTime = 0;
            if (a.warnId == 0) {
                a.warnId = m_nextId++;
                m_price << a;
            } else if (it != m_price.end() && it->userId == own) {
                *it = a;
                // A changed alert is headed for afresh, not at the deadline of its old bound.
                m_driftTargets.remove(a.code);
            } else {
                result = 0; // someone else's or no such alert
            }
            // Needed even for a replacement in place, as the edit may have changed the code or
            // brought a fired alert back into play.
            rebuildOpen();
        }
        req.refused = result != 1;
        // The reply carries just the result, so a client learns the id of a new price alert by
        // listing; the reply to 12 contains the whole record.
        s.send(alertPacket(2, [result](ByteBuffer& w) { w.writeInt16(result); }));
        break;
    }
    case 3:
    case 13: {
        req.userId = r.readUint32();
        // The count is read to get to the id behind it and is echoed in the reply to 13; it does
        // not steer the removal.
        const int count = r.readInt16();
        req.warnId = r.readUint32();
        req.refused = refusedFor(req.userId);
        int removed = 0;
        if (!req.refused) {
            // The owner is part of the match, so naming another user's alert id removes nothing
            // and is logged as refused.
            if (subOp == 3)
                removed = int(m_price.removeIf([&](const PriceAlert& a) { return a.warnId == req.warnId && a.userId == own; }));
            else
                removed = int(m_index.removeIf([&](const IndexAlert& a) { return a.warnId == req.warnId && a.userId == own; }));
            rebuildOpen();
        }
        req.refused = removed == 0;
        if (subOp == 3)
            s.send(alertPacket(3, [removed](ByteBuffer& w) { w.writeInt16(removed > 0 ? 1 : 0); }));
        else
            s.send(alertPacket(13, [&](ByteBuffer& w) { w.writeUint32(req.userId).writeInt16(count); }));
        break;
    }
    case 12: {
        IndexAlert a = readIndex(r);
        req.userId = a.userId;
        req.warnId = a.warnId;
        req.refused = refusedFor(a.userId);
        int result = req.refused ? 0 : m_nextSetResult.value_or(1);
        m_nextSetResult.reset();
        if (result == 1) {
            auto it = std::find_if(m_index.begin(), m_index.end(), [&](const IndexAlert& x) { return x.warnId == a.warnId; });
            a.state = 0;
            if (a.warnId == 0) {
                a.warnId = m_nextId++;
                m_index << a;
            } else if (it != m_index.end() && it->userId == own) {
                *it = a;
                // The stored sides were taken against the old values. Kept, they could make the
                // next step look like a crossing of the new ones.
                m_lastSides.remove(a.warnId);
            } else {
                result = 0;
            }
        }
        req.refused = result != 1;
        s.send(alertPacket(12, [&](ByteBuffer& w) { w.writeInt16(result).writeBytes(indexRecord(a)); }));
        break;
    }
    // An unknown sub-operation gets no reply but is still logged as refused.
    default: req.refused = true; break;
    }
    requests << req;
}

// Looks at unfired price alerts alone and gives nothing when the symbol has none with a real
// bound. At price 10000000 with bounds 12000000 and 9000000 it picks 9000000, at distance 1000000
// against 2000000. On a tie the bound found first stays.
std::optional<qint64> AlertService::nearestBound(const QString& code, qint64 price) const
{
    std::optional<qint64> best;
    for (int i : m_openByCode.value(code)) {
        const PriceAlert& a = m_price[i];
        for (const std::optional<qint64>& b : {hasUpper(a.more) ? std::optional<qint64>(a.more) : std::nullopt,
                               hasLower(a.less) ? std::optional<qint64>(a.less) : std::nullopt})
            if (b && (!best || std::llabs(*b - price) < std::llabs(*best - price)))
                best = b;
    }
    return best;
}

void AlertService::evaluateStep(const QString& code, const MarketFeed::QuoteValues& values)
{
    MarketFeed::QuoteValues v = values;
    // remove reports whether the symbol was marked and clears the mark at once, so a forced cross
    // lasts one step and is spent even if no bound exists. The price is set exactly on the bound,
    // which is enough because the tests below include equality. The change is to the local copy,
    // so indicator alerts do not see it.
    if (m_cross.remove(code))
        if (const auto b = nearestBound(code, v[0]))
            v[0] = *b;
    const auto open = m_openByCode.find(code);
    if (open != m_openByCode.end()) {
        // Fired alerts leave the symbol's open list; it is the only index a quote reads.
        const qsizetype before = open->size();
        open->removeIf([&](int i) {
            PriceAlert& a = m_price[i];
            if (!(hasUpper(a.more) && v[0] >= a.more) && !(hasLower(a.less) && v[0] <= a.less))
                return false;
            // Set before the record is built, so the pushed alert already shows state 1.
            a.state = 1;
            ++pricePushes;
            pushToUser(a.userId, alertPacket(5, [&](ByteBuffer& w) {
                           w.writeBytes(priceRecord(a));
                           for (qint64 x : v)
                               w.writeUint64(quint64(x));
                       }));
            return true;
        });
        // Has to be worked out before the erase below, after which the iterator is no longer
        // valid.
        const bool fired = open->size() != before;
        if (open->isEmpty())
            m_openByCode.erase(open);
        // A step that fired something does not drift as well; the next step picks a new nearest
        // bound.
        if (!fired && m_drift)
            drift(code, v[0]);
    }
    if (m_indexWatch)
        evaluateIndex(code);
}

// Spreads the way to the nearest bound over the steps left until a deadline, by adding to the
// feed's price shift. The deadline is kept per symbol while the same alert stays nearest and
// starts afresh when another takes its place.
void AlertService::drift(const QString& code, qint64 price)
{
    const auto bound = nearestBound(code, price);
    if (!bound)
        return;
    quint32 target = 0;
    // Maps the bound back to an alert id; if several alerts share the bound, the last one in the
    // list is taken.
    for (int i : m_openByCode.value(code))
        if (m_price[i].more == *bound || m_price[i].less == *bound)
            target = m_price[i].warnId;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    DriftTarget& t = m_driftTargets[code];
    // Stored ids start at 1, so a newly created entry with id 0 differs from the target and gets
    // its deadline here.
    if (t.warnId != target)
        t = {target, now + driftMs};
    // At least 1, which also keeps the division below away from zero, as that branch runs with
    // left greater than stepMs.
    const qint64 stepMs = std::max(1, m_feed.timing().walkStepMs);
    const qint64 left = t.deadlineMs - now;
    const double gap = double(*bound - price);
    qint64 move = 0;
    if (left <= stepMs) {
        // The last step goes a little past the bound, so the walk's own wobble cannot keep it short.
        const qint64 past = std::max<qint64>(1, std::llabs(*bound) / 20000);
        // For a bound of 12500000 the extra is 12500000 / 20000 = 625, added in the direction of
        // travel.
        move = qint64(gap) + (gap >= 0 ? past : -past);
    } else {
        // The share of the gap due in this step. With a gap of 2000000, 10000 ms left and steps of
        // 1000 ms it moves 200000; a step later, 1800000 over 9000 ms gives 200000 again, so the
        // pace stays even.
        move = qint64(gap * double(stepMs) / double(left));
    }
    m_feed.priceShift[code] = m_feed.priceShift.value(code) + move;
}

// Recomputes an alert's indicator over the bars of its own timeType and compares line i with
// condition i. An alert fires on the first condition that is crossed and is then skipped until a
// set re-arms it.
void AlertService::evaluateIndex(const QString& code)
{
    for (IndexAlert& a : m_index) {
        if (a.state == 1 || a.code != code)
            continue;
        bool anyCompared = false;
        for (const Cmp& c : a.cmps)
            anyCompared = anyCompared || c.type != 0;
        // Checked first to spare the series step and the formula run for an alert with no
        // condition to test.
        if (!anyCompared)
            continue;
        m_feed.stepSeries(code, a.timeType);
        const auto lines = lastTwoOfLines(indicatorScript(a), m_feed.barsOf(code, a.timeType), code);
        // Remains the previous step's sides while now collects this step's, so the loop reads old
        // values throughout. A missing or NaN line is stored as 0, the same as lying exactly on
        // the value.
        QList<int>& sides = m_lastSides[a.warnId];
        QList<int> now;
        for (int i = 0; i < a.cmps.size(); ++i) {
            const Cmp& c = a.cmps[i];
            const double last = i < lines.size() ? lines[i][1] : std::nan("");
            const double prev = i < lines.size() ? lines[i][0] : std::nan("");
            const double value = double(c.value) / 1e6;
            auto sideOf = [value](double x) { return x > value ? 1 : (x < value ? -1 : 0); };
            const int side = std::isfinite(last) ? sideOf(last) : 0;
            now << side;
            if (c.type == 0 || !std::isfinite(last) || !std::isfinite(prev))
                continue;
            // Crossing between two bars: the previous bar on the other side, or the live value
            // moving over it since the last step.
            const int before = i < sides.size() && sides[i] != 0 ? sides[i] : sideOf(prev);
            const bool crossed = (c.type == 1 && before <= 0 && side > 0) || (c.type == 3 && before >= 0 && side < 0)
                                 || (c.type == 2 && before != 0 && side != before);
            if (!crossed)
                continue;
            a.state = 1;
            ++indexPushes;
            const qint64 trigger = qint64(std::llround(last * 1e6));
            pushToUser(a.userId, alertPacket(15, [&](ByteBuffer& w) {
                           w.writeBytes(indexRecord(a)).writeInt32(i).writeUint64(quint64(c.value)).writeUint64(quint64(trigger));
                       }));
            // Leaves now incomplete, which does no harm: the alert is fired, and the set that
            // re-arms it drops the stored sides.
            break;
        }
        sides = now;
    }
}

// Skips the crossing test and sends the given numbers as they are. An alert that has already fired
// is pushed again; an unknown id gives false and no packet.
bool AlertService::pushIndexTrigger(quint32 warnId, qint32 line, qint64 userVal, qint64 triggerVal)
{
    for (IndexAlert& a : m_index) {
        if (a.warnId != warnId)
            continue;
        a.state = 1;
        ++indexPushes;
        pushToUser(a.userId, alertPacket(15, [&](ByteBuffer& w) {
                       w.writeBytes(indexRecord(a)).writeInt32(line).writeUint64(quint64(userVal)).writeUint64(quint64(triggerVal));
                   }));
        return true;
    }
    return false;
}

void AlertService::pushClear(quint32 userId, bool indicator, int result)
{
    // Any other result is sent to the client with the book left untouched, which imitates a clear
    // that did not succeed.
    if (result == 1) {
        if (indicator)
            m_index.removeIf([userId](const IndexAlert& a) { return a.userId == userId; });
        else
            m_price.removeIf([userId](const PriceAlert& a) { return a.userId == userId; });
        rebuildOpen();
    }
    pushToUser(userId, alertPacket(indicator ? 14 : 4, [result](ByteBuffer& w) { w.writeInt16(result); }));
}

ordered_json AlertService::bookJson() const
{
    // Started as an explicit array so that an empty book reads as [] and not as null; cmps and
    // settings below do the same.
    ordered_json price = ordered_json::array();
    for (const PriceAlert& a : m_price)
        price.push_back({{"state", a.state}, {"userId", a.userId}, {"warnId", a.warnId}, {"code", a.code.toStdString()},
                         {"warnMore", a.more}, {"warnLess", a.less}});
    ordered_json index = ordered_json::array();
    for (const IndexAlert& a : m_index) {
        ordered_json cmps = ordered_json::array();
        for (const Cmp& c : a.cmps)
            cmps.push_back({{"type", c.type}, {"value", c.value}});
        ordered_json settings = ordered_json::array();
        for (qint32 v : a.settings)
            settings.push_back(v);
        index.push_back({{"state", a.state}, {"userId", a.userId}, {"warnId", a.warnId}, {"code", a.code.toStdString()},
                         {"timeType", a.timeType}, {"indexType", a.indexType}, {"settings", settings}, {"cmps", cmps}});
    }
    return {{"price", price}, {"index", index}};
}

namespace {

// Control bodies take integers and texts as they stand; anything else is the fallback.
qint64 integerOr(const ordered_json& body, const char* key, qint64 fallback)
{
    // The same rule as in seedJson: test the key before looking it up, and count a fractional
    // number as not an integer.
    return body.is_object() && body.contains(key) && body[key].is_number_integer() ? body[key].get<qint64>() : fallback;
}

// A missing or non-string field gives an empty string, so callers cannot tell it from one sent
// empty.
QString textField(const ordered_json& body, const char* key)
{
    return body.is_object() && body.contains(key) && body[key].is_string() ? QString::fromStdString(body[key].get<std::string>())
                                                                          : QString();
}

// {"on": true|false}; anything else is off.
bool switchedOn(const ordered_json& body)
{
    return body.is_object() && body.contains("on") && body["on"].is_boolean() && body["on"].get<bool>();
}

} // namespace

// The book and what the service was asked.

HttpReply AlertService::bookReply() const { return HttpReply::envelope(bookJson()); }

HttpReply AlertService::requestsReply() const
{
    ordered_json list = ordered_json::array();
    for (const Request& r : requests)
        list.push_back({{"sessionUser", r.sessionUser}, {"subOp", r.subOp}, {"userId", r.userId}, {"warnId", r.warnId},
                        {"refused", r.refused}});
    return HttpReply::envelope(list);
}

// {"userId", ...one alert as seedJson reads it}: answers its id.
HttpReply AlertService::seedAlert(const HttpCall& call)
{
    const ordered_json body = call.json();
    // The body serves both as the envelope with userId and as the alert itself. A missing userId
    // becomes 0, which seedJson rejects, leading to the 400 below.
    const quint32 id = seedJson(quint32(integerOr(body, "userId", 0)), body);
    if (id == 0)
        return HttpReply::envelope(nullptr, 400, QStringLiteral("userId and code are required"));
    return HttpReply::envelope({{"warnId", id}});
}

// Pushes and answers to come.

// {"code"}: the symbol's next step passes its nearest untriggered bound.
HttpReply AlertService::crossControl(const HttpCall& call)
{
    // The symbol is not checked against the book; the mark waits in m_cross until a step of that
    // symbol is evaluated.
    crossNext(textField(call.json(), "code"));
    return HttpReply::envelope(nullptr);
}

// {"warnId", "iIndex", "fUserVal", "fTriggerVal"}: push 15 for that indicator alert.
HttpReply AlertService::triggerControl(const HttpCall& call)
{
    const ordered_json body = call.json();
    // A missing warnId becomes 0, which no stored alert carries, so it ends in the 404 below.
    const bool ok = pushIndexTrigger(quint32(integerOr(body, "warnId", 0)), qint32(integerOr(body, "iIndex", 0)),
                                     integerOr(body, "fUserVal", 0), integerOr(body, "fTriggerVal", 0));
    return ok ? HttpReply::envelope(nullptr) : HttpReply::envelope(nullptr, 404, QStringLiteral("no such alert"));
}

// {"result"}: what the next set answers.
HttpReply AlertService::nextSetResultControl(const HttpCall& call)
{
    // Without an integer result the next set answers 0 and stores nothing.
    setNextSetResult(int(integerOr(call.json(), "result", 0)));
    return HttpReply::envelope(nullptr);
}

// {"userId", "kind": "price"|"index", "result"?}: push 4 or 14.
HttpReply AlertService::clearControl(const HttpCall& call)
{
    const ordered_json body = call.json();
    // Any kind other than "index", including a missing one, means the price book, and a missing
    // result counts as 1. An empty object therefore clears price alerts of user 0, which touches
    // no one with a real id.
    pushClear(quint32(integerOr(body, "userId", 0)), textField(body, "kind") == QLatin1String("index"), int(integerOr(body, "result", 1)));
    return HttpReply::envelope(nullptr);
}

// The feed's steps.

HttpReply AlertService::driftControl(const HttpCall& call)
{
    // Drift starts out off, and a body without "on": true switches it off again.
    setDrift(switchedOn(call.json()));
    return HttpReply::envelope(nullptr);
}

// Whether the feed's steps fire indicator alerts.
HttpReply AlertService::indexWatchControl(const HttpCall& call)
{
    // Watching starts out on, so here an empty body changes the default behaviour by switching it
    // off.
    setIndexWatch(switchedOn(call.json()));
    return HttpReply::envelope(nullptr);
}

// The two GET routes just read the book and the request log; the POST routes change state or send
// packets. The handlers capture this, so the table must not call them after the service is gone.
void AlertService::install(RouteTable& routes)
{
    routes.add("GET", QStringLiteral("/__sim/alerts/book"), [this](const HttpCall&) { return bookReply(); });
    routes.add("GET", QStringLiteral("/__sim/alerts/requests"), [this](const HttpCall&) { return requestsReply(); });
    routes.add("POST", QStringLiteral("/__sim/alerts/seed"), [this](const HttpCall& c) { return seedAlert(c); });
    routes.add("POST", QStringLiteral("/__sim/alerts/cross"), [this](const HttpCall& c) { return crossControl(c); });
    routes.add("POST", QStringLiteral("/__sim/alerts/trigger"), [this](const HttpCall& c) { return triggerControl(c); });
    routes.add("POST", QStringLiteral("/__sim/alerts/next-set-result"), [this](const HttpCall& c) { return nextSetResultControl(c); });
    routes.add("POST", QStringLiteral("/__sim/alerts/clear"), [this](const HttpCall& c) { return clearControl(c); });
    routes.add("POST", QStringLiteral("/__sim/alerts/drift"), [this](const HttpCall& c) { return driftControl(c); });
    routes.add("POST", QStringLiteral("/__sim/alerts/index-watch"), [this](const HttpCall& c) { return indexWatchControl(c); });
}

} // namespace sim
