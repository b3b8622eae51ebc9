#include "platform/wallpapermark.h"

#include "corekit/logutils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QImage>
#include <algorithm>
#include <stdexcept>

namespace platform {

QString SimpleWatermark::textToBinary()
{
    QString bits;
    for (const char* c = kMarkText; *c; ++c)
        bits += QStringLiteral("%1").arg(static_cast<unsigned char>(*c), 8, 2, QLatin1Char('0'));
    return bits;
}

bool SimpleWatermark::imageCarriesMark(const QImage& image)
{
    if (image.isNull())
        return false;
    const QString expected = textToBinary();
    const int y = image.height() - 1;
    QString read;
    for (int c = 0; c < kBits && c < image.width(); ++c) {
        const QRgb px = image.pixel(c, y);
        read += qRed(px) > 200 && qGreen(px) > 200 && qBlue(px) > 200 ? QLatin1Char('1') : QLatin1Char('0');
    }
    return read == expected;
}

namespace {

constexpr qint64 kSettledMs = 100;

// A file's answer, kept while the file is unchanged: the listener and the search for the
// user's picture ask about the same few files again and again.
struct KnownMark {
    qint64 size = -1;
    qint64 modifiedMs = 0;
    qint64 changedMs = 0;
    bool marked = false;
};
QMutex& markMutex()
{
    static QMutex m;
    return m;
}
QHash<QString, KnownMark>& knownMarks()
{
    static QHash<QString, KnownMark> h;
    return h;
}

// Only the mark's strip of the bottom row is handed back; a 4K picture is never held whole.
QImage markStrip(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        reader.setClipRect(QRect(0, size.height() - 1, std::min(size.width(), SimpleWatermark::kBits), 1));
        QImage strip = reader.read();
        if (!strip.isNull())
            return strip;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path + ": " + f.errorString()).toStdString());
    const QImage image = QImage::fromData(f.readAll());
    if (image.isNull())
        throw std::runtime_error(("not a picture: " + path).toStdString());
    return image.copy(0, image.height() - 1, std::min(image.width(), SimpleWatermark::kBits), 1);
}

} // namespace

bool SimpleWatermark::checkBinaryTagInLeftBottom(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw std::runtime_error(("cannot read " + path).toStdString());
    const QString key = info.absoluteFilePath();
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    const qint64 changed = info.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch();
    {
        QMutexLocker lock(&markMutex());
        const auto it = knownMarks().constFind(key);
        if (it != knownMarks().constEnd() && it->size == size && it->modifiedMs == modified && it->changedMs == changed)
            return it->marked;
    }
    const bool marked = imageCarriesMark(markStrip(path));
    // File times are coarse: only a file that had settled before it was read is known by
    // them, so a rewrite after the read always shows as a change.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - modified < kSettledMs || now - changed < kSettledMs)
        return marked;
    QMutexLocker lock(&markMutex());
    if (knownMarks().size() > 64)
        knownMarks().clear();
    knownMarks().insert(key, KnownMark{size, modified, changed, marked});
    return marked;
}

bool SimpleWatermark::containsSimpleWatermark(const QString& path)
{
    try {
        const bool r = checkBinaryTagInLeftBottom(path);
        corekit::LogUtils::i(QStringLiteral("检测Quvio壁纸 result: ") + (r ? QStringLiteral("true") : QStringLiteral("false")));
        return r;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace platform
