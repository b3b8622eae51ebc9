#pragma once

#include <QByteArray>
#include <QString>

namespace corekit {

// Writes the bytes to "<path>.tmp" (mode 0600), flushes it to disk and renames it over the
// path, so a reader sees the old file or the new one whole. False with the reason on failure;
// the old file is then untouched.
bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace corekit
