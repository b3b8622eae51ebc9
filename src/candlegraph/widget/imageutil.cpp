#include "candlegraph/widget/imageutil.h"

#include "candlegraph/util/pathutil.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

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
    QByteArray bytes = loadAssetBytes(PathUtil::getImageNightPathByFileName(fileName, forceDark, forceLight));
    if (bytes.isEmpty())
        bytes = loadAssetBytes(dayKey);
    QImage image = decodeFirstFrame(bytes);
    if (image.isNull())
        image = decodeFirstFrame(loadAssetBytes(dayKey));
    if (image.isNull() && error)
        *error = QStringLiteral("no image for ") + fileName;
    return image;
}

} // namespace candlegraph
