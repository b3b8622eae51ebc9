/*
 * Shows a title that opens a panel over its window and closes it again. A tap goes through
 * toggleExpand() to tryShowOverlay(), which builds the panel afresh and fixes its full rectangle;
 * the animation then feeds applyAnimation(), which sizes the panel and turns the arrow. Closing is
 * immediate and has two routes: toggleExpand() respects a short guard time after opening and
 * reports the change, while collapse() does neither. Both go through removeOverlay() before they
 * reset the animation, so the last step touches only the arrow.
 */
#include "uikit/controls/expandablemenu.h"

#include "uikit/controls/controlrules.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/controls/paneloverlay.h"
#include "uikit/widgets/card.h"
#include "corekit/clock.h"
#include "corekit/notifycenter.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {
namespace {

constexpr int kArrowSize = 16;

} // namespace

ExpandableMenu::ExpandableMenu(QString title, MenuBuilder menuBuilder, Options options, QWidget* parent)
    : HoverWidget(parent), m_selected(std::move(title)), m_builder(std::move(menuBuilder)), m_opt(std::move(options))
{
    takeTaps([this] { tapTitle(); });
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
    if (m_opt.titleWidget) {
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(m_opt.titlePadding);
        lay->addWidget(m_opt.titleWidget);
        // Lets the mouse pass through the title widget, so that hover and taps reach the menu
        // itself.
        m_opt.titleWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(200);
    m_anim->setEasingCurve(QEasingCurve::InOutCubic);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyAnimation(v.toDouble()); });
    if (m_opt.controller)
        m_opt.controller->m_close = [this] { collapse(); };
    // May arrive together with the window's deactivate event; the second collapse() then finds the
    // menu closed and returns.
    addNotify(corekit::NotifyKey::strWindowBlur, [this](const QVariant&) { collapse(); });
}

// The controller and the overlay hold callbacks that capture this, so both are cut off here, the
// overlay by an immediate delete instead of deleteLater().
ExpandableMenu::~ExpandableMenu()
{
    if (m_opt.controller)
        m_opt.controller->m_close = nullptr;
    if (QWidget* w = window(); w && w != this)
        w->removeEventFilter(this);
    delete m_entry.data();
}

// Must match the layout in paintEvent(): a text 40 px wide with the arrow needs 40 + 2 + 16 = 58
// px plus the padding.
QSize ExpandableMenu::sizeHint() const
{
    if (m_opt.titleWidget)
        return QWidget::sizeHint();
    // Measured in the weight it is painted in: a kept highlight draws the title semi-bold.
    QFont f = font();
    f.setWeight(m_opt.keepTitleHighlighted ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics fm(f);
    const int textW = fm.horizontalAdvance(m_selected);
    const int w = textW + (m_opt.showArrow ? 2 + kArrowSize : 0);
    const int h = std::max(fm.height(), kArrowSize);
    const QMargins m = m_opt.titlePadding;
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

QWidget* ExpandableMenu::panel() const { return m_panel.data(); }

void ExpandableMenu::paintEvent(QPaintEvent*)
{
    const SkinPalette& k = SkinMgr::palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered && m_opt.showHoverBackground) {
        BoxStyle look = boxlooks::hoverFill;
        if (m_opt.hoverColor)
            look.fill = *m_opt.hoverColor;
        paintBox(p, QRectF(rect()), look);
    }
    if (m_opt.titleWidget)
        return;
    QFont f = font();
    const bool highlighted = m_opt.keepTitleHighlighted || m_hovered;
    f.setWeight(m_opt.keepTitleHighlighted ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(highlighted ? k.primary : k.onSurfaceLow);
    const QRect inner = rect().marginsRemoved(m_opt.titlePadding);
    const int textW = QFontMetrics(f).horizontalAdvance(m_selected);
    p.drawText(QRect(inner.left(), inner.top(), textW + 1, inner.height()), Qt::AlignVCenter | Qt::AlignLeft, m_selected);
    if (m_opt.showArrow) {
        const QRectF arrow(inner.left() + textW + 2, inner.top() + (inner.height() - kArrowSize) / 2.0, kArrowSize,
                           kArrowSize);
        p.save();
        // Turns the arrow about its own centre; halfway through the opening, at 0.5, it stands at
        // 90 degrees.
        p.translate(arrow.center());
        p.rotate(180.0 * m_arrowTurn);
        p.translate(-arrow.center());
        // One arrow asset for both skins, drawn in the title's colour.
        SvgIcon::paint(p, QStringLiteral(":/assets/svg/svg_down_arrow.svg"), arrow, highlighted ? k.primary : k.onSurfaceLow);
        p.restore();
    }
}

bool ExpandableMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The window losing focus closes the panel, as a pick would (nothing reported).
    if (watched == window() && event->type() == QEvent::WindowDeactivate)
        collapse();
    return QWidget::eventFilter(watched, event);
}

// canToggle is asked for closing by the title as well as for opening; a press outside does not ask
// it.
void ExpandableMenu::tapTitle()
{
    if (m_opt.canToggle && !m_opt.canToggle())
        return;
    toggleExpand();
}

void ExpandableMenu::pressOutside()
{
    if (!shouldIgnoreCloseAfterOpen())
        toggleExpand();
}

// False when nothing is open, since removeOverlay() clears m_openedAt.
bool ExpandableMenu::shouldIgnoreCloseAfterOpen() const
{
    return m_openedAt && corekit::Clock::nowMs() - *m_openedAt < menurules::kCloseGuardMs;
}

void ExpandableMenu::toggleExpand()
{
    if (isOpen()) {
        if (shouldIgnoreCloseAfterOpen())
            return;
        // The animation stops before the panel goes, so no later step can undo the reset to 0.
        m_anim->stop();
        removeOverlay();
        m_expanded = false;
        applyAnimation(0);
        if (m_opt.onExpandChanged)
            m_opt.onExpandChanged(false);
        return;
    }
    tryShowOverlay();
    m_anim->setDirection(QAbstractAnimation::Forward);
    m_anim->start();
    m_expanded = true;
    update();
    if (m_opt.onExpandChanged)
        m_opt.onExpandChanged(true);
}

void ExpandableMenu::tryShowOverlay()
{
    QWidget* win = window();
    if (!win || win == this)
        return;
    // Repeated openings do not stack the filter: Qt moves one that is already installed instead of
    // adding it twice.
    win->installEventFilter(this);
    const QPoint topLeft = mapTo(win, QPoint(0, 0));
    m_openedAt = corekit::Clock::nowMs();
    m_below = menurules::opensBelow(win->height(), topLeft.y(), height());
    const int panelWidth = int(m_opt.menuWidth.value_or(width()));

    auto* entry = new PanelOverlay(this);
    m_entry = entry;
    entry->onOutsidePress = [this] { pressOutside(); };

    auto* panel = new Card(boxlooks::menuPanel, entry);
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 60));
    panel->setGraphicsEffect(shadow);
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The builder receives the pick callback, so whatever rows it makes report through
    // selectItem(). The layout below takes ownership of the content.
    QWidget* content = m_builder ? m_builder([this](const QString& t) { selectItem(t); }) : new QWidget;
    auto* holder = new QWidget;
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(m_opt.menuPadding);
    hl->addWidget(content);
    scroll->setWidget(holder);
    // setWidget turns filling on; the holder would cover the card in the application's
    // palette, which knows no skin.
    holder->setAutoFillBackground(false);
    auto* lay = new QVBoxLayout(panel);
    lay->setContentsMargins(0, 4, 0, 4);
    lay->addWidget(scroll);
    holder->adjustSize();
    // The 8 matches the panel's margins of 4 above and below. In a window 800 px high with a share
    // of 0.5 the cap is 400: content of 250 gives 258, content of 600 gives 400 and scrolls.
    const double cap = m_opt.maxMenuHeightShare ? win->height() * *m_opt.maxMenuHeightShare : m_opt.maxMenuHeight;
    m_panelFullHeight = std::min(int(cap), holder->sizeHint().height() + 8);

    const int x = topLeft.x() + int(m_opt.menuOffsetX);
    if (m_below)
        m_panelBase = QRect(x, topLeft.y() + height() + menurules::kPanelGap, panelWidth, m_panelFullHeight);
    else
        m_panelBase = QRect(x, topLeft.y() - menurules::kPanelGap - m_panelFullHeight, panelWidth, m_panelFullHeight);
    m_panel = panel;
    entry->setPanel(panel, m_panelBase);
    applyAnimation(0);
}

// Works from m_panelBase each time, so rounding does not add up. Opening above with a full height
// of 200 from y 100 to 299, t = 0.25 gives h = 50 and a top of 250, with the bottom still at 299.
// At t = 0 the height is held at 1.
void ExpandableMenu::applyAnimation(double t)
{
    m_arrowTurn = t;
    if (m_panel) {
        const int h = std::max(1, int(std::round(m_panelFullHeight * t)));
        // Below: grows down from its top edge; above: grows up from its bottom edge.
        QRect g = m_panelBase;
        if (m_below)
            g.setHeight(h);
        else
            g.setTop(m_panelBase.bottom() - h + 1);
        m_panel->setGeometry(g);
    }
    update();
}

// Uses deleteLater() because the call can come from a handler inside the panel, such as a row's
// pick, which must outlive its own click. Clearing the pointers makes the menu count as panel-less
// at once.
void ExpandableMenu::removeOverlay()
{
    if (m_entry)
        m_entry->deleteLater();
    m_entry.clear();
    m_panel.clear();
    m_openedAt.reset();
}

// Skips the guard time, so a pick made right after opening still closes the panel.
void ExpandableMenu::collapse()
{
    if (!m_expanded)
        return;
    m_anim->stop();
    removeOverlay();
    m_expanded = false;
    applyAnimation(0);
}

// An empty text leaves the title as it was but is still reported and still closes the panel. The
// title changes before onSelected runs, and its new width needs a new layout.
void ExpandableMenu::selectItem(const QString& text)
{
    if (!text.isEmpty()) {
        m_selected = text;
        updateGeometry();
        update();
    }
    if (m_opt.onSelected)
        m_opt.onSelected(text);
    collapse();
}

} // namespace app
