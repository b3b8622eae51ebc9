#include <cstdio>

namespace reverto { const char* programName(); }

int main()
{
    std::printf("%s: nothing to restore yet\n", reverto::programName());
    return 0;
}
