// The side tabs against quvio-sim: which entries each symbol gets from the simulator's
// configuration, header configuration and fluctuation status, and the pivot tab's levels.
#include "../market/marketfixture.h"
#include "detailfixture.h"

#include "app/detail/marketcharttabview.h"
#include "app/account/userinfomag.h"
#include "app/core/session.h"
#include "app/detail/fluctuation.h"
#include "app/detail/pivotpointview.h"
#include "app/detail/tabconfig.h"
#include "app/chartdata/chartsession.h"
#include "app/market/domains.h"
#include "corekit/localstorageutil.h"
#include "sim/simserver.h"
#include "snapshotcheck.h"
#include "testenv.h"
#include "uikit/skinmgr.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QVBoxLayout>

using namespace app;
using namespace app::detail;
using detailtest::symbolOf;

namespace {

// SetUp and TearDown walk this one list, so a service added here is both pointed to the simulator
// and cleared again.
const char* const kDetailEnv[] = {"QUVIO_MARKET_DINGPAN_URL", "QUVIO_MARKET_MSG_URL", "QUVIO_MARKET_INDICATORS_URL"};

// Installs three things that other tests share, the service addresses, the session user and the
// application configuration, and undoes them afterwards. The tabs are chosen from the
// configuration, so it has to come from the simulator that also answers the requests.
class DetailSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        for (const char* name : kDetailEnv)
            qputenv(name, sim.httpBase().toUtf8());
        Domains::refresh();
        // The signed-in user as the composition root installs it.
        Session::install(&UserInfoMag::instance());
        saved = ConfigUtil::configUtil().appConfig();
        ConfigUtil::configUtil().saveAppConfig(AppConfigMo::fromJson(sim.marketRest().config));
    }
    void TearDown() override
    {
        // The strip is destroyed while the session and configuration it was built on are still in
        // place.
        strip.reset();
        Session::install(nullptr);
        ConfigUtil::configUtil().saveAppConfig(saved);
        for (const char* name : kDetailEnv)
            qunsetenv(name);
        Domains::refresh();
        SkinMgr::setSkinIndex(0);
    }
    // The titles once they read as expected (the previous symbol's stay until the new load
    // answers), or as they stand after the wait.
    QStringList titlesFor(const MarketCategoryMo& symbol, const QStringList& expected)
    {
        // The strip is created by the first call and reused by later ones, so a second symbol
        // tests the change of symbol on a live strip, not a fresh build.
        if (!strip) {
            strip = std::make_unique<MarketChartTabView>(0, nullptr, symbol);
            strip->resize(700, MarketChartTabView::kHeight);
            strip->show();
        } else {
            strip->setSymbol(symbol);
        }
        // Taken right after the symbol was set. If a late answer caused a second load during the
        // waits below, the count would differ at the end.
        const int loads = strip->loadCount();
        const auto titles = [&] {
            QStringList out;
            for (const TabItem& t : strip->tabs())
                out << t.title;
            return out;
        };
        (void)QTest::qWaitFor([&] { return titles() == expected; }, 5000);
        // Gives a late reload time to show before the count and the titles are read. A wait that
        // ran out isn't reported here, as the caller compares the returned titles.
        QTest::qWait(50);
        EXPECT_EQ(strip->loadCount(), loads);
        return titles();
    }
    // Sets how the simulator answers a path from now on. It waits for the reply, so that the
    // behaviour is in place before the next request of the test.
    void behave(const ordered_json& body)
    {
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(sim.httpBase() + QStringLiteral("/__sim/detail/behaviour")));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* r = nam.post(req, QByteArray::fromStdString(body.dump()));
        (void)QTest::qWaitFor([r] { return r->isFinished(); }, 3000);
        r->deleteLater();
    }
    QList<sim::HttpCall> callsTo(const QString& path) { return sim.routes().calls(path); }

    sim::SimServer sim;
    AppConfigMo saved;
    std::unique_ptr<MarketChartTabView> strip;
};

} // namespace

TEST_F(DetailSim, EachSymbolGetsItsEntriesFromTheSimulator)
{
    const QStringList gold{"图表", "快讯", "头条", "帖子", "PRO指标", "盯盘神器", "资金流向", "枢轴点", "异动"};
    EXPECT_EQ(titlesFor(symbolOf("XAUUSD", "GOODS", QStringLiteral("现货黄金")), gold), gold);
    const TabItem pro = strip->tabs()[4];
    ASSERT_TRUE(pro.proConfig);
    EXPECT_TRUE(pro.proConfig->url.endsWith(QStringLiteral("/vip_quote_board/index.html#/?symbol=XAUUSD&groupId=gold_g1&type=vip")))
        << pro.proConfig->url.toStdString();
    const auto info = callsTo(QStringLiteral("/info"));
    // Checked before the strip moves on to silver, so the one call belongs to gold.
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info[0].query.queryItemValue(QStringLiteral("code")), QStringLiteral("XAUUSD.GOODS"));
    EXPECT_EQ(info[0].header("x-version"), Domains::marketMsg.version.toUtf8());
    EXPECT_EQ(info[0].header("x-app-id"), Domains::marketMsg.appId.toUtf8());

    const QStringList silver{"图表", "快讯", "头条", "帖子", "枢轴点", "异动"};
    EXPECT_EQ(titlesFor(symbolOf("XAGUSD", "GOODS", QStringLiteral("现货白银")), silver), silver);
    const QStringList oil{"图表", "快讯", "头条", "帖子"};
    EXPECT_EQ(titlesFor(symbolOf("USOIL", "GOODS", QStringLiteral("美原油")), oil), oil);
}

TEST_F(DetailSim, AFailedOrLateFluctuationCheckGivesNoTab)
{
    struct Row {
        const char* name;
        ordered_json behaviour;
    };
    // The rows break the check in different layers: the status inside the envelope, the HTTP
    // status, the body's format and the time. The last answer takes 4500 ms, beyond the 3 s limit,
    // and the 6000 ms wait below leaves room for that limit to pass.
    const Row rows[] = {
        {"envelope status 500", {{"path", "/info"}, {"mode", "status"}, {"status", 500}}},
        {"http 500", {{"path", "/info"}, {"mode", "http500"}}},
        {"not json", {{"path", "/info"}, {"mode", "text"}, {"body", "oops"}}},
        {"past the 3 s time-out", {{"path", "/info"}, {"waitMs", 4500}}},
    };
    for (const Row& r : rows) {
        behave(r.behaviour);
        TabMatcher matcher;
        TabBuilder builder(matcher);
        // Has no value until one of the two callbacks has run. The error callback stores an empty
        // list, so a build that fails as a whole ends the wait and then misses 枢轴点 below.
        std::optional<QStringList> titles;
        QObject ctx;
        builder.buildTabs(symbolOf("XAGUSD", "GOODS"), &ctx, [&](QList<MarketTabMo> tabs) {
            QStringList t;
            for (const auto& x : tabs)
                t << x.title;
            titles = t;
        }, [&](const QString&) { titles = QStringList{}; });
        WAIT_UNTIL_MS(titles.has_value(), 6000);
        EXPECT_FALSE(titles->contains(QStringLiteral("异动"))) << r.name;
        EXPECT_TRUE(titles->contains(QStringLiteral("枢轴点"))) << r.name;
    }
}

namespace {

// A pivot view inside a chart session on the symbol.
struct PivotHost {
    // The scope is created under root before the view, so the view finds the session and its
    // symbol when it starts. An empty fetch leaves the view on the real request, which the
    // simulator answers; a given one lets a test hold the answers.
    explicit PivotHost(const MarketCategoryMo& symbol, PivotPointView::Fetch fetch = {})
    {
        auto session = std::make_shared<ChartSession>(QStringLiteral("pivot-test"), symbol.fullCode());
        new ChartSessionScope(session, symbol, std::make_shared<ChartSessionHost>(), &root);
        root.resize(560, 420);
        auto* box = new QVBoxLayout(&root);
        box->setContentsMargins(0, 0, 0, 0);
        view = new PivotPointView(&root, std::move(fetch));
        box->addWidget(view);
        root.show();
    }
    QWidget root;
    PivotPointView* view = nullptr;
};

} // namespace

TEST_F(DetailSim, PivotTabAsksEachPeriodsKTypeAndShowsTwoDecimals)
{
    PivotHost host(symbolOf("XAUUSD", "GOODS"));
    WAIT_UNTIL(host.view->items().size() == 7);
    auto calls = callsTo(QStringLiteral("/indicator/pivot/point"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("k_type")), QStringLiteral("1"));
    EXPECT_EQ(calls[0].header("x-version"), QByteArray("1.0.0"));
    EXPECT_FALSE(calls[0].query.hasQueryItem(QStringLiteral("x-token")));
    // Names are compared in lower case because HTTP header names don't depend on case.
    bool hasToken = false;
    for (const auto& [k, v] : calls[0].headers)
        hasToken = hasToken || k.toLower() == "x-token";
    EXPECT_FALSE(hasToken) << "the pivot service gets no token";
    // section takes what follows the first dot: 2351.50 gives 50, which is two characters.
    for (const PivotItemMo& row : host.view->items())
        for (const QString& v : {row.classic, row.woodie, row.fibonacci, row.camarilla})
            EXPECT_EQ(v.section(QLatin1Char('.'), 1).size(), 2) << v.toStdString();

    const QList<int> periods = PivotPeriodUtil::getDefaultPeriods();
    // Pairs of period and expected k_type. The two numberings agree for 5 but not for the others,
    // for example 18 is asked as 21, so passing the period straight through would fail.
    const std::pair<int, const char*> asks[] = {{18, "21"}, {16, "22"}, {5, "5"}, {13, "19"}};
    for (const auto& [period, kType] : asks) {
        host.view->selectPeriodIndex(int(periods.indexOf(period)));
        WAIT_UNTIL(host.view->items().size() == 7);
        EXPECT_EQ(callsTo(QStringLiteral("/indicator/pivot/point")).last().query.queryItemValue(QStringLiteral("k_type")),
                  QString::fromLatin1(kType));
    }
}

TEST_F(DetailSim, PivotTabStatesAndSnapshots)
{
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString sk = skin ? QStringLiteral("dark") : QStringLiteral("light");
        {
            PivotHost host(symbolOf("XAUUSD", "GOODS"));
            WAIT_UNTIL(host.view->items().size() == 7);
            const QImage img = testkit::grabSnapshot(&host.root, QStringLiteral("detail_pivot_") + sk);
            EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
            EXPECT_GT(testkit::pixelsNear(img, QColor::fromRgba(0xFFE14454), 30), 40) << "the first resistance and support";
            EXPECT_TRUE(testkit::readsOn(img, QRect(0, 60, 560, 300)));
        }
        behave({{"path", "/indicator/pivot/point"}, {"mode", "empty"}});
        {
            PivotHost host(symbolOf("XAUUSD", "GOODS"));
            WAIT_UNTIL(host.view->error().has_value());
            EXPECT_EQ(*host.view->error(), QStringLiteral("枢轴点数据不完整"));
            EXPECT_TRUE(host.view->retryButton()->isVisible());
            const QImage img = testkit::grabSnapshot(&host.root, QStringLiteral("detail_pivot_error_") + sk);
            EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
            EXPECT_TRUE(testkit::readsOn(img, QRect(0, 150, 560, 120), 2.5));
        }
        // A body with just the path puts the normal answer back, which the next skin's first table
        // needs.
        behave({{"path", "/indicator/pivot/point"}});
    }
}

// Without a scope among its parents the view has no symbol. It must report that itself and not ask
// with an empty one.
TEST_F(DetailSim, PivotTabOutsideAChartScopeSendsNothing)
{
    QWidget root;
    auto* view = new PivotPointView(&root);
    root.show();
    WAIT_UNTIL(view->error().has_value());
    EXPECT_EQ(*view->error(), QStringLiteral("未获取到当前品种，无法加载枢轴点数据"));
    QTest::qWait(50);
    EXPECT_TRUE(callsTo(QStringLiteral("/indicator/pivot/point")).isEmpty());
}

TEST_F(DetailSim, ThePivotAndFluctuationServicesGetTheirOwnHeaderSetsOnTheMarketClient)
{
    testkit::ScopedTestDirs dirs;
    corekit::LocalStorageUtil::init(dirs.supportDir());
    // The stored token differs from the user's: the header check below expects tok-user, so a
    // request that took the stored one would show.
    corekit::LocalStorageUtil::setData(QStringLiteral("quvio_token"), "tok-stored");
    corekit::LocalStorageUtil::setData(QStringLiteral("local_uuid"), "udid-7");
    const QString oldToken = UserInfoMag::instance().token();
    UserInfoMag::instance().setToken(QStringLiteral("tok-user"));
    // Puts the old token back when the test ends, also when an ASSERT leaves it early, as the user
    // record is shared.
    struct Restore {
        QString token;
        ~Restore()
        {
            UserInfoMag::instance().setToken(token);
        }
    } restore{oldToken};

    QObject ctx;
    std::optional<PivotPointResponse> pivot;
    PivotPointRepository::fetchPivotPoint(QStringLiteral("XAUUSD.GOODS"), 1, &ctx, [&](PivotPointResponse r) { pivot = r; });
    // Success and failure both set the flag, because the test is about the headers that were sent
    // and not the answer.
    bool events = false;
    FluctuationRepository::fetchFluctuationEvents(QStringLiteral("XAUUSD.GOODS"), 0, &ctx,
                                                  [&](FluctuationEventResponse) { events = true; },
                                                  [&](const QString&) { events = true; });
    WAIT_UNTIL(pivot.has_value() && events);
    // The streamed text is evaluated just when the check fails, so an absent error isn't
    // dereferenced.
    EXPECT_FALSE(pivot->error) << pivot->error->toStdString();

    struct Row {
        const char* path;
        const char* token; // nullptr: no "x-token" header at all
        QByteArray appId;
        QByteArray version;
    };
    // The pivot service has a fixed version of its own and gets no token, while the events service
    // takes its app id and version from Domains::marketMsg. The device and client headers checked
    // below are the same for both.
    const Row rows[] = {
        {"/indicator/pivot/point", nullptr, Domains::indicators.appId.toUtf8(), "1.0.0"},
        {"/events", "tok-user", Domains::marketMsg.appId.toUtf8(), Domains::marketMsg.version.toUtf8()},
    };
    for (const Row& row : rows) {
        const auto calls = callsTo(QString::fromLatin1(row.path));
        ASSERT_EQ(calls.size(), 1) << row.path;
        const sim::HttpCall& c = calls[0];
        bool hasToken = false;
        for (const auto& [k, v] : c.headers)
            hasToken = hasToken || k.toLower() == "x-token";
        EXPECT_EQ(hasToken, row.token != nullptr) << row.path;
        if (row.token) {
            EXPECT_EQ(c.header("x-token"), QByteArray(row.token)) << row.path;
        }
        EXPECT_EQ(c.header("x-udid"), QByteArray("udid-7")) << row.path;
        EXPECT_EQ(c.header("x-app-id"), row.appId) << row.path;
        EXPECT_EQ(c.header("x-version"), row.version) << row.path;
        EXPECT_EQ(c.header("x-app-ver"), QByteArray("quvio_desktop_1.3.17")) << row.path;
        EXPECT_EQ(c.header("User-Agent"), QByteArray("quvio_desktop_1.0.0")) << row.path;
    }
}

TEST(PivotRecords, ReadingRules)
{
    const ordered_json cat = {{"r3", 3}, {"r2", "2351.5"}, {"r1", 1.25}, {"p", nullptr}};
    const ordered_json flat = {{"fibonacci", cat}, {"camarilla", cat}, {"classic_pivot_point", cat}, {"woodie_pivot_point", cat}};
    // The body may hold the tables directly or under data; both must give the same rows.
    const PivotTable a = pivotTableOf(PivotPointRepository::readBody(flat));
    const PivotTable b = pivotTableOf(PivotPointRepository::readBody(ordered_json{{"data", flat}}));
    ASSERT_EQ(a.rows.size(), 7);
    ASSERT_EQ(b.rows.size(), 7);
    // Rows run r3, r2, r1, p and then the three levels not given here, so index 1 is r2 and 2351.5
    // is padded to 2351.50.
    EXPECT_EQ(a.rows[1].classic, QStringLiteral("2351.50"));
    EXPECT_EQ(a.rows[3].woodie, QStringLiteral("0.00")) << "null reads 0";
    EXPECT_EQ(a.rows[6].camarilla, QStringLiteral("0.00")) << "absent reads 0";
    EXPECT_EQ(b.rows[1].classic, a.rows[1].classic);

    // Two kinds of error are told apart: a missing table counts as incomplete data, while a level
    // or table of the wrong type gives 请求失败 with a reason after it.
    ordered_json noWoodie = flat;
    noWoodie.erase("woodie_pivot_point");
    EXPECT_EQ(pivotTableOf(PivotPointRepository::readBody(noWoodie)).error, QStringLiteral("枢轴点数据不完整"));
    EXPECT_EQ(pivotTableOf(PivotPointRepository::readBody(std::nullopt)).error, QStringLiteral("响应数据格式错误"));
    ordered_json badText = flat;
    badText["camarilla"]["r1"] = "abc";
    EXPECT_TRUE(pivotTableOf(PivotPointRepository::readBody(badText)).error->startsWith(QStringLiteral("请求失败: ")));
    ordered_json notObject = flat;
    notObject["fibonacci"] = 5;
    EXPECT_TRUE(pivotTableOf(PivotPointRepository::readBody(notObject)).error->startsWith(QStringLiteral("请求失败: ")));

    // Periods 1 and 9 pass through unchanged, others have their own number, such as 13 to 19, and
    // 42 falls back to 1.
    const std::pair<int, int> kTypes[] = {{1, 1}, {9, 9}, {13, 19}, {14, 20}, {16, 22}, {18, 21}, {19, 23}, {20, 24}, {21, 25}, {42, 1}};
    for (const auto& [period, kType] : kTypes)
        EXPECT_EQ(PivotPeriodUtil::kTypeOf(period), kType) << period;
}

TEST(PivotView, AHeldAnswerForAnEarlierPeriodIsDropped)
{
    // Holds each request's k_type with its callback, so the test can answer them in reverse order.
    std::vector<std::pair<int, std::function<void(PivotPointResponse)>>> held;
    const ordered_json cat = {{"r1", 1}};
    const ordered_json full = {{"fibonacci", cat}, {"camarilla", cat}, {"classic_pivot_point", cat}, {"woodie_pivot_point", cat}};
    // Differs from full in r1 alone, which tells the two answers apart: 2 for the earlier period,
    // 1 for the selected one.
    ordered_json other = full;
    other["classic_pivot_point"]["r1"] = 2;
    PivotHost host(symbolOf("XAUUSD", "GOODS"), [&held](const QString&, int kType, QObject*, auto done) {
        held.emplace_back(kType, std::move(done));
    });
    WAIT_UNTIL(held.size() == 1);
    host.view->selectPeriodIndex(3); // 日K
    ASSERT_EQ(held.size(), 2u);
    held[1].second(PivotPointRepository::readBody(full));
    // This answer belongs to the period left behind. Were it taken, the classic r1 would read 2.00
    // instead of 1.00.
    held[0].second(PivotPointRepository::readBody(other)); // 1分钟, late
    ASSERT_EQ(host.view->items().size(), 7);
    EXPECT_EQ(host.view->items()[2].classic, QStringLiteral("1.00"));
    EXPECT_EQ(host.view->period(), 5);
}
