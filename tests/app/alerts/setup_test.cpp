// The app's wiring: a 10017 the market socket decodes reaches the price manager, and the end of
// a market login asks for both lists.
#include "../market/marketfixture.h"
#include "alertsfixture.h"
#include "app/alerts/alertssetup.h"
#include "app/market/marketseams.h"

using namespace app;
using namespace alertstest;

namespace {

// install() hooks the alert managers into the global market seams, so the fixture copies the seams
// before it and restores them afterwards. Both managers share one recorder, which lets the test
// compare the order of their requests.
class Setup : public AlertsTest {
protected:
    void SetUp() override
    {
        AlertsTest::SetUp();
        m_seams = MarketSeams::current();
        m_priceSender = PriceWarnMag::instance().setSender(sent.sender());
        m_indexSender = IndexWarnMag::instance().setSender(sent.sender());
        AlertsSetup::install(session);
    }
    void TearDown() override
    {
        // A list reply with a count of zero empties the price manager, so the alert received in
        // the test does not stay in the shared instance.
        corekit::ByteBuffer empty(reply(1, [](corekit::ByteBuffer& w) { w.writeInt16(0); }));
        PriceWarnMag::instance().handleWarnOperationMessage(empty);
        IndexWarnMag::instance().resetForTests();
        PriceWarnMag::instance().setSender(m_priceSender);
        IndexWarnMag::instance().setSender(m_indexSender);
        MarketSeams::current() = m_seams;
        AlertsTest::TearDown();
    }
    markettest::ScopedMarketState market;
    SentPackets sent;

private:
    MarketSeams m_seams;
    WarnChannel::Sender m_priceSender;
    WarnChannel::Sender m_indexSender;
};

} // namespace

TEST_F(Setup, SocketMessagesReachTheManagersAndALoginAsksForBothLists)
{
    // The body is sub-operation 1, a count of 1 and then the record itself.
    SocketFactory::instance().manager().receiveMsgPacket(markettest::packet(10017, [](corekit::ByteBuffer& w) {
        w.writeInt16(1).writeInt16(1);
        priceWarn(5).write(w);
    }));
    EXPECT_EQ(PriceWarnMag::instance().getAllWarns(), QList<STWarn>{priceWarn(5)});
    // Same message type, but sub-operation 11 leads to the indicator manager.
    SocketFactory::instance().manager().receiveMsgPacket(markettest::packet(10017, [](corekit::ByteBuffer& w) {
        w.writeInt16(11).writeInt16(1);
        indexWarn(6).write(w);
    }));
    EXPECT_EQ(IndexWarnMag::instance().indexWarnList(), QList<STIndexWarn>{indexWarn(6)});

    // Calls the seam directly in place of a real login. The exact comparison fixes the price list
    // (1) before the indicator list (11), and shows that installing and receiving had sent
    // nothing.
    MarketSeams::current().marketOpened();
    EXPECT_EQ(sent.packets, (QList<QByteArray>{warncommand::listRequest(1, 42), warncommand::listRequest(11, 42)}));
}
