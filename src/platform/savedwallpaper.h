#pragma once

#include <QString>
#include <functional>

// The app keeps a copy of the user's picture while its calendar is on the desktop. Beside the
// copy it records the file it copied ("" for the black picture made when there was none), so
// whoever puts the picture back (the app, the restore program) shows the user's own file and
// not our copy of it, and the desktop's default instead of black.
namespace platform {

inline constexpr auto kSavedSourceRecordName = "TranscodedWallpaper.source";

// The record beside savedCopy.
[[nodiscard]] QString savedSourceRecordPath(const QString& savedCopy);

struct SavedWallpaperChoice {
    enum class Kind { SavedCopy, UserFile, SystemDefault };
    Kind kind = Kind::SavedCopy;
    QString path; // empty for SystemDefault
};

// What putting savedCopy back shows: the recorded file while it is still the picture that
// was saved (the same size, unless the copy was transcoded, and not one of our compositions
// by isComposition); the desktop's default for the black picture; else the copy itself, also
// when there is no record (saved before sources were recorded).
[[nodiscard]] SavedWallpaperChoice pictureForSavedCopy(const QString& savedCopy, bool transcoded,
                                                       const std::function<bool(const QString&)>& isComposition);

} // namespace platform
