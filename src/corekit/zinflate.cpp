/*
 * Unpacks a whole zlib or gzip buffer in memory, one 16384-byte chunk of output at a time. Only a
 * stream that reaches its proper end gives a result; on failure the partial output is dropped.
 */
#include "corekit/zinflate.h"

#include <zlib.h>

namespace corekit {

std::optional<QByteArray> inflateBytes(const QByteArray& bytes, ZFormat format, qsizetype maxOut, QString* error)
{
    auto failed = [error](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (bytes.isEmpty())
        return failed(QStringLiteral("empty input"));
    z_stream z{};
    if (inflateInit2(&z, format == ZFormat::Gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK)
        return failed(QStringLiteral("inflateInit failed"));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    QString why;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            why = QString::fromLatin1(z.msg ? z.msg : "inflate error %1").arg(rc);
            break;
        }
        out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        // Tested after the append: with maxOut 20000, the second full chunk makes 32768 bytes and
        // is refused.
        if (out.size() > maxOut) {
            why = QStringLiteral("inflated data exceeds %1 bytes").arg(maxOut);
            // The chunk over the limit may also have ended the stream; leaving Z_STREAM_END here
            // would return the oversized data.
            rc = Z_MEM_ERROR;
            break;
        }
        // A full chunk is no sign of truncation, since zlib may still hold output for the next
        // round.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            why = QStringLiteral("truncated stream"); // the input ended before the stream did
            rc = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return failed(why.isEmpty() ? QStringLiteral("inflate failed") : why);
    return out;
}

} // namespace corekit
