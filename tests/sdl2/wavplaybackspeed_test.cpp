/*
 * Checks that a WAV plays at another speed once the rate fields in its header are rewritten. Tests
 * of apply save a source file in a scoped directory and compare the returned path and the bytes on
 * disk; when there is nothing to change, that path is the source itself. Tests of
 * findSampleRateOffset and rewriteRate use byte arrays in memory, cut short or broken by hand.
 */
#include "sdl2/wavplaybackspeed.h"

#include "testenv.h"
#include "wavfixture.h"

#include <gtest/gtest.h>

using sdl2::WavPlaybackSpeed;
using namespace wavfixture;

TEST(WavPlaybackSpeed, SixteenKilohertzMonoAtOnePointOne)
{
    testkit::ScopedTestDirs dirs;
    const QString source = dirs.root() + QStringLiteral("/x.wav");
    ASSERT_TRUE(save(source, pcm(16000, 1, 16, 0.1)));

    const auto copy = WavPlaybackSpeed::apply(source, 1.1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, dirs.root() + QStringLiteral("/x_1_10.wav"));
    const QByteArray bytes = load(*copy);
    // With fmt as the first chunk its body starts at 12 + 8 = 20. Two 16-bit fields come first, so
    // the sample rate is at 24 and the byte rate at 28.
    EXPECT_EQ(at32(bytes, 24), 17600u) << "sample rate";
    EXPECT_EQ(at32(bytes, 28), 35200u) << "byte rate = rate x block size 2";
    EXPECT_EQ(bytes.size(), load(source).size());
    EXPECT_EQ(at32(load(source), 24), 16000u) << "the source is untouched";

    // An existing copy is reused as it is.
    ASSERT_TRUE(save(*copy, bytes.left(44) + "marker"));
    EXPECT_EQ(WavPlaybackSpeed::apply(source, 1.1), *copy);
    EXPECT_TRUE(load(*copy).endsWith("marker"));
}

TEST(WavPlaybackSpeed, StereoAndOddChunksBeforeFmt)
{
    testkit::ScopedTestDirs dirs;
    // A "LIST" chunk of odd size 3 is followed by one padding byte.
    QByteArray list = "LIST";
    le(list, 3, 4);
    list += QByteArray("abc\0", 4);
    const QString source = dirs.root() + QStringLiteral("/voice.news.wav");
    ASSERT_TRUE(save(source, pcm(22050, 2, 16, 0.05, list)));
    const auto copy = WavPlaybackSpeed::apply(source, 0.9);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, dirs.root() + QStringLiteral("/voice.news_0_90.wav"));
    const QByteArray bytes = load(*copy);
    // The odd LIST chunk takes 8 + 3 + 1 = 12 bytes, so fmt begins at 24 and its rate lies 12
    // bytes further on, at 36. A walk that ignored the padding byte would look for fmt one byte
    // early.
    const qsizetype at = WavPlaybackSpeed::findSampleRateOffset(bytes);
    EXPECT_EQ(at, 12 + 12 + 12);
    EXPECT_EQ(at32(bytes, at), 19845u);     // round(22050 x 0.9)
    EXPECT_EQ(at32(bytes, at + 4), 79380u); // x block size 4
}

TEST(WavPlaybackSpeed, LeavesEverythingElseUnchanged)
{
    testkit::ScopedTestDirs dirs;
    const QString mp3 = dirs.root() + QStringLiteral("/a.mp3");
    ASSERT_TRUE(save(mp3, QByteArray("ID3\x03", 4) + QByteArray(200, '\x55')));
    EXPECT_EQ(WavPlaybackSpeed::apply(mp3, 1.1), mp3);

    QByteArray noFmt = pcm(16000, 1, 16, 0.01);
    // Offset 12 holds the id of the first chunk; renaming it leaves a RIFF file in which no fmt
    // chunk can be found.
    noFmt.replace(12, 4, "junk");
    const QString wav = dirs.root() + QStringLiteral("/nofmt.wav");
    ASSERT_TRUE(save(wav, noFmt));
    EXPECT_EQ(WavPlaybackSpeed::apply(wav, 1.1), wav);

    const QString plain = dirs.root() + QStringLiteral("/x.wav");
    ASSERT_TRUE(save(plain, pcm(16000, 1, 16, 0.01)));
    EXPECT_EQ(WavPlaybackSpeed::apply(plain, 1.0), plain);
    EXPECT_EQ(WavPlaybackSpeed::apply(dirs.root() + QStringLiteral("/missing.wav"), 1.1),
              dirs.root() + QStringLiteral("/missing.wav"));
    EXPECT_FALSE(QFile::exists(dirs.root() + QStringLiteral("/nofmt_1_10.wav")));
}

TEST(WavPlaybackSpeed, ChunkWalkStaysInsideTheFile)
{
    const QByteArray head("RIFF\0\0\0\0WAVE", 12);
    QByteArray huge = head + "LIST";
    // The next chunk would start at 20 + 0xfffffff0 = 0x100000004, which in 32 bits wraps to 4,
    // back inside the buffer.
    le(huge, 0xfffffff0u, 4); // a size running past the end (and near 2^32)
    huge += QByteArray(40, '\0');
    EXPECT_EQ(WavPlaybackSpeed::findSampleRateOffset(huge), -1);

    QByteArray shortFmt = head + "fmt ";
    le(shortFmt, 16, 4);
    shortFmt += QByteArray(3, '\0'); // the chunk holds fewer than 16 bytes from its start
    EXPECT_EQ(WavPlaybackSpeed::findSampleRateOffset(shortFmt), -1);
    EXPECT_FALSE(WavPlaybackSpeed::isPcmWav(shortFmt)) << "under 44 bytes";

    QByteArray rateOnly = head + "fmt ";
    le(rateOnly, 16, 4);
    le(rateOnly, 0x00010001u, 4);
    le(rateOnly, 8000, 4); // ends right after the sample rate: no byte-rate field to write
    // The array is 28 bytes long and the byte rate would start at 28, so the rate is doubled and
    // nothing is appended.
    ASSERT_TRUE(WavPlaybackSpeed::rewriteRate(rateOnly, 2.0));
    EXPECT_EQ(at32(rateOnly, 24), 16000u);
    EXPECT_EQ(rateOnly.size(), 28);

    QByteArray tiny = pcm(3, 1, 16, 1.0);
    // 3 x 0.1 is 0.3, which rounds to 0 and is raised to 1.
    ASSERT_TRUE(WavPlaybackSpeed::rewriteRate(tiny, 0.1));
    EXPECT_EQ(at32(tiny, 24), 1u) << "never below 1 Hz";
    QByteArray big = pcm(0x7fffffffu, 1, 8, 0);
    // Three times this rate is about 6.4e9, more than 32 bits hold, so it is capped before it is
    // stored.
    ASSERT_TRUE(WavPlaybackSpeed::rewriteRate(big, 3.0));
    EXPECT_EQ(at32(big, 24), 2147483647u) << "never above 2^31 - 1";
}

struct TagCase {
    double speed;
    const char* tag;
};
void PrintTo(const TagCase& c, std::ostream* os) { *os << c.tag; }
class SpeedTag : public ::testing::TestWithParam<TagCase> {};
TEST_P(SpeedTag, TwoDecimalsWithAnUnderscore)
{
    EXPECT_EQ(WavPlaybackSpeed::speedTag(GetParam().speed), QString::fromLatin1(GetParam().tag));
}
// The tags double as test name suffixes, so a new one has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Tags, SpeedTag,
                         ::testing::Values(TagCase{0.9, "0_90"}, TagCase{1.1, "1_10"}, TagCase{0.1, "0_10"},
                                           TagCase{3.0, "3_00"}, TagCase{1.25, "1_25"}),
                         [](const auto& info) { return std::string(info.param.tag); });
