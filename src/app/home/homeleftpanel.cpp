#include "app/home/homeleftpanel.h"
#include "app/core/windowutil.h"
namespace app {
HomeLeftPanel::HomeLeftPanel(bool e, int v, QWidget* p) : QWidget(p), m_exp(e), m_sel(HomePageIndex::fromValueOrDefault(v)) { rebuild(); }
void HomeLeftPanel::setExpanded(bool e) { m_exp = e; rebuild(); }
void HomeLeftPanel::setTabValue(int v) { m_sel = HomePageIndex::fromValueOrDefault(v); }
void HomeLeftPanel::rebuild() { if (WindowUtil::instance().isMiniWindow()) { setMinimumWidth(0); setMaximumWidth(QWIDGETSIZE_MAX); setFixedHeight(80);} else { setMinimumHeight(0); setMaximumHeight(QWIDGETSIZE_MAX); setFixedWidth(m_exp ? 189 : 90);} setAutoFillBackground(true); }
}
