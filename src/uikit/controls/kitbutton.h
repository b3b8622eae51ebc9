#pragma once

#include <QWidget>

namespace app {

// A square icon button of the numeric boxes and the zoom bar: hover fill, hand cursor,
// a light and a dark SVG. Emits `tapped` on a left click while enabled.
class KitIconButton : public QWidget {
    Q_OBJECT
public:
    KitIconButton(QString lightIcon, QString darkIcon, QSize iconSize, QWidget* parent = nullptr);
    void setHoverFill(bool fill) { m_hoverFill = fill; update(); }
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    QSize sizeHint() const override { return m_iconSize; }

private:
    QString m_light, m_dark;
    QSize m_iconSize;
    bool m_hovered = false;
    bool m_hoverFill = true;
    bool m_active = true;
};

} // namespace app
