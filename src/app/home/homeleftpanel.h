#pragma once
#include "app/common/widgets/basestate.h"
#include "app/home/homepageindex.h"
#include <QWidget>
namespace app {
class HomeLeftPanel : public QWidget, public BaseState {
    Q_OBJECT
public:
    HomeLeftPanel(bool expanded, int tabValue, QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    void setTabValue(int value);
    void rebuild();
    [[nodiscard]] HomeTab selectedTab() const { return m_sel; }
    [[nodiscard]] bool isExpanded() const { return m_exp; }
private:
    bool m_exp; HomeTab m_sel;
};
}
