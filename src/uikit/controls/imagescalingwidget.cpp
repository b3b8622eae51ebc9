/*
 * Shows a network image as a rounded thumbnail and, on a left click, as a zoomable viewer covering
 * the whole window. The viewer fits the picture to its viewport and then paints it through one
 * transform holding both zoom and pan. Wheel and bar both zoom through applyScale, which keeps the
 * scale and the bar in step, while dragging changes the transform alone. Bytes for both widgets
 * arrive asynchronously from the shared loader, so each must paint sensibly without an image.
 */
#include "uikit/controls/imagescalingwidget.h"

#include "uikit/controls/controlrules.h"
#include "uikit/imagecacheutil.h"
#include "uikit/controls/imageloader.h"
#include "uikit/controls/kitbutton.h"
#include "uikit/skinmgr.h"
#include "uikit/controls/zoomcontrolbar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace app {

ImageViewer::ImageViewer(QString thumbnailUrl, QWidget* window)
    : QWidget(window), m_thumbUrl(std::move(thumbnailUrl)), m_fullUrl(zoomrules::fullSizeUrl(m_thumbUrl)),
      m_scale(zoomrules::kInitialScale)
{
    // Closing deletes the viewer, so holders of the pointer returned by open() need a guarded one
    // such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_close = new KitIconButton(QStringLiteral("assets/svg/image_close.svg"),
                                QStringLiteral("assets/dark/dark_image_close.svg"), QSize(36, 36), this);
    m_close->setFixedSize(36, 36);
    m_close->setHoverFill(false);
    connect(m_close, &KitIconButton::tapped, this, &QWidget::close);

    m_bar = new ZoomControlBar(m_scale, m_fullUrl, this);
    connect(m_bar, &ZoomControlBar::scaleChangeRequested, this, &ImageViewer::applyScale);
    // The save utility strips "/mini" itself, so it gets the thumbnail's address.
    connect(m_bar, &ZoomControlBar::saveRequested, this, [this] { ImageSaveUtil::saveFromUrl(m_thumbUrl, this); });

    // Passing this as context ties the callback to the viewer's life. After an error or
    // undecodable bytes the image stays null and only the backdrop is painted.
    ImageBytesLoader::current().load(m_fullUrl, this, [this](const QByteArray& bytes, const QString& error) {
        if (error.isEmpty())
            m_image.loadFromData(bytes);
        update();
    });
    if (window) {
        // A child widget does not follow its parent's size by itself; the filter passes on the
        // window's resizes.
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
    SkinMgr::follow(this, [this] { update(); });
}

ImageViewer* ImageViewer::open(const QString& thumbnailUrl, QWidget* anyWidgetOfWindow)
{
    QWidget* window = anyWidgetOfWindow ? anyWidgetOfWindow->window() : nullptr;
    auto* v = new ImageViewer(thumbnailUrl, window);
    v->show();
    v->raise();
    // Without the focus, Escape would not reach keyPressEvent.
    v->setFocus();
    return v;
}

bool ImageViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ImageViewer::layoutChildren()
{
    m_close->move(width() - m_close->width(), 0);
    m_bar->move((width() - m_bar->width()) / 2, height() - 42 - m_bar->height());
}

void ImageViewer::resizeEvent(QResizeEvent*)
{
    m_viewport = size();
    // Only the first non-empty size sets the starting transform; later resizes leave the user's
    // zoom and pan alone.
    if (!m_initialApplied && !m_viewport.isEmpty()) {
        m_initialApplied = true;
        const double k = zoomrules::kInitialScale;
        // Scales about the centre: with k = 0.8 and a width of 1000 the shift is 100, so the
        // content spans 100 to 900.
        m_transform = QTransform::fromTranslate(m_viewport.width() / 2.0 * (1 - k), m_viewport.height() / 2.0 * (1 - k))
                          .scale(k, k);
    }
    layoutChildren();
}

void ImageViewer::applyScale(double s)
{
    s = zoomrules::clampApplied(s);
    if (m_viewport.isEmpty()) {
        m_scale = s;
        m_transform = QTransform::fromScale(s, s);
    } else {
        const QPointF c(m_viewport.width() / 2.0, m_viewport.height() / 2.0);
        // The content point now at the viewport's centre; it has to stay there after the zoom. For
        // a width of 1000, scale 0.8 and shift 180, it is (500 - 180) / 0.8 = 400. Going to scale
        // 1.6 gives a shift of 500 - 640 = -140, and 400 * 1.6 - 140 is 500 again.
        const QPointF p = m_transform.inverted().map(c);
        m_scale = s;
        m_transform = QTransform::fromTranslate(c.x() - p.x() * s, c.y() - p.y() * s).scale(s, s);
    }
    m_bar->setScale(m_scale);
    update();
}

void ImageViewer::wheelZoom(int verticalDelta) { applyScale(zoomrules::wheelStep(m_scale, verticalDelta)); }

void ImageViewer::wheelEvent(QWheelEvent* e)
{
    // Wheel towards the user (a positive delta in the toolkit's sense of scrolling down).
    wheelZoom(-e->angleDelta().y());
    e->accept();
}

// The fitted, centred rectangle before zoom and pan. A 2000x1000 image in a 1000x800 viewport
// becomes 1000x500 with its top at 150; smaller images are enlarged the same way.
QRectF ImageViewer::imageRect() const
{
    if (m_image.isNull())
        return {};
    QSizeF s = m_image.size();
    s.scale(QSizeF(m_viewport), Qt::KeepAspectRatio);
    return {QPointF((m_viewport.width() - s.width()) / 2, (m_viewport.height() - s.height()) / 2), s};
}

void ImageViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Filled before the transform is set, so the backdrop covers the widget at any zoom.
    p.fillRect(rect(), SkinMgr::mock());
    if (m_image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(m_transform);
    p.drawImage(imageRect(), m_image);
}

void ImageViewer::mousePressEvent(QMouseEvent* e)
{
    m_pressed = true;
    m_dragged = false;
    m_pressPos = e->position();
    // Moves are measured from this snapshot, not from the previous move, so no error builds up
    // during a drag.
    m_pressTransform = m_transform;
}

void ImageViewer::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_pressed)
        return;
    const QPointF d = e->position() - m_pressPos;
    // Small jitter still counts as a tap: an offset of (2, 1) sums to 3 and is ignored, (3, 1)
    // starts a drag. Once dragging, the threshold no longer applies.
    if (!m_dragged && d.manhattanLength() < 4)
        return;
    // Panning moves the picture only; the zoom factor on the bar is untouched.
    m_dragged = true;
    // The translation is multiplied on the right, so it acts after the zoom and the picture
    // follows the pointer pixel for pixel at any scale.
    m_transform = m_pressTransform * QTransform::fromTranslate(d.x(), d.y());
    update();
}

void ImageViewer::mouseReleaseEvent(QMouseEvent* e)
{
    // Requires a press that began on the viewer, so a stray release does not close it.
    const bool tap = m_pressed && !m_dragged && e->button() == Qt::LeftButton;
    m_pressed = false;
    if (tap)
        close();
}

void ImageViewer::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(e);
}

ImageScalingWidget::ImageScalingWidget(QString imageUrl, int width, int height, QWidget* parent)
    : QWidget(parent), m_url(std::move(imageUrl))
{
    setFixedSize(width, height);
    setCursor(Qt::PointingHandCursor);
    ImageBytesLoader::current().load(m_url, this, [this](const QByteArray& bytes, const QString& error) {
        if (error.isEmpty())
            m_image.loadFromData(bytes);
        update();
    });
}

// The guarded pointer turns null by itself once the viewer is closed and deleted.
void ImageScalingWidget::openViewer() { m_viewer = ImageViewer::open(m_url, this); }

void ImageScalingWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.setClipPath(clip);
    if (m_image.isNull()) {
        p.fillRect(rect(), SkinMgr::hoverColor());
        return;
    }
    // Cover, anchored at the top centre.
    QSizeF s = m_image.size();
    // Fills the widget and crops the excess: a 200x100 image in a 60x60 widget becomes 120x60
    // drawn from x = -30, while a tall one loses only its bottom.
    s.scale(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(QPointF((width() - s.width()) / 2, 0), s), m_image);
}

void ImageScalingWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // The widget pressed also gets the release when the pointer has left it, so sliding off before
    // letting go cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        openViewer();
}

} // namespace app
