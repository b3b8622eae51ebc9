#pragma once

#include <QByteArray>

namespace corekit_net_test {

// Bytes from their hex digits; spaces between them are skipped.
inline QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

} // namespace corekit_net_test
