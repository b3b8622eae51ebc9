/*
 * Declares the symbol search screen and the widget that draws its results. The screen owns the
 * query, debounce timer, ranked rows and quote subscriptions; the results widget gets a finished
 * row list with the query to highlight, and reports taps through a callback. A new query means a
 * new results widget, since its list and query are set only at construction. Collaborators can be
 * passed in through Options, and the read-only accessors expose the search state.
 */
#pragma once

#include "app/core/collectdatamag.h"
#include "app/market/marketdatamo.h"
#include "app/market/quotehub.h"
#include "app/quotes/quoterows.h"
#include "corekit/eventbus.h"

#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace app {

class FavoriteMag;
class QuoteSubscriptionManager;
class SearchWidget;
class SymbolUtil;

// The result rows: name and display code with the query's occurrences highlighted, and the
// favourite toggle at the right.
class SearchResultsWidget : public QWidget {
    Q_OBJECT
public:
    // The unit for drawing, hit testing and total height alike; the text offsets inside a row are
    // tuned to it in paintEvent.
    static constexpr int kRowHeight = 65;
    static constexpr const char* kNoResults = "未找到相关品种";
    SearchResultsWidget(MineChooseList results, QString query, std::function<void(const MineChooseRef&)> onResultTap,
                        FavoriteMag& favorites, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] const MineChooseList& results() const { return m_results; }
    [[nodiscard]] QRect toggleRect(int row) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    MineChooseList m_results;
    QString m_query;
    std::function<void(const MineChooseRef&)> m_onTap;
    // Held by reference, so it has to outlive the widget.
    FavoriteMag& m_favorites;
    corekit::LifecycleState m_state;
};

// The symbol search: a field with the result count, the ranked results while a query is
// typed, else the popular symbols with live prices. A tapped row opens on the board, or goes
// to onSymbolSelected when given; then the panel closes.
class SearchStocksWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;
    static constexpr int kPopularRowHeight = 68;
    using UsageSink = std::function<void(const QString& opn, const QString& pn, const UsageEventArgs& args)>;

    struct Options {
        // When set, it replaces the default of changing the current symbol and firing the switch
        // event.
        std::function<void(const MarketCategoryMo&)> onSymbolSelected;
        // False fixes the height at 500 px; true leaves it to the surrounding layout.
        bool fillHeight = false;
        std::function<void()> closePanel;
        // Null here and in the next three pointers selects the application-wide object. A given
        // object is not owned and must outlive the widget.
        FavoriteMag* favorites = nullptr;
        const SymbolUtil* symbols = nullptr;
        QuoteHub* hub = nullptr;
        QuoteSubscriptionManager* subscriptions = nullptr;
        // Called for searches that found something; if left empty, the constructor installs a
        // default.
        UsageSink usage;
    };
    explicit SearchStocksWidget(Options options, QWidget* parent = nullptr);
    ~SearchStocksWidget() override;

    void _onSearchChanged(const QString& text);
    void _performSearch(const QString& q);
    void _onItemTap(const MineChooseRef& row);

    [[nodiscard]] bool isSearching() const { return m_searching; }
    [[nodiscard]] const MineChooseList& results() const { return m_results; }
    [[nodiscard]] int total() const { return m_total; }
    // Goes up with each search run and each clearing of the field, not with each keystroke.
    [[nodiscard]] int generation() const { return m_generation; }
    [[nodiscard]] bool searchPending() const { return m_debounce.isActive(); }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] const MineChooseList& popular() const { return m_popular; }
    [[nodiscard]] SearchWidget* field() const { return m_field; }
    // "searching", "results" or "popular".
    [[nodiscard]] QString areaState() const;

private:
    void refresh();
    void applySkin();
    static void setScrollContent(QScrollArea* scroll, QWidget* content);
    void loadPopular();
    FavoriteMag& favorites() const;
    const SymbolUtil& symbols() const;
    QuoteSubscriptionManager& subscriptions() const;

    Options m_o;
    // The text as typed, blanks included; m_pendingQuery holds the trimmed form that is searched.
    QString m_query;
    MineChooseList m_popular;
    QStringList m_popularCodes;
    MineChooseList m_results;
    // Counts matches before the row limit, so it can exceed m_results.size(): 250 matches give 100
    // rows.
    int m_total = 0;
    bool m_searching = false;
    bool m_popularLoading = false;
    QTimer m_debounce;
    QString m_pendingQuery;
    int m_generation = 0;
    // Unset means not built yet, which differs from a built set that is empty.
    std::optional<QSet<QString>> m_cryptoKeys;
    SearchWidget* m_field = nullptr;
    QLabel* m_count = nullptr;
    QStackedLayout* m_area = nullptr;
    QLabel* m_searchingText = nullptr;
    QScrollArea* m_resultsScroll = nullptr;
    QScrollArea* m_popularScroll = nullptr;
    std::vector<QuoteHub::Subscription> m_quoteSubs;
    corekit::LifecycleState m_state;
};

} // namespace app
