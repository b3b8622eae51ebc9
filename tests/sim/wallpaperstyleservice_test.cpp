/*
 * Runs the whole simulated server and talks to it over real HTTP, first reading the seeded
 * wallpaper style list and one of its pictures. It then posts control bodies that change what the
 * list route answers and reads the list again after each. The mode set by one POST stays in force
 * for the fetches after it, so the order of the steps matters.
 */
#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

struct StyleGot {
    int status = 0;
    QByteArray body;
};

// Spins the event loop for up to 10 seconds until the reply finishes. A timeout is recorded as a
// failure but doesn't stop the test; a reply without an HTTP status gives status 0.
StyleGot styleFetch(const QString& url, const QByteArray& verb = "GET", const QByteArray& body = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* r = nam.sendCustomRequest(req, verb, body);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
    StyleGot g{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll()};
    delete r;
    return g;
}

ordered_json stylesIn(const QByteArray& body)
{
    // Needs an object at the top: a string key on a JSON array throws, so the array body of the
    // nonObject mode is checked without this helper.
    return corekit::parseJson(body)["data"]["data"]["formData"]["wallpaper"]["styles"];
}

TEST(WallpaperStyleService, ListPicturesAndControls)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    const QString list = server.httpBase() + QStringLiteral("/configuration/getById?id=1612");

    const ordered_json seeded = stylesIn(styleFetch(list).body);
    ASSERT_EQ(seeded.size(), 3u);
    const QString picture = QString::fromStdString(seeded[0]["imageUrl"].get<std::string>());
    EXPECT_TRUE(picture.startsWith(server.httpBase() + QStringLiteral("/files/wallpaper/styles/")));
    // The third seeded style holds its imageUrl as an array with an empty first entry, where the
    // first style holds a plain string.
    EXPECT_EQ(seeded[2]["imageUrl"][0], "");
    const StyleGot jpeg = styleFetch(picture);
    EXPECT_EQ(jpeg.status, 200);
    EXPECT_EQ(QImage::fromData(jpeg.body, "JPEG").size(), QSize(640, 480));

    struct Row { const char* control; bool hasFormData; size_t count; };
    const Row rows[] = {
        {R"({"mode":"empty"})", true, 0},
        {R"({"mode":"duplicates"})", true, 2},
        {R"({"mode":"noFormData"})", false, 0},
        {R"({"mode":"custom","styles":[{"id":"a","title":"A"}]})", true, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(styleFetch(server.httpBase() + QStringLiteral("/__sim/wallpaper/styles"), "POST", r.control).status, 200);
        const ordered_json body = corekit::parseJson(styleFetch(list).body);
        EXPECT_EQ(body["data"]["data"].contains("formData"), r.hasFormData) << r.control;
        if (r.hasFormData) {
            EXPECT_EQ(stylesIn(styleFetch(list).body).size(), r.count) << r.control;
        }
    }
    // The served list's style without a thumbnail: its picture is one the host serves.
    server.wallpaperStyles().withThumbnailLess = true;
    // The loop ended in custom mode with one style, so the seeded list is asked for again: its
    // three styles plus the one without a thumbnail make 4.
    styleFetch(server.httpBase() + QStringLiteral("/__sim/wallpaper/styles"), "POST", R"({"mode":"seeded"})");
    const ordered_json withPlain = stylesIn(styleFetch(list).body);
    ASSERT_EQ(withPlain.size(), 4u);
    EXPECT_EQ(withPlain[3]["id"], "ws_plain");
    EXPECT_FALSE(withPlain[3].contains("thumbUrl"));
    EXPECT_EQ(styleFetch(QString::fromStdString(withPlain[3]["imageUrl"].get<std::string>())).status, 200);
    styleFetch(server.httpBase() + QStringLiteral("/__sim/wallpaper/styles"), "POST", R"({"mode":"nonObject","missing":"ws_aurora.jpg"})");
    EXPECT_TRUE(corekit::parseJson(styleFetch(list).body).is_array());
    // The same address gave 200 above; the control's "missing" entry now turns it into a 404.
    EXPECT_EQ(styleFetch(picture).status, 404);
    // Three picture fetches were made: the first seeded one, the plain style's and the missing
    // one, so a 404 is counted too.
    EXPECT_EQ(server.routes().calls(QString::fromLatin1(sim::WallpaperStyleService::kPictureRoute)).size(), 3);
}

} // namespace
