#pragma once

#include "app/market/marketdatamo.h"
#include "app/quotes/stockslists.h"
#include "corekit/eventbus.h"

#include <QMargins>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;

namespace app {

class CommonPopupPanel;
class FavoriteMag;
class RecentMag;

// The user's favourites as a live quote list with the add row "+ 添加行情", and a header with
// the trend toggle, the order editor's button and the column titles. A tap opens the symbol
// on the board, or hands it to onItemSelected. Follows every change of the favourites.
class FavoriteStocksWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Runs first when a row is chosen and when the search opened from the add row picks.
        std::function<void()> onPanelClose;
        bool showHeader = true;
        // None: 4 on the left in mini-window mode, else 12; 4 on the right.
        std::optional<QMargins> listPadding;
        std::function<void(const MarketCategoryMo&)> onItemSelected;
        // The app's favourites manager and quote plumbing unless given.
        FavoriteMag* favorites = nullptr;
        QuoteListDeps listDeps;
        TrendChartDeps trendDeps;
    };
    explicit FavoriteStocksWidget(Options options, QWidget* parent = nullptr);
    ~FavoriteStocksWidget() override;

    void _loadFavoriteStocks();
    [[nodiscard]] static bool _listEquals(const MineChooseList& a, const MineChooseList& b);
    void _onChooseItemTap(const MineChooseRef& row);
    void _onAddQuotationTap();
    void toggleTrend();
    void openOrderEditor();

    // The store's symbol for a row, or one made from it.
    [[nodiscard]] static MarketCategoryMo _categoryFromChoose(const MineChooseMo& row);
    // Makes the symbol current and shows it: the page's chart overlay in mini-window mode,
    // else the board's chart area.
    static void openOnBoard(const MarketCategoryMo& symbol, const MineChooseMo& row);

    [[nodiscard]] std::shared_ptr<const MineChooseList> shownFavorites() const { return m_shown; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool trendOn() const { return m_trendOn; }
    [[nodiscard]] StocksItemList* itemList() const { return m_list; }
    // The text of the empty state ("加载中..." or "暂无自选"); empty while the list shows.
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QWidget* header() const { return m_header; }
    [[nodiscard]] QStringList columnTitles() const;
    [[nodiscard]] QMargins effectiveListPadding() const;

private:
    void refresh();
    void rebuildList();
    FavoriteMag& favorites() const;

    Options m_o;
    std::shared_ptr<const MineChooseList> m_shown;
    bool m_loading = false;
    bool m_trendOn = true;
    QWidget* m_header = nullptr;
    QLabel* m_previewTitle = nullptr;
    QWidget* m_previewGap = nullptr;
    QList<QLabel*> m_titles;
    QStackedLayout* m_area = nullptr;
    QWidget* m_emptyHost = nullptr;
    QWidget* m_empty = nullptr;
    QString m_emptyText;
    QWidget* m_listHost = nullptr;
    StocksItemList* m_list = nullptr;
    std::shared_ptr<const MineChooseList> m_listItems; // what m_list was given
    corekit::LifecycleState m_state;
};

// The recently browsed symbols, newest first, as a live quote list; copied once at start.
// A tap closes the popup first, then opens the symbol on the board.
class RecentBrowseWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 500;
    static constexpr const char* kEmptyText = "暂无最近浏览";

    struct Options {
        std::function<void()> onPanelClose;
        RecentMag* recent = nullptr;
        QuoteListDeps listDeps;
        TrendChartDeps trendDeps;
    };
    explicit RecentBrowseWidget(Options options, QWidget* parent = nullptr);

    // The "最近浏览" popup, 414 wide in mini-window mode, else 474.
    static CommonPopupPanel* openPanel(QWidget* context, RecentMag* recent = nullptr);

    void _onItemTap(const MineChooseRef& row);
    void toggleTrend();

    [[nodiscard]] const MineChooseList& recentSymbols() const { return *m_rows; }
    [[nodiscard]] bool trendOn() const { return m_trendOn; }
    [[nodiscard]] StocksItemList* itemList() const { return m_list; }
    [[nodiscard]] QLabel* emptyLabel() const { return m_emptyLabel; }
    [[nodiscard]] QStringList columnTitles() const;

private:
    void rebuildList();

    Options m_o;
    std::shared_ptr<const MineChooseList> m_rows;
    bool m_trendOn = true;
    QLabel* m_previewTitle = nullptr;
    QWidget* m_previewGap = nullptr;
    QList<QLabel*> m_titles;
    QWidget* m_listHost = nullptr;
    StocksItemList* m_list = nullptr;
    QLabel* m_emptyLabel = nullptr;
};

} // namespace app
