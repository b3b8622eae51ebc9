// The alert list and editors against quvio-sim's alert book, seeded from the simulator's own
// seed file for the signed-in user.
#include "../market/marketfixture.h"
#include "app/alerts/indicatoralertpanels.h"
#include "app/alerts/indicatoralertview.h"
#include "app/alerts/pricewarnpanel.h"
#include "app/alerts/warnindicatoralertopener.h"
#include "app/alerts/warnlistwidget.h"
#include "app/alerts/warntabs.h"
#include "app/market/marketseams.h"
#include "screensfixture.h"
#include "sim/simserver.h"
#include "uikit/controls/customdropdownselect.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace app;
using namespace alertstest;

namespace {

const QString kSimGold = QStringLiteral("XAUUSD.GOODS");
const QString kSimSilver = QStringLiteral("XAGUSD.GOODS");

// The market is fixed to GOODS, the suffix both names above end in, so a symbol built here can be
// matched with the seeded alert codes. DN is taken from fullCode() and not passed in.
MarketCategoryMo simSymbol(const char* cn, const char* code)
{
    MarketCategoryMo s({QString::fromUtf8(cn), QString::fromLatin1(code), QStringLiteral("GOODS")});
    s.DN = s.fullCode();
    return s;
}

// Blocks the test but keeps the event loop turning while it waits, up to five seconds. Returns the
// HTTP status, -1 when the reply did not finish in time, and 0 when it finished without a status,
// because toInt() of an unset attribute is 0. Callers compare with 200, so all of these fail the
// test.
int post(const QString& url, const ordered_json& body)
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* r = nam.post(req, corekit::dumpJson(body));
    if (!QTest::qWaitFor([r] { return r->isFinished(); }, 5000))
        return -1;
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r->deleteLater();
    return status;
}

// Flattens the groups into one list and puts the code before each row, so one comparison checks
// both grouping and text. A fired gold alert reads "XAUUSD.GOODS KDJ指标(9,3,3)+已提醒".
QStringList rowsOf(const QWidget* list)
{
    QStringList out;
    for (const GroupView& g : groupsOf(list))
        for (const QString& r : g.rows)
            out << g.code + QLatin1Char(' ') + r;
    return out;
}

// The app's managers on the socket, as the composition root wires them.
class ScreensSim : public AlertsTest {
protected:
    void SetUp() override
    {
        AlertsTest::SetUp();
        corekit::LocalStorageUtil::init(dirs.supportDir());
        corekit::CollectStorageUtil::init(dirs.supportDir());
        corekit::LocalStorageUtil::setData(QStringLiteral("strOppKey"), true);
        qputenv("QUVIO_LOG_URL", "http://127.0.0.1:1");
        MarketDataMo data;
        data.allStock = QList<MarketCategoryMo>{simSymbol("现货黄金", "XAUUSD"), simSymbol("现货白银", "XAGUSD")};
        SymbolUtil::symbolUtil().saveMarketData(data);
        // The managers are singletons and outlive a test, so whatever an earlier test left in them
        // goes before the first login.
        PriceWarnMag::instance().clearAllWarns();
        IndexWarnMag::instance().resetForTests();
        MarketSocketLog::resetForTests();
        sim.marketFeed().setTiming({40, 300, 0});
        ASSERT_TRUE(sim.start());
        // The seed file's VIP account is the signed-in user here.
        QString why;
        // The lambda turns a seed account's mobile into a user id: 42 for one account, 0 for the
        // others. 42 is also the userId the second test seeds for. The reason in why is streamed
        // after the load has failed, so it is filled in by then.
        ASSERT_TRUE(sim.alerts().loadSeedFile(testkit::fixturePath(QStringLiteral("../tools/sim/data/alerts.json")),
                                              [](const QString& mobile) { return mobile == QLatin1String("13800000002") ? 42 : 0; }, &why))
            << why.toStdString();
        // The walk's lines would fire the seeded and the saved indicator alerts at random (a J
        // line below 0.01 on minute bars often does): these screens see them fire only
        // through the trigger route.
        ASSERT_EQ(post(sim.httpBase() + QStringLiteral("/__sim/alerts/index-watch"), {{"on", false}}), 200);
        // Has to come after sim.start(), which brings up the server this URL points to, and before
        // connectSocket().
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        // A copy, taken before the two hooks below are replaced; TearDown puts it back.
        m_seams = MarketSeams::current();
        // Both kinds of alert reply enter through the price manager; the fixture's indexList()
        // feeds the same handler.
        MarketSeams::current().warnOperation = [](corekit::ByteBuffer& r) { PriceWarnMag::instance().handleWarnOperationMessage(r); };
        MarketSeams::current().marketOpened = [] {
            PriceWarnMag::instance().onMarketOpened();
            IndexWarnMag::instance().onMarketOpened();
        };
        window.resize(1280, 720);
        window.show();
    }
    void TearDown() override
    {
        // Popups go first, so no open panel follows the emptying of the managers below.
        for (CommonPopupPanel* p : window.findChildren<CommonPopupPanel*>())
            delete p;
        MarketSeams::current() = m_seams;
        qunsetenv("QUVIO_MARKET_WS_URL");
        PriceWarnMag::instance().clearAllWarns();
        IndexWarnMag::instance().resetForTests();
        corekit::CollectStorageUtil::init(dirs.supportDir() + QStringLiteral("/gone"));
        qunsetenv("QUVIO_LOG_URL");
        AlertsTest::TearDown();
    }
    // Reads the login count before init() and waits for one more, so an earlier login can't
    // satisfy the wait. The alert lists arrive in their own replies, so callers still wait for the
    // rows afterwards.
    void connectSocket()
    {
        const int logins = sim.marketFeed().loginCount;
        SocketFactory::instance().init();
        WAIT_UNTIL_MS(sim.marketFeed().loginCount == logins + 1, 8000);
    }
    // The id of the first indicator alert in the book. With an empty book, value(0) yields a
    // default-built alert, so call it while the book holds one.
    [[nodiscard]] quint32 indexId() { return sim.alerts().indexAlerts().value(0).warnId; }

    // Declared before sim, so it is built first and destroyed after the server is gone.
    markettest::ScopedMarketState market;
    sim::SimServer sim;

private:
    MarketSeams m_seams;
};

} // namespace

TEST_F(ScreensSim, AfterLoginBothTabsListTheSeededGroupsAndFollowTriggersAndTheCleanUp)
{
    WarnListWidget list(&window);
    list.resize(414, 500);
    list.show();
    // The widget exists before the login, so the rows below can only come from the replies that
    // follow.
    EXPECT_TRUE(showsEmpty(list.priceList()));
    connectSocket();
    WAIT_UNTIL(groupsOf(list.priceList()).size() == 3);
    const QList<GroupView> groups = groupsOf(list.priceList());
    EXPECT_EQ(groups[0].code, kSimGold);
    EXPECT_EQ(groups[0].header, QStringLiteral("现货黄金"));
    EXPECT_EQ(groups[0].rows, (QStringList{QStringLiteral("价格大于 2700.00"), QStringLiteral("价格小于 2580.00")}));
    EXPECT_EQ(groups[1].rows, (QStringList{QStringLiteral("价格大于 32.00"), QStringLiteral("价格小于 30.00+已提醒")}));
    // The store was given gold and silver alone, so this group has no symbol name to show and its
    // header is the bare code.
    EXPECT_EQ(groups[2].header, QStringLiteral("XY"));
    list.tabs()->setCurrentIndex(1);
    WAIT_UNTIL(rowsOf(list.indicatorList()) == QStringList{kSimGold + QStringLiteral(" KDJ指标(9,3,3)")});

    // The book fires the KDJ alert: the row is marked.
    ASSERT_EQ(post(sim.httpBase() + QStringLiteral("/__sim/alerts/trigger"),
                   {{"warnId", indexId()}, {"iIndex", 0}, {"fUserVal", 80000000}, {"fTriggerVal", 81000000}}),
              200);
    WAIT_UNTIL(rowsOf(list.indicatorList()) == QStringList{kSimGold + QStringLiteral(" KDJ指标(9,3,3)+已提醒")});

    // Each tab's clean-up: the fired rows go once the list reply came.
    IndexWarnMag::instance().deleteInvalidWarns();
    // The one indicator alert had fired, so its tab ends up empty.
    WAIT_UNTIL(showsEmpty(list.indicatorList()));
    PriceWarnMag::instance().deleteInvalidWarns();
    // Five seeded price alerts, one of them fired, leave four rows.
    WAIT_UNTIL(rowsOf(list.priceList()).size() == 4);
    EXPECT_FALSE(rowsOf(list.priceList()).join(' ').contains(QStringLiteral("已提醒")));
}

TEST_F(ScreensSim, AKdjSaveShowsAfterTheBooksReplyAndDeleteInTheEditPanelRemovesItsRow)
{
    // The seed route takes indicator alerts as the seed file writes them.
    ASSERT_EQ(post(sim.httpBase() + QStringLiteral("/__sim/alerts/seed"),
                   {{"userId", 42}, {"code", "XAGUSD.GOODS"}, {"indexType", 5}, {"timeType", 6}, {"settings", {6, 12, 24}},
                    {"cmps", {{{"type", 3}, {"value", 20000000}}}}}),
              200);
    WarnListWidget list(&window);
    list.resize(414, 500);
    list.show();
    connectSocket();
    WAIT_UNTIL(rowsOf(list.indicatorList()) == (QStringList{kSimGold + QStringLiteral(" KDJ指标(9,3,3)"),
                                                           kSimSilver + QStringLiteral(" RSI指标(6,12,24)")}));

    // Silver, because gold already has a KDJ row from the seed file and a new one there could not
    // be told apart.
    CommonPopupPanel* popup = openIndicatorAlertPanel(&window, QStringLiteral("KDJ"), simSymbol("现货白银", "XAGUSD"));
    ASSERT_NE(popup, nullptr);
    auto* panel = popup->findChild<IndicatorAlertPanel*>();
    panel->comparisonSelect(2)->showMenu();
    panel->comparisonSelect(2)->pickRow(3);
    panel->_onSaveClick();
    WAIT_UNTIL(toasts().contains(QStringLiteral("添加指标预警成功")));
    WAIT_UNTIL(rowsOf(list.indicatorList()).contains(kSimSilver + QStringLiteral(" KDJ指标(9,3,3)")));
    // The seeded gold KDJ, the RSI posted above and the KDJ just saved.
    EXPECT_EQ(sim.alerts().indexAlerts().size(), 3);

    // "删除" in the price edit panel of the first gold alert.
    tap(editIconOf(list.priceList(), 0, 0));
    auto* edit = window.findChild<PriceWarnPanel*>();
    ASSERT_NE(edit, nullptr);
    edit->remove();
    WAIT_UNTIL(groupsOf(list.priceList()).value(0).rows == QStringList{QStringLiteral("价格小于 2580.00")});
    // Five seeded alerts less the removed one. Counting in the simulator's book shows that the
    // deletion reached the server and not just the list.
    EXPECT_EQ(sim.alerts().priceAlerts().size(), 4);
}
