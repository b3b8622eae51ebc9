/*
 * Turns drags on a float window's edges and corners into new frames for that window. Eight child
 * handles pass press, move and release to onResizeStart, onResizeUpdate and onResizeEnd, which
 * work in that order. The start stores frame, cursor and scale; an update computes a rectangle
 * from those, smooths a moving left or top edge and hands the result to the platform's window
 * engine; the end clears the state, tells the active collapse controller and reports the frame to
 * the main window. Cursor and frame are in physical pixels, the minimum size in logical ones.
 */
#include "app/windows/subwindowresizelayer.h"

#include "app/windows/subtomainchannel.h"
#include "app/windows/subwindowcollapse.h"
#include "app/windows/subwindowgeometry.h"
#include "platform/platform.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QRegion>
#include <QScreen>

namespace app {
namespace {

using Dir = SubWindowResizeDir;

// A corner passes two of these four tests, so nw changes width and height through the same
// branches as w and n; for n or s both horizontal tests fail and the width is left alone.
bool westSide(Dir d) { return d == Dir::w || d == Dir::nw || d == Dir::sw; }
bool eastSide(Dir d) { return d == Dir::e || d == Dir::ne || d == Dir::se; }
bool northSide(Dir d) { return d == Dir::n || d == Dir::nw || d == Dir::ne; }
bool southSide(Dir d) { return d == Dir::s || d == Dir::sw || d == Dir::se; }

Qt::CursorShape cursorFor(Dir d)
{
    switch (d) {
    case Dir::n:
    case Dir::s:
        return Qt::SizeVerCursor;
    case Dir::w:
    case Dir::e:
        return Qt::SizeHorCursor;
    case Dir::nw:
    case Dir::se:
        return Qt::SizeFDiagCursor;
    default:
        return Qt::SizeBDiagCursor;
    }
}

// Covers one strip or corner and keeps no drag state of its own. The layer is its parent and
// deletes it, so the plain pointer carries no ownership.
class ResizeHandle : public QWidget {
public:
    ResizeHandle(Dir dir, SubWindowResizeLayer* layer) : QWidget(layer), m_dir(dir), m_layer(layer)
    {
        setCursor(cursorFor(dir));
        setObjectName(QStringLiteral("resizeHandle%1").arg(int(dir)));
    }
    [[nodiscard]] Dir dir() const { return m_dir; }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_layer->onResizeStart(m_dir, e->globalPosition());
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            m_layer->onResizeUpdate(e->globalPosition());
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        m_layer->onResizeEnd();
        e->accept();
    }

private:
    Dir m_dir;
    SubWindowResizeLayer* m_layer;
};

double fallbackScale()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->devicePixelRatio() : 1.0;
}

QList<SubWindowResizeLayer::Screen> currentScreens()
{
    QList<SubWindowResizeLayer::Screen> out;
    for (const platform::ScreenDesc& d : platform::Platform::instance().screens().screens())
        out.push_back({QRectF(d.workArea), d.devicePixelRatio, d.primary});
    return out;
}

} // namespace

SubWindowResizeLayer::SubWindowResizeLayer(qint64 windowId, double minWidth, double minHeight, QWidget* parent)
    : QWidget(parent), m_windowId(windowId), m_minWidth(minWidth), m_minHeight(minHeight)
{
    setObjectName(QStringLiteral("subWindowResizeLayer"));
    setAttribute(Qt::WA_NoSystemBackground);
    for (Dir d : {Dir::n, Dir::s, Dir::w, Dir::e, Dir::nw, Dir::ne, Dir::sw, Dir::se})
        m_handles << new ResizeHandle(d, this);
}

void SubWindowResizeLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int W = width();
    const int H = height();
    QRegion mask;
    for (QWidget* h : std::as_const(m_handles)) {
        QRect r;
        switch (static_cast<ResizeHandle*>(h)->dir()) {
        // Strips leave out kCorner at both ends so as not to overlap the corners: at a width of
        // 400 the top one starts at x 16 and is 368 long. At 32 or less it is empty and adds
        // nothing to the mask.
        case Dir::n: r = QRect(kCorner, 0, W - 2 * kCorner, kStrip); break;
        case Dir::s: r = QRect(kCorner, H - kStrip, W - 2 * kCorner, kStrip); break;
        case Dir::w: r = QRect(0, kCorner, kStrip, H - 2 * kCorner); break;
        case Dir::e: r = QRect(W - kStrip, kCorner, kStrip, H - 2 * kCorner); break;
        case Dir::nw: r = QRect(0, 0, kCorner, kCorner); break;
        case Dir::ne: r = QRect(W - kCorner, 0, kCorner, kCorner); break;
        case Dir::sw: r = QRect(0, H - kCorner, kCorner, kCorner); break;
        case Dir::se: r = QRect(W - kCorner, H - kCorner, kCorner, kCorner); break;
        }
        h->setGeometry(r);
        mask += r;
    }
    // Only the handles take the pointer; everything else reaches the page below.
    setMask(mask);
}

// The edge opposite the drag is the anchor: the size is clamped first and the origin follows from
// it. Dragging w by +50 from x 100, width 400, gives width 350 and left 150; by +300 with a
// minimum of 200 it stops at width 200 and left 300, so the right edge stays at 500.
QRectF SubWindowResizeLayer::computeRawResizeRect(SubWindowResizeDir dir, QPointF cursor, const QRectF& start,
                                                  QPointF startCursor, double minWidth, double minHeight)
{
    const double dx = cursor.x() - startCursor.x();
    const double dy = cursor.y() - startCursor.y();
    double w = start.width();
    double h = start.height();
    if (westSide(dir))
        w = start.width() - dx;
    else if (eastSide(dir))
        w = start.width() + dx;
    if (northSide(dir))
        h = start.height() - dy;
    else if (southSide(dir))
        h = start.height() + dy;
    w = std::max(minWidth, w);
    h = std::max(minHeight, h);
    const double right = start.x() + start.width();
    const double bottom = start.y() + start.height();
    const double left = westSide(dir) ? right - w : start.x();
    const double top = northSide(dir) ? bottom - h : start.y();
    return QRectF(left, top, w, h);
}

// The two optionals carry the last smoothed edge from call to call. While empty they let the raw
// edge through; after that a stored 100 and a raw 200 give 100 + 100 × 0.48 = 148, then 172.96 on
// the next step.
QRectF SubWindowResizeLayer::applyPositionSmoothing(SubWindowResizeDir dir, const QRectF& raw, const QRectF& start,
                                                    std::optional<double>& smoothedLeft,
                                                    std::optional<double>& smoothedTop, double minWidth,
                                                    double minHeight)
{
    if (!westSide(dir) && !northSide(dir))
        return raw;
    double l = raw.x();
    double w = raw.width();
    if (westSide(dir)) {
        if (smoothedLeft)
            l = *smoothedLeft + (l - *smoothedLeft) * kSmoothing;
        const double right = start.x() + start.width();
        // The size is clamped again after smoothing and the edge is derived back from it, so the
        // right side stays put; the clamped edge is the one stored.
        w = std::max(minWidth, right - l);
        l = right - w;
        smoothedLeft = l;
    }
    double t = raw.y();
    double h = raw.height();
    if (northSide(dir)) {
        if (smoothedTop)
            t = *smoothedTop + (t - *smoothedTop) * kSmoothing;
        const double bottom = start.y() + start.height();
        h = std::max(minHeight, bottom - t);
        t = bottom - h;
        smoothedTop = t;
    }
    return QRectF(l, t, w, h);
}

// Work areas are logical, so each is multiplied by its own scale before the test: 1920 × 1040 at
// 1.5 covers 2880 × 1560. Right and bottom bounds are excluded, so a centre on the seam between
// two adjoining areas is not counted in both.
double SubWindowResizeLayer::pickScaleFactorForPhysicalRect(const QRectF& frame, const QList<Screen>& screens,
                                                            double fallback)
{
    const Screen* primary = nullptr;
    for (const Screen& s : screens) {
        if (s.primary && !primary)
            primary = &s;
    }
    const QPointF c = frame.center();
    for (const Screen& s : screens) {
        const double k = s.scale > 0 ? s.scale : fallback;
        const QRectF a(s.workArea.x() * k, s.workArea.y() * k, s.workArea.width() * k, s.workArea.height() * k);
        if (c.x() >= a.left() && c.x() < a.left() + a.width() && c.y() >= a.top() && c.y() < a.top() + a.height())
            return k;
    }
    return primary && primary->scale > 0 ? primary->scale : fallback;
}

QPointF SubWindowResizeLayer::cursorPhysical(QPointF pointer) const
{
    // A position of (0, 0) is taken as no answer; the event's logical position times the drag's
    // scale is used instead.
    const QPointF c = WindowsWindowPlatformService().getCursorScreenPosition();
    if (c != QPointF(0, 0))
        return c;
    const double k = m_scale.value_or(fallbackScale());
    return pointer * k;
}

void SubWindowResizeLayer::onResizeStart(SubWindowResizeDir dir, QPointF pointer)
{
    if (m_dir)
        return;
    m_smoothedLeft.reset();
    m_smoothedTop.reset();
    m_scale.reset();
    m_dir = dir;
    if (auto* c = SubWindowCollapseController::active())
        c->onWindowMove();
    auto& engine = platform::Platform::instance().multiWindows();
    const auto frame = engine.frame(m_windowId);
    // m_dir stays set without a frame: updates then do nothing, but the release still runs
    // onResizeEnd and pairs onWindowMove with onWindowMoved.
    if (!frame)
        return;
    // The scale is set before the cursor is read, because cursorPhysical may multiply by it.
    m_scale = pickScaleFactorForPhysicalRect(*frame, currentScreens(), fallbackScale());
    m_startFrame = frame;
    m_startCursor = cursorPhysical(pointer);
}

void SubWindowResizeLayer::onResizeUpdate(QPointF pointer)
{
    if (!m_dir || !m_startCursor || !m_startFrame)
        return;
    const double k = m_scale.value_or(fallbackScale());
    // A minimum of 380 at a scale of 1.5 is 570 physical pixels. The scale stays the one found at
    // the start, even if the window's centre moves to another screen.
    const double minW = m_minWidth * k;
    const double minH = m_minHeight * k;
    // Worked out from the start of the drag rather than from the last frame, so errors do not add
    // up; only the smoothing depends on earlier steps.
    const QRectF raw = computeRawResizeRect(*m_dir, cursorPhysical(pointer), *m_startFrame, *m_startCursor, minW, minH);
    const QRectF f = applyPositionSmoothing(*m_dir, raw, *m_startFrame, m_smoothedLeft, m_smoothedTop, minW, minH);
    platform::Platform::instance().multiWindows().setFrame(m_windowId, f);
}

void SubWindowResizeLayer::onResizeEnd()
{
    if (!m_dir)
        return;
    m_dir.reset();
    m_startCursor.reset();
    m_startFrame.reset();
    m_smoothedLeft.reset();
    m_smoothedTop.reset();
    m_scale.reset();
    if (auto* c = SubWindowCollapseController::active())
        c->onWindowMoved();
    auto& engine = platform::Platform::instance().multiWindows();
    // Read back from the engine, so the report holds the frame the window has rather than the last
    // one asked for.
    const auto frame = engine.frame(m_windowId);
    auto* channel = SubToMainChannel::instance();
    if (!frame || !channel)
        return;
    channel->notifySubWindowPositionUpdate(m_windowId, frame->topLeft(), frame->size(),
                                           engine.isAlwaysOnTop(m_windowId).value_or(false));
}

} // namespace app
