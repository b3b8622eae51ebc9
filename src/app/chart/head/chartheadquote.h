#pragma once

#include "app/market/marketdatamo.h"
#include "app/market/quotemo.h"

#include <QColor>
#include <QPointer>
#include <QScrollArea>
#include <optional>

namespace app::chart {

class BoolNotifier;
class FocusQuoteController;

// One labelled field of the head: its label and value text.
struct ChartHeadMarketItem {
    QString name;
    QString value = QStringLiteral("--");
};

// What the quote row shows for one set of quotes, worked out apart from painting.
struct ChartHeadQuoteView {
    static constexpr double kGramsPerOunce = 31.1035;
    static constexpr QRgb kRed = 0xFFD83A4A;
    static constexpr QRgb kGreen = 0xFF2C9C60;

    bool hasQuote = false;
    bool converting = false;
    QString price = QStringLiteral("--");
    QString riseFall = QStringLiteral("--");
    QString percent = QStringLiteral("--");
    double displayRiseFall = 0;
    QColor fg;          // price, arrow direction, percent and change
    QString arrowImage; // empty without a quote
    QList<ChartHeadMarketItem> items;
    QList<QColor> itemColors;

    // The six field names in their order.
    [[nodiscard]] static const QStringList& fieldNames();
    [[nodiscard]] static ChartHeadQuoteView compute(const MarketCategoryMo& symbol, const std::optional<QuoteMo>& primary,
                                                    const std::optional<QuoteMo>& secondary, bool unitIsRmb, int riseFallColorType);
    // Spot gold and silver in yuan with a rate quote at hand.
    [[nodiscard]] static bool canConvertToRmb(const MarketCategoryMo& symbol, bool unitIsRmb, const std::optional<QuoteMo>& rate);
    [[nodiscard]] static double maybeConvertPrice(double price, bool convertible, double rate);
    [[nodiscard]] const ChartHeadMarketItem* item(const QString& name) const;
};

// Where the quote row's texts go in a given width. The design's spacing when it fits; in a
// narrower head the gaps close up step by step (the mini window's spacing, then percent above
// change as there), so that no value is cut at the right edge.
struct ChartHeadQuoteLayout {
    static constexpr int kHeight = 48;

    QRect price, arrow, percent, change;
    QList<QRect> labels; // by item, the label with its run of blanks
    QList<QRect> values; // by item
    int width = 0;       // what the row needs
    int step = 0;        // 0: the design's spacing

    [[nodiscard]] static ChartHeadQuoteLayout compute(const ChartHeadQuoteView& view, bool mini, int available);
};

// The head's third row: the last price large, the arrow, percent and change, and the six
// fields in two rows, following the controller's quotes and the unit flag.
class ChartHeadQuoteDisplay : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    ChartHeadQuoteDisplay(MarketCategoryMo symbol, FocusQuoteController* controller, BoolNotifier* unitFlag,
                          int riseFallColorType, QWidget* parent = nullptr);
    ~ChartHeadQuoteDisplay() override;

    // A new symbol resets every value to "--"; new notifiers move the listeners.
    void updateWidget(MarketCategoryMo symbol, FocusQuoteController* controller, BoolNotifier* unitFlag, int riseFallColorType);
    [[nodiscard]] const ChartHeadQuoteView& view() const { return m_view; }
    [[nodiscard]] const ChartHeadQuoteLayout& rowLayout() const { return m_layout; }
    [[nodiscard]] int rebuildCount() const { return m_rebuilds; }
    // Whether a piece of the row (in row coordinates) lies wholly in the part scrolled to;
    // only such pieces are drawn.
    [[nodiscard]] bool isPieceShown(const QRect& piece) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The line scrolls sideways only: the wheel's turn moves it along.
    void wheelEvent(QWheelEvent* event) override;

private:
    class Row;
    void listen();
    void onQuoteChanged();
    void relayout();

    MarketCategoryMo m_symbol;
    QPointer<FocusQuoteController> m_controller;
    QPointer<BoolNotifier> m_unit;
    int m_colorType;
    ChartHeadQuoteView m_view;
    ChartHeadQuoteLayout m_layout;
    QList<QMetaObject::Connection> m_listening;
    Row* m_row = nullptr;
    int m_rebuilds = 0;
};

} // namespace app::chart
