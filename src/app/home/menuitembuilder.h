#pragma once

#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/mytextstyle.h"
#include "app/home/menuconfigmanager.h"

#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

namespace app {

// One built menu entry: a box of height 54 (plus its margin) holding the entry's icon
// and label; a tap anywhere in the box runs the entry's action.
class MenuItemView : public QWidget {
    Q_OBJECT
public:
    MenuItemView(MenuItemConfig config, HoverableSvgIcon::Options iconOptions, QMargins margin,
                 std::function<void()> onTap, QWidget* parent = nullptr);

    [[nodiscard]] const MenuItemConfig& config() const { return m_config; }
    [[nodiscard]] HomeTab tab() const { return m_config.tab; }
    [[nodiscard]] HoverableSvgIcon* icon() const { return m_icon; }
    // What the icon was built with (images, label, styles, direction, source kind).
    [[nodiscard]] const HoverableSvgIcon::Options& iconOptions() const { return m_iconOptions; }
    [[nodiscard]] bool isSelected() const { return m_iconOptions.isSelected; }
    [[nodiscard]] QMargins margin() const { return m_margin; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MenuItemConfig m_config;
    HoverableSvgIcon::Options m_iconOptions;
    QMargins m_margin;
    std::function<void()> m_onTap;
    HoverableSvgIcon* m_icon;
};

// The optional named parameters of MenuItemBuilder::build.
struct MenuItemOptions {
    std::optional<QMargins> margin;              // none: 12 below, nothing elsewhere
    int leftPadding = 24;                        // gap before the icon in a row
    std::optional<bool> showTextOverride;        // none: the expanded flag decides
    std::optional<Qt::Orientation> directionOverride; // none: row when expanded, column when collapsed
};

// Turns one MenuItemConfig into its control.
class MenuItemBuilder {
public:
    MenuItemBuilder(MenuItemConfig config, bool selected, bool expanded, std::function<void()> onTap);

    [[nodiscard]] MenuItemView* build(const MenuItemOptions& options = MenuItemOptions()) const;

    // Label styles: the default one depends on selection and the VIP entry; the hover one
    // only on the VIP entry. 16 px expanded, 12 px collapsed.
    [[nodiscard]] MyTextStyle labelStyle() const;
    [[nodiscard]] MyTextStyle hoverLabelStyle() const;

private:
    MenuItemConfig m_config;
    bool m_selected;
    bool m_expanded;
    std::function<void()> m_onTap;
};

} // namespace app
