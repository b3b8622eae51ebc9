/*
 * Feeds the active skin to Qt in two forms: a proxy style that paints scroll bars itself, and a
 * palette for what the platform style still draws. Both read SkinMgr::palette() when they run, so
 * neither keeps a colour that could go stale. followSkinInApplication() ties them together: it
 * installs the style, then registers a callback that builds a fresh palette and sets it on the
 * application. Text and shade colours are blended over the ground they lie on before use.
 */
#include "uikit/skinqtpalette.h"

#include "uikit/skinmgr.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace app {

namespace {

// The platform style with scroll bars drawn from the skin: the ground of the panel, a
// rounded handle in the skin's faint text colour (stronger under the pointer or while
// dragged), and small arrows.
class SkinScrollBarStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const SkinPalette& k = SkinMgr::palette();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillRect(bar->rect, k.surface);
        const QRect handle = subControlRect(control, bar, SC_ScrollBarSlider, widget);
        // The pointer must be on the handle itself: hovering or pressing an arrow leaves the
        // handle in the fainter ink.
        const bool strong = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
        const QColor ink = SkinMgr::blendOver(strong ? k.onSurfaceLow : k.onSurfaceLower, k.surface);
        if (handle.isValid()) {
            const bool vertical = bar->orientation == Qt::Vertical;
            // Inset 3 px across the bar and 1 px along it; a vertical handle 14 px wide is painted
            // 8 px wide with radius 4, so its ends are half circles.
            const QRectF h = QRectF(handle).adjusted(vertical ? 3 : 1, vertical ? 1 : 3, vertical ? -3 : -1, vertical ? -1 : -3);
            const qreal r = std::min(h.width(), h.height()) / 2;
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            painter->drawRoundedRect(h, r, r);
        }
        painter->setBrush(SkinMgr::blendOver(k.onSurfaceLow, k.surface));
        for (SubControl arrow : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
            const QRectF a = subControlRect(control, bar, arrow, widget);
            // Room under 4 px, such as the empty rectangle of a style without arrow buttons, gets
            // no triangle.
            if (a.width() < 4 || a.height() < 4)
                continue;
            const QPointF c = a.center();
            // A 15 px square gives d = 3: a triangle 6 px across its base and 3 px from base to
            // tip, centred in the square.
            const qreal d = std::min(a.width(), a.height()) / 5;
            const bool up = arrow == SC_ScrollBarSubLine;
            QPolygonF tri;
            if (bar->orientation == Qt::Vertical)
                tri << QPointF(c.x() - d, c.y() + (up ? d / 2 : -d / 2)) << QPointF(c.x() + d, c.y() + (up ? d / 2 : -d / 2))
                    << QPointF(c.x(), c.y() + (up ? -d / 2 : d / 2));
            else
                tri << QPointF(c.x() + (up ? d / 2 : -d / 2), c.y() - d) << QPointF(c.x() + (up ? d / 2 : -d / 2), c.y() + d)
                    << QPointF(c.x() + (up ? -d / 2 : d / 2), c.y());
            painter->drawPolygon(tri);
        }
        painter->restore();
    }
};

} // namespace

QPalette skinQtPalette()
{
    const SkinPalette& k = SkinMgr::palette();
    const QColor ground = k.surface;
    auto solid = [&](const QColor& c) { return SkinMgr::blendOver(c, ground); };
    QPalette pal(solid(k.surfaceLight), ground); // button and window; light, mid and dark follow
    pal.setColor(QPalette::Window, ground);
    pal.setColor(QPalette::WindowText, solid(k.onSurface));
    pal.setColor(QPalette::Base, ground);
    pal.setColor(QPalette::AlternateBase, solid(k.surfaceLight));
    pal.setColor(QPalette::Text, solid(k.onSurface));
    pal.setColor(QPalette::BrightText, solid(k.onSurfaceHigh));
    pal.setColor(QPalette::PlaceholderText, solid(k.onSurfaceLow));
    pal.setColor(QPalette::Button, solid(k.surfaceLight));
    pal.setColor(QPalette::ButtonText, solid(k.onSurface));
    pal.setColor(QPalette::Highlight, k.primary);
    // Blended over the highlight, not the surface, because that is the ground this text lies on.
    pal.setColor(QPalette::HighlightedText, SkinMgr::blendOver(k.onPrimary, k.primary));
    pal.setColor(QPalette::Link, k.primary);
    pal.setColor(QPalette::LinkVisited, k.primary);
    pal.setColor(QPalette::ToolTipBase, solid(k.popUpColor));
    pal.setColor(QPalette::ToolTipText, SkinMgr::blendOver(k.onSurface, k.popUpColor));
    // Scroll-bar handles and frames are drawn from these shades.
    pal.setColor(QPalette::Light, solid(k.onSurfaceLowest));
    pal.setColor(QPalette::Midlight, solid(k.onSurfaceLowest));
    pal.setColor(QPalette::Mid, solid(k.onSurfaceLower));
    pal.setColor(QPalette::Dark, solid(k.onSurfaceLow));
    pal.setColor(QPalette::Shadow, solid(k.outLine));
    // setColor() without a group writes all groups, so the disabled shade has to come after the
    // calls above or they would overwrite it.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, solid(k.onSurfaceLower));
    return pal;
}

QMetaObject::Connection followSkinInApplication(QObject* context)
{
    // The QPointer turns null when the application deletes the style, for instance on replacement,
    // and the next call then installs a new one. Without an application object nothing is
    // installed and a later call tries again.
    static QPointer<QStyle> installed;
    if (!installed && qApp) {
        installed = new SkinScrollBarStyle;
        QApplication::setStyle(installed); // the application owns it
    }
    return SkinMgr::follow(context, [] { QApplication::setPalette(skinQtPalette()); });
}

} // namespace app
