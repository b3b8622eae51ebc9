/*
 * Decodes an image into its frames and paints the one that an external animation's value selects.
 * A load fills the frame list, gives the controller the total frame time and, where asked, starts
 * a run; from then on each value change is mapped to a frame index, and the widget repaints only
 * when that index moves. Painting goes through a cache of frames already scaled to the box. The
 * controller is the clock: it runs its value from 0 to 1 and can jump back to repeat part of that
 * span.
 */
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
    // A normal tick can be tested against `until`, but at a loop change the value has already
    // dropped back to the start, so that case is passed as a flag.
    connect(this, &QVariantAnimation::valueChanged, this, [this] { checkReplay(false); });
    // A repeating run whose ticks stepped over `until` wraps into its next loop instead.
    connect(this, &QAbstractAnimation::currentLoopChanged, this, [this] { checkReplay(true); });
}

void GifController::forward()
{
    // start() does nothing on an animation that is already running, so the stop is what makes a
    // second call begin again from 0.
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

void GifController::forwardFrom(double from)
{
    stop();
    setLoopCount(1);
    // Starting rewinds to 0; the run then goes on from `from`.
    start();
    // With a duration of 2000 ms, `from` 0.25 moves the run to 500 ms; values outside 0 to 1 are
    // clamped to the nearer end.
    setCurrentTime(int(std::lround(std::clamp(from, 0.0, 1.0) * duration())));
}

void GifController::setReplay(double from, double until)
{
    // A span that ends where it starts would replay itself for ever.
    if (!(from < until))
        return;
    m_replay = Replay{from, until};
}

// Jumps back to `from` once the value has reached `until`. With a span of 0.25 to 0.75, a tick at
// 0.76 restarts at 0.25. The jump goes through forwardFrom, so a repeating run becomes a single
// run that this check keeps sending back.
void GifController::checkReplay(bool wrapped)
{
    if (!m_replay || m_replaying)
        return;
    if (!wrapped && value() < m_replay->until)
        return;
    // Only an endless run may count a wrap as having passed `until`.
    if (wrapped && loopCount() >= 0)
        return;
    // The start and the seek in forwardFrom emit valueChanged synchronously, which comes back into
    // this method; the flag stops that nested call from jumping again.
    m_replaying = true;
    forwardFrom(m_replay->from);
    m_replaying = false;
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
    // The controller belongs to its owner: the listening ends here, and so does a run this
    // element started, as nothing shows it any more.
    disconnect(m_listener);
    // A controller destroyed before this element reads as null through the QPointer.
    if (m_controller && m_driving)
        m_controller->stop();
}

void Gif::setController(GifController* controller)
{
    if (controller == m_controller)
        return;
    disconnect(m_listener);
    // Both flags describe a run on the old controller. Left set, they would let this element
    // pause, resume or stop a run on the new one that it never started.
    m_driving = false;
    m_pausedOnHide = false;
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

void Gif::setFit(GifFit fit)
{
    m_fit = fit;
    // The cached frames were scaled for the old fit.
    m_scaled.clear();
    update();
}

void Gif::setBackground(std::function<QColor()> colour)
{
    m_background = std::move(colour);
    updateOpaque();
    update();
}

void Gif::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    updateOpaque();
    update();
}

void Gif::updateOpaque()
{
    // The attribute tells Qt that every pixel gets painted, so nothing beneath is redrawn. That
    // holds only with a fully opaque background colour and full opacity.
    const bool opaque = m_background && m_opacity >= 1.0 && m_background().alpha() == 255;
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void Gif::scheduleLoad(bool autostartAfter)
{
    m_loadDebouncer.call([this, autostartAfter] {
        // autostart() needs both the frames and the duration, so it waits for a load that was
        // accepted.
        if (loadFrames() && autostartAfter)
            autostart();
    });
}

int Gif::frameFor(int frameCount, double value)
{
    if (frameCount <= 0)
        return 0;
    // Five frames at 0.5 give floor(4 x 0.5) = 2, and at 0.99 still 3; the last frame, 4, appears
    // only at 1.0. The clamp covers values outside 0 to 1.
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
        // Empty, damaged or fully read input ends the loop here, keeping the frames decoded so
        // far, possibly none.
        if (frame.isNull())
            break;
        info.frames.push_back(frame);
        // A negative delay counts as zero, so it cannot shorten the total.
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
    m_scaled.clear();
    ++m_loads;
    // Images without frame times add up to 0; the controller then gets 1 ms.
    if (m_controller)
        m_controller->setDuration(std::max(1, info.duration));
    if (m_onFetchCompleted)
        m_onFetchCompleted();
    update();
    return true;
}

void Gif::autostart()
{
    // Nothing to play, or nobody to see it: an element inside a hidden one starts when shown.
    if (!m_controller || m_autostart == Autostart::no || m_frames.empty())
        return;
    // An element without a parent starts even while hidden.
    if (parentWidget() && !isVisible()) {
        m_startOnShow = true;
        return;
    }
    m_startOnShow = false;
    m_pausedOnHide = false;
    m_driving = true;
    m_controller->reset();
    if (m_autostart == Autostart::loop)
        m_controller->repeat();
    else
        m_controller->forward();
}

// A waiting start wins over a paused run, since autostart() begins afresh and clears both flags. A
// paused run resumes only if it is still paused, so one that its owner stopped meanwhile stays
// stopped.
void Gif::showEvent(QShowEvent*)
{
    if (m_startOnShow) {
        autostart();
    } else if (m_pausedOnHide) {
        m_pausedOnHide = false;
        if (m_controller && m_controller->state() == QAbstractAnimation::Paused)
            m_controller->resume();
    }
}

void Gif::hideEvent(QHideEvent*)
{
    if (m_controller && m_driving && m_controller->state() == QAbstractAnimation::Running) {
        m_controller->pause();
        m_pausedOnHide = true;
    }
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

// A 50x50 frame in a 200x100 box has scales 4 and 2: contain takes 2 and draws 100x100 at (50, 0),
// cover takes 4 and draws 200x200 at (0, -50). Fill, or an empty size on either side, returns the
// whole box, which also avoids dividing by zero.
QRectF Gif::frameRect(QSizeF box, QSizeF frame, GifFit fit)
{
    if (fit == GifFit::fill || frame.isEmpty() || box.isEmpty())
        return QRectF(QPointF(0, 0), box);
    const double sx = box.width() / frame.width();
    const double sy = box.height() / frame.height();
    const double k = fit == GifFit::cover ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF drawn = frame * k;
    return QRectF(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn);
}

void Gif::paintEvent(QPaintEvent*)
{
    const bool hasFrame = m_frameIndex >= 0 && m_frameIndex < int(m_frames.size());
    if ((!hasFrame && !m_background) || m_opacity <= 0)
        return;
    QPainter p(this);
    p.setOpacity(m_opacity);
    const QRectF box(rect());
    const QImage* frame = hasFrame ? &m_frames[size_t(m_frameIndex)] : nullptr;
    const QRectF target = frame ? frameRect(box.size(), QSizeF(frame->size()), m_fit) : QRectF();
    // An opaque frame over the whole box hides the box: no need to paint it first.
    const bool covered = frame && !frame->hasAlphaChannel() && m_rotation == 0 && target.contains(box);
    if (m_background && !covered)
        p.fillRect(box, m_background());
    if (!frame)
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Set before the rotation, so the clip stays aligned with the box while the picture turns
    // inside it.
    if (!box.contains(target))
        p.setClipRect(box);
    if (m_rotation != 0) {
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_rotation);
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    p.drawImage(target.topLeft(), scaledFrame(size_t(m_frameIndex), target.size()));
}

const QImage& Gif::scaledFrame(size_t index, QSizeF drawn)
{
    // Each frame is scaled once for the box it is drawn in, not at every paint: a lock
    // picture filling the pane would otherwise be resampled on every frame it shows.
    const double dpr = devicePixelRatioF();
    // At a device pixel ratio of 1.5, a frame drawn at 100x80 is cached at 150x120 pixels.
    const QSize pixels = (drawn * dpr).toSize();
    if (pixels != m_scaledPixels || m_scaled.size() != m_frames.size()) {
        m_scaledPixels = pixels;
        m_scaled.assign(m_frames.size(), QImage());
    }
    QImage& scaled = m_scaled[index];
    if (scaled.isNull()) {
        const QImage& frame = m_frames[index];
        scaled = frame.size() == pixels ? frame
                                        : frame.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // QImage shares its pixels until written to, so setting the ratio here leaves the original
        // in m_frames as it was.
        scaled.setDevicePixelRatio(dpr);
    }
    return scaled;
}

} // namespace candlegraph
