/*
 * Draws and drives the floating bar that edits the selected line of a chart, along with the small
 * choosers it opens. Mouse and touch input on the handle goes through the drag detector, which
 * calls back into the board to move it; a press and release on another control opens a chooser or
 * acts at once. A chooser reports an index, which its subclass turns into a value for the board to
 * write into the line. That line is looked up in the data holder on each use and never kept, so
 * the board simply does nothing when no line is being edited.
 */
#include "candlegraph/widget/drawboardwidget.h"

#include "candlegraph/core/klinechartcontroller.h"
#include "candlegraph/core/klineglobal.h"
#include "candlegraph/enum/chartenums.h"
#include "candlegraph/ext/canvasextension.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/widget/imageutil.h"

#include "uikit/boxshadow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace candlegraph {
namespace {

// Must agree with spanOf: the last control ends at 182 + 22 = 204, and the 5 px tail makes 209.
constexpr double kBarWidth = 209;
constexpr double kImageSide = 22;

// Both numbers are relative to the bar, not the widget; controlRect adds kPadX to reach board
// coordinates.
struct ControlSpan {
    double left;
    double width;
};

// Along the bar: handle 5 + 20 + 5; three samples of 22 + 2 + 6 with 10 px gaps; eye and delete
// of 22 each, 10 px apart; 5 px at the end.
ControlSpan spanOf(DrawBoardWidget::Control c)
{
    switch (c) {
    case DrawBoardWidget::Control::drag: return {0, 30};
    case DrawBoardWidget::Control::color: return {30, 30};
    case DrawBoardWidget::Control::size: return {70, 30};
    case DrawBoardWidget::Control::style: return {110, 30};
    case DrawBoardWidget::Control::eye: return {150, 22};
    case DrawBoardWidget::Control::remove: return {182, 22};
    }
    // Reached only by a value outside the enum; the zero width makes a rectangle that contains no
    // point, so it can't be hit.
    return {0, 0};
}

void paintBoardBackground(QPainter& p, const QRectF& box)
{
    const BoxDecoration d = KLineGlobal::boardBgDecor();
    // The shadow goes down first so that the fill covers its inner part. The bar's box is inset by
    // kPadX and kPadY, which leaves room for the blur inside the widget, while a chooser passes
    // its whole rectangle and has whatever falls outside clipped.
    app::paintBoxShadow(p, box, d.radius, app::BoxShadow{d.shadowColor, QPointF(0, 0), d.shadowBlur});
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(d.color);
    p.drawRoundedRect(box, d.radius, d.radius);
    p.restore();
}

void drawImage(QPainter& p, const QImage& image, const QRectF& box)
{
    // A picture that failed to load leaves its place empty, and the control there still takes
    // clicks.
    if (!image.isNull())
        p.drawImage(box, image);
}

void paintSwatch(QPainter& p, const QRectF& box, QColor color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(box, 2, 2);
    p.restore();
}

void paintWidthBar(QPainter& p, const QRectF& box, double width)
{
    // A negative width is drawn as nothing. The bar is centred on the box, so width 3 in a 22 px
    // box covers 9.5 to 12.5 from its top.
    const double h = std::max(0.0, width);
    p.fillRect(QRectF(box.left(), box.center().y() - h / 2, 22, h), KLineGlobal::boardLineColor());
}

} // namespace

// --- samples and choosers ---

void LineStylePainter::paint(QPainter& p, QSizeF size, double step, double span)
{
    const double y = size.height() / 2;
    PaintStyle paint = PaintStyle::stroke(KLineGlobal::boardLineColor(), 1);
    // Both values must be non-zero for dashes; if either is 0 the line is solid, which is how the
    // {0, 0} style is shown.
    if (step != 0 && span != 0) {
        CanvasExtension::drawDottedLineExt(p, QPointF(0, y), QPointF(size.width(), y), paint, {.dash = step, .gap = span});
        return;
    }
    p.save();
    p.setPen(paint.pen());
    p.drawLine(QPointF(0, y), QPointF(size.width(), y));
    p.restore();
}

LineStyleWidget::LineStyleWidget(double step, double span, QWidget* parent)
    : QWidget(parent), m_step(step), m_span(span)
{
    setFixedSize(22, 22);
}

void LineStyleWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    LineStylePainter::paint(p, size(), m_step, m_span);
}

BoardChooserWidget::BoardChooserWidget(int count, std::function<void(int)> onChosen, QWidget* parent)
    : QWidget(parent), m_count(count), m_onChosen(std::move(onChosen))
{
    // The virtual call resolves to this class's sizeHint while the base is being built, and it
    // needs m_count, which the initialiser list has already set.
    setFixedSize(sizeHint());
}

QSize BoardChooserWidget::sizeHint() const
{
    // Each entry takes 22 + 2 * 2 = 26 px, with 2 px more at both ends: five colours give 4 + 130
    // = 134 px, three widths or styles give 82.
    return QSize(int(kWidth), int(2 * kPad + m_count * (kEntry + 2 * kPad)));
}

QRectF BoardChooserWidget::entryRect(int i) const
{
    // The outer pad comes first, then whole rows, then the row's own pad: entry 0 starts at 4,
    // entry 1 at 30, entry 2 at 56.
    const double top = kPad + i * (kEntry + 2 * kPad) + kPad;
    return QRectF((kWidth - kEntry) / 2, top, kEntry, kEntry);
}

void BoardChooserWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBoardBackground(p, QRectF(rect()));
    for (int i = 0; i < m_count; ++i)
        paintEntry(p, entryRect(i), i);
}

// Accepting stops the press from travelling on to the widget behind; only the release is meant to
// get there.
void BoardChooserWidget::mousePressEvent(QMouseEvent* e) { e->accept(); }

void BoardChooserWidget::mouseReleaseEvent(QMouseEvent* e)
{
    const QPointF at = e->position();
    for (int i = 0; i < m_count; ++i) {
        // Grows the 22 px entry to the full width and to the row's pads, so rows touch without
        // dead space: row 0 spans 2 to 28 and row 1 spans 28 to 54. QRectF counts its edges as
        // inside, so y = 28 fits both, and the break below lets the first one win instead of
        // reporting two choices.
        const QRectF row = entryRect(i).adjusted(-4, -kPad, 4, kPad);
        if (row.contains(at) && m_onChosen) {
            m_onChosen(i);
            break;
        }
    }
    // The pop-up behind closes on the release it gets next.
    e->ignore();
}

// The static list can be read before the object exists, so it supplies the entry count to the
// base. The callback indexes that same list, which keeps each reported index in range. The width
// and style choosers are built the same way.
ColorBoardWidget::ColorBoardWidget(std::function<void(quint32)> onChosen, QWidget* parent)
    : BoardChooserWidget(int(colors().size()),
                         [cb = std::move(onChosen)](int i) {
                             if (cb)
                                 cb(colors()[size_t(i)]);
                         },
                         parent)
{
}

const std::vector<quint32>& ColorBoardWidget::colors()
{
    // Built once on first use and then shared. It takes the first five entries of
    // kLineColorValues, so that table must hold at least five.
    static const std::vector<quint32> list = [] {
        std::vector<quint32> out;
        const auto& all = kLineColorValues();
        for (size_t i = 0; i < 5; ++i)
            out.push_back(colorArgb(all[i]));
        return out;
    }();
    return list;
}

void ColorBoardWidget::paintEntry(QPainter& p, const QRectF& box, int i)
{
    paintSwatch(p, box, QColor::fromRgba(colors()[size_t(i)]));
}

SizeBoardWidget::SizeBoardWidget(std::function<void(double)> onChosen, QWidget* parent)
    : BoardChooserWidget(int(sizes().size()),
                         [cb = std::move(onChosen)](int i) {
                             if (cb)
                                 cb(sizes()[size_t(i)]);
                         },
                         parent)
{
}

const std::vector<double>& SizeBoardWidget::sizes()
{
    static const std::vector<double> list{1.0, 2.0, 3.0};
    return list;
}

void SizeBoardWidget::paintEntry(QPainter& p, const QRectF& box, int i) { paintWidthBar(p, box, sizes()[size_t(i)]); }

StyleBoardWidget::StyleBoardWidget(std::function<void(LineStyleMo)> onChosen, QWidget* parent)
    : BoardChooserWidget(int(styles().size()),
                         [cb = std::move(onChosen)](int i) {
                             if (cb)
                                 cb(styles()[size_t(i)]);
                         },
                         parent)
{
}

const std::vector<LineStyleMo>& StyleBoardWidget::styles()
{
    // The last entry has no dash and no gap, which LineStylePainter draws as a solid line.
    static const std::vector<LineStyleMo> list{{1.0, 1.0}, {2.0, 2.0}, {0.0, 0.0}};
    return list;
}

void StyleBoardWidget::paintEntry(QPainter& p, const QRectF& box, int i)
{
    p.save();
    // LineStylePainter draws from the origin, so the painter is moved to the entry and restored
    // afterwards.
    p.translate(box.topLeft());
    LineStylePainter::paint(p, box.size(), styles()[size_t(i)].step, styles()[size_t(i)].span);
    p.restore();
}

// --- the drag detector ---

DragGestureDetector::DragGestureDetector(std::function<void(const MoveEvent&)> onMoveUpdate, QObject* parent)
    : QObject(parent), m_onMoveUpdate(std::move(onMoveUpdate))
{
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        // The checks keep a late timeout from overriding a gesture that has already become a move
        // or gained a second pointer.
        if (m_points.size() == 1 && m_state == GestureState::pointerDown)
            m_state = GestureState::longPressBegin;
    });
}

void DragGestureDetector::pointerDown(qint64 pointer, QPointF position)
{
    // The start position is kept for the slop test, while the current one follows each move. The
    // number of pointers now down picks the gesture: one may become a drag or a long press, two
    // are a scale, and three or more are unknown. Only a single pointer leaves the long-press
    // timer running.
    m_points.push_back(TouchPoint{pointer, position, position});
    if (m_points.size() == 2) {
        m_longPress.stop();
        m_state = GestureState::scaleBegin;
    } else if (m_points.size() == 1) {
        m_state = GestureState::pointerDown;
        m_longPress.start();
    } else {
        m_longPress.stop();
        m_state = GestureState::unknown;
    }
}

void DragGestureDetector::pointerMove(qint64 pointer, QPointF position, QPointF delta)
{
    auto it = std::find_if(m_points.begin(), m_points.end(), [&](const TouchPoint& t) { return t.pointer == pointer; });
    if (it == m_points.end())
        return;
    it->currentPosition = position;
    // Measured from where the pointer went down, not from the last move, so slow movement adds up:
    // (6, 5) is about 7.8 px and is ignored, (6, 6) is about 8.5 px and counts. Ignored moves
    // leave the long-press timer running, so a slightly shaky finger can still reach a long press.
    const QPointF moved = position - it->startPosition;
    if (!(std::hypot(moved.x(), moved.y()) > kSlop))
        return;
    m_longPress.stop();
    if (m_points.size() == 2) {
        m_state = GestureState::scaleUpdate;
        return;
    }
    if (m_points.size() != 1)
        return;
    // Once the long press has begun, movement only changes the state and the callback is not
    // called, so the board stays put until the pointer is lifted and pressed again.
    if (m_state == GestureState::longPressBegin || m_state == GestureState::longPressUpdate) {
        m_state = GestureState::longPressUpdate;
        return;
    }
    m_state = GestureState::moveUpdate;
    if (m_onMoveUpdate) {
        // The delta is the caller's step since its previous event, not the distance from the
        // start, so the board doesn't jump by the slop when the drag begins.
        MoveEvent e;
        e.position = position;
        e.delta = delta;
        m_onMoveUpdate(e);
    }
}

void DragGestureDetector::pointerUp(qint64 pointer)
{
    // An id that isn't tracked removes nothing. The state returns to idle only when the last
    // pointer is gone; if one of two fingers stays down, its next move past the slop becomes a
    // drag.
    std::erase_if(m_points, [&](const TouchPoint& t) { return t.pointer == pointer; });
    m_longPress.stop();
    if (m_points.empty())
        m_state = GestureState::idle;
}

// --- the board ---

DrawBoardWidget::DrawBoardWidget(DataHolder* dataHolder, KLineChartController* controller, QWidget* parent)
    : QWidget(parent), m_dataHolder(dataHolder), m_controller(controller),
      m_colorKey(new QWidget(this)), m_sizeKey(new QWidget(this)), m_styleKey(new QWidget(this)),
      m_drag([this](const MoveEvent& e) { onDragMove(e.delta); }, this)
{
    setObjectName(QStringLiteral("DrawBoardWidget"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFixedSize(panelSize());
    // A position saved by an earlier drag wins over the default one, which is worked out only when
    // nothing has been saved.
    m_pos = dataHolder->drawBoardOffset ? *dataHolder->drawBoardOffset : defaultPosition();
    move(m_pos.toPoint());
    for (auto [key, control] : {std::pair{m_colorKey, Control::color}, std::pair{m_sizeKey, Control::size},
                                std::pair{m_styleKey, Control::style}}) {
        // These empty children serve only as anchors for the pop-ups. They cover the 22 px sample
        // without the arrow beside it, and let the mouse through so that the board itself sees the
        // press.
        const QRectF r = controlRect(control);
        key->setGeometry(QRectF(r.left(), r.top(), kImageSide, r.height()).toRect());
        key->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Always the light pictures, whatever the chart's look.
    m_dragImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_panel_drag.png"), false, true);
    m_moreImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_panel_more.png"), false, true);
    m_eyeOpenImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_panel_eye_open.png"), false, true);
    m_eyeCloseImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_panel_eye_close.png"), false, true);
    m_deleteImage = ImageUtil::loadUiImageByFileName(QStringLiteral("ic_kline_panel_delete.png"), false, true);
    // The chart view's size, once it is laid out.
    QTimer::singleShot(0, this, [this] { measureBoard(); });
}

QSize DrawBoardWidget::panelSize() { return QSize(int(kBarWidth + 2 * kPadX), int(kBarHeight + 2 * kPadY)); }

QRectF DrawBoardWidget::controlRect(Control c) const
{
    const ControlSpan s = spanOf(c);
    return QRectF(kPadX + s.left, kPadY, s.width, kBarHeight);
}

QPointF DrawBoardWidget::defaultPosition() const
{
    // Below the main pane's legend strip, and lower still past any legend that reaches further.
    const QSizeF panel = panelSize();
    double y = std::max(0.0, std::ceil(m_dataHolder->mainBodyTop));
    // Repeats because stepping below one legend may land on another, even one checked earlier.
    // Each step puts y at or below that legend's bottom, so no legend can move it twice and the
    // loop ends. For example, a body top of 20.4 gives y = 21; the 46 px panel then meets a legend
    // from 50 to 71.5 and drops to 72.
    for (bool moved = true; moved;) {
        moved = false;
        for (const QRectF& legend : m_dataHolder->legendRects) {
            if (QRectF(QPointF(0, y), panel).intersects(legend) && legend.bottom() > y) {
                y = std::ceil(legend.bottom());
                moved = true;
            }
        }
    }
    // Staying inside the parent comes before clearing the legends: with a parent 100 px high, 72
    // is pulled back to 100 - 46 = 54. A parent lower than the panel gives 0.
    if (parentWidget())
        y = std::max(0.0, std::min(y, parentWidget()->height() - panel.height()));
    return QPointF(0, y);
}

void DrawBoardWidget::measureBoard()
{
    if (parentWidget())
        m_boardSize = parentWidget()->size();
}

app::PopPosition DrawBoardWidget::getPopPosition() const
{
    // A board in the lower half asks for its chooser on top, otherwise below. With a measured
    // height of 400, y = 250 gives top and exactly 200 gives bottom. The height is the one taken
    // by measureBoard.
    return m_pos.y() > m_boardSize.height() / 2 ? app::PopPosition::top : app::PopPosition::bottom;
}

void DrawBoardWidget::onDragMove(QPointF d)
{
    const QSizeF area = parentWidget() ? QSizeF(parentWidget()->size()) : m_boardSize;
    const QSizeF panel = size();
    // Each axis is limited on its own: the panel is 233 px wide, so in a 400 px view x stays
    // within 0 to 167. The size checks also matter because std::clamp is undefined when its upper
    // bound is below the lower one.
    double x = m_pos.x(), y = m_pos.y();
    // With no room for the panel the range is empty and the board stays.
    if (area.width() - panel.width() >= 0)
        x = std::clamp(x + d.x(), 0.0, area.width() - panel.width());
    if (area.height() - panel.height() >= 0)
        y = std::clamp(y + d.y(), 0.0, area.height() - panel.height());
    // The exact position is kept here and in the holder, and only the widget's move is rounded, so
    // fractions of small steps aren't lost over a drag.
    m_pos = QPointF(x, y);
    m_dataHolder->drawBoardOffset = m_pos;
    move(m_pos.toPoint());
}

void DrawBoardWidget::openChooser(QWidget* chooser, QWidget* anchor)
{
    // At most one chooser is open: the earlier pop-up is taken out before the next is shown, and
    // is deleted later from the event loop. m_popup is a QPointer, so it reads as null once that
    // pop-up is gone.
    if (m_popup) {
        m_popup->takeOut();
        m_popup->deleteLater();
    }
    m_popup = app::Popup::show(chooser, anchor, getPopPosition());
    // The chooser was created without a parent, so when no pop-up comes back it has to be disposed
    // of here.
    if (!m_popup)
        chooser->deleteLater();
}

void DrawBoardWidget::openColorChooser()
{
    openChooser(new ColorBoardWidget([this](quint32 c) { applyColor(c); }), m_colorKey);
}

void DrawBoardWidget::openSizeChooser()
{
    openChooser(new SizeBoardWidget([this](double s) { applySize(s); }), m_sizeKey);
}

void DrawBoardWidget::openStyleChooser()
{
    openChooser(new StyleBoardWidget([this](LineStyleMo s) { applyStyle(s); }), m_styleKey);
}

// The common end of every edit except deletion: the chart is rebuilt if the controller still
// exists, the owner is told through the holder, and the bar repaints its samples from the changed
// line.
void DrawBoardWidget::changed()
{
    if (m_controller)
        m_controller->rebuild();
    if (m_dataHolder->onDrawLineUpdate)
        m_dataHolder->onDrawLineUpdate();
    update();
}

void DrawBoardWidget::applyColor(quint32 color)
{
    // Looked up when the choice is made, not when the chooser opened, so a choice made after
    // editing has ended changes nothing. The other edits follow the same rule.
    const auto line = m_dataHolder->findDrawEditLine();
    if (!line)
        return;
    line->color = color;
    changed();
}

void DrawBoardWidget::applySize(double size)
{
    const auto line = m_dataHolder->findDrawEditLine();
    if (!line)
        return;
    line->size = size;
    changed();
}

void DrawBoardWidget::applyStyle(LineStyleMo style)
{
    const auto line = m_dataHolder->findDrawEditLine();
    if (!line)
        return;
    // Both values are set together, because LineStylePainter treats a pair with a single zero as
    // solid.
    line->step = style.step;
    line->span = style.span;
    changed();
}

void DrawBoardWidget::toggleEye()
{
    const auto line = m_dataHolder->findDrawEditLine();
    if (!line)
        return;
    line->isHidden = !line->isHidden;
    changed();
}

void DrawBoardWidget::deleteLine()
{
    const auto line = m_dataHolder->findDrawEditLine();
    if (!line)
        return;
    // Copied before the removal because nothing of this object may be touched after it; for the
    // same reason this method doesn't end in changed().
    DataHolder* holder = m_dataHolder;
    if (m_controller)
        m_controller->removeDrawLine(line);
    // The board may be on its way out now: report through the holder, not through this.
    if (holder->onDrawLineUpdate)
        holder->onDrawLineUpdate();
}

std::optional<DrawBoardWidget::Control> DrawBoardWidget::controlAt(QPointF p) const
{
    // The handle and the colour control share an edge at board x = 42, and the order of this list
    // gives that point to the handle. The 10 px gaps and the padding belong to no control.
    for (Control c : {Control::drag, Control::color, Control::size, Control::style, Control::eye, Control::remove})
        if (controlRect(c).contains(p))
            return c;
    return std::nullopt;
}

void DrawBoardWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF bar(kPadX, kPadY, kBarWidth, kBarHeight);
    paintBoardBackground(p, bar);
    const auto line = m_dataHolder->findDrawEditLine();
    // Without a line in edit state, the samples show the default colour, width 1 and a solid dash
    // style.
    const QColor color = QColor::fromRgba(line ? line->color : DrawLineMo::kDefaultColor);
    const double width = line ? line->size : 1;
    const double step = line ? line->step : 0, span = line ? line->span : 0;
    // Centres the 22 px samples in the 30 px bar: 8 + 4 = 12 from the top of the board.
    const double top = kPadY + (kBarHeight - kImageSide) / 2;

    const QRectF drag = controlRect(Control::drag);
    drawImage(p, m_dragImage, QRectF(drag.left() + 5, kPadY + 5, 20, 20));
    auto sample = [&](Control c) { return QRectF(controlRect(c).left(), top, kImageSide, kImageSide); };
    auto more = [&](Control c) {
        const QRectF r = controlRect(c);
        drawImage(p, m_moreImage, QRectF(r.left() + kImageSide + 2, kPadY + (kBarHeight - 6) / 2, 6, 6));
    };
    paintSwatch(p, sample(Control::color), color);
    more(Control::color);
    paintWidthBar(p, sample(Control::size), width);
    more(Control::size);
    p.save();
    p.translate(sample(Control::style).topLeft());
    LineStylePainter::paint(p, QSizeF(kImageSide, kImageSide), step, span);
    p.restore();
    more(Control::style);
    drawImage(p, line && line->isHidden ? m_eyeOpenImage : m_eyeCloseImage,
              QRectF(controlRect(Control::eye).left(), top, kImageSide, kImageSide));
    drawImage(p, m_deleteImage, QRectF(controlRect(Control::remove).left(), top, kImageSide, kImageSide));
}

void DrawBoardWidget::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    // Remembered so that the release can require the same control. Only the handle feeds the drag
    // detector, with the mouse as pointer 0.
    m_pressed = controlAt(e->position());
    m_lastGlobal = e->globalPosition();
    if (m_pressed == Control::drag)
        m_drag.pointerDown(0, e->globalPosition());
}

void DrawBoardWidget::mouseMoveEvent(QMouseEvent* e)
{
    e->accept();
    // Global positions: the board moves under the pointer while it is dragged.
    const QPointF delta = e->globalPosition() - m_lastGlobal;
    m_lastGlobal = e->globalPosition();
    if (m_pressed == Control::drag)
        m_drag.pointerMove(0, e->globalPosition(), delta);
}

bool DrawBoardWidget::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: break;
    default: return QWidget::event(event);
    }
    auto* e = static_cast<QTouchEvent*>(event);
    // Touches away from the handle are left to the mouse events Qt makes of them, so the
    // choosers, the eye and delete take a finger's tap as they take a click.
    if (event->type() == QEvent::TouchBegin) {
        bool onHandle = false;
        // One finger on the handle is enough to claim the whole touch sequence for the board.
        for (const QEventPoint& pt : e->points())
            onHandle = onHandle || controlAt(pt.position()) == Control::drag;
        if (!onHandle) {
            event->ignore();
            return false;
        }
    }
    event->accept();
    // Pointer 0 is the mouse's; fingers follow it.
    for (const QEventPoint& pt : e->points()) {
        const qint64 id = qint64(pt.id()) + 1;
        switch (pt.state()) {
        case QEventPoint::Pressed:
            // Tested per point, since a further finger can come down in a later update. Only
            // fingers that land on the handle are recorded, and the lookups below skip the others.
            // Two recorded fingers count as a scale in the detector, so they don't move the board.
            if (controlAt(pt.position()) == Control::drag) {
                m_touchGlobal.insert(id, pt.globalPosition());
                m_drag.pointerDown(id, pt.globalPosition());
            }
            break;
        case QEventPoint::Updated:
            if (auto it = m_touchGlobal.find(id); it != m_touchGlobal.end()) {
                const QPointF delta = pt.globalPosition() - *it;
                *it = pt.globalPosition();
                m_drag.pointerMove(id, pt.globalPosition(), delta);
            }
            break;
        case QEventPoint::Released:
            if (m_touchGlobal.remove(id))
                m_drag.pointerUp(id);
            break;
        default: break;
        }
    }
    if (event->type() == QEvent::TouchCancel) {
        // Ends the fingers that are still recorded, so the detector can return to idle.
        // pointerCancel changes only the detector's own list, which leaves this map intact while
        // it is being walked; it is cleared afterwards.
        for (auto it = m_touchGlobal.cbegin(); it != m_touchGlobal.cend(); ++it)
            m_drag.pointerCancel(it.key());
        m_touchGlobal.clear();
    }
    return true;
}

void DrawBoardWidget::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    // Taken over and reset before acting, because deleting the line may end this board; nothing
    // after the switch uses its members.
    const auto pressed = m_pressed;
    m_pressed.reset();
    if (pressed == Control::drag) {
        m_drag.pointerUp(0);
        return;
    }
    // A press that slides off its control before the release is dropped, which gives the user a
    // way to back out of a click.
    if (!pressed || controlAt(e->position()) != pressed)
        return;
    switch (*pressed) {
    case Control::color: openColorChooser(); break;
    case Control::size: openSizeChooser(); break;
    case Control::style: openStyleChooser(); break;
    case Control::eye: toggleEye(); break;
    case Control::remove: deleteLine(); break;
    // The handle has already returned above; the case only keeps the switch complete for the enum.
    case Control::drag: break;
    }
}

} // namespace candlegraph
