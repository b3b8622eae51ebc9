#pragma once

#include "app/quotes/quotationtabmag.h"
#include "app/quotes/quoterows.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace app {

class ExpandableTitle;
class StocksGridList;
class StocksItemList;

// Opens a tapped row: its symbol (or one made from the row) becomes the current symbol and
// goes to the chart area, or to the page's overlay in mini-window mode. The list variant
// also writes the console line.
void openQuoteRow(const MineChooseMo& row, bool listVariant);

// The highlight cards: 2 wide cards for two rows, else 3 a line.
class QuotationHighlightCards : public QWidget {
    Q_OBJECT
public:
    explicit QuotationHighlightCards(MineChooseList rows, QWidget* parent = nullptr);
    [[nodiscard]] StocksGridList* grid() const { return m_grid; }

private:
    StocksGridList* m_grid = nullptr;
};

// One child market: a 34-px header with the turning title and "查看更多", then its rows as a
// list or as a grid of cards while expanded.
class QuotationExpandableSection : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kMoreText = "查看更多";
    QuotationExpandableSection(QString title, MineChooseList rows, std::function<void()> onMore, bool isGrid,
                               QWidget* parent = nullptr);
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] bool hasMoreLink() const { return m_more != nullptr; }
    void toggle();
    [[nodiscard]] QWidget* moreLink() const { return m_more; }
    [[nodiscard]] QWidget* body() const { return m_body; }

private:
    bool m_expanded = true;
    ExpandableTitle* m_title = nullptr;
    QWidget* m_more = nullptr;
    QWidget* m_body = nullptr;
};

// The page of one market tab: highlight cards, the visible sections, "暂无数据" when the tab
// has no symbols. Rows are kept by full code while the tab's name stays, so prices already
// shown survive a rebuild.
class QuotationContent : public QWidget {
    Q_OBJECT
public:
    using OnMore = std::function<void(const QString& title, const MineChooseList& rows)>;
    static constexpr const char* kEmptyText = "暂无数据";

    QuotationContent(TabLabelRef tab, OnMore onMore, QWidget* parent = nullptr);
    void setTab(TabLabelRef tab);

    [[nodiscard]] MineChooseRef _toMineChoose(const MarketCategoryMo& symbol);
    [[nodiscard]] MineChooseList _toMineChooseList(const QList<MarketCategoryMo>& symbols);
    [[nodiscard]] QList<QuotationExpandableSection*> sections() const;
    [[nodiscard]] QuotationHighlightCards* highlights() const;
    [[nodiscard]] bool showsEmptyText() const { return m_emptyShown; }

private:
    void rebuild();

    TabLabelRef m_tab;
    OnMore m_onMore;
    QHash<QString, MineChooseRef> m_cache;
    QString m_cacheTab;
    QWidget* m_column = nullptr;
    bool m_emptyShown = false;
};

} // namespace app
