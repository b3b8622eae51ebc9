/*
 * Keeps up to three overlays open at once, one per slot in a shared record that also holds the
 * callbacks installed from outside. A show call empties its slot first, finds a host for the given
 * context, builds the entry, stores it and only then inserts it; a hide call takes the entry out
 * and defers its deletion. General and verify content sits in a dimmed, centred frame. The profile
 * card sits on a clear barrier that turns outside clicks, Escape and newly shown popups into
 * hideProfile. Its data callbacks are read while the card is built, the log-out one on the tap.
 */
#include "uikit/widgets/modaloverlay.h"

#include "uikit/fonttable.h"
#include "uikit/myglobal.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/card.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

// The QPointers go null by themselves when an entry is deleted by someone else, so a slot cannot
// dangle. The functions may be empty, and every use tests for that first.
struct Slots {
    QPointer<OverlayEntry> general, profile, verify;
    std::function<ModalOverlay::ProfileInfo()> source;
    std::function<QWidget*()> head;
    std::function<void()> logOut;
    std::function<bool()> miniWindow;
};
// One record for the whole process, built on first use: showing in a second window also replaces
// what the slot held in the first.
Slots& overlaySlots()
{
    static Slots s;
    return s;
}

// Safe on an empty slot. Deletion is deferred because the call often comes from inside the entry
// itself, such as its close button or its mouse handler, which must still exist when the call
// returns. Clearing the slot at once makes the getters report nothing even though the object lives
// until the event loop runs.
void removeEntry(QPointer<OverlayEntry>& slot)
{
    if (slot) {
        slot->takeOut();
        slot->deleteLater();
    }
    slot.clear();
}

// Black 54 % layer that takes every pointer event, with a centred panel and a close button.
class FramedOverlay : public OverlayEntry {
public:
    // A missing width or height means the panel takes that dimension from its size hint.
    FramedOverlay(QWidget* host, QWidget* content, std::optional<int> width, std::optional<int> height,
                  std::function<void()> close)
        : OverlayEntry(host), m_width(width), m_height(height)
    {
        m_panel = new Card(boxlooks::modalPanel, this);
        auto* l = new QVBoxLayout(m_panel);
        l->setContentsMargins(0, 0, 0, 0);
        // The panel becomes the content's parent, so the content is destroyed together with the
        // overlay. Null content leaves an empty panel with just the close button.
        if (content) {
            content->setParent(m_panel);
            l->addWidget(content);
        }
        auto* icon = new TintedSvgIcon(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_close.svg") : QStringLiteral("assets/svg/svg_close.svg"),
                                       QColor(), QSize(24, 24));
        HoverLightContainer::Options o;
        o.padding = {};
        o.onTap = std::move(close);
        // A child of the panel but not of its layout: it floats over the content, and relayout has
        // to place it by hand.
        m_close = new HoverLightContainer(icon, o, m_panel);
        m_close->setObjectName(QStringLiteral("overlayClose"));
    }
    void relayout() override
    {
        // The base goes first, since the centring below reads this overlay's own size. In a 1000 x
        // 700 overlay a 480 x 600 panel lands at (260, 50).
        OverlayEntry::relayout();
        QSize s = m_panel->sizeHint();
        if (m_width) s.setWidth(*m_width);
        if (m_height) s.setHeight(*m_height);
        m_panel->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
        // In panel coordinates, 12 in from the top and right edges: a 480 wide panel puts the 24
        // px button at x = 444. Raised so that the content cannot cover it.
        m_close->setGeometry(s.width() - 12 - 24, 12, 24, 24);
        m_close->raise();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 138));
    }
    // Accepting stops Qt from passing the event on to the parent widget, so a click on the dimmed
    // area does nothing.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

private:
    QWidget* m_panel;
    QWidget* m_close;
    std::optional<int> m_width, m_height;
};

// The card's avatar until the account subsystem installs its own: the guest head.
QWidget* guestHead()
{
    const QSize size(28, 28);
    auto* icon = new TintedSvgIcon(QStringLiteral("assets/svg/log_head.svg"), QColor(), size);
    icon->setFixedSize(size);
    // Lets the pointer reach the container around the icon instead of stopping at the icon.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    HoverLightContainer::Options o;
    o.width = size.width();
    o.height = size.height();
    o.padding = {};
    o.hoverColor = Qt::transparent;
    auto* box = new HoverLightContainer(icon, o);
    auto* head = new QWidget;
    auto* l = new QHBoxLayout(head);
    l->setContentsMargins(0, 0, 0, 0);
    head->setFixedSize(size);
    l->addWidget(box);
    return head;
}

class ProfileCard : public Card {
public:
    explicit ProfileCard(QWidget* parent) : Card(boxlooks::profileCard, parent)
    {
        // The user is read once, here. A later change of nickname or ID shows only when
        // showProfile builds a new card; without a source both texts are empty.
        const ModalOverlay::ProfileInfo info = overlaySlots().source ? overlaySlots().source() : ModalOverlay::ProfileInfo{};
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 12, 12, 12);
        col->setSpacing(12);
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        top->addWidget(overlaySlots().head ? overlaySlots().head() : guestHead());
        auto* names = new QVBoxLayout;
        auto* nick = new QLabel(info.nickname);
        nick->setFont(FontTable::uiFont(14));
        names->addWidget(nick);
        auto* idRow = new QHBoxLayout;
        auto* id = new QLabel(QStringLiteral("用户ID: ") + info.userId);
        id->setFont(FontTable::uiFont(12));
        idRow->addWidget(id);
        HoverLightContainer::Options co;
        co.padding = {};
        // The tap handler keeps its own copy of the ID, so it copies exactly what this card
        // displays. The notice appears only if copyText reports success.
        const QString userId = info.userId;
        co.onTap = [userId] {
            if (MyGlobal::copyText(userId))
                MyGlobal::showInfo(QStringLiteral("已成功复制用户ID到剪贴板"));
        };
        auto* copy = new HoverLightContainer(new TintedSvgIcon(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_copy.svg")
                                                                                 : QStringLiteral("assets/svg/copy.svg"),
                                                               QColor(), QSize(17, 17)), co);
        copy->setObjectName(QStringLiteral("copyId"));
        idRow->addWidget(copy);
        idRow->addStretch(1);
        names->addLayout(idRow);
        top->addLayout(names, 1);
        col->addLayout(top);
        HoverLightContainer::Options lo;
        lo.padding = {};
        lo.hoverColor = Qt::transparent;
        // The card is closed before the action runs, so the action finds the profile slot already
        // empty. The action is looked up at tap time and may therefore be installed after the card
        // was built.
        lo.onTap = [] {
            ModalOverlay::hideProfile();
            if (overlaySlots().logOut)
                overlaySlots().logOut();
        };
        auto* outRow = new QWidget;
        auto* orl = new QHBoxLayout(outRow);
        orl->setContentsMargins(0, 0, 0, 0);
        orl->setSpacing(6);
        orl->addWidget(new TintedSvgIcon(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_log_out.svg") : QStringLiteral("assets/svg/log_out.svg"),
                                         QColor(), QSize(24, 24)));
        auto* out = new QLabel(QStringLiteral("退出登录"));
        out->setFont(FontTable::uiFont(14));
        orl->addWidget(out, 1);
        auto* logOut = new HoverLightContainer(outRow, lo);
        logOut->setObjectName(QStringLiteral("logOut"));
        col->addWidget(logOut);
        // Has to come last: findChildren sees only labels already parented below the card, and
        // those in the nested layouts get their parent when the layouts are attached. The search
        // is recursive, so labels inside an installed head are recoloured too. Only the ID line
        // gets the weaker tone.
        for (QLabel* l : findChildren<QLabel*>()) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, l == id ? SkinMgr::onSurfaceLow() : SkinMgr::onSurface());
            l->setPalette(pal);
        }
    }

};

// The card's pointer triangle, drawn into the rectangle the card's rule puts it at (that may
// be a fraction of a pixel off the grid); turned a quarter to point up.
class ProfilePointer : public QWidget {
public:
    ProfilePointer(const QRectF& target, bool turned, QWidget* parent) : QWidget(parent), m_target(target), m_turned(turned)
    {
        // A press on the triangle goes through to the barrier below it and counts as an outside
        // click.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("profilePointer"));
        SkinMgr::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QString asset = SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_triangle.svg") : QStringLiteral("assets/svg/triangle.svg");
        // The widget sits on whole pixels, the target may not. A target top of 620.5 gives a
        // widget at y = 620 and a local top of 0.5, which keeps the half pixel.
        const QRectF local = m_target.translated(-QPointF(pos()));
        if (!m_turned) {
            SvgIcon::paint(p, asset, local);
            return;
        }
        // The asset points left; a quarter turn clockwise points it up.
        p.translate(local.center());
        p.rotate(90);
        // Width and height are swapped because the painter is already rotated: a 14 x 8 target is
        // painted as 8 x 14 around the origin, and the turn makes it 14 x 8 again.
        SvgIcon::paint(p, asset, QRectF(-local.height() / 2, -local.width() / 2, local.height(), local.width()));
    }

private:
    QRectF m_target; // in the parent's coordinates
    bool m_turned;
};

} // namespace

ProfileDismissBarrier::ProfileDismissBarrier(QWidget* host)
    : OverlayEntry(host)
{
    setFocusPolicy(Qt::StrongFocus);
    // With this as context the timer dies with the barrier, and the isInserted test keeps one that
    // was already taken out from arming.
    QTimer::singleShot(500, this, [this] {
        if (isInserted())
            m_armed = true;
    });
    // Installed on the application, so the filter sees the events of all widgets, not just the
    // barrier's. Qt drops it when the barrier is destroyed.
    qApp->installEventFilter(this);
}

// Only stores the values; relayout applies them, so this has to come before the barrier is laid
// out. The pointers are not owned here: showProfile makes both widgets children of the barrier,
// which keeps them valid as long as it lives.
void ProfileDismissBarrier::setCard(Card* card, QRect box, QWidget* pointer, QRectF pointerRect)
{
    m_card = card;
    m_cardRect = box;
    m_pointer = pointer;
    m_pointerRect = pointerRect;
}

void ProfileDismissBarrier::relayout()
{
    OverlayEntry::relayout();
    if (m_card)
        m_card->setBoxGeometry(m_cardRect);
    if (m_pointer) {
        // The smallest whole-pixel rectangle around the fractional one, so the triangle is not
        // clipped: 620.5 to 634.5 becomes 620 to 635.
        m_pointer->setGeometry(m_pointerRect.toAlignedRect());
        m_pointer->raise(); // above the card's shadow
    }
}

void ProfileDismissBarrier::mousePressEvent(QMouseEvent* e)
{
    e->accept(); // transparent, but nothing below receives the press
    // A press before arming is swallowed without effect, and so is a second one while the release
    // is still awaited.
    if (!m_armed || m_closing)
        return;
    // Taken out only on the release: a barrier gone mid-press would hand the release to
    // whatever lies below.
    m_closing = true;
    if (m_card)
        m_card->hide();
    if (m_pointer)
        m_pointer->hide();
}

void ProfileDismissBarrier::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (m_closing) {
        // The slot may hold a newer barrier by now, and hideProfile would close that one instead.
        // Deferred deletion keeps this object valid until the handler returns.
        if (ModalOverlay::profile() == this)
            ModalOverlay::hideProfile();
        return;
    }
    // The release of the click that opened the card may arrive here; it arms the barrier without
    // closing anything.
    if (isInserted())
        m_armed = true;
}

void ProfileDismissBarrier::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        if (ModalOverlay::profile() == this)
            ModalOverlay::hideProfile();
        return;
    }
    OverlayEntry::keyPressEvent(e);
}

// Sees events for the whole application, so the tests narrow them down first, and the type tests
// must precede the casts. Returning true for Escape keeps the key from the widget it was meant
// for.
bool ProfileDismissBarrier::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in this window closes the card wherever the focus is.
    if (event->type() == QEvent::KeyPress && isInserted() && watched->isWidgetType() && host()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && static_cast<QWidget*>(watched)->window() == host()->window() && ModalOverlay::profile() == this) {
        ModalOverlay::hideProfile();
        return true;
    }
    if (event->type() == QEvent::Show && isInserted() && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w->windowType() == Qt::Popup && !isAncestorOf(w)) {
            QPointer<ProfileDismissBarrier> self(this);
            // Put off to the next turn of the event loop so that the overlay is not taken apart
            // inside the popup's own show event. The slot is compared again then, as the card may
            // have been closed or replaced meanwhile.
            QTimer::singleShot(0, this, [self] {
                if (self && ModalOverlay::profile() == self)
                    ModalOverlay::hideProfile();
            });
        }
    }
    return OverlayEntry::eventFilter(watched, event);
}

// Each setter replaces the earlier callback, and an empty function brings back the default. A card
// already open keeps the name, ID and head it was built with.
void ModalOverlay::setProfileSource(std::function<ProfileInfo()> source) { overlaySlots().source = std::move(source); }

void ModalOverlay::setProfileHeadFactory(std::function<QWidget*()> factory) { overlaySlots().head = std::move(factory); }
void ModalOverlay::setLogOutAction(std::function<void()> action) { overlaySlots().logOut = std::move(action); }
void ModalOverlay::setMiniWindowQuery(std::function<bool()> query) { overlaySlots().miniWindow = std::move(query); }

void ModalOverlay::show(QWidget* content, QWidget* context, std::function<void()> closeAction)
{
    // Emptied before the host is known, so a call that finds no host still closes the previous
    // overlay.
    removeEntry(overlaySlots().general);
    QWidget* host = OverlayEntry::hostFor(context);
    if (!host)
        return;
    // The caller's action runs while the overlay is still in its slot; hide empties it afterwards.
    // Calling hide directly skips the action.
    auto* e = new FramedOverlay(host, content, std::nullopt, std::nullopt, [closeAction = std::move(closeAction)] {
        if (closeAction)
            closeAction();
        ModalOverlay::hide();
    });
    overlaySlots().general = e;
    e->insert();
}

void ModalOverlay::hide() { removeEntry(overlaySlots().general); }

void ModalOverlay::showVerify(QWidget* page, QWidget* context, int height)
{
    removeEntry(overlaySlots().verify);
    QWidget* host = OverlayEntry::hostFor(context);
    if (!host)
        return;
    // The width is fixed at 480 and the caller sets the height, so the page's own size hint does
    // not size the panel.
    auto* e = new FramedOverlay(host, page, 480, height, [] { ModalOverlay::hideVerify(); });
    overlaySlots().verify = e;
    e->insert();
}

void ModalOverlay::hideVerify() { removeEntry(overlaySlots().verify); }

void ModalOverlay::showProfile(QWidget* context, QPoint anchor, QSize anchorSize)
{
    removeEntry(overlaySlots().profile);
    QWidget* host = OverlayEntry::hostFor(context);
    if (!host)
        return;
    auto* barrier = new ProfileDismissBarrier(host);
    auto* card = new ProfileCard(barrier);
    // The anchor arrives in global coordinates. An anchor at (20, 600) in the host, 28 wide, gives
    // a box at (40, 553) of 200 x 109, overlapping the anchor by 8.
    const QPoint inHost = host->mapFromGlobal(anchor);
    const QRect box(inHost.x() + anchorSize.width() - 8, inHost.y() - 47, 200, 109);
    const bool mini = overlaySlots().miniWindow && overlaySlots().miniWindow();
    const QRectF pointer = profilePointerRect(box, mini);
    barrier->setCard(card, box, new ProfilePointer(pointer, mini, barrier), pointer);
    // Stored before insertion, because the barrier's handlers close the card only while profile()
    // returns that barrier.
    overlaySlots().profile = barrier;
    barrier->insert();
    barrier->setFocus(Qt::PopupFocusReason); // for Escape
}

void ModalOverlay::hideProfile() { removeEntry(overlaySlots().profile); }

void ModalOverlay::hideAll()
{
    hide();
    hideProfile();
    hideVerify();
}

OverlayEntry* ModalOverlay::general() { return overlaySlots().general; }
OverlayEntry* ModalOverlay::profile() { return overlaySlots().profile; }
OverlayEntry* ModalOverlay::verify() { return overlaySlots().verify; }

QRect ModalOverlay::profileCardRect()
{
    // The cast yields null for an empty slot, which leads to the empty rectangle.
    auto* b = qobject_cast<ProfileDismissBarrier*>(overlaySlots().profile.data());
    return (b && b->card()) ? b->card()->boxGeometry() : QRect();
}

QRectF ModalOverlay::profilePointerRect(const QRect& card, bool miniWindow)
{
    // Size of the unturned triangle; mini mode swaps the two. For a card at (40, 553) of 200 x 109
    // the normal result is (32, 620.5) at 8 x 14, the mini one (133, 545) at 14 x 8.
    constexpr qreal kWidth = 8, kHeight = 14;
    if (miniWindow)
        return {card.x() + (card.width() - kHeight) / 2.0, card.y() - kWidth, kHeight, kWidth};
    // 8 outside the left edge, its bottom 27.5 above the card's bottom.
    return {card.x() - kWidth, card.y() + card.height() - 27.5 - kHeight, kWidth, kHeight};
}

} // namespace app
