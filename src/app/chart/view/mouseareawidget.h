#pragma once

#include "app/chart/pagestate.h"

#include <QWidget>
#include <functional>

namespace app::chart {

// A click-cursor area around a child; a tap anywhere inside it, transparent parts too,
// calls the callback. A child that takes the press itself keeps it.
class MouseAreaWidget : public QWidget, public BaseState {
    Q_OBJECT
public:
    MouseAreaWidget(QWidget* child, std::function<void()> onTap, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* child() const { return m_child; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_child;
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

} // namespace app::chart
