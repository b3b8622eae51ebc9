/*
 * Draws a row of text tabs and turns left clicks into tab selections. Painting, hit testing and
 * the size hint share tabRect, so what is drawn and what can be clicked stay aligned. The
 * selection lives in m_index: selectTab changes it and reports through the callback,
 * switchToFirstTab changes it silently, and both repaint through rebuild.
 */
#include "app/chart/head/marketcharttabview.h"

#include "app/chart/chartcontrolkit.h"
#include "uikit/skinmgr.h"

#include <QMouseEvent>
#include <QPainter>

namespace app::chart {

MarketChartTabView::MarketChartTabView(int initialIndex, OnTab onTab, MarketCategoryMo symbol, QWidget* parent)
    : QWidget(parent), m_tabs{TabItem{QStringLiteral("图表"), false, MarketTabType::chart, std::nullopt, std::nullopt}}, m_onTab(std::move(onTab)),
      m_symbol(std::move(symbol)), m_index(std::clamp(initialIndex, 0, int(m_tabs.size()) - 1))
{
    setObjectName(QStringLiteral("marketChartTabView"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    SkinMgr::follow(this, [this] { update(); });
}

QRect MarketChartTabView::tabRect(int index) const
{
    // Adds up widths from the left. Titles are measured at weight 600 even for tabs painted at
    // 400, so tabs do not shift when the selection moves. A title 30 px wide takes 54. An index
    // outside the list gives a null rect.
    int x = 0;
    const QFont f = uiFont(15, 600);
    for (int i = 0; i < m_tabs.size(); ++i) {
        const int w = QFontMetrics(f).horizontalAdvance(m_tabs[i].title) + 24;
        if (i == index)
            return {x, 0, w, kHeight};
        x += w;
    }
    return {};
}

QSize MarketChartTabView::sizeHint() const
{
    const QRect last = tabRect(int(m_tabs.size()) - 1);
    // QRect::right() is the last column inside the rect: a single tab 54 wide has right() 53,
    // hence the added 1.
    return {last.right() + 1, kHeight};
}

void MarketChartTabView::switchToFirstTab()
{
    if (m_index == 0)
        return;
    m_index = 0;
    rebuild();
}

void MarketChartTabView::selectTab(int index)
{
    if (index < 0 || index >= m_tabs.size() || index == m_index)
        return;
    m_index = index;
    rebuild();
    if (m_onTab)
        m_onTab(index, m_tabs[index]);
}

void MarketChartTabView::rebuild()
{
    ++m_builds;
    update();
}

void MarketChartTabView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < m_tabs.size(); ++i)
        if (tabRect(i).contains(e->position().toPoint()))
            selectTab(i);
}

void MarketChartTabView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, height() - 1, width(), 1), SkinMgr::outLine());
    for (int i = 0; i < m_tabs.size(); ++i) {
        const QRect r = tabRect(i);
        const bool on = i == m_index;
        p.setFont(uiFont(15, on ? 600 : 400));
        p.setPen(on ? SkinMgr::onSurfaceHigh() : SkinMgr::onSurfaceLow());
        p.drawText(r, Qt::AlignCenter, m_tabs[i].title);
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(SkinMgr::primary());
            p.drawRoundedRect(QRectF(r.center().x() - 8, r.bottom() - 2, 16, 3), 1.5, 1.5);
        }
    }
}

} // namespace app::chart
