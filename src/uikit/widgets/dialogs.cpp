/*
 * Builds modal dialogs as full-window layers and sees each one through to its result. A show
 * function finds the host, fills the dialog's card with labels, buttons or given content, and ends
 * in open(), which inserts the layer and gives it focus. Button clicks, taps outside the card and
 * Escape all lead to close(), which takes the layer out, passes focus to a dialog below and hands
 * the result to the callback. The callback is moved out before it runs, so close() and the
 * destructor can't both report.
 */
#include "uikit/widgets/dialogs.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/card.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace app {
namespace {

// A filled dialog button; under the pointer a primary fill drops to 90 % opacity.
class DialogButton : public QAbstractButton {
public:
    // The height includes 2 px that stay unpainted at the bottom, which is why callers write it as
    // a sum: 45 + 2 gives a 45 px fill.
    DialogButton(const QString& text, QColor fill, QColor textColor, bool dimOnHover, int height, QWidget* parent)
        : QAbstractButton(parent), m_fill(fill), m_textColor(textColor), m_dim(dimOnHover)
    {
        setText(text);
        setFixedHeight(height);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent reads
        // underMouse(), so without it the dimmed fill could lag behind the pointer.
        setAttribute(Qt::WA_Hover);
        setFont(FontTable::uiFont(14, 600));
    }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 32, height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Works on a copy, so the dimming starts from the full fill at each repaint instead of
        // adding up.
        QColor fill = m_fill;
        if (m_dim && underMouse())
            fill.setAlphaF(fill.alphaF() * 0.9);
        paintBox(p, QRectF(0, 0, width(), height() - 2), BoxStyle{.fill = fill, .radii = allCorners(4)}); // bottom margin 2
        // The text is centred in the same shortened rectangle as the fill, so it sits in the
        // middle of what is visible.
        p.setPen(m_textColor);
        p.drawText(QRect(0, 0, width(), height() - 2), Qt::AlignCenter, text());
    }

private:
    QColor m_fill, m_textColor;
    bool m_dim;
};

// Creates a wrapping label whose colour is fixed in its palette at creation. Wrapping lets a long
// message grow downwards instead of forcing one long line.
QLabel* label(const QString& text, double px, int weight, QColor color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(px, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setWordWrap(true);
    return l;
}

// The remember label: a tap toggles the box.
// The remember box drawn from the skin: an outlined square, filled with the accent and a
// tick when ticked. The style's own box is a white square on the dark skin.
class SkinCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Replaces the style's drawing entirely, so a text set on the box would not appear. The square
    // is inset by 3 px on each side: a 22 px widget shows a 16 px box.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(SkinMgr::primary());
            p.drawRoundedRect(box, 3, 3);
            QPen tick(SkinMgr::blendOver(SkinMgr::onPrimary(), SkinMgr::primary()), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(tick);
            p.setBrush(Qt::NoBrush);
            // The tick's corners are fractions of the box, so it scales with it. In a 16 px box
            // they lie about (3.5, 8.3), (6.9, 11.5) and (12.5, 4.8) from the top left.
            const QPointF a(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            const QPointF b(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
            const QPointF c(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            p.drawPolyline(QPolygonF{a, b, c});
        } else {
            p.setPen(QPen(SkinMgr::onSurfaceLow(), 1.5));
            p.setBrush(Qt::NoBrush);
            // A pen is centred on its path, so the path moves in by half of the 1.5 px width; the
            // outline then ends on the same outer edge as the ticked square.
            p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        }
    }
    // The style's click area belongs to its own indicator, which is not drawn here, so the whole
    // widget takes the click instead.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A text label that runs a function when the mouse is released over it.
class ClickLabel : public QLabel {
public:
    ClickLabel(const QString& text, std::function<void()> onTap, QWidget* parent)
        : QLabel(text, parent), m_onTap(std::move(onTap))
    {
        setFont(FontTable::uiFont(14));
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        setPalette(pal);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Accepting the press makes Qt send the matching release here and keeps the press from
    // travelling up to the dialog layer.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        // The release arrives here even after the pointer was dragged away, so the position test
        // lets the user back out of a tap.
        if (rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

QString toString(DialogResult r)
{
    switch (r) {
    case DialogResult::cancel: return QStringLiteral("DialogResult.cancel");
    case DialogResult::confirm: return QStringLiteral("DialogResult.confirm");
    case DialogResult::dismiss: return QStringLiteral("DialogResult.dismiss");
    }
    return {};
}

// The card is a child of the layer and is deleted with it. The strong focus policy lets the layer
// take focus by click or Tab too, since Escape is handled in keyPressEvent.
OverlayDialog::OverlayDialog(QWidget* host, Kind kind, bool barrierDismissible, Done done)
    : OverlayEntry(host)
    , m_kind(kind)
    , m_dismissible(barrierDismissible)
    , m_done(std::move(done))
{
    setFocusPolicy(Qt::StrongFocus);
    m_card = new Card(boxlooks::dialog, this);
}

// Reports an empty result if close() has not already taken the callback, for example when the host
// is deleted with the dialog open. The callback runs during destruction, so it must not use the
// dialog.
OverlayDialog::~OverlayDialog()
{
    if (m_done) {
        auto done = std::move(m_done);
        // A moved-from std::function has no guaranteed state, so it is emptied explicitly.
        m_done = nullptr;
        done(std::nullopt);
    }
}

// Finds a button by its exact text anywhere below the dialog, hosted content included. Check boxes
// are abstract buttons too and are skipped. Returns null when nothing matches.
QAbstractButton* OverlayDialog::button(const QString& text) const
{
    for (auto* b : findChildren<QAbstractButton*>())
        if (b->text() == text && !qobject_cast<QCheckBox*>(b))
            return b;
    return nullptr;
}

// Only the remember kind creates a box; for the others this is false.
bool OverlayDialog::remember() const { return m_box && m_box->isChecked(); }

void OverlayDialog::tapRememberLabel()
{
    if (m_box)
        m_box->setChecked(!m_box->isChecked());
}

// Ends the dialog in a fixed order: read the box, store the choice, leave the overlay, pass on
// focus, then report. Outside the overlay a call does nothing.
void OverlayDialog::close(DialogResult result)
{
    if (!isInserted())
        return;
    // A dismissal is no decision, so a ticked box yields {dismiss, false}, whereas the same box
    // with confirm yields {confirm, true}.
    ConfirmDialogWithRememberResult out{result, result == DialogResult::dismiss ? false : remember()};
    if (m_kind == Kind::remember && result != DialogResult::dismiss && out.remember) {
        // Only a decision made with the box ticked stops the asking.
        corekit::LocalStorageUtil::setData(QStringLiteral("exit_ask_each_close_enabled"), false);
        // Sent after the store call, so an observer that reads the setting in response does not
        // run ahead of it.
        corekit::NotifyCenter::instance().postNotification(corekit::NotifyKey::askEachClose);
    }
    takeOut();
    // Keys go on to the dialog now on top, so Escape still reaches it.
    if (QWidget* h = host()) {
        // Qt keeps child widgets in stacking order with the topmost last, so the backward walk
        // meets the uppermost remaining dialog first. With children A, B and this one, B gets the
        // focus and the search ends.
        const QObjectList children = h->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            if (auto* below = qobject_cast<OverlayDialog*>(*it); below && below != this && below->isInserted()) {
                below->setFocus();
                break;
            }
    }
    // The callback leaves the member before deletion is scheduled, so the destructor finds nothing
    // to report.
    auto done = std::move(m_done);
    m_done = nullptr;
    // Deletion is deferred because close() often runs inside a click signal from one of the
    // dialog's own buttons. The callback comes last and gets only local values, so it may open
    // another dialog.
    deleteLater();
    if (done)
        done(out);
}

// Decides whether a tap or Escape may dismiss. The remember kind always allows it, the simple kind
// never, and the other three follow the flag given at construction.
void OverlayDialog::tapOutside()
{
    if (m_kind == Kind::remember || ((m_kind == Kind::confirm || m_kind == Kind::info || m_kind == Kind::content) && m_dismissible))
        close(DialogResult::dismiss);
}

// Gives the card its size hint and centres it over the target widget, or over the layer when there
// is none.
void OverlayDialog::relayout()
{
    OverlayEntry::relayout();
    const QSize s = m_card->sizeHint();
    QPoint centre = rect().center();
    // The guarded pointer turns null when the target is deleted; then, or while the target is
    // hidden, the layer's centre is kept.
    if (m_over && m_over->isVisible())
        centre = mapFromGlobal(m_over->mapToGlobal(m_overArea.center()));
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // In a 1000 px layer a 300 px card centred at 950 would start at 800 and is held at 700; in a
    // 200 px layer it starts at 0.
    const int x = std::clamp(centre.x() - s.width() / 2, 0, std::max(0, width() - s.width()));
    const int y = std::clamp(centre.y() - s.height() / 2, 0, std::max(0, height() - s.height()));
    m_card->setGeometry(QRect(QPoint(x, y), s));
}

// Changes the widget the card follows; null returns it to the centre of the layer. The filter
// leaves the old target first, so its moves no longer trigger a layout.
void OverlayDialog::centreOver(QWidget* over, const QRect& area)
{
    if (m_over)
        m_over->removeEventFilter(this);
    m_over = over;
    m_overArea = area;
    if (over)
        over->installEventFilter(this);
    // Before insertion the target is only stored. showSimpleDialog2 relies on this, as it calls
    // here while the card is still empty.
    if (isInserted())
        relayout();
}

// Watches the target without consuming its events, so the target still handles them itself.
bool OverlayDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_over && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        relayout();
    return OverlayEntry::eventFilter(watched, event);
}

// Keeps clicks from reaching the widgets under the layer and ensures that the release is delivered
// here.
void OverlayDialog::mousePressEvent(QMouseEvent* event) { event->accept(); }

void OverlayDialog::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Mouse events that the card's children ignore can travel up to this layer, so a release
    // within the card must not count as a tap outside.
    if (!m_card->geometry().contains(event->position().toPoint()))
        tapOutside();
}

void OverlayDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Back never pops the dialog directly: it dismisses only where a tap outside would.
        if (m_kind != Kind::simple)
            tapOutside();
        // Returning without the base handler leaves the event accepted, so Escape stops here even
        // when the dialog may not be dismissed.
        return;
    }
    QWidget::keyPressEvent(event);
}

// Paints the dimming behind the card. With the tint layer, 138/255 and then 31/255 black leave
// about 0.46 x 0.88 = 0.40 of the background, so it looks about 60 % black. A simple dialog
// without the tint paints nothing.
void OverlayDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_tintLayer) {
        // The route's dimming stays under the dialog's own 12 % layer.
        p.fillRect(rect(), QColor(0, 0, 0, 138));
        p.fillRect(rect(), QColor(0, 0, 0, 31)); // black at 12 %
    } else if (m_kind == Kind::content)
        p.fillRect(rect(), m_barrier);
    else if (m_kind != Kind::simple)
        p.fillRect(rect(), QColor(0, 0, 0, 138)); // the route's default dimming
}

namespace {

// The last step of every show function, called when the card is already filled, so the dialog
// enters the overlay complete.
OverlayDialog* open(OverlayDialog* d)
{
    d->insert();
    d->setFocus();
    return d;
}

QWidget* hostOf(QWidget* context) { return OverlayEntry::hostFor(context); }

} // namespace

// The callback learns only that the dialog ended: it runs alike for the button, a dismissal and
// destruction. If no host is found, the result is null and the callback is dropped without a call.
OverlayDialog* DialogUtils::showInfoDialog(const QString& message, QWidget* context, const QString& title,
                                           bool barrierDismissible, std::function<void()> done)
{
    QWidget* host = hostOf(context);
    if (!host)
        return nullptr;
    auto* d = new OverlayDialog(host, OverlayDialog::Kind::info, barrierDismissible,
                                [done = std::move(done)](auto) { if (done) done(); });
    auto* col = new QVBoxLayout(d->card());
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(16);
    col->addWidget(label(title, 16, 400, SkinMgr::onSurfaceHigh(), d->card()));
    col->addWidget(label(message, 14, 400, SkinMgr::onSurface(), d->card()));
    auto* ok = new DialogButton(QStringLiteral("确定"), SkinMgr::primary(), SkinMgr::onPrimary(), true, 35 + 2, d->card());
    QObject::connect(ok, &QAbstractButton::clicked, d, [d] { d->close(DialogResult::confirm); });
    col->addWidget(ok);
    d->card()->setMinimumWidth(280);
    return open(d);
}

OverlayDialog* DialogUtils::showConfirmDialog(const QString& message, QWidget* context, const QString& title,
                                              const ConfirmOptions& o, std::function<void(std::optional<DialogResult>)> done)
{
    QWidget* host = hostOf(context);
    if (!host)
        return nullptr;
    // Reduces the full result to the button choice and drops the remember flag, while an empty
    // result stays empty.
    auto* d = new OverlayDialog(host, OverlayDialog::Kind::confirm, o.barrierDismissible,
                                [done = std::move(done)](std::optional<ConfirmDialogWithRememberResult> r) {
                                    if (done)
                                        done(r ? std::optional<DialogResult>(r->result) : std::nullopt);
                                });
    // Only a dismissible confirm dialog gets the second, darker layer.
    d->m_tintLayer = o.barrierDismissible;
    auto* col = new QVBoxLayout(d->card());
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(16);
    col->addWidget(label(title, 18, 400, SkinMgr::onSurfaceHigh(), d->card()));
    QLabel* msg = label(message, 16, 400, SkinMgr::onSurface(), d->card());
    // The width applies to the message, not the card: 400 plus the two 24 px margins needs a card
    // of at least 448.
    if (o.dialogWidth)
        msg->setFixedWidth(*o.dialogWidth);
    col->addWidget(msg);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* cancel = new DialogButton(o.cancelText, SkinMgr::primaryLight(), SkinMgr::primary(), false, 45 + 2, d->card());
    auto* confirm = new DialogButton(o.confirmText, SkinMgr::primary(), SkinMgr::onPrimary(), true, 45 + 2, d->card());
    QObject::connect(cancel, &QAbstractButton::clicked, d, [d] { d->close(DialogResult::cancel); });
    QObject::connect(confirm, &QAbstractButton::clicked, d, [d] { d->close(DialogResult::confirm); });
    // Equal stretch shares the row evenly between the two buttons, whatever the length of their
    // texts.
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    col->addLayout(row);
    d->card()->setMinimumWidth(320);
    return open(d);
}

// The left button reports cancel and the right one confirm, so callers must go by the result and
// not by the button's wording.
OverlayDialog* DialogUtils::showConfirmDialogWithRemember(const QString& confirmText, const QString& message, QWidget* context,
                                                          std::function<void(std::optional<ConfirmDialogWithRememberResult>)> done)
{
    QWidget* host = hostOf(context);
    if (!host)
        return nullptr;
    auto* d = new OverlayDialog(host, OverlayDialog::Kind::remember, true, std::move(done));
    d->m_tintLayer = true;
    auto* col = new QVBoxLayout(d->card());
    col->setContentsMargins(24, 20, 24, 20);
    // Spacing is set by hand because the gap above the remember row is 10, not 16.
    col->setSpacing(0);
    col->addWidget(label(QStringLiteral("确认退出"), 18, 400, SkinMgr::onSurfaceHigh(), d->card()));
    col->addSpacing(16);
    col->addWidget(label(message, 16, 400, SkinMgr::onSurface(), d->card()));
    col->addSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* quit = new DialogButton(QStringLiteral("关闭程序"), SkinMgr::primaryLight(), SkinMgr::primary(), false, 45 + 2, d->card());
    auto* confirm = new DialogButton(confirmText, SkinMgr::primary(), SkinMgr::onPrimary(), true, 45 + 2, d->card());
    QObject::connect(quit, &QAbstractButton::clicked, d, [d] { d->close(DialogResult::cancel); });
    QObject::connect(confirm, &QAbstractButton::clicked, d, [d] { d->close(DialogResult::confirm); });
    row->addWidget(quit, 1);
    row->addWidget(confirm, 1);
    col->addLayout(row);
    col->addSpacing(10);
    auto* remember = new QHBoxLayout;
    remember->setSpacing(6);
    // Setting m_box is what makes remember() and tapRememberLabel() work for this dialog.
    d->m_box = new SkinCheckBox(d->card());
    d->m_box->setFixedSize(22, 22);
    d->m_box->setCursor(Qt::PointingHandCursor);
    remember->addWidget(d->m_box);
    // The label belongs to the card and so to the dialog, which is why the lambda can hold a plain
    // pointer to it.
    auto* text = new ClickLabel(QStringLiteral("记住我的选择"), [d] { d->tapRememberLabel(); }, d->card());
    remember->addWidget(text, 1);
    col->addLayout(remember);
    d->card()->setMinimumWidth(360);
    return open(d);
}

// Neither a tap outside nor Escape ends this dialog, so something must call close() on it. On a
// null return the content is untouched and still belongs to the caller.
OverlayDialog* DialogUtils::showSimpleDialog2(QWidget* context, QWidget* content, QWidget* over, const QRect& overArea)
{
    QWidget* host = hostOf(context);
    if (!host || !content)
        return nullptr;
    auto* d = new OverlayDialog(host, OverlayDialog::Kind::simple, false, {});
    // An invalid rectangle, such as the default one, means the whole target widget.
    if (over)
        d->centreOver(over, overArea.isValid() ? overArea : over->rect());
    auto* col = new QVBoxLayout(d->card());
    col->setContentsMargins(0, 0, 0, 0);
    // From here on the card owns the content, which is deleted along with the dialog.
    content->setParent(d->card());
    col->addWidget(content);
    return open(d);
}

// Wraps caller-built content in a dialog that adds only the barrier. The cast of card() to Card
// holds because the constructor creates exactly that type.
OverlayDialog* DialogUtils::showContentDialog(QWidget* context, QWidget* content, const QColor& barrier,
                                              std::function<void()> done, bool barrierDismissible)
{
    QWidget* host = hostOf(context);
    if (!host || !content)
        return nullptr;
    auto* d = new OverlayDialog(host, OverlayDialog::Kind::content, barrierDismissible, [done = std::move(done)](auto) {
        if (done)
            done();
    });
    // Must be set before open(), since the content kind paints its background from this colour
    // alone.
    d->m_barrier = barrier;
    // The content paints its own box, corners included.
    static_cast<Card*>(d->card())->setBoxStyle(BoxStyle{});
    auto* col = new QVBoxLayout(d->card());
    col->setContentsMargins(0, 0, 0, 0);
    content->setParent(d->card());
    col->addWidget(content);
    return open(d);
}

} // namespace app
