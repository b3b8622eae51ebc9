// The price editors and the asset header, fed quotes through the market socket's decoder.
#include "../market/marketfixture.h"
#include "alertsfixture.h"
#include "app/alerts/alertsectionwidget.h"
#include "app/alerts/assetheaderwidget.h"
#include "app/alerts/pricealertview.h"
#include "app/alerts/pricewarnpanel.h"
#include "app/market/quotesubscriptionmanager.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/controls/smartnumericinputfield.h"

#include <QLineEdit>
#include <QTest>

using namespace app;
using namespace alertstest;

namespace {

MarketCategoryMo symbolOf(const char* code)
{
    MarketCategoryMo s({QStringLiteral("测试品种"), QString::fromLatin1(code), QStringLiteral("EDIT")});
    s.DN = QString::fromLatin1(code) + QStringLiteral(".X");
    return s;
}

// Returns once the hub's frame has handed the quote to the symbol's subscribers: a probe
// subscribed last hears it after them.
void deliver(const QString& code, double price, double histClose)
{
    // The probe has to exist before the packet is fed, and any editor under test before the probe,
    // or the wait could end too early for that editor.
    markettest::HubQuoteProbe probe(code);
    SocketFactory::instance().manager().receiveMsgPacket(
        markettest::packet(10005, [&](corekit::ByteBuffer& w) { markettest::writeQuote(w, code, price, histClose); }));
    // On a timeout the macro returns from this helper only; the calling test runs on and fails at
    // its own checks.
    QTRY_VERIFY(probe.heard(price));
}

class Editors : public AlertsTest {
protected:
    void SetUp() override
    {
        AlertsTest::SetUp();
        // The manager is a singleton that outlives the test, so the sender it had is kept to be
        // put back.
        m_previous = PriceWarnMag::instance().setSender(sent.sender());
    }
    void TearDown() override
    {
        // Must happen before the fixture is destroyed, because the installed sender points into
        // its packet list.
        PriceWarnMag::instance().setSender(m_previous);
        // The app's manager holds what the editors appended.
        corekit::ByteBuffer empty(reply(1, [](corekit::ByteBuffer& w) { w.writeInt16(0); }));
        // A list reply with a count of 0 replaces what the manager holds, so the next test starts
        // without alerts.
        PriceWarnMag::instance().handleWarnOperationMessage(empty);
        AlertsTest::TearDown();
    }
    markettest::ScopedMarketState market;
    SentPackets sent;

private:
    WarnChannel::Sender m_previous;
};

} // namespace

TEST(PriceAlertFormRules, FillsFromTheFirstQuoteAndFollowsEdits)
{
    PriceAlertForm f;
    // The result tells whether a side was filled. From 100 the sides go 0.2 percent up and down,
    // to 100.2 and 99.8, and the fall percent is negative in this form.
    EXPECT_TRUE(f.takeQuote(100));
    EXPECT_DOUBLE_EQ(f.risePrice, 100.2);
    EXPECT_NEAR(f.risePercent, 0.2, 1e-9);
    EXPECT_DOUBLE_EQ(f.fallPrice, 99.8);
    EXPECT_NEAR(f.fallPercent, -0.2, 1e-9);
    EXPECT_FALSE(f.takeQuote(101)) << "filled sides stay";
    // A price of 0 marks a side as unfilled, so the quote of 50 fills the rise again with 50 x
    // 1.002 = 50.1.
    f.editRisePrice(0);
    EXPECT_TRUE(f.takeQuote(50)) << "a side set to 0 is filled again";
    EXPECT_DOUBLE_EQ(f.risePrice, 50 * 1.002);
    // Percent edits measure from the latest quote taken: 50 less 1 percent is 49.5.
    f.editFallPercent(-1);
    EXPECT_DOUBLE_EQ(f.fallPrice, 49.5);
    // One side is on at a time here: switching either off switches the other on, so the form
    // cannot end up with nothing to set.
    f.setRiseOn(false);
    EXPECT_TRUE(f.fallOn);
    f.setFallOn(false);
    EXPECT_TRUE(f.riseOn);
}

TEST(PriceWarnFormRules, StartsFromTheAlertAndMeasuresFromTheFirstQuote)
{
    // The alert has an upper bound of 105 and no lower one, so only the rise side starts on. The
    // quote of 100 then gives the rise its 5 percent, and the unset fall side gets the default 0.2
    // percent, without a minus sign in this form.
    PriceWarnForm f = PriceWarnForm::fromWarn(priceWarn(1, 0, 105000000));
    f.takeQuote(100);
    EXPECT_TRUE(f.riseOn);
    EXPECT_DOUBLE_EQ(f.risePrice, 105);
    EXPECT_NEAR(f.risePercent, 5, 1e-9);
    EXPECT_FALSE(f.fallOn);
    EXPECT_DOUBLE_EQ(f.fallPercent, 0.2);
    EXPECT_DOUBLE_EQ(f.fallPrice, 99.8);
    f.takeQuote(120);
    EXPECT_DOUBLE_EQ(f.p0, 100) << "the first quote fixes the reference";
    f.editFallPercent(1);
    // Moving the reference by hand shows that the percent is applied to p0: 1 percent below 50 is
    // 49.5, where the old reference of 100 would give 99.
    f.p0 = 50;
    f.editFallPercent(1);
    EXPECT_DOUBLE_EQ(f.fallPrice, 49.5);

    // The lower bound of 95 is dropped entirely: the fall side is off and its percent is the
    // default 0.2.
    const PriceWarnForm both = PriceWarnForm::fromWarn(priceWarn(2, 0, 105000000, 95000000));
    EXPECT_TRUE(both.riseOn);
    EXPECT_FALSE(both.fallOn) << "an alert with both bounds keeps its upper one";
    EXPECT_DOUBLE_EQ(both.fallPercent, 0.2);
}

struct ConfirmCase {
    // Also used as the suffix of the generated test name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    std::function<void(PriceWarnForm&)> edit;
    const char* refusal; // "" = accepted
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.name; }

class PriceWarnConfirm : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(PriceWarnConfirm, RefusesWhatCannotBeAnAlert)
{
    PriceWarnForm f = PriceWarnForm::fromWarn(priceWarn(1, 0, 105000000));
    GetParam().edit(f);
    const auto refusal = f.confirmRefusal();
    // An accepted form gives no value, which is turned into an empty string to match the "" in the
    // table.
    EXPECT_EQ(refusal.value_or(QString()), QString::fromUtf8(GetParam().refusal));
}

// Each case starts from a stored alert at 105. The unchanged one passes the price check, as 105 is
// above the quote of 100, and is refused only because that alert already exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceWarnConfirm,
    ::testing::Values(ConfirmCase{"unchanged", [](PriceWarnForm& f) { f.takeQuote(100); }, "已存在此价格提醒"},
                      ConfirmCase{"rise_at_the_latest_price",
                                  [](PriceWarnForm& f) {
                                      f.takeQuote(100);
                                      // Equal to the quote, which is the edge of the rule: the
                                      // upper price has to be strictly greater.
                                      f.editRisePrice(100);
                                  },
                                  "上限价格必须大于当前价格"},
                      ConfirmCase{"no_check_before_a_quote", [](PriceWarnForm& f) { f.editRisePrice(1); }, ""},
                      ConfirmCase{"fall_above_the_latest_price",
                                  [](PriceWarnForm& f) {
                                      f.takeQuote(100);
                                      // The stored alert has no lower bound and so starts with
                                      // this side off; it is switched on before its price is set.
                                      f.setFallOn(true);
                                      f.editFallPrice(101);
                                  },
                                  "下限价格必须小于当前价格"},
                      ConfirmCase{"a_new_rise", [](PriceWarnForm& f) {
                                      f.takeQuote(100);
                                      // 106 is above the quote and differs from the stored 105, so
                                      // neither refusal applies.
                                      f.editRisePrice(106);
                                  },
                                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Editors, PriceAlertViewFillsFromTheFirstQuoteAndSetsTheRise)
{
    const MarketCategoryMo s = symbolOf("PAV1");
    // Owned by the window, which deletes it when the fixture is destroyed.
    auto* view = new PriceAlertView(s, &window);
    int closed = 0;
    QObject::connect(view, &PriceAlertView::closeRequested, [&closed] { ++closed; });
    deliver(s.fullCode(), 100, 99);
    EXPECT_EQ(view->riseSection()->priceField()->text(), QStringLiteral("100.20"));
    EXPECT_EQ(view->riseSection()->percentField()->text(), QStringLiteral("0.20"));
    EXPECT_EQ(view->fallSection()->priceField()->text(), QStringLiteral("99.80"));
    EXPECT_EQ(view->fallSection()->percentField()->text(), QStringLiteral("-0.20"));
    EXPECT_TRUE(view->riseSection()->switchControl()->shownValue());
    EXPECT_FALSE(view->fallSection()->switchControl()->shownValue());

    // A tap on the rise switch turns the fall side on and the rise fields off.
    view->riseSection()->switchControl()->tap();
    EXPECT_TRUE(view->form().fallOn);
    EXPECT_FALSE(view->form().riseOn);
    EXPECT_TRUE(view->fallSection()->switchControl()->shownValue());
    // Switching the fall off brings the rise back on, so the confirm below sends an upper bound.
    view->fallSection()->switchControl()->tap();
    EXPECT_TRUE(view->form().riseOn);

    view->confirm();
    EXPECT_EQ(closed, 1);
    // Sub-operation 2 carries the alert being set. The fatal check also protects the index into
    // the list on the next line.
    ASSERT_EQ(sent.count(2), 1);
    // Skips the two 16-bit fields in front, 4 bytes, so that the read starts at the alert itself.
    corekit::ByteBuffer r(sent.withSubOp(2)[0].mid(4));
    STWarn w;
    w.read(r);
    EXPECT_EQ(w.warnMore, warnScale(100.20)) << "the price shown, not 100 x 1.002";
    EXPECT_EQ(w.strCodeMarket, s.fullCode());
}

TEST_F(Editors, ACardOpenedAgainStartsFromTheQuoteNowAndStoresThePriceShown)
{
    const MarketCategoryMo s = symbolOf("XAU2");
    QObject chart; // the chart keeps the symbol's quotes coming
    // The returned handle keeps the subscription and has to stay in scope for the whole test.
    // Being declared after the chart, it is released before the chart is destroyed.
    auto keep = QuoteHub::instance().subscribe(s.fullCode(), &chart, [](const QuoteMo&) {});
    deliver(s.fullCode(), 2646.64, 2640);
    {
        PriceAlertView first(s, &window);
        // No quote arrives while this card is open: it fills in its constructor from the one
        // remembered, 2646.64 x 1.002 = 2651.933, shown as 2651.93.
        EXPECT_EQ(first.riseSection()->priceField()->text(), QStringLiteral("2651.93"));
    }
    // Opened again on the last quote heard, which the market has left behind: the next quote
    // is the price the card starts from.
    auto* view = new PriceAlertView(s, &window);
    EXPECT_EQ(view->riseSection()->priceField()->text(), QStringLiteral("2651.93"));
    // The sides filled from the remembered quote are filled once more by the first live one:
    // 2757.77 gives 2763.2855 and 2752.2545, shown as 2763.29 and 2752.25.
    deliver(s.fullCode(), 2757.77, 2640);
    EXPECT_EQ(view->riseSection()->priceField()->text(), QStringLiteral("2763.29"));
    EXPECT_EQ(view->fallSection()->priceField()->text(), QStringLiteral("2752.25"));
    view->confirm();
    ASSERT_EQ(sent.count(2), 1);
    corekit::ByteBuffer r(sent.withSubOp(2)[0].mid(4));
    STWarn w;
    w.read(r);
    // The bound sent is the rounded text of the field, not the unrounded 2763.28554.
    EXPECT_EQ(w.warnMore, warnScale(2763.29));

    // A symbol finer than the fields' two decimals keeps its own, so the bound stays above the price.
    MarketCategoryMo fine = symbolOf("EU5");
    // At two decimals 1.0504 x 1.002 = 1.0525008 would round to 1.05, below the price itself. Five
    // decimals give 1.05250.
    fine.decimal = 5;
    deliver(fine.fullCode(), 1.0504, 1.04);
    auto* fx = new PriceAlertView(fine, &window);
    fx->confirm();
    // The count includes the request confirmed earlier in this test, so the new one is at index 1.
    ASSERT_EQ(sent.count(2), 2);
    corekit::ByteBuffer fr(sent.withSubOp(2)[1].mid(4));
    STWarn fw;
    fw.read(fr);
    EXPECT_EQ(fw.warnMore, warnScale(1.05250));

    // A value the user set is not replaced by a later quote.
    auto* edited = new PriceAlertView(s, &window);
    // Reports the value as the field does after an edit. Without it the quote of 2760 would refill
    // the side with 2765.52.
    edited->riseSection()->priceField()->changed(2800);
    deliver(s.fullCode(), 2760, 2640);
    EXPECT_EQ(edited->form().risePrice, 2800);
    delete edited;
}

TEST_F(Editors, SignedOutTheEditorStaysOpenAndSaysWhy)
{
    // Undoes the sign-in from the fixture's set-up. The quote is still delivered before the
    // confirm, so the form has prices and only the missing user stops it.
    session.setUserId(QString());
    const MarketCategoryMo s = symbolOf("PAV2");
    auto* view = new PriceAlertView(s, &window);
    int closed = 0;
    QObject::connect(view, &PriceAlertView::closeRequested, [&closed] { ++closed; });
    deliver(s.fullCode(), 100, 99);
    view->confirm();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("用户未登录")});
    EXPECT_TRUE(sent.packets.isEmpty());
}

TEST_F(Editors, PriceWarnPanelSubscribesItsSymbolAndRefusesTheUnchangedAlert)
{
    const MarketCategoryMo s = symbolOf("PWP1");
    // This is state of a singleton, so the test sets it back at its end.
    QuoteSubscriptionManager::instance().setQuotationTabActive(true);
    auto* panel = new PriceWarnPanel(s, priceWarn(3, 0, 105000000), &window);
    EXPECT_EQ(QuoteSubscriptionManager::instance().holderCount() > 0, true);
    // The panel measures the stored bound from this quote: 105 is 5 percent above 100. The fall
    // percent reads 0.20 here, while the alert view shows -0.20 for the same price.
    deliver(s.fullCode(), 100, 99);
    EXPECT_EQ(panel->riseSection()->priceField()->text(), QStringLiteral("105.00"));
    EXPECT_EQ(panel->riseSection()->percentField()->text(), QStringLiteral("5.00"));
    EXPECT_EQ(panel->fallSection()->priceField()->text(), QStringLiteral("99.80"));
    EXPECT_EQ(panel->fallSection()->percentField()->text(), QStringLiteral("0.20"));
    EXPECT_LE(panel->sizeHint().height(), PriceWarnPanel::kMaxHeight);

    panel->confirm();
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("已存在此价格提醒")});
    EXPECT_TRUE(sent.packets.isEmpty());

    panel->remove();
    // Comparing the whole list also proves that the refused confirm sent nothing and that removing
    // sends a single request.
    EXPECT_EQ(sent.packets, QList<QByteArray>{warncommand::deleteRequest(3, 42, 3)});
    // Read just before the delete, because the count covers all holders in the app and only the
    // difference belongs to this panel.
    const int holders = QuoteSubscriptionManager::instance().holderCount();
    delete panel;
    EXPECT_EQ(QuoteSubscriptionManager::instance().holderCount(), holders - 1);
    QuoteSubscriptionManager::instance().setQuotationTabActive(false);
}

TEST_F(Editors, PriceWarnPanelChangesTheEditedAlertUnderItsId)
{
    const MarketCategoryMo s = symbolOf("PWP2");
    STWarn fired = priceWarn(3, 1, 2700000000);
    // The alert must carry the panel's own code, because the sample alert is made for another
    // symbol.
    fired.strCodeMarket = s.fullCode();
    corekit::ByteBuffer held(reply(1, [&](corekit::ByteBuffer& w) {
        w.writeInt16(1);
        fired.write(w);
    }));
    // The manager has to hold the alert before it is edited, or the test could not tell a change
    // from an addition.
    PriceWarnMag::instance().handleWarnOperationMessage(held);
    auto* panel = new PriceWarnPanel(s, fired, &window);
    // The old bound of 2700 now lies below the price, so the edit needs a value above 2750 to be
    // accepted.
    deliver(s.fullCode(), 2750, 2700);
    QLineEdit* edit = panel->riseSection()->priceField()->lineEdit();
    edit->setFocus();
    // With the old text selected, the typed digits replace it instead of being inserted into it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2800"));
    edit->clearFocus();
    panel->confirm();

    ASSERT_EQ(sent.count(2), 1);
    corekit::ByteBuffer r(sent.withSubOp(2)[0].mid(4));
    STWarn out;
    out.read(r);
    EXPECT_EQ(out.warnID, 3) << "a change of the alert, not a second one";
    // The alert went in with state 1 and comes out with 0, so a changed alert counts as not yet
    // fired.
    EXPECT_EQ(out.state, 0);
    EXPECT_EQ(out.warnMore, warnScale(2800));
    EXPECT_EQ(out.warnLess, kWarnNoLowerBound);
    EXPECT_EQ(out.strCodeMarket, s.fullCode());
    // No answer from the service has been fed in, so the manager changes its own copy as soon as
    // the request is made.
    const QList<STWarn> now = PriceWarnMag::instance().getAllWarns();
    ASSERT_EQ(now.size(), 1) << "nothing appended beside it";
    EXPECT_EQ(now[0].warnMore, warnScale(2800));
    EXPECT_EQ(now[0].state, 0);
    delete panel;
}

TEST_F(Editors, AssetHeaderFollowsItsOwnCodeOnly)
{
    const MarketCategoryMo s = symbolOf("AHW1");
    AssetHeaderWidget header(s, s.fullCode(), &window);
    EXPECT_EQ(header.percentText(), QStringLiteral("+0.00%")) << "zeros in the rise colour before a quote";
    EXPECT_EQ(header.numberColor(), QColor::fromRgba(AssetHeaderWidget::kRise));
    // A quote for another code has reached its subscribers by the time this returns, so an empty
    // header afterwards shows it was filtered and not merely late.
    deliver(QStringLiteral("OTHER.EDIT"), 50, 40);
    EXPECT_FALSE(header.latestQuote().has_value());
    // The change is measured from the historical close: 99 - 100 = -1, which is -1.00 percent of
    // 100.
    deliver(s.fullCode(), 99, 100);
    EXPECT_EQ(header.priceText(), QStringLiteral("99.00"));
    EXPECT_EQ(header.percentText(), QStringLiteral("-1.00%"));
    EXPECT_EQ(header.changeText(), QStringLiteral("-1.00"));
    EXPECT_EQ(header.numberColor(), QColor::fromRgba(AssetHeaderWidget::kFall));
    // No change counts as a rise, with a plus sign and the rise colour, the same as before the
    // first quote.
    deliver(s.fullCode(), 100, 100);
    EXPECT_EQ(header.percentText(), QStringLiteral("+0.00%"));
    EXPECT_EQ(header.numberColor(), QColor::fromRgba(AssetHeaderWidget::kRise));
}

TEST_F(Editors, AnEditorOpensOnTheLastQuoteHeard)
{
    const MarketCategoryMo s = symbolOf("LQ1");
    // Something else on screen keeps the symbol's quotes coming.
    QObject chart;
    auto keep = QuoteHub::instance().subscribe(s.fullCode(), &chart, [](const QuoteMo&) {});
    // Delivered before any editor exists and not repeated, so whatever the widgets below show was
    // read while they were being constructed.
    deliver(s.fullCode(), 100, 99);

    AssetHeaderWidget header(s, s.fullCode(), &window);
    EXPECT_EQ(header.priceText(), QStringLiteral("100.00"));
    EXPECT_EQ(header.changeText(), QStringLiteral("+1.00"));
    auto* view = new PriceAlertView(s, &window);
    EXPECT_EQ(view->riseSection()->priceField()->text(), QStringLiteral("100.20"));
    auto* panel = new PriceWarnPanel(s, priceWarn(4, 0, 105000000), &window);
    // The alert's 105 measured from the remembered 100, without waiting for a live quote.
    EXPECT_EQ(panel->riseSection()->percentField()->text(), QStringLiteral("5.00"));
    delete view;
    delete panel;
}
