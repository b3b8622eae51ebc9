#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corekit {

enum class ZFormat { Zlib, Gzip };

// The one inflate loop of the app. The result, or none with the reason in *error; output past
// maxOut bytes is refused, so a small hostile stream cannot fill the memory.
[[nodiscard]] std::optional<QByteArray> inflateBytes(const QByteArray& bytes, ZFormat format, qsizetype maxOut,
                                                     QString* error = nullptr);

} // namespace corekit
