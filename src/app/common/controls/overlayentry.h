#pragma once

#include <QWidget>
#include <functional>

namespace app {

// A transparent layer over the whole window that carries one floating panel (drop-downs,
// menus, history lists). A press on the layer outside the panel runs `onOutsidePress`;
// presses on the panel stay there. The creator owns the entry and removes it on close.
class OverlayEntry : public QWidget {
    Q_OBJECT
public:
    explicit OverlayEntry(QWidget* anyWidgetOfWindow);
    ~OverlayEntry() override;

    // The entry takes ownership of `panel` and places it at `geometry` (window coordinates).
    void setPanel(QWidget* panel, const QRect& geometry);
    [[nodiscard]] QWidget* panel() const { return m_panel; }
    void setScrim(const QColor& scrim) { m_scrim = scrim; update(); }
    std::function<void()> onOutsidePress;

protected:
    void mousePressEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_panel = nullptr;
    QColor m_scrim = Qt::transparent;
};

} // namespace app
