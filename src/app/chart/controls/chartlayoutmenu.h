#pragma once

#include "app/chart/layoutmodel/chartlayouttypes.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace app {
class ExpandableMenu;
class ExpandableMenuController;
} // namespace app

namespace app::chart {

class CenterTipsDialog;

using ChartLayoutSelected = std::function<void(ChartGridLayoutType)>;

// The grids of more than one chart are a VIP right; the gate the layout menus ask first.
class ChartLayoutSelector {
public:
    static constexpr const char* kVipRequired = "此为VIP专属功能";
    static constexpr const char* kSubscribe = "立即开通";
    static constexpr const char* kVipPaymentPath = "/vip_payment/index.html#/pc?p=desktop";

    [[nodiscard]] static bool hasLayoutVipAccess();
    // Signed in and VIP: true. Signed in without VIP: the VIP dialog, false. Signed out:
    // the login page, false. Asked on every tap, so a fresh VIP gets in at once.
    static bool ensureLayoutVipAccess(QWidget* context);
    // The dialog shown (it deletes itself once closed), or null without a window.
    static CenterTipsDialog* showVipRequiredDialog(QWidget* context);
};

// Icon and label of each layout type.
[[nodiscard]] QString chartLayoutIcon(ChartGridLayoutType type);
[[nodiscard]] QList<ChartGridLayoutType> allChartLayoutTypes();

// The trigger's look: the four-cell icon, "布局" and the down arrow, whatever is current.
class ChartLayoutTriggerButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;
    explicit ChartLayoutTriggerButton(QWidget* parent = nullptr);
    // The trigger as a title row for the menu.
    [[nodiscard]] static ChartLayoutTriggerButton* buildTitleRow();
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] static int widthFor(bool compact);
    // The icon alone, for a bar too narrow for the text and arrow.
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_compact = false;
};

// One option: icon, label and the radio mark of the current type.
class ChartLayoutOptionTile : public HoverWidget {
    Q_OBJECT
public:
    ChartLayoutOptionTile(ChartGridLayoutType type, ChartGridLayoutType current, ChartLayoutSelected onTap,
                          QWidget* parent = nullptr);
    [[nodiscard]] ChartGridLayoutType type() const { return m_type; }
    [[nodiscard]] bool isCurrent() const { return m_type == m_current; }
    [[nodiscard]] QString label() const;
    // The radio mark's asset for the skin shown now.
    [[nodiscard]] QString markAsset() const;
    void setCurrent(ChartGridLayoutType current);
    void tap();
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartGridLayoutType m_type;
    ChartGridLayoutType m_current;
    ChartLayoutSelected m_onTap;
};

// The drop-down's list, one tile per offered type, 4 px apart.
class ChartLayoutSelectorPanel : public QWidget {
    Q_OBJECT
public:
    ChartLayoutSelectorPanel(ChartGridLayoutType current, ChartLayoutSelected onSelected,
                             QList<ChartGridLayoutType> types = allChartLayoutTypes(), QWidget* parent = nullptr);
    [[nodiscard]] const QList<ChartLayoutOptionTile*>& tiles() const { return m_tiles; }
    [[nodiscard]] ChartLayoutOptionTile* tile(ChartGridLayoutType type) const;
    void setCurrentType(ChartGridLayoutType current);

private:
    QList<ChartLayoutOptionTile*> m_tiles;
};

// "布局": the trigger and its drop-down behind the VIP gate. The menu changes nothing
// itself; a pick closes the drop-down and reaches the callback on the next frame.
class ChartLayoutMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMenuWidth = 220;
    static constexpr int kMaxMenuHeight = 360;
    static constexpr int kMenuOffsetX = -164;

    ChartLayoutMenu(ChartGridLayoutType current, ChartLayoutSelected onSelected,
                    QList<ChartGridLayoutType> types = allChartLayoutTypes(), QWidget* parent = nullptr);
    ~ChartLayoutMenu() override;

    [[nodiscard]] ChartGridLayoutType currentType() const { return m_current; }
    // Moves the mark (also in an open drop-down).
    void setCurrentType(ChartGridLayoutType current);
    [[nodiscard]] ExpandableMenu* menu() const { return m_menu; }
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] ChartLayoutSelectorPanel* panel() const;
    // The trigger without its text ("布局" becomes the tooltip).
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_trigger->isCompact(); }
    // What the menu needs in either form.
    [[nodiscard]] int widthFor(bool compact) const;
    // A tap on the trigger (what a click runs).
    void tapTrigger();
    void _selectAndClose(ChartGridLayoutType type);

private:
    ChartGridLayoutType m_current;
    ChartLayoutSelected m_onSelected;
    QList<ChartGridLayoutType> m_types;
    std::unique_ptr<ExpandableMenuController> m_controller;
    ExpandableMenu* m_menu = nullptr;
    ChartLayoutTriggerButton* m_trigger = nullptr;
    QPointer<ChartLayoutSelectorPanel> m_panel;
};

} // namespace app::chart
