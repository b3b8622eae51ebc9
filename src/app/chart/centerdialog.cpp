/*
 * Shows modal dialogs as a centred card over a dimming barrier. Showing a dialog creates a route
 * on the host window; the route's constructor builds the page, which in turn asks the dialog for
 * its body, and then starts the fade-in. The buttons, the close icon, a click on the barrier and
 * the dialog's destructor all end in the route's pop(), which announces the closing first and
 * fades out afterwards. The route deletes itself when that fade ends, so the dialog and the page
 * refer to it through guarded pointers.
 */
#include "app/chart/centerdialog.h"

#include "app/chart/chartcontrolkit.h"
#include "uikit/boxshadow.h"
#include "uikit/skinmgr.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app::chart {

// ---- route ----

CenterModalPopupRoute::CenterModalPopupRoute(QWidget* host, PageBuilder builder) : OverlayEntry(host)
{
    setObjectName(QStringLiteral("centerModalPopupRoute"));
    // The builder runs inside this constructor and must return a page, as the result is used
    // unchecked.
    m_page = builder(this);
    m_page->setParent(this);
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(0);
    m_page->setGraphicsEffect(m_fade);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(kFadeMs);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setEasingCurve(QEasingCurve::Linear);
    // The barrier fades with the page: without a repaint of the whole route it would stay as
    // clear as its first frame, and the dialog would not look modal.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fade->setOpacity(v.toDouble());
        update();
    });
    // Also fires at the end of the fade-in, hence the test; only a popped route is taken out and
    // deleted. Stopping the animation early in pop() does not emit it.
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        if (m_popped) {
            takeOut();
            deleteLater();
        }
    });
    insert();
    // Qt does not show a child added to a parent that is already visible, so the page is shown
    // explicitly.
    m_page->show();
    m_anim->start();
}

void CenterModalPopupRoute::relayout()
{
    OverlayEntry::relayout();
    // The page is null until the builder has returned.
    if (!m_page)
        return;
    const int w = CenterDialogPage::kWidth;
    // A page that reports no height for the fixed width falls back to its size hint, and the
    // result is at least 1. In a 1000 by 700 route, a page 200 high lands at 293, 250.
    const int h = std::max(1, m_page->heightForWidth(w) > 0 ? m_page->heightForWidth(w) : m_page->sizeHint().height());
    m_page->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void CenterModalPopupRoute::pop()
{
    if (m_popped)
        return;
    // Set before the signal, so a handler that closes the dialog again returns at the check above.
    m_popped = true;
    // The fading layer stops taking mouse input at once, so clicks reach the window below during
    // the fade-out.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    emit popped();
    m_anim->stop();
    // Starts from the opacity reached so far, so closing during the fade-in does not jump to full
    // strength. The duration shrinks with it: at 0.5 it is 76 ms, and the added 1 keeps it above
    // zero at opacity 0.
    m_anim->setStartValue(m_fade->opacity());
    m_anim->setEndValue(0.0);
    m_anim->setDuration(int(kFadeMs * m_fade->opacity()) + 1);
    m_anim->start();
}

void CenterModalPopupRoute::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor barrier(0, 0, 0, 84);
    // The opacity effect sits on the page only, so the barrier has to scale its own alpha: 84 at
    // full strength, about 42 halfway.
    barrier.setAlphaF(barrier.alphaF() * m_fade->opacity());
    p.fillRect(rect(), barrier);
}

// Accepted so that the press does not travel on to the host underneath.
void CenterModalPopupRoute::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CenterModalPopupRoute::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Clicks that the card's widgets ignore propagate up to the route as well, so the position
    // decides whether the barrier was hit.
    if (m_page && !m_page->geometry().contains(event->position().toPoint()))
        pop();
}

// ---- page ----

namespace {

class CloseIcon : public HoverWidget {
public:
    CloseIcon(std::function<void()> onTap, QWidget* parent) : HoverWidget(parent)
    {
        setObjectName(QStringLiteral("centerDialogClose"));
        setFixedSize(32, 32);
        takeTaps(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintHoverFill(p);
        // Chosen at paint time, so a repaint is enough to follow a change of skin.
        const QString path = SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_close.svg") : QStringLiteral("assets/svg/svg_close.svg");
        paintIcon(p, path, QRectF(4, 4, 24, 24));
    }
};

constexpr qreal kShadowBlur = 6;

} // namespace

CenterDialogPage::CenterDialogPage(CenterModalPopupRoute* route, BodyBuilder body) : QWidget(route), BaseState(this), m_route(route)
{
    setObjectName(QStringLiteral("centerDialogPage"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    initState();
    // The body is built before the close icon, which is then raised so that it stays clickable
    // above the body.
    m_body = body ? body(this) : nullptr;
    if (m_body)
        lay->addWidget(m_body);
    else
        setMinimumHeight(1);
    m_close = new CloseIcon([this] { dismiss(); }, this);
    // Uses the fixed width because the page has not been laid out yet: 414 - 5 - 32 puts the icon
    // at x 377.
    m_close->move(kWidth - 5 - m_close->width(), 5);
    m_close->raise();
    SkinMgr::follow(this, [this] { update(); });
}

CenterDialogPage::~CenterDialogPage() { dispose(); }

void CenterDialogPage::dismiss()
{
    if (m_route)
        m_route->pop();
}

void CenterDialogPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor shadow = SkinMgr::onSurfaceLow();
    shadow.setAlphaF(0.2);
    const QRectF card = QRectF(rect());
    paintBoxShadow(p, card, 2, BoxShadow{shadow, {}, kShadowBlur});
    p.setPen(Qt::NoPen);
    p.setBrush(SkinMgr::surface());
    p.drawRoundedRect(card, 2, 2);
}

// ---- dialog ----

BaseCenterDialog::BaseCenterDialog(QWidget* context) : m_context(context) {}

BaseCenterDialog::~BaseCenterDialog()
{
    // The route is not owned by this object and would stay on screen without this. The done
    // callback still runs here, but the derived part of the dialog is already gone, so it must not
    // rely on that.
    if (m_route && !m_route->isPopped())
        m_route->pop();
}

bool BaseCenterDialog::show(std::function<void()> done)
{
    QWidget* host = OverlayEntry::hostFor(m_context);
    if (!host || m_shown)
        return false;
    // Never reset, so one object can be shown once; a second call returns false even after
    // closing.
    m_shown = true;
    auto* route = new CenterModalPopupRoute(host, [this](CenterModalPopupRoute* r) {
        auto* page = new CenterDialogPage(r, [this](CenterDialogPage* pg) {
            // Stored before the body is built, so page() already works inside buildBodyWidget();
            // route() is still null there, as the route's constructor has not returned.
            m_page = pg;
            return buildBodyWidget(pg);
        });
        return page;
    });
    m_route = route;
    // Runs when closing starts, not when the fade has ended, so the layer may still be visible
    // during the callback.
    connect(route, &CenterModalPopupRoute::popped, this, [done = std::move(done)] {
        if (done)
            done();
    });
    route->relayout();
    return true;
}

void BaseCenterDialog::dismiss()
{
    if (m_page)
        m_page->dismiss();
}

// ---- tips dialog ----

CenterTipsDialog::CenterTipsDialog(QWidget* context, QString content, Options options)
    : BaseCenterDialog(context), m_content(std::move(content)), m_options(std::move(options))
{
}

// The caller does not own the result. It is null if the dialog could not be shown, and otherwise
// becomes invalid after closing, so a pointer kept for longer should be a QPointer.
CenterTipsDialog* CenterTipsDialog::open(QWidget* context, QString content, Options options)
{
    auto* d = new CenterTipsDialog(context, std::move(content), std::move(options));
    // Deletion is deferred because the callback runs inside the route's signal, possibly from a
    // button of this very dialog.
    if (!d->show([d] { d->deleteLater(); })) {
        delete d;
        return nullptr;
    }
    return d;
}

QWidget* CenterTipsDialog::positiveButton() const
{
    // Found by object name, so the name must match the one set in buildBodyWidget().
    return page() ? page()->findChild<QWidget*>(QStringLiteral("centerTipsPositive")) : nullptr;
}

QWidget* CenterTipsDialog::negativeButton() const
{
    return page() ? page()->findChild<QWidget*>(QStringLiteral("centerTipsNegative")) : nullptr;
}

QWidget* CenterTipsDialog::buildBodyWidget(CenterDialogPage* page)
{
    auto* body = new QWidget(page);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(16, 0, 16, 16);
    col->setSpacing(0);

    auto* title = new QLabel(m_options.title, body);
    title->setObjectName(QStringLiteral("centerTipsTitle"));
    title->setFixedHeight(49);
    title->setFont(uiFont(18, 700));
    auto* text = new QLabel(m_content, body);
    text->setObjectName(QStringLiteral("centerTipsContent"));
    text->setWordWrap(true);
    text->setFont(uiFont(15));
    auto applyColours = [title, text] {
        for (QLabel* l : {title, text}) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceHigh());
            l->setPalette(pal);
        }
    };
    SkinMgr::follow(body, applyColours);
    col->addWidget(title);
    col->addWidget(text);
    col->addSpacing(16);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const bool vip = m_options.vipStyle;
    // Without the negative button the positive one fills the row. With both, the margins leave 382
    // of 414, the gap takes 12, and equal stretch gives each 185.
    if (!m_options.hideNegativeButton) {
        auto* cancel = new ChartTextButton(
            QString::fromUtf8(kNegative),
            [vip] {
                return ChartTextButton::Look{vip ? SkinMgr::zvip() : SkinMgr::primaryLight(),
                                             vip ? SkinMgr::onzvip() : QColor::fromRgba(0xFF5073CC), uiFont(15, 700)};
            },
            [page] { page->dismiss(); }, body);
        cancel->setObjectName(QStringLiteral("centerTipsNegative"));
        cancel->setFixedHeight(45);
        row->addWidget(cancel, 1);
        row->addSpacing(12);
    }
    auto* positive = new ChartTextButton(
        m_options.positive,
        [vip] {
            return ChartTextButton::Look{vip ? SkinMgr::zvip() : SkinMgr::primary(),
                                         vip ? SkinMgr::onzvip() : SkinMgr::onPrimary(), uiFont(15, 700)};
        },
        [call = m_options.onPositiveCall, page] {
            // The caller may close or replace things inside the call.
            QPointer<CenterDialogPage> guard(page);
            // The callback runs before closing, so the dialog still counts as showing inside it.
            // The negative button has no callback of its own; it only closes the dialog.
            if (call)
                call();
            if (guard)
                guard->dismiss();
        },
        body);
    positive->setObjectName(QStringLiteral("centerTipsPositive"));
    positive->setFixedHeight(45);
    row->addWidget(positive, 1);
    col->addLayout(row);
    return body;
}

} // namespace app::chart
