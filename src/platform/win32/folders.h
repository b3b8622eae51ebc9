#pragma once

#include "platform/native/cores.h"

namespace win32 {

// The shell's per-user folders: roaming AppData + "\com.quvio\Quvio" for settings and logs,
// the system temporary folder, and the local AppData's "com.quvio\Quvio\cache".
class ShellFolderCore final : public native::FolderCore {
public:
    [[nodiscard]] std::u16string roamingAppData() const override;
    [[nodiscard]] std::u16string temp() const override;
    [[nodiscard]] std::u16string cache() const override;
};

// CSIDL_APPDATA as the shell reports it, "" when the look-up fails.
[[nodiscard]] std::u16string roamingAppDataRoot();
// The folder and its parents; true when it exists afterwards.
bool makeFolders(const std::u16string& path);

} // namespace win32
