/*
 * Checks the value types and helpers that the chart is built on: bars and their optional records,
 * JSON reading and writing, indicator tables, resource paths, text measuring and error reporting.
 * The JSON tests parse a literal text and look at the fields or the reason for refusal, and
 * writing is checked as exact text. Several helpers keep process-wide state, such as dark mode,
 * introduction links, the text layout function, the error sink and the server time. A test that
 * relies on such state sets it first. Where an error is expected, a RecordedErrors object is
 * created before the failing call so that it can collect the report.
 */
#include "chartfixture.h"

#include "candlegraph/core/klineglobal.h"
#include "candlegraph/enum/aidrawenum.h"
#include "candlegraph/enum/chartenums.h"
#include "candlegraph/enum/indicatorenums.h"
#include "candlegraph/model/bomb/bombmo.h"
#include "candlegraph/model/candle/candlemo.h"
#include "candlegraph/util/logutil.h"
#include "candlegraph/util/marketsymbolutil.h"
#include "candlegraph/util/pathutil.h"
#include "candlegraph/util/viewutil.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>

#include <stdexcept>

using namespace candlegraph;
using charttest::RecordedErrors;

namespace {

// Without an indent argument the output is one line with no spaces, and ordered_json keeps
// insertion order, so the expected strings below also fix the order of the keys.
std::string dump(const ordered_json& j) { return j.dump(); }

} // namespace

TEST(CandleMo, NewBarDefaultsAndItsJson)
{
    CandleMo c;
    // The marker for an unset value is a tiny negative number, so a real 0 can be told apart from
    // it. The slots below are compared with it exactly, without a tolerance.
    EXPECT_EQ(CandleMo::invalid, -0.0000101);
    EXPECT_EQ(c.precision, 2);
    EXPECT_EQ(c.emaFast, 0);
    EXPECT_EQ(c.atr, 0);
    // The accessors in this list are called on a bar that has no records yet, so each must still
    // give a readable default instead of failing.
    for (double slot : {c.dif, c.dea, c.macd, c.k, c.d, c.j, c.rsi1, c.rsi2, c.rsi3, c.ma1, c.ma2, c.ma3, c.ma4,
                        c.bollUp, c.bollMb, c.bollDn, c.avgPrice, c.fss, c.pinBar().top, c.pgl().bottom, c.epi().top,
                        c.smc().swingObTop, c.fbr().upSignalPrice, c.ast().bullFvg})
        EXPECT_EQ(slot, CandleMo::invalid);
    EXPECT_FALSE(c.ast().superTrend.has_value());
    EXPECT_EQ(c.ast().type, -1);
    EXPECT_TRUE(c.fullCode.isEmpty() && c.nineUp == 0 && c.nineDown == 0 && c.bombs.empty());

    // A fresh bar holds no records; one written is the bar's own, the empty one stays empty.
    CandleMo other;
    // Two ways to look at a missing record: sharedRecord tells that it is absent by returning
    // null, while smc() reads as a record full of defaults.
    EXPECT_EQ(c.sharedRecord(&CandleRecords::smc), nullptr);
    // The first edit creates the record, so it can be written without setting one beforehand.
    c.editRecord(&CandleRecords::smc).swingObTop = 5;
    c.editRecord(&CandleRecords::ast).type = 1;
    EXPECT_EQ(c.smc().swingObTop, 5);
    EXPECT_EQ(other.smc().swingObTop, CandleMo::invalid);
    EXPECT_EQ(c.astLp().type, -1) << "the second series has a record of its own";
    EXPECT_EQ(other.ast().type, -1);
    // Setting null drops the record and reads fall back to the defaults. The record type is
    // spelled out because nullptr carries none to deduce it from.
    c.setRecord<SmcMo>(&CandleRecords::smc, nullptr);
    EXPECT_EQ(c.smc().swingObTop, CandleMo::invalid);
    other.setRecord(&CandleRecords::ast, c.sharedRecord(&CandleRecords::ast));
    EXPECT_EQ(other.ast().type, 1) << "a shared record is the same object";
    // An edit does not make a private copy of a shared record: writing 0 through c changes what
    // other reads from 1 to 0.
    c.editRecord(&CandleRecords::ast).type = 0;
    EXPECT_EQ(other.ast().type, 0);
    c.setRecord<AstMo>(&CandleRecords::ast, nullptr);
    c.setRecord<AstMo>(&CandleRecords::astLp, nullptr);

    // Prices print as 0.0 and integers as 0, so the number kinds survive a round of writing. An
    // unset avgPrice is written as the marker value, not left out.
    EXPECT_EQ(dump(c.toJson()), R"({"high":0.0,"open":0.0,"low":0.0,"close":0.0,"volume":0,"time":0,)"
                                R"("updateTime":0,"precision":2,"avgPrice":-1.01e-05})");
    c.close = 1.5;
    c.volume = 7;
    c.time = 120;
    // The text form is shorter than the JSON: it leaves out updateTime and avgPrice.
    EXPECT_EQ(c.toString(), QStringLiteral("CandleMo{high: 0.0, open: 0.0, low: 0.0, close: 1.5, volume: 7, "
                                           "time: 120, precision: 2}"));
}

TEST(CandleMo, BarsAreFoundByTimeInANewestFirstList)
{
    // Times newest first, with a repeated 120: the later one in the list wins.
    const CandleList list = charttest::bars({300, 240, 120, 120, 60});
    struct Row {
        const char* name;
        qint64 time;
        int index; // -1: none
    };
    // Only exact times match. 180 lies between the bars at 240 and 120 and must give none, not a
    // neighbour. 120 sits at indexes 2 and 3, and 3 is expected.
    const Row rows[] = {
        {"newest", 300, 0},         {"oldest", 60, 4},         {"inside", 240, 1},
        {"repeated time", 120, 3},  {"newer than all", 360, -1}, {"older than all", 0, -1},
        {"a gap", 180, -1},
    };
    // The pointers are compared, so the very bar held in the list must come back. An equal time
    // alone would not tell the two bars at 120 apart.
    for (const Row& r : rows)
        EXPECT_EQ(candleAtTime(list, r.time), r.index < 0 ? nullptr : list[size_t(r.index)]) << r.name;
    EXPECT_EQ(candleAtTime({}, 60), nullptr);
}

TEST(CandleMo, FromJsonReadsOnlyTheTwoIntegerTimes)
{
    QString why;
    auto c = CandleMo::fromJson(ordered_json::parse(R"({"time":120,"updateTime":150,"close":5.0})"), &why);
    ASSERT_TRUE(c.has_value()) << why.toStdString();
    EXPECT_EQ(c->time, 120);
    EXPECT_EQ(c->updateTime, 150);
    // The close of 5.0 in the input is ignored and stays at its default.
    EXPECT_EQ(c->close, 0);

    // Refused in turn: a missing time, a time written as the float 120.0, a time given as a
    // string, and an array in place of an object.
    for (const char* bad : {R"({"updateTime":150})", R"({"time":120.0,"updateTime":150})",
                            R"({"time":"120","updateTime":150})", R"([120,150])"}) {
        // Cleared on each round, so that a reason left by the previous input cannot satisfy the
        // check.
        why.clear();
        EXPECT_FALSE(CandleMo::fromJson(ordered_json::parse(bad), &why).has_value()) << bad;
        EXPECT_FALSE(why.isEmpty()) << bad;
    }
}

TEST(CandleMo, BarsAreTheSameWhenTheirTimesAre)
{
    CandleMo a, b, c;
    a.time = b.time = 60;
    a.close = 1;
    b.close = 2;
    c.time = 120;
    EXPECT_TRUE(a == b);
    // Equal bars must hash alike or hash containers would break, so the hash may not depend on
    // close, which differs here.
    EXPECT_EQ(std::hash<CandleMo>()(a), std::hash<CandleMo>()(b));
    EXPECT_FALSE(a == c);
}

TEST(PathRectMo, EvenOddTestOverTheStoredCorners)
{
    // Given as left-bottom, left-top, right-bottom, right-top.
    const PathRectMo r = PathRectMo::fromLTRB({0, 10}, {0, 0}, {10, 10}, {10, 0});
    // The corners are stored going round the outline from the left top. Kept in argument order,
    // two edges would cross at the centre and the shape would no longer be a rectangle.
    EXPECT_EQ(r.points, (QList<QPointF>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_TRUE(r.contains({5, 5}));
    EXPECT_FALSE(r.contains({11, 5}));
    EXPECT_FALSE(r.contains({5, -1}));
    EXPECT_FALSE(PathRectMo{}.contains({0, 0}));

    // Four arbitrary corners: a diamond.
    const PathRectMo d = PathRectMo::fromLTRB({5, 10}, {0, 5}, {10, 5}, {5, 0});
    EXPECT_TRUE(d.contains({5, 5}));
    // The point (1, 1) is inside the bounding box but outside the diamond, so a plain box test
    // would fail here.
    EXPECT_FALSE(d.contains({1, 1}));
}

TEST(AiDrawMo, SelectionsCompareByKind)
{
    AiDrawMo hidden{true, AiDrawEnum::trend};
    AiDrawMo shown{false, AiDrawEnum::trend};
    // The first field differs and the kind is the same, which is enough for equality and for the
    // same hash.
    EXPECT_TRUE(hidden == shown);
    EXPECT_EQ(std::hash<AiDrawMo>()(hidden), std::hash<AiDrawMo>()(shown));
    EXPECT_FALSE(hidden == (AiDrawMo{true, AiDrawEnum::vpc}));
}

TEST(BombMo, SevenKeysInOrderAndStrictKinds)
{
    QString why;
    // Only time is given; the other keys may be missing and read as zero.
    auto b = BombMo::fromJson(ordered_json::parse(R"({"time":1700000000})"), &why);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->time, 1700000000);
    EXPECT_EQ(b->volume, 0);
    EXPECT_EQ(b->mulPer, 0.0);
    EXPECT_EQ(dump(b->toJson()), R"({"volume":0,"amount":0,"mul_order_tur":0,"short_order_tur":0,)"
                                 R"("mul_per":0.0,"short_per":0.0,"time":1700000000})");
    EXPECT_EQ(b->toString(), QStringLiteral("BombMo{amount: 0, time: 1700000000}"));

    // A null is accepted like a missing key, and the whole number 1 is accepted for the
    // floating-point mul_per.
    auto nulls = BombMo::fromJson(ordered_json::parse(R"({"volume":null,"mul_per":1,"time":5})"));
    ASSERT_TRUE(nulls.has_value());
    EXPECT_EQ(nulls->mulPer, 1.0);

    // Integer fields refuse strings and any float, even 10.0 with no fraction. mul_per takes
    // numbers but not the text "0.5". The reason must name the key at fault.
    struct Case { const char* json; const char* key; };
    for (const Case& c : {Case{R"({"volume":"12"})", "volume"}, Case{R"({"amount":1.5})", "amount"},
                          Case{R"({"time":10.0})", "time"}, Case{R"({"mul_per":"0.5"})", "mul_per"}}) {
        why.clear();
        EXPECT_FALSE(BombMo::fromJson(ordered_json::parse(c.json), &why).has_value()) << c.json;
        EXPECT_TRUE(why.contains(QLatin1String(c.key))) << why.toStdString();
    }

    BombMo x, y;
    x.time = y.time = 9;
    x.amount = 1;
    y.amount = 2;
    // Both have time 9, and the different amounts do not count.
    EXPECT_TRUE(x == y);
    x.candleBeginTime = 3;
    x.candleEndTime = 4;
    // The copy also carries the two candle times, which are not among the keys that toJson writes.
    auto copy = x.clone();
    EXPECT_EQ(copy->candleBeginTime, 3);
    EXPECT_EQ(copy->candleEndTime, 4);
    EXPECT_EQ(copy->amount, 1);
}

TEST(BombMo, TransactionReplyNeedsItsConfigText)
{
    QString why;
    // The config is JSON text inside a string, hence the escaped quotes. It is handed on as it
    // came, without being parsed here.
    auto ok = TransactionListDataMo::fromJson(
        ordered_json::parse(R"({"config":"{\"bomb\":[]}","data":[{"time":1,"volume":3},{"time":2}]})"), &why);
    ASSERT_TRUE(ok.has_value()) << why.toStdString();
    ASSERT_EQ(ok->data.size(), 2u);
    EXPECT_EQ(ok->data[0]->volume, 3);
    EXPECT_EQ(ok->config, QStringLiteral("{\"bomb\":[]}"));

    // A null list reads as empty, and the config "x" passes although it is not JSON, since only
    // its being a string matters at this stage.
    EXPECT_TRUE(TransactionListDataMo::fromJson(ordered_json::parse(R"({"config":"x","data":null})"))->data.empty());
    // Refused: no config, a config given as an object, and data that is an object. One bad entry,
    // such as 5 or a time in quotes, fails the whole reply and is not skipped.
    for (const char* bad : {R"({"data":[]})", R"({"config":{"bomb":[]}})", R"({"config":"x","data":[5]})",
                            R"({"config":"x","data":[{"time":"1"}]})", R"({"config":"x","data":{}})"})
        EXPECT_FALSE(TransactionListDataMo::fromJson(ordered_json::parse(bad)).has_value()) << bad;
}

TEST(BombThreshold, FirstMatchingHourSpanWins)
{
    const auto table = BombThresholdConfigMo::fromJson(ordered_json::parse(
        R"({"bomb":[{"time":"0-9","threshold":100},{"time":"8-24","threshold":200},{"time":"x-3","threshold":7}]})"));
    // The entry with the unreadable span "x-3" still takes its place in the table; it just matches
    // none of the hours tried below.
    ASSERT_EQ(table.thresholds.size(), 3u);
    struct Row { int hour; qint64 threshold; };
    // The start of a span is included and the end is not. Hour 8 is in both "0-9" and "8-24", and
    // the first gives 100; hour 9 has left the first span and gets 200. Hours 24 and -1 are in no
    // span and give 0.
    for (const Row& r : {Row{0, 100}, Row{8, 100}, Row{9, 200}, Row{23, 200}, Row{24, 0}, Row{-1, 0}})
        EXPECT_EQ(table.thresholdForHour(r.hour), r.threshold) << r.hour;

    EXPECT_TRUE(BombThresholdConfigMo::fromJson(ordered_json::parse(R"({})")).thresholds.empty());
    EXPECT_EQ(BombThresholdConfigMo::fromJson(ordered_json::parse(R"({"bomb":[]})")).thresholdForHour(5), 0);
    // Text that parses but is not an object is refused just like broken text, while the empty
    // object above gives an empty table.
    EXPECT_FALSE(BombThresholdConfigMo::fromText(QStringLiteral("[1]")).has_value());
    EXPECT_FALSE(BombThresholdConfigMo::fromText(QStringLiteral("{broken")).has_value());
    EXPECT_EQ(BombThresholdConfigMo::fromText(QStringLiteral(R"({"bomb":[{"time":"9-15","threshold":5}]})"))
                  ->thresholdForHour(14),
              5);
}

TEST(BombThreshold, RatioClassesAtTheirEdges)
{
    // The class follows volume over threshold: 10/10 is a bomb, 8/10 already counts as near, and
    // 7/10 is quiet. A threshold of 0 has no ratio, so there is no class at all.
    EXPECT_EQ(classifyBomb(10, 10), BombState::bomb);
    EXPECT_EQ(classifyBomb(8, 10), BombState::near);
    EXPECT_EQ(classifyBomb(7, 10), BombState::quiet);
    EXPECT_FALSE(classifyBomb(100, 0).has_value());
    EXPECT_EQ(bombStateColor(BombState::bomb), 0xFFFD5938u);
    EXPECT_EQ(bombStateColor(BombState::near), 0xFFF4AD0Cu);
    EXPECT_EQ(bombStateColor(BombState::quiet), 0xFF808080u);
}

TEST(IndicatorEnums, DisplayNamesAreTheKeys)
{
    // The lookup goes by the displayed text, not the identifier, so "ma" finds nothing. The values
    // are single static objects, which is why addresses are compared.
    EXPECT_EQ(MainIndicatorEnum::findByName(QStringLiteral("银弹")), &MainIndicatorEnum::ast);
    EXPECT_EQ(MainIndicatorEnum::findByName(QStringLiteral("ma")), nullptr);
    EXPECT_EQ(AbsSecondaryIndicatorEnum::findByName(QStringLiteral("MACD")), &SecondaryIndicatorEnum::macd);
    EXPECT_EQ(AbsSecondaryIndicatorEnum::findByName(QStringLiteral("macd")), nullptr);
    // A search through the base class covers both families of panes, so this name is found among
    // the other indicators.
    EXPECT_EQ(AbsSecondaryIndicatorEnum::findByName(QStringLiteral("期现价差")), &SecondaryOtherIndicatorEnum::fss);

    EXPECT_EQ(MainIndicatorEnum::values().size(), 12u);
    EXPECT_EQ(MainIndicatorEnum::gd.alias, QStringLiteral("挂单"));
    EXPECT_EQ(MainIndicatorEnum::ma.toString(), QStringLiteral("MainIndicatorEnum.ma"));
    EXPECT_EQ(SecondaryOtherIndicatorEnum::fss.toString(), QStringLiteral("SecondaryOtherIndicatorEnum.fss"));
    EXPECT_EQ(toString(LoadStatusEnum::loading), QStringLiteral("LoadStatusEnum.loading"));
    EXPECT_EQ(toString(MainChartTypeEnum::todayTimeLine), QStringLiteral("MainChartTypeEnum.todayTimeLine"));

    // The sort numbers follow the declaration order (the bomb pane first among the panes).
    int last = -1;
    // The strict comparison also rules out duplicates, and starting from -1 requires the first
    // number to be at least 0.
    for (const auto* v : MainIndicatorEnum::values()) {
        EXPECT_GT(v->sortNumber, last) << v->name.toStdString();
        last = v->sortNumber;
    }
    SecondaryIndicatorList panes{&SecondaryIndicatorEnum::rsi, &SecondaryIndicatorEnum::bomb,
                                 &SecondaryIndicatorEnum::volume};
    sortBySortNumber(panes);
    EXPECT_EQ(panes, (SecondaryIndicatorList{&SecondaryIndicatorEnum::bomb, &SecondaryIndicatorEnum::rsi,
                                             &SecondaryIndicatorEnum::volume}));

    EXPECT_EQ(colorArgb(KLineColorEnum::blue), 0xFF8BA5EBu);
    EXPECT_EQ(colorArgb(KLineColorEnum::green), 0xFF80C4A0u);

    // Links are stored under the display name, and a name without a link gives an empty string.
    // The identifier "trend" therefore finds nothing even after the link is set.
    EXPECT_EQ(getUrlByName(QStringLiteral("趋势线")), QString());
    setIntroductionUrl(AiDrawEnum::trend, QStringLiteral("https://example.invalid/trend"));
    EXPECT_EQ(getUrlByName(QStringLiteral("趋势线")), QStringLiteral("https://example.invalid/trend"));
    EXPECT_EQ(getUrlByName(QStringLiteral("trend")), QString());
    // The links outlive the test, so this one is emptied again; otherwise the first check would
    // fail if the test ran twice in one process.
    setIntroductionUrl(AiDrawEnum::trend, {});
}

TEST(ChartPaths, NightVariantsAndExchangeTests)
{
    KLineGlobal::setDarkMode(true);
    EXPECT_EQ(PathUtil::getImageNightPathByFileName(QStringLiteral("ic_kline_loading.png")),
              QStringLiteral("packages/candlegraph/assets/images-night/ic_kline_loading_night.png"));
    // The suffix goes before the last dot, so a name with several dots keeps its earlier parts.
    EXPECT_EQ(PathUtil::getImageNightPathByFileName(QStringLiteral("a.b.png")),
              QStringLiteral("packages/candlegraph/assets/images-night/a.b_night.png"));
    // The last flag wins over both dark mode and the flag before it, and gives the plain day
    // image.
    EXPECT_EQ(PathUtil::getImageNightPathByFileName(QStringLiteral("ic_kline_bomb_help.png"), true, true),
              QStringLiteral("packages/candlegraph/assets/images/ic_kline_bomb_help.png"));
    KLineGlobal::setDarkMode(false);
    EXPECT_EQ(PathUtil::getImageNightPathByFileName(QStringLiteral("ic_kline_loading.png")),
              QStringLiteral("packages/candlegraph/assets/images/ic_kline_loading.png"));
    // The first flag asks for the night image even though dark mode is now off.
    EXPECT_EQ(PathUtil::getImageNightPathByFileName(QStringLiteral("x.png"), true),
              QStringLiteral("packages/candlegraph/assets/images-night/x_night.png"));

    // Case does not matter, but the whole code must match: SHF is accepted, while SHFE and SH are
    // not.
    for (const char* yes : {"shf", "Shf", "SHF", "CF", "czc", "DCE", "INE", "GFEX"})
        EXPECT_TRUE(MarketSymbolUtil::isDomesticFuturesExchange(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"SHFE", "", "SH"})
        EXPECT_FALSE(MarketSymbolUtil::isDomesticFuturesExchange(QString::fromLatin1(no))) << no;
    EXPECT_TRUE(MarketSymbolUtil::isAShare(QStringLiteral("sh")));
    EXPECT_TRUE(MarketSymbolUtil::isAShare(QStringLiteral("BJ")));
    EXPECT_FALSE(MarketSymbolUtil::isAShare(QStringLiteral("HK")));
}

TEST(ChartServices, LogLinesAndTextMeasuring)
{
    EXPECT_EQ(LogUtil::compose(QStringLiteral("bad time"), QStringLiteral("KLineChartController")),
              QStringLiteral("tag: candlegraph-KLineChartController bad time"));
    // With no tag the dash stays, followed directly by the space and the message.
    EXPECT_EQ(LogUtil::compose(QStringLiteral("x")), QStringLiteral("tag: candlegraph- x"));

    const TextStyle style{Qt::black, 11, 1.0, QString::fromLatin1(ChartFonts::kScaleFamily)};
    EXPECT_EQ(ViewUtil::measureTextWidth(QString(), style), 0);
    const double w = ViewUtil::measureTextWidth(QStringLiteral("0000.0000"), style);
    EXPECT_GT(w, 0);
    EXPECT_EQ(ViewUtil::measureTextWidth(QStringLiteral("0000.0000"), style), w);
    // The height equals the style's pixel size of 11, not the taller line height a font usually
    // reports.
    EXPECT_EQ(ViewUtil::measureTextHeight(QStringLiteral("8888"), style), 11);
    // The font database keeps substitutes in lower case.
    EXPECT_EQ(QFont::substitutes(QStringLiteral("RerudirOdov")).value(0).toLower(), QStringLiteral("dejavu sans"));
    // value() returns an empty string when the index is missing, so an absent substitute fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(QFont::substitutes(QStringLiteral("RobotoFont")).value(1).toLower(), QStringLiteral("wenquanyi micro hei"));

    RecordedErrors errors;
    // Makes every layout fail, to show the difference between the two calls: measureTextWidth
    // reports the error and returns 0, while layoutTextWidth lets the exception through to its
    // caller.
    ViewUtil::setLayout([](const QString&, const TextStyle&) -> QSizeF { throw std::runtime_error("no font"); });
    EXPECT_EQ(ViewUtil::measureTextWidth(QStringLiteral("12.5"), style), 0);
    EXPECT_THROW((void)ViewUtil::layoutTextWidth(QStringLiteral("12.5"), style), std::runtime_error);
    // The layout function is shared by the whole process, so the throwing one is taken out before
    // other tests measure text.
    ViewUtil::setLayout({});
    // Exactly one record, from measureTextWidth; the exception that was passed on is not reported
    // as well.
    ASSERT_EQ(errors.records.size(), 1u);
    EXPECT_EQ(errors.records[0].error.message, QStringLiteral("no font"));
    EXPECT_TRUE(errors.records[0].library.isEmpty());
}

// The chart's own family names land on the installed fonts they stand for, with the same
// metrics as when the font database resolves the name itself; other names pass through.
TEST(ChartServices, ChartFamiliesResolveToTheirInstalledFonts)
{
    ChartFonts::install();
    for (const char* name : {ChartFonts::kScaleFamily, ChartFonts::kNumberFamily}) {
        const TextStyle style{Qt::black, 11, 1.0, QString::fromLatin1(name)};
        // QFontInfo tells which font is really used, whereas QFont would only repeat the name that
        // was asked for.
        EXPECT_EQ(QFontInfo(style.font()).family(), QStringLiteral("DejaVu Sans")) << name;
        QFont byName;
        byName.setFamily(QString::fromLatin1(name));
        byName.setPixelSize(11);
        // The Chinese sample has no glyphs in DejaVu Sans, so it also checks that both ways of
        // naming the font fall back to the same widths.
        for (const QString& text : {QStringLiteral("0123.45"), QStringLiteral("MA5:12.30"), QStringLiteral("加载中...")})
            EXPECT_EQ(QFontMetricsF(style.font()).horizontalAdvance(text), QFontMetricsF(byName).horizontalAdvance(text))
                << name << " " << text.toStdString();
    }
    const TextStyle other{Qt::black, 11, 1.0, QStringLiteral("DejaVu Sans Condensed")};
    EXPECT_EQ(other.font().families(), QStringList{QStringLiteral("DejaVu Sans Condensed")});
}

TEST(ChartServices, ErrorRecordsReachTheCrashLogWithTheirContext)
{
    ErrorRecord r{{QStringLiteral("StateError"), QStringLiteral("boom"), false}, {}, QStringLiteral("vidaz_orezo"),
                  QStringLiteral("绘制K线图异常")};
    // The library goes in brackets, then the context and a colon, then the message. With both left
    // empty, the brackets and the colon disappear too.
    EXPECT_EQ(ErrorUtil::crashErrorOf(r).message, QStringLiteral("[vidaz_orezo] 绘制K线图异常: boom"));
    r.library.clear();
    r.context.clear();
    EXPECT_EQ(ErrorUtil::crashErrorOf(r).message, QStringLiteral("boom"));

    RecordedErrors errors;
    // guarded turns the exception into a false result and passes its message and context to the
    // error sink.
    EXPECT_FALSE(guarded([] { throw std::logic_error("bad"); }, QStringLiteral("lib"), QStringLiteral("where")));
    ASSERT_EQ(errors.records.size(), 1u);
    EXPECT_EQ(errors.records[0].error.message, QStringLiteral("bad"));
    EXPECT_EQ(errors.records[0].context, QStringLiteral("where"));
    // A sink that throws does not turn the record into a new failure.
    ErrorUtil::instance().setSink([](const ErrorRecord&) { throw std::runtime_error("sink"); });
    EXPECT_NO_THROW(ErrorUtil::instance().record(r));
}

TEST(KLineGlobal, PackageWideSettings)
{
    EXPECT_EQ(KLineGlobal::deltaConfigs(), (QStringList{QStringLiteral("XAUUSD.GOODS"), QStringLiteral("XAUUSD.FXCM")}));
    EXPECT_EQ(KLineGlobal::fssConfigs().size(), 4);
    // Black with an alpha of 0xDD, that is 221 of 255, or about 87 percent opaque.
    EXPECT_EQ(KLineGlobal::boardLineColor().rgba(), 0xDD000000u);
    EXPECT_EQ(KLineGlobal::boardBgDecor().radius, 2);
    // EXPECT_DOUBLE_EQ tolerates a difference in the last few bits, which a fraction like this may
    // pick up in calculation.
    EXPECT_DOUBLE_EQ(KLineGlobal::fssLockLandscapeRatio, 10.871428571428572);
    KLineGlobal::setServerTime(1'700'000'000);
    EXPECT_EQ(KLineGlobal::serverTime(), 1'700'000'000);
}
