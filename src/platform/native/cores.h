#pragma once

// The Qt-free cores of the secret protection and the per-user folders. Each platform has one
// implementation; the Linux tests run the Qt adapters over in-memory ones.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace native {

using Bytes = std::vector<std::uint8_t>;

// Seals small secrets for the current user on this machine.
class SecretCore {
public:
    virtual ~SecretCore() = default;
    // Nothing when protection is unavailable.
    [[nodiscard]] virtual std::optional<Bytes> seal(const Bytes& plain) = 0;
    // Nothing for data this user did not seal, or altered data.
    [[nodiscard]] virtual std::optional<Bytes> unseal(const Bytes& sealed) = 0;
};

// The per-user folders. Each exists when returned ("" when it could not be had).
class FolderCore {
public:
    virtual ~FolderCore() = default;
    [[nodiscard]] virtual std::u16string roamingAppData() const = 0;
    [[nodiscard]] virtual std::u16string temp() const = 0;
    [[nodiscard]] virtual std::u16string cache() const = 0;
};

// The app's own folder below roaming AppData, where the restore program looks too.
inline constexpr char16_t kSupportSubfolder[] = u"\\com.quvio\\Quvio";
[[nodiscard]] std::u16string supportFolderUnder(std::u16string_view roamingAppData);

} // namespace native
