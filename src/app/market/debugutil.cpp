/*
 * Reads a switch from the preference store at each query; without a store instance the answer is
 * false.
 */
#include "app/market/debugutil.h"

#include "corekit/sputil.h"

namespace app {

DebugUtil& DebugUtil::debugUtil()
{
    static DebugUtil s;
    return s;
}

bool DebugUtil::read(const char* key)
{
    const corekit::SpUtil* sp = corekit::SpUtil::getInstance();
    return sp && sp->get<bool>(QString::fromLatin1(key), false);
}

} // namespace app
