#pragma once

#include "uikit/widgets/hoverwidgets.h"

namespace app {

// A square icon button of the numeric boxes and the zoom bar: hover fill, hand cursor,
// a light and a dark SVG. Emits `tapped` on a left click while active; inactive it shows
// the arrow cursor and no hover fill.
class KitIconButton : public HoverWidget {
    Q_OBJECT
public:
    KitIconButton(QString lightIcon, QString darkIcon, QSize iconSize, QWidget* parent = nullptr);
    void setHoverFill(bool fill) { m_hoverFill = fill; update(); }
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return isTapEnabled(); }

protected:
    void paintEvent(QPaintEvent*) override;
    QSize sizeHint() const override { return m_iconSize; }

private:
    QString m_light, m_dark;
    QSize m_iconSize;
    bool m_hoverFill = true;
};

} // namespace app
