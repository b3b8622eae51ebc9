/*
 * Opens two kinds of animated panel on overlay layers. RightSlidePopupPanel keeps its width and
 * moves in from the right edge; SidePanel stays in place and grows downwards inside a SideContent.
 * In both, an animation step stores a value and calls relayout(), which sets the panel's geometry
 * and repaints the box behind it. Closing runs the animation back, and the entry is taken out only
 * when that run finishes. SidePanel keeps its single open entry in current().
 */
#include "uikit/widgets/sidepanels.h"

#include "uikit/boxstyle.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {
namespace {

// The button comes without a parent; the layout it is added to supplies one, and with it the
// owner.
QWidget* closeButton(std::function<void()> onTap)
{
    auto* icon = new TintedSvgIcon(QString(), QColor(), QSize(24, 24));
    SkinMgr::follow(icon, [icon] {
        icon->setSvg(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_close.svg") : QStringLiteral("assets/svg/svg_close.svg"));
    });
    HoverLightContainer::Options o;
    o.padding = {};
    o.borderRadius = 2;
    o.hoverColor = SkinMgr::surfaceLight();
    o.onTap = std::move(onTap);
    auto* b = new HoverLightContainer(icon, o);
    b->setObjectName(QStringLiteral("panelClose"));
    return b;
}

class TopBar : public QWidget {
public:
    TopBar(bool line) : m_line(line) { setFixedHeight(49); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_line) {
            QPainter p(this);
            p.fillRect(QRect(0, height() - 1, width(), 1), SkinMgr::outLine());
        }
    }

private:
    bool m_line;
};

} // namespace

RightSlidePopupPanel::RightSlidePopupPanel(QWidget* host, QWidget* body, QWidget* title, int width, QWidget* rightWidget, bool showLine)
    : OverlayEntry(host)
    , m_panel(new QWidget(this))
    , m_width(width > 0 ? width : 1)
    , m_showLine(showLine)
    , m_anim(new QVariantAnimation(this))
{
    auto* col = new QVBoxLayout(m_panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new TopBar(showLine);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    if (title)
        row->addWidget(title, 1);
    if (rightWidget) {
        row->addWidget(rightWidget);
        row->addSpacing(12);
    }
    row->addWidget(closeButton([this] { close(); }));
    col->addWidget(bar);
    if (body)
        col->addWidget(body, 1);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toReal()); });
}

RightSlidePopupPanel* RightSlidePopupPanel::push(QWidget* context, QWidget* body, QWidget* title, int width,
                                                 QWidget* rightWidget, bool showLine, QString name)
{
    QWidget* host = OverlayEntry::hostFor(context);
    // Without a host, body, title and rightWidget stay with the caller.
    if (!host)
        return nullptr;
    auto* p = new RightSlidePopupPanel(host, body, title, width, rightWidget, showLine);
    p->setObjectName(name);
    p->insert();
    p->m_anim->setDuration(260);
    p->m_anim->setStartValue(0.0);
    p->m_anim->setEndValue(1.0);
    p->m_anim->start();
    return p;
}

QWidget* RightSlidePopupPanel::title(const QString& text)
{
    auto* l = new QLabel(text);
    l->setFont(FontTable::uiFont(18, 600));
    SkinMgr::follow(l, [l] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        l->setPalette(pal);
    });
    return l;
}

QRect RightSlidePopupPanel::panelRect() const { return m_panel->geometry(); }

void RightSlidePopupPanel::setProgress(qreal p)
{
    m_progress = p;
    relayout();
}

// In a window 1000 wide, a panel of 400 has x = 1000 at progress 0, 800 at 0.5 and 600 at 1. Its
// size does not depend on the progress, so the body is not resized on each step.
void RightSlidePopupPanel::relayout()
{
    OverlayEntry::relayout();
    const int x = width() - static_cast<int>(m_width * m_progress);
    m_panel->setGeometry(x, 0, m_width, height());
    update();
}

// m_closing stops a second call, which would connect the removal again and restart the run.
// Closing while still opening starts from m_progress, so a panel 0.4 of the way in slides out from
// there.
void RightSlidePopupPanel::close()
{
    if (m_closing || !isInserted())
        return;
    m_closing = true;
    m_anim->stop();
    m_anim->setDuration(220);
    m_anim->setStartValue(m_progress);
    m_anim->setEndValue(0.0);
    // Connected only now, so that the end of the opening run does not remove the panel.
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        takeOut();
        deleteLater();
    });
    m_anim->start();
}

void RightSlidePopupPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBox(p, QRectF(m_panel->geometry()), boxlooks::rightSlidePanel);
}

void RightSlidePopupPanel::mousePressEvent(QMouseEvent* e) { e->accept(); }

// ---- SidePanel -----------------------------------------------------------------------

namespace {

// The entry behind SidePanel. open() runs the height from fBeginH to the wanted height; shrink()
// takes it from the current height back to fBeginH and then calls done.
class SideContent : public OverlayEntry {
public:
    SideContent(QWidget* host, QWidget* child, int left, int top, int height, int width, SidePanel::Options o)
        : OverlayEntry(host), m_left(left), m_top(top), m_height(height), m_width(width), m_o(std::move(o))
    {
        m_panel = new QWidget(this);
        auto* l = new QVBoxLayout(m_panel);
        l->setContentsMargins(0, 0, 0, 0);
        if (child) {
            child->setParent(m_panel);
            l->addWidget(child);
        }
        m_anim = new QVariantAnimation(this);
        m_anim->setDuration(m_o.animationDurationMs);
        m_anim->setEasingCurve(QEasingCurve::InOutCubic);
        m_anim->setStartValue(double(m_o.fBeginH));
        m_anim->setEndValue(double(height));
        m_current = m_o.fBeginH;
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_current = v.toReal();
            relayout();
        });
    }
    void open() { m_anim->start(); }
    // Call it once: a second call would add another finished connection and done would run twice.
    // SidePanel::close() checks closing() for this.
    void shrink(std::function<void()> done)
    {
        m_closing = true;
        m_anim->stop();
        m_anim->setStartValue(m_current);
        m_anim->setEndValue(double(m_o.fBeginH));
        connect(m_anim, &QVariantAnimation::finished, this, [done = std::move(done)] { done(); });
        m_anim->start();
    }
    bool closing() const { return m_closing; }
    SidePanel::Options& options() { return m_o; }
    QRect panelRect() const { return m_panel->geometry(); }
    void relayout() override
    {
        OverlayEntry::relayout();
        // top counts from y = 59 of the overlay, so top = 0 puts the panel at y = 59. The height
        // loses its fraction.
        m_panel->setGeometry(m_left, m_top + 59, m_width, static_cast<int>(m_current));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintBox(p, QRectF(m_panel->geometry()), boxlooks::sidePanel);
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        // Tests against the height reached so far: while the panel is opening, a release below its
        // present edge closes it again.
        if (!m_panel->geometry().contains(e->position().toPoint()))
            SidePanel::close();
    }

private:
    QWidget* m_panel;
    int m_left, m_top, m_height, m_width;
    SidePanel::Options m_o;
    QVariantAnimation* m_anim;
    qreal m_current;
    bool m_closing = false;
};

// QPointer turns null by itself when the entry is deleted along with its window, so a later show()
// is not blocked.
QPointer<SideContent>& current()
{
    static QPointer<SideContent> c;
    return c;
}

} // namespace

// Returns without taking child or calling onOpen when a panel is up, one still closing included.
// onOpen runs when the opening starts, not when it ends.
void SidePanel::show(QWidget* child, QWidget* context, int left, int top, int height, int width, Options options)
{
    if (current())
        return;
    QWidget* host = OverlayEntry::hostFor(context);
    if (!host)
        return;
    auto* c = new SideContent(host, child, left, top, height, width, std::move(options));
    current() = c;
    c->insert();
    c->open();
    if (c->options().onOpen)
        c->options().onOpen();
}

void SidePanel::close()
{
    SideContent* c = current();
    if (!c || c->closing())
        return;
    c->shrink([c] {
        // The order matters. onClose is moved out before the options are reset. current() is
        // cleared by hand because deleteLater() leaves the object alive for now, and it is cleared
        // before onClose runs, so the callback can show the next panel.
        auto onClose = std::move(c->options().onClose);
        c->options() = {};
        c->takeOut();
        c->deleteLater();
        current().clear();
        if (onClose)
            onClose();
    });
}

// Still true while the panel shrinks.
bool SidePanel::isShown() { return current() != nullptr; }
QRect SidePanel::panelRect() { return current() ? current()->panelRect() : QRect(); }

} // namespace app
