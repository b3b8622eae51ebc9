#pragma once

#include <QWidget>

class QStackedWidget;

namespace app {

namespace tabbarwidget { class CustomTabBar; }

// The two tabs of the alert screens, "价格预警" and "指标预警", with the VIP badge beside the
// second title, over the stacked pages. The bar is the tab controller: it lives and goes
// with the widget.
class WarnTabs : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBadgeLeft = 140;

    WarnTabs(QWidget* pricePage, QWidget* indicatorPage, QWidget* parent = nullptr);

    [[nodiscard]] int currentIndex() const;
    void setCurrentIndex(int index);
    [[nodiscard]] tabbarwidget::CustomTabBar* tabBar() const { return m_bar; }
    [[nodiscard]] QWidget* badge() const { return m_badge; }
    [[nodiscard]] QStackedWidget* pages() const { return m_pages; }

signals:
    void currentChanged(int index);

private:
    tabbarwidget::CustomTabBar* m_bar = nullptr;
    QWidget* m_badge = nullptr;
    QStackedWidget* m_pages = nullptr;
};

} // namespace app
