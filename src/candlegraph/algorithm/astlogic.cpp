/*
 * Runs one supertrend computation over a main and an LP series and hands back marked candles,
 * order blocks and the newest bullet. handleIsolate drives it: bars are rebuilt from JSON, both
 * series get ATR, volatility clusters and bands, then order blocks, gap marks and the LP
 * carry-over go onto the main bars. The steps pass data through the candles' records and the
 * members main, dataLp, period and trainingDataPeriod, so order matters: merge reads directions
 * from computeMain and gap marks from computeFvg. A direction of -1 is an uptrend on the lower
 * band, 1 a downtrend on the upper.
 */
#include "candlegraph/algorithm/astlogic.h"

#include "candlegraph/algorithm/structurekit.h"

#include <cmath>
#include <stdexcept>

namespace candlegraph {

AstLogic::AstLogic(AstConfigMo config, std::vector<ordered_json> mainSeries)
    : m_config(std::move(config)), m_mainJson(std::move(mainSeries))
{
}

// The result must stay above 1: computeMain starts at this index minus 1, and pine_supertrend
// reads the bar before that. Period 16 sits with 13 and 14 here but falls to the default in
// mergeOffset, so the tables cannot share one grouping.
qint64 AstLogic::trainingPeriodOf(qint64 p)
{
    switch (p) {
    case 13: case 14: case 16: return 80;
    case 18: case 19: return 60;
    case 20: case 21: return 25;
    default: return 100;
    }
}

qint64 AstLogic::mergeOffset(qint64 atrLen, qint64 p)
{
    if (p == 13 || p == 14)
        return atrLen + 5;
    if (p >= 18 && p <= 21)
        return atrLen + 2;
    return atrLen + 20;
}

// Counts the bars before the tested one; computeThreshold averages one more, 51 bars for period
// 20.
qint64 AstLogic::thresholdWindowOf(qint64 p)
{
    if (p == 13 || p == 14 || p == 16)
        return 200;
    if (p >= 18 && p <= 21)
        return 50;
    return 700;
}

AstLogic::Result AstLogic::handleIsolate(Message message)
{
    main.clear();
    main.reserve(m_mainJson.size());
    for (const ordered_json& j : m_mainJson) {
        QString error;
        std::optional<CandleMo> c = CandleMo::fromJson(j, &error);
        if (!c)
            throw std::invalid_argument("supertrend bar: " + error.toStdString());
        // Prices are read again straight from the JSON, so a missing key or a value that is not a
        // number throws and ends the run.
        c->high = j.at("high").get<double>();
        c->open = j.at("open").get<double>();
        c->low = j.at("low").get<double>();
        c->close = j.at("close").get<double>();
        main.push_back(std::make_shared<CandleMo>(std::move(*c)));
    }
    dataLp = std::move(message.dataLp);
    period = message.period;
    // The forming bars take no part.
    if (!main.empty())
        main.pop_back();
    if (!dataLp.empty())
        dataLp.pop_back();

    // Each series writes its own slot. The LP results stay on the LP candles until merge copies
    // them onto main bars.
    computeMain(main, &CandleRecords::ast);
    if (!dataLp.empty())
        computeMain(dataLp, &CandleRecords::astLp);
    Result out;
    out.astObData = computeOb();
    computeFvg();
    out.seq = message.seq;
    out.candles = merge(out.newestBullet);
    return out;
}

double AstLogic::volatilityOf(const CandleList& s, qint64 i, Slot slot)
{
    return s.at(size_t(i))->record(slot).volatility;
}

void AstLogic::computeMain(const CandleList& s, Slot slot)
{
    trainingDataPeriod = trainingPeriodOf(period);
    const qint64 n = qint64(s.size());
    const qint64 atrLen = m_config.atrLen;
    if (n < atrLen || n < trainingDataPeriod)
        return;
    // ATR is stored for the whole series before the loop, because each cluster looks back over
    // trainingDataPeriod bars.
    for (const auto& [i, v] : calculateATR(BarColumns::of(s), atrLen))
        s[size_t(i)]->editRecord(slot).volatility = v;
    // Starts at the first bar with a full window, index 24 for a training period of 25, and goes
    // in order because each band builds on the bar before.
    for (qint64 i = trainingDataPeriod - 1; i < n; ++i) {
        AstMo& cur = s[size_t(i)]->editRecord(slot);
        const auto [cluster, centroid] = calculate_cluster(s, i, slot);
        cur.cluster = cluster;
        cur.candleIndex = i;
        pine_supertrend(s, centroid, i, slot);
        if (i < 1)
            continue;
        const AstMo& prev = s[size_t(i - 1)]->record(slot);
        // Only a turn between neighbours is marked: -1 then 1 gives type 1, 1 then -1 gives type
        // 0. On main bars merge may write over it.
        if (prev.direction && cur.direction) {
            if (*prev.direction < 0 && *cur.direction >= 0) {
                cur.text = QStringLiteral("▼");
                cur.type = 1;
            } else if (*prev.direction > 0 && *cur.direction <= 0) {
                cur.text = QStringLiteral("▲");
                cur.type = 0;
            }
        }
    }
}

// The window is clipped at bar 0; a window of 100 at bar 150 covers bars 51 to 150. A NaN at
// another bar loses its comparison and is passed over.
double AstLogic::highestAtr(const CandleList& s, qint64 i, qint64 window, Slot slot) const
{
    double v = volatilityOf(s, i, slot);
    for (qint64 j = std::max<qint64>(i - window + 1, 0); j <= i; ++j) {
        const double x = volatilityOf(s, j, slot);
        if (x > v)
            v = x;
    }
    return v;
}

double AstLogic::lowestAtr(const CandleList& s, qint64 i, qint64 window, Slot slot) const
{
    double v = volatilityOf(s, i, slot);
    for (qint64 j = std::max<qint64>(i - window + 1, 0); j <= i; ++j) {
        const double x = volatilityOf(s, j, slot);
        if (x < v)
            v = x;
    }
    return v;
}

// Groups the last trainingDataPeriod volatilities around three means (k-means), then returns the
// group whose mean is nearest to bar i's own volatility, with that mean. Group 0 starts high, 1 in
// the middle, 2 low. Needs i at trainingDataPeriod - 1 or later, or the window would reach below
// bar 0.
std::pair<qint64, std::optional<double>> AstLogic::calculate_cluster(const CandleList& s, qint64 i, Slot slot) const
{
    const qint64 t = trainingDataPeriod;
    const double hi = highestAtr(s, i, t, slot);
    const double lo = lowestAtr(s, i, t, slot);
    const double range = hi - lo;
    // Newest mean and the one before it, with how many means each list holds (up to 2).
    struct Means {
        double newest;
        double before = 0;
        int count = 1;
        void push(double m)
        {
            before = newest;
            newest = m;
            count = std::min(count + 1, 2);
        }
        // The count keeps a starting mean from being compared with the initial 0 in before. Once
        // all three means repeat exactly, another pass would change nothing.
        [[nodiscard]] bool settled() const { return count >= 2 && newest == before; }
    };
    // With lo 1 and hi 5 the means start at 4, 3 and 2.
    Means a{lo + range * 0.75}, b{lo + range * 0.5}, c{lo + range * 0.25};
    const double v = volatilityOf(s, i, slot);
    // The first bar with a full window, and a bar without a positive volatility, keep the starting
    // means.
    if (v > 0 && i > t - 1) {
        std::vector<double> h, m, l;
        for (int r = 0; r < kMaxIterations; ++r) {
            if (a.settled() && b.settled() && c.settled())
                break;
            h.clear();
            m.clear();
            l.clear();
            for (qint64 k = t - 1; k >= 0; --k) {
                const double x = volatilityOf(s, i - k, slot);
                const double da = abs(x - a.newest), db = abs(x - b.newest), dc = abs(x - c.newest);
                // A value tied between its nearest means joins no group. If all volatilities are
                // equal, the three means start equal, every value ties, and the result is group 0
                // with centroid 0.
                if (da < db && da < dc)
                    h.push_back(x);
                else if (db < da && db < dc)
                    m.push_back(x);
                else if (dc < da && dc < db)
                    l.push_back(x);
            }
            // Members were met oldest first; the mean sums them newest first.
            const auto mean = [](const std::vector<double>& xs) {
                if (xs.empty())
                    return 0.0;
                double sum = 0;
                for (auto it = xs.rbegin(); it != xs.rend(); ++it)
                    sum += *it;
                return sum / double(xs.size());
            };
            a.push(mean(h));
            b.push(mean(m));
            c.push(mean(l));
        }
    }
    const double centroids[3] = {a.newest, b.newest, c.newest};
    const double d[3] = {abs(v - centroids[0]), abs(v - centroids[1]), abs(v - centroids[2])};
    // Equal distances go to the lower group number. NaN distances match nothing, so the loop falls
    // through to -1 without a centroid.
    double smallest = d[0] < d[1] ? d[0] : d[1];
    smallest = smallest < d[2] ? smallest : d[2];
    for (qint64 k = 0; k < 3; ++k)
        if (d[k] == smallest)
            return {k, centroids[k]};
    return {-1, std::nullopt};
}

// Derives bar i's bands, direction and line from the bar before, so i must be at least 1 and bars
// must come in order. With high 12, low 8 and centroid 1 the bands start at 13 and 7; after a
// lower band of 7.5 and a close of 8, the lower band stays at 7.5.
void AstLogic::pine_supertrend(const CandleList& s, std::optional<double> centroid, qint64 i, Slot slot) const
{
    CandleMo& bar = *s.at(size_t(i));
    const CandleMo& prevBar = *s.at(size_t(i - 1));
    AstMo& cur = bar.editRecord(slot);
    const AstMo& prev = prevBar.record(slot);
    cur.assignedCentroid = centroid;
    const double mid = (bar.high + bar.low) / 2;
    std::optional<double> upper, lower;
    if (centroid) {
        upper = mid + kBandFactor * *centroid;
        lower = mid - kBandFactor * *centroid;
    }
    const double pl = prev.lowerBand.value_or(0);
    const double pu = prev.upperBand.value_or(0);
    // A band may only tighten, the lower rising and the upper falling, until the previous close
    // has gone through it.
    if (!(lower && *lower > pl) && !(prevBar.close < pl))
        lower = pl;
    if (!(upper && *upper < pu) && !(prevBar.close > pu))
        upper = pu;
    cur.lowerBand = lower;
    cur.upperBand = upper;
    qint64 direction;
    // The line is a copy of one band, so exact equality tells whether the previous bar sat on the
    // upper one. A previous centroid of 0 gives 1 whatever the close.
    if (prev.assignedCentroid && *prev.assignedCentroid == 0)
        direction = 1;
    else if (prev.superTrend && *prev.superTrend == pu)
        direction = upper && bar.close > *upper ? -1 : 1;
    else
        direction = lower && bar.close < *lower ? 1 : -1;
    cur.direction = direction;
    cur.superTrend = direction == -1 ? lower : upper;
    cur.close = bar.close;
}

// Builds order blocks where closes break swing levels and returns the origin candles of the newest
// ones by time. With 200 bars or fewer it returns an empty map and writes nothing.
CandleMap AstLogic::computeOb()
{
    CandleMap out;
    const qint64 n = qint64(main.size());
    if (n <= kMinObBars)
        return out;
    const BarColumns b = BarColumns::of(main);
    for (const auto& [i, v] : calculateATR(b, kObLength))
        main[size_t(i)]->editRecord(&CandleRecords::smc).atr = v;
    structure::SwingArms arms;
    structure::ObLists lists;
    CandleMap& origins = m_obCandles[kObLength];
    const auto atrOf = [this](qint64 k) { return main.at(size_t(k))->smc().atr; };
    const auto build = [&](qint64 i, bool bearish, qint64 loc) {
        const auto pick = structure::pickBlock(b, i, bearish, loc, atrOf);
        const CandlePtr& o = main.at(size_t(pick.origin));
        lists.pushFront(pick.top, pick.bottom, o->time, bearish ? -1 : 1);
        // If two breaks pick the same origin, its record keeps the block built last.
        SmcMo& block = o->editRecord(&CandleRecords::smc);
        block.swingObTop = pick.top;
        block.swingObBottom = pick.bottom;
        block.swingObType = bearish ? -1 : 1;
        block.bullColor = kBullColor;
        block.bearColor = kBearColor;
        origins[o->time] = o;
    };
    for (qint64 i = kObLength; i < n; ++i) {
        SmcMo& cur = main[size_t(i)]->editRecord(&CandleRecords::smc);
        const SmcMo& prev = main[size_t(i - 1)]->smc();
        structure::carrySwing(b, i, kObLength, prev, cur, arms);
        const double close = b.close[size_t(i)], prevClose = b.close[size_t(i - 1)];
        // A break is a crossing: the bar before must have closed at or below its own level.
        // Clearing the arm stops further blocks from this side while it stays false.
        if (close > cur.topPrice && prevClose <= prev.topPrice && arms.top) {
            build(i, false, cur.topIndex);
            arms.top = false;
        }
        if (close < cur.btmPrice && prevClose >= prev.btmPrice && arms.btm) {
            build(i, true, cur.btmIndex);
            arms.btm = false;
        }
        // Runs after the builds, so a block just added meets this bar's close too.
        lists.removeBroken(close);
    }
    for (qint64 t : structure::newestOrigins(lists, kMaxBlocks)) {
        const auto it = origins.find(t);
        out.emplace(t, it != origins.end() ? it->second : std::make_shared<CandleMo>());
    }
    return out;
}

// Twice the mean candle body, in percent of the open, over bar i and the window before it: bodies
// averaging 0.5 give 1. Returns -1 when the window does not fit or the sum is not above 0.
double AstLogic::computeThreshold(qint64 i) const
{
    const qint64 a = thresholdWindowOf(period);
    if (i < a)
        return -1;
    double sum = 0;
    for (qint64 j = i - a; j <= i; ++j) {
        if (j < 0 || j >= qint64(main.size()))
            continue;
        const CandleMo& c = *main[size_t(j)];
        sum += std::abs((c.close - c.open) / c.open * 100);
    }
    return sum > 0 ? sum / double(a + 1) * 2 : -1;
}

void AstLogic::computeFvg()
{
    const qint64 n = qint64(main.size());
    // The larger of two values, NaN when either is.
    const auto larger = [](double x, double y) { return std::isnan(x) || std::isnan(y) ? NAN : std::max(x, y); };
    for (qint64 i = 2; i < n; ++i) {
        const double t = computeThreshold(i);
        if (!(t > -1))
            continue;
        CandleMo& c = *main[size_t(i)];
        const CandleMo& back2 = *main[size_t(i - 2)];
        const double range = c.high - c.low;
        if (range == 0)
            continue;
        const double move = (c.close - c.open) / c.open * 100;
        // The body must fill over 0.7 of the range and beat the threshold. Open 100, close 102,
        // low 99.9 and high 102.2 give 2 / 2.3 = 0.87 and a move of 2, which passes a threshold of
        // 1.
        if (c.close > c.open && (c.close - c.open) / range > 0.7 && move > t)
            c.editRecord(&CandleRecords::ast).bullFvg = larger(c.low, back2.high);
        else if (c.close < c.open && (c.open - c.close) / range > 0.7 && -move > t)
            c.editRecord(&CandleRecords::ast).bearFvg = larger(c.high, back2.low);
    }
}

// Finds the bar whose span holds t; the last bar has no known end and matches only its exact time.
// With bars at 100, 200 and 300, 250 gives 1, 300 gives 2 and 310 gives -1.
qint64 AstLogic::findFirstIndex(qint64 t) const
{
    const qint64 n = qint64(main.size());
    for (qint64 i = 0; i < n; ++i) {
        const qint64 start = main[size_t(i)]->time;
        if (i < n - 1) {
            if (start <= t && t < main[size_t(i + 1)]->time)
                return i;
        } else if (t == start) {
            return i;
        }
    }
    return -1;
}

std::map<qint64, CandlePtr> AstLogic::merge(std::shared_ptr<AstMo>& newestBullet)
{
    const qint64 n = qint64(main.size());
    // Each carried LP bar would be written into every main bar from its own on; the last
    // one written wins, so each main bar takes the latest carried bar mapped at or before it.
    const qint64 offset = mergeOffset(m_config.atrLen, period);
    struct Carried {
        qint64 order = -1;
        std::shared_ptr<const AstMo> record;
    };
    std::vector<Carried> carriedAt(static_cast<size_t>(n));
    qint64 counter = 0;
    qint64 order = 0;
    for (const CandlePtr& lpBar : dataLp) {
        const AstMo& lp = lpBar->astLp();
        if (!lp.superTrend)
            continue;
        // Only LP bars with a superTrend count towards the offset. With atrLen 10 and period 20 it
        // is 12, so the 13th is the first that can be carried.
        if (++counter <= offset)
            continue;
        const qint64 k = findFirstIndex(lpBar->time);
        if (k < 0)
            continue;
        // When several LP bars fall within one main bar, the later replaces the earlier.
        carriedAt[size_t(k)] = {order++, std::make_shared<const AstMo>(AstMo::fromJson(lp.toJson()))};
    }
    Carried carried;
    for (qint64 j = 0; j < n; ++j) {
        if (carriedAt[size_t(j)].order > carried.order)
            carried = carriedAt[size_t(j)];
        // Each main bar gets its own copy, so an edit to one leaves the others alone. Bars ahead
        // of the first carried one keep the record they had.
        if (carried.record)
            main[size_t(j)]->setRecord(&CandleRecords::astLp, std::make_shared<AstMo>(*carried.record));
    }

    std::map<qint64, CandlePtr> out;
    newestBullet.reset();
    for (qint64 j = 0; j < n; ++j) {
        const CandlePtr& bar = main[size_t(j)];
        AstMo& a = bar->editRecord(&CandleRecords::ast);
        const AstMo& b = bar->astLp();
        a.candleTime = bar->time;
        a.candleIndex = j;
        out[bar->time] = bar;
        const bool both = a.superTrend && b.superTrend && a.direction && b.direction;
        // A bullet needs both trends to agree and a gap mark on the same side. Bars run oldest
        // first, so newestBullet ends on the latest match.
        if (both && *a.direction == 1 && *b.direction == 1 && a.bearFvg != CandleMo::invalid) {
            a.text = QStringLiteral("▼");
            a.type = 1;
            newestBullet = bar->sharedRecord(&CandleRecords::ast);
        } else if (both && *a.direction == -1 && *b.direction == -1 && a.bullFvg != CandleMo::invalid) {
            a.text = QStringLiteral("▲");
            a.type = 0;
            newestBullet = bar->sharedRecord(&CandleRecords::ast);
        }
    }
    return out;
}

} // namespace candlegraph
