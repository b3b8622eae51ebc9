#include "app/windows/aloneoverlaymenu.h"

#include "uikit/skinmgr.h"
#include "uikit/widgets/card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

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
} // namespace

AloneOverlayMenu::AloneOverlayMenu(QWidget* host, const QList<QWidget*>& controls, QPoint anchor, int width, Extra extra)
    : OverlayEntry(host)
    , m_panel(new Card(kMenuLook, this))
    , m_controls(controls)
    , m_anchor(anchor)
    , m_width(width)
    , m_extra(std::move(extra))
{
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    for (QWidget* c : m_controls) {
        if (!c)
            continue;
        c->setParent(m_panel);
        column->addWidget(c);
    }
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
    if (AloneOverlayMenu* menu = currentSlot())
        menu->close();
}

bool AloneOverlayMenu::isShown()
{
    AloneOverlayMenu* menu = currentSlot();
    return menu && menu->isInserted();
}

AloneOverlayMenu* AloneOverlayMenu::current() { return isShown() ? currentSlot().data() : nullptr; }

void AloneOverlayMenu::close()
{
    if (currentSlot() == this)
        currentSlot() = nullptr;
    if (!isInserted())
        return;
    takeOut();
    // Often called from a tap inside the menu: the entry goes once that event is done.
    deleteLater();
    if (auto exit = std::move(m_extra.onWindowExit))
        exit();
}

void AloneOverlayMenu::relayout()
{
    OverlayEntry::relayout();
    const int height = m_extra.menuHeight.value_or(m_panel->sizeHint().height());
    m_panel->setGeometry(m_anchor.x(), m_anchor.y(), m_width, height);
}

void AloneOverlayMenu::mousePressEvent(QMouseEvent* event)
{
    // A press outside the panel (the panel takes its own presses).
    event->accept();
    close();
}

} // namespace app
