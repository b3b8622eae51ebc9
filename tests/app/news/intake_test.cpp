#include "app/news/flashdispatcher.h"
#include "app/news/modelutiles.h"
#include "app/news/newrechandle.h"
#include "corekit/logutils.h"
#include "corekit/net/bytebufferhelper.h"
#include "newsfixture.h"

#include <QRegularExpression>

using namespace app;

namespace {

corekit::ByteBufferHelper flashFrame(const QByteArray& json)
{
    corekit::ByteBufferHelper w(int(json.size()) + 4);
    w.writeInt16(1000);
    w.writeString(QString::fromUtf8(json));
    auto r = corekit::ByteBufferHelper::fromBytes(w.packet());
    (void)r.readInt16();
    return r;
}

QString lastLine()
{
    const QStringList lines = corekit::LogUtils::pendingText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

} // namespace

// The push line shows the item as the hub writes it out, whichever way it was sent.
TEST_F(NewsHubFixture, ThePushLineIsTheItemWrittenOutWhateverItsWireForm)
{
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
        EXPECT_TRUE(lastLine().endsWith(QStringLiteral(" [I] ") + expected)) << lastLine().toStdString();
    }
    EXPECT_EQ(ids(main()), (QStringList{"w4", "w3", "w2", "w1"}));
}

TEST(ModelUtiles, TitleMarkupAndTimeReadersAgreeWithTheirPatterns)
{
    const QRegularExpression title(QStringLiteral("【([^】]+)】"));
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
    // The feed's plain form reads as the general form does ("T" takes the general path).
    for (const char* plain : {"2024-01-02 08:00:00", "2024-02-29 23:59:59", "1999-12-31 16:00:00"}) {
        const auto a = ModelUtiles::parseBeijingText(QString::fromLatin1(plain));
        const auto b = ModelUtiles::parseBeijingText(QString::fromLatin1(plain).replace(u' ', u'T'));
        ASSERT_TRUE(a && b) << plain;
        EXPECT_EQ(*a, *b);
        EXPECT_EQ(a->timeSpec(), b->timeSpec());
        EXPECT_EQ(a->toString(Qt::ISODateWithMs), b->toString(Qt::ISODateWithMs));
    }
    for (const char* bad : {"2024-02-30 08:00:00", "2024-01-02 24:00:00", "2024-01-02 08:00:0x"})
        EXPECT_FALSE(ModelUtiles::parseBeijingText(QString::fromLatin1(bad))) << bad;
}
