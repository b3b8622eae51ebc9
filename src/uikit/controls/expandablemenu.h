#pragma once

#include "uikit/widgets/basestate.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

class PanelOverlay;

// Lets an owner close its menu from outside.
class ExpandableMenuController {
public:
    void close() const
    {
        if (m_close)
            m_close();
    }

private:
    friend class ExpandableMenu;
    std::function<void()> m_close;
};

// A clickable title that opens a floating panel below it (above it when 108 px or less
// remain below). The owner builds the panel content; rows pick through `selectItem`.
class ExpandableMenu : public HoverWidget, public BaseState {
    Q_OBJECT
public:
    using SelectItem = std::function<void(const QString&)>;
    using MenuBuilder = std::function<QWidget*(SelectItem)>;

    struct Options {
        QMargins titlePadding;
        QMargins menuPadding;
        double menuOffsetX = 0;
        double maxMenuHeight = 380;
        // When set, the cap is this share of the window's height at the moment the panel
        // opens (the window may not be the title's yet when the menu is made).
        std::optional<double> maxMenuHeightShare;
        ExpandableMenuController* controller = nullptr;
        bool showArrow = true;
        std::function<void(const QString&)> onSelected;
        std::function<void(bool)> onExpandChanged;
        std::function<bool()> canToggle;
        bool keepTitleHighlighted = false;
        std::optional<double> menuWidth;
        QWidget* titleWidget = nullptr;
        bool showHoverBackground = false;
        std::optional<QColor> hoverColor;
    };

    ExpandableMenu(QString title, MenuBuilder menuBuilder, Options options, QWidget* parent = nullptr);
    ~ExpandableMenu() override;

    void selectItem(const QString& text);
    [[nodiscard]] QString selectedText() const { return m_selected; }
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] bool isOpen() const { return !m_entry.isNull(); }
    [[nodiscard]] bool opensBelow() const { return m_below; }
    [[nodiscard]] QWidget* panel() const;
    // A tap on the title (what a click runs).
    void tapTitle();
    // Where the next drop-down opens, left of the title's left edge (a title that changes width).
    void setMenuOffsetX(double x) { m_opt.menuOffsetX = x; }
    [[nodiscard]] double menuOffsetX() const { return m_opt.menuOffsetX; }
    // A press on the layer outside the panel.
    void pressOutside();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggleExpand();
    void tryShowOverlay();
    void removeOverlay();
    void collapse();
    [[nodiscard]] bool shouldIgnoreCloseAfterOpen() const;
    void applyAnimation(double t);

    QString m_selected;
    MenuBuilder m_builder;
    Options m_opt;
    QVariantAnimation* m_anim = nullptr;
    QPointer<PanelOverlay> m_entry;
    QPointer<QWidget> m_panel;
    int m_panelFullHeight = 0;
    QRect m_panelBase;
    bool m_expanded = false;
    bool m_below = true;
    std::optional<qint64> m_openedAt;
    double m_arrowTurn = 0;
};

} // namespace app
