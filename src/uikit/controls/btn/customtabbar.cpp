/*
 * Lays out text tabs in one row and reports taps without changing the selection itself. Painting,
 * hit tests and the size hint take their positions from tabRect, so what is drawn and what reacts
 * agree. Each tab is measured in the font it is drawn with, so a new selection can move the tabs
 * after it.
 */
#include "uikit/controls/btn/customtabbar.h"

#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QPainter>

namespace app::btn {
namespace {
constexpr int kLeftMargin = 24;
}

// m_keyed takes its count from m_tabs, which is declared earlier and so already filled; the
// parameter has been moved from by then.
CustomTabBar::CustomTabBar(QStringList tabs, int selectedIndex, QWidget* parent)
    : QWidget(parent), m_tabs(std::move(tabs)), m_selected(selectedIndex), m_keyed(int(m_tabs.size()))
{
    // Without tracking, Qt sends move events only while a button is held, and hover would not
    // show.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    SkinMgr::follow(this, [this] { update(); });
}

QFont CustomTabBar::tabFont(bool selected) const
{
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return f;
}

QRect CustomTabBar::tabRect(int index) const
{
    int x = 0;
    for (int i = 0; i < m_tabs.size(); ++i) {
        // Tabs 40 and 50 wide start at 0 and 64; the 24 px between belong to neither, so a tap
        // there is ignored.
        if (i > 0)
            x += kLeftMargin;
        const int w = QFontMetrics(tabFont(i == m_selected)).horizontalAdvance(m_tabs.at(i));
        if (i == index)
            return {x, 0, w, height()};
        x += w;
    }
    return {};
}

QSize CustomTabBar::sizeHint() const
{
    const QRect last = tabRect(int(m_tabs.size()) - 1);
    // right() is the last pixel inside the rect: for tabs 40 and 50 wide it is 113, and the hint
    // of 115 leaves one spare pixel.
    return {last.right() + 2, QFontMetrics(tabFont(true)).height() + 8};
}

void CustomTabBar::setTabs(const QStringList& tabs)
{
    m_tabs = tabs;
    updateGeometry();
    update();
}

std::optional<QPoint> CustomTabBar::getTabPosition(int index) const
{
    // Both upper bounds matter after setTabs: m_keyed stays as it was, while the list may have
    // become shorter.
    if (index < 0 || index >= m_keyed || index >= m_tabs.size() || !isVisible())
        return std::nullopt;
    return mapToGlobal(tabRect(index).topLeft());
}

void CustomTabBar::setSelectedIndex(int index)
{
    // An index outside the list is accepted and leaves no tab selected. The size hint is refreshed
    // because the bold font changes the text width.
    m_selected = index;
    updateGeometry();
    update();
}

int CustomTabBar::indexAt(const QPoint& pos) const
{
    for (int i = 0; i < m_tabs.size(); ++i)
        if (tabRect(i).contains(pos))
            return i;
    return -1;
}

void CustomTabBar::tapAt(const QPoint& pos)
{
    const int i = indexAt(pos);
    if (i < 0)
        return;
    if (const auto p = getTabPosition(i))
        emit tabTapped(*p, i);
}

void CustomTabBar::mouseMoveEvent(QMouseEvent* e)
{
    const int i = indexAt(e->position().toPoint());
    if (i != m_hovered) {
        m_hovered = i;
        update();
    }
}

void CustomTabBar::leaveEvent(QEvent*)
{
    m_hovered = -1;
    update();
}

void CustomTabBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        tapAt(e->position().toPoint());
}

void CustomTabBar::paintEvent(QPaintEvent*)
{
    const SkinPalette& k = SkinMgr::palette();
    QPainter p(this);
    for (int i = 0; i < m_tabs.size(); ++i) {
        const bool selected = i == m_selected;
        p.setFont(tabFont(selected));
        // Selected keeps its bold look while hovered; hovered is the accent at normal weight.
        p.setPen(selected || i == m_hovered ? k.primary : k.onSurfaceLow);
        p.drawText(tabRect(i), Qt::AlignVCenter | Qt::AlignLeft, m_tabs.at(i));
    }
}

} // namespace app::btn
