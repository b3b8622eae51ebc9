/*
 * Builds the asset key of a chart image, for the light or the dark look, and turns a key into a Qt
 * resource path.
 */
#include "candlegraph/util/pathutil.h"

#include "candlegraph/core/klineglobal.h"

namespace candlegraph {

QString PathUtil::getImageNightPathByFileName(const QString& fileName, bool forceDark, bool forceLight)
{
    QString path;
    // forceLight wins over both the dark mode and forceDark.
    if (!forceLight && (KLineGlobal::isDarkMode() || forceDark)) {
        // A name without an extension gets the suffix at its end.
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        // Only the last dot counts: "a.b.png" becomes "a.b_night.png".
        const QString night = dot < 0 ? fileName + QStringLiteral("_night")
                                      : fileName.left(dot) + QStringLiteral("_night") + fileName.mid(dot);
        path = QStringLiteral("assets/images-night/") + night;
    } else {
        path = QStringLiteral("assets/images/") + fileName;
    }
    return QStringLiteral("packages/candlegraph/") + path;
}

QString PathUtil::resourcePath(const QString& assetKey) { return QStringLiteral(":/assets/") + assetKey; }

} // namespace candlegraph
