#pragma once

#include "app/market/marketdatamo.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class SymbolUtil;

// One child market inside a tab; made by TabLabelModel::initData only.
struct SectionsModel {
    QString name;
    QList<MarketCategoryMo> allStocks;   // never empty
    QList<MarketCategoryMo> shownStocks; // the first rowsPerSection, none for crypto
    bool hasMore = false;                // more than one symbol
    bool isCrypto = false;               // "加密数字货币"
    bool isVisible = true;
};

// One tab of the quotes board: the favourites tab ("自选", no market type) or a market type.
class TabLabelModel {
public:
    static constexpr const char* kGlobalType = "环球";
    static constexpr const char* kOtherType = "其它";
    static constexpr const char* kCryptoSection = "加密数字货币";

    struct Args {
        std::optional<QString> name;
        std::optional<MarketTypeMo> marketTypeMo;
    };
    explicit TabLabelModel(Args a = {}) : name(std::move(a.name)), marketTypeMo(std::move(a.marketTypeMo)) {}

    // Recomputes everything below from the market type and the store's market data.
    void initData(const SymbolUtil& symbols);
    void initData();

    std::optional<QString> name;
    std::optional<MarketTypeMo> marketTypeMo;
    QList<MarketCategoryMo> allStocks;
    QList<MarketCategoryMo> highlightStocks;
    QList<SectionsModel> sections;
    bool isGrid = false;
    int rowsPerSection = 5;
    QStringList visibleCodes; // the codes the tab subscribes, each once
};
using TabLabelRef = std::shared_ptr<TabLabelModel>;

// The tab list: the favourites tab, then one tab per market type in the user's stored order
// ("quotation_tab_order"). Built once; the page empties it after a saved order.
class QuotationTabMag : public QObject {
    Q_OBJECT
public:
    static constexpr const char* favoriteTabName = "自选";
    static constexpr const char* kOrderKey = "quotation_tab_order";
    static constexpr const char* kAShareType = "沪深股市";
    static constexpr int kWaits = 5;
    static constexpr int kWaitMs = 100;

    // Waits `ms`, then runs `fn`; the default is a timer of this manager.
    using Waiter = std::function<void(int ms, std::function<void()> fn)>;
    // The cached version record's "show_a", absent before one was read.
    using ShowA = std::function<std::optional<bool>()>;

    static QuotationTabMag& instance();
    explicit QuotationTabMag(const SymbolUtil* symbols = nullptr, QObject* parent = nullptr);

    [[nodiscard]] QList<TabLabelRef> tabModelList() const { return m_tabs; }
    // done runs when this call ends (at once when a list exists or a build runs).
    void loadTabModelListData(std::function<void()> done = {});
    void updateTabOrder(const QList<TabLabelRef>& tabs);
    void clearTabs() { m_tabs.clear(); }
    [[nodiscard]] bool isLoading() const { return m_loading; }

    void setWaiter(Waiter w) { m_waiter = std::move(w); }
    void setShowA(ShowA s) { m_showA = std::move(s); }

private:
    void waitForData(int waitsDone, std::function<void()> done);
    void build();
    const SymbolUtil& symbols() const;

    const SymbolUtil* m_symbols;
    QList<TabLabelRef> m_tabs;
    bool m_loading = false;
    Waiter m_waiter;
    ShowA m_showA;
};

// The board's full-screen flag; nothing keeps it.
class MarketQuMag {
public:
    static MarketQuMag& instance();
    bool isToggleFullscreen = false;
};

} // namespace app
