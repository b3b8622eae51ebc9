#pragma once

#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace app::btn {

// A row of text tabs that owns its hover and selection look but leaves selection to the
// owner: a tap reports the tab's global top-left and index; the owner then calls
// `setSelectedIndex` (or not).
class CustomTabBar : public QWidget {
    Q_OBJECT
public:
    CustomTabBar(QStringList tabs, int selectedIndex, QWidget* parent = nullptr);

    [[nodiscard]] std::optional<QPoint> getTabPosition(int index) const;
    void setSelectedIndex(int index);
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    [[nodiscard]] int hoveredIndex() const { return m_hovered; }
    // Tabs appended later get no position and report no taps.
    void setTabs(const QStringList& tabs);
    [[nodiscard]] QRect tabRect(int index) const;
    void tapAt(const QPoint& pos);

    QSize sizeHint() const override;

signals:
    void tabTapped(const QPoint& globalPosition, int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    [[nodiscard]] int indexAt(const QPoint& pos) const;
    [[nodiscard]] QFont tabFont(bool selected) const;

    QStringList m_tabs;
    int m_selected;
    int m_hovered = -1;
    int m_keyed; // tabs present when the bar started
};

} // namespace app::btn
