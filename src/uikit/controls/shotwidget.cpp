/*
 * Collects small interface helpers: capturing a widget as an image, turning scroll keys into
 * callbacks, measuring a widget, playing a sound and opening an address. ShotWidget registers
 * itself with a ShotController, which later renders the widget's child on request. The sound and
 * address helpers each call a function held in a static slot, which install() replaces for the
 * whole program.
 */
#include "uikit/controls/shotwidget.h"

#include "corekit/console.h"
#include "corekit/toastsink.h"

#include <QApplication>
#include <QBuffer>
#include <QDebug>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

ShotWidget::ShotWidget(QWidget* child, ShotController& controller, QWidget* parent)
    : QWidget(parent), m_child(child), m_scroll(new QScrollArea(this))
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    // It scrolls vertically by wheel and keys, without bars: a bar would take width from a
    // child laid out to the full width and bring the second, horizontal, bar with it.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child is fitted to the viewport's width, while its own minimum height can still make it
    // taller and scrollable.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(child);
    // Only what the child paints is captured and shown; what lies behind shows through.
    child->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_scroll);
    // A controller serves one widget, and the last one constructed with it wins. The QPointer
    // turns null when that widget is destroyed, and a capture then returns an error.
    controller.m_widget = this;
}

// Grows the child to its full height for the rendering and then puts the old size back. A child
// shown at 300 by 200 with a natural height of 900 gives an image of 300 by 900.
ShotController::Result ShotController::makeImageUint8List() const
{
    if (!m_widget || !m_widget->child())
        return {{}, QStringLiteral("no ShotWidget is mounted for this controller")};
    QWidget* child = m_widget->child();
    // Applies pending layout changes first, since the size hints read next would otherwise be out
    // of date.
    if (QLayout* l = child->layout())
        l->activate();
    // The whole child at its natural height, not only the part in view.
    const QSize full(std::max(child->width(), child->sizeHint().width()),
                     std::max(child->height(), child->heightForWidth(child->width()) > 0
                                                   ? child->heightForWidth(child->width())
                                                   : child->sizeHint().height()));
    // heightForWidth() is negative for a child whose height does not depend on its width; the size
    // hint's height was used in that case.
    QImage image(full, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    // A new QImage holds undefined pixels, and areas the child leaves unpainted must come out
    // transparent.
    image.fill(Qt::transparent);
    const QSize old = child->size();
    if (old.height() < full.height())
        child->resize(full);
    child->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    // The child is still on screen, so its visible size must not keep the change made for the
    // capture.
    if (child->size() != old)
        child->resize(old);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    if (!image.save(&buf, "PNG"))
        return {{}, QStringLiteral("PNG encoding failed")};
    return {png, {}};
}

ScrollShortcutsWidget::ScrollShortcutsWidget(QWidget* child, std::function<void()> onScrollUp,
                                             std::function<void()> onScrollDown, QWidget* parent)
    : QWidget(parent), m_up(std::move(onScrollUp)), m_down(std::move(onScrollDown))
{
    setFocusPolicy(Qt::StrongFocus);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    if (child) {
        lay->addWidget(child);
        // Keys go to the focused child first, so they are caught there as well as in
        // keyPressEvent().
        child->installEventFilter(this);
    }
}

// Returns true for the four scroll keys even when their callback is empty, so they count as used
// either way; other keys go on to normal handling.
bool ScrollShortcutsWidget::handleKey(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_Up:
        if (m_up)
            m_up();
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_Down:
        if (m_down)
            m_down();
        return true;
    default:
        return false;
    }
}

void ScrollShortcutsWidget::keyPressEvent(QKeyEvent* e)
{
    if (handleKey(e))
        e->accept();
    else
        QWidget::keyPressEvent(e);
}

bool ScrollShortcutsWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the key from the child, which would otherwise scroll by itself on top
    // of the callback.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

QSize MeasurementView::measureWidget(QWidget* widget)
{
    if (!widget)
        return {};
    // Polishing applies the style and font, which can change the hints; a widget that was never
    // shown may not have been polished yet.
    widget->ensurePolished();
    if (QLayout* l = widget->layout())
        l->activate();
    // Takes the larger value per direction: a hint of 80 by 20 and a minimum size of 100 by 10
    // give 100 by 20.
    return widget->sizeHint().expandedTo(widget->minimumSizeHint()).expandedTo(widget->minimumSize());
}

namespace {
SoundEffectPlayer::Player& playerSlot()
{
    static SoundEffectPlayer::Player p;
    return p;
}
UrlLauncher::Launcher& launcherSlot()
{
    static UrlLauncher::Launcher l;
    return l;
}
} // namespace

void SoundEffectPlayer::install(Player player) { playerSlot() = std::move(player); }

void SoundEffectPlayer::play()
{
    try {
        // With no player installed nothing sounds; a std::exception from the player is logged and
        // does not reach the caller.
        if (playerSlot())
            playerSlot()();
    } catch (const std::exception& e) {
        corekit::Console::debug(QStringLiteral("Error playing sound: ") + QString::fromUtf8(e.what()));
    }
}

void UrlLauncher::install(Launcher launcher) { launcherSlot() = std::move(launcher); }

// The address is copied into the lambda because the caller's string may be gone when it runs. The
// launcher is looked up at that point too, so one installed in between is used. A false result is
// ignored; only an exception shows the toast.
void UrlLauncher::onLaunchUrl(const QString& url)
{
    // Not awaited by the caller: the launch runs on the next turn of the event loop.
    QTimer::singleShot(0, qApp, [url] {
        try {
            if (launcherSlot())
                (void)launcherSlot()(url);
            else
                (void)QDesktopServices::openUrl(QUrl(url));
        } catch (...) {
            corekit::ToastSink::show(corekit::ToastKind::Info, QStringLiteral("Jump failed"));
        }
    });
}

} // namespace app
