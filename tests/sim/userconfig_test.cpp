/*
 * Drives the user config service through a route table in memory, with no socket. Saves and lists
 * need a token registered with addToken plus version and app id headers, and a refused request
 * must leave the store untouched. A saved entry is then followed from the POST to the list and on
 * to the address the list names for its content. The last steps switch listMode to get failing and
 * delayed lists.
 */
#include "sim/userconfigservice.h"

#include <gtest/gtest.h>

namespace {

sim::HttpCall call(const QByteArray& method, const QString& path, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body = {})
{
    sim::HttpCall c;
    c.method = method;
    c.path = path;
    c.headers = std::move(headers);
    c.body = std::move(body);
    return c;
}

// The Host value has to match the address prefix the test expects of the listed url, so change
// both together.
QList<QPair<QByteArray, QByteArray>> signedIn(const QByteArray& token)
{
    return {{"x-token", token}, {"x-version", "1.0.0"}, {"x-app-id", "APP"}, {"Host", "127.0.0.1:1"}};
}

} // namespace

TEST(UserConfigService, SavesPerUserBehindTheTokenAndServesItAtItsOwnAddress)
{
    sim::UserConfigService svc;
    sim::RouteTable routes;
    svc.install(routes);
    svc.addToken(QStringLiteral("tA"), QStringLiteral("A"));
    svc.addToken(QStringLiteral("tB"), QStringLiteral("B"));
    const QByteArray save = R"({"name":"marketChoose","config":"[1]"})";

    struct Refused { const char* what; QList<QPair<QByteArray, QByteArray>> headers; };
    const QList<Refused> refused{
        {"no token", {{"x-version", "1.0.0"}, {"x-app-id", "APP"}}},
        {"unknown token", signedIn("forged")},
        {"old version", {{"x-token", "tA"}, {"x-version", "0.9"}, {"x-app-id", "APP"}}},
        {"no app id", {{"x-token", "tA"}, {"x-version", "1.0.0"}}},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(routes.dispatch(call("POST", QStringLiteral("/config/save"), r.headers, save))->status, 401) << r.what;
        EXPECT_EQ(routes.dispatch(call("GET", QStringLiteral("/config/list"), r.headers))->status, 401) << r.what;
    }
    // The four refused saves all carried a valid body, so a count of 0 shows that the header check
    // comes before the store.
    EXPECT_EQ(svc.saveCount(QStringLiteral("A")), 0);

    // No copy yet: a list without the entry.
    EXPECT_EQ(corekit::parseJson(routes.dispatch(call("GET", QStringLiteral("/config/list"), signedIn("tA")))->body)["data"],
              ordered_json::array());
    EXPECT_EQ(routes.dispatch(call("POST", QStringLiteral("/config/save"), signedIn("tA"), save))->status, 200);
    EXPECT_EQ(svc.stored(QStringLiteral("A"), QStringLiteral("marketChoose")), QStringLiteral("[1]"));
    EXPECT_TRUE(svc.stored(QStringLiteral("B"), QStringLiteral("marketChoose")).isEmpty());

    const ordered_json list = corekit::parseJson(routes.dispatch(call("GET", QStringLiteral("/config/list"), signedIn("tA")))->body);
    ASSERT_EQ(list["data"].size(), 1u);
    const QString url = corekit::fromStd(list["data"][0]["url"].get<std::string>());
    ASSERT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:1/config/file/")));
    const QString path = url.mid(QStringLiteral("http://127.0.0.1:1").size());
    // Sent without headers: the content address answers without a token, while an unlisted name
    // under it gives 404.
    EXPECT_EQ(routes.dispatch(call("GET", path, {}))->body, "[1]");
    EXPECT_EQ(routes.dispatch(call("GET", QStringLiteral("/config/file/guess"), {}))->status, 404);

    // Control: a failing or malformed list.
    svc.listMode = sim::UserConfigService::Mode::Fail;
    EXPECT_EQ(routes.dispatch(call("GET", QStringLiteral("/config/list"), signedIn("tA")))->status, 500);
    svc.listMode = sim::UserConfigService::Mode::Hold;
    // A held list still returns from dispatch at once; the hold is a positive delayMs on the
    // reply, so the test doesn't wait.
    EXPECT_GT(routes.dispatch(call("GET", QStringLiteral("/config/list"), signedIn("tA")))->delayMs, 0);
}
