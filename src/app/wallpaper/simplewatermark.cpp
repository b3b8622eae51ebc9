/*
 * Recognises the app's own composed wallpapers by a row of black-or-white bits along the bottom
 * edge, starting at the left corner. The expected bits come from the mark text, and the pixels are
 * read back as a string of the same form to compare.
 */
#include "app/wallpaper/simplewatermark.h"

#include "corekit/logutils.h"

#include <QFile>
#include <QImage>
#include <stdexcept>

namespace app {

QString SimpleWatermark::textToBinary()
{
    QString bits;
    // Each byte becomes eight digits, highest bit first: 'A' (65) gives 01000001. The unsigned
    // cast keeps bytes above 127 from turning negative.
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
        // A pixel counts as 1 only when all three channels exceed 200; exactly 200 reads as 0.
        const QRgb px = image.pixel(c, y);
        read += qRed(px) > 200 && qGreen(px) > 200 && qBlue(px) > 200 ? QLatin1Char('1') : QLatin1Char('0');
    }
    return read == expected;
}

bool SimpleWatermark::checkBinaryTagInLeftBottom(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path + ": " + f.errorString()).toStdString());
    const QImage image = QImage::fromData(f.readAll());
    if (image.isNull())
        throw std::runtime_error(("not a picture: " + path).toStdString());
    return imageCarriesMark(image);
}

bool SimpleWatermark::containsSimpleWatermark(const QString& path)
{
    try {
        const bool r = checkBinaryTagInLeftBottom(path);
        corekit::LogUtils::i(QStringLiteral("检测Quvio壁纸 result: ") + (r ? QStringLiteral("true") : QStringLiteral("false")));
        return r;
    } catch (const std::exception&) {
        // A file that cannot be read or decoded is reported as unmarked, so callers cannot tell
        // the two apart.
        return false;
    }
}

} // namespace app
