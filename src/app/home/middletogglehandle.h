#pragma once

#include "uikit/widgets/hoverwidgets.h"

#include <functional>

namespace app {

// A 10-wide strip on the left panel's edge that shows a fold arrow when hovered.
class MiddleToggleHandle : public HoverWidget {
    Q_OBJECT
public:
    MiddleToggleHandle(bool isExpanded, std::function<void(bool)> onToggle, QWidget* parent = nullptr);
    void setExpanded(bool e) { m_expanded = e; update(); }
    // Places the strip at x = left in its parent, full height.
    void place(int left);
    [[nodiscard]] QString arrowAsset() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_expanded;
    std::function<void(bool)> m_onToggle;
};

} // namespace app
