#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corekit {

// A fixed set of byte strings that many texts are searched for: the registered secrets every
// log line is checked for. The needles of one length are tried together, on sixteen places of
// the text at a time (where a needle's first and last bytes both fit), and only those places
// are compared whole.
class ByteNeedles {
public:
    ByteNeedles() = default;
    explicit ByteNeedles(const std::vector<QByteArray>& needles);

    // Whether any needle occurs in the text; an empty needle occurs in every text.
    [[nodiscard]] bool anyIn(QByteArrayView text) const;
    [[nodiscard]] bool isEmpty() const { return m_groups.empty() && !m_hasEmpty; }

private:
#if defined(__SSE2__)
    struct Lanes {
        __m128i bytes; // one byte in every lane
    };
#endif
    struct Group {
        std::size_t length = 0;
        std::vector<QByteArray> needles;
#if defined(__SSE2__)
        std::vector<Lanes> firsts; // each needle's first byte
        std::vector<Lanes> lasts;  // and its last
#endif
    };
    [[nodiscard]] static bool groupIn(const Group& g, const char* text, std::size_t size);

    std::vector<Group> m_groups;
    bool m_hasEmpty = false;
};

} // namespace corekit
