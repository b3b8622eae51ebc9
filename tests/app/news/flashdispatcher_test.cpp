/*
 * Feeds hand-made packet bodies to the flash message dispatcher and checks what each packet id
 * changes. Body writes the bytes, a reader is made from them, and dispatch either reads it and
 * updates the news hub, its JSON cache or a callback, or returns false and leaves the reader where
 * it was. Broken bodies are covered too: some throw, while a bad entry within a batch is skipped.
 * The last test dispatches one packet from inside the handling of another.
 */
#include "app/news/flashdispatcher.h"
#include "app/news/newscaches.h"
#include "newsfixture.h"

#include <QScopeGuard>
#include <utility>

using namespace app;

namespace {
// Test-side packet writer: int16/int32 little-endian, int16-length UTF-8 strings.
struct Body {
    QByteArray bytes;
    // Low byte first: 40 becomes 28 00. Each writer returns the body, so fields can be chained in
    // the order they are read.
    Body& i16(int v) { bytes.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); return *this; }
    Body& i32(qint32 v) { for (int k = 0; k < 4; ++k) bytes.append(char((v >> (8 * k)) & 0xff)); return *this; }
    // The length counts UTF-8 bytes, not characters, so a text with two Chinese characters of
    // three bytes each is written with length 6.
    Body& str(const QByteArray& s) { i16(int(s.size())); bytes.append(s); return *this; }
    FlashBodyReader reader() const { return FlashBodyReader::fromBytes(bytes); }
};
} // namespace

TEST(FlashDispatcher, UnhandledIdsTouchNothing)
{
    // The ranges leave out 1005, 1006, 1010, 1100, 1110, 1200, 2006, 4002, 4005 and 4007. An id
    // that gains a handler has to be taken out of its range here.
    const std::pair<int, int> ranges[] = {{1002, 1004}, {1007, 1009}, {1011, 1099}, {1101, 1109}, {1111, 1199},
                                          {1201, 2005}, {2007, 4001}, {4003, 4004}, {4006, 4006}, {4008, 5000}};
    for (auto [lo, hi] : ranges) {
        for (int id = lo; id <= hi; ++id) {
            // Two bytes are there to be read, so a handler that touched the body would move the
            // position away from 0.
            FlashBodyReader r = FlashBodyReader::fromBytes(QByteArray("\x05\x00", 2));
            ASSERT_FALSE(WebSocket1MessageDispatcher::dispatch(id, r, {})) << id;
            ASSERT_EQ(r.position(), 0) << id;
        }
    }
    EXPECT_FALSE(WebSocket1MessageDispatcher::isHandled(2007));
    EXPECT_TRUE(WebSocket1MessageDispatcher::isHandled(2006));
}

TEST_F(NewsHubFixture, DispatchedItemsReachTheMainCategory)
{
    for (int id : {1000, 1010, 1100}) {
        const std::string json = item(std::to_string(id).c_str(), 1).dump();
        Body b;
        b.str(QByteArray::fromStdString(json));
        FlashBodyReader r = b.reader();
        EXPECT_TRUE(WebSocket1MessageDispatcher::dispatch(id, r, {}));
    }
    // Newer items go to the front, so the ids come out in the reverse of the order in which they
    // were dispatched.
    EXPECT_EQ(ids(main()), (QStringList{"1100", "1010", "1000"}));

    Body bad;
    // Valid JSON, but an array where an item object is needed, so dispatch throws.
    bad.str("[1]");
    FlashBodyReader r = bad.reader();
    EXPECT_THROW(WebSocket1MessageDispatcher::dispatch(1000, r, {}), std::exception);
    Body shortStr;
    // The prefix promises 40 bytes and 3 follow. The reader has to report this as a format error,
    // not return a shortened string.
    shortStr.i16(40).bytes.append("abc");
    FlashBodyReader s = shortStr.reader();
    EXPECT_THROW(WebSocket1MessageDispatcher::dispatch(1000, s, {}), corekit::BufferFormatError);
}

TEST_F(NewsHubFixture, CachedBatchSkipsBadJson)
{
    Body b;
    // A count of 3, then three strings. The bad one has its own length prefix, so reading goes on
    // at the right place and the third item is still cached, which gives 2.
    b.i32(3).str(QByteArray::fromStdString(item("x", 1).dump())).str("{nope").str(QByteArray::fromStdString(item("y", 1).dump()));
    FlashBodyReader r = b.reader();
    ASSERT_TRUE(WebSocket1MessageDispatcher::dispatch(1200, r, {}));
    EXPECT_EQ(NewsJsonCache::instance().length(), 2);
    Body empty;
    // A batch of zero still counts as handled.
    empty.i32(0);
    FlashBodyReader e = empty.reader();
    EXPECT_TRUE(WebSocket1MessageDispatcher::dispatch(1200, e, {}));
}

TEST_F(NewsHubFixture, HeatBatchAndTopActions)
{
    mag().receiveMsg(item("a", 1), mag().mainId(), true);
    Body heat;
    // The text and the number in the list are no objects. They must not stop the entry for "a"
    // from being applied.
    heat.str(R"({"data":[{"id":"a","action":2,"hot":"爆"},"text",3]})");
    FlashBodyReader h = heat.reader();
    ASSERT_TRUE(WebSocket1MessageDispatcher::dispatch(1110, h, {}));
    EXPECT_EQ(main()->newsList.first()->hot, QStringLiteral("爆"));

    QString plus;
    FlashMessageSinks::current().plusTopFlashUpdate = [&](const QString& t) { plus = t; };
    Body top;
    // Packet 1005 holds two strings, the list of top actions and then the text handed to the plus
    // sink.
    top.str(R"([{"flash_id":"a","title":"t"}])").str("plus-text");
    FlashBodyReader t = top.reader();
    ASSERT_TRUE(WebSocket1MessageDispatcher::dispatch(1005, t, {}));
    EXPECT_EQ(plus, QStringLiteral("plus-text"));
    Body noPlus;
    noPlus.str(R"([{"flash_id":"b","title":"t"}])");
    FlashBodyReader n = noPlus.reader();
    EXPECT_THROW(WebSocket1MessageDispatcher::dispatch(1005, n, {}), std::exception);
    EXPECT_EQ(mag().flashActions().first().flashId, QStringLiteral("b")); // stored before the throw
    // The sink captures the local string plus, so it is cleared before the test returns.
    FlashMessageSinks::current() = {};
}

TEST(FlashDispatcher, LoginReplyWithAndWithoutSecondString)
{
    QStringList got;
    auto cb = [&](const QString& t) { got << t; };
    Body one;
    one.str(R"({"status":1})");
    FlashBodyReader a = one.reader();
    EXPECT_TRUE(WebSocket1MessageDispatcher::dispatch(4002, a, cb));
    Body none;
    // An empty body is a valid login reply as well: dispatch returns true, and the callback is not
    // called, which leaves one entry in got.
    FlashBodyReader b = none.reader();
    EXPECT_TRUE(WebSocket1MessageDispatcher::dispatch(4002, b, cb));
    EXPECT_EQ(got, QStringList{R"({"status":1})"});
}

// A push that arrives while another is still being handled (a list that runs a nested event
// loop when told) is read on its own, and the first one is finished as it began.
TEST_F(NewsHubFixture, APushArrivingWhileAnotherIsHandledIsReadApart)
{
    const QByteArray outer = QByteArray::fromStdString(item("outer", 1).dump());
    ordered_json innerItem = item("inner", 1);
    // Makes the inner packet much longer than the outer one and ends it in multi-byte text. If the
    // two shared a buffer, the outer item's text or cached JSON would come out damaged.
    innerItem["data"]["content"] = std::string(300, 'x') + "内层";
    const QByteArray inner = QByteArray::fromStdString(innerItem.dump());
    bool nested = false;
    const int listener = corekit::NotifyCenter::instance().addObserver(corekit::NotifyKey::strAddNewsKey, [&](const QVariant&) {
        // The inner dispatch raises the same notification again. The flag is set before it starts,
        // so the second call returns and the nesting stops at one level.
        if (std::exchange(nested, true))
            return;
        Body b;
        b.str(inner);
        FlashBodyReader r = b.reader();
        ASSERT_TRUE(WebSocket1MessageDispatcher::dispatch(1000, r, {}));
    });
    // Removes the observer on each way out, including a failed ASSERT, because its function refers
    // to locals of this test.
    const auto unlisten = qScopeGuard([listener] { corekit::NotifyCenter::instance().removeCallback(listener); });
    Body b;
    b.str(outer);
    FlashBodyReader r = b.reader();
    ASSERT_TRUE(WebSocket1MessageDispatcher::dispatch(1000, r, {}));
    ASSERT_TRUE(nested);
    EXPECT_EQ(ids(main()), (QStringList{"inner", "outer"}));
    EXPECT_EQ(main()->newsList.at(0)->content, QString::fromStdString(std::string(300, 'x') + "内层"));
    EXPECT_EQ(main()->newsList.at(1)->content, QString::fromStdString(item("outer", 1)["data"]["content"].get<std::string>()));
    for (const auto& [id, text] : {std::pair{"outer", outer}, std::pair{"inner", inner}}) {
        const ordered_json* cached = NewsJsonCache::instance().lookup(QString::fromLatin1(id));
        ASSERT_NE(cached, nullptr) << id;
        // The cached JSON is compared as text with the bytes that were sent, so a mix-up between
        // the two packets shows even if the models look right.
        EXPECT_EQ(corekit::dumpJson(*cached), text) << id;
    }
}
