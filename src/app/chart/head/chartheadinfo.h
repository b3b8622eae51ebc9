#pragma once

#include "app/chart/controls/chartheadactionoptions.h"
#include "app/market/marketdatamo.h"
#include "app/market/quotemo.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace app::chart {

class BoolNotifier;
class FocusQuoteController;

// The left half of the head's header row: the name block (a tap opens the favourites), the
// time of the last quote, the trading badge and, for spot gold and silver, the unit toggle.
class ChartHeadHeaderInfo : public QWidget {
    Q_OBJECT
public:
    ChartHeadHeaderInfo(MarketCategoryMo symbol, FocusQuoteController* controller, BoolNotifier* unitFlag,
                        std::function<void()> onNameTap, std::function<void()> onUnitTap, QWidget* parent = nullptr);
    ~ChartHeadHeaderInfo() override;

    // "MM/dd HH:mm:ss" in local time; empty without a quote or with a time of 0 or less.
    [[nodiscard]] static QString formatQuoteTime(const std::optional<QuoteMo>& quote);
    [[nodiscard]] static bool shouldShowRmbToggle(const MarketCategoryMo& symbol);

    [[nodiscard]] QString quoteTimeText() const;
    // The time as the row shows it in its width: shortened or left out when space is short.
    [[nodiscard]] QString shownQuoteTimeText() const;
    // The name as the row shows it: whole, or cut short with an ellipsis when space is short.
    [[nodiscard]] QString shownNameText() const;
    [[nodiscard]] bool showsCode() const;
    // "交易中", "休市", or empty while no trading state has come.
    [[nodiscard]] QString badgeText() const;
    [[nodiscard]] bool hasUnitToggle() const;
    [[nodiscard]] QString unitText() const;
    [[nodiscard]] QString displayCode() const { return m_symbol._displayCode(); }
    [[nodiscard]] QRect nameRect() const;
    [[nodiscard]] QRect unitRect() const;
    [[nodiscard]] QRect timeRect() const;
    [[nodiscard]] QRect badgeRect() const;
    [[nodiscard]] QSize sizeHint() const override;
    // The row folded as far as it goes: the display code alone.
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The least the row needs while it still shows every piece whole.
    [[nodiscard]] int widthWithDate() const;
    // The least the row needs for the name and code whole and the unit toggle, time and badge gone.
    [[nodiscard]] int widthWithNameAndCode() const;
    void tapName();
    void tapUnit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Layout {
        QRect name, time, badge, unit;
        QString nameText, timeText;
        bool showCode = true;
        int right = 0; // what the row needs
    };
    // How far the row folds to fit a narrow head, one step after the other: the date, the
    // badge and the time go before the symbol gives way; the unit toggle goes before the
    // name is cut below two characters; the code stays to the last.
    enum class Fold { none, closeGap, noBadge, shortTime, noTime, noToggle, noName, noCode };
    // nameWidth: the room for the name, cut short with an ellipsis below its own width; -1 whole.
    [[nodiscard]] Layout layoutFor(Fold fold, int nameWidth = -1) const;
    // The least folded layout that fits the width; past the last fold the name is cut short.
    [[nodiscard]] Layout layout() const;

    MarketCategoryMo m_symbol;
    QPointer<FocusQuoteController> m_controller;
    QPointer<BoolNotifier> m_unit;
    std::function<void()> m_onName;
    std::function<void()> m_onUnit;
    QPoint m_mouse{-1, -1};
    // The size asked for at the last quote, so a quote asks for a new layout only when its
    // time text changes the row.
    QSize m_laidOutHint;
};

// The right half: alert, search, favourite, full screen (not in the mini window) and the
// layout menu (only with a layout callback), 8 px apart, aligned right.
class ChartHeadActions : public QWidget {
    Q_OBJECT
public:
    using Options = ChartHeadActionOptions;
    ChartHeadActions(MarketCategoryMo symbol, Options options, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* alertButton() const { return m_alert; }
    [[nodiscard]] QWidget* searchButton() const { return m_search; }
    [[nodiscard]] QWidget* favoriteButton() const { return m_favorite; }
    [[nodiscard]] QWidget* fullscreenButton() const { return m_fullscreen; }
    [[nodiscard]] QWidget* layoutMenu() const { return m_layout; }
    // The favourite and full-screen buttons as icons alone, for a head too narrow for
    // their texts; the layout menu keeps its text.
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }
    // The layout menu without its text, for a head where even the icons leave the symbol no room.
    void setLayoutCompact(bool compact);
    [[nodiscard]] bool isLayoutCompact() const { return m_layoutCompact; }
    // What the row needs in either form.
    [[nodiscard]] int widthFor(bool compact, bool layoutCompact = false) const;

private:
    bool m_compact = false;
    bool m_layoutCompact = false;
    QWidget* m_alert = nullptr;
    QWidget* m_search = nullptr;
    QWidget* m_favorite = nullptr;
    QWidget* m_fullscreen = nullptr;
    QWidget* m_layout = nullptr;
};

} // namespace app::chart
