#pragma once

#include "app/chart/chartparams.h"
#include "app/chart/focusquotecontroller.h"
#include "app/chart/pagestate.h"

#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QWidget>
#include <functional>
#include <memory>

namespace app::chart {

// The 40 px row on top of a grid cell: name and display code on the left, live price and
// change percent on the right, and on the focus cell a "详情" button.
class ChartPanelHeader : public QWidget, public BaseState, public ChartParamsMixin {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    static constexpr quint32 kRise = 0xFFD83A4A;
    static constexpr quint32 kFall = 0xFF2C9C60;

    struct Options {
        QString quoteHolderKey; // "panel_quote_" + the cell's session id
        bool showDetailEntry = false;
        std::function<void()> onDetailTap;
        std::function<void()> onSymbolTap;
        std::function<void()> onHeaderTap;
    };
    [[nodiscard]] static QString holderKeyFor(const QString& sessionId) { return QStringLiteral("panel_quote_") + sessionId; }

    explicit ChartPanelHeader(Options options, QWidget* parent = nullptr);
    ~ChartPanelHeader() override;

    // A new holder key replaces the controller (the old holder goes).
    void setQuoteHolderKey(const QString& key);
    void setShowDetailEntry(bool show);
    void didUpdateWidget() override;
    void dispose() override;

    [[nodiscard]] FocusQuoteController* controller() const { return m_controller.get(); }
    [[nodiscard]] const Options& options() const { return m_options; }
    // What the quote section shows.
    [[nodiscard]] QString priceText() const;
    [[nodiscard]] QString percentText() const;
    [[nodiscard]] QColor quoteColor() const;
    [[nodiscard]] QString nameText() const;
    // The symbol's full code, empty without a symbol.
    [[nodiscard]] QString fullCode() const;

    // What a narrow cell leaves out: first the display code, then the percent, then the
    // detail entry's text (its arrow stays); then the name gives up its end, the symbol
    // button its arrow and the focus cell its detail entry, and only then the price goes.
    // Widths in pixels.
    struct Fold {
        bool showCode = true;
        bool showPercent = true;
        bool showDetailText = true; // the focus cell's "详情"; its arrow stays
        bool showPrice = true;
        bool showArrow = true; // the symbol button's down arrow; the button still takes taps
        bool showDetail = true; // the focus cell's detail entry as a whole
        bool operator==(const Fold&) const = default;
    };
    struct FoldWidths {
        int available = 0;
        int name = 0;    // the symbol button with the name, without the code
        int nameMin = 0; // the same with the name cut to its first character and "…"
        int arrow = 0;   // the symbol button's down arrow with its gap, inside both
        int code = 0;    // the code with its gap
        int price = 0;
        int percent = 0; // the percent with its gap
        int detail = 0;  // the detail entry with its gap, 0 without one
        int detailArrowOnly = 0;
    };
    static constexpr int kDetailWidth = 48;
    static constexpr int kDetailArrowWidth = 22;
    [[nodiscard]] static Fold foldFor(const FoldWidths& w);
    [[nodiscard]] Fold fold() const { return m_fold; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initQuoteController();
    void syncQuoteSubscriptionIfNeeded();
    // Builds the row; a symbol, holder, entry or skin change does it.
    void rebuild();
    // The live quote into the row's labels.
    void showQuote();
    void queueSyncIfSymbolMoved();
    void watchTaps(QWidget* root);
    // Folds the row for its width (after a resize, a rebuild or a new price).
    void fit();

    Options m_options;
    std::unique_ptr<FocusQuoteController> m_controller;
    QPointer<QWidget> m_row;
    QPointer<QLabel> m_price;
    QPointer<QLabel> m_percent;
    QSpacerItem* m_quoteGap = nullptr; // owned by the row's layout
    QPointer<QWidget> m_name;
    QPointer<QWidget> m_code;
    QPointer<QWidget> m_codeGap;
    QPointer<QWidget> m_arrow;
    QPointer<QWidget> m_detail;
    QPointer<QWidget> m_detailText;
    QSpacerItem* m_detailGap = nullptr; // owned by the row's layout
    Fold m_fold;
    bool m_syncQueued = false;
    quint64 m_lastTapStamp = 0;
};

} // namespace app::chart
