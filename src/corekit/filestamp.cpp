/*
 * Reads a file's identity, size and time with stat() on Unix, elsewhere with QFileInfo, where
 * device and inode stay 0.
 */
#include "corekit/filestamp.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace corekit {

FileStamp fileStampOf(const QString& path)
{
#ifdef Q_OS_UNIX
    // Whatever makes stat() fail, the file counts as absent.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
#else
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, 0, 0, info.size(), info.lastModified().toMSecsSinceEpoch() * 1'000'000};
#endif
}

} // namespace corekit
