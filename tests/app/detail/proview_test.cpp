// The PRO and watch-tool tabs on the recording page: the night parameter, the identity
// and interface scripts, the channel's messages and the button rules.
#include "../market/marketfixture.h"

#include "app/account/accounthttp.h"
#include "app/account/userinfomag.h"
#include "app/detail/proview.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "snapshotcheck.h"
#include "support/recordingwebpage.h"
#include "testenv.h"
#include "uikit/skinmgr.h"

#include <QLabel>
#include <QToolButton>

using namespace app;
using namespace app::detail;

namespace {

// Fixture for tests that change process-wide state: the web host variable, the token, the page
// factory and the skin. TearDown puts the first three back as SetUp found them, and sets the skin
// to index 0. Views get a RecordingWebPage, whose events a test fires by hand and whose scripts,
// channels and replies it then reads.
class ProTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        webEnv = AccountHosts::envName(AccountHost::Web).toUtf8();
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // this flag tells TearDown whether to restore the variable or unset it.
        hadWeb = qEnvironmentVariableIsSet(webEnv.constData());
        oldWeb = qgetenv(webEnv.constData());
        qputenv(webEnv.constData(), "https://www.quvio.test");
        corekit::LocalStorageUtil::init(dirs.supportDir());
        oldToken = UserInfoMag::instance().token();
        oldFactory = setProWebPageFactory([](QWidget* parent) { return std::make_unique<testsupport::RecordingWebPage>(parent); });
    }
    void TearDown() override
    {
        // The view goes first because it reloads its page on a skin change: still alive at the
        // last step here, it could build a page with the restored factory.
        view.reset();
        setProWebPageFactory(std::move(oldFactory));
        UserInfoMag::instance().setToken(oldToken);
        if (hadWeb)
            qputenv(webEnv.constData(), oldWeb);
        else
            qunsetenv(webEnv.constData());
        SkinMgr::setSkinIndex(0);
    }
    // Replaces the fixture's view; the new one is built before the old one is destroyed. Addresses
    // that the view asks to open collect in `opened`, in order.
    ProView* make(const QString& url)
    {
        view = std::make_unique<ProView>(url, nullptr, [this](const QString& u) { opened << u; });
        view->resize(600, 400);
        view->show();
        return view.get();
    }
    // The cast holds because SetUp's factory makes this type. Fetch the page again after a skin
    // switch, since the view then swaps it, and expect null while the view has no page.
    testsupport::RecordingWebPage* page() const { return static_cast<testsupport::RecordingWebPage*>(view->page()); }

    testkit::ScopedTestDirs dirs;
    QByteArray webEnv, oldWeb;
    bool hadWeb = false;
    QString oldToken;
    QStringList opened;
    std::unique_ptr<ProView> view;
    ProWebPageFactory oldFactory;
};

} // namespace

// A "?" after the "#" counts as well when the separator is chosen. The dark address already
// carries night=1 and still gets another, hence a count of 2.
TEST(ProNight, AddsTheParameterAfterTheRightSeparator)
{
    EXPECT_EQ(urlWithNight(QStringLiteral("https://a/p"), false), QStringLiteral("https://a/p?night=0"));
    EXPECT_EQ(urlWithNight(QStringLiteral("https://a/p?x=1"), false), QStringLiteral("https://a/p?x=1&night=0"));
    const QString dark = QStringLiteral("https://a/vip_quote_board/index.html#/?symbol=XAUUSD&night=1&type=vip");
    EXPECT_EQ(urlWithNight(dark, true).count(QStringLiteral("night=1")), 2);
}

TEST(ProNight, AnAddressMadeUnderTheOtherSkinTakesTheShownOne)
{
    // Values already in the address are rewritten and one more is appended: "?x=1&night=0" in dark
    // ends as "?x=1&night=1&night=1". The whole parameter name has to match, so overnight=1 and
    // knight=2 stay as they are.
    const struct {
        const char* url;
        bool dark;
        const char* loaded;
    } rows[] = {
        {"https://a/vip_quote_board/index.html#/?symbol=XAUUSD&night=1&type=vip", false,
         "https://a/vip_quote_board/index.html#/?symbol=XAUUSD&night=0&type=vip&night=0"},
        {"https://a/vip_quote_board/index.html#/?night=1", false, "https://a/vip_quote_board/index.html#/?night=0&night=0"},
        {"https://a/p?x=1&night=0", true, "https://a/p?x=1&night=1&night=1"},
        {"https://a/p?overnight=1&knight=2", false, "https://a/p?overnight=1&knight=2&night=0"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(urlWithNight(QString::fromUtf8(r.url), r.dark), QString::fromUtf8(r.loaded)) << r.url;
}

TEST(ProScript, AValueCannotLeaveItsLiteral)
{
    // The quote and backslash could end or alter the literal, the newline would break it, U+2028
    // and U+2029 count as line ends in older JavaScript, and a closing script tag ends an inline
    // script element.
    const QString token = QStringLiteral("a\"b\\c\nd") + QChar(0x2028) + QStringLiteral("e</script><x>") + QChar(0x2029) + QChar(0x01);
    const QString lit = jsStringLiteral(token);
    for (const QChar bad : {QChar(u'\n'), QChar(0x2028), QChar(0x2029), QChar(u'<'), QChar(0x01)})
        EXPECT_FALSE(lit.contains(bad)) << int(bad.unicode());
    // A JSON reader sees one string with the value back.
    const ordered_json back = corekit::parseJson(lit.toUtf8());
    ASSERT_TRUE(back.is_string());
    EXPECT_EQ(QString::fromStdString(back.get<std::string>()), token);
}

// Follows one page load through its events: load start runs the identity script, load end opens
// the JsApi channel and leads to the interface script. The script indexes below rely on that
// order.
TEST_F(ProTest, LoadStartAndEndRunTheIdentityChannelAndInterface)
{
    make(QStringLiteral("https://www.quvio.test/vip_quote_board/index.html#/?symbol=XAUUSD"));
    EXPECT_EQ(page()->url, QStringLiteral("https://www.quvio.test/vip_quote_board/index.html#/?symbol=XAUUSD&night=0"));
    // Set after the view is made, so finding this token in the script shows that the identity is
    // read at load start and not at construction.
    UserInfoMag::instance().setToken(QStringLiteral("tok\"\n") + QChar(0x2028));
    page()->events.loadStart(page()->url);
    ASSERT_EQ(page()->scripts.size(), 1);
    const QString identity = page()->scripts[0];
    EXPECT_TRUE(identity.contains(QStringLiteral("setJsApiCallbackData")));
    EXPECT_TRUE(identity.contains(QStringLiteral("setTimeout(f,100)")));
    EXPECT_FALSE(identity.contains(QChar(0x2028)));
    // The literal holds the map as JSON text, the token in it.
    const int at = identity.indexOf(QStringLiteral("var d=")) + 6;
    // "var d=" is six characters long, so `at` is the first character of the literal, and the cut
    // ends before the semicolon.
    const int end = identity.indexOf(QStringLiteral(";function f"));
    const ordered_json text = corekit::parseJson(identity.mid(at, end - at).toUtf8());
    ASSERT_TRUE(text.is_string());
    // A second parse is needed because the script holds a string whose content is itself JSON: the
    // first pass gives text, this one the map.
    const ordered_json map = corekit::parseJson(QByteArray::fromStdString(text.get<std::string>()));
    EXPECT_EQ(map["getAppUserInfos"]["token"], (QStringLiteral("tok\"\n") + QChar(0x2028)).toStdString());
    EXPECT_EQ(map["getAppUserInfos"]["appVer"], "win_base_1.3.17");
    const std::string udid = map["getAppUserInfos"]["udid"].get<std::string>();
    EXPECT_FALSE(udid.empty()) << "made when absent";
    EXPECT_EQ(corekit::LocalStorageUtil::getString(QStringLiteral("local_uuid")).value_or(QString()).toStdString(), udid);

    page()->events.loadEnd();
    EXPECT_TRUE(page()->channels.contains(QStringLiteral("JsApi")));
    // The interface script may arrive after loadEnd has returned, so the count is waited for
    // before index 1 is read.
    WAIT_UNTIL(page()->scripts.size() == 2);
    EXPECT_TRUE(page()->scripts[1].contains(QStringLiteral("window.QuvioApp")));
    EXPECT_TRUE(page()->scripts[1].contains(QStringLiteral("\"www.quvio.test\"")));

    view->refreshButton()->click();
    EXPECT_EQ(page()->calls.last(), QStringLiteral("reload"));
}

TEST_F(ProTest, ASkinSwitchLoadsThePageAtTheShownNight)
{
    // The tab's address was made while the skin was dark.
    const QString made = QStringLiteral("https://www.quvio.test/vip_quote_board/index.html#/?symbol=XAUUSD&night=1&type=vip");
    // A shown view reloads at the switch itself; a hidden one drops its page and loads again on
    // the next show.
    for (const bool hiddenAtSwitch : {false, true}) {
        SCOPED_TRACE(hiddenAtSwitch ? "hidden at the switch" : "shown at the switch");
        SkinMgr::setSkinIndex(1);
        make(made);
        ASSERT_TRUE(page());
        EXPECT_FALSE(page()->url.contains(QStringLiteral("night=0")));
        if (hiddenAtSwitch)
            view->hide();
        SkinMgr::setSkinIndex(0);
        if (hiddenAtSwitch) {
            EXPECT_EQ(page(), nullptr) << "loads when shown again";
            view->show();
        }
        ASSERT_TRUE(page());
        EXPECT_EQ(page()->url, QStringLiteral("https://www.quvio.test/vip_quote_board/index.html#/"
                                              "?symbol=XAUUSD&night=0&type=vip&night=0"));
        EXPECT_EQ(view->loadedUrl(), page()->url);
        // findChildren also returns widgets that are merely waiting for deleteLater, so a count of
        // one means the old page was removed at once.
        EXPECT_EQ(view->findChildren<QLabel*>(QStringLiteral("proPageAddress")).size(), 1) << "the old page is gone";
        // The page's calls still reach the view.
        page()->events.loadEnd();
        EXPECT_TRUE(page()->channels.contains(QStringLiteral("JsApi")));
        // Setting the skin shown already leaves the page alone.
        auto* kept = page();
        SkinMgr::setSkinIndex(0);
        EXPECT_EQ(page(), kept);
    }
}

TEST_F(ProTest, TheTokenGoesOnlyToOwnDomainPages)
{
    make(QStringLiteral("https://www.quvio.test/p"));
    UserInfoMag::instance().setToken(QStringLiteral("secret"));
    struct Row {
        const char* url;
        const char* token;
    };
    // A subdomain and the bare domain both count as own. The last row begins with the own domain
    // but belongs to evil.example, so a prefix or substring comparison would hand it the token.
    // Foreign pages still find the key, with an empty value.
    const Row rows[] = {{"https://www.quvio.test/a", "secret"}, {"https://quvio.test/a", "secret"},
                        {"https://evil.example/a", ""}, {"https://quvio.test.evil.example/a", ""}};
    for (const Row& r : rows) {
        view->bridge().setCurrentUrl(QString::fromLatin1(r.url));
        EXPECT_EQ(view->bridge().identity()["token"], r.token) << r.url;
    }
    UserInfoMag::instance().setToken(QString());
    view->bridge().setCurrentUrl(QStringLiteral("https://www.quvio.test/a"));
    EXPECT_EQ(view->bridge().identity()["token"], "") << "signed out";
}

TEST_F(ProTest, ChannelMessagesAreDecodedDispatchedAndAnswered)
{
    make(QStringLiteral("https://www.quvio.test/p"));
    page()->events.loadEnd();
    // Delivers a message as the page would and returns the reply. It relies on loadEnd having
    // registered the channel, since value() would otherwise yield an empty function whose call
    // throws, and on the reply arriving before the handler returns.
    const auto send = [this](const QString& m) {
        page()->channels.value(QStringLiteral("JsApi"))(m, QStringLiteral("cb1"), QStringLiteral("f1"));
        return page()->replies.last();
    };
    const QString inner = QStringLiteral(R"({"method":"openUrl","args":{"url":"https://www.quvio.test/vip/x"}})");
    // Wraps the message as a JSON string twice, so the bridge has to undo two layers of quoting
    // before it reaches the object.
    const QString twice = QString::fromStdString(ordered_json(ordered_json(inner.toStdString()).dump()).dump());
    auto r = send(twice);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.result, QStringLiteral(R"({"code":200,"message":"success"})"));
    EXPECT_EQ(r.callbackId, QStringLiteral("cb1"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.quvio.test/vip/x")});

    r = send(QStringLiteral("[1,2]"));
    EXPECT_TRUE(r.error);
    EXPECT_TRUE(r.result.contains(QStringLiteral("error: 消息格式错误: 期望 Map，实际 "))) << r.result.toStdString();
    EXPECT_TRUE(r.result.contains(QStringLiteral("\"code\":500")));
    r = send(QStringLiteral("{oops"));
    EXPECT_TRUE(r.error);
    EXPECT_TRUE(r.result.contains(QStringLiteral("JSON 解析失败: ")));

    // The log is measured first so that the search covers just what this message added. An unknown
    // method is logged and still answered without an error.
    const QString before = corekit::LogUtils::pendingText();
    r = send(QStringLiteral(R"({"method":"x","args":{}})"));
    EXPECT_FALSE(r.error);
    EXPECT_TRUE(corekit::LogUtils::pendingText().mid(before.size()).contains(QStringLiteral("未知的方法: x")));
}

TEST_F(ProTest, UserInfosGoOnlyToAPageThatAsksForThem)
{
    make(QStringLiteral("https://www.quvio.test/p"));
    page()->events.loadStart(page()->url);
    page()->events.loadEnd();
    const int before = int(page()->scripts.size());
    const auto r = view->bridge().handleMessage(QStringLiteral(R"({"method":"getAppUserInfos","args":{}})"));
    EXPECT_FALSE(r.error);
    ASSERT_EQ(page()->scripts.size(), before + 1) << "only the check";
    // Results are looked up by script text, so this answers true the next time the same check
    // runs.
    page()->scriptResults.insert(page()->scripts.last(), true);
    (void)view->bridge().handleMessage(QStringLiteral(R"({"method":"getAppUserInfos","args":{}})"));
    // The first message ran one check; the second runs the check again and then calls the
    // callback: 1 + 2 = 3.
    ASSERT_EQ(page()->scripts.size(), before + 3);
    EXPECT_TRUE(page()->scripts.last().startsWith(QStringLiteral("window.getAppUserInfosCallback(")));
    EXPECT_TRUE(page()->scripts.last().contains(QStringLiteral("\"com.quvio\", false")));
}

TEST_F(ProTest, ButtonRules)
{
    make(QStringLiteral("https://www.quvio.test/p"));
    struct Row {
        const char* name;
        ordered_json args;
        QStringList opens;
    };
    const QString web = QStringLiteral("https://www.quvio.test");
    // The text is matched by part, so 立即开通 follows the 开通 rule, where a given url wins over the
    // built-in page. Text outside the rules opens its url if it has one; empty text opens nothing
    // even with a url.
    const Row rows[] = {
        {"开通 without url", {{"text", "立即开通"}}, {web + "/vip/payment/index.html"}},
        {"开通 with url", {{"text", "开通"}, {"url", "https://u/1"}}, {"https://u/1"}},
        {"查看更多 without url", {{"text", "查看更多"}}, {web + "/vip/vip_benefit_intro/index.html"}},
        {"会员 without url", {{"text", "会员专享"}}, {web + "/vip/vip_benefit_intro/index.html"}},
        {"other text with url", {{"text", "去看看"}, {"url", "https://u/2"}}, {"https://u/2"}},
        {"other text without url", {{"text", "去看看"}}, {}},
        {"empty text", {{"text", ""}, {"url", "https://u/3"}}, {}},
        {"not an object", ordered_json::array({1}), {}},
    };
    for (const Row& r : rows) {
        opened.clear();
        view->bridge().onButtonClick(r.args);
        EXPECT_EQ(opened, r.opens) << r.name;
    }
}

TEST_F(ProTest, WatchToolShowsItsNameOrTheNightAddress)
{
    WatchToolView none{QString()};
    EXPECT_EQ(none.panel(), nullptr);
    EXPECT_TRUE(none.findChild<QLabel*>() && none.findChild<QLabel*>()->text() == QStringLiteral("盯盘神器"));

    WatchToolView tool(QStringLiteral("https://h5.quvio.test/dingpan?symbol=XAUUSD"));
    tool.resize(600, 400);
    tool.show();
    ASSERT_TRUE(tool.panel());
    EXPECT_EQ(tool.panel()->options().url, QStringLiteral("https://h5.quvio.test/dingpan?symbol=XAUUSD&night=0"));
    SkinMgr::setSkinIndex(1);
    // Asked for again because the switch may have replaced the panel; the count below shows that
    // no old one is left behind.
    ASSERT_TRUE(tool.panel());
    EXPECT_EQ(tool.panel()->options().url, QStringLiteral("https://h5.quvio.test/dingpan?symbol=XAUUSD&night=1"));
    EXPECT_EQ(tool.findChildren<webpane::WebViewPanel*>().size(), 1);
}

TEST_F(ProTest, SnapshotsOfBothWebTabs)
{
    for (int skin : {0, 1}) {
        SkinMgr::setSkinIndex(skin);
        const QString sk = skin ? QStringLiteral("dark") : QStringLiteral("light");
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        host.setPalette(pal);
        host.resize(600, 300);
        auto* box = new QHBoxLayout(&host);
        // Both views are children of the host and are deleted with it at the end of the pass, so
        // the fixture's `view` stays empty here.
        auto* pro = new ProView(QStringLiteral("https://www.quvio.test/vip_quote_board/index.html#/?symbol=XAUUSD"), &host,
                                [](const QString&) {});
        auto* tool = new WatchToolView(QStringLiteral("https://h5.quvio.test/dingpan"), &host);
        box->addWidget(pro);
        box->addWidget(tool);
        host.show();
        QTest::qWait(20);
        const QImage img = testkit::grabSnapshot(&host, QStringLiteral("detail_webtabs_") + sk);
        EXPECT_TRUE(testkit::hasGround(img, SkinMgr::surface()));
        EXPECT_TRUE(testkit::readsOn(img, testkit::areaOf(&host, pro->page()->widget()), 2.5));
        EXPECT_TRUE(pro->refreshButton()->isVisible());
        EXPECT_EQ(pro->refreshButton()->toolTip(), QStringLiteral("刷新"));
    }
}

TEST_F(ProTest, WithoutAnInstalledBrowserTheViewStaysEmpty)
{
    // Has to come before make, so that the view finds an empty factory and has nothing to build a
    // page with.
    setProWebPageFactory({});
    ProView* v = make(QStringLiteral("https://www.quvio.test/vip_quote_board/index.html#/pro"));
    EXPECT_EQ(v->page(), nullptr);
    EXPECT_FALSE(v->findChild<QLabel*>(QStringLiteral("proPageAddress")));
}
