#pragma once

#include <QString>

namespace candlegraph {

// Asset keys of the chart's images: "packages/candlegraph/assets/images/<name>", or the
// night variant "…/images-night/<stem>_night.<ext>" in the dark look. Read them as
// ":/assets/" + key.
class PathUtil {
public:
    [[nodiscard]] static QString getImageNightPathByFileName(const QString& fileName, bool forceDark = false,
                                                             bool forceLight = false);
    // The resource path of an asset key.
    [[nodiscard]] static QString resourcePath(const QString& assetKey);
};

} // namespace candlegraph
