/*
 * Exercises the simulated web pages through an in-memory route table: the account page, the
 * captcha, the page reports, the titled pages and the favicon. Tests fetch a page by dispatch and
 * read its state back out of the HTML or script, or ask the service what it recorded. Control
 * routes under /__sim/web change or feed that state. The captcha test also joins the account
 * service to the page service, so that a ticket issued by one is checked by the other.
 */
#include "sim/accountservice.h"
#include "sim/webpagesservice.h"

#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

sim::HttpCall webCall(const QByteArray& method, const QString& path, QByteArray body = {},
                      QList<QPair<QByteArray, QByteArray>> headers = {})
{
    sim::HttpCall c;
    c.method = method;
    c.path = path;
    c.body = std::move(body);
    c.headers = std::move(headers);
    return c;
}

// The result the captcha page will post, as its script carries it.
ordered_json captchaResult(const sim::HttpReply& page)
{
    // The match can't cross a newline, so the page has to keep the whole RESULT object on one
    // line. Without a match the caller gets a JSON null.
    const auto m = QRegularExpression(QStringLiteral("var RESULT = (\\{[^\\n]*\\});")).match(QString::fromUtf8(page.body));
    return m.hasMatch() ? ordered_json::parse(m.captured(1).toStdString()) : ordered_json();
}

} // namespace

TEST(WebPagesService, VipPageNamesTheAccountOfItsCookieAndRecordsEachRequest)
{
    sim::WebPagesService pages;
    sim::RouteTable routes;
    pages.install(routes);
    sim::Identity identity;
    identity.grant("tok", QStringLiteral("u9"));
    pages.identity = &identity;
    // The token is the second pair of the cookie, so the service has to find it by name rather
    // than take the cookie whole.
    const auto signedIn = routes.dispatch(webCall("GET", QStringLiteral("/"), {}, {{"Cookie", "a=1; x-token=tok"}}));
    const auto guest = routes.dispatch(webCall("GET", QStringLiteral("/")));
    ASSERT_TRUE(signedIn && guest);
    EXPECT_TRUE(QString::fromUtf8(signedIn->body).contains(QStringLiteral("已登录：u9")));
    EXPECT_TRUE(QString::fromUtf8(guest->body).contains(QStringLiteral("未登录")));
    EXPECT_TRUE(signedIn->body.contains("window.webBridge"));
    // Both the signed-in and the guest request are kept, oldest first, with the cookie text
    // unchanged.
    ASSERT_EQ(pages.getsOf(QStringLiteral("/")).size(), 2);
    EXPECT_EQ(pages.getsOf(QStringLiteral("/")).first().cookie, "a=1; x-token=tok");
}

TEST(WebPagesService, CaptchaPlansAndTicketsThatTheSmsRouteChecks)
{
    sim::WebPagesService pages;
    sim::AccountService accounts;
    sim::RouteTable routes;
    pages.install(routes);
    accounts.install(routes);
    // The lambda holds pages by reference; pages is declared before accounts and so outlives the
    // check that uses it.
    accounts.ticketCheck = [&](const QString& t, const QString& r) { return pages.takeTicket(t, r); };
    const QString captcha = QStringLiteral("/files/quvioclient/config/index.html");

    const ordered_json ok = captchaResult(*routes.dispatch(webCall("GET", captcha)));
    ASSERT_EQ(ok["ret"], 0);
    ASSERT_TRUE(ok.contains("randstr"));
    // A missing randstr is sent as "x" and a missing ticket as an empty string, so the SMS route
    // still gets both fields and has to refuse them by value.
    auto sms = [&](const ordered_json& r) {
        const ordered_json body{{"mobile", "13800000000"}, {"ticket", r.value("ticket", "")}, {"randomStr", r.value("randstr", "x")}};
        // The outcome is the "status" field inside the JSON body, not the HTTP status of the
        // reply.
        return ordered_json::parse(routes.dispatch(webCall("POST", QStringLiteral("/send_sms"), QByteArray::fromStdString(body.dump())))->body.toStdString());
    };
    EXPECT_EQ(sms(ok)["status"], 200);
    // The pair is the one just accepted; the check took the ticket, so sending it again must fail.
    EXPECT_NE(sms(ok)["status"], 200) << "a ticket counts once";
    EXPECT_NE(sms({{"ticket", "forged"}, {"randstr", "r"}})["status"], 200);

    struct Plan { const char* name; const char* body; int ret; bool randstr; };
    // Two ways to end without a usable ticket: ret 2001 with a randstr present, and ret 0 with the
    // randstr left out. The second shows that ret 0 alone isn't enough for the SMS route.
    for (const Plan& p : {Plan{"refused", R"({"ret":2001})", 2001, true}, Plan{"noRandstr", R"({"randstr":false})", 0, false}}) {
        ASSERT_EQ(routes.dispatch(webCall("POST", QStringLiteral("/__sim/web/captcha"), p.body))->status, 200) << p.name;
        const ordered_json r = captchaResult(*routes.dispatch(webCall("GET", captcha)));
        EXPECT_EQ(r["ret"], p.ret) << p.name;
        EXPECT_EQ(r.contains("randstr"), p.randstr) << p.name;
        EXPECT_NE(sms(r)["status"], 200) << p.name << ": no usable ticket";
    }
    (void)routes.dispatch(webCall("POST", QStringLiteral("/__sim/web/captcha"), R"({"auto":false})"));
    EXPECT_TRUE(QString::fromUtf8(routes.dispatch(webCall("GET", captcha))->body).contains(QStringLiteral("var AUTO = false;")));
    // A ret that isn't a number is refused, and the 400 is looked for as text in the body, so the
    // reply must be written without a space after the colon.
    EXPECT_TRUE(routes.dispatch(webCall("POST", QStringLiteral("/__sim/web/captcha"), R"({"ret":"x"})"))->body.contains("\"status\":400"));
}

TEST(WebPagesService, ReportsComeBackByPageAndKey)
{
    sim::WebPagesService pages;
    sim::RouteTable routes;
    pages.install(routes);
    (void)routes.dispatch(webCall("POST", QStringLiteral("/__sim/web/report"), R"({"page":"vip","key":"dark","value":false})"));
    (void)routes.dispatch(webCall("POST", QStringLiteral("/__sim/web/report"), R"({"page":"vip","key":"dark","value":true})"));
    // A report without a page is refused, since reports are looked up by page and key together.
    EXPECT_TRUE(routes.dispatch(webCall("POST", QStringLiteral("/__sim/web/report"), R"({"key":"dark"})"))->body.contains("\"status\":400"));
    // The key was reported false and then true, so the later value wins.
    EXPECT_EQ(pages.lastReport(QStringLiteral("vip"), QStringLiteral("dark")), true);
    // The same key under another page has no report and reads as JSON null, which differs from a
    // reported false.
    EXPECT_EQ(pages.lastReport(QStringLiteral("feedback"), QStringLiteral("dark")), nullptr);
}

TEST(WebPagesService, PagesTheAppOpensHaveTheirTitleAndTheDarkBridge)
{
    sim::WebPagesService pages;
    sim::RouteTable routes;
    pages.install(routes);
    QStringList titles;
    // The table of opened pages drives the test, so a page added there is checked here with no
    // further edit. The path, title and name of an entry must all agree with the HTML served.
    for (const auto& p : sim::WebPagesService::openedPages()) {
        const auto reply = routes.dispatch(webCall("GET", QString::fromLatin1(p.path)));
        ASSERT_TRUE(reply) << p.path;
        EXPECT_EQ(reply->status, 200) << p.path;
        EXPECT_TRUE(reply->contentType.startsWith("text/html")) << p.path;
        const QString html = QString::fromUtf8(reply->body);
        const auto title = QRegularExpression(QStringLiteral("<title>([^<]*)</title>")).match(html);
        ASSERT_TRUE(title.hasMatch()) << p.path;
        EXPECT_EQ(title.captured(1), QString::fromUtf8(p.title)) << p.path;
        titles << title.captured(1);
        EXPECT_TRUE(html.contains(QStringLiteral("var PAGE = \"%1\";").arg(QLatin1String(p.name)))) << p.path;
        EXPECT_TRUE(html.contains(QStringLiteral("window.webBridge = { setDark:"))) << p.path;
        // Each path is fetched once in this loop, so two entries sharing a path would give a count
        // of 2 and fail.
        EXPECT_EQ(pages.getsOf(QString::fromLatin1(p.path)).size(), 1) << p.path;
    }
    // Article pages by id; the important-events topic keeps its own page.
    const auto article = routes.dispatch(webCall("GET", QStringLiteral("/article/9034")));
    // The id in the path has to reach the title: /article/9034 gives a title with 9034, and the
    // topic page does the same with 77.
    ASSERT_TRUE(article);
    EXPECT_TRUE(QString::fromUtf8(article->body).contains(QStringLiteral("<title>文章 9034</title>")));
    const auto topic = routes.dispatch(webCall("GET", QStringLiteral("/topic/77")));
    ASSERT_TRUE(topic);
    EXPECT_TRUE(QString::fromUtf8(topic->body).contains(QStringLiteral("<title>专题 77</title>")));
    titles.removeDuplicates();
    // Duplicates were removed just before, so two pages with one title would leave fewer titles
    // than table entries.
    EXPECT_EQ(titles.size(), int(sim::WebPagesService::openedPages().size())) << "each page its own title";
}

TEST(WebPagesService, FaviconIsASixteenPixelIcon)
{
    sim::WebPagesService pages;
    sim::RouteTable routes;
    pages.install(routes);
    const auto reply = routes.dispatch(webCall("GET", QStringLiteral("/favicon.ico")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->contentType, "image/x-icon");
    EXPECT_EQ(pages.faviconGets, 1);
    const QImage icon = QImage::fromData(reply->body, "ICO");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "a disc, clear in the corners";
    // QColor built from a QRgb ignores alpha, so these two lines check colour alone: blue near the
    // left edge of the disc, near-white at its centre.
    EXPECT_EQ(QColor(icon.pixel(2, 8)), QColor(0x3d, 0x7b, 0xd9));
    EXPECT_EQ(QColor(icon.pixel(8, 8)), QColor(0xf4, 0xf4, 0xf4));
    // Read without a format hint, as the app's image loader reads it.
    EXPECT_EQ(QImage::fromData(reply->body).size(), QSize(16, 16));
}
