#include "app/windows/aloneoverlaymenu.h"

#include "uikit/skinmgr.h"
#include "uikit/widgets/card.h"

#include <QEvent>
#include <QApplication>
#include <QGraphicsEffect>
#include <QLayout>
#include <QPainter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace app {
namespace {
constexpr qreal kRadius = 8;

QPointer<AloneOverlayMenu>& currentSlot()
{
    static QPointer<AloneOverlayMenu> s;
    return s;
}

// The menu's box; it takes every press so that only presses outside close the menu. Its
// shadow is drawn by the overlay entry, around the box.
const BoxStyle kMenuLook{.fill = SkinRole::popUpColor, .radii = allCorners(kRadius)};
const BoxShadow kMenuShadow{QColor(0, 0, 0, 31), QPointF(0, 2), 10}; // black at 12 %

// One axis of the placement: back inside the overlay, else before the anchor, else 8 in.
int menuFallback(int want, int size, int max)
{
    if (want + size > max) {
        int v = max - size - 8;
        if (v < 0)
            v = want - size;
        if (v < 0)
            v = 8;
        return v;
    }
    return want < 0 ? 8 : want;
}
} // namespace

// Draws the panel scaled about its top-right corner and faded.
class AloneOverlayMenu::ScaleFade : public QGraphicsEffect {
public:
    void set(double scale, double opacity)
    {
        m_scale = scale;
        m_opacity = opacity;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap pm = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pm.isNull())
            return;
        const QSizeF logical = QSizeF(pm.size()) / pm.devicePixelRatio();
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(offset.x() + logical.width(), offset.y());
        painter->scale(m_scale, m_scale);
        painter->drawPixmap(QPointF(-logical.width(), 0), pm);
        painter->restore();
    }

private:
    double m_scale = AloneOverlayMenu::kStartScale;
    double m_opacity = 0;
};

AloneOverlayMenu::Placement AloneOverlayMenu::calculatePosition(QSize overlay, int w, QPoint requested,
                                                                std::optional<int> menuHeight, int childCount)
{
    if (overlay.isEmpty())
        return {requested, menuHeight.value_or(childCount * 48 + 16)};
    const int estimated = menuHeight.value_or(childCount * 48 + 16);
    const int h = std::min(estimated, std::max(0, overlay.height() - 16));
    return {QPoint(menuFallback(requested.x(), w, overlay.width()), menuFallback(requested.y(), h, overlay.height())),
            h};
}

AloneOverlayMenu::AloneOverlayMenu(QWidget* host, const QList<QWidget*>& controls, QPoint anchor, int width, Extra extra)
    : OverlayEntry(host)
    , m_panel(new Card(kMenuLook, this))
    , m_controls(controls)
    , m_anchor(anchor)
    , m_width(width)
    , m_extra(std::move(extra))
{
    auto* outer = new QVBoxLayout(m_panel);
    outer->setContentsMargins(0, 8, 0, 8);
    outer->setSpacing(0);
    QWidget* body = m_panel;
    if (m_extra.menuHeight) {
        // A fixed-height menu scrolls inside.
        auto* scroll = new QScrollArea(m_panel);
        scroll->setObjectName(QStringLiteral("menuScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        body = new QWidget;
        body->setAutoFillBackground(false);
        scroll->setWidget(body);
        scroll->viewport()->setAutoFillBackground(false);
        body->setAutoFillBackground(false);
        outer->addWidget(scroll);
    }
    auto* column = body == m_panel ? outer : new QVBoxLayout(body);
    if (body != m_panel) {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }
    for (QWidget* c : m_controls) {
        if (!c)
            continue;
        c->setParent(body);
        column->addWidget(c);
    }
    if (body != m_panel)
        static_cast<QVBoxLayout*>(column)->addStretch(1);
    m_panel->setAttribute(Qt::WA_Hover);
    m_panel->installEventFilter(this);
    if (host)
        host->installEventFilter(this);

    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(kCloseDelayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        if (!m_hovering)
            requestClose();
    });
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toDouble()); });
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        if (m_closing) {
            finish();
            return;
        }
        // Open: the controls paint as they are.
        m_panel->setGraphicsEffect(nullptr);
        m_effect = nullptr;
        update();
    });
    m_anim->setDuration(kOpenMs);
    m_effect = new ScaleFade;
    m_panel->setGraphicsEffect(m_effect);
    setProgress(0);
    // Presses outside the panel go to what lies there; this sees them first.
    qApp->installEventFilter(this);
    m_anim->start();
}

void AloneOverlayMenu::show(const QList<QWidget*>& controls, QWidget* context, QPoint anchor, int width, Extra extra)
{
    // Also while it fades out after an outside press: that press must not reopen it.
    AloneOverlayMenu* fading = currentSlot();
    if (isShown() || (fading && fading->isInserted() && fading->m_closedByOutsidePress)) {
        // The controls were made for this call only.
        for (QWidget* c : controls)
            if (c && !c->parent())
                c->deleteLater();
        hide();
        return;
    }
    // A menu still fading out goes at once.
    removeImmediately();
    QWidget* host = OverlayEntry::hostFor(context);
    if (!host) {
        for (QWidget* c : controls)
            if (c && !c->parent())
                c->deleteLater();
        return;
    }
    auto* menu = new AloneOverlayMenu(host, controls, anchor, width, std::move(extra));
    currentSlot() = menu;
    menu->insert();
}

void AloneOverlayMenu::hide()
{
    if (AloneOverlayMenu* menu = currentSlot()) {
        if (menu->isInserted())
            menu->requestClose();
        else
            removeImmediately();
    }
}

bool AloneOverlayMenu::isShown()
{
    AloneOverlayMenu* menu = currentSlot();
    return menu && menu->isInserted() && !menu->m_closing;
}

bool AloneOverlayMenu::isMenuShowing()
{
    AloneOverlayMenu* menu = currentSlot();
    return menu && menu->isInserted();
}

AloneOverlayMenu* AloneOverlayMenu::current() { return isShown() ? currentSlot().data() : nullptr; }

void AloneOverlayMenu::removeImmediately()
{
    if (AloneOverlayMenu* menu = currentSlot())
        menu->finish();
    currentSlot() = nullptr;
}

void AloneOverlayMenu::requestClose()
{
    if (m_closing)
        return;
    m_closing = true;
    m_closeTimer.stop();
    m_anim->stop();
    const double from = m_progress;
    if (!m_effect) {
        m_effect = new ScaleFade;
        m_panel->setGraphicsEffect(m_effect);
    }
    setProgress(from);
    m_anim->setStartValue(from);
    m_anim->setEndValue(0.0);
    m_anim->setDuration(std::max(1, int(kCloseMs * from)));
    m_anim->start();
}

void AloneOverlayMenu::setProgress(double progress)
{
    m_progress = progress;
    if (m_effect)
        m_effect->set(currentScale(), m_progress);
    update();
}

void AloneOverlayMenu::paintEvent(QPaintEvent*)
{
    // The shadow under the box, scaled and faded with it.
    QPainter p(this);
    const QRect box = m_panel->geometry();
    const double s = currentScale();
    const QSizeF size(box.width() * s, box.height() * s);
    p.setOpacity(m_progress);
    paintBoxShadow(p, QRectF(QPointF(box.x() + box.width() - size.width(), box.y()), size), kRadius * s, kMenuShadow);
}

void AloneOverlayMenu::finish()
{
    if (currentSlot() == this)
        currentSlot() = nullptr;
    m_closeTimer.stop();
    if (host())
        host()->removeEventFilter(this);
    if (!isInserted())
        return;
    takeOut();
    // Often called from a tap inside the menu: the entry goes once that event is done.
    deleteLater();
    if (std::exchange(m_exitPending, false) && m_extra.onWindowExit)
        m_extra.onWindowExit();
}

void AloneOverlayMenu::relayout()
{
    OverlayEntry::relayout();
    if (m_panel->layout())
        m_panel->layout()->activate();
    const int natural = m_panel->sizeHint().height();
    const Placement p = calculatePosition(size(), m_width, m_anchor, m_extra.menuHeight,
                                          static_cast<int>(m_controls.size()));
    // A column of its natural height is kept inside the window as the scrolling one is.
    const int height = m_extra.menuHeight ? p.maxHeight : std::min(natural, std::max(0, this->height() - 16));
    const QPoint at = m_extra.menuHeight || size().isEmpty()
                          ? p.topLeft
                          : calculatePosition(size(), m_width, m_anchor, height, 0).topLeft;
    m_panel->setGeometry(QRect(at, QSize(m_width, height)));
    // Only the box and its shadow take the pointer; elsewhere it goes to what lies below.
    setMask(QRegion(m_panel->geometry().marginsAdded(kMenuShadow.reach())));
    update();
}

bool AloneOverlayMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in this window closes the menu, as any menu does; the key goes no further.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_closing
        && host() && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == host()->window()) {
        requestClose();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && !m_closing && host()) {
        auto* w = static_cast<QWidget*>(watched);
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const QRect box(m_panel->mapToGlobal(QPoint(0, 0)), m_panel->size());
        // A press in this window outside the box closes the menu and carries on to its target.
        if (w->window() == host()->window() && !box.contains(global) && w != this) {
            m_closedByOutsidePress = true;
            requestClose();
        }
    }
    if (watched == m_panel) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
            m_hovering = true;
            m_closeTimer.stop();
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
            m_hovering = false;
            m_closeTimer.start();
        }
    } else if (watched == host() && event->type() == QEvent::Leave && !m_closing) {
        // The pointer left the window. Its exit runs when the menu no longer holds the window
        // open (a check that meets the fading menu would see it still showing).
        requestClose();
        if (m_extra.onWindowExit) {
            m_exitPending = true;
            QPointer<AloneOverlayMenu> self(this);
            auto exit = m_extra.onWindowExit;
            QTimer::singleShot(kWindowExitDelayMs, host(), [self, exit] {
                // A menu already gone ran it when it went.
                if (self && self->m_exitPending && !isMenuShowing()) {
                    self->m_exitPending = false;
                    exit();
                }
            });
        }
    }
    return OverlayEntry::eventFilter(watched, event);
}

void AloneOverlayMenu::mousePressEvent(QMouseEvent* event)
{
    // Reached only on the shadow's rim around the box (the mask lets everything else through).
    event->accept();
    if (!m_panel->geometry().contains(event->position().toPoint()))
        requestClose();
}

} // namespace app
