#pragma once

#include "app/chart/layout/charthost.h"
#include "app/chart/layoutmodel/chartlayoutcontroller.h"
#include "app/chart/pagestate.h"
#include "app/quotes/quotationpage.h"
#include "corekit/eventbus.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace app {

class QuotationPage;
class ResizablePanelRow;
class SymbolUtil;
class TabLabelModel;

// The market page (key "行情"): the quote list page beside the chart area. It owns the
// board's one persisting layout controller; list picks, layout choices, a cell's detail and
// sign-out drive it. In mini-window mode only the list shows (the page opens charts over
// itself); in full screen the list is kept off stage and the chart area takes the width.
class QuotationHome : public QWidget, public chart::BaseState {
    Q_OBJECT
public:
    static constexpr const char* kPageKey = "行情";
    static constexpr int kMinLeft = 440;
    static constexpr int kMaxLeft = 600;

    // Builds the chart area as a child of parent (a ChartHostLayoutWidget unless given).
    using ChartHostFactory = std::function<QWidget*(const chart::ChartHostLayoutWidget::Options& options, QWidget* parent)>;

    struct Options {
        QuotationPage::Options page;
        // The controller's storage, user and symbol source; the app's unless given.
        chart::ChartLayoutDeps layoutDeps;
        ChartHostFactory chartHost;
        // Whose current symbol the page follows; the app's unless given.
        SymbolUtil* symbols = nullptr;
    };

    explicit QuotationHome(QWidget* parent = nullptr);
    explicit QuotationHome(Options options, QWidget* parent = nullptr);
    ~QuotationHome() override;

    void _onListSymbolPick(const MarketCategoryMo& category);
    void _onFocusColumnEnterDetail();
    void _onLayoutGridSelected(chart::ChartGridLayoutType type);
    void _onUserTokenChanged(const QString& token);
    void _onLayoutControllerChanged();
    void _syncProductionColumnZeroFromList();

    [[nodiscard]] chart::ChartLayoutController& layoutController() const { return *m_controller; }
    [[nodiscard]] QuotationPage* quotationPage() const { return m_page; }
    // Null in mini-window mode.
    [[nodiscard]] QWidget* chartHost() const { return m_host; }
    [[nodiscard]] ResizablePanelRow* panelRow() const { return m_row; }
    // The 1-wide line along the chart area's left edge; hidden in full screen.
    [[nodiscard]] QWidget* dividerLine() const { return m_line; }

    void dispose() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* _buildRightPanel();
    void _applyLayoutGridSelected(chart::ChartGridLayoutType type, std::function<void(const QString& error)> done);
    void endTraceAfterFrame(const QString& result);
    [[nodiscard]] SymbolUtil& symbols() const;

    Options m_o;
    std::unique_ptr<chart::ChartLayoutController> m_controller;
    QMetaObject::Connection m_tokenListener;
    QMetaObject::Connection m_controllerListener;
    int m_windowListener = -1;
    bool m_narrow = false;
    QuotationPage* m_page = nullptr;
    ResizablePanelRow* m_row = nullptr;
    QPointer<QWidget> m_host;
    QWidget* m_line = nullptr;
};

// The window bar's title while the quotation tab is shown: "行情", or a back control
// "行情" followed by the breadcrumb of the open "more" view or of the mini-window chart.
class QuotationBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "行情";
    static constexpr const char* kSeparator = "  /  ";

    explicit QuotationBarView(QWidget* parent = nullptr);

    [[nodiscard]] QString trailingText() const;
    [[nodiscard]] bool chartHostShown() const { return m_chartHostShown; }
    // Shown only while there is a breadcrumb.
    [[nodiscard]] QWidget* backControl() const { return m_back; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QLabel* trailingLabel() const { return m_trailing; }
    void back();

private:
    void refresh();

    std::shared_ptr<TabLabelModel> m_tab;
    bool m_chartHostShown = false;
    QLabel* m_title = nullptr;
    QWidget* m_back = nullptr;
    QLabel* m_trailing = nullptr;
    corekit::LifecycleState m_state;
};

} // namespace app
