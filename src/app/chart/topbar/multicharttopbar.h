#pragma once

#include "app/chart/controls/chartlayoutmenu.h"
#include "app/market/marketdatamo.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;

namespace app::chart {

class ChartLayoutController;
class ChartSettingsMenu;
class ChartTopBarFavoriteButton;
class ChartTopBarFullscreenButton;
class ChartTopBarIconButton;
class FocusQuoteController;
class MultiChartVisualSettingsHost;

// The focused cell's symbol record; none without columns, with an empty symbol, or when the
// symbol list does not know it.
[[nodiscard]] std::optional<MarketCategoryMo> multiTopBarFocusCategory(const ChartLayoutController* controller);

// The focused symbol's quote time and trading badge, on the "multi_top_bar" subscription.
class MultiTopBarQuoteStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kHolder = "multi_top_bar";

    MultiTopBarQuoteStrip(QString fullCode, int focusIndex, QWidget* parent = nullptr);
    ~MultiTopBarQuoteStrip() override;

    // A new code or focus index re-subscribes.
    void setSymbol(const QString& fullCode, int focusIndex);
    [[nodiscard]] static QString _formatQuoteTime(qint64 seconds);
    [[nodiscard]] const QString& fullCode() const { return m_fullCode; }
    [[nodiscard]] const QString& timeText() const { return m_time; }
    // "交易中", "休市", or empty while no trading state has come.
    [[nodiscard]] QString badgeText() const;
    [[nodiscard]] FocusQuoteController* quoteController() const { return m_quote; }
    [[nodiscard]] QSize sizeHint() const override;
    // Squeezed, it drops the time, then the badge, never drawing either cut.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 28}; }
    [[nodiscard]] bool showsTime() const;
    [[nodiscard]] bool showsBadge() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _syncSubscription();
    void _applyQuoteTimeFromNotifier();

    QString m_fullCode;
    int m_focusIndex;
    FocusQuoteController* m_quote;
    QString m_time;
};

// Name, display code and arrow of the focused symbol (a tap opens the favourites), then its
// quote strip; "—" for an unknown symbol.
class MultiTopBarFocusSymbol : public QWidget {
    Q_OBJECT
public:
    MultiTopBarFocusSymbol(ChartLayoutController* controller, std::function<void()> onTap, QWidget* parent = nullptr);

    [[nodiscard]] bool isPlaceholder() const { return !m_symbol.has_value(); }
    [[nodiscard]] QString nameText() const;
    [[nodiscard]] QString codeText() const;
    [[nodiscard]] MultiTopBarQuoteStrip* quoteStrip() const { return m_strip; }
    [[nodiscard]] QWidget* nameButton() const { return m_button; }
    // The name gets at most room px, cut short with an ellipsis below its own width, and
    // left out where not even its first character fits; the code stays. The quote strip
    // takes what is left.
    void fitNameTo(int room);
    // The name button with the name and code whole.
    [[nodiscard]] int nameAndCodeWidth() const;
    // The name as the button shows it now: whole, cut short, or empty.
    [[nodiscard]] QString shownNameText() const;
    // Room for the code alone: the row gives way down to this.
    [[nodiscard]] QSize minimumSizeHint() const override;
    void tap();

private:
    void rebuild();
    int m_nameRoom = -1;

    QPointer<ChartLayoutController> m_controller;
    std::function<void()> m_onTap;
    std::optional<MarketCategoryMo> m_symbol;
    QWidget* m_placeholder = nullptr;
    HoverWidget* m_button = nullptr;
    MultiTopBarQuoteStrip* m_strip = nullptr;
};

// Alert, search and favourite for the focused symbol; nothing for an unknown one.
class MultiTopBarSymbolActions : public QWidget {
    Q_OBJECT
public:
    explicit MultiTopBarSymbolActions(ChartLayoutController* controller, QWidget* parent = nullptr);
    [[nodiscard]] ChartTopBarIconButton* alertButton() const { return m_alert; }
    [[nodiscard]] ChartTopBarIconButton* searchButton() const { return m_search; }
    [[nodiscard]] ChartTopBarFavoriteButton* favoriteButton() const { return m_favorite; }
    // The favourite button as its icon alone; kept for the buttons of the next symbol.
    void setCompact(bool compact);

private:
    void rebuild();
    bool m_compact = false;
    QPointer<ChartLayoutController> m_controller;
    QHBoxLayout* m_row;
    std::optional<QString> m_shown; // full code the buttons are for
    ChartTopBarIconButton* m_alert = nullptr;
    ChartTopBarIconButton* m_search = nullptr;
    ChartTopBarFavoriteButton* m_favorite = nullptr;
};

// The layout menu of the bar: its mark follows the controller, not the pick, so a switch
// that did not happen leaves the mark where it was.
class MultiTopBarLayoutMenu : public QWidget {
    Q_OBJECT
public:
    MultiTopBarLayoutMenu(ChartLayoutController* controller, ChartLayoutSelected onSelected, QList<ChartGridLayoutType> types,
                          QWidget* parent = nullptr);
    [[nodiscard]] ChartGridLayoutType selected() const { return m_selected; }
    [[nodiscard]] ChartLayoutMenu* menu() const { return m_menu; }

private:
    QPointer<ChartLayoutController> m_controller;
    ChartGridLayoutType m_selected;
    ChartLayoutMenu* m_menu;
};

// Everything right of the symbol: symbol actions, full screen (not in the mini window), the
// layout menu and the settings menu, 8 px apart, pushed to the right end.
class MultiTopBarActions : public QWidget {
    Q_OBJECT
public:
    MultiTopBarActions(ChartLayoutController* controller, ChartLayoutSelected onLayoutSelected,
                       MultiChartVisualSettingsHost* visualSettings, QList<ChartGridLayoutType> types,
                       QWidget* parent = nullptr);
    [[nodiscard]] MultiTopBarSymbolActions* symbolActions() const { return m_symbolActions; }
    [[nodiscard]] ChartTopBarFullscreenButton* fullscreenButton() const { return m_fullscreen; }
    [[nodiscard]] MultiTopBarLayoutMenu* layoutMenu() const { return m_layout; }
    [[nodiscard]] ChartSettingsMenu* settingsMenu() const { return m_settings; }
    // The favourite and full-screen buttons as icons alone, for a bar too narrow for their texts.
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }
    // The settings and layout menus as icons alone, for a bar where the symbol has no room.
    void setMenusCompact(bool compact);
    [[nodiscard]] bool areMenusCompact() const { return m_menusCompact; }
    // What the row needs with or without the buttons' and the menus' texts.
    [[nodiscard]] int widthFor(bool compact, bool menusCompact) const;
    // What the row needs with the buttons' texts.
    [[nodiscard]] int fullWidth() const { return widthFor(false, false); }
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    void syncSettings();
    bool m_compact = false;
    bool m_menusCompact = false;
    QPointer<MultiChartVisualSettingsHost> m_visual;
    MultiTopBarSymbolActions* m_symbolActions;
    ChartTopBarFullscreenButton* m_fullscreen = nullptr;
    MultiTopBarLayoutMenu* m_layout;
    ChartSettingsMenu* m_settings;
};

// The one bar over a grid of charts (44 px): the focused cell's symbol on the left and its
// actions on the right; everything follows the controller's focus.
// The grid host builds it with its controller (not owned), its layout-pick handler, its
// visual settings host (not owned) and the offered layouts (empty: all four).
class MultiChartLayoutTopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    MultiChartLayoutTopBar(ChartLayoutController* controller, ChartLayoutSelected onLayoutGridSelected,
                           MultiChartVisualSettingsHost* visualSettings, QList<ChartGridLayoutType> layoutTypes = {},
                           QWidget* parent = nullptr);

    [[nodiscard]] MultiTopBarFocusSymbol* focusSymbol() const { return m_focus; }
    [[nodiscard]] MultiTopBarActions* actions() const { return m_actions; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fit();
    MultiTopBarFocusSymbol* m_focus;
    MultiTopBarActions* m_actions;
};

} // namespace app::chart
