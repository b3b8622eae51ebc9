/*
 * Computes where the main window opens, in screen pixels, and records display metrics.
 * startFrame() picks a size, then either centres it on the primary work area and moves it clear of
 * the float window, or keeps the saved position if enough of it is visible. The geometry functions
 * take the work areas as a parameter; the short overloads read them from the attached screens at
 * each call.
 */
#include "app/core/windowplacement.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <algorithm>

namespace app {

std::vector<WorkArea> MainWindowPositionGuard::workAreas()
{
    std::vector<WorkArea> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        const qreal dpr = s->devicePixelRatio();
        const QRect g = s->availableGeometry();
        // Qt reports logical coordinates, so position and size are both scaled by the screen's own
        // ratio.
        areas.push_back({QRectF(g.x() * dpr, g.y() * dpr, g.width() * dpr, g.height() * dpr), s == primary, dpr});
    }
    if (!areas.empty() && std::none_of(areas.begin(), areas.end(), [](const WorkArea& a) { return a.primary; }))
        areas.front().primary = true;
    return areas;
}

// The pointer refers into the caller's vector and is valid only as long as that is; null means
// there are no areas.
const WorkArea* MainWindowPositionGuard::primaryWorkArea(const std::vector<WorkArea>& areas)
{
    for (const WorkArea& a : areas)
        if (a.primary)
            return &a;
    return areas.empty() ? nullptr : &areas.front();
}

QRectF MainWindowPositionGuard::centeredFrameInWorkArea(const QSizeF& size, const QRectF& area)
{
    // Keeps 8 pixels free on each side and shrinks a frame that is too large. 1280x720 in a
    // 1920x1040 area at the origin has 1904x1024 to use and lands at (320, 160).
    const double innerW = std::max(0.0, area.width() - 16);
    const double innerH = std::max(0.0, area.height() - 16);
    const double innerL = area.left() + 8;
    const double innerT = area.top() + 8;
    const double w = std::min(size.width(), innerW);
    const double h = std::min(size.height(), innerH);
    double left = innerL + (innerW - w) / 2;
    double top = innerT + (innerH - h) / 2;
    left = std::clamp(left, innerL, innerL + innerW - w);
    top = std::clamp(top, innerT, innerT + innerH - h);
    return QRectF(left, top, w, h);
}

double MainWindowPositionGuard::maxVisibleAreaRatio(const QRectF& frame, const std::vector<WorkArea>& areas)
{
    const double frameArea = frame.width() * frame.height();
    // Also keeps the division below from dividing by zero.
    if (frameArea <= 0)
        return 0;
    double best = 0;
    for (const WorkArea& a : areas) {
        const QRectF inter = frame.intersected(a.rect);
        const double ratio = inter.isEmpty() ? 0 : inter.width() * inter.height() / frameArea;
        if (ratio >= 1)
            return 1;
        // Shares are compared, not summed: a frame split evenly across two screens scores 0.5.
        best = std::max(best, ratio);
    }
    return best;
}

QRectF MainWindowPositionGuard::centeredFrame(const QSizeF& size, const std::vector<WorkArea>& areas)
{
    const WorkArea* p = primaryWorkArea(areas);
    if (!p)
        return QRectF(QPointF(0, 0), size);
    return centeredFrameInWorkArea(size, p->rect);
}

QRectF MainWindowPositionGuard::ensureVisibleFrame(const QRectF& frame, const std::vector<WorkArea>& areas)
{
    const WorkArea* p = primaryWorkArea(areas);
    if (!p)
        return frame;
    // A 1000x800 frame with a strip 150 wide on screen scores 0.15 and is centred again at its own
    // size, for instance after a monitor was removed.
    if (maxVisibleAreaRatio(frame, areas) < 0.2)
        return centeredFrameInWorkArea(frame.size(), p->rect);
    return frame;
}

QRectF MainWindowPositionGuard::startFrame(const std::optional<QRectF>& saved, const std::vector<WorkArea>& areas)
{
    QSizeF size = saved ? saved->size() : kDefaultFrameSize;
    bool centre = !saved;
    // One side being too small is enough to replace both, and the saved position is dropped as
    // well.
    if (size.width() < 500 || size.height() < 600) {
        size = QSizeF(900, 600);
        centre = true;
    }
    if (centre) {
        const QRectF frame = centeredFrame(size, areas);
        const WorkArea* p = primaryWorkArea(areas);
        return p ? clearOfFloatWindow(frame, *p) : frame;
    }
    // Reached only with a saved frame, because a missing one sets centre. A position that is still
    // visible is kept even if it overlaps the float window.
    return ensureVisibleFrame(QRectF(saved->topLeft(), size), areas);
}

QRectF MainWindowPositionGuard::floatWindowDefaultFrame(const WorkArea& area)
{
    const double s = area.scale > 0 ? area.scale : 1.0;
    // For a 1920x1040 area at the origin and scale 1 this is 380x160 at (1490, 50).
    return QRectF(area.rect.right() - (kFloatWindowSize.width() + kFloatWindowMargin) * s, area.rect.top() + kFloatWindowMargin * s,
                  kFloatWindowSize.width() * s, kFloatWindowSize.height() * s);
}

QRectF MainWindowPositionGuard::clearOfFloatWindow(const QRectF& frame, const WorkArea& area)
{
    const QRectF floating = floatWindowDefaultFrame(area);
    if (!frame.intersects(floating))
        return frame;
    const double gap = 8 * (area.scale > 0 ? area.scale : 1.0);
    const QRectF inner = area.rect.adjusted(8, 8, -8, -8);
    QRectF below = frame;
    // A 1280x720 frame at (320, 160) overlaps that float frame, whose bottom is 210, so its top
    // moves to 218. Its bottom, 938, stays within the inner limit of 1032.
    below.moveTop(floating.bottom() + gap);
    if (below.bottom() <= inner.bottom())
        return below;
    QRectF left = frame;
    // Tried when below does not fit: a 1280x900 frame would end at 1118, so its right edge moves
    // to 1482 and its left to 202. If neither fits, the frame stays put.
    left.moveRight(floating.left() - gap);
    if (left.left() >= inner.left())
        return left;
    return frame;
}

QRectF MainWindowPositionGuard::centeredFrame(const QSizeF& size) { return centeredFrame(size, workAreas()); }
QRectF MainWindowPositionGuard::ensureVisibleFrame(const QRectF& frame) { return ensureVisibleFrame(frame, workAreas()); }

void ScreenInfo::initialize()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen the defaults declared in the header stay in place.
    if (!s)
        return;
    devicePixelRatio = s->devicePixelRatio();
    physicalWidth = s->geometry().width() * devicePixelRatio;
    physicalHeight = s->geometry().height() * devicePixelRatio;
    logicalWidth = physicalWidth / devicePixelRatio;
    logicalHeight = physicalHeight / devicePixelRatio;
    dpi = s->logicalDotsPerInchX() > 0 ? s->logicalDotsPerInchX() * devicePixelRatio : devicePixelRatio * 96;
    screenPhysicalWidth = physicalWidth;
    screenPhysicalHeight = physicalHeight;
    // Both tests are strict, so a ratio of exactly 1.25 with 96 logical dpi, giving 120, does not
    // count as high.
    isHighDpi = devicePixelRatio > 1.25 || dpi > 120;
}

bool PlatformUtils::isWindows7VersionText(const QString& versionText)
{
    static const QRegularExpression re(QStringLiteral("(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = re.match(versionText);
    if (!m.hasMatch())
        return false;
    // The first pair of numbers decides: "6.1.7601" matches, "10.0.19045" does not.
    return m.captured(1).toInt() == 6 && m.captured(2).toInt() == 1;
}

bool PlatformUtils::isWindows7()
{
#ifdef Q_OS_WIN
    return isWindows7VersionText(QSysInfo::kernelVersion());
#else
    return false;
#endif
}

} // namespace app
