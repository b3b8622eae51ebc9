#include "platform/win32/secrets.h"

#include <windows.h>
#include <wincrypt.h>

namespace win32 {
namespace {

// Copies the system's buffer out, then clears and frees it: the plain text must not linger.
native::Bytes takeBlob(DATA_BLOB& blob)
{
    native::Bytes out(blob.pbData, blob.pbData + blob.cbData);
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    blob.pbData = nullptr;
    return out;
}

DATA_BLOB inputBlob(const native::Bytes& bytes)
{
    // An empty input still needs a valid pointer.
    static BYTE empty = 0;
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = bytes.empty() ? &empty : const_cast<BYTE*>(bytes.data());
    return blob;
}

} // namespace

std::optional<native::Bytes> DpapiSecretCore::seal(const native::Bytes& plain)
{
    DATA_BLOB in = inputBlob(plain);
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return takeBlob(out);
}

std::optional<native::Bytes> DpapiSecretCore::unseal(const native::Bytes& sealed)
{
    if (sealed.empty())
        return std::nullopt;
    DATA_BLOB in = inputBlob(sealed);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return takeBlob(out);
}

} // namespace win32
