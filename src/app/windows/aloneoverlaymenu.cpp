#include "app/windows/aloneoverlaymenu.h"

#include "uikit/skinmgr.h"
#include "uikit/widgets/card.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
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

// The menu's card; it takes every press so that only presses outside close the menu.
const BoxStyle kMenuLook{.fill = SkinRole::popUpColor, .border = SkinRole::outLine, .borderWidth = 1, .radii = allCorners(kRadius)};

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
    outer->setContentsMargins(0, 4, 0, 4);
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
    m_fade = new QGraphicsOpacityEffect(m_panel);
    m_fade->setOpacity(0);
    m_panel->setGraphicsEffect(m_fade);
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { m_fade->setOpacity(v.toDouble()); });
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        if (m_closing)
            finish();
        else
            m_panel->setGraphicsEffect(nullptr); // no effect once open: the controls paint as they are
    });
    m_anim->setDuration(kOpenMs);
    m_anim->start();
}

void AloneOverlayMenu::show(const QList<QWidget*>& controls, QWidget* context, QPoint anchor, int width, Extra extra)
{
    if (isShown()) {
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
    if (!m_panel->graphicsEffect()) {
        m_fade = new QGraphicsOpacityEffect(m_panel);
        m_panel->setGraphicsEffect(m_fade);
    }
    m_anim->setStartValue(m_fade->opacity() > 0 ? m_fade->opacity() : 1.0);
    m_anim->setEndValue(0.0);
    m_anim->setDuration(kCloseMs);
    m_anim->start();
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
    const int natural = m_panel->sizeHint().height();
    const Placement p = calculatePosition(size(), m_width, m_anchor, m_extra.menuHeight,
                                          static_cast<int>(m_controls.size()));
    const int height = m_extra.menuHeight ? p.maxHeight : natural;
    m_panel->setGeometry(m_extra.menuHeight ? p.topLeft.x() : m_anchor.x(), m_extra.menuHeight ? p.topLeft.y() : m_anchor.y(),
                         m_width, height);
}

bool AloneOverlayMenu::eventFilter(QObject* watched, QEvent* event)
{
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
    // A press outside the panel (the panel takes its own presses).
    event->accept();
    requestClose();
}

} // namespace app
