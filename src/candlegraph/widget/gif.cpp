#include "candlegraph/widget/gif.h"

#include "candlegraph/widget/imageutil.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace candlegraph {

QString toString(Autostart v)
{
    switch (v) {
    case Autostart::no: return QStringLiteral("Autostart.no");
    case Autostart::once: return QStringLiteral("Autostart.once");
    case Autostart::loop: return QStringLiteral("Autostart.loop");
    }
    return {};
}

GifController::GifController(QObject* parent) : QVariantAnimation(parent)
{
    setStartValue(0.0);
    setEndValue(1.0);
}

void GifController::forward()
{
    stop();
    setLoopCount(1);
    start();
}

void GifController::repeat()
{
    stop();
    setLoopCount(-1);
    start();
}

void GifController::reset()
{
    stop();
    setCurrentTime(0);
}

Gif::Gif(Autostart autostart, GifController* controller, QString tag, GifImage image, QWidget* parent)
    : QWidget(parent), m_autostart(autostart), m_tag(std::move(tag)), m_image(std::move(image))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setController(controller);
    scheduleLoad(true);
}

Gif::~Gif()
{
    // The controller belongs to its owner: only the listening ends here.
    disconnect(m_listener);
}

void Gif::setController(GifController* controller)
{
    if (controller == m_controller)
        return;
    disconnect(m_listener);
    m_controller = controller;
    if (controller)
        m_listener = connect(controller, &QVariantAnimation::valueChanged, this, [this] { onTick(); });
}

void Gif::setImage(const GifImage& image, const QString& tag)
{
    if (image == m_image && tag == m_tag)
        return;
    m_image = image;
    m_tag = tag;
    scheduleLoad(true);
}

void Gif::setAutostart(Autostart a)
{
    if (a == m_autostart)
        return;
    m_autostart = a;
    autostart();
}

void Gif::scheduleLoad(bool autostartAfter)
{
    m_loadDebouncer.call([this, autostartAfter] {
        if (loadFrames() && autostartAfter)
            autostart();
    });
}

int Gif::frameFor(int frameCount, double value)
{
    if (frameCount <= 0)
        return 0;
    return std::clamp(int(std::floor((frameCount - 1) * value)), 0, frameCount - 1);
}

GifInfo Gif::fetchFrames(const GifImage& image)
{
    GifInfo info;
    QByteArray bytes = image.assetKey.isEmpty() ? image.bytes : ImageUtil::loadAssetBytes(image.assetKey);
    info.assetName = image.assetKey;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    while (true) {
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        info.frames.push_back(frame);
        info.duration += std::max(0, reader.nextImageDelay());
        if (!reader.canRead())
            break;
    }
    return info;
}

bool Gif::loadFrames()
{
    const GifInfo info = fetchFrames(m_image);
    // The image changed while this one decoded.
    if (!m_image.assetKey.isEmpty() && m_image.assetKey != info.assetName)
        return false;
    m_frames = info.frames;
    ++m_loads;
    if (m_controller)
        m_controller->setDuration(std::max(1, info.duration));
    if (m_onFetchCompleted)
        m_onFetchCompleted();
    update();
    return true;
}

void Gif::autostart()
{
    if (!m_controller || m_autostart == Autostart::no)
        return;
    m_controller->reset();
    if (m_autostart == Autostart::loop)
        m_controller->repeat();
    else
        m_controller->forward();
}

void Gif::onTick()
{
    if (m_frames.empty() || !m_controller)
        return;
    const int next = frameFor(int(m_frames.size()), m_controller->value());
    if (next != m_frameIndex) {
        m_frameIndex = next;
        update();
    }
}

void Gif::paintEvent(QPaintEvent*)
{
    if (m_frameIndex < 0 || m_frameIndex >= int(m_frames.size()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_rotation != 0) {
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_rotation);
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    p.drawImage(rect(), m_frames[size_t(m_frameIndex)]);
}

} // namespace candlegraph
