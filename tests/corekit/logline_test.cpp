#include "corekit/clock.h"
#include "corekit/logutils.h"
#include "corekit/stringutil.h"
#include "corekittestutil.h"
#include "testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace corekit;

namespace {
const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
} // namespace

TEST(Clock, TheLineStampIsTheLocalTimeTextInEveryZone)
{
    for (const char* tz : {"UTC", "Asia/Shanghai", "America/New_York", "Asia/Kolkata", "Australia/Eucla", "Pacific/Chatham"}) {
        testkit::ScopedTimeZone zone(tz);
        bool compared = false;
        for (int attempt = 0; attempt < 20 && !compared; ++attempt) {
            const QString before = QDateTime::currentDateTime().toString(kStampFormat);
            std::string stamp("x");
            Clock::appendLocalStamp(stamp);
            const QString after = QDateTime::currentDateTime().toString(kStampFormat);
            if (before != after)
                continue; // a second went by in between: no single answer
            EXPECT_EQ(QString::fromStdString(stamp), QLatin1Char('x') + before) << tz;
            compared = true;
        }
        EXPECT_TRUE(compared) << tz;
    }
}

// Stamps taken back to back while the second turns twice: every stamp taken between two
// precise readings of one second is that second, also in the first moments after a turn.
TEST(Clock, TheLineStampKeepsToTheSecondAsItTurns)
{
    const qint64 first = QDateTime::currentSecsSinceEpoch();
    int compared = 0;
    while (QDateTime::currentSecsSinceEpoch() < first + 2) {
        const QString before = QDateTime::currentDateTime().toString(kStampFormat);
        std::string stamp;
        Clock::appendLocalStamp(stamp);
        const QString after = QDateTime::currentDateTime().toString(kStampFormat);
        if (before != after)
            continue;
        ++compared;
        if (QString::fromStdString(stamp) != before) {
            ADD_FAILURE() << stamp << " between two readings of " << before.toStdString();
            break;
        }
    }
    EXPECT_GT(compared, 0);
}

TEST(Clock, AFixedClockStampsItsOwnTime)
{
    corekit_test::ScopedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 15, 2)));
    std::string stamp;
    Clock::appendLocalStamp(stamp);
    EXPECT_EQ(stamp, "2024-03-05 09:15:02");
}

TEST(LogUtils, ALineFromUtf8TextIsTheLineOfTheSameText)
{
    testkit::ScopedTestDirs dirs;
    corekit_test::ScopedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 15, 2)));
    const QString token = QStringLiteral("tk_0a1b2c3d4e5f6a7b");
    LogUtils::registerSecret(token);
    const QString before = LogUtils::pendingText();
    const QByteArray json = QStringLiteral(R"({"id":"b1","token":"%1","data":{"content":"美联储"}})").arg(token).toUtf8();
    LogUtils::i(QStringLiteral("快讯推送:") + QString::fromUtf8(json));
    LogUtils::i(u"快讯推送:", json);
    LogUtils::unregisterSecret(token);
    const QStringList lines = LogUtils::pendingText().mid(before.size()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2024-03-05 09:15:02 [I] 快讯推送:{\"id\":\"b1\"")));
    EXPECT_FALSE(lines[0].contains(token));
    EXPECT_TRUE(lines[0].contains(StringUtil::maskSecret(token)));
}

// The two-part line and the line of UTF-16 parts against the one-text line, where a
// registered value sits in the head, in the text or across their seam, and where the head
// has characters of every UTF-8 length or a lone surrogate.
TEST(LogUtils, ATwoPartLineIsTheOneTextLineInEveryCase)
{
    testkit::ScopedTestDirs dirs;
    corekit_test::ScopedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 15, 2)));
    const QString secret = QStringLiteral("seam_9f8e7d6c");
    LogUtils::registerSecret(secret);
    struct Case {
        QString head;
        QByteArray text;
    };
    const Case cases[] = {
        {QStringLiteral("快讯推送:"), QByteArray(R"({"id":"b1"})")},
        {QStringLiteral("ä€😀:"), QByteArray("plain")},
        {QStringLiteral("head seam_9f8e"), QByteArray("7d6c tail")},          // across the seam
        {QStringLiteral("seam_9f8e7d6c "), QByteArray("in the head")},
        {QStringLiteral("head "), QByteArray("in the text seam_9f8e7d6c")},
        {QStringLiteral("lone ") + QChar(0xD800) + QStringLiteral(":"), QByteArray("surrogate")},
        {QString(), QByteArray("no head")},
        {QStringLiteral("h "), QByteArray("seam_9f8e7d6c")}, // across the cut of the parts below
        // lines long enough to be searched sixteen places at a time
        {QStringLiteral("快讯推送:"), QByteArray(180, 'x') + "seam_9f8e7d6c"},
        {QStringLiteral("快讯推送:"), QByteArray(90, 'x') + "seam_9f8e7d6c" + QByteArray(90, 'y')},
        {QStringLiteral("head seam_9f8e"), "7d6c" + QByteArray(120, 'z')},
        {QStringLiteral("快讯推送:"), QByteArray(60, 'x') + "seam_9f8e7d6_ seam_9f8e7d6" + QByteArray(60, 'c')},
    };
    for (const Case& c : cases) {
        const QString before = LogUtils::pendingText();
        const QString text = QString::fromUtf8(c.text);
        LogUtils::i(c.head + text);
        LogUtils::i(c.head, c.text);
        // and in UTF-16 parts, the text cut in two
        const qsizetype cut = std::min<qsizetype>(5, text.size());
        LogUtils::i({c.head, QStringView(text).first(cut), QStringView(text).sliced(cut), QStringView()});
        const QStringList lines = LogUtils::pendingText().mid(before.size()).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 4) << c.text.constData();
        EXPECT_EQ(lines[0], lines[1]) << c.text.constData();
        EXPECT_EQ(lines[0], lines[2]) << c.text.constData();
        EXPECT_FALSE(lines[1].contains(secret)) << c.text.constData();
        EXPECT_FALSE(lines[2].contains(secret)) << c.text.constData();
    }
    LogUtils::unregisterSecret(secret);
}

TEST(LogUtils, ABurstReachesTheFileBeforeTheTickWholeAndInOrder)
{
    testkit::ScopedTestDirs dirs;
    corekit_test::ScopedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 15, 2)));
    LogUtils::init();
    LogUtils::flush(); // lines left by earlier tests
    const QString path = LogUtils::currentFilePath();
    QFile::remove(path);

    // Over 4 MB of lines, then no tick: the early append must write them, every line once.
    const QByteArray body(200, 'x');
    const int lines = 30000;
    for (int n = 0; n < lines; ++n)
        LogUtils::i(u"burst ", QByteArray::number(n) + ' ' + body);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(path).size() > 4 * 1024 * 1024; }, 3000))
        << "a burst waits for the 5 s tick";
    LogUtils::flush();
    const QList<QByteArray> written = corekit_test::readAll(path).split('\n');
    ASSERT_EQ(written.size(), lines + 1);
    for (int n = 0; n < lines; n += 997)
        EXPECT_EQ(written[n], "2024-03-05 09:15:02 [I] burst " + QByteArray::number(n) + ' ' + body) << n;
    EXPECT_EQ(written.back(), QByteArray());
}
