/*
 * Derives the app's support folder path from the roaming AppData path as pure text, without
 * touching the disk.
 */
#include "platform/native/cores.h"

namespace native {

std::u16string supportFolderUnder(std::u16string_view roamingAppData)
{
    if (roamingAppData.empty())
        return {};
    std::u16string base(roamingAppData);
    // kSupportSubfolder brings its own leading backslash.
    while (!base.empty() && (base.back() == u'\\' || base.back() == u'/'))
        base.pop_back();
    return base + kSupportSubfolder;
}

} // namespace native
