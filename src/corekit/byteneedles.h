#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corekit {

// A fixed set of byte strings that many texts are searched for: the registered secrets every
// log line is checked for. Every occurrence of a needle of n >= 3 bytes holds n - 1 byte
// pairs in a row, so the text's pairs are looked up only every (shortest n - 1) places, in a
// table of the pairs the needles hold; a pair found there is checked against the needles.
class ByteNeedles {
public:
    ByteNeedles() = default;
    explicit ByteNeedles(const std::vector<QByteArray>& needles);

    // Whether any needle occurs in the text; an empty needle occurs in every text.
    [[nodiscard]] bool anyIn(QByteArrayView text) const;
    [[nodiscard]] bool isEmpty() const { return m_long.empty() && m_short.empty() && !m_hasEmpty; }

private:
    [[nodiscard]] bool hasPair(unsigned pair) const { return (m_pairs[pair >> 6] >> (pair & 63)) & 1; }
    // Whether a long needle occurs where it would hold the pair at `at`.
    [[nodiscard]] bool longAround(const char* text, std::size_t size, std::size_t at) const;

    std::vector<QByteArray> m_long;   // 3 bytes or more
    std::vector<QByteArray> m_short;  // 1 or 2 bytes, looked for one by one
    std::vector<std::uint64_t> m_pairs; // 65536 bits: the pairs the long needles hold
    std::size_t m_stride = 0;           // the shortest long needle's length - 1
    bool m_hasEmpty = false;
};

} // namespace corekit
