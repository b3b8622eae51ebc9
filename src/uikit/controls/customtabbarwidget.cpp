/*
 * Paints the labels and the underline of a QTabBar, which itself keeps the tabs, the selection and
 * the clicks. tabSizeHint reserves the room of a tab, labelRect finds the text inside it, and
 * paintEvent draws there. Both labelRect and paintEvent choose the font through tabFont, so
 * measuring and drawing agree. The base class's paint is not called, so a tab icon or a style
 * effect would have to be drawn here.
 */
#include "uikit/controls/customtabbarwidget.h"

#include "uikit/controls/controlrules.h"
#include "uikit/skinmgr.h"

#include <QPainter>

namespace app {

void FixedWidthTabIndicator::paint(QPainter& p, const QRectF& labelRect) const
{
    QPen pen(borderColor, borderWidth);
    p.setPen(pen);
    p.drawLine(tabrules::indicatorLine(labelRect, width, borderWidth));
}

namespace tabbarwidget {
namespace {
constexpr int kRightPadding = 18;
constexpr int kBottomPadding = 6;
} // namespace

CustomTabBar::CustomTabBar(const QStringList& tabs, QWidget* parent) : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(true);
    setFixedHeight(44);
    for (const QString& t : tabs)
        addTab(t);
    setCursor(Qt::PointingHandCursor);
    SkinMgr::follow(this, [this] { update(); });
}

QFont CustomTabBar::tabFont(bool selected) const
{
    QFont f = font();
    f.setPixelSize(int(selected ? selectedFontSize : unselectedFontSize));
    f.setWeight(selected ? QFont::Medium : QFont::Normal);
    return f;
}

QSize CustomTabBar::tabSizeHint(int index) const
{
    // Measured in the selected font for every tab, so a tab keeps its width when the selection
    // moves and its neighbours do not shift.
    const int w = QFontMetrics(tabFont(true)).horizontalAdvance(tabText(index));
    return {w + kRightPadding, 44};
}

QRectF CustomTabBar::labelRect(int index) const
{
    const QRect r = tabRect(index);
    const QFontMetrics fm(tabFont(index == currentIndex()));
    const int w = fm.horizontalAdvance(tabText(index));
    const int h = fm.height();
    // A 20 px label in a 44 px tab starts at 12. Horizontally the label begins at the tab's own
    // left edge, so the right padding forms the gap to the next tab.
    const int top = r.top() + (r.height() - h) / 2;
    return {double(r.left()), double(top), double(w), double(h)};
}

void CustomTabBar::paintEvent(QPaintEvent*)
{
    const SkinPalette& k = SkinMgr::palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count(); ++i) {
        const bool selected = i == currentIndex();
        p.setFont(tabFont(selected));
        p.setPen(selected ? k.primary : k.onSurfaceLow);
        const QRectF label = labelRect(i);
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, tabText(i));
        // The indicator is as wide as the label and as high as the tab less 6 at the bottom.
        if (selected) {
            const QRect tab = tabRect(i);
            indicator.paint(p, QRectF(label.left(), tab.top(), label.width(), tab.height() - kBottomPadding));
        }
    }
}

} // namespace tabbarwidget
} // namespace app
