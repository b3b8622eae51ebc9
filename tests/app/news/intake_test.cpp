/*
 * Pushes JSON bodies through the socket's message dispatcher into the news hub and checks what
 * they leave behind: log lines, list records, cached documents and announcements. Two helpers
 * build the binary frames, one from text and one from untouched bytes. The larger tests run one
 * body twice, once through the dispatcher and once through the general JSON parser followed by a
 * direct hub call, and require equal results. The hub, the caches, the log and the clock are
 * shared by the whole process, so each run empties the hub first and the clock is fixed while
 * records are compared. The title, markup and time readers are checked alone, against regular
 * expressions or against a second spelling of the same time.
 */
#include "app/news/flashdispatcher.h"
#include "app/news/modelutiles.h"
#include "app/news/newrechandle.h"
#include "app/news/newscaches.h"
#include "corekit/jsonfields.h"
#include "corekit/clock.h"
#include "corekit/logutils.h"
#include "corekit/net/bytebufferhelper.h"
#include "newsfixture.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <stdexcept>

using namespace app;

namespace {

// Writes the frame with the project's own writer and reads it back from the finished packet. The
// body passes through a QString, so bytes that are not valid UTF-8 would be replaced on the way;
// rows that need such bytes use rawFlashFrame.
corekit::ByteBufferHelper flashFrame(const QByteArray& json)
{
    // The four extra bytes are room for the frame's head: two for the message id and two for the
    // text's length, the layout rawFlashFrame writes by hand.
    corekit::ByteBufferHelper w(int(json.size()) + 4);
    w.writeInt16(1000);
    w.writeString(QString::fromUtf8(json));
    auto r = corekit::ByteBufferHelper::fromBytes(w.packet());
    (void)r.readInt16();
    // The id has been read off, so the next read yields the body. The dispatcher is given the id
    // as its own argument and would otherwise meet it again in front of the text.
    return r;
}

// A flash frame with the body's bytes as they are (no re-encoding), past the message id.
corekit::ByteBufferHelper rawFlashFrame(const QByteArray& body)
{
    // The head is two 16-bit numbers, low byte first. The id 1000 is 0x03E8 and goes out as E8 03;
    // a body of 600 bytes is 0x0258 and goes out as 58 02. The length has only sixteen bits, so a
    // body must stay below 65536 bytes or the reader would be told a shorter one.
    QByteArray packet;
    packet.append(char(1000 & 0xff)).append(char(1000 >> 8));
    packet.append(char(body.size() & 0xff)).append(char((body.size() >> 8) & 0xff));
    packet.append(body);
    auto r = corekit::ByteBufferHelper::fromBytes(packet);
    (void)r.readInt16();
    return r;
}

// Empty parts are skipped because a text ending in a line break would otherwise give an empty last
// line. With nothing pending the result is an empty string, which fails the caller's comparison
// instead of reading past the list.
QString lastLine()
{
    const QStringList lines = corekit::LogUtils::pendingText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

} // namespace

// The push line shows the item as the hub writes it out, whichever way it was sent.
TEST_F(NewsHubFixture, ThePushLineIsTheItemWrittenOutWhateverItsWireForm)
{
    // The four forms differ in ways that parsing levels out: compact text, spaces after the
    // separators, escapes with a number ending in zero, and a repeated "id" key. Logging the
    // received text itself would pass for the first and fail for the others.
    const char* forms[] = {
        R"({"id":"w1","action":1,"time":"2024-01-02 08:00:00","channel":[1],"data":{"content":"正文","title":"T"}})",
        R"({"id": "w2", "action": 1, "channel": [1], "data": {"content": "正文"}})",
        R"({"id":"w3","action":1,"channel":[1],"data":{"content":"\u6b63\u6587 \/ x","n":1.50}})",
        R"({"id":"w4","action":1,"id":"w4","channel":[1],"data":{"content":"a"}})",
    };
    for (const char* form : forms) {
        auto body = flashFrame(QByteArray(form));
        ASSERT_TRUE(WebSocket1MessageDispatcher::dispatch(1000, body, {}));
        const QString expected = QStringLiteral("快讯推送:") + QString::fromUtf8(corekit::dumpJson(ordered_json::parse(form)));
        // Comparing the end of the line leaves out the time stamp in front. The level mark is part
        // of the compared text, so the message must start right after it.
        EXPECT_TRUE(lastLine().endsWith(QStringLiteral(" [I] ") + expected)) << lastLine().toStdString();
    }
    // The list holds the newest push first, so the ids come back in reverse order of sending.
    EXPECT_EQ(ids(main()), (QStringList{"w4", "w3", "w2", "w1"}));
}

// An update of a listed item is logged with its id, new content and time (none: empty).
TEST_F(NewsHubFixture, AnUpdateOfAListedItemIsLoggedWithItsIdContentAndTime)
{
    // One id is added and then updated twice. The second update has no time, so its log line must
    // end after the last colon and must not repeat the time of the update before it.
    const char* pushes[] = {
        R"({"id":"u1","action":1,"time":"2024-01-02 08:00:00","channel":[1],"data":{"content":"旧","title":""}})",
        R"({"id":"u1","action":2,"time":"2024-01-02 08:00:05","channel":[1],"data":{"content":"新","title":""}})",
        R"({"id":"u1","action":2,"channel":[1],"data":{"content":"再改","title":""}})",
    };
    QStringList updates;
    for (const char* push : pushes) {
        // The log is shared and already holds earlier lines. Remembering its size lets the loop
        // look at just what this push added, which holds as long as the pending text isn't flushed
        // or shortened in between.
        const qsizetype logStart = corekit::LogUtils::pendingText().size();
        auto body = flashFrame(QByteArray(push));
        ASSERT_TRUE(WebSocket1MessageDispatcher::dispatch(1000, body, {}));
        // The cut starts after the level mark, whose text is five characters long including both
        // spaces. What is left has no time stamp and can be compared as a whole.
        for (const QString& line : corekit::LogUtils::pendingText().mid(logStart).split(u'\n', Qt::SkipEmptyParts))
            if (line.contains(QStringLiteral("数据list中修改某条快讯id:")))
                updates << line.mid(line.indexOf(QStringLiteral(" [I] ")) + 5);
    }
    // The test is about which lines appear and in what order, not how often: a line logged more
    // than once for the same push counts once.
    updates.removeDuplicates();
    EXPECT_EQ(updates, (QStringList{QStringLiteral("数据list中修改某条快讯id:u1：新 : 2024-01-02 08:00:05"),
                                    QStringLiteral("数据list中修改某条快讯id:u1：再改 : ")}));
    // Still one entry: both updates changed the listed item and neither was added as a second one.
    EXPECT_EQ(ids(main()), QStringList{"u1"});
}

// What a push leaves behind, whichever way its body was read: the log lines (time stamps
// cut off), the hub's records and cached documents, the lists told, and the error if any.
struct PushTrace {
    // Each line starts at its level mark, so two runs at different moments give the same text.
    QStringList lines;
    // One entry per listed item, over the main category and then the child, starting with the
    // category's id. An item that lands in the wrong list therefore shows up as a difference.
    QStringList records;
    // Written in the cache's id order, so a difference in eviction order counts as well as one in
    // content.
    QStringList cached;
    // Ids of the categories announced as changed, in the order of the announcements and with
    // repeats kept.
    QList<qint64> told;
    // The text of the exception that ended the push, or empty when none was thrown. Its type is
    // not kept, so two ways of refusing a body count as equal when their messages are.
    std::string error;
    bool operator==(const PushTrace&) const = default;
};

// The flash handler reads each body in one pass; the general parser in front of the same hub
// call is what it replaced, and both must leave the same trace.
TEST_F(NewsHubFixture, APushReadsAsTheGeneralParserReadsIt)
{
    // Items without a time are stamped with the clock; a second ticking between the two
    // reads of one row must not tell them apart.
    corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(1'704'153'600));
    // The guard puts the real clock back on every way out of the test, an exception included. A
    // clock left fixed would reach the tests that run after this one in the same process.
    const auto restoreClock = qScopeGuard([] { corekit::Clock::setSource({}); });
    // Runs one body from an empty hub and collects what it left. With quick set the body goes
    // through the dispatcher; otherwise it is parsed in full first and handed to the hub.
    const auto trace = [this](const QByteArray& body, bool quick) {
        // Without this the second run of a body would find its id already listed and be refused as
        // a duplicate, and the two traces would differ for that reason alone.
        mag().cleanHistData();
        posted.clear();
        const qsizetype logStart = corekit::LogUtils::pendingText().size();
        PushTrace t;
        try {
            auto frame = rawFlashFrame(body);
            if (quick) {
                WebSocket1MessageDispatcher::dispatch(1000, frame, {});
            } else {
                // The view doesn't own its bytes, so the frame has to outlive the hub call below,
                // which gets the same view as its last argument.
                const QByteArrayView text = frame.readStringUtf8();
                corekit::JsonParseResult r = corekit::parseJsonText(text.data(), text.size(), corekit::JsonLimits::network());
                // Both refusals are thrown here with the wording the dispatcher is expected to
                // use, since the messages are compared as text. The order counts too: an empty
                // body is a parse error, while "[1]" parses and is refused for not being an
                // object.
                if (!r.ok())
                    throw std::runtime_error(r.errorText.toStdString());
                if (!r.value.is_object())
                    throw corekit::jsonfield::FormatError("flash item is not an object");
                // The value is moved into the hub, while the text goes along beside it, so the hub
                // has both the parsed item and the bytes it came from.
                mag().receiveMsg(std::move(r.value), mag().mainId(), true, text);
            }
        } catch (const std::exception& e) {
            // A refused body is a result like any other. What it had logged, listed or cached
            // before the exception is still collected below and must also agree.
            t.error = e.what();
        }
        for (const QString& line : corekit::LogUtils::pendingText().mid(logStart).split(u'\n', Qt::SkipEmptyParts))
            t.lines << line.mid(line.indexOf(QStringLiteral(" [")));
        for (const NewsCategoryPtr& c : {main(), child()})
            for (const NewsModelPtr& n : c->newsList) {
                // The voice part is written out beside the item's JSON, so it is compared whether
                // or not toJson includes it. An unset field shows as a dash, which keeps it apart
                // from one that is set but empty, such as the content of row vo1.
                QString voice = QStringLiteral("no voice");
                if (const auto& v = n->flashVoice)
                    voice = v->title.value_or(QStringLiteral("-")) + u' ' + v->content.value_or(QStringLiteral("-")) + u' '
                        + v->voiceStatus.value_or(QStringLiteral("-"));
                t.records << QString::number(c->id) + u' ' + QString::fromUtf8(corekit::dumpJson(n->toJson())) + u' ' + voice;
            }
        // Looking a document up is part of the check: a body kept as text is turned into a
        // document at this point, and it must match the one made from the parsed item.
        for (const QString& id : NewsJsonCache::instance().idOrder())
            if (const ordered_json* doc = NewsJsonCache::instance().lookup(id))
                t.cached << QString::fromUtf8(corekit::dumpJson(*doc));
        t.told = posted;
        return t;
    };
    // In the raw literals a backslash is part of the JSON, so the parser itself sees the escapes.
    // The other rows use C++ escapes to place exact bytes, such as a byte-order mark or broken
    // UTF-8. In row p25 the literal is split after \x01, because the hexadecimal escape would
    // otherwise take the following "b" as a digit. The bracket row is nested 300 deep to meet the
    // network depth limit.
    const QByteArray rows[] = {
        R"({"id":"p1","action":1,"time":"2024-01-02 08:00:00","important":1,"channel":[1],"data":{"content":"正文","title":"T"}})",
        // escapes and unicode, raw and escaped
        R"({"id":"p2","action":1,"channel":[1],"data":{"content":"a\"b\\c\/d\ne\tf\u6b63\u6587\ud83d\ude00","title":"\u0000"}})",
        "{\"id\":\"p3\",\"action\":1,\"channel\":[1],\"data\":{\"content\":\"\xF0\x9F\x98\x80\xE4\xB8\xAD\xC3\xA9\"}}",
        R"({"id":"p4","action":1,"channel":[1],"data":{"content":"\ud800"}})",
        R"({"id":"p5","action":1,"channel":[1],"data":{"content":"\x"}})",
        // nested objects, remarks, unknown keys at every level
        R"({"id":"p6","action":1,"channel":[1],"extra":{"a":[{"b":null}],"c":1.5},"data":{"content":"正文","more":{"x":[1,2]}},)"
        R"("remark":[{"type":"link","title":"原文","link":"https://e.org/a","zz":{}}]})",
        // numbers as texts, numbers of other kinds
        R"({"id":"p7","action":"1","important":"1","type":"1","channel":["1"],"data":{"content":"正文"}})",
        R"({"id":"p8","action":1.0,"channel":[1],"data":{"content":"正文"}})",
        R"({"id":"p9","action":1e0,"channel":[1.0],"data":{"content":"正文"}})",
        R"({"id":"p10","action":-0,"channel":[1],"data":{"content":"正文"}})",
        R"({"id":12345678901234567890,"action":1,"channel":[1],"data":{"content":"正文"}})",
        R"({"id":-12,"action":1,"channel":[1],"important":123456789012345678901,"data":{"content":"正文"}})",
        R"({"id":"p11","action":1,"channel":[1],"data":{"content":"正文","n":1.50,"m":2.5e-3}})",
        // missing fields
        R"({"action":1,"channel":[1],"data":{"content":"无号"}})",
        R"({"id":"p12","channel":[1],"data":{"content":"无动作"}})",
        R"({"id":"p13","action":1,"channel":[1]})",
        R"({"id":"p14","action":1,"data":{"content":"无频道"}})",
        R"({"id":"p15","action":1,"channel":[1],"data":{}})",
        R"({})",
        // repeated keys, white space
        R"({"id":"p16","action":3,"channel":[1],"action":1,"data":{"content":"a"},"data":{"content":"b"}})",
        " {\n\t\"id\" : \"p17\" ,\r\n \"action\" : 1 , \"channel\" : [ 1 ] , \"data\" : { \"content\" : \"正文\" } } ",
        // wrong types the record refuses
        R"({"id":"p18","action":1,"channel":[1],"data":"正文"})",
        R"({"id":"p19","action":1,"channel":[1],"data":{"content":"正文"},"remark":{"type":"link"}})",
        // not an object, not JSON
        "[1]", "\"text\"", "12", "null", "", "{", R"({"id":"p20","action":1,)", R"({"id":"p21" "action":1})",
        R"({"id":"p22","action":01})", R"({"id":"p23","action":1e999})", R"({"id":"p24","action":tru})",
        "{\"id\":\"p25\",\"data\":{\"content\":\"a\x01" "b\"}}", R"({"id":"p26"} x)",
        "\xEF\xBB\xBF{\"id\":\"p27\",\"action\":1,\"channel\":[1],\"data\":{\"content\":\"正文\"}}",
        QByteArray(300, '[') + QByteArray(300, ']'),
        "{\"id\":\"p28\",\"action\":1,\"channel\":[1],\"data\":{\"content\":\"\xC0\x80\"}}",
        // every branch of the record, each in the form the service writes (read in place)
        R"({"id":"c1","action":1,"type":1,"time":"2024-01-02 08:00:00","channel":[1],"data":{"country":"美国",)"
        R"("time_period":"12月","name":"CPI","unit":"%","actual":"3.1","previous":"3.0","consensus":"3.2","affect":1,)"
        R"("star":3,"data_id":77}})",
        R"({"id":"c2","action":1,"type":1,"channel":[1],"data":{"country":"中国","actual":3,"unit":"万","star":1}})",
        R"({"id":"c3","action":1,"type":1,"channel":[1],"data":{"actual":true}})",
        R"({"id":"c4","action":1,"type":1,"channel":[1]})",
        R"({"id":"c5","action":1,"type":1,"channel":[1],"data":{"previous":2,"star":"3"}})",
        R"({"id":"o1","action":1,"channel":[1],"_origin":{"id":"o1i","time":"2024-01-02 09:00:00",)"
        R"("data":{"content":"内层","title":""},"hot":"热"}})",
        R"({"id":"o2","action":1,"channel":[1],"_origin":[1]})",
        R"({"id":"v1","action":1,"channel":[1],"data":{"content":"锁定","vip_level":1,"vip_desc":"会员可见","vip_title":"标题"}})",
        R"({"id":"v2","action":1,"channel":[1],"data":{"content":"锁定","vip_level":2,"vip_desc":5}})",
        R"({"id":"v3","action":1,"channel":[1],"data":{"content":"公开","vip_level":0,"vip_desc":{"a":1}}})",
        R"({"id":"x1","action":1,"channel":[9],"data":{"content":"专享","exclusive_to":["plus",null," vip ",3]}})",
        R"({"id":"x2","action":1,"channel":[9],"data":{"content":"他版","exclusive_to":["vip"]}})",
        R"({"id":"vo1","action":1,"channel":[1],"voices":{"title":"https://v.org/t.mp3","content":""},)"
        R"("voice_status":"ready","data":{"content":"语音"}})",
        R"({"id":"vo2","action":1,"channel":[1],"voices":[1],"voice_status":7,"data":{"content":"语音"}})",
        R"({"id":"r1","action":1,"channel":[1],"data":{"content":"备注"},"remark":[)"
        R"({"type":"image-text","content":"<b>图</b>","pic":"https://p.org/1"},{"type":"quotes","symbol":"XAUUSD",)"
        R"("title":"黄金"},{"type":"topic","topic_id":"t9","vip_level":0},{"type":"topic","topic_id":"t8","vip_level":2},)"
        R"({"type":"video","link":" https : / / v.org/x "},{"type":"flash-pics","pics":["a","b"]},{"type":"unknown"},)"
        R"({"type":"plus_link","link":"https://plus.org","locked":true,"id":4},{"type":"market","strIcon":"own.png"}]})",
        R"({"id":"r2","action":1,"channel":[1],"data":{"content":"文章","link":"https://e.org/n"},"remark":[)"
        R"({"type":"news","newsID":"n1","content":"文章","newsTitle":"组","pic":"https://p.org/2"},{"type":"quotes"}]})",
        R"({"id":"r3","action":1,"channel":[1],"data":{"content":"文章","link":"https://e.org/q"},"remark":[{"type":"quotes"}]})",
        R"({"id":"r4","action":1,"channel":[1],"data":{"content":"x"},"remark":[{"type":"flash-pics","pics":"a"}]})",
        R"({"id":"r5","action":1,"channel":[1],"data":{"content":"x"},"remark":[1]})",
        R"({"id":"r6","action":1,"channel":[1],"data":{"content":"x"},"remark":[{"type":"link","strTitle":null,)"
        R"("title":"题","link":"https://e.org/6","strLink":"https://e.org/first"},{"newsID":null,"topic_id":"t1",)"
        R"("type":"topic"},{"strID":"s","newsID":"n","type":"news","vip_level":null,"iVipLevel":3}]})",
        R"({"id":"l1","action":1,"channel":[1],"hot":"沸","data":{"content":"【标题】正文......更多","link":"https://e.org/l",)"
        R"("pic":"https://p.org/x/lite","tag":"SVP专享","source":"路透"}})",
        R"({"id":"l2","action":1,"channel":[1],"data":{"content":"<span class=\"important-text\">重</span><br/><b>粗</b>&amp;",)"
        R"("title":"  题","pic":"https://p.org/y","tag":"快"}})",
        R"({"id":"l3","action":1,"channel":[1],"data":{"content":"<a href=\"https://e.org/a\"><img src=\"https://e.org/i.png\"></a>"}})",
        R"({"id":"l4","action":1,"channel":[1],"data":{"content":"正在直播：发布会"}})",
        R"({"id":"l5","action":1,"channel":[5],"classify":[12],"data":{"content":"分类","source":7}})",
        R"({"id":"l6","action":1,"channel":[1],"data":{"content":"a","title":5}})",
        R"({"id":"l7","action":1,"channel":[1],"time":5,"data":{"content":"a"}})",
        R"({"id":"l8","action":1,"channel":[1],"important":true,"type":"1","data":{"content":"a\tb\n\\c\"d\re\bf\fg"}})",
        R"({"id":"l12","action":1,"channel":[1],"data":{"content":"a","link":5}})",
        R"({"id":"l9","action":2,"channel":[1],"data":{"content":"改"},"k\"ey":1})",
        R"({"id":"l10","action":3,"channel":[1],"data":{"content":"删"}})",
        R"({"id":"l11","action":1,"channel":[1,"5",5,null],"important":0,"data":{"content":"多频道","title":"","pic":""}})",
    };
    // The hub treats a push differently depending on which category is on screen, so the whole
    // table runs once with the main category shown and once with the child.
    for (const NewsCategoryPtr& onScreen : {main(), child()}) {
        mag().setCurCategory(onScreen);
        for (const QByteArray& body : rows) {
            // The trace names the category and the start of the body, since the comparisons below
            // look the same for every row.
            SCOPED_TRACE(QString::number(onScreen->id).toStdString() + " " + body.left(100).toStdString());
            const PushTrace general = trace(body, false);
            const PushTrace quick = trace(body, true);
            // The parts are compared one by one, so a failure says which of them differs.
            EXPECT_EQ(quick.lines, general.lines);
            EXPECT_EQ(quick.records, general.records);
            EXPECT_EQ(quick.cached, general.cached);
            EXPECT_EQ(quick.told, general.told);
            EXPECT_EQ(quick.error, general.error);
        }
    }
    // The loop ended with the child on screen. The counts below are meant for the main category.
    mag().setCurCategory(main());
    // The table reaches the hub: most rows leave a record, some an error; the rows in the
    // service's own form are read in place.
    int stored = 0, refused = 0, inPlace = 0;
    // Two runs that both did nothing would also agree, so the counts show that the table does real
    // work. They are lower limits, which lets rows be added without touching them. A row may add
    // to neither of the first two: a delete of an unknown id stores nothing and need not throw.
    for (const QByteArray& body : rows) {
        const PushTrace t = trace(body, true);
        stored += t.records.isEmpty() ? 0 : 1;
        refused += t.error.empty() ? 0 : 1;
        corekit::FlatJson doc;
        // Asks the one-pass reader directly whether it takes the body. The comparison above can't
        // tell, because a body it declines still gives the right result through the general
        // parser.
        inPlace += doc.parseObject(body) ? 1 : 0;
    }
    EXPECT_GE(inPlace, 40);
    EXPECT_GE(stored, 25);
    EXPECT_GE(refused, 20);
}

// The patterns serve as the definition, and the hand-written readers must give the same answer for
// each text, above all for empty pairs, unclosed pairs and nested ones.
TEST(ModelUtiles, TitleMarkupAndTimeReadersAgreeWithTheirPatterns)
{
    // At least one character must stand between the brackets, so "前言【】【美联储】" skips the empty pair
    // and yields 美联储. An opening bracket may be part of the title: "【a【b】c】" yields "a【b".
    const QRegularExpression title(QStringLiteral("【([^】]+)】"));
    // Anything but ">" may follow the first "<", another "<" included, so "<<>" counts as markup
    // while "a<>b" does not. In "1<>2<3>" the empty pair is passed over and "<3>" matches.
    const QRegularExpression markup(QStringLiteral("<[^>]+>"));
    const QString texts[] = {
        QStringLiteral("【美联储】维持利率"), QStringLiteral("前言【】【美联储】"), QStringLiteral("【未完"),
        QStringLiteral("无标题"), QStringLiteral("【a【b】c】"), QStringLiteral("】【x】"), QString(),
        QStringLiteral("a<>b"), QStringLiteral("a < b > c"), QStringLiteral("<b>粗</b>"), QStringLiteral("x<"),
        QStringLiteral("<<>"), QStringLiteral("1<>2<3>"),
    };
    for (const QString& t : texts) {
        const QRegularExpressionMatch m = title.match(t);
        EXPECT_EQ(ModelUtiles::subTitle(t), m.hasMatch() ? m.captured(1) : QString()) << t.toStdString();
        EXPECT_EQ(NewRecHandle::hasMarkup(t), markup.match(t).hasMatch()) << t.toStdString();
    }
    // The feed's plain form reads as the general form does ("T" takes the general path),
    // whether the date is one or not.
    for (const char* plain : {"2024-01-02 08:00:00", "2024-02-29 23:59:59", "1999-12-31 16:00:00",
                              "2000-02-29 00:00:00", "1970-01-01 07:59:59", "0001-01-01 00:00:00",
                              "9999-12-31 23:59:59", "1600-03-01 12:00:00", "2100-12-31 08:00:00"}) {
        // The same moment is read twice, with a space and with a "T" between date and time, so
        // that the two reading paths can be held against each other. The list leans on leap days
        // and on both ends of the year range.
        const auto a = ModelUtiles::parseBeijingText(QString::fromLatin1(plain));
        const auto b = ModelUtiles::parseBeijingText(QString::fromLatin1(plain).replace(u' ', u'T'));
        // Both must have a value before they are dereferenced below.
        ASSERT_TRUE(a && b) << plain;
        EXPECT_EQ(*a, *b);
        // Comparing two QDateTime values compares the instants alone, so the time specification
        // and the printed text are checked separately.
        EXPECT_EQ(a->timeSpec(), b->timeSpec());
        EXPECT_EQ(a->toString(Qt::ISODateWithMs), b->toString(Qt::ISODateWithMs));
        EXPECT_EQ(ModelUtiles::beiJingTimeToUtc(QString::fromLatin1(plain)), *b) << plain;
    }
    // Each text breaks one rule of the calendar, the clock or the digits. 1900 is no leap year
    // although 2000 is, and 24:00:00 is refused instead of being read as the next midnight. "/"
    // and ":" are the characters just before "0" and just after "9", which catches a digit test
    // that is off by one.
    for (const char* bad : {"2024-02-30 08:00:00", "2024-01-02 24:00:00", "2024-01-02 08:00:0x", "2023-02-29 08:00:00",
                            "1900-02-29 08:00:00", "0000-01-01 00:00:00", "2024-13-01 00:00:00", "2024-00-10 00:00:00",
                            "2024-01-00 00:00:00", "2024-04-31 00:00:00", "2024-01-02 23:60:00", "2024-01-02 23:59:60",
                            "20x4-01-02 08:00:00", "2024-0/-02 08:00:00", "2024-01-02 0:-00:00"}) {
        EXPECT_FALSE(ModelUtiles::parseBeijingText(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(ModelUtiles::parseBeijingText(QString::fromLatin1(bad).replace(u' ', u'T'))) << bad;
    }
}

// A pushed item's cached document is read from the push's text when it is looked up; it must
// be the document an eager cache would have kept, push after push (adds, updates, deletes).
TEST_F(NewsHubFixture, ACachedPushReadsBackAsTheDocumentThePushWas)
{
    // The fixed second is 2024-01-02 00:00:00 UTC, 08:00 in Beijing. The items below carry no
    // time, so both runs have to stamp them with the same one or their records would differ.
    corekit::Clock::setFixed(QDateTime::fromSecsSinceEpoch(1'704'153'600));
    const auto restoreClock = qScopeGuard([] { corekit::Clock::setSource({}); });
    // The state after a whole run of pushes: the cached documents with their ids, and the main
    // list's records in order.
    struct Snapshot {
        QStringList cached;
        QStringList records;
        bool operator==(const Snapshot&) const = default;
    };
    // Each row is a run of pushes into an empty hub; `lazy` goes through the socket's
    // handler (the text is kept), the other hands the hub the parsed item alone.
    const auto run = [this](const QList<QByteArray>& pushes, bool lazy) {
        // Both runs of a row use the same ids, so the second must not find anything the first one
        // left.
        mag().cleanHistData();
        for (const QByteArray& body : pushes) {
            try {
                if (lazy) {
                    auto frame = rawFlashFrame(body);
                    WebSocket1MessageDispatcher::dispatch(1000, frame, {});
                } else {
                    // This way has no dispatcher to refuse a bad body, so one that doesn't parse,
                    // or isn't an object, is simply not handed on.
                    corekit::JsonParseResult r = corekit::parseJsonText(body, corekit::JsonLimits::network());
                    if (r.ok() && r.value.is_object())
                        mag().receiveMsg(std::move(r.value), mag().mainId(), true);
                }
            } catch (const std::exception&) {
                // a refused item: both ways refuse it (the push trace test holds the errors)
            }
        }
        // Nothing is looked up until the last push is done. A text that was kept has by then been
        // through the later updates and deletes, which is where keeping it could go wrong.
        Snapshot s;
        for (const QString& id : NewsJsonCache::instance().idOrder())
            if (const ordered_json* doc = NewsJsonCache::instance().lookup(id))
                s.cached << id + u' ' + QString::fromUtf8(corekit::dumpJson(*doc));
        for (const NewsModelPtr& n : main()->newsList)
            s.records << QString::fromUtf8(corekit::dumpJson(n->toJson()));
        return s;
    };
    // Each inner list is one run, and its order matters: an update needs the add before it. The
    // order of the outer list matters as well, since the check after the loop picks the row with
    // the updates and deletes by its index, 5.
    const QList<QList<QByteArray>> rows = {
        {R"({"id":"u1","action":1,"channel":[1],"data":{"content":"\u6b63\u6587\ud83d\ude00 \/ \"q\" \\ \n","title":"\u0041"}})"},
        {"{\"id\":\"u2\",\"action\":1,\"channel\":[1],\"data\":{\"content\":\"\xF0\x9F\x98\x80\xE4\xB8\xAD\xC3\xA9\"}}"},
        {R"({"id":"n1","action":1,"channel":[1,[2,[3]]],"extra":{"a":[{"b":null},{}],"c":1.50,"d":2.5e-3},)"
         R"("data":{"content":"正文","m":{"x":[1,-2,true,false]}},"remark":[{"type":"link","title":"原文","link":"https://e.org/a"}]})"},
        // forms the one-pass reader leaves to the general parser: a long integer, a byte-order mark
        {R"({"id":"b1","action":1,"channel":[1],"n":12345678901234567890,"data":{"content":"正文"}})",
         "\xEF\xBB\xBF{\"id\":\"b2\",\"action\":1,\"channel\":[1],\"data\":{\"content\":\"正文\"}}"},
        // repeated keys and white space
        {R"({"id":"r1","action":3,"channel":[1],"action":1,"data":{"content":"a"},"data":{"content":"b"}})",
         " {\n\t\"id\" : \"r2\" ,\r\n \"action\" : 1 , \"channel\" : [ 1 ] , \"data\" : { \"content\" : \"正文\" } } "},
        // an add, its update, another add and its delete, an update of an unknown id
        {R"({"id":"s1","action":1,"channel":[1],"data":{"content":"一"}})",
         R"({"id":"s1","action":2,"channel":[1],"data":{"content":"一改"}})",
         R"({"id":"s2","action":1,"channel":[1],"data":{"content":"二"}})",
         R"({"id":"s2","action":3})",
         R"({"id":"s3","action":2,"channel":[1],"data":{"content":"三"}})"},
        // not cached: no text id, an action that is not an integer; and a refused record
        {R"({"id":12,"action":1,"channel":[1],"data":{"content":"数字号"}})",
         R"({"id":"x1","action":"1","channel":[1],"data":{"content":"正文"}})",
         R"({"id":"x2","action":1,"channel":[1],"data":"正文"})"},
        // malformed bodies reach neither cache
        {R"({"id":"m1","action":1,)", R"({"id":"m2" "action":1})", "{\"id\":\"m3\",\"action\":1,\"data\":{\"content\":\"\xC0\x80\"}}"},
    };
    for (const QList<QByteArray>& pushes : rows) {
        // Names the row by its first push alone, cut to 80 bytes.
        SCOPED_TRACE(pushes.first().left(80).toStdString());
        const Snapshot lazy = run(pushes, true);
        const Snapshot eager = run(pushes, false);
        EXPECT_EQ(lazy.cached, eager.cached);
        EXPECT_EQ(lazy.records, eager.records);
    }
    // The rows reach the cache: most leave documents.
    EXPECT_EQ(run(rows[5], true).cached.size(), 2); // s1 updated, s3 added by its update

    // A change made through a looked-up document stays with the item (the hot update's merge).
    mag().cleanHistData();
    auto frame = rawFlashFrame(R"({"id":"k1","action":1,"channel":[1],"data":{"content":"正文"}})");
    WebSocket1MessageDispatcher::dispatch(1000, frame, {});
    // The pointer leads into the cache, so writing through it changes the stored document. It is
    // null for an unknown id, hence the assertion before its first use.
    ordered_json* doc = NewsJsonCache::instance().lookup(QStringLiteral("k1"));
    ASSERT_TRUE(doc);
    (*doc)["hot"] = "火";
    // A second lookup must return the very same object. If it read the kept text again, the label
    // just added would be lost.
    ASSERT_EQ(NewsJsonCache::instance().lookup(QStringLiteral("k1")), doc);
    EXPECT_EQ((*doc)["hot"], "火");
}
