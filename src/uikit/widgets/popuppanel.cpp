/*
 * Shows a floating panel on an overlay layer and lets its title bar drag it. push() finds the
 * host, builds the panel and inserts it; relayout() then sets the box, centred until a drag has
 * stored a place in m_position. TitleBar turns pointer events into dragStart, dragUpdate and
 * dragEnd, which share m_grab, the pointer's offset inside the box. Button, outside tap and
 * notification all close through hidePanel(), and the destructor runs the done callback.
 */
#include "uikit/widgets/popuppanel.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/card.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace app {
namespace {

class TitleBar : public QWidget {
public:
    TitleBar(CommonPopupPanel* panel, bool bottomLine, bool draggable)
        : m_panel(panel), m_line(bottomLine), m_drag(draggable)
    {
        setFixedHeight(CommonPopupPanel::kTitleHeight);
        if (draggable)
            setCursor(Qt::SizeAllCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_line)
            return;
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), SkinMgr::outLine());
    }
    // The global position is mapped to the overlay, because the bar moves with the panel during a
    // drag and its own coordinates would shift under the pointer.
    void mousePressEvent(QMouseEvent* e) override
    {
        e->accept();
        if (m_drag)
            m_panel->dragStart(m_panel->mapFromGlobal(e->globalPosition().toPoint()));
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_drag)
            m_panel->dragUpdate(m_panel->mapFromGlobal(e->globalPosition().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A clamped drag can end with the pointer outside the box. Passed on to the overlay, that
        // release would count as a tap outside and close the panel.
        e->accept();
        m_panel->dragEnd();
    }

private:
    CommonPopupPanel* m_panel;
    bool m_line, m_drag;
};

} // namespace

// Area 1000 x 700 and panel 304 x 200 give (348, 250); an offset of (0, -300) makes y -50, which
// is raised to 54. The inner std::max keeps the upper bound from falling below the lower one, as
// std::clamp requires.
QPoint CommonPopupPanel::placeCentred(QSize area, QSize panel, std::optional<QPointF> centerOffset)
{
    double x = (area.width() - panel.width()) / 2.0;
    double y = (area.height() - panel.height()) / 2.0;
    if (centerOffset) {
        x += centerOffset->x();
        y += centerOffset->y();
    }
    x = std::clamp(x, 0.0, std::max(0.0, double(area.width() - panel.width())));
    y = std::clamp(y, double(kTopLimit), std::max(double(kTopLimit), double(area.height() - panel.height())));
    return QPointF(x, y).toPoint();
}

// Unlike in placeCentred, a panel too tall for the space under the top limit goes above it: height
// 680 in an area 700 high gives y = 20, not 54.
QPoint CommonPopupPanel::clampDrag(QPointF topLeft, QSize area, QSize panel)
{
    double x = std::max(0.0, topLeft.x());
    double y = std::max(double(kTopLimit), topLeft.y());
    // The far limits come last and win when the panel is larger than the area.
    if (x + panel.width() > area.width())
        x = area.width() - panel.width();
    if (y > area.height() - panel.height())
        y = area.height() - panel.height();
    return QPointF(x, y).toPoint();
}

CommonPopupPanel::CommonPopupPanel(QWidget* host, QWidget* content, Options options, std::function<void()> done)
    : OverlayEntry(host)
    , m_o(std::move(options))
    , m_panel(new Card(boxlooks::popup, this))
    , m_done(std::move(done))
{
    m_panel->setFixedWidth(m_o.fWidth + m_panel->shadowMargins().left() + m_panel->shadowMargins().right());
    auto* col = new QVBoxLayout(m_panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new TitleBar(this, m_o.bottomLine, m_o.draggable);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(0);
    auto* title = new QLabel(m_o.title, bar);
    title->setFont(FontTable::uiFont(18, 700));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(title);
    row->addStretch(1);
    if (m_o.rightWidget) {
        row->addWidget(m_o.rightWidget);
        row->addSpacing(12);
    }
    auto* icon = new TintedSvgIcon(QString(), Qt::transparent, QSize(24, 24));
    HoverLightContainer::Options co;
    co.padding = {};
    co.borderRadius = 2;
    co.hoverColor = SkinMgr::surfaceLight();
    co.onTap = [this] { hidePanel(); };
    auto* close = new HoverLightContainer(icon, co, bar);
    close->setObjectName(QStringLiteral("panelClose"));
    row->addWidget(close);
    col->addWidget(bar);
    if (content) {
        content->setParent(m_panel);
        col->addWidget(content, m_o.shrinkWrap ? 0 : 1);
    }
    SkinMgr::follow(this, [title, icon] {
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        title->setPalette(pal);
        icon->setSvg(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_close.svg") : QStringLiteral("assets/svg/svg_close.svg"));
    });
    m_closeAllId = addNotify(corekit::NotifyKey::ON_CLOSE_ALL_PANEL, [this](const QVariant&) { hidePanel(); });
}

// Runs done whether the panel dies through hidePanel() or with its parent. The object is already
// being destroyed, so the callback must not use it.
CommonPopupPanel::~CommonPopupPanel()
{
    if (m_done) {
        auto d = std::move(m_done);
        m_done = nullptr;
        d();
    }
}

// Without a host, content stays with the caller and done is dropped uncalled.
CommonPopupPanel* CommonPopupPanel::push(QWidget* context, QWidget* content, Options options, std::function<void()> done)
{
    QWidget* host = OverlayEntry::hostFor(context);
    if (!host)
        return nullptr;
    auto* p = new CommonPopupPanel(host, content, std::move(options), std::move(done));
    p->insert();
    return p;
}

QRect CommonPopupPanel::panelRect() const { return m_panel->boxGeometry(); }

void CommonPopupPanel::hidePanel()
{
    if (!isInserted())
        return;
    dispose(); // the close-all subscription ends with the panel
    takeOut();
    // Not a plain delete, since the call can come from the close button or from this object's own
    // mouse handler, which must still return.
    deleteLater();
}

void CommonPopupPanel::relayout()
{
    OverlayEntry::relayout();
    QSize s = m_panel->boxSizeHint();
    s.setWidth(m_o.fWidth);
    // Leaves room for the top limit: a height of 700 allows 646. A height of 80 would allow only
    // 26, so the title bar's 49 is the floor. With shrinkWrap the height is not capped.
    if (!m_o.shrinkWrap)
        s.setHeight(std::min(s.height(), std::max(kTitleHeight, height() - kTopLimit)));
    const QPoint pos = m_position ? *m_position : placeCentred(size(), s, m_o.centerOffset);
    m_panel->setBoxGeometry(QRect(pos, s));
}

// With the box at (348, 250), a press at (400, 260) stores (52, 10). Moving to (500, 300) then
// puts the corner at (448, 290), so the panel does not jump to the pointer.
void CommonPopupPanel::dragStart(QPoint pos) { m_grab = pos - panelRect().topLeft(); }

void CommonPopupPanel::dragUpdate(QPoint pos)
{
    if (!m_grab)
        return;
    const QSize box = panelRect().size();
    m_position = clampDrag(QPointF(pos - *m_grab), size(), box);
    m_panel->setBoxGeometry(QRect(*m_position, box));
}

void CommonPopupPanel::dragEnd() { m_grab.reset(); }

void CommonPopupPanel::mousePressEvent(QMouseEvent* e) { e->accept(); }

void CommonPopupPanel::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (m_o.isDimissible && !panelRect().contains(e->position().toPoint()))
        hidePanel();
}

} // namespace app
