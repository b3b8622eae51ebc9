#pragma once

// Arguments that a launcher must hand over exactly, never through a shell: blanks, quotes,
// backslashes before a quote or at the end, an empty one, percent and shell signs, Chinese.

#include <string>
#include <vector>

namespace cases {

inline std::vector<std::u16string> verbatimArguments()
{
    return {u"a b", u"\"quoted\"", u"back\\slash\\", u"tail\\\"", u"", u"%1", u"&|<>^", u"中文",
            u"$(echo injected); `id`"};
}

} // namespace cases
