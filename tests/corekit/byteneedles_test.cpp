#include "corekit/byteneedles.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

using corekit::ByteNeedles;

namespace {
bool plainFind(QByteArrayView text, const std::vector<QByteArray>& needles)
{
    const std::string_view t(text.data(), std::size_t(text.size()));
    for (const QByteArray& n : needles)
        if (t.find(std::string_view(n.constData(), std::size_t(n.size()))) != std::string_view::npos)
            return true;
    return false;
}
} // namespace

// Every place of texts short and long (both ways of searching, and the last block that
// overlaps the one before it), against a plain search.
TEST(ByteNeedles, FindsANeedleWhereverAPlainSearchDoes)
{
    const QByteArray needle("k3y_0aZ9");
    for (int size = 0; size <= 70; ++size) {
        for (int at = -1; at + needle.size() <= size; ++at) {
            QByteArray text(size, '.');
            if (at >= 0)
                text.replace(at, needle.size(), needle);
            // Near misses everywhere else: the first and last bytes fit, the middle does not.
            for (int i = 0; i + needle.size() <= size; i += 3)
                if (at < 0 || i + needle.size() <= at || i >= at + needle.size())
                    text.replace(i, needle.size(), QByteArray("k3y_0bZ9"));
            const ByteNeedles needles({needle});
            EXPECT_EQ(needles.anyIn(text), plainFind(text, {needle})) << size << " " << at;
            EXPECT_EQ(needles.anyIn(text), at >= 0) << size << " " << at;
        }
    }
}

TEST(ByteNeedles, ManyNeedlesOfOneLengthAndOfSeveral)
{
    // Few distinct bytes, so first-and-last fits are common and most of them are misses.
    std::mt19937 random(7);
    const auto word = [&random](int size) {
        QByteArray w;
        for (int i = 0; i < size; ++i)
            w.append(char("ab\x80\xff"[random() % 4]));
        return w;
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<QByteArray> needles;
        const int count = 1 + int(random() % 6);
        for (int i = 0; i < count; ++i)
            needles.push_back(word(1 + int(random() % (round % 2 == 0 ? 3 : 20))));
        const QByteArray text = word(int(random() % 90));
        EXPECT_EQ(ByteNeedles(needles).anyIn(text), plainFind(text, needles)) << text.toHex().constData();
    }
}

TEST(ByteNeedles, EdgesOfTheSet)
{
    EXPECT_FALSE(ByteNeedles().anyIn("anything"));
    EXPECT_TRUE(ByteNeedles().isEmpty());
    EXPECT_TRUE(ByteNeedles({QByteArray()}).anyIn(""));
    EXPECT_FALSE(ByteNeedles({QByteArray("longer than the text")}).anyIn("short"));
    EXPECT_TRUE(ByteNeedles({QByteArray("whole")}).anyIn("whole"));
    const QByteArray cjk = QByteArray("美联储维持利率不变，报1023.45。").repeated(3);
    EXPECT_TRUE(ByteNeedles({QByteArray("x"), QByteArray("利率不变")}).anyIn(cjk));
    EXPECT_FALSE(ByteNeedles({QByteArray("利率上调"), QByteArray("\0", 1)}).anyIn(cjk));
}
