#pragma once

#include "app/chart/chartparams.h"
#include "app/chart/head/chartheadinfo.h"
#include "app/detail/detailtabs.h"
#include "app/detail/marketcharttabview.h"
#include "app/chart/pagestate.h"
#include "app/chart/toolbar/drawlinepanel.h"
#include "app/market/marketdatamo.h"
#include "app/market/quotesubscriptionmanager.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace app {
class CommonPopupPanel;
}

namespace app::chart {

using detail::MarketChartTabView;


class BoolNotifier;
class CenterTipsDialog;
class ChartHeadQuoteDisplay;
class FocusQuoteController;

// The top block of the single-chart detail: the header row (name, quote time, trading badge,
// the unit toggle of spot gold and silver, and the actions), the side tab strip and the
// quote row. It owns the symbol's live quote and, for spot gold and silver, the price unit:
// dollars per ounce as quoted, or yuan per gram at the live offshore-yuan rate, remembered
// per symbol for the run and in the stored map.
class ChartHeadWidget : public QWidget, public BaseState, public ChartParamsMixin {
    Q_OBJECT
public:
    static constexpr const char* kHolderKey = "chart";
    static constexpr const char* kLogTag = "CHART_HEAD_QUOTE";
    static constexpr const char* kQuoteUnitKey = "sp_market_quote_unit_v2";
    static constexpr const char* kRateSymbol = "USDCNH.FXCM";
    static constexpr int kHeaderHeight = 44;
    static constexpr int kPanelWidth = 414;
    static constexpr int kWideSearchWidth = 514;
    static constexpr int kListHeight = 500;

    struct Args {
        MarketCategoryMo symbol;
        std::function<void(int index, const detail::TabItem& tab)> onTab;
        int layoutType = 0;
        // None: no layout menu.
        std::function<void(int layoutType)> onLayout;
        QList<int> layoutTypes;
        // The top bar's buttons, handed to the actions as they are.
        std::function<QWidget*(QWidget* parent, const MarketCategoryMo& symbol)> favoriteButton;
        std::function<QWidget*(QWidget* parent)> fullscreenButton;
        std::function<QWidget*(QWidget* parent, int layoutType, std::function<void(int)> onLayout, QList<int> types)> layoutMenu;
    };
    // What the head reaches outside itself; the app's services unless a test gives its own.
    struct Deps {
        DrawLinePanel::Deps::Usage usage;
        std::function<bool()> isSignedIn;
        std::function<void(QWidget* context)> showLoginPage;
        std::function<bool()> isMiniWindow;
        QuoteSubscriptionManager* subscriptions = nullptr;
    };

    explicit ChartHeadWidget(Args args, QWidget* parent = nullptr);
    ChartHeadWidget(Args args, QWidget* parent, Deps deps);
    ~ChartHeadWidget() override;

    // The host rebuilt the head with new arguments; a new symbol moves the unit and the
    // subscription to it and rebuilds the rows.
    void updateWidget(Args args);
    // The column's symbol changed: the side tab strip goes back to its first tab, silently.
    void switchToFirstTab();

    // The stored unit map. The entry of fullCode selects yuan per gram when it reads as the
    // unit 1; none when the text is empty or no JSON object.
    [[nodiscard]] static std::optional<bool> readStoredUnit(const QString& text, const QString& fullCode);
    // The text with the entry of fullCode set; other entries kept; a text that is no object
    // starts over.
    [[nodiscard]] static QString withStoredUnit(const QString& text, const QString& fullCode, int unit);
    // The last unit applied per symbol in this run.
    [[nodiscard]] static QHash<QString, bool>& enableRmbPriceBySymbol();
    [[nodiscard]] static QString unitName(bool rmb);
    [[nodiscard]] static bool isGoldSilverSpot(const QString& fullCode);

    // The unit toggle's tap: asks, then applies the other unit.
    void promptToggleRmbPrice();
    void setEnableRmbPrice(bool rmb);

    void onStockNameTap();
    void onSearchTap();
    void onWarnTap();
    void showWarnListDesktop();
    // The clean-up icon of the alert list: confirm by its tab, then delete what has fired.
    void tapCleanWarns();

    [[nodiscard]] const Args& args() const { return m_args; }
    [[nodiscard]] FocusQuoteController* quoteController() const { return m_quote.get(); }
    [[nodiscard]] BoolNotifier* unitFlag() const { return m_unit; }
    [[nodiscard]] bool unitIsRmb() const;
    [[nodiscard]] ChartHeadHeaderInfo* headerInfo() const { return m_info; }
    [[nodiscard]] ChartHeadActions* actions() const { return m_actions; }
    [[nodiscard]] MarketChartTabView* tabView() const { return m_tabs; }
    [[nodiscard]] ChartHeadQuoteDisplay* quoteDisplay() const { return m_display; }
    [[nodiscard]] CommonPopupPanel* namePopup() const;
    [[nodiscard]] CommonPopupPanel* searchPopup() const;
    [[nodiscard]] CommonPopupPanel* alertPopup() const;
    [[nodiscard]] CommonPopupPanel* alertListPopup() const;
    [[nodiscard]] QWidget* alertListEntry() const { return m_alertListEntry; }
    [[nodiscard]] QWidget* cleanEntry() const { return m_cleanEntry; }
    [[nodiscard]] CenterTipsDialog* unitDialog() const;
    [[nodiscard]] CenterTipsDialog* cleanDialog() const;

    void dispose() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHeader();
    void syncEnableRmbPriceFromCache();
    void loadQuoteUnitFromLocal();
    void persistQuoteUnitToLocal(int unit);
    void syncQuoteSubscription();
    void buildRows();
    void showWarnAlertDesktop();
    void recordEvent(const QString& opo, ordered_json opp) const;
    [[nodiscard]] MarketCategoryMo sessionSymbol() const;
    [[nodiscard]] bool isMiniWindow() const;
    [[nodiscard]] QString fullCode() const { return m_args.symbol.fullCode(); }

    Args m_args;
    Deps m_deps;
    std::unique_ptr<FocusQuoteController> m_quote;
    BoolNotifier* m_unit = nullptr;
    QWidget* m_header = nullptr;
    ChartHeadHeaderInfo* m_info = nullptr;
    ChartHeadActions* m_actions = nullptr;
    MarketChartTabView* m_tabs = nullptr;
    ChartHeadQuoteDisplay* m_display = nullptr;
    QPointer<CommonPopupPanel> m_namePopup;
    QPointer<CommonPopupPanel> m_searchPopup;
    QPointer<CommonPopupPanel> m_alertPopup;
    QPointer<CommonPopupPanel> m_alertListPopup;
    QPointer<QWidget> m_alertListEntry;
    QPointer<QWidget> m_cleanEntry;
    QPointer<QWidget> m_warnList;
    QPointer<CenterTipsDialog> m_unitDialog;
    QPointer<CenterTipsDialog> m_cleanDialog;
};

using ChartHeadWidgetState = ChartHeadWidget;

} // namespace app::chart
