/*
 * Shows a text box in a window's overlay when the pointer rests on a wrapped control or the
 * control is tapped. Hover and tap events start or stop two timers: one delays opening, the other
 * delays closing. Tooltips that own a box are listed in a shared registry, and while it is not
 * empty an application-wide event filter passes mouse events to them. Opening one tooltip conceals
 * the others, and removing one reveals the newest still listed. The code relies on the GUI thread
 * throughout, as the registry has no lock.
 */
#include "uikit/mytooltip.h"

#include "uikit/boxstyle.h"
#include "uikit/fonttable.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace app {
namespace {

// Tooltips with an entry in the overlay or a concealed one; the last is the newest.
std::vector<MyToolTip*>& opened()
{
    // Holds plain pointers, so a tooltip has to leave the list before it is destroyed; its
    // destructor does this through removeEntry.
    static std::vector<MyToolTip*> list;
    return list;
}

} // namespace

// The one application-wide filter, installed while the registry holds a tooltip: it hands
// each event to the tooltips with a box, newest first.
class TooltipAppWatch : public QObject {
public:
    // Has to run after each change of the registry. The filter goes on when the list gains its
    // first tooltip and comes off when it loses its last, so mouse traffic costs nothing extra
    // while no box exists.
    static void sync()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // Made once per application and kept (a child of it): this can run inside the
        // watch's own filter call, so it is taken off, never deleted, there.
        QPointer<TooltipAppWatch>& watch = current();
        const bool wanted = !opened().empty();
        if (!watch || watch->parent() != app) {
            if (!wanted)
                return;
            watch = new TooltipAppWatch(app);
        }
        // Acting only on a change keeps the filter from being installed again for each further
        // tooltip.
        if (wanted != watch->m_installed) {
            watch->m_installed = wanted;
            if (wanted)
                app->installEventFilter(watch);
            else
                app->removeEventFilter(watch);
        }
    }

    static bool installed()
    {
        const TooltipAppWatch* watch = current();
        return watch && watch->m_installed;
    }

protected:
    // Returns false on all paths, so watching never takes an event away from its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Leave:
            break;
        default:
            return false;
        }
        // A handler can close boxes (and so change the registry): each one still listed
        // is asked in turn.
        const std::vector<MyToolTip*> copy = opened();
        // A pointer in the copy may belong to a tooltip that an earlier handler destroyed. It is
        // only compared with the live list, and is used once it has been found there.
        for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
            const auto& now = opened();
            if (std::find(now.begin(), now.end(), *it) != now.end())
                (*it)->onAppEvent(watched, event);
        }
        return false;
    }

private:
    using QObject::QObject;
    // The QPointer empties when the application deletes the watch, its child, so sync can make a
    // new one for a later application.
    static QPointer<TooltipAppWatch>& current()
    {
        static QPointer<TooltipAppWatch> watch;
        return watch;
    }
    bool m_installed = false;
};

namespace {

void putInRegistry(MyToolTip* t)
{
    opened().push_back(t);
    TooltipAppWatch::sync();
}

// Does nothing to the list when t is not in it, which lets removeEntry run for a tooltip that has
// no box.
void takeOutOfRegistry(MyToolTip* t)
{
    auto& list = opened();
    list.erase(std::remove(list.begin(), list.end(), t), list.end());
    TooltipAppWatch::sync();
}

} // namespace

// ---- TooltipBox ----------------------------------------------------------------------

TooltipBox::TooltipBox(MyToolTip* owner, QWidget* host)
    : OverlayEntry(host)
    , m_owner(owner)
{
    // Clicks pass through to whatever lies beneath the box.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("tooltipBox"));
}

// The widget is larger than the visible box by this much on each side, so that the shadow is not
// cut off. An extent of 12.3 is rounded up to 13.
int TooltipBox::margin() const
{
    const auto& shadow = m_owner->tooltipStyle().shadow;
    return shadow ? static_cast<int>(std::ceil(shadow->extent())) : 0;
}

// The text stays on one line and is never wrapped, so its width sets the box's width. Rounding up
// keeps a fractional advance from clipping the last glyph: 80.4 becomes 81 before the padding is
// added twice.
QSize TooltipBox::boxSize() const
{
    const TooltipStyle& st = m_owner->tooltipStyle();
    const QFontMetricsF fm(FontTable::uiFont(st.fontPx));
    const int w = static_cast<int>(std::ceil(fm.horizontalAdvance(message()))) + 2 * st.paddingH;
    const int h = std::max(st.minHeight, static_cast<int>(std::ceil(fm.height())));
    return {w, h};
}

// The visible box without its shadow margin, in the host's coordinates. The hover test uses it, so
// the shadow does not count as part of the box.
QRect TooltipBox::boxRect() const
{
    const int m = margin();
    return QRect(geometry().topLeft() + QPoint(m, m), boxSize());
}

// Placement starts from the centre of the wrapped control, and the result is then widened by the
// margin. With a margin of 20, a 60 x 24 box at (100, 50) gives a widget at (80, 30) of size 100 x
// 64. The margin has to match the one used by boxRect and paintEvent, or the drawn box and the
// hover area drift apart.
void TooltipBox::relayout()
{
    if (!host())
        return;
    const QPointF target = QPointF(m_owner->mapTo(host(), QPoint(0, 0))) + QPointF(m_owner->width(), m_owner->height()) / 2.0;
    const QSize size = boxSize();
    const QPoint topLeft = MyToolTip::placeBox(target, size, host()->height(), m_owner->tooltipAlignment());
    const int m = margin();
    setGeometry(QRect(topLeft - QPoint(m, m), size + QSize(2 * m, 2 * m)));
    update();
}

void TooltipBox::paintEvent(QPaintEvent*)
{
    const TooltipStyle& st = m_owner->tooltipStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int m = margin();
    const QRectF box(QPointF(m, m), QSizeF(boxSize()));
    paintBox(p, box, boxStyleOf(st.fill, st.radius, st.shadow));
    p.setFont(FontTable::uiFont(st.fontPx));
    p.setPen(st.textColor);
    p.drawText(box.adjusted(st.paddingH, 0, -st.paddingH, 0), Qt::AlignCenter | Qt::TextSingleLine, message());
}

// ---- MyToolTip -----------------------------------------------------------------------

MyToolTip::MyToolTip(const QString& message, QWidget* child, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_child(child)
    , m_alignment(alignment)
{
    // Zero margins make this widget the same size as its child, so wrapping a control does not
    // shift the layout around it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    m_showTimer.setSingleShot(true);
    m_dismissTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, [this] { ensureTooltipVisible(); });
    connect(&m_dismissTimer, &QTimer::timeout, this, &MyToolTip::onDismiss);
    if (!m_message.isEmpty() && m_child)
        m_child->setAccessibleName(m_message);
}

MyToolTip::~MyToolTip() { removeEntry(); }

void MyToolTip::setTooltipStyle(const TooltipStyle& style)
{
    // Font, padding and shadow all feed the box's size, so an existing box is laid out again.
    m_style = style;
    if (m_entry)
        m_entry->relayout();
}

// False for an empty message, or when there is no overlay host apart from this widget. The mouse
// handlers then leave the events to plain QWidget behaviour.
bool MyToolTip::active() const
{
    const QWidget* host = OverlayEntry::hostFor(this);
    return !m_message.isEmpty() && host && host != this;
}

bool MyToolTip::hasEntry() const { return m_entry != nullptr; }
bool MyToolTip::isBoxVisible() const { return m_entry && m_entry->isInserted() && !m_isConcealed; }
QRect MyToolTip::boxGeometry() const { return isBoxVisible() ? m_entry->boxRect() : QRect(); }
TooltipBox* MyToolTip::box() const { return m_entry.data(); }

QList<MyToolTip*> MyToolTip::openedTooltips()
{
    return QList<MyToolTip*>(opened().begin(), opened().end());
}

// Left alignment puts the box's right edge on the target, right alignment its left edge. Take an
// 80 x 24 box, a target at (200, 300) and an overlay 720 high: bottom centre gives (160, 316).
// With the target at y = 690 the top would be 706, past 720 - 24 = 696, so the box flips above to
// 690 - 24 - 10 = 656. Top alignment gives 300 - 36 = 264, and is never less than the box's own
// height.
QPoint MyToolTip::placeBox(QPointF target, QSize box, int overlayHeight, Qt::Alignment alignment)
{
    const qreal w = box.width();
    const qreal h = box.height();
    qreal left = target.x() - w / 2.0;
    if (alignment & Qt::AlignLeft)
        left = target.x() - w;
    else if (alignment & Qt::AlignRight)
        left = target.x();
    qreal top = target.y() - h / 2.0;
    if (alignment & Qt::AlignBottom) {
        top = target.y() + 16;
        if (top > overlayHeight - h)
            top = target.y() - h - 10;
    } else if (alignment & Qt::AlignTop) {
        top = std::max(target.y() - 1.5 * h, h);
    }
    return QPoint(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
}

// Moving from the control onto the box starts the closing timer through the exit, and the enter
// stops it again, so the box stays open. The new region is stored before either handler runs.
void MyToolTip::setRegion(Region region)
{
    if (region == m_region)
        return;
    const Region old = m_region;
    m_region = region;
    // Leaving one region for the other is an exit followed by an enter, as two
    // separate hover areas would report it.
    if (old != Region::None)
        handleMouseExit(false);
    if (region != Region::None)
        handleMouseEnter();
}

void MyToolTip::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (!active())
        return;
    m_overChild = true;
    setRegion(m_overBox ? Region::Box : Region::Child);
}

void MyToolTip::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!active())
        return;
    m_overChild = false;
    setRegion(m_overBox ? Region::Box : Region::None);
}

void MyToolTip::mousePressEvent(QMouseEvent* event)
{
    if (!active()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Accepting the press makes this widget the receiver of the matching release, which is where
    // the tap is handled.
    event->accept();
}

void MyToolTip::mouseReleaseEvent(QMouseEvent* event)
{
    if (!active()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The release goes on to the parent too: a tappable control that wraps its content in a
    // tooltip still hears its tap.
    event->ignore();
    // The release can arrive with the pointer outside, because the widget that took the press
    // keeps the mouse until then. Such a release is not a tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // A tap proves the pointer is over the control even if no enter was reported.
    if (!m_overChild) {
        // The region is set directly rather than through setRegion, which would start the hover
        // wait; handlePress opens the box at once.
        m_overChild = true;
        if (m_region == Region::None)
            m_region = Region::Child;
    }
    handlePress();
}

void MyToolTip::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Taken off screen: the box goes at once.
    m_showTimer.stop();
    if (m_entry)
        dismissTooltip(true);
    // No leave event is relied on here. Clearing the hover state lets the next enter count as new
    // when the widget is shown again.
    m_overChild = false;
    m_overBox = false;
    m_region = Region::None;
}

void MyToolTip::onAppEvent(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press anywhere closes the box at once, concealed or not. The region stays as it was,
        // so moving on within the same control does not start the hover wait again.
        if (m_entry)
            handleMouseExit(true);
        break;
    case QEvent::MouseButtonRelease:
        if (m_entry)
            handleMouseExit(false);
        break;
    case QEvent::MouseMove:
        // The box lets presses through, so its hover area is followed here.
        if (m_entry && isBoxVisible() && watched->isWidgetType()) {
            // Only widgets are considered, because the filter also sees the move when it is
            // delivered to the native window object. The global position is used since the local
            // one depends on which widget received the event.
            const auto* me = static_cast<QMouseEvent*>(event);
            const QWidget* w = static_cast<QWidget*>(watched);
            if (w->window() == m_entry->host()) {
                const QPoint inHost = m_entry->host()->mapFromGlobal(me->globalPosition().toPoint());
                const bool over = m_entry->boxRect().contains(inHost);
                if (over != m_overBox) {
                    m_overBox = over;
                    setRegion(over ? Region::Box : (m_overChild ? Region::Child : Region::None));
                }
            }
        }
        break;
    case QEvent::Leave:
        // Once the pointer has left the host window no further move would report that it left the
        // box, so the flag is cleared here.
        if (m_overBox && m_entry && watched == m_entry->host()) {
            m_overBox = false;
            setRegion(m_overChild ? Region::Child : Region::None);
        }
        break;
    default:
        break;
    }
}

bool MyToolTip::watchesApplication() { return TooltipAppWatch::installed(); }

void MyToolTip::handleMouseEnter() { showTooltip(); }

void MyToolTip::handleMouseExit(bool immediately)
{
    // A concealed tooltip is always dismissed at once.
    dismissTooltip(immediately || m_isConcealed);
}

void MyToolTip::handlePress()
{
    m_pressActivated = true;
    ensureTooltipVisible();
}

// Cancels a pending close. A wait already running is left alone, so repeated enters do not push
// the opening back.
void MyToolTip::showTooltip()
{
    m_dismissTimer.stop();
    if (m_showTimer.isActive())
        return;
    m_showTimer.start(kWaitMs);
}

// Returns false only when a box is already showing, and then just cancels its closing. A concealed
// box is brought back instead of being built anew. Clearing m_forceRemoval matters because a
// tooltip marked for removal refuses to be concealed.
bool MyToolTip::ensureTooltipVisible()
{
    m_showTimer.stop();
    m_forceRemoval = false;
    if (m_isConcealed) {
        concealOtherTooltips(this);
        revealTooltip();
        return true;
    }
    if (m_entry) {
        m_dismissTimer.stop();
        return false;
    }
    createNewEntry();
    return true;
}

void MyToolTip::createNewEntry()
{
    QWidget* host = OverlayEntry::hostFor(this);
    if (!host || host == this)
        return;
    // The box is stored before the tooltip is listed, so the application filter finds it from the
    // first event on.
    m_entry = new TooltipBox(this, host);
    m_isConcealed = false;
    m_entry->insert();
    concealOtherTooltips(this);
    putInRegistry(this);
}

// The delayed close does not restart a running timer, so several exits in a row do not keep the
// box open longer. A tap selects kShowAfterTapMs for one close only, after which the flag is
// cleared and hovering uses kHoverShowMs again.
void MyToolTip::dismissTooltip(bool immediately)
{
    m_showTimer.stop();
    if (immediately) {
        removeEntry();
        return;
    }
    m_forceRemoval = true;
    if (!m_dismissTimer.isActive())
        m_dismissTimer.start(m_pressActivated ? kShowAfterTapMs : kHoverShowMs);
    m_pressActivated = false;
}

void MyToolTip::onDismiss()
{
    if (m_forceRemoval || !m_isConcealed)
        removeEntry();
}

// Can be called again, or with no box at all. Leaving the registry comes first so that
// revealLastTooltip cannot pick this tooltip. A concealed box has already been taken out of the
// overlay, so takeOut is skipped for it.
void MyToolTip::removeEntry()
{
    takeOutOfRegistry(this);
    m_showTimer.stop();
    m_dismissTimer.stop();
    if (m_entry) {
        if (!m_isConcealed)
            m_entry->takeOut();
        // Deferred: this can run inside the host's own hide or destruction.
        m_entry->deleteLater();
    }
    m_isConcealed = false;
    m_overBox = false;
    m_entry.clear();
    revealLastTooltip();
}

// Keeps the box object and the place in the registry, and stops both timers, so a concealed
// tooltip does not expire by itself. One that is already due for removal is left to its timer;
// concealing it would stop that timer and bring it back later, after the pointer had gone.
void MyToolTip::concealTooltip()
{
    if (m_isConcealed || m_forceRemoval)
        return;
    m_isConcealed = true;
    m_showTimer.stop();
    m_dismissTimer.stop();
    if (m_entry)
        m_entry->takeOut();
}

void MyToolTip::revealTooltip()
{
    if (!m_isConcealed)
        return;
    m_isConcealed = false;
    m_showTimer.stop();
    m_dismissTimer.stop();
    if (m_entry && !m_entry->isInserted())
        m_entry->insert();
}

// Walks a copy, so a change of the registry during the loop cannot invalidate the iteration.
void MyToolTip::concealOtherTooltips(MyToolTip* current)
{
    const auto copy = opened();
    for (MyToolTip* t : copy) {
        if (t != current)
            t->concealTooltip();
    }
}

// Has no effect when the newest tooltip is already showing, since revealTooltip returns early
// unless it is concealed.
void MyToolTip::revealLastTooltip()
{
    if (!opened().empty())
        opened().back()->revealTooltip();
}

} // namespace app
