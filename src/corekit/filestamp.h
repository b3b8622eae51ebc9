#pragma once

#include <QString>

namespace corekit {

// What a file is now, to tell a change from none without a watch: another writer either
// replaces it (a new inode) or writes it (a new size or time). A missing file compares equal
// to another missing one.
struct FileStamp {
    bool present = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

[[nodiscard]] FileStamp fileStampOf(const QString& path);

} // namespace corekit
