#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace candlegraph {

// Loads one of the chart's image assets in the day or night look.
class ImageUtil {
public:
    // The decoded first frame. A night variant that is missing or does not decode falls back
    // to the day one; when that fails too the image is null and error says why.
    [[nodiscard]] static QImage loadUiImageByFileName(const QString& fileName, bool forceDark = false,
                                                      bool forceLight = false, QString* error = nullptr);
    // The raw bytes of an asset key, or empty.
    [[nodiscard]] static QByteArray loadAssetBytes(const QString& assetKey);
};

} // namespace candlegraph
