// The grouping into larger periods works each bar's segment out once per run and reads the
// local clock from an offset per hour. It must give exactly what the plain rules give when
// every comparison works both bars out from scratch: the reference below is those rules,
// written out on their own.
#include "app/market/onklinelpsimplecallback.h"
#include "app/market/onklinesimplecallback.h"
#include "candlegraph/util/klinetimeutil.h"
#include "candlegraph/util/marketsymbolutil.h"
#include "candlegraph/util/tradetimeutil.h"
#include "klinefixture.h"

#include <QRandomGenerator>

using namespace app;

namespace {

// The plain rules: every call converts local time and looks the day's open up again.
class ReferenceRules {
public:
    ReferenceRules(QString fullCode, int listenerPeriod, bool largePeriod)
        : m_code(std::move(fullCode)), m_large(largePeriod)
    {
        m_kline.init(klinesegment::periodSeconds(listenerPeriod) / 60);
    }

    qint64 segment(qint64 ms, int period) const
    {
        const qsizetype dot = m_code.indexOf(QLatin1Char('.'));
        const QString exchange = dot < 0 ? QString() : m_code.mid(dot + 1);
        const int minutes = klinesegment::periodSeconds(period) / 60;
        if (candlegraph::MarketSymbolUtil::isDomesticFuturesExchange(exchange)
            || candlegraph::MarketSymbolUtil::isAShare(exchange)) {
            const qint64 second = (ms - 1) >= 0 ? (ms - 1) / 1000 : -((-(ms - 1) + 999) / 1000);
            const QString symbol = m_code.left(dot + 1) + exchange.toUpper();
            const qint64 close = m_kline.getKlineTime(second, symbol, minutes).barCloseTime;
            if (close > 0)
                return close;
        } else {
            const candlegraph::TradeTimeUtil& trade = candlegraph::TradeTimeUtil::instance();
            if (trade.preFirstOpenTime(m_code, ms / 1000) != 0) {
                const qint64 start = trade.getKlineTime(m_code, ms / 1000, minutes);
                if (start > 0)
                    return start;
            }
        }
        return klinesegment::calendarSegmentTime(ms, period);
    }

    bool same(int period, qint64 a, qint64 b) const
    {
        bool local = false;
        if (m_large) {
            const QDateTime ta = QDateTime::fromSecsSinceEpoch(a), tb = QDateTime::fromSecsSinceEpoch(b);
            const bool sameDay = ta.date() == tb.date();
            switch (period) {
            case 2:
                local = sameDay && ta.time().hour() == tb.time().hour()
                        && ta.time().minute() / 5 == tb.time().minute() / 5;
                break;
            case 3:
                local = sameDay && ta.time().hour() == tb.time().hour()
                        && (ta.time().minute() < 30) == (tb.time().minute() < 30);
                break;
            case 5: local = sameDay; break;
            default: break;
            }
        }
        return local || segment(a * 1000, period) == segment(b * 1000, period);
    }

    KLineMo merge(const QList<KLineMo>& g, int period) const
    {
        KLineMo m;
        m.open = g.back().open;
        m.close = g.front().close;
        m.high = g.front().high;
        m.low = g.front().low;
        qint64 update = 0;
        for (const KLineMo& b : g) {
            m.high = std::max(m.high, b.high);
            m.low = std::min(m.low, b.low);
            m.volume = klinesegment::addVolume(m.volume, b.volume);
            update = std::max(update, b.updateTime);
        }
        m.time = segment(g.back().time * 1000, period);
        m.updateTime = update;
        return m;
    }

    QList<KLineMo> group(const QList<KLineMo>& bars, int period, QList<QList<KLineMo>>& offered) const
    {
        return klinesegment::group(
            bars, [&](const KLineMo& a, const KLineMo& b) { return same(period, a.time, b.time); },
            [&](const QList<KLineMo>& g) { return merge(g, period); },
            [&](const QList<KLineMo>& g) { offered << g; }, true);
    }

private:
    QString m_code;
    bool m_large;
    candlegraph::KlineTimeUtil m_kline;
};

// Minute bars, newest first, from `fromUtc` over `days`: mostly every minute, with skipped
// minutes, whole missing hours and a missing day, from a fixed seed.
QList<KLineMo> minuteBars(qint64 fromUtc, int days, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<KLineMo> oldestFirst;
    const qint64 end = fromUtc + qint64(days) * 86400;
    for (qint64 t = fromUtc; t < end; t += 60) {
        const quint32 roll = random.bounded(1000u);
        if (roll < 3) {
            t += 3600 * qint64(1 + random.bounded(5u)); // a gap of hours
            continue;
        }
        if (roll == 3) {
            t += 86400; // a missing day
            continue;
        }
        if (roll < 120)
            continue; // a skipped minute
        const double open = 100 + random.bounded(50.0);
        oldestFirst << klinetest::bar(t, open, open + random.bounded(2.0) - 1, qint64(random.bounded(1000u)));
    }
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    return oldestFirst;
}

bool sameBars(const QList<KLineMo>& a, const QList<KLineMo>& b, QString& why)
{
    if (a.size() != b.size()) {
        why = QStringLiteral("%1 bars against %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        const KLineMo &x = a[i], &y = b[i];
        if (x.time != y.time || x.open != y.open || x.close != y.close || x.high != y.high || x.low != y.low
            || x.volume != y.volume || x.updateTime != y.updateTime) {
            why = QStringLiteral("bar %1: time %2 against %3").arg(i).arg(x.time).arg(y.time);
            return false;
        }
    }
    return true;
}

struct EqualityRow {
    const char* name;
    const char* zone;
    const char* symbol;
    qint64 fromUtc;
    int days;
    // Bars left out from here for two hours: in an hour of wall times read twice the plain
    // rule's answer depends on the C library's previous conversion, so nothing can match it
    // bar for bar there.
    qint64 skipFrom = 0;
};

// Windows over a spring change (New York, 2025-03-09), an autumn one of half an hour
// (Lord Howe, 2025-04-06), a spring one (Sydney and Lord Howe, 2025-10-05), and a month and
// a week boundary.
constexpr qint64 kMarch7 = 1741305600;   // 2025-03-07 00:00 UTC, a Friday
constexpr qint64 kApril4 = 1743724800;   // 2025-04-04 00:00 UTC
constexpr qint64 kSept29 = 1759104000;   // 2025-09-29 00:00 UTC, a Monday
constexpr qint64 kNov20 = 1763596800;    // 2025-11-20 00:00 UTC: 18 days into winter
constexpr qint64 kOct31 = 1761868800;    // 2025-10-31 00:00 UTC: New York's autumn change on 2 November
constexpr qint64 kNov2Change = 1762063200; // 2025-11-02 06:00 UTC

const EqualityRow kRows[] = {
    {"ShanghaiGoldSessions", "Asia/Shanghai", "XAUUSD.GOODS", kMarch7, 5},
    {"ShanghaiDomesticFutures", "Asia/Shanghai", "rb2505.SHF", kMarch7, 5},
    {"ShanghaiAShare", "Asia/Shanghai", "600000.SH", kSept29, 6},
    {"ShanghaiNoTable", "Asia/Shanghai", "X.NOTABLE", kSept29, 6},
    {"ShanghaiAlwaysTrading", "Asia/Shanghai", "EURUSD.FX$", kMarch7, 4},
    {"UtcGold", "UTC", "XAUUSD.GOODS", kSept29, 6},
    {"UtcDomesticFutures", "UTC", "rb2505.SHF", kSept29, 6},
    {"NewYorkSpringGold", "America/New_York", "XAUUSD.GOODS", kMarch7, 5},
    {"NewYorkSpringNoTable", "America/New_York", "X.NOTABLE", kMarch7, 5},
    {"NewYorkSpringAShare", "America/New_York", "600000.SH", kMarch7, 5},
    {"LordHoweAutumnNoTable", "Australia/Lord_Howe", "X.NOTABLE", kApril4, 4},
    // The days around an hour of wall times read twice keep the plain rule's buckets.
    {"NewYorkAutumnNoTable", "America/New_York", "X.NOTABLE", kOct31, 4, kNov2Change - 3600},
    {"NewYorkAutumnGold", "America/New_York", "XAUUSD.GOODS", kOct31, 4, kNov2Change - 3600},
    {"KolkataHalfHourNoTable", "Asia/Kolkata", "X.NOTABLE", kSept29, 3},
    {"LordHoweSpringGold", "Australia/Lord_Howe", "XAUUSD.GOODS", kSept29, 8},
    {"SydneySpringDomesticFutures", "Australia/Sydney", "rb2505.SHF", kSept29, 8},
    // The sessions' own season changes on 9 March; weekends step back over it.
    {"NewYorkSeasonalSessionsOverTheChange", "America/New_York", "XAUUSD.FXCM", kMarch7, 5},
    {"ShanghaiSeasonalSessions", "Asia/Shanghai", "XAUUSD.FXCM", kSept29, 6},
    // No session in winter: the step back reaches the summer's last day, then gives up.
    {"ShanghaiSummerOnlyPastTheStepLimit", "Asia/Shanghai", "X.FFE", kNov20, 3},
};

// 5, 15, 30 and 60 minutes, 4 hours, day, week, month; 10 minutes, 2, 6, 8 and 12 hours
// for the calendar rules.
const int kPeriods[] = {2, 14, 3, 4, 18, 5, 6, 7, 13, 16, 19, 20, 21};

class SegmentEquality : public ::testing::TestWithParam<EqualityRow> {
protected:
    void SetUp() override
    {
        // The process's session tables: a night-session metal, a weekday-only table and a
        // round-the-clock exchange; cleared again afterwards.
        candlegraph::TradeTimeUtil& trade = candlegraph::TradeTimeUtil::instance();
        trade.parseTime(QStringLiteral("06:00-05:00"), QStringLiteral("GOODS"));
        trade.parseTime(QStringLiteral("09:30-11:30|13:00-15:00"), QStringLiteral("SH"));
        trade.parseTime(QStringLiteral("21:00-23:00|09:00-10:15|10:30-11:30|13:30-15:00"), QStringLiteral("SHF.rb"));
        // Seasonal sessions over midnight, and summer-only ones, under the shipped summer-time
        // rules (the tables above stay: the shipped sessions are read only into empty ones).
        trade.parseTime(QStringLiteral("DST:06:00-DST:05:00|X:07:00-X:06:00"), QStringLiteral("FXCM"));
        trade.parseTime(QStringLiteral("DST:06:00-DST:05:00"), QStringLiteral("FFE"));
        trade.init();
        ASSERT_TRUE(trade.dstConf().contains(QStringLiteral("FXCM")));
    }
    void TearDown() override { candlegraph::TradeTimeUtil::instance().resetForTests(); }

    testkit::ScopedTestDirs m_dirs;
};

} // namespace

TEST_P(SegmentEquality, GroupingMatchesThePlainRules)
{
    const EqualityRow& row = GetParam();
    testkit::ScopedTimeZone tz(row.zone);
    const QString code = QString::fromLatin1(row.symbol);
    QList<KLineMo> bars = minuteBars(row.fromUtc, row.days, qHash(QByteArray(row.name)));
    if (row.skipFrom)
        bars.removeIf([&](const KLineMo& b) { return b.time >= row.skipFrom && b.time < row.skipFrom + 7200; });
    ASSERT_GT(bars.size(), 1000);
    auto no = [](const QString&, int, qint64, const QList<KLineMo>&) { return true; };
    const OnKLineSimpleCallback plain(
        code, [] { return true; }, [](const QString&, int, const KLineMo&) { return true; }, no, no, 1);
    const OnKLineLpSimpleCallback large(code, [] { return true; }, no, 1);
    const ReferenceRules plainRef(code, 1, false), largeRef(code, 1, true);
    for (const int period : kPeriods) {
        for (const bool isLarge : {false, true}) {
            const OnKLineSimpleCallback& listener = isLarge ? large : plain;
            const ReferenceRules& ref = isLarge ? largeRef : plainRef;
            QList<QList<KLineMo>> offered, offeredRef;
            const QList<KLineMo> got =
                listener.groupSegments(bars, period, [&](const QList<KLineMo>& g) { offered << g; }, true);
            const QList<KLineMo> want = ref.group(bars, period, offeredRef);
            QString why;
            EXPECT_TRUE(sameBars(got, want, why)) << "period " << period << (isLarge ? " large: " : ": ")
                                                  << why.toStdString();
            ASSERT_EQ(offered.size(), offeredRef.size()) << "period " << period;
            for (qsizetype i = 0; i < offered.size(); ++i)
                ASSERT_EQ(offered[i].size(), offeredRef[i].size()) << "period " << period << " group " << i;
            // Outside a run the rules answer as before, one bar at a time.
            EXPECT_EQ(listener.getSegmentTime(bars[7].time * 1000, period), ref.segment(bars[7].time * 1000, period));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, SegmentEquality, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<EqualityRow>& info) { return std::string(info.param.name); });

TEST(SegmentMemoClock, LocalClockReadsAsTheZoneDoes)
{
    struct Case {
        const char* zone;
        qint64 from;
        qint64 to;
    };
    // Either side of the changes above, by minutes; before 1970 and past the fast range the
    // zone look-up answers itself.
    const Case cases[] = {
        {"America/New_York", 1741503600 - 7200, 1741503600 + 7200},
        {"Australia/Lord_Howe", 1743865200 - 7200, 1743865200 + 7200},
        {"Australia/Lord_Howe", 1759591800 - 7200, 1759591800 + 7200},
        {"Asia/Shanghai", -7200, 7200},
        {"UTC", 32503680000LL - 7200, 32503680000LL + 7200},
    };
    for (const Case& c : cases) {
        testkit::ScopedTimeZone tz(c.zone);
        klinesegment::SegmentMemo memo(2);
        for (qint64 t = c.from; t <= c.to; t += 60) {
            ASSERT_EQ(memo.localSeconds(t), klinesegment::localSeconds(t)) << c.zone << " " << t;
        }
    }
}
