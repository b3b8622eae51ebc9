// The drawn-line record: its states, anchor moves, identity and its stored form, which the
// market side keeps under the chart preferences and reads back on the next start.
#include "chartfixture.h"

#include "candlegraph/holder/dataholder.h"
#include "candlegraph/model/drawlinemo.h"
#include "corekit/clock.h"

#include <gtest/gtest.h>


using namespace candlegraph;
using charttest::keysOf;

namespace {

// The id generator and the clock belong to the process, not to one test, so the fixture installs
// its own before each test and takes them out after it. With both fixed, a new line's creation
// time and id can be compared with exact numbers.
class DrawLineRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::Clock::setFixed(QDateTime::fromMSecsSinceEpoch(1'700'000'000'123));
        DrawLineMo::setIdGenerator([this] { return nextId++; });
    }
    void TearDown() override
    {
        // The generator captures this fixture. Left installed, it would count in a destroyed
        // object as soon as a later test created a line.
        DrawLineMo::setIdGenerator({});
        corekit::Clock::setSource({});
    }
    // gtest builds a new fixture for each test, so the first line created in a test gets 41 and
    // the next 42, whatever ran before.
    int nextId = 41;
};

} // namespace

TEST_F(DrawLineRecord, ANewLineHasTheDefaultsTheClockAndAGeneratedId)
{
    const DrawLineMo line(DrawLineEnum::fibonacciLine);
    EXPECT_EQ(line.status, 0);
    EXPECT_FALSE(line.isEdit);
    EXPECT_EQ(line.color, 0xFF8BA5EBu);
    EXPECT_EQ(line.size, 1.0);
    EXPECT_EQ(line.step, 0);
    EXPECT_EQ(line.span, 0);
    EXPECT_EQ(line.createTime, 1'700'000'000'123);
    EXPECT_EQ(line.id, 41);
    EXPECT_EQ(toString(line.lineEnum), "DrawLineEnum.fibonacciLine");

    // Without a generator the record draws its own id, which must fall in 0 to 99999. A range is
    // all that can be checked here, so 200 draws sample it.
    DrawLineMo::setIdGenerator({});
    for (int i = 0; i < 200; ++i) {
        const int id = DrawLineMo().id;
        ASSERT_TRUE(id >= 0 && id < 100000) << id;
    }
}

TEST_F(DrawLineRecord, TapsStepTheStatesAndTheBoardShowsExactlyInStateTwo)
{
    struct Case {
        DrawLineEnum kind;
        std::vector<int> states; // after each tap
    };
    // The two kinds with a second anchor pass through state 1 while it is placed; the
    // single-anchor kinds go from 0 straight to 2. The repeated 3 at the end is a tap on a
    // finished line, which must change nothing.
    const Case cases[] = {
        {DrawLineEnum::trendLine, {1, 2, 3, 3}},
        {DrawLineEnum::fibonacciLine, {1, 2, 3, 3}},
        {DrawLineEnum::horizontalLine, {2, 3, 3}},
        {DrawLineEnum::verticalLine, {2, 3, 3}},
    };
    for (const Case& c : cases) {
        DataHolder h;
        DrawLineMo line(c.kind);
        // Both flags are set by hand because this line was not started through the controller.
        // nextStatus has to leave them on until state 3 and clear them there.
        line.isEdit = true;
        h.isDrawMode = true;
        for (int expected : c.states) {
            line.nextStatus(h);
            EXPECT_EQ(line.status, expected) << toString(c.kind).toStdString();
            EXPECT_EQ(h.isShowDrawBoard, expected == 2);
            EXPECT_EQ(line.isEdit, expected != 3);
            EXPECT_EQ(h.isDrawMode, expected != 3);
        }
    }
    // A state outside the known steps is kept as it is, but the board is still closed. The flag
    // starts out true so that the false below proves it was written.
    DataHolder h;
    DrawLineMo odd;
    odd.status = 7;
    h.isShowDrawBoard = true;
    odd.nextStatus(h);
    EXPECT_EQ(odd.status, 7);
    EXPECT_FALSE(h.isShowDrawBoard);
}

TEST_F(DrawLineRecord, MovingAnAnchorForgetsItsPriceAndTimeAndAnUnsetOneStays)
{
    // The begin anchor has a point, so (10, 20) moved by (3, -4) becomes (13, 16) and its price
    // and time are dropped, to be worked out again from the new place. The end anchor has a price
    // and a time but no point, so the same move must leave it untouched.
    DrawLineMo line;
    line.beginPoint = QPointF(10, 20);
    line.beginYValue = 5.0;
    line.beginTime = 100;
    line.endYValue = 6.0;
    line.endTime = 200;
    line.beginPointTranslate({3, -4});
    line.endPointTranslate({3, -4});
    EXPECT_EQ(line.beginPoint, QPointF(13, 16));
    EXPECT_FALSE(line.beginYValue);
    EXPECT_FALSE(line.beginTime);
    EXPECT_FALSE(line.endPoint);
    EXPECT_EQ(line.endYValue, 6.0);
    EXPECT_EQ(line.endTime, 200);
}

TEST_F(DrawLineRecord, TheStoredFormWritesItsKeysInOrderFinishedAndWithFloatsKept)
{
    DrawLineMo line(DrawLineEnum::horizontalLine);
    // The line is stored in the middle of an edit. The written form says state 3 and not in edit,
    // so a restart never brings back a half-edited line.
    line.status = 2;
    line.isEdit = true;
    line.beginPoint = QPointF(12.5, 100);
    line.beginDrawPoint = QPointF(12.5, 100);
    line.beginYValue = 2345.0;
    line.beginTime = 1'700'000'040;
    const ordered_json j = line.toSpJson();
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"lineEnum", "beginPoint", "endPoint", "beginDrawPoint",
                                                   "endDrawPoint", "color", "size", "step", "span", "createTime",
                                                   "status", "isEdit", "beginYValue", "endYValue", "beginTime",
                                                   "endTime", "id"}));
    EXPECT_EQ(j["lineEnum"], "horizontalLine");
    EXPECT_EQ(j["beginPoint"], "12.5,100.0");
    // Absence has two forms in the record: an unset point becomes the text of (-1, -1), while an
    // unset price or time becomes null.
    EXPECT_EQ(j["endPoint"], "-1.0,-1.0");
    EXPECT_EQ(j["status"], 3);
    EXPECT_EQ(j["isEdit"], false);
    EXPECT_TRUE(j["endTime"].is_null());
    EXPECT_TRUE(j["endYValue"].is_null());
    // As text, as the preferences file holds it.
    const std::string text = j.dump();
    // 4287342059 is 0xFF8BA5EB in decimal. The ".0" on the sizes and the price matters, because
    // reading refuses an integer where a float is expected.
    EXPECT_NE(text.find(R"("color":4287342059)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("size":1.0,"step":0.0,"span":0.0)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("beginYValue":2345.0)"), std::string::npos) << text;

    const auto back = DrawLineMo::fromSpJson(ordered_json::parse(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->beginPoint, QPointF(12.5, 100));
    // Equality looks at the begin point and begin draw point only, so the other fields need their
    // own checks below.
    EXPECT_TRUE(*back == line);
    EXPECT_EQ(back->endPoint, QPointF(-1, -1)) << "an unset point comes back as (-1, -1)";
    EXPECT_EQ(back->beginTime, 1'700'000'040);
    EXPECT_EQ(back->id, line.id);
    EXPECT_EQ(back->status, 3);
    EXPECT_FALSE(back->isEdit);
}

TEST_F(DrawLineRecord, PointTextsAreShortestRoundTripNumbers)
{
    // Whole numbers keep a ".0", and the exponent form appears at 1e21 and 1e-7 while 0.000001 is
    // still written out in full. Changing the number format would break these texts even where the
    // values still read back.
    const std::pair<QPointF, const char*> cases[] = {
        {{12.5, 100}, "12.5,100.0"},
        {{-1, 0}, "-1.0,0.0"},
        {{0.1, 1.0 / 3}, "0.1,0.3333333333333333"},
        {{1e21, 1e-7}, "1e+21,1e-7"},
        {{123456789012.25, 0.000001}, "123456789012.25,0.000001"},
    };
    for (const auto& [point, text] : cases) {
        EXPECT_EQ(DrawLineMo::pointText(point), QString::fromLatin1(text));
        DrawLineMo line;
        line.beginPoint = point;
        const auto back = DrawLineMo::fromSpJson(line.toSpJson());
        ASSERT_TRUE(back) << text;
        // The coordinates are compared one by one as doubles, since QPointF's own equality is
        // approximate and would hide a lost last digit.
        EXPECT_EQ(back->beginPoint->x(), point.x()) << text;
        EXPECT_EQ(back->beginPoint->y(), point.y()) << text;
    }
}

TEST_F(DrawLineRecord, ReadingIsStrictAboutKindsAndNeverThrows)
{
    // Each case changes one key in a copy of this record. The record is first shown to be
    // readable, so a refusal can only come from that one change.
    const ordered_json good = DrawLineMo(DrawLineEnum::trendLine).toSpJson();
    ASSERT_TRUE(DrawLineMo::fromSpJson(good));
    struct Case {
        const char* what;
        std::function<void(ordered_json&)> change;
    };
    const Case cases[] = {
        {"size written as an integer", [](ordered_json& j) { j["size"] = 2; }},
        {"step missing", [](ordered_json& j) { j.erase("step"); }},
        {"unknown kind", [](ordered_json& j) { j["lineEnum"] = "hLine"; }},
        {"kind no text", [](ordered_json& j) { j["lineEnum"] = 1; }},
        {"point no text", [](ordered_json& j) { j["beginPoint"] = ordered_json::array({1, 2}); }},
        {"point with one number", [](ordered_json& j) { j["endPoint"] = "3.0"; }},
        {"point not numbers", [](ordered_json& j) { j["beginDrawPoint"] = "a,b"; }},
        {"colour a float", [](ordered_json& j) { j["color"] = 4287342059.0; }},
        {"colour missing", [](ordered_json& j) { j.erase("color"); }},
        {"status a float", [](ordered_json& j) { j["status"] = 3.0; }},
        {"createTime missing", [](ordered_json& j) { j.erase("createTime"); }},
        {"isEdit a number", [](ordered_json& j) { j["isEdit"] = 1; }},
        {"price an integer", [](ordered_json& j) { j["beginYValue"] = 5; }},
        {"time a float", [](ordered_json& j) { j["beginTime"] = 5.5; }},
        {"id a text", [](ordered_json& j) { j["id"] = "7"; }},
        {"legacy candle without a time", [](ordered_json& j) { j["begin"] = ordered_json::object({{"open", 1.0}}); }},
    };
    for (const Case& c : cases) {
        ordered_json j = good;
        c.change(j);
        QString why;
        EXPECT_FALSE(DrawLineMo::fromSpJson(j, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
    // A top level that is no object is refused as well. The reason argument is optional and left
    // out here.
    EXPECT_FALSE(DrawLineMo::fromSpJson(ordered_json::array()));
    EXPECT_FALSE(DrawLineMo::fromSpJson(nullptr));
}

TEST_F(DrawLineRecord, LegacyCandleMapsGiveTheTimesAndAMissingIdIsDrawnOnEveryRead)
{
    // The begin time is missing and the end time is null, and both count as absent, so each is
    // taken from the candle map beside it. A null edit flag reads as false.
    ordered_json j = DrawLineMo(DrawLineEnum::trendLine).toSpJson();
    j.erase("beginTime");
    j["endTime"] = nullptr;
    j["begin"] = ordered_json::object({{"time", 1'600'000'000}, {"updateTime", 0}});
    j["end"] = ordered_json::object({{"time", 1'600'000'060}, {"updateTime", 0}});
    j["isEdit"] = nullptr;
    j.erase("id");
    const auto a = DrawLineMo::fromSpJson(j);
    const auto b = DrawLineMo::fromSpJson(j);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->beginTime, 1'600'000'000);
    EXPECT_EQ(a->endTime, 1'600'000'060);
    EXPECT_FALSE(a->isEdit);
    // The drawn id is not written back into the JSON, so two reads of one old record give two
    // different ids.
    EXPECT_NE(a->id, b->id);
    // A time of its own wins over the candle beside it.
    j["beginTime"] = 5;
    EXPECT_EQ(DrawLineMo::fromSpJson(j)->beginTime, 5);
}

TEST_F(DrawLineRecord, IdentityIsTheBeginPointAndTheBeginDrawPointOnly)
{
    // The two lines differ in kind, colour and end point and are still equal, and equal lines must
    // hash alike. Moving the begin draw point from y 2 to y 3 is enough to part them.
    DrawLineMo a(DrawLineEnum::trendLine), b(DrawLineEnum::horizontalLine);
    a.beginPoint = b.beginPoint = QPointF(1, 2);
    a.beginDrawPoint = b.beginDrawPoint = QPointF(1.5, 2);
    a.color = 1;
    a.endPoint = QPointF(9, 9);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
    b.beginDrawPoint = QPointF(1.5, 3);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.toString(), "DrawLineMo{beginPoint: Offset(1.0, 2.0), beginDrawPoint: Offset(1.5, 2.0)}");
    EXPECT_EQ(DrawLineMo().toString(), "DrawLineMo{beginPoint: null, beginDrawPoint: null}");
}
