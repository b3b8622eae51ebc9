#include "corekit/localoffsets.h"
#include "testenv.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using corekit::LocalOffsets;

namespace {

struct LocalOffsetsCase {
    const char* tz;
    int changesAtLeast; // offset changes in 2024-2025
};
void PrintTo(const LocalOffsetsCase& c, std::ostream* os) { *os << c.tz; }

class LocalOffsetsZone : public ::testing::TestWithParam<LocalOffsetsCase> {};

// Instants around every change of the zone's offset (to the second at the change, every
// 5 minutes for two hours on both sides) and a coarse sweep of both years, in shuffled order
// so no answer leans on the one before it.
std::vector<qint64> offsetInstants(const QTimeZone& zone)
{
    const qint64 from = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 to = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    std::vector<qint64> out;
    for (qint64 t = from; t < to; t += 3 * 3600 + 7 * 60 + 11)
        out.push_back(t);
    const auto changes = zone.transitions(QDateTime::fromSecsSinceEpoch(from, Qt::UTC), QDateTime::fromSecsSinceEpoch(to, Qt::UTC));
    for (const QTimeZone::OffsetData& c : changes) {
        const qint64 at = c.atUtc.toSecsSinceEpoch();
        for (qint64 d : {-1, 0, 1})
            out.push_back(at + d);
        for (qint64 t = at - 2 * 3600; t <= at + 2 * 3600; t += 300)
            out.push_back(t);
    }
    // Before 1970 and past 3000 the zone is asked directly.
    out.push_back(-86400LL * 400 + 12345);
    out.push_back(QDateTime(QDate(3001, 7, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    std::shuffle(out.begin(), out.end(), std::mt19937(7));
    return out;
}

TEST_P(LocalOffsetsZone, EqualsTheLocalConversionAcrossEveryChange)
{
    testkit::ScopedTimeZone pinned(GetParam().tz);
    const QTimeZone zone(GetParam().tz);
    ASSERT_TRUE(zone.isValid());
    const auto changes = zone.transitions(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC),
                                          QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    ASSERT_GE(int(changes.size()), GetParam().changesAtLeast);

    LocalOffsets offsets;
    for (const qint64 t : offsetInstants(zone)) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(t);
        ASSERT_EQ(offsets.offsetAt(t), local.offsetFromUtc()) << "at " << t;
        const LocalOffsets::Clock clock = offsets.clockAt(t);
        ASSERT_EQ(clock.date, local.date()) << "at " << t;
        ASSERT_EQ(clock.dateNumber, local.date().year() * 10000LL + local.date().month() * 100 + local.date().day())
            << "at " << t;
        ASSERT_EQ(clock.secondsOfDay, local.time().msecsSinceStartOfDay() / 1000) << "at " << t;
        ASSERT_EQ(clock.hour() * 100 + clock.minute(), local.time().hour() * 100 + local.time().minute()) << "at " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalOffsetsZone,
                         ::testing::Values(LocalOffsetsCase{"Europe/Berlin", 4}, LocalOffsetsCase{"America/New_York", 4},
                                           // half-hour changes at half past a UTC hour
                                           LocalOffsetsCase{"Australia/Lord_Howe", 4}, LocalOffsetsCase{"Asia/Shanghai", 0},
                                           LocalOffsetsCase{"UTC", 0}));

} // namespace
