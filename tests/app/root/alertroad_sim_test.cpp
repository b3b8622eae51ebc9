// The price alert road as a user takes it, against quvio-sim with its drift on: the chart
// head's bell opens "预警" with the live quote and the rise price at +0.2 %, "确定" sets the
// alert ("添加预警成功"), the drifting quotes reach the bound and "预警已触发" appears; "预警列表"
// then lists it as fired beside the seeded groups, and its second tab the seeded KDJ alert.
#include "app/alerts/alertsectionwidget.h"
#include "app/alerts/alertssetup.h"
#include "app/alerts/indexwarnmag.h"
#include "app/alerts/pricealertview.h"
#include "app/alerts/pricewarnmag.h"
#include "app/alerts/indicatoralertview.h"
#include "app/alerts/warnalertpanel.h"
#include "app/alerts/warnchannel.h"
#include "app/alerts/warnlistkit.h"
#include "app/alerts/warnlistwidget.h"
#include "app/alerts/warntabs.h"
#include "app/chart/chartboard.h"
#include "app/chart/focusquotecontroller.h"
#include "app/chart/head/chartheadwidget.h"
#include "app/market/marketseams.h"
#include "app/market/marketsocketlog.h"
#include "app/market/quotesubscriptionmanager.h"
#include "app/market/socketfactory.h"
#include "app/root/quoteschartboard.h"
#include "corekit/localstorageutil.h"
#include "corekit/net/bytebuffer.h"
#include "sim/simserver.h"
#include "support/fakesession.h"
#include "testenv.h"
#include "uikit/controls/customtabbarwidget.h"
#include "uikit/controls/smartnumericinputfield.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/toast.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/popuppanel.h"
#include "waituntil.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>


using namespace app;

namespace {

// The widgets live in window, which is declared after sim and session and so is destroyed before
// them. Much of what SetUp installs is process-wide and outlives the fixture, so each such install
// needs its counterpart in TearDown.
class AlertRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        corekit::LocalStorageUtil::init(dirs.supportDir());
        session.setUserId(QStringLiteral("42"));
        session.setToken(QStringLiteral("tk"));
        session.setQuoteFrequencyMs(0);
        MarketSocketLog::resetForTests();
        sim.marketFeed().setTiming({40, 300, 0});
        sim.alerts().driftMs = 1500;
        sim.alerts().setDrift(true);
        ASSERT_TRUE(sim.start());
        // The address is read once start() has succeeded, and the variable must be in place before
        // the test body calls SocketFactory's init().
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        // A copy taken before the installs below, so that TearDown can write back the seams as
        // they were. Taken later, it could hold what this fixture installed.
        m_seams = MarketSeams::current();
        AlertsSetup::install(session);
        chart::ChartBoard::install(std::make_shared<QuotesChartBoard>());
        QuoteSubscriptionManager::instance().setQuotationTabActive(true);
        window.resize(1280, 720);
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        window.setPalette(pal);
        // The test looks for toasts and dialogs below this window, so they have to be parented
        // here to be found.
        MyGlobal::setRootWindow(&window);
    }
    void TearDown() override
    {
        // Done while the root window is still set and alive; the next line lets go of it before
        // the member is destroyed.
        MyGlobal::removeAllToasts();
        MyGlobal::setRootWindow(nullptr);
        QuoteSubscriptionManager::instance().setQuotationTabActive(false);
        chart::ChartBoard::install(nullptr);
        MarketSeams::current() = m_seams;
        corekit::ByteBuffer empty(QByteArray::fromHex("01000000"));
        PriceWarnMag::instance().handleWarnOperationMessage(empty);
        // The manager is a process-wide instance, so alerts left in it would show up in the next
        // test.
        IndexWarnMag::instance().resetForTests();
        qunsetenv("QUVIO_MARKET_WS_URL");
    }
    // Reads the toasts anew on each call, so a wait that polls it sees only those on screen at
    // that moment.
    [[nodiscard]] QStringList toasts() const
    {
        QStringList out;
        for (Toast* t : Toast::toastsIn(&window))
            out << t->text();
        return out;
    }

    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
    QWidget window;

private:
    MarketSeams m_seams;
};

} // namespace

TEST_F(AlertRoad, TheBellSetsARiseAlertAndTheDriftFiresIt)
{
    MarketCategoryMo gold({QStringLiteral("现货黄金"), QStringLiteral("XAUUSD"), QStringLiteral("GOODS")});
    auto* col = new QVBoxLayout(&window);
    col->setContentsMargins(12, 0, 12, 0);
    chart::ChartHeadWidget::Args a;
    a.symbol = gold;
    auto* head = new chart::ChartHeadWidget(a, &window);
    col->addWidget(head);
    col->addStretch(1);
    window.show();
    // Seeded as the simulator's seed file does: a fired silver alert and a KDJ alert that
    // never fires, so the drift only moves gold toward the new alert.
    sim.alerts().seedJson(42, ordered_json{{"code", "XAGUSD.GOODS"}, {"warnLess", 600000000}, {"state", 1}});
    sim.alerts().seedJson(42, ordered_json{{"code", "XAUUSD.GOODS"}, {"indexType", 3}, {"timeType", 5}, {"settings", {9, 3, 3}},
                                           {"cmps", {{{"type", 3}, {"value", -1000000000000LL}}}}});
    // The client starts only now, so both seeded alerts are already held by the simulator when it
    // logs in.
    SocketFactory::instance().init();
    WAIT_UNTIL_MS(sim.marketFeed().loginCount >= 1, 8000);
    // The bell is tapped only once the head has a quote, because the form works out its rise price
    // from the latest one.
    WAIT_UNTIL_MS(head->quoteController()->primaryQuote(), 5000);

    head->onWarnTap();
    ASSERT_NE(head->alertPopup(), nullptr);
    auto* panel = head->alertPopup()->findChild<WarnAlertPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->tabs()->tabBar()->tabText(0), QStringLiteral("价格预警"));
    EXPECT_EQ(panel->tabs()->tabBar()->tabText(1), QStringLiteral("指标预警"));
    auto* view = head->alertPopup()->findChild<PriceAlertView*>();
    ASSERT_NE(view, nullptr);
    WAIT_UNTIL_MS(view->form().latest > 0, 5000);
    // Nothing waits between here and confirm(), so the checks below all see the form as of one
    // quote although the drift goes on.
    const double latest = view->form().latest;
    // The field shows two decimals while the form keeps the full product. A latest price of
    // 2345.67 gives 2345.67 * 1.002 = 2350.36134, shown as 2350.36.
    EXPECT_EQ(view->riseSection()->priceField()->text(), QString::number(view->form().risePrice, 'f', 2));
    EXPECT_NEAR(view->form().risePrice, latest * 1.002, 1e-9);
    EXPECT_TRUE(view->form().riseOn);

    view->confirm();
    WAIT_UNTIL_MS(toasts().contains(QStringLiteral("添加预警成功")), 5000);
    ASSERT_EQ(sim.alerts().priceAlerts().size(), 2) << "the seeded one and the new one";

    // This wait also covers the time the quotes need to climb to the bound, so it is longer than
    // the one for the toast.
    WAIT_UNTIL_MS(!window.findChildren<OverlayDialog*>().isEmpty(), 8000);
    OverlayDialog* dialog = window.findChildren<OverlayDialog*>().first();
    QStringList texts;
    // The labels are checked by position, title first and body second. A label added ahead of them
    // in the card would shift both indices.
    for (QLabel* l : dialog->card()->findChildren<QLabel*>())
        texts << l->text();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("预警已触发"));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("品种：") + WarnChannel::symbolName(QStringLiteral("XAUUSD.GOODS"))));
    WAIT_UNTIL(testkit::animationsSettled(&window));
    const QString path = testkit::saveSnapshot(&window, QStringLiteral("alerts_road_1280"));
    EXPECT_FALSE(path.isEmpty());
    // The dialog alone does not prove that the manager's own record changed. The lookup is
    // repeated on each poll and tested for null first, so no pointer is kept across the wait. The
    // new alert is the last one because the silver one was seeded before it.
    WAIT_UNTIL_MS(PriceWarnMag::instance().findWarnByID(sim.alerts().priceAlerts().last().warnId)
                        && PriceWarnMag::instance().findWarnByID(sim.alerts().priceAlerts().last().warnId)->state == 1,
                    5000);

    // "预警列表": the new alert fired under XAUUSD, beside the seeded silver group.
    for (OverlayDialog* d : window.findChildren<OverlayDialog*>())
        delete d;
    head->showWarnListDesktop();
    ASSERT_NE(head->alertListPopup(), nullptr);
    auto* list = head->alertListPopup()->findChild<WarnListWidget*>();
    ASSERT_NE(list, nullptr);
    // Gives one string per row: the group's full code, the row's text and, if it has fired, the
    // mark " 已提醒". Groups are found by the object name "warnGroup", so renaming it would give an
    // empty list here. A group without rows adds nothing.
    auto rowsOf = [](const QWidget* page) {
        QStringList out;
        for (QWidget* g : page->findChildren<QWidget*>(QStringLiteral("warnGroup")))
            for (warnlist::WarnRow* row : g->findChildren<warnlist::WarnRow*>())
                out << g->property("fullCode").toString() + QLatin1Char(' ') + row->text() +
                           (row->fired() ? QStringLiteral(" 已提醒") : QString());
        return out;
    };
    const QStringList prices = rowsOf(list->priceList());
    // Prices travel as integers scaled by 1000000: the seeded warnLess of 600000000 is listed as
    // 600.00.
    ASSERT_EQ(prices.size(), 2) << prices.join('|').toStdString();
    // Groups in the held order: the seeded one came first.
    EXPECT_EQ(prices[0].toStdString(), "XAGUSD.GOODS 价格小于 600.00 已提醒");
    // Only the start and the end are compared, since the bound in between depends on the quote at
    // the time the form was filled.
    EXPECT_TRUE(prices[1].startsWith(QStringLiteral("XAUUSD.GOODS 价格大于 ")) && prices[1].endsWith(QStringLiteral(" 已提醒")))
        << prices[1].toStdString();
    WAIT_UNTIL(testkit::animationsSettled(&window));
    EXPECT_FALSE(testkit::saveSnapshot(&window, QStringLiteral("alerts_road_list_1280")).isEmpty());
    list->tabs()->setCurrentIndex(1);
    // The exact match also shows that the alert has not fired, as a fired row would carry the mark
    // at its end. The seeded settings {9, 3, 3} appear in the brackets.
    EXPECT_EQ(rowsOf(list->indicatorList()), QStringList{QStringLiteral("XAUUSD.GOODS KDJ指标(9,3,3)")});
    // Lets the event loop run so that the newly shown tab can lay out and paint before the
    // snapshot.
    QTest::qWait(100);
    EXPECT_FALSE(testkit::saveSnapshot(&window, QStringLiteral("alerts_road_list_tab1_1280")).isEmpty());
}
