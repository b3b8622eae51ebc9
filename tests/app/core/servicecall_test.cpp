/*
 * Sends requests through ServiceCall to a local simulator and checks what went over the wire and
 * what came back. families() is the shared table: the fixture points the listed hosts at the
 * simulator through environment variables, call() sends one request and waits for an Outcome, and
 * checkHeaders() reads the recorded request back. The header test walks the whole table, while the
 * envelope test has rows of its own and borrows method and path from it. Storage and simulator
 * must be ready before the first request. The last two tests need neither, because they look at
 * decisions made from the request itself.
 */
#include "app/core/net/servicecall.h"
#include "sim/simserver.h"
#include "support/fakesession.h"
#include "testenv.h"

#include "corekit/jsonfields.h"
#include "corekit/localstorageutil.h"
#include "corekit/net/neterror.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using app::ServiceCall;
using app::ServiceConfig;
using app::ServiceFamilies;
using app::ServiceFamily;
using app::ServiceRequest;

namespace {

// What one call ended as.
struct Outcome {
    // A call starts as Pending and leaves that state when one of its callbacks runs, which is what
    // call() waits for. Data stands for the success callback; the other three name the exception
    // type that the error callback carried.
    enum Kind { Pending, Data, Net, Api, Format } kind = Pending;
    // The reply as the success callback got it, or the data an ApiError brought along. It is null
    // for Net and Format.
    ordered_json data;
    // Taken from a NetError or an ApiError; it stays 0 for data and for a FormatError.
    int code = 0;
    QString message;
};

// Gives a kind as a word, so that a failed comparison prints "ApiError" against "data" instead of
// two enum numbers.
const char* kindName(Outcome::Kind k)
{
    switch (k) {
    case Outcome::Pending: return "pending";
    case Outcome::Data: return "data";
    case Outcome::Net: return "NetError";
    case Outcome::Api: return "ApiError";
    case Outcome::Format: return "FormatError";
    }
    // Covers values outside the enum. With no default in the switch, a compiler can warn about a
    // new kind that has no case.
    return "?";
}

// A header a family must send: its exact value, the signed-in token, the family's app id,
// or nothing at all.
struct Expect {
    // Matched without regard to case, since HTTP header names are case-insensitive; the values are
    // compared exactly.
    const char* name;
    // Exact needs the header to be there even when the expected text is blank, so an Exact ""
    // means sent but empty, which is not the same as Absent. Token and AppId compare the value
    // alone, against the token handed to checkHeaders() and the id configured for the row's
    // appIdOf.
    enum Value { Exact, Token, AppId, Absent } value;
    // Read for Exact alone; the other kinds get their value elsewhere or have none.
    const char* text = "";
};

// One family as the simulator sees it: where its host points, one route it serves, and the
// headers that route must receive signed in and signed out.
struct Family {
    ServiceFamily family;
    // Selects the configured id that an AppId expectation is compared with. It cannot be told from
    // the route: BookmarkHot and FlashHot both post to /flash/hot, one with the FlashData id and
    // the other with the FlashExtras id.
    app::HeaderFamily appIdOf;
    const char* simBase; // the service's base path on the simulator
    // May carry a query, and may lack its leading slash as get_channel_list does; the route name
    // starts with one all the same.
    const char* path;    // one request of the family
    QByteArray method;
    // Has to name the request that simBase and path make together, without the query: "/comment"
    // and "/list" give "/comment/list". Replies are queued and recorded calls are looked up under
    // this name. The history files use the prefix "/files/kline/" in place of a full path.
    const char* route;   // the route table's name of that request
    QList<Expect> signedIn;
    // Holds no Token expectation, because there is no session token to compare with. Families
    // differ in what they do then: some send a blank x-token, some the stored one and some none,
    // so a new row has to state which.
    QList<Expect> signedOut;
};

// Saved in local storage by SetUp() and unlike the session tokens the tests set, so a row can
// prove which of the two a family sends. PrivacyConsent, for one, must send this value both signed
// in and signed out.
constexpr const char* kStoredToken = "stored-tok";
// Fills a market row whose host has no base path, so one literal serves as both path and route
// name; a path with a query would not fit. It uses the alias E, which must be in scope where the
// macro is expanded. Signed out, x-token and x-udid must still be sent, but blank.
#define MARKET_ROW(family, path, version)                                                                      \
    {ServiceFamily::family, app::HeaderFamily::Market, "", path, "GET", path,                                \
     {{"x-version", E::Exact, version}, {"x-app-id", E::AppId}, {"x-token", E::Token}, {"x-udid", E::Exact, ""}, \
      {"x-app-ver", E::Exact, "quvio_desktop_1.0.0"}, {"Content-Type", E::Absent}},                         \
     {{"x-token", E::Exact, ""}, {"x-udid", E::Exact, ""}}}

// Built on the first call and then shared by reference, so iterators and references into it stay
// valid. Order matters: first() is the comment service that the failed-transfer test relies on,
// and if two rows share a host, the later simBase replaces the earlier one in SetUp(), so such
// rows need the same base.
const QList<Family>& families()
{
    using E = Expect;
    // Some rows share a route, such as FlashClassifyHistory and FlashHotHistory on /flash, and
    // differ in the app id they expect. A request therefore has to be checked before the next
    // family uses the route.
    static const QList<Family> rows = {
        {ServiceFamily::Comment, app::HeaderFamily::Comment, "/comment", "/list", "GET", "/comment/list",
         {{"x-version", E::Exact, "2.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token}, {"Content-Type", E::Exact, "application/json"}},
         {{"x-version", E::Exact, "2.0"}, {"x-token", E::Absent}}},
        {ServiceFamily::CommentCount, app::HeaderFamily::Comment, "/comment", "/count", "GET", "/comment/count",
         {{"x-version", E::Exact, "2.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::Bookmark, app::HeaderFamily::Bookmark, "", "/v1/bookmark-folders", "GET", "/v1/bookmark-folders",
         {{"x-version", E::Exact, "1.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}},
         // Always sent: the service answers a blank one with 401.
         {{"x-token", E::Exact, ""}}},
        // The hot levels of bookmarked flash items come from the flash service, asked without a token.
        {ServiceFamily::BookmarkHot, app::HeaderFamily::FlashData, "", "/flash/hot", "POST", "/flash/hot",
         {{"x-version", E::Exact, "1.0"}, {"x-app-id", E::AppId}, {"x-token", E::Absent},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}},
         {{"x-token", E::Absent}}},
        // The market detail tabs: the token always (blank when signed out), the desktop agent,
        // the app's version and the stored install id ("" while there is none).
        {ServiceFamily::DetailSearch, app::HeaderFamily::Market, "", "/market", "GET", "/market",
         {{"x-version", E::Exact, "1.0.1"}, {"x-app-id", E::AppId}, {"x-token", E::Token},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}, {"User-Agent", E::Exact, "quvio_desktop_1.0.0"},
          {"x-app-ver", E::Exact, "quvio_desktop_1.3.17"}, {"x-udid", E::Exact, ""}},
         {{"x-token", E::Exact, ""}, {"x-version", E::Exact, "1.0.1"}}},
        {ServiceFamily::Fluctuation, app::HeaderFamily::Market, "", "/events", "GET", "/events",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}, {"User-Agent", E::Exact, "quvio_desktop_1.0.0"},
          {"x-app-ver", E::Exact, "quvio_desktop_1.3.17"}, {"x-udid", E::Exact, ""}},
         {{"x-token", E::Exact, ""}}},
        // The pivot service never gets the token.
        {ServiceFamily::Pivot, app::HeaderFamily::Market, "", "/indicator/pivot/point", "GET", "/indicator/pivot/point",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Absent},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}, {"User-Agent", E::Exact, "quvio_desktop_1.0.0"},
          {"x-app-ver", E::Exact, "quvio_desktop_1.3.17"}, {"x-udid", E::Exact, ""}},
         {{"x-token", E::Absent}}},
        // The community service
        {ServiceFamily::Posts, app::HeaderFamily::Market, "/community", "/", "GET", "/community/",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-ver", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token},
          {"User-Agent", E::Exact, "quvio_desktop_1.0.0"}, {"x-udid", E::Exact, ""}, {"Content-Type", E::Exact, "application/json"}},
         {{"x-token", E::Exact, ""}, {"x-udid", E::Exact, ""}}},
        // The flash feed, its filters, the reference lookup and the calendar.
        {ServiceFamily::FlashData, app::HeaderFamily::FlashData, "", "get_channel_list", "GET", "/get_channel_list",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}},
         {{"x-token", E::Exact, ""}}},
        {ServiceFamily::FlashClassify, app::HeaderFamily::FlashData, "", "/classify", "GET", "/classify",
         {{"x-version", E::Exact, "1.0"}, {"x-app-id", E::AppId}, {"x-token", E::Absent},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::FlashClassifyHistory, app::HeaderFamily::FlashData, "", "/flash?classify=%5B12%5D&max_time=1",
         "GET", "/flash",
         {{"x-version", E::Exact, "1.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token}},
         {{"x-token", E::Absent}}},
        // The extras app id on the flash data host, never a token.
        {ServiceFamily::FlashHot, app::HeaderFamily::FlashExtras, "", "/flash/hot", "POST", "/flash/hot",
         {{"x-version", E::Exact, "1.0"}, {"x-app-id", E::AppId}, {"x-token", E::Absent},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::FlashHotHistory, app::HeaderFamily::FlashExtras, "", "/flash?params=%7B%7D", "GET", "/flash",
         {{"x-version", E::Exact, "1.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::FlashVipDetail, app::HeaderFamily::FlashExtras, "", "get_flash_detail?flash_id=1&vip=1", "GET",
         "/get_flash_detail",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::FlashFilter, app::HeaderFamily::UserServices, "", "/v2/customize/flash", "POST",
         "/v2/customize/flash",
         {{"x-version", E::Exact, "1.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}},
         {{"x-token", E::Absent}}},
        // The feed's files: nothing but a Content-Type.
        {ServiceFamily::FlashFiles, app::HeaderFamily::FlashData, "/files", "/json/flash_subscription_categories.json",
         "GET", "/files/json/flash_subscription_categories.json",
         {{"Content-Type", E::Exact, "application/json"}, {"x-token", E::Absent}, {"x-app-id", E::Absent},
          {"x-version", E::Absent}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::FlashSlides, app::HeaderFamily::FlashData, "/files", "/json/index/slide_204.json", "GET",
         "/files/json/index/slide_204.json",
         {{"Content-Type", E::Exact, "application/json; charset=utf-8"}, {"x-token", E::Absent}, {"x-version", E::Absent}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::Reference, app::HeaderFamily::FlashData, "", "/reference/getOne?&type=news&id=a1", "GET",
         "/reference/getOne",
         {{"x-version", E::Exact, "1.0.1"}, {"x-app-id", E::AppId}, {"x-token", E::Token},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}},
         {{"x-token", E::Exact, ""}}},
        {ServiceFamily::Calendar, app::HeaderFamily::FlashData, "", "/get/data?date=2024-01-02&category=cj", "GET",
         "/get/data",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token},
          {"Content-Type", E::Exact, "application/json; charset=utf-8"}},
         {{"x-token", E::Exact, ""}}},
        // Account, favourites, wallpaper styles and usage events.
        {ServiceFamily::UserCentre, app::HeaderFamily::UserServices, "", "/userinfo", "GET", "/userinfo",
         // The user-info request names the token it confirms itself.
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"Content-Type", E::Exact, "application/json; charset=utf-8"},
          {"x-token", E::Absent}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::Logout, app::HeaderFamily::UserServices, "", "/logout_w_", "POST", "/logout_w_",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"Content-Type", E::Exact, "application/json; charset=utf-8"},
          {"x-token", E::Absent}},
         {{"x-token", E::Absent}}},
        // The stored token, whoever the session is.
        {ServiceFamily::PrivacyConsent, app::HeaderFamily::UserServices, "", "/api/privacy/consent", "POST", "/api/privacy/consent",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Exact, kStoredToken},
          {"Content-Type", E::Exact, "application/json"}},
         {{"x-token", E::Exact, kStoredToken}}},
        {ServiceFamily::CountryCodes, app::HeaderFamily::UserServices, "", "/sms_country.json", "GET", "/sms_country.json",
         {{"Content-Type", E::Exact, "application/json"}, {"x-app-id", E::Absent}, {"x-version", E::Absent}, {"x-token", E::Absent}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::VersionFile, app::HeaderFamily::UserServices, "/files", "/quvioclient/version_windows.txt", "GET",
         "/files/quvioclient/version_windows.txt",
         {{"Content-Type", E::Exact, "application/json"}, {"x-app-id", E::Absent}, {"x-token", E::Absent}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::UserConfig, app::HeaderFamily::UserServices, "", "/config/list", "GET", "/config/list",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token}, {"Content-Type", E::Exact, "application/json"}},
         {{"x-token", E::Exact, ""}}},
        // The mobile client's set, with the host named without its port.
        {ServiceFamily::HotStocks, app::HeaderFamily::Market, "", "/market/gethots", "GET", "/market/gethots",
         {{"User-Agent", E::Exact, "Quvio Android Client(v 6.34.3)"}, {"x-version", E::Exact, "1.0"}, {"x-app-id", E::AppId},
          {"x-token", E::Token}, {"x-app-ver", E::Exact, "linux_base_1.3.17"}, {"Host", E::Exact, "127.0.0.1"},
          {"Connection", E::Exact, "Keep-Alive"}},
         {{"x-token", E::Exact, ""}}},
        {ServiceFamily::WallpaperStyles, app::HeaderFamily::UserServices, "", "/configuration/getById", "GET",
         "/configuration/getById",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Absent}, {"Content-Type", E::Exact, "application/json"}},
         {{"x-token", E::Absent}}},
        {ServiceFamily::UsageLog, app::HeaderFamily::UserServices, "", "/v1/log", "POST", "/v1/log",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Absent}, {"appname", E::Exact, "quvio"},
          {"channel", E::Exact, "appstore"}, {"env", E::Exact, "pc_rel"}, {"appver", E::Exact, "linux_base_1.3.17"}},
         {{"x-token", E::Absent}}},
        // The market services: a blank install id, the desktop agent, the token even when
        // blank, and a Content-Type only with a body.
        MARKET_ROW(MarketOrder, "/order-book", "1.0.0"),
        MARKET_ROW(MarketDingPan, "/vip/quote/header/config/app", "1.0.0"),
        MARKET_ROW(MarketIndicators, "/symbol-historical-transaction/getLatest", "1.0.0"),
        MARKET_ROW(MarketMsg, "/info", "1.0.0"),
        MARKET_ROW(MarketCapitalFlow, "/qry_vpm_data", "1.2"),
        {ServiceFamily::MarketDelta, app::HeaderFamily::Market, "", "/historyData/getDelta", "POST", "/historyData/getDelta",
         {{"x-version", E::Exact, "1.0.0"}, {"x-app-id", E::AppId}, {"x-token", E::Token}, {"x-udid", E::Exact, ""},
          {"x-app-ver", E::Exact, "quvio_desktop_1.0.0"}},
         {{"x-token", E::Exact, ""}}},
        // The market start's configuration and history files: the stored token, even blank,
        // and the common set; no Content-Type, no x-version.
        {ServiceFamily::AppConfig, app::HeaderFamily::Market, "/files", "/app-configs.json", "GET", "/files/app-configs.json",
         {{"x-token", E::Exact, kStoredToken}, {"x-udid", E::Exact, ""}, {"x-app-id", E::AppId},
          {"x-app-ver", E::Exact, "quvio_desktop_1.0.0"}, {"Content-Type", E::Absent}, {"x-version", E::Absent}},
         {{"x-token", E::Exact, kStoredToken}}},
        {ServiceFamily::HistoryFiles, app::HeaderFamily::Market, "/files", "/kline/XAUUSD.GOODS/1/a.gz", "GET", "/files/kline/",
         {{"x-token", E::Exact, kStoredToken}, {"x-udid", E::Exact, ""}, {"x-app-id", E::AppId},
          {"x-app-ver", E::Exact, "quvio_desktop_1.0.0"}, {"Content-Type", E::Absent}, {"x-version", E::Absent}},
         {{"x-token", E::Exact, kStoredToken}}},
    };
    return rows;
}

// GoogleTest builds a new fixture object for each test, so recorded calls and queued replies do
// not carry over. The environment variables belong to the whole process and would, which is why
// TearDown() removes them.
class ServiceCallSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Storage is set up first, in the test's own folder, because the token written next needs
        // a place to go.
        corekit::LocalStorageUtil::init(m_dirs.supportDir());
        corekit::LocalStorageUtil::setData(QStringLiteral("quvio_token"), std::string(kStoredToken));
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no request is sent
        // when the server did not start. The loop below comes afterwards because it builds its
        // addresses from sim.httpBase().
        ASSERT_TRUE(sim.start());
        for (const Family& f : families())
            point(f);
    }
    // Runs after a failed test too, and after one that pointed a host elsewhere itself, so a later
    // test in this process cannot pick up the address of a server that is gone. Unsetting a shared
    // host's variable twice does no harm.
    void TearDown() override
    {
        for (const Family& f : families())
            qunsetenv(ServiceConfig::envName(ServiceFamilies::row(f.family).host).toUtf8().constData());
    }
    // Redirects the host behind one family. For Comment the value is the simulator's address
    // followed by "/comment", so a request for "/list" arrives as "/comment/list".
    void point(const Family& f)
    {
        // The temporaries from toUtf8() live until the end of the full expression, so the pointers
        // are valid throughout this call. Keeping constData() in a variable of its own first would
        // leave it dangling.
        qputenv(ServiceConfig::envName(ServiceFamilies::row(f.family).host).toUtf8().constData(),
                (sim.httpBase() + QString::fromLatin1(f.simBase)).toUtf8());
    }
    // Turns the asynchronous answer into a return value: both callbacks write to the local out,
    // and the wait below holds this function until one of them has run or the time is up. The
    // request is taken by value and moved on, so the caller's own copy is left alone.
    Outcome call(ServiceRequest r)
    {
        Outcome out;
        ServiceCall::send(
            std::move(r), &context,
            [&](const ordered_json& data) {
                out.kind = Outcome::Data;
                out.data = data;
            },
            [&](const std::exception_ptr& e) {
                // An exception_ptr cannot be inspected directly; throwing it again lets the type
                // choose the branch. A type other than these three is not caught here.
                try {
                    std::rethrow_exception(e);
                } catch (const corekit::NetError& n) {
                    out = {Outcome::Net, {}, n.code(), n.message()};
                } catch (const corekit::ApiError& a) {
                    // Unlike the other two errors, this one keeps its data, since a reply did
                    // arrive and was then refused.
                    out = {Outcome::Api, a.data(), a.code(), a.message()};
                } catch (const corekit::jsonfield::FormatError& f) {
                    out = {Outcome::Format, {}, 0, QString::fromUtf8(f.what())};
                }
            });
        // Runs the event loop for up to 5000 ms so that the callbacks can be delivered. EXPECT is
        // used because ASSERT works only in functions that return void. After a timeout the result
        // goes back as Pending, so a caller that checks the kind fails as well.
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.kind != Outcome::Pending; }, 5000));
        return out;
    }
    // Compares the newest recorded request on the family's route with a list of expectations.
    // Headers outside the list are not looked at, so an unwanted header is noticed only when a row
    // names it Absent.
    void checkHeaders(const Family& f, const QList<Expect>& expects, const QString& token)
    {
        const QList<sim::HttpCall>& calls = sim.routes().calls(QString::fromLatin1(f.route));
        // Stops before last(), which must not be called on an empty list. A route name that does
        // not match the request shows up here.
        ASSERT_FALSE(calls.isEmpty()) << f.route;
        const sim::HttpCall& c = calls.last();
        EXPECT_EQ(c.method, f.method) << f.route;
        for (const Expect& e : expects) {
            // Looked up apart from the value, because a header sent blank and a header not sent
            // have to be told apart.
            const bool has = std::any_of(c.headers.begin(), c.headers.end(),
                                         [&](const auto& h) { return h.first.compare(e.name, Qt::CaseInsensitive) == 0; });
            const QString got = QString::fromUtf8(c.header(e.name));
            switch (e.value) {
            case Expect::Absent: EXPECT_FALSE(has) << f.route << " " << e.name; break;
            case Expect::Exact:
                EXPECT_TRUE(has) << f.route << " " << e.name;
                EXPECT_EQ(got, QString::fromUtf8(e.text)) << f.route << " " << e.name;
                break;
            case Expect::Token: EXPECT_EQ(got, token) << f.route << " " << e.name; break;
            case Expect::AppId: EXPECT_EQ(got, ServiceConfig::appId(f.appIdOf)) << f.route << " " << e.name; break;
            }
        }
    }

    // Members are destroyed in reverse order: first the owner object of the requests, then the
    // simulator and the session, and the scratch folders last, so the folders are still there
    // while the others shut down.
    testkit::ScopedTestDirs m_dirs;
    testsupport::FakeSession session;
    sim::SimServer sim;
    QObject context;
};

} // namespace

// Sends each family's request twice, with a session token and then without, and checks the headers
// after each. The outcome is ignored because it does not change what was sent; call() still
// reports a request that never ends.
TEST_F(ServiceCallSim, EachFamilySendsItsHeaderSetSignedInAndOut)
{
    for (const Family& f : families()) {
        // A token of its own for each family, "tok-3" for the enum value 3, so one left over from
        // the previous family cannot pass for the right one.
        session.setToken(QStringLiteral("tok-%1").arg(int(f.family)));
        // Despite its name, the method is given an ordinary envelope here, so the test does not
        // lean on what the route would answer by itself.
        sim.routes().failNext(QString::fromLatin1(f.route), 1, sim::HttpReply::envelope(ordered_json::object()));
        (void)call({f.family, f.method, QString::fromLatin1(f.path)});
        checkHeaders(f, f.signedIn, session.token());

        session.setToken(QString());
        sim.routes().failNext(QString::fromLatin1(f.route), 1, sim::HttpReply::envelope(ordered_json::object()));
        (void)call({f.family, f.method, QString::fromLatin1(f.path)});
        checkHeaders(f, f.signedOut, QString());
    }
}

TEST_F(ServiceCallSim, EachFamilysEnvelopeAcceptsOrRefusesTheReply)
{
    struct Row {
        ServiceFamily family;
        const char* route;
        QByteArray body;
        Outcome::Kind kind;
        // For an Api row the blank default is an expectation too: a refused reply without a
        // message must give an empty one, as with the text status "200" for Bookmark.
        const char* message = ""; // an ApiError's
    };
    // These have to equal the route names in families(): the reply is queued under the name given
    // here, while the request is built from the family's row.
    const char* kComment = "/comment/list";
    const char* kCount = "/comment/count";
    const char* kBookmark = "/v1/bookmark-folders";
    const char* kHot = "/flash/hot";
    const char* kSearch = "/market";
    const char* kPivot = "/indicator/pivot/point";
    const char* kEvents = "/events";
    const char* kPosts = "/community/";
    const char* kUserInfo = "/userinfo";
    const char* kLog = "/v1/log";
    const char* kCountries = "/sms_country.json";
    const char* kConfigList = "/config/list";
    const char* kStyles = "/configuration/getById";
    const char* kOrder = "/order-book";
    const char* kFlow = "/qry_vpm_data";
    // Fluctuation shows the pattern: 200.7 is cut to 200 and passes, the text "200" is refused,
    // and the array [200] is a FormatError because it has no place for a status. A family without
    // an envelope takes even an array, as DetailSearch does with [1].
    const Row rows[] = {
        // The comment service writes its status as a number or a text.
        {ServiceFamily::Comment, kComment, R"({"status":200,"data":{"n":1}})", Outcome::Data},
        {ServiceFamily::Comment, kComment, R"({"status":"200","data":{"n":1}})", Outcome::Data},
        {ServiceFamily::Comment, kComment, R"({"status":200.0,"data":{"n":1}})", Outcome::Data},
        {ServiceFamily::Comment, kComment, R"({"status":"abc","message":"no"})", Outcome::Api, "no"},
        {ServiceFamily::Comment, kComment, R"({"status":403,"message":"禁止评论"})", Outcome::Api, "禁止评论"},
        {ServiceFamily::Comment, kComment, R"({"message":"ok"})", Outcome::Api, "ok"},
        {ServiceFamily::Comment, kComment, R"([200])", Outcome::Format},
        // The counts are read whatever the status says.
        {ServiceFamily::CommentCount, kCount, R"({"status":500,"data":{"total":3}})", Outcome::Data},
        // Bookmarks: a number, never a text.
        {ServiceFamily::Bookmark, kBookmark, R"({"status":200,"data":[]})", Outcome::Data},
        {ServiceFamily::Bookmark, kBookmark, R"({"status":200.0,"data":[]})", Outcome::Data},
        {ServiceFamily::Bookmark, kBookmark, R"({"status":"200","data":[]})", Outcome::Api},
        {ServiceFamily::Bookmark, kBookmark, R"({"status":40001,"message":"folder exists"})", Outcome::Api, "folder exists"},
        // A JSON text body is read as the envelope it holds.
        {ServiceFamily::Bookmark, kBookmark, R"("{\"status\":200,\"data\":[1]}")", Outcome::Data},
        // A list without its status is refused, not read as the list it holds.
        {ServiceFamily::Bookmark, kBookmark, R"({"data":{"list":[{"id":4}]}})", Outcome::Api},
        {ServiceFamily::Bookmark, kBookmark, R"({"status":500,"message":"稍后再试","data":null})", Outcome::Api, "稍后再试"},
        // The hot levels are read from the body whatever it says.
        {ServiceFamily::BookmarkHot, kHot, R"({"status":500,"data":[{"id":1,"hot":"热"}]})", Outcome::Data},
        {ServiceFamily::BookmarkHot, kHot, R"([1])", Outcome::Data},
        // The search service and the pivot service send the answer itself, whatever it holds.
        {ServiceFamily::DetailSearch, kSearch, R"({"status":500,"list":[]})", Outcome::Data},
        {ServiceFamily::DetailSearch, kSearch, R"([1])", Outcome::Data},
        {ServiceFamily::Pivot, kPivot, R"({"status":"no","data":{}})", Outcome::Data},
        // The abnormal moves: a number, cut toward zero, never a text.
        {ServiceFamily::Fluctuation, kEvents, R"({"status":200,"data":[]})", Outcome::Data},
        {ServiceFamily::Fluctuation, kEvents, R"({"status":200.7,"data":[]})", Outcome::Data},
        {ServiceFamily::Fluctuation, kEvents, R"({"status":"200","data":[]})", Outcome::Api},
        {ServiceFamily::Fluctuation, kEvents, R"({"status":500,"message":"busy"})", Outcome::Api, "busy"},
        {ServiceFamily::Fluctuation, kEvents, R"({"data":[]})", Outcome::Api},
        {ServiceFamily::Fluctuation, kEvents, R"([200])", Outcome::Format},
        {ServiceFamily::Fluctuation, kEvents, R"("{\"status\":200,\"data\":[1]}")", Outcome::Data},
        // The community service: "status" or else "status_code", a number or a text.
        {ServiceFamily::Posts, kPosts, R"({"status":200,"data":[]})", Outcome::Data},
        {ServiceFamily::Posts, kPosts, R"({"status":" 200 ","data":[]})", Outcome::Data},
        {ServiceFamily::Posts, kPosts, R"({"status":200.7})", Outcome::Data},
        {ServiceFamily::Posts, kPosts, R"({"status":500,"status_code":200})", Outcome::Data},
        {ServiceFamily::Posts, kPosts, R"({"status_code":"200","data":[]})", Outcome::Data},
        {ServiceFamily::Posts, kPosts, R"({"status":500,"message":"稍后再试","data":[]})", Outcome::Api, "稍后再试"},
        {ServiceFamily::Posts, kPosts, R"({"status":"abc","status_code":201})", Outcome::Api},
        {ServiceFamily::Posts, kPosts, R"({"status":true})", Outcome::Api},
        {ServiceFamily::Posts, kPosts, R"([{"status":200}])", Outcome::Format},
        // The flash lists: an integer 200 only.
        {ServiceFamily::FlashData, "/get_channel_list", R"({"status":200,"data":[1]})", Outcome::Data},
        {ServiceFamily::FlashData, "/get_channel_list", R"({"status":"200","data":[1]})", Outcome::Api},
        {ServiceFamily::FlashData, "/get_channel_list", R"({"status":200.0,"data":[1]})", Outcome::Api},
        {ServiceFamily::FlashData, "/get_channel_list", R"({"status":500,"message":"busy"})", Outcome::Api, "busy"},
        {ServiceFamily::FlashData, "/get_channel_list", R"([1])", Outcome::Format},
        {ServiceFamily::FlashClassify, "/classify", R"({"data":[]})", Outcome::Api},
        {ServiceFamily::FlashFilter, "/v2/customize/flash", R"({"status":200,"data":{"rows":[]}})", Outcome::Data},
        {ServiceFamily::FlashFilter, "/v2/customize/flash", R"({"status":4001,"message":"no"})", Outcome::Api, "no"},
        // Hot labels, member details and references are read whatever their status.
        {ServiceFamily::FlashHot, "/flash/hot", R"({"status":500,"data":[]})", Outcome::Data},
        {ServiceFamily::FlashVipDetail, "/get_flash_detail", R"({"status":500})", Outcome::Data},
        {ServiceFamily::Reference, "/reference/getOne", R"({"status":500})", Outcome::Data},
        // The calendar: an integer status must be 200; without one the HTTP status said so.
        {ServiceFamily::Calendar, "/get/data", R"({"status":200,"data":[]})", Outcome::Data},
        {ServiceFamily::Calendar, "/get/data", R"({"status":500,"message":"维护中"})", Outcome::Api, "维护中"},
        {ServiceFamily::Calendar, "/get/data", R"({"data":[]})", Outcome::Data},
        {ServiceFamily::Calendar, "/get/data", R"({"status":"500","data":[]})", Outcome::Data},
        {ServiceFamily::Calendar, "/get/data", R"([1])", Outcome::Format},
        // The user centre: an integer, never a text or a real.
        {ServiceFamily::UserCentre, kUserInfo, R"({"status":200,"data":{"id":1}})", Outcome::Data},
        {ServiceFamily::UserCentre, kUserInfo, R"({"status":"200","data":{"id":1}})", Outcome::Api},
        {ServiceFamily::UserCentre, kUserInfo, R"({"status":200.0,"data":{"id":1}})", Outcome::Api},
        {ServiceFamily::UserCentre, kUserInfo, R"({"status":4005,"message":"登录已过期"})", Outcome::Api, "登录已过期"},
        {ServiceFamily::UserCentre, kUserInfo, R"("<html>")", Outcome::Format},
        // Usage events: a number status of 200 is the receipt; nothing else keeps the batch.
        {ServiceFamily::UsageLog, kLog, R"({"status":200,"data":null})", Outcome::Data},
        {ServiceFamily::UsageLog, kLog, R"({"status":200.0})", Outcome::Data},
        {ServiceFamily::UsageLog, kLog, R"({"status":"error","message":"rejected"})", Outcome::Api, "rejected"},
        {ServiceFamily::UsageLog, kLog, R"({"message":"ok"})", Outcome::Api, "ok"},
        {ServiceFamily::UsageLog, kLog, R"("ok")", Outcome::Format},
        // No envelope: the body is the answer whatever it holds.
        {ServiceFamily::CountryCodes, kCountries, R"([{"code":"86"}])", Outcome::Data},
        {ServiceFamily::UserConfig, kConfigList, R"({"status":500,"data":[]})", Outcome::Data},
        {ServiceFamily::WallpaperStyles, kStyles, R"({"status":"x"})", Outcome::Data},
        // The market services: a number, a real one cut toward zero; never a text.
        {ServiceFamily::MarketOrder, kOrder, R"({"status":200,"data":{"price":1}})", Outcome::Data},
        {ServiceFamily::MarketOrder, kOrder, R"({"status":200.7,"data":{}})", Outcome::Data},
        {ServiceFamily::MarketOrder, kOrder, R"({"status":"200","data":{}})", Outcome::Api},
        {ServiceFamily::MarketOrder, kOrder, R"({"status":true,"data":{}})", Outcome::Api},
        {ServiceFamily::MarketOrder, kOrder, R"({"data":{}})", Outcome::Api},
        {ServiceFamily::MarketCapitalFlow, kFlow, R"({"status":500,"message":"服务异常"})", Outcome::Api, "服务异常"},
        {ServiceFamily::MarketCapitalFlow, kFlow, R"([{"status":200}])", Outcome::Format},
    };
    // Signed in for all rows, so that a missing token plays no part in a refusal.
    session.setToken(QStringLiteral("tok"));
    for (const Row& r : rows) {
        // The body is parsed before it is queued, so each one here must be valid JSON. An envelope
        // sent as JSON text is therefore written as a quoted string with its inner quotes escaped.
        sim.routes().failNext(QString::fromLatin1(r.route), 1, sim::HttpReply::json(corekit::parseJson(r.body)));
        // The result is dereferenced right below, so a family used in these rows must also have a
        // row in families().
        const auto f = std::find_if(families().begin(), families().end(), [&](const Family& x) { return x.family == r.family; });
        const Outcome o = call({r.family, f->method, QString::fromLatin1(f->path)});
        EXPECT_STREQ(kindName(o.kind), kindName(r.kind)) << r.body.constData();
        // The message is compared for an ApiError alone, where it comes from the reply; the table
        // does not lay down the wording of a FormatError.
        if (r.kind == Outcome::Api) {
            EXPECT_EQ(o.message, QString::fromUtf8(r.message)) << r.body.constData();
        }
    }
}

// Covers a server that answers with an error status and a port where nobody answers. Both must
// arrive as a NetError, not as an ApiError, although the comment service used here does have an
// envelope.
TEST_F(ServiceCallSim, ATransferThatFailsIsANetErrorWithItsStatusAndBody)
{
    const Family& f = families().first();
    sim.routes().failNext(QString::fromLatin1(f.route), 1, sim::RouteTable::serverError(QStringLiteral("busy")));
    const Outcome o = call({f.family, "GET", QString::fromLatin1(f.path)});
    ASSERT_EQ(o.kind, Outcome::Net);
    EXPECT_EQ(o.code, 500);

    // Nothing listens on a closed port: no reply at all.
    qputenv(ServiceConfig::envName(ServiceFamilies::row(f.family).host).toUtf8().constData(), "http://127.0.0.1:1");
    // The variable was changed after an earlier call of the same family, so the host must be
    // looked up anew for this request to go to the closed port.
    const Outcome none = call({f.family, "GET", QString::fromLatin1(f.path)});
    ASSERT_EQ(none.kind, Outcome::Net);
    // With no reply there is no HTTP status to report, and -1 cannot be mistaken for one.
    EXPECT_EQ(none.code, -1);
}

TEST_F(ServiceCallSim, AMarketPostCarriesItsJsonBodyAndContentType)
{
    session.setToken(QStringLiteral("tok"));
    const QString route = QStringLiteral("/historyData/getDelta");
    // This reply has no status, which MarketOrder would refuse; MarketDelta has no envelope and
    // must pass it on whole.
    sim.routes().failNext(route, 1, sim::HttpReply::json({{"data", {{"list", ordered_json::array()}}}}));
    // The fourth value is the query and the fifth the body. The empty object has to stay, or the
    // limit would move into the query.
    const Outcome o = call({ServiceFamily::MarketDelta, "POST", route, ordered_json::object(), ordered_json{{"limit", "20"}}});
    ASSERT_EQ(o.kind, Outcome::Data);
    EXPECT_EQ(o.data, (ordered_json{{"data", {{"list", ordered_json::array()}}}})) << "no envelope: the whole body";
    const sim::HttpCall& c = sim.routes().calls(route).last();
    // The counterpart of the market GET rows in families(), which require that this header is
    // absent.
    EXPECT_EQ(c.header("Content-Type"), QByteArray("application/json"));
    // The limit is sent as text and must arrive as text; the number 20 would not compare equal.
    EXPECT_EQ(c.json(), (ordered_json{{"limit", "20"}}));
}

// Checks the disk as well as the callbacks: success must leave the exact bytes, and a failure must
// leave nothing at the target path. Each row has a path of its own, so a file saved by one cannot
// upset the check of another.
TEST_F(ServiceCallSim, ADownloadSavesTheFileWholeOrFailsWithoutOne)
{
    const QString route = QStringLiteral("/files/kline/");
    const ServiceRequest file{ServiceFamily::HistoryFiles, "GET", QStringLiteral("/kline/XAUUSD.GOODS/1/a.gz")};
    // The length is given because the data holds zero bytes: 4 at the start, 10 characters of text
    // and 2 at the end make 16. Read as a C string it would stop at the first zero and keep 3
    // bytes. The byte 0xff is never valid in UTF-8, so a detour through text would change the
    // data.
    const QByteArray bytes("\x1f\x8b\x08\x00 not text \x00\xff", 16);
    struct Row {
        const char* name;
        std::optional<sim::HttpReply> reply; // none: the route's own
        QString path;
        int code;        // the NetError's; 0: saved
        bool fileAfter;
    };
    const QString inDir = m_dirs.supportDir() + QStringLiteral("/a.gz");
    // The test never creates this folder, so writing fails although the transfer itself succeeds.
    const QString noDir = m_dirs.supportDir() + QStringLiteral("/missing/a.gz");
    const Row rows[] = {
        {"saved as it came", sim::HttpReply::text(bytes, 200, "application/octet-stream"), inDir, 0, true},
        {"a failed transfer leaves no file", sim::RouteTable::serverError(), m_dirs.supportDir() + QStringLiteral("/b.gz"), 500, false},
        {"a file that cannot be written", sim::HttpReply::text(bytes, 200, "application/octet-stream"), noDir, -1, false},
    };
    for (const Row& r : rows) {
        if (r.reply)
            sim.routes().failNext(route, 1, *r.reply);
        bool saved = false;
        // Empty until an error arrives, so the wait below can tell "no answer yet" from any code,
        // even 0.
        std::optional<int> code;
        QString message;
        ServiceCall::download(
            file, r.path, &context, [&] { saved = true; },
            [&](const std::exception_ptr& e) {
                try {
                    std::rethrow_exception(e);
                } catch (const corekit::NetError& n) {
                    code = n.code();
                    message = n.message();
                }
            });
        // Either callback ends the wait. A timeout ends the whole test, as the checks below would
        // have no result to look at.
        ASSERT_TRUE(QTest::qWaitFor([&] { return saved || code; }, 5000)) << r.name;
        // Success leaves the code empty, which becomes the 0 that the table uses for a saved file.
        EXPECT_EQ(code.value_or(0), r.code) << r.name;
        EXPECT_EQ(QFile::exists(r.path), r.fileAfter) << r.name;
        if (r.fileAfter) {
            QFile f(r.path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), bytes) << r.name;
        }
        // The same code also stands for a connection that never came about, so the message has to
        // show that writing failed, and where.
        if (r.code == -1) {
            EXPECT_EQ(message, QStringLiteral("cannot write ") + r.path);
        }
    }
}

// Needs no simulator, since the answer comes from the family and the address. Credentials are
// dropped only when both fit: AppConfig or HistoryFiles, and a CDN host. The host
// files-cdn.quvio.test counts as well, so looking for a leading "cdn." would not be enough.
TEST(ServiceCall, OnlyTheMarketStartsRequestsGoWithoutCredentialsToACdnHost)
{
    struct Row { ServiceFamily family; const char* url; bool credentials; };
    const Row rows[] = {
        {ServiceFamily::AppConfig, "https://cdn.quvio.test/app-configs.json", false},
        {ServiceFamily::HistoryFiles, "https://files-cdn.quvio.test/kline/a.gz", false},
        {ServiceFamily::HistoryFiles, "https://static.quvio.test/kline/cdn/a.gz", true}, // the host, not the path
        {ServiceFamily::AppConfig, "http://127.0.0.1:9/app-configs.json", true},
        {ServiceFamily::VersionFile, "https://cdn.quvio.test/quvioclient/version_windows.txt", true},
        {ServiceFamily::Comment, "https://cdn.quvio.test/list", true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ServiceCall::sendsCredentials({r.family, "GET", QString::fromLatin1(r.url)}), r.credentials) << r.url;
}

TEST(ServiceCall, TheQueryKeepsItsOrderLeavesNullsOutAndEncodesValues)
{
    ServiceRequest r{ServiceFamily::Comment, "GET", QStringLiteral("http://h/p")};
    // ordered_json keeps the order of insertion, which is why b stays ahead of a; a plain
    // nlohmann::json object would sort its keys.
    r.query = {{"b", "a b&c"}, {"a", 20}, {"gone", nullptr}, {"list", ordered_json::array({1, 2})}};
    // In "a b&c" the space becomes + and the ampersand %26, so it cannot split the pair. The
    // number 20 is written as it is, gone disappears together with its name, and the array becomes
    // its JSON text [1,2] with brackets and comma escaped.
    EXPECT_EQ(ServiceCall::urlOf(r), QStringLiteral("http://h/p?b=a+b%26c&a=20&list=%5B1%2C2%5D"));
    // A path that already has a query gets further pairs joined with & instead of a second
    // question mark. The assignment below replaces the earlier query, so b, a and list do not show
    // up again.
    r.path = QStringLiteral("http://h/p?x=1");
    r.query = {{"y", "2"}};
    EXPECT_EQ(ServiceCall::urlOf(r), QStringLiteral("http://h/p?x=1&y=2"));
}
