#include "sim/simserver.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

ordered_json call(QNetworkAccessManager& nam, const QString& url, const QByteArray& method, const QByteArray& body = {},
                  qint64* ms = nullptr)
{
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QElapsedTimer t;
    t.start();
    QNetworkReply* r = method == "POST" ? nam.post(req, body) : nam.get(req);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
    if (ms)
        *ms = t.elapsed();
    const ordered_json out = corekit::parseJson(r->readAll());
    delete r;
    return out;
}

} // namespace

TEST(QuvioSimFlashLists, TheControlHoldsBothListRepliesAndSetsTheirStatus)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    QNetworkAccessManager nam;
    call(nam, server.httpBase() + QStringLiteral("/__sim/flash/lists"), "POST", R"({"ms":400,"status":500})");
    for (const char* path : {"/get_channel_list", "/classify"}) {
        qint64 ms = 0;
        const ordered_json reply = call(nam, server.httpBase() + QString::fromLatin1(path), "GET", {}, &ms);
        EXPECT_GE(ms, 380) << path;
        EXPECT_EQ(reply.value("status", 0), 500) << path;
    }
    call(nam, server.httpBase() + QStringLiteral("/__sim/flash/lists"), "POST", R"({})");
    qint64 ms = 0;
    const ordered_json reply = call(nam, server.httpBase() + QStringLiteral("/get_channel_list"), "GET", {}, &ms);
    EXPECT_LT(ms, 380);
    EXPECT_EQ(reply.value("status", 0), 200);
    EXPECT_EQ(server.flashFeed().restCalls.size(), 3);
}
