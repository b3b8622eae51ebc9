// The indicator alert services: checks in order, the record they build, nothing sent on a
// failure.
#include "alertsfixture.h"
#include "app/alerts/indexwarnservices.h"

using namespace app;
using namespace alertstest;

namespace {

// The alert record carries this symbol as "AB.CD" in strCode, which the MACD test checks.
const MarketCategoryMo kSymbol({QStringLiteral("AB"), QStringLiteral("AB"), QStringLiteral("CD")});

// The services work through the process-wide IndexWarnMag, so the fixture swaps its sender for a
// recorder and keeps the former one to put back. Signed in as user 42 unless a test clears the id.
class Services : public AlertsTest {
protected:
    void SetUp() override
    {
        AlertsTest::SetUp();
        m_previous = IndexWarnMag::instance().setSender(sent.sender());
        IndexWarnMag::instance().resetForTests();
    }
    void TearDown() override
    {
        // The manager outlives the fixture, so without this it would go on sending into a recorder
        // that is gone by the next test.
        IndexWarnMag::instance().setSender(m_previous);
        IndexWarnMag::instance().resetForTests();
        AlertsTest::TearDown();
    }
    SentPackets sent;

private:
    WarnChannel::Sender m_previous;
};

struct KdjCase {
    const char* name;
    std::array<int, 3> params;
    // One comparison code per line; 0 means that the line has no comparison set.
    std::array<int, 3> cmps;
    bool signedIn;
    const char* message; // "" = sent
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const KdjCase& c, std::ostream* os) { *os << c.name; }

class KdjSave : public Services, public ::testing::WithParamInterface<KdjCase> {};

} // namespace

TEST_P(KdjSave, ReportsTheFirstFailingCheckAndSendsNothing)
{
    const KdjCase& c = GetParam();
    if (!c.signedIn)
        session.setUserId(QString());
    // No id means a new alert. The three values stay fixed, so only periods, comparisons and
    // sign-in decide the result.
    const bool ok = KdjWarnService::save(std::nullopt, kSymbol, 5, c.params,
                                         {{{c.cmps[0], 10}, {c.cmps[1], 80}, {c.cmps[2], 20}}});
    const bool expectSent = QString::fromUtf8(c.message).isEmpty();
    EXPECT_EQ(ok, expectSent);
    // Saves go out as sub-operation 12.
    EXPECT_EQ(sent.count(12), expectSent ? 1 : 0);
    if (!expectSent) {
        // Comparing the whole list also proves that checking stops at the first failure: a second
        // toast would break the equality.
        EXPECT_EQ(toasts(), QStringList{QString::fromUtf8(c.message)});
    }
}

// Periods from 3 to 360 pass with both ends included: 2 and 361 are refused, 3 and 360 are sent.
// The case that lacks both a comparison and a user gets the comparison message, which fixes that
// check before the sign-in check.
INSTANTIATE_TEST_SUITE_P(
    Checks, KdjSave,
    ::testing::Values(KdjCase{"k_period_too_small", {2, 3, 3}, {0, 1, 0}, true, "周期1不能大于360和小于3"},
                      KdjCase{"j_period_too_large", {9, 3, 361}, {0, 1, 0}, true, "周期3不能大于360和小于3"},
                      KdjCase{"bounds_pass", {3, 360, 3}, {0, 1, 0}, true, ""},
                      KdjCase{"no_comparison_even_signed_out", {9, 3, 3}, {0, 0, 0}, false, "请至少设置一项比较方式和预警值（K、D或J）"},
                      KdjCase{"signed_out", {9, 3, 3}, {1, 0, 0}, false, "用户未登录"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Services, MacdDefaultsWithOnlyDeaCompared)
{
    const STIndexWarn w = MacdWarnService::buildWarn(std::nullopt, kSymbol, 5, {12, 26, 9}, {{{0, 3}, {1, 0.01}, {0, 0}}});
    EXPECT_EQ(w.vtSetting, (QList<qint32>{12, 26, 9}));
    // Values travel in millionths, so 0.01 becomes 10000. The first line's 3 is dropped because
    // its comparison is 0.
    EXPECT_EQ(w.vtCmp, (QList<IndexWarnCmp>{{0, 0}, {1, 10000}, {0, 0}}));
    EXPECT_EQ(w.iIndexType, 2);
    EXPECT_EQ(w.iUserID, 42);
    EXPECT_EQ(w.strCode, QStringLiteral("AB.CD"));
    EXPECT_EQ(w.iTimeType, 5);
}

TEST_F(Services, AnEditedAlertKeepsItsIdAndANewOneGoesWithZero)
{
    ASSERT_TRUE(MaWarnService::save(33, kSymbol, 6, {5}, {{{3, -999}}}));
    ASSERT_TRUE(RsiWarnService::save(std::nullopt, kSymbol, 1, {6, 12, 24}, {{{1, 70}, {0, 5}, {0, 0}}}));
    const QList<QByteArray> sets = sent.withSubOp(12);
    // Has to stop the test on failure, as both elements are indexed below.
    ASSERT_EQ(sets.size(), 2);
    STIndexWarn edited, fresh;
    // The record starts four bytes into the packet.
    corekit::ByteBuffer r0(sets[0].mid(4)), r1(sets[1].mid(4));
    edited.read(r0);
    fresh.read(r1);
    EXPECT_EQ(edited.iWarnID, 33);
    // Negative values keep their sign through the scaling: -999 × 1000000 = -999000000.
    EXPECT_EQ(edited.vtCmp, (QList<IndexWarnCmp>{{3, -999000000}}));
    EXPECT_EQ(fresh.iWarnID, 0);
    EXPECT_EQ(fresh.vtCmp[1], (IndexWarnCmp{0, 0})) << "a line without comparison goes as {0, 0}";
}

TEST_F(Services, BollCarriesItsPeriodOnly)
{
    // A period of 2 is just under the lower limit. With a single period the message carries no
    // number, unlike KDJ's "周期1".
    EXPECT_FALSE(BollWarnService::save(std::nullopt, kSymbol, 5, {2}, {{{1, 1}, {0, 0}, {0, 0}}}));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("周期不能大于360和小于3")});
    const STIndexWarn w = BollWarnService::buildWarn(std::nullopt, kSymbol, 5, {20}, {{{0, 0}, {3, 2.5}, {0, 0}}});
    EXPECT_EQ(w.vtSetting, QList<qint32>{20});
    // Lines without a comparison still take their place in the list.
    EXPECT_EQ(w.vtCmp.size(), 3);
}

struct DeleteCase {
    const char* name;
    bool signedIn;
    qint64 id;
    const char* message;
};
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class ServiceDelete : public Services, public ::testing::WithParamInterface<DeleteCase> {};

// Id 0 while signed out breaks both rules and gets the sign-in message, so the user is checked
// before the id.
TEST_P(ServiceDelete, RefusesWithoutAUserOrAValidId)
{
    if (!GetParam().signedIn)
        session.setUserId(QString());
    EXPECT_FALSE(KdjWarnService::deleteWarn(GetParam().id));
    EXPECT_EQ(toasts(), QStringList{QString::fromUtf8(GetParam().message)});
    EXPECT_TRUE(sent.packets.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceDelete,
                         ::testing::Values(DeleteCase{"zero_signed_in", true, 0, "预警ID无效"},
                                           DeleteCase{"negative_signed_in", true, -3, "预警ID无效"},
                                           DeleteCase{"zero_signed_out", false, 0, "用户未登录"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Services, DeleteSendsTheIdAndMarksItPending)
{
    ASSERT_TRUE(MacdWarnService::deleteWarn(9));
    // Sub-operation 13 for user 42 and alert 9, and nothing else sent along with it.
    EXPECT_EQ(sent.packets, QList<QByteArray>{warncommand::deleteRequest(13, 42, 9)});
    // No reply arrives in this test, so the id is still waiting for its confirmation.
    EXPECT_TRUE(IndexWarnMag::instance().pendingDeletions().contains(9));
}
