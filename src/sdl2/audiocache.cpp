/*
 * Maps an audio address to a file in the cache folder and downloads it when that file is not there
 * yet. The name depends on the address alone, so the presence of the file is the whole cache index
 * and nothing is kept in memory between runs. Failed downloads leave no file, which lets a later
 * fetch try again.
 */
#include "sdl2/audiocache.h"

#include "corekit/apppaths.h"
#include "corekit/netconsole.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace sdl2 {
namespace {
constexpr int kMaxExtension = 8;
}

AudioCache::AudioCache(QObject* parent) : QObject(parent) {}

QString AudioCache::cacheDir()
{
    const QString dir = corekit::AppPaths::cacheDir() + QStringLiteral("/sdl2_audio_cache");
    QDir().mkpath(dir);
    return dir;
}

bool AudioCache::isRemote(const QString& address)
{
    // A Windows path such as "C:/a.mp3" parses with the scheme "c" and so is not remote.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString AudioCache::fileNameFor(const QString& address)
{
    const QByteArray hash = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString last = QUrl(address).path().section(QLatin1Char('/'), -1);
    QString ext;
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        for (const QChar c : last.mid(dot + 1)) {
            if (c.isLetterOrNumber() && c.unicode() < 128)
                ext += c.toLower();
        }
    }
    // Nine or more characters are replaced by "bin" rather than cut short.
    if (ext.isEmpty() || ext.size() > kMaxExtension)
        ext = QStringLiteral("bin");
    return QString::fromLatin1(hash) + QLatin1Char('.') + ext;
}

void AudioCache::fetch(const QString& address, Done done)
{
    const QString target = cacheDir() + QLatin1Char('/') + fileNameFor(address);
    if (QFileInfo(target).isFile()) {
        // Deferred so that a cache hit, like a download, calls done only after fetch() has
        // returned. With this as context, the call is dropped if the cache is destroyed first.
        QTimer::singleShot(0, this, [done, target] { done(target, {}); });
        return;
    }
    QNetworkAccessManager* net = m_net.get();
    if (!net) { // the application has ended
        corekit::NetConsole::write(QStringLiteral("audio download dropped, the application has ended: ") + address);
        return;
    }
    // Counts requests started, including those that fail later; cache hits do not count.
    ++m_downloads;
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = net->get(request);
    connect(reply, &QNetworkReply::finished, this, [reply, target, done] {
        // The reply is still emitting its signal here, so it must not be deleted directly.
        reply->deleteLater();
        // A reply without a status gives 0, which the range check below rejects.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError) {
            done({}, reply->errorString());
            return;
        }
        // An error page is not audio: keep nothing for it.
        if (status < 200 || status > 299) {
            done({}, QStringLiteral("HTTP %1").arg(status));
            return;
        }
        // Written whole or not at all, since an existing file is reused as it is.
        QSaveFile out(target);
        // Any early return before commit() makes QSaveFile discard its temporary file, so target
        // appears only with the full content.
        const QByteArray bytes = reply->readAll();
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            done({}, QStringLiteral("cannot write %1").arg(target));
            return;
        }
        done(target, {});
    });
}

} // namespace sdl2
