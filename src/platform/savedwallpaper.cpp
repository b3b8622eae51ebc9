/*
 * Decides which picture stands in for a saved copy by reading the one-line record kept in the same
 * folder. The copy itself is the fallback whenever the recorded source cannot be confirmed.
 */
#include "platform/savedwallpaper.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

QString savedSourceRecordPath(const QString& savedCopy)
{
    return QFileInfo(savedCopy).absolutePath() + QLatin1Char('/') + QLatin1String(kSavedSourceRecordName);
}

SavedWallpaperChoice pictureForSavedCopy(const QString& savedCopy, bool transcoded,
                                         const std::function<bool(const QString&)>& isComposition)
{
    const QFileInfo copy(savedCopy);
    const SavedWallpaperChoice keep{SavedWallpaperChoice::Kind::SavedCopy, savedCopy};
    QFile record(savedSourceRecordPath(savedCopy));
    if (!record.open(QIODevice::ReadOnly))
        return keep;
    // Trimming drops a trailing newline, which would otherwise become part of the path.
    const QString source = QString::fromUtf8(record.readAll()).trimmed();
    if (source.isEmpty())
        return {SavedWallpaperChoice::Kind::SystemDefault, {}};
    // For an untranscoded copy of 5000 bytes, a source now 6000 bytes long has been replaced, so
    // the copy is kept.
    const QFileInfo original(source);
    // A transcoded copy differs in size from its source by nature.
    if (!original.isFile() || (!transcoded && original.size() != copy.size()) || (isComposition && isComposition(source)))
        return keep;
    return {SavedWallpaperChoice::Kind::UserFile, original.absoluteFilePath()};
}

} // namespace platform
