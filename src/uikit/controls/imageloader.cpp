/*
 * Supplies image bytes for the viewer and thumbnails, and puts an image on the clipboard. The
 * default loader first asks the image cache for a local file and reads it; when there is none, or
 * it cannot be opened, it issues its own HTTP GET. One process-wide slot holds the loader in use,
 * filled on first request unless another was installed before.
 */
#include "uikit/controls/imageloader.h"

#include "uikit/imagecacheutil.h"

#include "corekit/net/appnetwork.h"
#include "corekit/netconsole.h"

#include <QFile>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace app {
namespace {

class HttpImageLoader : public ImageBytesLoader {
public:
    void load(const QString& url, QObject* context, Done done) override
    {
        QPointer<QObject> ctx(context);
        ImageCacheUtil::downloadImage(url, context, [this, url, ctx, done = std::move(done)](const QString& file) mutable {
            if (!file.isEmpty()) {
                QFile f(file);
                if (f.open(QIODevice::ReadOnly)) {
                    done(f.readAll(), {});
                    return;
                }
            }
            // The cache may answer after the context has gone, and the GET needs a living receiver
            // for its connection.
            if (ctx)
                get(url, ctx, std::move(done));
        });
    }

private:
    void get(const QString& url, QObject* context, Done done)
    {
        QNetworkAccessManager* nam = m_nam.get();
        if (!nam) { // the application has ended
            corekit::NetConsole::write(QStringLiteral("image download dropped, the application has ended: ") + url);
            return;
        }
        QNetworkReply* reply = nam->get(QNetworkRequest(QUrl(url)));
        QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // An HTTP error also sets error(), so only a reply with no status at all is reported
            // here: a 404 skips this branch and is reported by its code below.
            if (reply->error() != QNetworkReply::NoError && status == 0) {
                done({}, QStringLiteral("下载图片失败: ") + reply->errorString());
                return;
            }
            if (status != 200) {
                done({}, QStringLiteral("下载图片失败: ") + QStringLiteral("下载图片失败，状态码: ")
                             + QString::number(status));
                return;
            }
            done(reply->readAll(), {});
        });
        // A reply whose context died is dropped with the manager's next cleanup.
        QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
    }

    corekit::AppNetworkManager m_nam; // the loader is process-wide: this ends with the application
};

std::unique_ptr<ImageBytesLoader>& slot()
{
    static std::unique_ptr<ImageBytesLoader> s;
    return s;
}

} // namespace

ImageBytesLoader& ImageBytesLoader::current()
{
    // Made lazily, so emptying the slot through install(nullptr) brings the default back on the
    // next call.
    if (!slot())
        slot() = std::make_unique<HttpImageLoader>();
    return *slot();
}

// The previous loader is destroyed here, so a reference from current() must not be kept across
// this call.
void ImageBytesLoader::install(std::unique_ptr<ImageBytesLoader> loader) { slot() = std::move(loader); }

QString copyImageBytesToClipboard(const QByteArray& bytes)
{
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        return QStringLiteral("无法解码图片数据");
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return QStringLiteral("剪贴板不可用");
    clipboard->setImage(image);
    // setImage() returns nothing, so reading the clipboard back is the only way to notice a
    // refusal.
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage())
        return QStringLiteral("剪贴板未接受图片");
    return {};
}

} // namespace app
