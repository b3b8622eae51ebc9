// The country list service and the captcha result handler.
#include "../fakeservice.h"
#include "logintestutil.h"

#include "corekit/console.h"

#include <QSignalSpy>

using namespace app;
using accounttest::js;

namespace {

// The expected entry is compared only when reads is true, so the failing rows leave it empty.
struct ModelRow {
    const char* name;
    const char* json;
    bool reads;
    CountryCode expected;
};

class CountryCodeModelRead : public ::testing::TestWithParam<ModelRow> {};

// Failure shows in two ways that must agree: parse returns no list and also fills the error text.
// An empty list would not count as a failure here.
TEST_P(CountryCodeModelRead, EntryOrFailure)
{
    const ModelRow& row = GetParam();
    QString error;
    const auto list = CountryCodeService::parse(js(row.json), &error);
    ASSERT_EQ(list.has_value(), row.reads) << error.toStdString();
    if (row.reads) {
        ASSERT_EQ(list->size(), 1);
        EXPECT_EQ(list->first(), row.expected);
    } else {
        EXPECT_FALSE(error.isEmpty());
    }
}

// The dial code is a number in the input and text in the result: 86 becomes "+86", while a missing
// or null one counts as 0 and becomes "+0". A value of the wrong type, such as "86" in quotes, is
// an error and not a default. The name is taken from zh; en does not appear in the result.
INSTANTIATE_TEST_SUITE_P(
    Rows, CountryCodeModelRead,
    ::testing::Values(
        ModelRow{"China", R"([{"en":"China","zh":"中国","p_code":86,"code":"CN"}])", true, {"中国", "CN", "+86"}},
        ModelRow{"NoDialCode", R"([{"zh":"无号码","code":"XX"}])", true, {"无号码", "XX", "+0"}},
        ModelRow{"NullsAreAbsent", R"([{"en":null,"zh":"中国","p_code":null,"code":"CN"}])", true, {"中国", "CN", "+0"}},
        ModelRow{"DialCodeAsText", R"([{"zh":"中国","p_code":"86","code":"CN"}])", false, {}},
        ModelRow{"NameAsNumber", R"([{"zh":5,"p_code":86,"code":"CN"}])", false, {}},
        ModelRow{"NotAnArray", R"({"zh":"中国","p_code":86,"code":"CN"})", false, {}},
        ModelRow{"ElementNotObject", R"(["中国"])", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The comparison is on the dumped text, so the order of the keys counts as well as their values.
// The dial code is written back as the number 1, without a plus sign.
TEST(CountryCodeModel, ToJsonWritesTheFourKeys)
{
    const CountryCodeModel m = CountryCodeModel::fromJson(js(R"({"en":"Canada","zh":"加拿大","p_code":1,"code":"CA"})"));
    EXPECT_EQ(m.toJson().dump(), R"({"en":"Canada","zh":"加拿大","p_code":1,"code":"CA"})");
}

class CountryCodeServiceTest : public ::testing::Test {
protected:
    accounttest::StoreFixture store;
    accounttest::FakeService service;
    // Each test has its own service object and so starts without a cached list, unlike code that
    // goes through the shared instance.
    CountryCodeService codes;
    QStringList console;
    corekit::Console::Tap oldTap;

    void SetUp() override
    {
        // setTap hands back the tap that was there before. It is kept so that TearDown can restore
        // it, because the new one captures this fixture.
        oldTap = corekit::Console::setTap([this](corekit::ConsoleLevel, const QString& line) { console << line; });
    }
    void TearDown() override { corekit::Console::setTap(oldTap); }

    // Turns the callback into a plain return value by running the event loop until it is called,
    // for at most two seconds. A failed load also calls back, with an empty list; a timeout
    // returns an empty list too but records a test failure. ctx is declared after got and is
    // destroyed before it, so a late answer finds its caller gone rather than writing to a dead
    // variable.
    QList<CountryCode> load()
    {
        std::optional<QList<CountryCode>> got;
        QObject ctx;
        codes.getCountryCodes(&ctx, [&](const QList<CountryCode>& l) { got = l; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 2000));
        return got.value_or(QList<CountryCode>{});
    }
};

TEST_F(CountryCodeServiceTest, OneSuccessfulLoadIsKeptAndAskedNoMore)
{
    // Only one answer is queued, so the second load can return the same list only by not asking
    // again.
    service.replies << js(R"([{"zh":"中国","p_code":86,"code":"CN"},{"zh":"美国","p_code":1,"code":"US"}])");
    const auto first = load();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[1].name, QStringLiteral("美国")) << "the reply's order";
    ASSERT_EQ(service.sent.size(), 1);
    EXPECT_TRUE(service.sent[0].url.endsWith(QStringLiteral("/sms_country.json")));
    EXPECT_EQ(service.sent[0].url, AccountHosts::url(AccountHost::AppServer, QStringLiteral("/sms_country.json")));
    EXPECT_EQ(service.sent[0].method, QStringLiteral("get"));
    EXPECT_EQ(service.sent[0].headers, (QList<QPair<QString, QString>>{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}))
        << "the client's JSON type and nothing of the user services";

    EXPECT_EQ(load(), first);
    EXPECT_EQ(service.sent.size(), 1) << "the second call is answered from the cache";
}

TEST_F(CountryCodeServiceTest, FailuresGiveAnEmptyListAndAreAskedAgain)
{
    // Three answers, used in order: a request that fails, a list whose dial code is text, and a
    // good list. Each load takes one, so the three requests counted at the end show that neither
    // failure was cached.
    service.replies << std::nullopt << js(R"([{"zh":"中国","p_code":"86","code":"CN"}])")
                    << js(R"([{"zh":"中国","p_code":86,"code":"CN"}])");
    EXPECT_TRUE(load().isEmpty());
    ASSERT_FALSE(console.isEmpty());
    EXPECT_TRUE(console.last().startsWith(QStringLiteral("Error loading country codes: ")));
    EXPECT_TRUE(load().isEmpty()) << "one unreadable element fails the whole list";
    EXPECT_FALSE(codes.isCached());
    EXPECT_EQ(load().size(), 1);
    EXPECT_EQ(service.sent.size(), 3);
}

TEST_F(CountryCodeServiceTest, ACallerGoneBeforeTheReplyHearsNothing)
{
    service.replies << js(R"([{"zh":"中国","p_code":86,"code":"CN"}])");
    bool called = false;
    {
        // The context dies at the end of this block, before the event loop has run, so the answer
        // arrives with nobody to receive it.
        QObject ctx;
        codes.getCountryCodes(&ctx, [&](const QList<CountryCode>&) { called = true; });
    }
    // Gives the queued answer time to be handled; without it the check below would pass simply
    // because nothing had happened yet.
    QTest::qWait(20);
    EXPECT_FALSE(called);
    EXPECT_TRUE(codes.isCached()) << "the list is still kept for the next caller";
}

// taken is the expected return value; when it is true, the ticket and randstr handed to the action
// are compared too.
struct VerifyRow {
    const char* name;
    const char* posted;
    bool taken;
};

class VerifyCallbackRead : public ::testing::TestWithParam<VerifyRow> {};

TEST_P(VerifyCallbackRead, ActionRunsOnlyForAPassedCaptcha)
{
    QString ticket, randstr;
    const bool ran = LoginVerifyHandler::handleVerifyCallback(js(GetParam().posted), [&](const QString& t, const QString& r) {
        ticket = t;
        randstr = r;
    });
    EXPECT_EQ(ran, GetParam().taken);
    if (GetParam().taken) {
        EXPECT_EQ(ticket, QStringLiteral("tk"));
        EXPECT_EQ(randstr, QStringLiteral("rs"));
    }
}

// A ret that is missing or written as the text "0" passes just like the number 0, while 2001 fails
// in either form. Even with a passing ret, the ticket must be text and neither it nor randstr may
// be missing or empty, as the EmptyRandstr, NoTicket and TicketNotText rows show.
INSTANTIATE_TEST_SUITE_P(
    Rows, VerifyCallbackRead,
    ::testing::Values(VerifyRow{"PassedWithBoth", R"({"ret":0,"ticket":"tk","randstr":"rs"})", true},
                      VerifyRow{"EmptyRandstr", R"({"ret":0,"ticket":"tk","randstr":""})", false},
                      VerifyRow{"NoTicket", R"({"ret":0,"randstr":"rs"})", false},
                      VerifyRow{"RetAsText", R"({"ret":"0","ticket":"tk","randstr":"rs"})", true},
                      VerifyRow{"Failed2001", R"({"ret":2001,"ticket":"tk","randstr":"rs"})", false},
                      VerifyRow{"FailedAsText", R"({"ret":"2001","ticket":"tk","randstr":"rs"})", false},
                      VerifyRow{"NoRet", R"({"ticket":"tk","randstr":"rs"})", true},
                      VerifyRow{"TicketNotText", R"({"ret":0,"ticket":5,"randstr":"rs"})", false},
                      VerifyRow{"NotAnObject", R"([0,"tk","rs"])", false}),
    [](const auto& info) { return std::string(info.param.name); });

class VerifyComplete : public logintest::LoginFixture {};

TEST_F(VerifyComplete, APassedCaptchaSendsTheSmsAndClosesTheSlot)
{
    accounttest::FakeService service;
    service.replies << accounttest::ok(ordered_json::object());
    // Remembers the number and country for the SMS and opens the captcha page. Nothing is sent
    // until that page posts a result.
    ASSERT_TRUE(requests.openCefUrl(QStringLiteral("13800000001"), QStringLiteral("CN")));
    ASSERT_TRUE(ModalOverlay::verify());
    EXPECT_EQ(pages.made, 1);
    EXPECT_EQ(pages.url, AccountHosts::url(AccountHost::Files, QStringLiteral("/quvioclient/config/index.html?port=0")));

    // A failed result must also leave the remembered number in place, because the next post on the
    // same page still sends the SMS to it.
    pages.post(js(R"({"ret":2001,"ticket":"tk","randstr":"rs"})"));
    EXPECT_TRUE(service.sent.isEmpty());
    EXPECT_TRUE(ModalOverlay::verify()) << "a failed captcha leaves the page open";

    pages.post(js(R"({"ret":0,"ticket":"tk","randstr":"rs"})"));
    ASSERT_EQ(service.sent.size(), 1);
    // The captcha's randstr travels under another name, randomStr, and the number and country are
    // those given to openCefUrl.
    const ordered_json& body = *service.sent[0].data;
    EXPECT_EQ(body["mobile"], "13800000001");
    EXPECT_EQ(body["country_code"], "CN");
    EXPECT_EQ(body["ticket"], "tk");
    EXPECT_EQ(body["randomStr"], "rs");
    // The slot closes and the message appears only once the service's answer has been handled,
    // hence the polling.
    QTRY_VERIFY(!ModalOverlay::verify());
    QTRY_COMPARE(toasts, QStringList{QStringLiteral("已发送!")});
}

} // namespace
