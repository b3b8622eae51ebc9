#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace app {

class HoverLightContainer;
class TintedSvgIcon;

// A 24 x 24 hover box around an SVG icon, followed by a right margin; the window bar's
// buttons and the web mini window's bar use it.
class IconBtnWidget : public QWidget {
    Q_OBJECT
public:
    IconBtnWidget(QString svg, std::function<void()> onTap, std::optional<QString> tooltip = std::nullopt,
                  int rightMargin = 0, QWidget* parent = nullptr);

    [[nodiscard]] QString svg() const { return m_svg; }
    // A new icon (a skin switch); the box and its hover state stay.
    void setSvg(const QString& svg);
    [[nodiscard]] int rightMargin() const { return m_rightMargin; }
    [[nodiscard]] HoverLightContainer* box() const { return m_box; }
    // Runs the tap action as a click on the box would.
    void tap() const;

private:
    QString m_svg;
    std::function<void()> m_onTap;
    int m_rightMargin;
    HoverLightContainer* m_box;
    TintedSvgIcon* m_icon;
};

} // namespace app
