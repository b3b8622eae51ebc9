#include "candlegraph/widget/imageutil.h"

#include "candlegraph/util/pathutil.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMutex>

namespace candlegraph {
namespace {

QImage decodeFirstFrame(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

// Decoded assets by the files they came from: every chart cell shows the same icons, and
// decoding them again per cell was most of building a six-cell layout. QImage shares its
// pixels, so a hit costs a reference.
struct DecodedAssets {
    QMutex mutex;
    QHash<QString, QImage> images;
};

DecodedAssets& decodedAssets()
{
    static DecodedAssets assets;
    return assets;
}

} // namespace

QByteArray ImageUtil::loadAssetBytes(const QString& assetKey)
{
    QFile f(PathUtil::resourcePath(assetKey));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QImage ImageUtil::loadUiImageByFileName(const QString& fileName, bool forceDark, bool forceLight, QString* error)
{
    const QString dayKey = PathUtil::getImageNightPathByFileName(fileName, false, true);
    const QString wantedKey = PathUtil::getImageNightPathByFileName(fileName, forceDark, forceLight);
    const QString cacheKey = PathUtil::resourcePath(wantedKey) + QLatin1Char('\n') + PathUtil::resourcePath(dayKey);
    DecodedAssets& assets = decodedAssets();
    {
        QMutexLocker lock(&assets.mutex);
        const auto it = assets.images.constFind(cacheKey);
        if (it != assets.images.constEnd())
            return *it;
    }
    QByteArray bytes = loadAssetBytes(wantedKey);
    if (bytes.isEmpty())
        bytes = loadAssetBytes(dayKey);
    QImage image = decodeFirstFrame(bytes);
    if (image.isNull())
        image = decodeFirstFrame(loadAssetBytes(dayKey));
    if (image.isNull()) {
        // A missing asset is looked for again next time, and says so each time.
        if (error)
            *error = QStringLiteral("no image for ") + fileName;
        return image;
    }
    QMutexLocker lock(&assets.mutex);
    assets.images.insert(cacheKey, image);
    return image;
}

} // namespace candlegraph
