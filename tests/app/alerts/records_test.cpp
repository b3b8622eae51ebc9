// The alert records' byte layouts, the scaling of prices and the command's packets.
#include "app/alerts/indexwarnservices.h"
#include "app/alerts/pricewarnmag.h"
#include "app/alerts/indexwarnmag.h"
#include "corekit/net/bytebuffer.h"
#include "support/fakesession.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// Pins the alert records and packets byte by byte and by length, and the way a price becomes a
// whole number of millionths. Records are written to a buffer and read back, and must come out
// equal. Cut frames check that a reader goes on without throwing. Expected bytes are given as hex
// text, in which spaces and bars just set the fields apart and are dropped before decoding.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "").replace('|', "")); }

struct ScaleCase {
    const char* name;
    double value;
    qint64 wire;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class WarnScale : public ::testing::TestWithParam<ScaleCase> {};

} // namespace

TEST_P(WarnScale, TruncatesTowardZero)
{
    EXPECT_EQ(warnScale(GetParam().value), GetParam().wire);
}

// 2.01 and 536.81 come out a hair under the whole number when multiplied in binary, so truncation
// takes one off: 2009999 instead of 2010000.
INSTANTIATE_TEST_SUITE_P(Values, WarnScale,
                         ::testing::Values(ScaleCase{"two_oh_one_falls_short", 2.01, 2009999},
                                           ScaleCase{"five_three_six_falls_short", 536.81, 536809999},
                                           ScaleCase{"one_point_one_exact", 1.1, 1100000},
                                           ScaleCase{"negative_whole", -999, -999000000},
                                           ScaleCase{"negative_half", -0.5, -500000},
                                           ScaleCase{"one_hundredth", 0.01, 10000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WarnScaleLimits, AValueBeyondSixtyFourBitsThrows)
{
    // 1e13 in millionths is 1e19, beyond the largest 64-bit value of about 9.2e18. NaN has no
    // whole number at all and is refused the same way.
    EXPECT_THROW((void)warnScale(1e13), std::out_of_range);
    EXPECT_THROW((void)warnScale(std::nan("")), std::out_of_range);
}

TEST(WarnBounds, SentinelsAndFarValuesCountAsAbsent)
{
    EXPECT_FALSE(warnHasUpperBound(kWarnNoUpperBound));
    EXPECT_FALSE(warnHasUpperBound(qint64(1e16)));
    EXPECT_TRUE(warnHasUpperBound(105000000));
    EXPECT_FALSE(warnHasLowerBound(kWarnNoLowerBound));
    // One below the sentinel itself, which is -9999999999999999, so the check has to compare
    // ranges and not test for equality.
    EXPECT_FALSE(warnHasLowerBound(qint64(-1e16)));
    EXPECT_TRUE(warnHasLowerBound(-5000000));
}

TEST(PriceWarnPacket, AnUpperAlertGoesOutByteForByteAndReadsBack)
{
    testsupport::FakeSession session;
    session.setUserId(QStringLiteral("42"));
    QList<QByteArray> sent;
    IndexWarnMag index([](const QByteArray&) {});
    PriceWarnMag mag(index, [&](const QByteArray& p) { sent << p; });
    ASSERT_TRUE(mag.setPriceWarn(QStringLiteral("AB.CD"), true, 105, false, 0));
    ASSERT_EQ(sent.size(), 1);
    // Little-endian throughout: command 10017, sub-operation 2, state 0, user 42, id 0, a length
    // of 5 with the code, four zero bytes, 105000000 as the upper bound and the lower sentinel.
    // That makes 4 + 31 + 5 = 40 bytes.
    EXPECT_EQ(sent[0], hex("21 27 02 00 | 00 | 2a 00 00 00 | 00 00 00 00 | 05 00 41 42 2e 43 44 | 00 00 00 00 | "
                           "40 2c 42 06 00 00 00 00 | 01 00 3f 90 0d 79 dc ff"));
    EXPECT_EQ(sent[0].size(), 40);

    corekit::ByteBuffer r(sent[0]);
    ASSERT_EQ(r.readInt16(), 10017);
    ASSERT_EQ(r.readInt16(), 2);
    STWarn back;
    back.read(r);
    ASSERT_EQ(mag.getAllWarns().size(), 1);
    EXPECT_EQ(back, mag.getAllWarns().first());
    EXPECT_EQ(back.warnLess, kWarnNoLowerBound);
    EXPECT_EQ(r.remaining(), 0);
}

TEST(PriceWarnPacket, BothSentinelsRoundTrip)
{
    STWarn w;
    w.warnMore = kWarnNoUpperBound;
    w.warnLess = kWarnNoLowerBound;
    w.strCodeMarket = QStringLiteral("XAUUSD.GOODS");
    corekit::ByteBuffer out;
    w.write(out);
    EXPECT_EQ(out.toBuffer().size(), 31 + 12);
    corekit::ByteBuffer in(out.toBuffer());
    STWarn back;
    back.read(in);
    EXPECT_EQ(back, w);
}

TEST(IndexWarnPacket, KdjBuildsSixtySixBytesWithUnusedLinesAtZero)
{
    testsupport::FakeSession session;
    session.setUserId(QStringLiteral("42"));
    const MarketCategoryMo symbol({QStringLiteral("AB"), QStringLiteral("AB"), QStringLiteral("CD")});
    // A condition of type 0 is unused, so the values 1 and 7 given with it become 0, while the 80
    // of type 1 becomes 80000000.
    const STIndexWarn w = KdjWarnService::buildWarn(std::nullopt, symbol, 5, {9, 3, 3}, {{{0, 1}, {1, 80}, {0, 7}}});
    EXPECT_EQ(w.vtSetting, (QList<qint32>{9, 3, 3}));
    ASSERT_EQ(w.vtCmp.size(), 3);
    EXPECT_EQ(w.vtCmp[0], (IndexWarnCmp{0, 0}));
    EXPECT_EQ(w.vtCmp[1], (IndexWarnCmp{1, 80000000}));
    EXPECT_EQ(w.vtCmp[2], (IndexWarnCmp{0, 0}));
    const QByteArray packet = warncommand::setIndexWarn(w);
    // 4 bytes of command and sub-operation plus a record of 62: the 53 of the next test and 9 more
    // for a third condition.
    EXPECT_EQ(packet.size(), 66);
    EXPECT_TRUE(packet.startsWith(hex("21 27 0c 00 | 00 | 2a 00 00 00 | 00 00 00 00")));

    corekit::ByteBuffer r(packet);
    (void)r.readInt16();
    (void)r.readInt16();
    STIndexWarn back;
    back.read(r);
    EXPECT_EQ(back, w);
    EXPECT_EQ(r.remaining(), 0);
}

TEST(IndexWarnPacket, ThreeSettingsAndTwoConditionsOnAShortCode)
{
    STIndexWarn w;
    w.strCode = QStringLiteral("AB.CD");
    w.vtSetting = {1, 2, 3};
    w.vtCmp = {{1, 5}, {3, -5}};
    corekit::ByteBuffer out;
    w.write(out);
    // The code and the two lists each follow a two-byte length or count; a setting takes 4 bytes
    // and a condition 9.
    EXPECT_EQ(out.toBuffer().size(), 1 + 4 + 4 + (2 + 5) + 2 + 1 + 2 + 3 * 4 + 2 + 2 * 9);
    EXPECT_EQ(out.toBuffer().size(), 53);
}

// Short frames: a count cut short gives no items, a record cut short gives -1 and empty
// fields, and nothing throws.
TEST(ShortFrames, ReadAsMinusOneAndEmpty)
{
    STIndexWarn full;
    full.strCode = QStringLiteral("AB.CD");
    full.vtSetting = {9};
    full.vtCmp = {{1, 5}};
    corekit::ByteBuffer out;
    full.write(out);
    const QByteArray bytes = out.toBuffer();

    corekit::ByteBuffer cutInCount(bytes.left(1 + 4 + 4 + 7 + 2 + 1 + 1));
    STIndexWarn a;
    a.vtSetting = {99};
    EXPECT_NO_THROW(a.read(cutInCount));
    EXPECT_TRUE(a.vtSetting.isEmpty()) << "read empties its lists first";
    EXPECT_TRUE(a.vtCmp.isEmpty());
    EXPECT_EQ(a.strCode, QStringLiteral("AB.CD"));

    // The length says 5 but a single letter is left. The code is then empty, not the part that
    // arrived, and the field after it reads as -1.
    corekit::ByteBuffer cutInCode(bytes.left(1 + 4 + 4 + 3));
    STIndexWarn b;
    EXPECT_NO_THROW(b.read(cutInCode));
    EXPECT_EQ(b.strCode, QString());
    EXPECT_EQ(b.iTimeType, -1);

    // The state is whole, but just two of the user id's four bytes follow. A partial number is not
    // pieced together into 1; it reads as -1.
    corekit::ByteBuffer price(QByteArray::fromHex("000100"));
    STWarn c;
    EXPECT_NO_THROW(c.read(price));
    EXPECT_EQ(c.state, 0);
    EXPECT_EQ(c.userID, -1);
    EXPECT_EQ(c.strCodeMarket, QString());
    EXPECT_EQ(c.warnMore, -1);
}

TEST(IndexType, ValuesNamesAndUnknownKinds)
{
    EXPECT_EQ(indextype::fromValue(4), IndexType::boll);
    EXPECT_FALSE(indextype::fromValue(6).has_value());
    EXPECT_FALSE(indextype::fromValue(0).has_value());
    STIndexWarn w;
    w.iIndexType = 3;
    EXPECT_EQ(w.indexTypeName(), QStringLiteral("KDJ"));
    w.iIndexType = 7;
    EXPECT_EQ(w.indexTypeName(), QStringLiteral("未知(7)"));
}

TEST(RecordText, JsonKeysInDeclarationOrder)
{
    STWarn w;
    w.warnID = 7;
    w.strCodeMarket = QStringLiteral("AB.CD");
    // The key order differs from the packet, where the user id comes right after the state.
    EXPECT_EQ(corekit::dumpJson(w.toJson()),
              QStringLiteral(R"({"state":0,"warnID":7,"warnTime":0,"userID":0,"warnMore":0,"warnLess":0,"strCodeMarket":"AB.CD"})"));
    EXPECT_EQ(w.toString(),
              QStringLiteral("STWarn{state=0, warnID=7, warnTime=0, userID=0, warnMore=0, warnLess=0, strCodeMarket='AB.CD'}"));
    STIndexWarn iw;
    iw.vtCmp = {{1, 2}};
    const ordered_json j = iw.toJson();
    EXPECT_EQ(j.begin().key(), "iState");
    EXPECT_EQ(j["vtCmp"][0]["iCmpType"], 1);
}
