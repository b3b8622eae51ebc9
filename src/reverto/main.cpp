#include "corekit/console.h"

namespace reverto { const char* programName(); }

int main()
{
    corekit::Console::out(QString::fromUtf8(reverto::programName()) + QStringLiteral(": nothing to restore yet"));
    return 0;
}
