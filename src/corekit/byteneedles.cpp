/*
 * Searches texts for a fixed set of byte strings. The constructor sorts the needles by length and
 * marks the byte pairs of the long ones in a bit table. anyIn() tries the short needles directly,
 * then samples the text at stride steps and calls longAround() only where the sampled pair is
 * marked.
 */
#include "corekit/byteneedles.h"

#include <cstring>
#include <string_view>

namespace corekit {

namespace {
unsigned pairAt(const char* p) { return unsigned(static_cast<unsigned char>(p[0])) << 8 | static_cast<unsigned char>(p[1]); }
} // namespace

ByteNeedles::ByteNeedles(const std::vector<QByteArray>& needles)
{
    for (const QByteArray& n : needles) {
        if (n.isEmpty())
            m_hasEmpty = true;
        else if (n.size() < 3)
            m_short.push_back(n);
        else
            m_long.push_back(n);
    }
    // The table stays empty and the stride 0 here, so anyIn() must test the stride before
    // hasPair().
    if (m_long.empty())
        return;
    m_pairs.assign(65536 / 64, 0);
    m_stride = std::size_t(m_long.front().size()) - 1;
    for (const QByteArray& n : m_long) {
        m_stride = std::min(m_stride, std::size_t(n.size()) - 1);
        for (qsizetype i = 0; i + 1 < n.size(); ++i) {
            const unsigned pair = pairAt(n.constData() + i);
            // The pair 0x4142 (16706) sets bit 2 of word 261.
            m_pairs[pair >> 6] |= std::uint64_t(1) << (pair & 63);
        }
    }
}

bool ByteNeedles::longAround(const char* h, std::size_t n, std::size_t at) const
{
    for (const QByteArray& v : m_long) {
        const std::size_t k = std::size_t(v.size());
        const char* p = v.constData();
        for (std::size_t o = 0; o + 1 < k; ++o) {
            // The last two tests keep the memcmp inside the text: the needle may neither start
            // before it nor end past it.
            if (p[o] != h[at] || p[o + 1] != h[at + 1] || o > at || at - o + k > n)
                continue;
            if (std::memcmp(h + at - o, p, k) == 0)
                return true;
        }
    }
    return false;
}

bool ByteNeedles::anyIn(QByteArrayView text) const
{
    if (m_hasEmpty)
        return true;
    const char* h = text.data();
    const std::size_t n = std::size_t(text.size());
    for (const QByteArray& v : m_short)
        if (std::string_view(h, n).find(std::string_view(v.constData(), std::size_t(v.size()))) != std::string_view::npos)
            return true;
    // A needle of k bytes at s holds the pairs at s .. s + k - 2, one of them a multiple of
    // the stride (k - 1 places at least).
    if (m_stride > 0)
        for (std::size_t at = 0; at + 1 < n; at += m_stride)
            if (hasPair(pairAt(h + at)) && longAround(h, n, at))
                return true;
    return false;
}

} // namespace corekit
