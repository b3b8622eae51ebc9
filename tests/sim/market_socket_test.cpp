// The simulator's market socket spoken with a bare QWebSocket and the byte tables of the
// protocol: the handshake, the key, the scrambler, the login and the subscriptions, with no
// code of the app.
#include "sim/marketfeed.h"
#include "sim/simserver.h"
#include "testenv.h"
#include "waituntil.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QWebSocket>
#include <QtEndian>

#include <optional>

// Fails the test when the condition does not come true on the event loop in time.

namespace {

QString keyOf(const QByteArray& handshake)
{
    const auto* p = reinterpret_cast<const uchar*>(handshake.constData());
    return QString::number(qFromLittleEndian<quint32>(p + 8)) + QLatin1Char('.')
        + QString::number(qFromLittleEndian<quint32>(p + 4));
}

// byte i with key character (code of key[0] + i) mod length, both ways.
QByteArray scramble(const QByteArray& in, const QString& key)
{
    QByteArray out = in;
    const int s = key.at(0).unicode();
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ char(key.at((s + i) % key.size()).unicode()));
    return out;
}

int codeOf(const QByteArray& p) { return p.size() < 2 ? -1 : qint16(qFromLittleEndian<quint16>(p.constData())); }

QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}
QByteArray le32(qint64 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}
QByteArray str(const QByteArray& utf8) { return le16(int(utf8.size())) + utf8; }

// A client that keeps every unscrambled packet.
struct Client {
    explicit Client(const QString& url)
    {
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket, [this](const QByteArray& f) {
            if (key.isEmpty()) {
                handshake = f;
                key = keyOf(f);
                return;
            }
            packets << scramble(f, key);
        });
        socket.open(QUrl(url));
    }
    void send(const QByteArray& packet) { socket.sendBinaryMessage(scramble(packet, key)); }
    [[nodiscard]] QList<QByteArray> withCode(int code) const
    {
        QList<QByteArray> out;
        for (const QByteArray& p : packets)
            if (codeOf(p) == code)
                out << p;
        return out;
    }
    QWebSocket socket;
    QByteArray handshake;
    QString key;
    QList<QByteArray> packets;
};

const QByteArray kLogin42 = QByteArray::fromHex("22272A0000000200746B02006D3101000000030077696E0300");

int post(const QString& url, const QByteArray& body)
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* r = nam.post(req, body);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->isFinished(); }, 10000));
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete r;
    return status;
}

} // namespace

TEST(QuvioSimMarket, HandshakeLoginAndSubscriptionsByTheByteTables)
{
    sim::SimServer server;
    server.marketFeed().setTiming({40, 200});
    ASSERT_TRUE(server.start());
    Client c(server.marketWsUrl());
    WAIT_UNTIL(!c.key.isEmpty());
    ASSERT_EQ(c.handshake.size(), 12);

    // Before a login everything is ignored.
    c.send(QByteArray::fromHex("132700000000010002004142"));
    QTest::qWait(150);
    EXPECT_TRUE(c.packets.isEmpty());

    c.socket.sendTextMessage(QString()); // a heartbeat: never scrambled, ignored
    c.send(kLogin42);
    WAIT_UNTIL(server.marketFeed().loginCount == 1);
    EXPECT_EQ(server.marketFeed().lastLogin.packet, kLogin42);
    EXPECT_EQ(server.marketFeed().lastLogin.machineId, QStringLiteral("m1"));
    WAIT_UNTIL(!c.withCode(10018).isEmpty());
    WAIT_UNTIL(!c.withCode(798).isEmpty());
    EXPECT_EQ(c.withCode(798)[0].size(), 6) << "798 carries a uint32";
    c.send(le16(799));
    WAIT_UNTIL(server.marketFeed().serverTimeAcks >= 1);
    EXPECT_EQ(server.market().sessions().value(0)->heartbeats, 1);

    // 10003: the acknowledgement (count, time, a 714 entry per code), then quotes.
    c.send(le16(10003) + le32(0) + le16(2) + str("XAUUSD.GOODS") + str("XAGUSD.GOODS"));
    WAIT_UNTIL(c.withCode(10005).size() >= 6);
    const QByteArray ack = c.withCode(10003).value(0);
    ASSERT_FALSE(ack.isEmpty());
    EXPECT_EQ(qFromLittleEndian<qint16>(ack.constData() + 2), 2);
    const QByteArray q = c.withCode(10005)[0];
    EXPECT_EQ(q.mid(2, 2 + 12), str("XAUUSD.GOODS"));
    const qint64 price = qFromLittleEndian<qint64>(q.constData() + 16);
    EXPECT_GT(price, 1000000) << "prices travel times 1e6";
    EXPECT_EQ(q.size(), 2 + 14 + 9 * 8 + 4 + 1);

    // 10002 then 10006: a first series, live bars, a list of history file names.
    c.send(le16(10002) + le32(1000) + le16(1) + str("XAUUSD.GOODS") + le16(5));
    c.send(le16(10006) + str("XAUUSD.GOODS") + QByteArray::fromHex("05FFFFFFFFFFFFFF7F0100FF"));
    WAIT_UNTIL(!c.withCode(10007).isEmpty() && !c.withCode(10004).isEmpty() && !c.withCode(10006).isEmpty());
    const QByteArray first = c.withCode(10007)[0];
    EXPECT_EQ(qFromLittleEndian<qint32>(first.constData() + 2 + 14 + 1), 100);
    EXPECT_EQ(first.size(), 2 + 14 + 1 + 4 + 100 * 48);
    const QByteArray files = c.withCode(10006)[0];
    EXPECT_TRUE(files.contains("n500.500.")) << "names are name.count.start.end";
    EXPECT_EQ(files.count("n500.500."), 2) << "a page of 1000 bars";
    // Long histories: one page lists 10000 bars, the oldest file ending 9999 bars back.
    server.marketFeed().historyPageBars = 10000;
    c.send(le16(10006) + str("XAUUSD.GOODS") + QByteArray::fromHex("05FFFFFFFFFFFFFF7F0100FF"));
    WAIT_UNTIL(c.withCode(10006).size() == 2);
    const QByteArray longPage = c.withCode(10006)[1];
    EXPECT_EQ(longPage.count("n500.500."), 20);
    const qsizetype at = longPage.indexOf('b', 2 + 14);
    const qint64 newest = longPage.mid(at + 1, longPage.indexOf('n', at) - at - 1).toLongLong();
    const qsizetype last = longPage.lastIndexOf("n500.500.") + 9; // then "<oldest>.<newest>"
    const qint64 oldest = longPage.mid(last, longPage.indexOf('.', last) - last).toLongLong();
    EXPECT_EQ(newest - oldest, 9999 * 86400) << "day bars (time type 5)";
    server.marketFeed().historyPageBars = 1000;

    // 20002, 10124 and the recorded-only codes.
    c.send(le16(20002) + str("XAUUSD.GOODS"));
    c.send(le16(10124) + le32(0) + le16(1) + str("XAUUSD.GOODS") + QByteArray(1, '\x01'));
    c.send(le16(10024) + str("XAUUSD.GOODS") + QByteArray(1, '\x01'));
    WAIT_UNTIL(!c.withCode(20002).isEmpty() && !c.withCode(10126).isEmpty() && !c.withCode(10025).isEmpty());
    EXPECT_EQ(c.withCode(20002)[0].size(), 2 + 14 + 8 + 8 + 4 + 240 * 4);
    WAIT_UNTIL(server.market().receivedWithCode(10024).size() == 1);

    // Control routes: a packet sent scrambled, a hot event, silence, a drop.
    EXPECT_EQ(post(server.httpBase() + QStringLiteral("/__sim/market/send"), R"({"hex":"1F03"})"), 200);
    EXPECT_EQ(post(server.httpBase() + QStringLiteral("/__sim/market/hot"), R"({"event":"flash_home_hot_update"})"), 200);
    WAIT_UNTIL(!c.withCode(799).isEmpty() && !c.withCode(5001).isEmpty());
    EXPECT_EQ(post(server.httpBase() + QStringLiteral("/__sim/market/silence"), R"({"on":true})"), 200);
    QTest::qWait(100);
    const qsizetype quiet = c.packets.size();
    PASS_TIMERS_OF(200);
    EXPECT_EQ(c.packets.size(), quiet);
    EXPECT_EQ(post(server.httpBase() + QStringLiteral("/__sim/market/drop"), "{}"), 200);
    WAIT_UNTIL(c.socket.state() == QAbstractSocket::UnconnectedState);
}

TEST(QuvioSimMarket, RefusesAWrongPlatformAndUnknownTokens)
{
    sim::SimServer server;
    ASSERT_TRUE(server.start());
    server.identity().marketLoginNeedsKnownToken = true;
    server.identity().grant("good", QString());
    auto login = [](const QByteArray& token, const QByteArray& platform, int fixed) {
        return le16(10018) + le32(7) + str(token) + str("m") + le32(0) + str(platform) + le16(fixed);
    };
    struct Row {
        const char* name;
        QByteArray packet;
        bool accepted;
    };
    const Row rows[] = {
        {"a known token", login("good", "win", 3), true},
        {"a guest", login("", "win", 3), true},
        {"an unknown token", login("bad", "win", 3), false},
        {"another platform", login("good", "mac", 3), false},
        {"another fixed value", login("good", "win", 2), false},
    };
    for (const Row& r : rows) {
        Client c(server.marketWsUrl());
        WAIT_UNTIL(!c.key.isEmpty());
        const int before = server.marketFeed().loginCount;
        c.send(r.packet);
        WAIT_UNTIL(!c.withCode(10018).isEmpty());
        EXPECT_EQ(server.marketFeed().loginCount - before, r.accepted ? 1 : 0) << r.name;
        if (r.accepted) {
            WAIT_UNTIL(!c.withCode(798).isEmpty());
        } else {
            QTest::qWait(100);
            EXPECT_TRUE(c.withCode(798).isEmpty()) << r.name;
        }
    }
}

namespace {

qint64 le64At(const QByteArray& p, qsizetype at) { return qFromLittleEndian<qint64>(p.constData() + at); }

// The code at the head of a packet's body and where the body goes on after it.
QString codeAt(const QByteArray& p, qsizetype* after)
{
    const int n = qFromLittleEndian<qint16>(p.constData() + 2);
    *after = 4 + n;
    return QString::fromUtf8(p.mid(4, n));
}

} // namespace

TEST(QuvioSimMarket, ASymbolsBarsAndQuotesComeFromOneWalk)
{
    sim::SimServer server;
    server.marketFeed().setTiming({40, 200000, 0});
    ASSERT_TRUE(server.start());
    Client c(server.marketWsUrl());
    WAIT_UNTIL(!c.key.isEmpty());
    c.send(kLogin42);
    WAIT_UNTIL(!c.withCode(10018).isEmpty());

    // Quotes every 200 ms while the walk steps every 40 ms; minute and day bars of the same symbol.
    const QByteArray gold = "XAUUSD.GOODS";
    c.send(le16(10003) + le32(200) + le16(1) + str(gold));
    c.send(le16(10002) + le32(0) + le16(2) + str(gold) + le16(1) + str(gold) + le16(5));
    WAIT_UNTIL(c.withCode(10004).size() >= 16 && c.withCode(10005).size() >= 4);

    // Every live bar closes at the last quote the client had when it came.
    std::optional<qint64> lastQuote;
    int liveBars = 0;
    for (const QByteArray& p : std::as_const(c.packets)) {
        qsizetype at = 0;
        if (codeOf(p) == 10005 && codeAt(p, &at) == QLatin1String(gold)) {
            lastQuote = le64At(p, at);
        } else if (codeOf(p) == 10004) {
            ASSERT_EQ(codeAt(p, &at), QLatin1String(gold));
            const qint64 close = le64At(p, at + 4 + 4 * 8);
            ASSERT_TRUE(lastQuote.has_value()) << "a bar before any quote";
            EXPECT_EQ(close, *lastQuote) << "live bar " << liveBars;
            ++liveBars;
        }
    }
    EXPECT_GE(liveBars, 16);

    // The first series and the history pages are the same bars, whichever answers.
    for (const QByteArray& first : c.withCode(10007)) {
        qsizetype at = 0;
        ASSERT_EQ(codeAt(first, &at), QLatin1String(gold));
        const int timeType = first.at(at);
        const int count = qFromLittleEndian<qint32>(first.constData() + at + 1);
        ASSERT_EQ(count, 100);
        const qsizetype bars = at + 5;
        const qint64 newest = le64At(first, bars);
        const QByteArray page = server.marketFeed().historyRecords(QString::fromLatin1(gold), timeType, newest, count);
        ASSERT_EQ(page.size(), count * 48) << "time type " << timeType;
        // The live bar has moved on since; the finished bars are the same.
        EXPECT_EQ(page.mid(48), first.mid(bars + 48, (count - 1) * 48)) << "time type " << timeType;
        EXPECT_EQ(le64At(page, 0), newest);
    }
}
