#include "fixture.h"
#include "testenv.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace formulakit;

namespace {

// Hourly bars over three local days and a month's end, numbered from `first` as a window of
// a longer run is.
std::shared_ptr<BarInput> hourlyColumns(qint64 first)
{
    auto in = std::make_shared<BarInput>();
    in->firstNumber = first;
    const qint64 from = QDateTime(QDate(2024, 1, 30), QTime(20, 0), Qt::UTC).toSecsSinceEpoch();
    for (int i = 0; i < 60; ++i) {
        const double c = 100 + (i * 37 % 11) - 5;
        const double o = i % 4 == 0 ? c : c - 0.5 + (i % 3);
        in->append(o, std::max(o, c) + 1, std::min(o, c) - 1, c, 10 * i, from + i * 3600);
    }
    return in;
}

// The rows the same bars make one by one, each reading the local clock on its own.
std::vector<HistoryData> rowsOneByOne(const BarInput& in)
{
    std::vector<HistoryData> rows;
    for (size_t i = 0; i < in.size(); ++i)
        rows.emplace_back(in.close[i], in.high[i], in.low[i], in.open[i], in.volume[i], in.time[i],
                          in.firstNumber + qint64(i));
    return rows;
}

} // namespace

// A run over the columns gives what a run over rows gives, and makes rows only for a script
// that reads what the columns lack.
TEST(BarInput, ARunOverColumnsGivesWhatRowsGiveAndMakesRowsOnlyWhenRead)
{
    testkit::ScopedTimeZone pinned("Asia/Shanghai");
    struct Row {
        const char* script;
        bool makesRows;
    };
    const Row rows[] = {
        {"X:C+O*2-H+L;Y:MA(CLOSE,5);", false},
        {"V:VOL;A:AMOUNT;P:OPI;S:SETTLE;", false},
        {"U:ISUP;D:ISDOWN;E:ISEQUAL;", false},
        {"N:BARPOS;M:CURRBARSCOUNT;L:ISLASTBAR;B:BARSTATUS;T:TOTALBARSCOUNT;", false},
        {"D:DATE;T:TIME;T2:TIME2;", true},
        {"Y:YEAR;M:MONTH;D:DAY;W:WEEKDAY;", true},
        {"H:HOUR;M:MINUTE;DT:DATETIME;", true},
        {"S:SEASONOFYEAR;W:WEEKOFYEAR;", true},
        {"P:PERIODBARPOS;D:DAYBARPOS;", true},
        {"Z:ZIG(3,5);S:SAR(4,2,20);", true},
        {"DRAWOVERLAYKLINE(O,H,L,C);", true},
        {"X:IF(DATE>1240131,C,O);", true},
    };
    for (const Row& r : rows) {
        const QString script = QString::fromLatin1(r.script);
        const std::shared_ptr<BarInput> columns = hourlyColumns(41);
        const test::RunResult fromRows = test::run(
            script, FormulaOption::fromHistoryData(rowsOneByOne(*columns), 2, 60, QStringLiteral("600000.SH"), {}));
        const test::RunResult fromColumns =
            test::run(script, FormulaOption::fromBarInput(columns, 2, 60, QStringLiteral("600000.SH"), {}));
        ASSERT_TRUE(fromRows.ok) << r.script << ": " << fromRows.error.toStdString();
        ASSERT_TRUE(fromColumns.ok) << r.script << ": " << fromColumns.error.toStdString();
        EXPECT_EQ(fromColumns.outputs.dump(), fromRows.outputs.dump()) << r.script;
        EXPECT_EQ(columns->hasRows(), r.makesRows) << r.script;
    }
}

// Runs share one set of columns; the rows are made once, and a bar appended by the columns'
// one holder is in the rows read after it.
TEST(BarInput, RowsAreMadeOnceAndFollowAnAppendedBar)
{
    testkit::ScopedTimeZone pinned("Europe/Berlin");
    const std::shared_ptr<BarInput> columns = hourlyColumns(1);
    const std::vector<HistoryData>& first = columns->rows();
    EXPECT_EQ(&columns->rows(), &first);
    EXPECT_EQ(first.size(), 60u);
    EXPECT_EQ(first.back().iTimeShareIndex, 60);

    const qint64 t = columns->time.back() + 3600;
    columns->append(1, 2, 0.5, 1.5, 7, t);
    const std::vector<HistoryData>& grown = columns->rows();
    ASSERT_EQ(grown.size(), 61u);
    const HistoryData alone(1.5, 2, 0.5, 1, 7, t, 61);
    EXPECT_EQ(grown.back().Date, alone.Date);
    EXPECT_EQ(grown.back().iHourMinuteTime, alone.iHourMinuteTime);
    EXPECT_EQ(grown.back().iTimeShareIndex, 61);

    // A copy holds the columns alone.
    const BarInput copy = *columns;
    EXPECT_FALSE(copy.hasRows());
    EXPECT_TRUE(copy == *columns);
}
