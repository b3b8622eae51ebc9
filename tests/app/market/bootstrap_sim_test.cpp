// The market bootstrap and the market REST calls against quvio-sim, from a fresh preference
// store: the symbol list from the asset and from the stored copy, the saved colours, the
// bound, the common headers, and the REST replies.
#include "app/core/net/servicecall.h"
#include "app/core/net/serviceconfig.h"
#include "app/market/configutil.h"
#include "app/market/domains.h"
#include "app/market/initializetask.h"
#include "app/market/marketcolorutil.h"
#include "app/market/marketrequest.h"
#include "app/market/symbolutil.h"
#include "candlegraph/core/klineglobal.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/net/neterror.h"
#include "corekit/sputil.h"
#include "marketfixture.h"
#include "sim/simserver.h"
#include "support/fakesession.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace app;

namespace {

// The answer of one bootstrap run. `done` tells "no answer yet" from "answered with a failure"; if
// the wait runs out, all three fields keep these defaults.
struct Outcome {
    bool done = false;
    bool ok = false;
    QString error;
};

// Runs the real bootstrap against an in-process server. The app's utilities are singletons that
// live on from one test to the next, so tests compare counters such as `symbolAssetReads()` and
// `saveCount()` with a value taken beforehand, not with fixed numbers.
class MarketBootstrap : public ::testing::Test {
protected:
    // The order matters: the server has to run before its addresses can be put in the environment,
    // and the storage directory has to be set before the token is written into it. A fatal failure
    // here keeps the test body from running, while TearDown still runs.
    void SetUp() override
    {
        MarketSocketLog::resetForTests();
        session.setUserId(QStringLiteral("42"));
        // The session and the stored copy hold one token, as the signed-in app does.
        session.setToken(QStringLiteral("tok-1"));
        ASSERT_TRUE(sim.start());
        qputenv("QUVIO_MARKET_WS_URL", sim.marketWsUrl().toUtf8());
        qputenv("QUVIO_MARKET_URL", sim.httpBase().toUtf8());
        qputenv("QUVIO_FILES_URL", (sim.httpBase() + QStringLiteral("/files")).toUtf8());
        corekit::LocalStorageUtil::init(dirs.supportDir());
        corekit::LocalStorageUtil::setData(QStringLiteral("quvio_token"), "tok-1");
        corekit::SpUtil::resetForTests();
        // The colour type is singleton state that one of the tests turns to 1, so every test
        // starts again from type 0, where red means rising.
        MarketColorUtil::marketColorUtil().updateColorType(0);
    }
    void TearDown() override
    {
        // The environment belongs to the process and the server only to this fixture. Left set,
        // these variables would point later tests at a server that is gone.
        for (const char* name : {"QUVIO_MARKET_WS_URL", "QUVIO_MARKET_URL", "QUVIO_FILES_URL"})
            qunsetenv(name);
        corekit::SpUtil::resetForTests();
        // Drops the fixed time a test may have set, which would otherwise stay in force for every
        // later test in the process.
        corekit::Clock::setSource({});
    }

    // One bootstrap run to its answer.
    Outcome boot(InitializeTask::Options options = {})
    {
        // Held by shared pointer because the callback may come after the wait has run out and this
        // function has returned; a captured local would then be written after its end. The task
        // itself is a local too, yet the bound test relies on the chain going on after the return,
        // with `context` living as long as the fixture.
        auto out = std::make_shared<Outcome>();
        InitializeTask task(std::move(options));
        task.initializeAppWithTimeout(&context, [out](bool ok, const QString& error) {
            out->done = true;
            out->ok = ok;
            out->error = error;
        });
        // EXPECT and not ASSERT, because the fatal form only compiles in a function that returns
        // void. After a timeout the caller gets an Outcome with `done` still false.
        EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 8000));
        return *out;
    }
    // Reads the stored symbol list as it is now; with no stored copy the result is an empty
    // string, so a `contains` check simply fails.
    static QString storedList()
    {
        return corekit::SpUtil::init().get<QString>(QString::fromLatin1(InitializeTask::kSymbolListKey), QString());
    }
    // Puts a text in the preference store ahead of a run, in place of what an earlier run left
    // there. The ASSERT leaves only this helper: on a failed write the test is marked as failed,
    // but its body goes on.
    static void store(const char* key, const QString& text)
    {
        ASSERT_TRUE(corekit::SpUtil::init().setString(QString::fromLatin1(key), text));
    }

    // Members are destroyed in reverse order: `context` goes first, while the server, the session
    // and the directories still exist, and the directories go last.
    testkit::ScopedTestDirs dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
    QObject context;
};

} // namespace

// Tells the two sources apart by the asset read counter: a run that raises it took the asset, a
// run that leaves it alone took the stored copy. The list's content alone could not show this,
// since both sources give the same symbols.
TEST_F(MarketBootstrap, FirstStartReadsTheAssetLaterStartsTheStoredCopyUnlessItIsBlankOrBroken)
{
    const int reads = InitializeTask::symbolAssetReads();
    markettest::LogTail log;
    Outcome first = boot();
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(InitializeTask::symbolAssetReads(), reads + 1);
    // The log line says that the Quvio symbol list is being loaded again; it marks the asset path.
    EXPECT_TRUE(log.text().contains(QStringLiteral("重新加载Quvio品种列表")));
    EXPECT_TRUE(storedList().contains(QStringLiteral("XAUUSD")));
    // Look-ups use the full code, symbol and market joined by a dot. The ASSERT guards the
    // dereference below.
    const auto gold = SymbolUtil::symbolUtil().findMarketCategory(QStringLiteral("XAUUSD.GOODS"));
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->cn, QStringLiteral("现货黄金"));
    EXPECT_TRUE(SymbolUtil::symbolUtil().findMarketCategory(QStringLiteral("600519.SH")));
    // The configuration was saved, and the socket started and logged in.
    ASSERT_TRUE(ConfigUtil::configUtil().appConfig().marketDetailConfig);
    // The start fills this global list along with the configuration; later tests empty it first to
    // prove that their own run filled it. The extra parentheses keep the commas in the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(candlegraph::KLineGlobal::fssConfigs(), (QStringList{"XAUUSD.GOODS", "XAGUSD.GOODS"}));
    // The login travels over the socket on its own time and may come after the bootstrap's answer,
    // so it is waited for.
    WAIT_UNTIL_MS(sim.marketFeed().loginCount >= 1, 5000);

    // The configuration request with the common headers and the build time.
    const auto calls = sim.routes().calls(QString::fromLatin1(sim::MarketRestService::kConfigPath));
    // Exactly one request: the start does not ask twice when the first reply is good. Fatal,
    // because the checks below index the first call.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].query.queryItemValue(QStringLiteral("t")), QStringLiteral("20261215160000"));
    // A null and an empty QByteArray compare equal, so this only asks for a blank value.
    EXPECT_EQ(calls[0].header("x-udid"), QByteArray());
    EXPECT_EQ(calls[0].header("x-app-id"), QByteArray("Wc2BhRy6Lq9VsKd4"));
    EXPECT_EQ(calls[0].header("x-app-ver"), QByteArray("quvio_desktop_1.0.0"));
    EXPECT_EQ(calls[0].header("x-token"), QByteArray("tok-1"));

    // Second start: the stored copy, no asset.
    ASSERT_TRUE(boot().ok);
    EXPECT_EQ(InitializeTask::symbolAssetReads(), reads + 1);

    // White space, a text that is no JSON, and JSON without the list's shape: the asset
    // again, its text stored over the bad one, and the start goes on.
    int expected = reads + 1;
    // Each round starts from a good stored copy, since the round before repaired it, and
    // overwrites that with one bad text. The counter therefore rises by one a round, from reads +
    // 1 to reads + 5 after the four texts. The last two are valid JSON, so parsing alone is not
    // enough to accept a stored list.
    for (const QString& bad : {QStringLiteral("  \n\t"), QStringLiteral("{\"all_stock\": [1"), QStringLiteral("{\"version\": \"x\"}"),
                               QStringLiteral("[1, 2]")}) {
        store(InitializeTask::kSymbolListKey, bad);
        const Outcome o = boot();
        EXPECT_TRUE(o.ok) << bad.toStdString() << ": " << o.error.toStdString();
        // The increment inside the macro is sound: EXPECT_EQ evaluates each argument once.
        EXPECT_EQ(InitializeTask::symbolAssetReads(), ++expected) << bad.toStdString();
        EXPECT_TRUE(storedList().contains(QStringLiteral("XAUUSD"))) << bad.toStdString();
    }
}

TEST_F(MarketBootstrap, StoredColoursApplyAndAnUnreadableChartConfigurationKeepsTheDefaults)
{
    // Type 1 is the opposite of the fixture's type 0: rising is green. The run has to read the
    // stored value, as nothing else in this test sets type 1.
    store(InitializeTask::kChartConfigKey, QStringLiteral(R"({"riseFallColorType": 1})"));
    ASSERT_TRUE(boot().ok);
    EXPECT_FALSE(MarketColorUtil::marketColorUtil().isRedRise());
    EXPECT_EQ(MarketColorUtil::marketColorUtil().getRiseColor().rgba(), MarketColorUtil::kGreen);

    // The good run left type 1 in the singleton. It is put back by hand, because what is checked
    // below is that an unreadable record changes nothing, not that it resets the colours.
    MarketColorUtil::marketColorUtil().updateColorType(0);
    // The second text is valid JSON, but its colour type is the string "1". Were it converted to a
    // number, the colours would turn to green for rising and the check would fail.
    for (const QString& bad : {QStringLiteral("{not json"), QStringLiteral(R"({"riseFallColorType": "1"})")}) {
        store(InitializeTask::kChartConfigKey, bad);
        const Outcome o = boot();
        EXPECT_TRUE(o.ok) << bad.toStdString();
        EXPECT_TRUE(MarketColorUtil::marketColorUtil().isRedRise()) << bad.toStdString();
    }
}

// Two separate failures, told apart by the error text: first the asset is no archive while the
// service is healthy, then the asset is good and the configuration reply is not an object.
TEST_F(MarketBootstrap, OnlyABrokenAssetOrAFailedConfigurationFailsTheStart)
{
    QTemporaryDir tmp;
    const QString notZip = tmp.path() + QStringLiteral("/list.zip");
    QFile f(notZip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an archive");
    // Closing writes the buffered bytes out before the bootstrap opens the file by its path.
    f.close();
    // Options is filled by position, the time bound first and the asset path second. The
    // preference store is fresh, so there is no stored list that could spare the run from reading
    // this file.
    Outcome o = boot({InitializeTask::kBoundMs, notZip});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("symbol list"))) << o.error.toStdString();

    sim::MarketRestService::Behaviour nonObject;
    nonObject.nonObject = true;
    sim.marketRest().behaviours.insert(QString::fromLatin1(sim::MarketRestService::kConfigPath), nonObject);
    // Only while no earlier answer is stored (the run above stored one).
    corekit::SpUtil::init().remove(QString::fromLatin1(ConfigUtil::kStoredConfigKey));
    // Back to the default asset, so the failure can only come from the configuration.
    o = boot();
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.error.contains(QStringLiteral("not a JSON object"))) << o.error.toStdString();
}

// The first good run leaves a stored record. After that a failed request must not fail the start:
// it goes on from the record and keeps asking in the background until a reply is saved.
TEST_F(MarketBootstrap, AFailedConfigurationStartsFromTheLastGoodOneAndIsRefreshedWhenTheServiceAnswers)
{
    const QString path = QString::fromLatin1(sim::MarketRestService::kConfigPath);
    ASSERT_TRUE(boot().ok);
    const QString stored = corekit::SpUtil::init().get<QString>(QString::fromLatin1(ConfigUtil::kStoredConfigKey), QString());
    ASSERT_TRUE(stored.contains(QStringLiteral("XAUUSD.GOODS"))) << "the answer is kept for later starts";

    // A later start meets a failing service: the stored record carries it.
    for (const bool garbage : {false, true}) {
        // Both rounds answer with status 500, the second also with a body that is not an object,
        // so neither form of failure may keep the start from the stored record.
        sim::MarketRestService::Behaviour bad;
        bad.status = 500;
        bad.nonObject = garbage;
        sim.marketRest().behaviours.insert(path, bad);
        // `fssConfigs()` gives a reference, so this empties the global list itself. The check
        // after the run then passes only if that run filled it from the stored record.
        candlegraph::KLineGlobal::fssConfigs() = QStringList();
        // The wait below asks for two more calls than this: one made by the start itself and at
        // least one by the background refresh.
        const int before = int(sim.routes().calls(path).size());
        InitializeTask::Options options;
        // Short delays between the background attempts, 100 ms at first and 200 ms at most, keep
        // the repeated requests within the test's waits.
        options.configRetryFirstMs = 100;
        options.configRetryMaxMs = 200;
        const Outcome o = boot(options);
        ASSERT_TRUE(o.ok) << o.error.toStdString();
        EXPECT_EQ(candlegraph::KLineGlobal::fssConfigs(), (QStringList{"XAUUSD.GOODS", "XAGUSD.GOODS"}));

        // The refresh asks again (and fails again), then the service answers.
        WAIT_UNTIL(sim.routes().calls(path).size() >= before + 2);
        // Read while the service still fails. Taken after the fault is removed, the count could
        // already include the successful refresh, and the wait for a higher one might never end.
        const int saves = ConfigUtil::configUtil().saveCount();
        sim.marketRest().behaviours.remove(path);
        WAIT_UNTIL(ConfigUtil::configUtil().saveCount() > saves);
        EXPECT_TRUE(corekit::SpUtil::init()
                        .get<QString>(QString::fromLatin1(ConfigUtil::kStoredConfigKey), QString())
                        .contains(QStringLiteral("XAUUSD.GOODS")));
    }
}

// A reply that sends a byte now and then never falls silent: only the whole-request limit
// ends it, in time for the start to go on from the stored configuration within its bound.
TEST_F(MarketBootstrap, ATrickledConfigurationIsGivenUpAndTheStartGoesOnFromTheStoredOne)
{
    const QString path = QString::fromLatin1(sim::MarketRestService::kConfigPath);
    const QString key = QString::fromLatin1(ConfigUtil::kStoredConfigKey);
    ASSERT_TRUE(boot().ok);
    const QString stored = corekit::SpUtil::init().get<QString>(key, QString());
    ASSERT_TRUE(stored.contains(QStringLiteral("XAUUSD.GOODS")));

    // The delay between pieces is far below any silence limit, so a timeout that starts anew with
    // each received byte would never fire.
    sim.routes().setTrickle(path, 100); // the document would take minutes
    candlegraph::KLineGlobal::fssConfigs() = QStringList();
    // One good run has made one call, so `before` is 1 and the wait below ends at 4: one call by
    // the start and three less one, that is two, by the refresh.
    const int before = int(sim.routes().calls(path).size());
    InitializeTask::Options options;
    // The request limit has to be well under the bound. Here the request is given up after 1 s,
    // which leaves about 3 s of the 4 s for going on from the stored record. The bound in turn
    // stays under the 8 s that `boot` waits.
    options.boundMs = 4000;
    options.requestMs = 1000;
    options.configRetryFirstMs = 100;
    options.configRetryMaxMs = 200;
    const Outcome o = boot(options);
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(candlegraph::KLineGlobal::fssConfigs(), (QStringList{"XAUUSD.GOODS", "XAGUSD.GOODS"}));
    // Compared as a whole, so a partly received document that reached the store would show.
    EXPECT_EQ(corekit::SpUtil::init().get<QString>(key, QString()), stored);

    // Each background refresh is given up in turn before the next is made.
    WAIT_UNTIL(sim.routes().calls(path).size() >= before + 3);
    const int saves = ConfigUtil::configUtil().saveCount();
    sim.routes().clearFaults(path);
    WAIT_UNTIL(ConfigUtil::configUtil().saveCount() > saves);
}

// Every key of the document may be absent, so only an object that names one of them is the
// configuration; anything else fails the request and never replaces the stored copy.
struct DocumentCase {
    // Becomes part of the test's name, so it has to be unique in the table and may hold only
    // letters, digits and underscores.
    const char* name;
    const char* body;
    // Whether `getConfig` has to call its success callback for this body; otherwise it has to call
    // the error callback.
    bool isDocument;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DocumentCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

// Tests the configuration request alone, without a bootstrap, session or preference store, so a
// refusal cannot be hidden by the fallback to a stored record.
class ConfigurationReply : public ::testing::TestWithParam<DocumentCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        // Of the three service addresses the main fixture sets, the configuration request needs
        // only this one.
        qputenv("QUVIO_FILES_URL", (sim.httpBase() + QStringLiteral("/files")).toUtf8());
    }
    void TearDown() override { qunsetenv("QUVIO_FILES_URL"); }
    sim::SimServer sim;
};

TEST_P(ConfigurationReply, OnlyTheDocumentIsTaken)
{
    const DocumentCase& c = GetParam();
    // Every body goes out with HTTP status 200 and a JSON content type, so what separates taken
    // from refused is the body alone. The captured reference stays valid, as GoogleTest keeps the
    // parameter for the whole test.
    sim.routes().add("GET", QString::fromLatin1(sim::MarketRestService::kConfigPath),
                     [&c](const sim::HttpCall&) { return sim::HttpReply::text(c.body, 200, "application/json"); });
    QObject context;
    // Three states: empty while no callback has come, then true for a taken reply and false for an
    // error. A plain bool could not tell a refusal from no answer.
    std::optional<bool> taken;
    HttpRequest::getConfig(
        &context, [&](AppConfigMo) { taken = true; }, [&](const std::exception_ptr&) { taken = false; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return taken.has_value(); }, 8000));
    EXPECT_EQ(*taken, c.isDocument);
}

// One known key with a usable value is enough. A key that is null counts as absent, so the object
// with only nulls is refused like the empty one, and a known key of the wrong type is refused as
// well. The envelope has a "status" of 500 inside its body, but none of the document's keys. The
// odd spelling of "commentPlacehoder" is part of the data and has to match what the parser reads.
INSTANTIATE_TEST_SUITE_P(Table, ConfigurationReply, ::testing::Values(
    DocumentCase{"the_document", R"({"flashMarketDefault":["XAUUSD.GOODS"],"market_detail_config":{"orderbook":{"exist":["XAUUSD"]}}})", true},
    DocumentCase{"one_key", R"({"commentPlacehoder":"说点什么"})", true},
    DocumentCase{"busy_envelope", R"({"status":500,"message":"server busy, try later","data":null})", false},
    DocumentCase{"empty_object", "{}", false},
    DocumentCase{"every_key_null", R"({"refer_nav":null,"flash_menu":null,"flashMarketDefault":null,"market_detail_config":null})", false},
    DocumentCase{"a_key_of_another_kind", R"({"refer_nav":5})", false},
    DocumentCase{"an_array", "[1,2,3]", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows a refused but well-formed reply through the whole start: the configuration in memory
// comes from the stored record, and the record itself stays the same to the last character.
TEST_F(MarketBootstrap, ABusyEnvelopeLeavesTheStoredConfigurationAndTheStartGoesOnFromIt)
{
    const QString path = QString::fromLatin1(sim::MarketRestService::kConfigPath);
    const QString key = QString::fromLatin1(ConfigUtil::kStoredConfigKey);
    ASSERT_TRUE(boot().ok);
    const QString stored = corekit::SpUtil::init().get<QString>(key, QString());
    ASSERT_TRUE(stored.contains(QStringLiteral("XAUUSD.GOODS")));

    sim.routes().setFailure(path, sim::HttpReply::json({{"status", 500}, {"message", "server busy, try later"}, {"data", nullptr}}));
    InitializeTask::Options options;
    options.configRetryFirstMs = 100;
    options.configRetryMaxMs = 200;
    // As in the test of the failing service, two more calls than this mean the start's own request
    // and one background refresh.
    const int before = int(sim.routes().calls(path).size());
    ASSERT_TRUE(boot(options).ok);
    ASSERT_TRUE(ConfigUtil::configUtil().appConfig().marketDetailConfig) << "the stored record is held";
    WAIT_UNTIL(sim.routes().calls(path).size() >= before + 2);
    EXPECT_EQ(corekit::SpUtil::init().get<QString>(key, QString()), stored) << "neither the start nor a refresh stored the envelope";

    const int saves = ConfigUtil::configUtil().saveCount();
    sim.routes().clearFaults(path);
    WAIT_UNTIL(ConfigUtil::configUtil().saveCount() > saves);
}

// The answer and the work are separate. With a bound of 300 ms and a reply held for 900 ms, the
// caller hears of the failure at about 300 ms, while the chain waits for the reply and then
// finishes its remaining steps.
TEST_F(MarketBootstrap, TheBoundFailsTheAnswerAndTheChainStillCompletes)
{
    sim::MarketRestService::Behaviour held;
    held.waitMs = 900;
    sim.marketRest().behaviours.insert(QString::fromLatin1(sim::MarketRestService::kConfigPath), held);
    // Both counts are taken before the run, so that the save and the login seen later can only
    // belong to the late part of this chain.
    const int saves = ConfigUtil::configUtil().saveCount();
    const int logins = sim.marketFeed().loginCount;
    // Empties the symbol singleton, which earlier tests may have filled; finding gold afterwards
    // shows that this chain loaded the list.
    SymbolUtil::symbolUtil() = SymbolUtil();
    markettest::LogTail log;
    const Outcome o = boot({300, QString::fromUtf8(InitializeTask::kSymbolAsset)});
    EXPECT_FALSE(o.ok);
    // The user-facing text, "market service connection timed out"; the log has its own English
    // line.
    EXPECT_EQ(o.error, QStringLiteral("行情服务连接超时"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("InitializeTask: bootstrap timeout after")));
    EXPECT_EQ(ConfigUtil::configUtil().saveCount(), saves) << "the reply is still held";
    // The chain goes on after the bound: configuration, symbols, socket.
    WAIT_UNTIL_MS(ConfigUtil::configUtil().saveCount() == saves + 1, 5000);
    EXPECT_TRUE(SymbolUtil::symbolUtil().findMarketCategory(QStringLiteral("XAUUSD.GOODS")));
    WAIT_UNTIL_MS(sim.marketFeed().loginCount > logins, 5000);
}

TEST_F(MarketBootstrap, CommonHeadersTokenPerRequestVersionsAndCredentials)
{
    ASSERT_TRUE(boot().ok);
    // Spins the event loop until the flag is set, for 5 s at most. The flag is taken by reference
    // because the callbacks change it during the wait.
    auto wait = [](bool& flag) { return QTest::qWaitFor([&] { return flag; }, 5000); };
    bool got = false;
    // Both callbacks set the flag: only the headers the server recorded matter here, not whether
    // the reply could be used.
    ServiceCall::send({ServiceFamily::MarketOrder, "GET", QStringLiteral("/order-book"), {{"pair", "XAUUSD"}}}, &context,
                      [&](const ordered_json&) { got = true; }, [&](const std::exception_ptr&) { got = true; });
    ASSERT_TRUE(wait(got));
    auto last = sim.routes().calls(QStringLiteral("/order-book")).last();
    EXPECT_EQ(last.header("x-udid"), QByteArray());
    EXPECT_EQ(last.header("x-token"), QByteArray("tok-1"));
    EXPECT_EQ(last.header("x-version"), QByteArray("1.0.0"));

    // A sign-in changes the token without a new bootstrap.
    session.setToken(QStringLiteral("tok-2"));
    // The session and the stored copy are changed together, as in SetUp, so the test does not
    // depend on which of them the header is taken from. The next request has to carry "tok-2",
    // which rules out a token kept from the bootstrap.
    corekit::LocalStorageUtil::setData(QStringLiteral("quvio_token"), "tok-2");
    got = false;
    MarketRequest::getMarketHeaderConfig(QStringLiteral("XAUUSD"), QStringLiteral("GOODS"), &context,
                                         [&](MarketHeaderConfigMo) { got = true; }, [&](const std::exception_ptr&) { got = true; });
    ASSERT_TRUE(wait(got));
    last = sim.routes().calls(QStringLiteral("/vip/quote/header/config/app")).last();
    EXPECT_EQ(last.header("x-token"), QByteArray("tok-2"));
    EXPECT_EQ(last.header("x-version"), QByteArray("1.0.0"));
    EXPECT_EQ(last.header("x-app-id"), QByteArray("Wc2BhRy6Lq9VsKd4"));

    // The start's own requests send no stored credentials to a "cdn" host.
    for (const auto& [url, expected] : {std::pair{"https://cdn.quvio.test/a", false}, std::pair{"http://127.0.0.1/a", true}}) {
        // The host decides, not the family: both families give the same result for each address.
        EXPECT_EQ(ServiceCall::sendsCredentials({ServiceFamily::AppConfig, "GET", QString::fromLatin1(url)}), expected) << url;
        EXPECT_EQ(ServiceCall::sendsCredentials({ServiceFamily::HistoryFiles, "GET", QString::fromLatin1(url)}), expected) << url;
    }
    // The version headers with the debug switches off and on.
    struct V { const Domain* d; ServiceFamily family; const char* off; const char* on; };
    // Each row names a domain and its service family, which have to agree on the version. The
    // domains are held by pointer, so the same rows show the new values after `refresh()` has
    // changed them in place.
    const V versions[] = {{&Domains::marketMsg, ServiceFamily::MarketMsg, "1.0.0", "0.1.1.1"},
                          {&Domains::capitalFlow, ServiceFamily::MarketCapitalFlow, "1.2", "0.1"},
                          {&Domains::dingPan, ServiceFamily::MarketDingPan, "1.0.0", "99.0.0"},
                          {&Domains::indicators, ServiceFamily::MarketIndicators, "1.0.0", "0.1.0.0"}};
    for (const V& v : versions) {
        EXPECT_EQ(v.d->version, QString::fromLatin1(v.off));
        EXPECT_EQ(ServiceFamilies::headers(v.family).value(QStringLiteral("x-version")), QString::fromLatin1(v.off));
    }
    // The loaded store is dropped before its file is rewritten, so that `init()` below reads the
    // switches from disk and not from what it held in memory.
    corekit::SpUtil::resetForTests();
    QFile prefs(dirs.supportDir() + QStringLiteral("/shared_preferences.json"));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    prefs.write(R"({"spDebugMarketTestServerBool": true, "spDebugIndicatorsTestServerBool": true,
                   "spDebugDingPanServerBool": true})");
    // Has to come before `init()`, or part of the text could still be in the write buffer.
    prefs.close();
    corekit::SpUtil::init();
    // The domains keep values worked out earlier; they follow the switches only after this call,
    // and it has to come after the store is loaded again. Three switches change all four rows, so
    // one of them governs more than one domain.
    Domains::refresh();
    for (const V& v : versions) {
        EXPECT_EQ(v.d->version, QString::fromLatin1(v.on));
        EXPECT_EQ(ServiceFamilies::headers(v.family).value(QStringLiteral("x-version")), QString::fromLatin1(v.on));
    }
    // The order domain stays as it was: none of the three switches changes its version or its
    // address.
    EXPECT_EQ(Domains::order.version, QStringLiteral("1.0.0"));
    EXPECT_EQ(Domains::order.baseUrl, sim.httpBase());
}

TEST_F(MarketBootstrap, EachRequestSendsTheHeaderSetItStates)
{
    ASSERT_TRUE(boot().ok);
    using Send = std::function<void(std::function<void()> done)>;
    // One request and the headers it must send. `send` gets a callback to run once the request has
    // ended, in success or failure, and a null token or app id asks that the header be missing,
    // which is stricter than blank.
    struct Row {
        const char* name;
        Send send;
        const char* udid;
        const char* token;  // nullptr: no "x-token" header at all
        const char* appId;  // nullptr: no "x-app-id" header at all
    };
    const Row rows[] = {
        {"the market family: a blank udid, the session's token",
         [this](std::function<void()> done) {
             ServiceCall::send({ServiceFamily::MarketOrder, "GET", QStringLiteral("/order-book")}, &context,
                               [done](const ordered_json&) { done(); }, [done](const std::exception_ptr&) { done(); });
         },
         "", "tok-1", "Wc2BhRy6Lq9VsKd4"},
    };
    for (const Row& row : rows) {
        // Exactly one call more than this count is expected, so the headers checked are those of
        // this row's request and a repeated request would be noticed.
        const qsizetype before = sim.routes().calls(QStringLiteral("/order-book")).size();
        bool done = false;
        row.send([&done] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000)) << row.name;
        const auto calls = sim.routes().calls(QStringLiteral("/order-book"));
        ASSERT_EQ(calls.size(), before + 1) << row.name;
        const sim::HttpCall& c = calls.last();
        // Looks for the header itself, because a comparison of values alone does not tell a blank
        // header from a missing one. Names are compared in lower case, as HTTP ignores their case,
        // so `name` has to be given in lower case.
        const auto has = [&c](const char* name) {
            for (const auto& [k, v] : c.headers)
                if (k.toLower() == name)
                    return true;
            return false;
        };
        EXPECT_EQ(c.header("x-udid"), QByteArray(row.udid)) << row.name;
        EXPECT_EQ(has("x-token"), row.token != nullptr) << row.name;
        if (row.token) {
            EXPECT_EQ(c.header("x-token"), QByteArray(row.token)) << row.name;
        }
        EXPECT_EQ(has("x-app-id"), row.appId != nullptr) << row.name;
        if (row.appId) {
            EXPECT_EQ(c.header("x-app-id"), QByteArray(row.appId)) << row.name;
        }
    }
}

TEST_F(MarketBootstrap, RestRepliesErrorsAndTheLocalOrderBookAnswer)
{
    ASSERT_TRUE(boot().ok);
    std::optional<MarketOrderMo> book;
    std::exception_ptr error;
    // Clears both results first, so that an answer left from the call before cannot pass for the
    // new one. It returns false only when neither callback came within 5 s; whether the request
    // succeeded is read from `book` and `error`.
    auto runOrder = [&] {
        book.reset();
        error = nullptr;
        bool done = false;
        MarketRequest::getMarketOrder(QStringLiteral("XAUUSD"), &context,
                                      [&](MarketOrderMo m) { book = m; done = true; },
                                      [&](const std::exception_ptr& e) { error = e; done = true; });
        return QTest::qWaitFor([&] { return done; }, 5000);
    };
    ASSERT_TRUE(runOrder());
    ASSERT_TRUE(book);
    // Levels run from high to low in steps of "step" around the price of the live walk.
    ASSERT_TRUE(book->levels);
    // 61 levels are 30 above the middle, the middle one and 30 below, which is why index 30 has to
    // hold the book's own price.
    ASSERT_EQ(book->levels->size(), 61);
    EXPECT_GT(book->step, 0);
    EXPECT_NEAR(book->levels->at(0).price - book->levels->at(1).price, book->step, 1e-6);
    EXPECT_NEAR(book->levels->at(30).price, book->price, 1e-6);
    // The feed gives whole millionths, so 1500000 stands for 1.5. Its price goes on moving after
    // the reply was made, hence the tolerance of 30 steps, half the height of the ladder.
    EXPECT_NEAR(book->price, double(sim.marketFeed().priceOf(QStringLiteral("XAUUSD.GOODS"))) / 1e6, 30 * book->step);
    EXPECT_EQ(sim.routes().calls(QStringLiteral("/order-book")).last().query.queryItemValue(QStringLiteral("pair")),
              QStringLiteral("XAUUSD"));

    struct Case { sim::MarketRestService::Behaviour b; int code; const char* message; };
    sim::MarketRestService::Behaviour failing, bare;
    failing.status = 500;
    failing.message = QStringLiteral("服务异常");
    bare.noStatus = true;
    // The first reply carries its own status and text, which have to reach the error unchanged.
    // The second has no status at all and has to give code -1 with an empty message.
    const Case cases[] = {{failing, 500, "服务异常"}, {bare, -1, ""}};
    for (const Case& c : cases) {
        sim.marketRest().behaviours.insert(QStringLiteral("/order-book"), c.b);
        ASSERT_TRUE(runOrder());
        // Fatal, because rethrowing a null exception_ptr is undefined behaviour.
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const corekit::ApiError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        } catch (...) {
            ADD_FAILURE() << "not an ApiError: " << describeError(error).toStdString();
        }
    }
    // The calls below need ordinary replies again.
    sim.marketRest().behaviours.clear();

    // Transactions without a span send only the code; capital bombs ask for a week to 15
    // minutes ahead of the (injected) clock.
    bool done = false;
    // Success sets the flag only for a list with entries, so an empty list shows as a timeout at
    // the ASSERT. An error sets it as well, after reporting itself, which ends the wait early.
    MarketRequest::getTransactionList(QStringLiteral("XAUUSD.GOODS"), std::nullopt, std::nullopt, &context,
                                      [&](candlegraph::TransactionListDataMo l) { done = !l.data.empty(); },
                                      [&](const std::exception_ptr& e) { ADD_FAILURE() << describeError(e).toStdString(); done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    const auto tx = sim.routes().calls(QStringLiteral("/symbol-historical-transaction/getBombHistoryData")).last();
    // The whole query is compared: the two missing times must be left out, not sent as empty
    // parameters.
    EXPECT_EQ(tx.query.toString(), QStringLiteral("code=XAUUSD.GOODS"));

    corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(1'700'000'000));
    done = false;
    MarketRequest::getBombList(QStringLiteral("XAUUSD.GOODS"), &context, [&](candlegraph::BombList l) { done = l.size() == 3; },
                               [&](const std::exception_ptr& e) { ADD_FAILURE() << describeError(e).toStdString(); done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    const auto bombs = sim.routes().calls(QStringLiteral("/symbol-historical-transaction/getLatest")).last();
    EXPECT_EQ(bombs.query.queryItemValue(QStringLiteral("end_time")), QStringLiteral("1700000900"));
    // The week is counted back from the end time, not from now: 1700000000 + 900 = 1700000900, and
    // less 7 * 86400 = 604800 that gives 1699396100.
    EXPECT_EQ(bombs.query.queryItemValue(QStringLiteral("start_time")), QString::number(1'700'000'900 - 604800));

    // The local order-book answer from the seeded configuration, and with none.
    EXPECT_EQ(MarketRequest::getMarketOrderExistOnlyLocal(QStringLiteral("XAUUSD"), QStringLiteral("GOODS")).exist, 1);
    // A symbol missing from the seeded list answers 0, and so does a listed symbol with another
    // market: both parts of the code count.
    EXPECT_EQ(MarketRequest::getMarketOrderExistOnlyLocal(QStringLiteral("USOIL"), QStringLiteral("GOODS")).exist, 0);
    EXPECT_EQ(MarketRequest::getMarketOrderExistOnlyLocal(QStringLiteral("XAUUSD"), QStringLiteral("CBF")).exist, 0);
    // Saves a configuration without any details into the shared singleton, so it has to come after
    // the checks that need the seeded one. The answer then is 0 and not an error.
    ConfigUtil::configUtil().saveAppConfig(AppConfigMo{});
    EXPECT_EQ(MarketRequest::getMarketOrderExistOnlyLocal(QStringLiteral("XAUUSD"), QStringLiteral("GOODS")).exist, 0);
}

TEST(MarketRecords, LevelsAndOrderBooksReadTheirRequiredKeys)
{
    // A missing "pl" reads as 0.
    EXPECT_EQ(LevelMo::fromJson({{"price", 1.5}, {"ol", 2}}).pl, 0);
    // A book without "levels" is accepted; taking "price" away from the same object makes the
    // reading throw.
    const ordered_json book = {{"price", 1.0}, {"min", 0.5}, {"max", 2.0}, {"step", 0.1}};
    EXPECT_NO_THROW((void)MarketOrderMo::fromJson(book));
    ordered_json noPrice = book;
    noPrice.erase("price");
    EXPECT_ANY_THROW((void)MarketOrderMo::fromJson(noPrice));
}

TEST(SymbolAsset, TheFirstQualifyingFileEntryIsTaken)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The file is closed, and so written out, when `f` goes out of scope at the end of each call;
    // the zip program then finds it complete.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(tmp.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("readme.txt"), "no");
    write(QStringLiteral("a.json"), "{\"first\": 1}");
    write(QStringLiteral("Quvio品种列表.dat"), "{\"second\": 1}");
    QProcess zip;
    zip.setWorkingDirectory(tmp.path());
    // The entries are stored in the order of these arguments, and the test rests on it: readme.txt
    // comes first but does not qualify, so a.json is taken ahead of the list after it.
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("x.zip"), QStringLiteral("readme.txt"),
                                      QStringLiteral("a.json"), QStringLiteral("Quvio品种列表.dat")});
    // `waitForFinished` also returns false when the program could not be started, so a machine
    // without zip skips the test instead of failing it.
    if (!zip.waitForFinished(10000) || zip.exitCode() != 0)
        GTEST_SKIP() << "no zip program";
    QFile archive(tmp.path() + QStringLiteral("/x.zip"));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_EQ(InitializeTask::symbolListFromZip(archive.readAll()), QByteArray("{\"first\": 1}"));
    // Bytes that are no archive give an empty result, not an exception.
    EXPECT_EQ(InitializeTask::symbolListFromZip("not a zip"), QByteArray());
}
