#include "corekit/textscan.h"

#include <gtest/gtest.h>

#include <QString>

using corekit::textscan::holds;
using corekit::textscan::holdsEach;

// Each of the two characters, both, or neither, at every place of texts that end inside the
// first block, on its edge and in the tail after blocks; the filler has the characters' low
// bytes in its high ones, so a byte-wise compare would be caught.
TEST(TextScan, FindsEachCharacterAtEveryPlace)
{
    const QChar filler(u'\u3C26'); // '<' and '&' as the bytes of one character
    for (int size = 0; size <= 27; ++size) {
        const QString plain(size, filler);
        EXPECT_EQ(holdsEach(plain, u'<', u'&'), std::make_pair(false, false)) << size;
        EXPECT_FALSE(holds(plain, u'<')) << size;
        for (int at = 0; at < size; ++at) {
            QString lt = plain;
            lt[at] = u'<';
            EXPECT_EQ(holdsEach(lt, u'<', u'&'), std::make_pair(true, false)) << size << " " << at;
            EXPECT_TRUE(holds(lt, u'<')) << size << " " << at;
            QString amp = plain;
            amp[at] = u'&';
            EXPECT_EQ(holdsEach(amp, u'<', u'&'), std::make_pair(false, true)) << size << " " << at;
            QString both = lt;
            both[size - 1 - at] = u'&';
            if (size - 1 - at != at) {
                EXPECT_EQ(holdsEach(both, u'<', u'&'), std::make_pair(true, true)) << size << " " << at;
            }
        }
    }
    // A view into a longer text sees only itself.
    const QString text = QStringLiteral("abcdefghij<");
    EXPECT_FALSE(holds(QStringView(text).left(10), u'<'));
    EXPECT_TRUE(holds(QStringView(text), u'<'));
}
