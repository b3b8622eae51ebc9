#include "marketfeed.h"

#include "marketfeedwire.h"
#include "marketsocketservice.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

MarketFeed::Walk& MarketFeed::walkOf(const QString& code)
{
    auto it = m_walks.find(code);
    if (it != m_walks.end())
        return it->second;
    Walk w;
    w.state = (quint64(m_seed) << 32) ^ fnv1a(code) ^ 0x9e3779b97f4a7c15ull;
    if (w.state == 0)
        w.state = 1;
    // The level the symbol trades at now: between 1 and 3000 with a few decimals; the
    // offshore-yuan rate the chart head converts spot gold and silver with stays near its real
    // level, so converted prices read as they would.
    double level = double(1 + next(w.state) % 3000) + double(next(w.state) % 100) / 100;
    if (code == QLatin1String("USDCNH.FXCM"))
        level = 7.1 + double(next(w.state) % 200000) * 1e-6;
    // Symbols a user knows trade near where such a symbol trades (within about 1 %).
    else if (const double known = knownLevel(code); known > 0)
        level = known * (0.995 + double(next(w.state) % 1000) * 1e-5);
    w.seed = walkSeedOf(m_seed, code, 1);
    const qint64 ms = serverNowMs();
    const qint64 minute = ms / 1000 / 60 * 60;
    // Each symbol starts at its own point of the walk's slow swing, so they do not all rise
    // and fall together.
    const int phase = int(fnv1a(code) % 232);
    w.origin = minute - qint64(kWalkHistoryBars + phase) * 60;
    // The walk is multiplicative: walked from 1000 it shows how far it goes by now, so started
    // from level / that it is at level now.
    KLineWalkOptions probe;
    probe.seed = w.seed;
    probe.count = kWalkHistoryBars + phase + 1;
    probe.newestTime = minute;
    probe.start = 1000;
    probe.precision = kWalkPrecision;
    w.start = level * 1000 / std::max(1e-4, klineWalk(probe).front().open);
    Walk& stored = m_walks.emplace(code, std::move(w)).first->second;
    advance(stored, ms);
    return stored;
}

qint64 MarketFeed::priceOf(const QString& code) { return walkOf(code).price; }

int MarketFeed::tradeStateOf(const QString&) { return 0; }

const WalkBar& MarketFeed::minuteAt(Walk& w, qint64 time)
{
    const size_t k = size_t(std::max<qint64>(0, (time - w.origin) / 60));
    if (k >= w.minutes.size()) {
        // The same walk further on: from the same first bar it repeats every bar made before.
        KLineWalkOptions o;
        o.seed = w.seed;
        o.count = int(k) + 1 + kWalkMinutesAhead;
        o.newestTime = w.origin + qint64(o.count - 1) * 60;
        o.start = w.start;
        o.precision = kWalkPrecision;
        w.minutes = klineWalk(o);
        std::reverse(w.minutes.begin(), w.minutes.end());
    }
    return w.minutes[k];
}

double MarketFeed::livePrice(Walk& w, qint64 serverMs)
{
    // Through the minute bar from its open to its close, inside its high and low.
    const qint64 minute = serverMs / 1000 / 60 * 60;
    const WalkBar& b = minuteAt(w, minute);
    const double f = double(serverMs - minute * 1000) / 60000.0;
    const double turn = double((minute - w.origin) / 60) * 1.7;
    double p = b.open + (b.close - b.open) * f
             + (b.high - b.low) * 0.35 * std::sin(std::numbers::pi * f) * std::sin(5 * std::numbers::pi * f + turn);
    p = std::clamp(p, b.low, b.high);
    return std::round(p * 1e4) / 1e4;
}

MarketFeed::Series& MarketFeed::seriesOf(Walk& w, int timeType)
{
    auto it = w.series.find(timeType);
    if (it != w.series.end())
        return it->second;
    Series s;
    s.barSeconds = barSeconds(timeType);
    const qint64 bar = s.barSeconds;
    const qint64 current = serverNowMs() / 1000 / bar * bar;
    s.bars.reserve(size_t(kWalkHistoryBars) + 1);
    if (bar == 60) {
        // The walk's own minutes.
        for (qint64 t = current - qint64(kWalkHistoryBars) * 60; t <= current; t += 60) {
            const WalkBar& b = minuteAt(w, t);
            s.bars.push_back({t, wirePriceOf(b.high), wirePriceOf(b.open), wirePriceOf(b.low), wirePriceOf(b.close), b.volume});
        }
    } else {
        // The live bar is made of the minutes since it began, where the minutes reach back
        // that far; the older bars walk from the same start and end where it opens.
        std::optional<Bar> made;
        const std::vector<Bar>& minutes = seriesOf(w, 1).bars;
        if (!minutes.empty() && minutes.front().time <= current) {
            for (const Bar& m : minutes) {
                if (m.time < current)
                    continue;
                if (!made) {
                    made = m;
                    made->time = current;
                    continue;
                }
                made->high = std::max(made->high, m.high);
                made->low = std::min(made->low, m.low);
                made->close = m.close;
                made->volume += m.volume;
            }
        }
        KLineWalkOptions o;
        o.seed = walkSeedOf(w.seed, QString(), timeType);
        // Long periods reach back to 1990 at most, not thousands of years: their history
        // begins with the walk's first bar.
        constexpr qint64 k1990 = 631152000;
        const qint64 back = (current - k1990) / bar;
        o.count = int(std::clamp<qint64>(back, 2, kWalkHistoryBars)) + 1;
        o.newestTime = current;
        o.periodSeconds = int(bar);
        o.start = w.start;
        o.precision = kWalkPrecision;
        if (back < kWalkHistoryBars)
            s.historyStart = current - qint64(o.count - 1) * bar;
        // Bars longer than a day move as a random walk's longer steps do; the newest is made
        // of a day or two of the minutes and moves as far as they do.
        if (bar > 86400)
            o.stepScale = std::sqrt(double(bar) / 86400.0);
        const std::vector<WalkBar> walked = klineWalk(o);
        const double meet = made ? double(made->open) * 1e-6 : double(w.price) * 1e-6;
        const double scale = meet / std::max(1e-4, made ? walked[1].close : walked.front().close);
        const auto last = made ? walked.rend() - 1 : walked.rend();
        for (auto b = walked.rbegin(); b != last; ++b)
            s.bars.push_back({b->time, wirePriceOf(b->high * scale), wirePriceOf(b->open * scale), wirePriceOf(b->low * scale),
                              wirePriceOf(b->close * scale), b->volume});
        if (made)
            s.bars.push_back(*made);
    }
    Bar& live = s.bars.back();
    if (bar == 60) {
        // The minute so far: its open and where the price is now.
        live.high = live.low = live.open;
    }
    live.close = w.price;
    live.high = std::max(live.high, w.price);
    live.low = std::min(live.low, w.price);
    return w.series.emplace(timeType, std::move(s)).first->second;
}

void MarketFeed::advance(Walk& w, qint64 serverMs)
{
    w.price = wirePriceOf(livePrice(w, serverMs)) + w.shift;
    // Every symbol has its minutes and its day: the quotes read open, high, low and the
    // previous close from the day.
    (void)seriesOf(w, 1);
    (void)seriesOf(w, 5);
    const qint64 now = serverMs / 1000;
    for (auto& [timeType, s] : w.series) {
        const qint64 bar = s.barSeconds;
        const qint64 current = now / bar * bar;
        if (current > s.bars.back().time) {
            // Bars that passed while nobody stepped the walk: made from it all the same.
            for (qint64 t = s.bars.back().time + bar; t < current; t += bar) {
                const qint64 open = s.bars.back().close;
                if (bar == 60) {
                    const WalkBar& b = minuteAt(w, t);
                    const qint64 close = wirePriceOf(b.close);
                    s.bars.push_back({t, std::max({open, close, wirePriceOf(b.high)}), open,
                                      std::min({open, close, wirePriceOf(b.low)}), close, b.volume});
                } else {
                    const qint64 close = wirePriceOf(livePrice(w, (t + bar) * 1000 - 1));
                    s.bars.push_back({t, std::max(open, close), open, std::min(open, close), close, 0});
                }
            }
            const qint64 open = s.bars.back().close;
            s.bars.push_back({current, std::max(open, w.price), open, std::min(open, w.price), w.price, 0});
        } else {
            Bar& live = s.bars.back();
            live.close = w.price;
            live.high = std::max(live.high, w.price);
            live.low = std::min(live.low, w.price);
        }
        s.bars.back().volume += qint64(next(w.state) % 50);
    }
}

MarketFeed::Bar MarketFeed::liveBarOf(Walk& w, int timeType) { return seriesOf(w, timeType).bars.back(); }

MarketFeed::QuoteValues MarketFeed::quoteValues(const QString& code)
{
    Walk& w = walkOf(code);
    const Series& day = seriesOf(w, 5);
    const Bar& today = day.bars.back();
    const qint64 histClose = day.bars.size() > 1 ? day.bars[day.bars.size() - 2].close : today.open;
    const qint64 spread = qMax<qint64>(1, w.price / 10000);
    return {w.price, w.price - spread, w.price + spread, today.volume, today.high, today.open, today.low, histClose, 0};
}

QList<MarketFeed::BarValues> MarketFeed::barsOf(const QString& fullCode, int timeType)
{
    QList<BarValues> out;
    for (const Bar& b : seriesOf(walkOf(fullCode), timeType).bars)
        out << BarValues{b.time, b.high, b.open, b.low, b.close};
    return out;
}

void MarketFeed::stepSeries(const QString& fullCode, int timeType)
{
    Walk& w = walkOf(fullCode);
    (void)seriesOf(w, timeType);
    advance(w, serverNowMs());
}

void MarketFeed::onWalkStep()
{
    if (m_silent)
        return;
    ++walkSteps;
    const qint64 serverMs = serverNowMs();
    const QStringList watched = watchedCodes ? watchedCodes() : QStringList();
    for (const QString& code : watched)
        (void)walkOf(code);
    for (auto& [code, walk] : m_walks) {
        walk.shift = priceShift.value(code, 0);
        advance(walk, serverMs);
    }
    if (onWatchedStep)
        for (const QString& code : watched)
            onWatchedStep(code, quoteValues(code));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (MarketSession* s : m_service.sessions()) {
        if (!s->loggedIn)
            continue;
        QSet<QString> quoted;
        for (const QString& code : std::as_const(s->quoteCodes)) {
            const qint64 last = s->quoteSentAt.value(code, 0);
            if (s->quoteFrequencyMs <= 0 || now - last >= s->quoteFrequencyMs) {
                s->send(quotePacket(code));
                s->quoteSentAt.insert(code, now);
                quoted.insert(code);
                ++quotesSent;
            }
        }
        for (const QString& series : std::as_const(s->klineSeries)) {
            const qsizetype colon = series.lastIndexOf(QLatin1Char(':'));
            const QString code = series.left(colon);
            // Who hears the code's quotes gets its bars with them, so that its last bar and its
            // last quote always show one price.
            if (s->quoteCodes.contains(code) && !quoted.contains(code))
                continue;
            s->send(liveBar(code, series.mid(colon + 1).toInt()));
        }
        for (const QString& code : std::as_const(s->volTickCodes))
            s->send(volTickUpdate(code));
    }
}

} // namespace sim
