#pragma once

#include "app/chart/pagestate.h"
#include "app/market/marketdatamo.h"
#include "app/market/quotehub.h"
#include "app/market/quotemo.h"

#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;

namespace app {

// One symbol's name, display code and live quote in one row, at the top of the alert screens.
// It follows the quotes other screens keep subscribed; it subscribes nothing on the wire.
class AssetHeaderWidget : public QWidget, public chart::BaseState {
    Q_OBJECT
public:
    static constexpr QRgb kRise = 0xFFD83A4A;
    static constexpr QRgb kFall = 0xFF2C9C60;

    AssetHeaderWidget(const MarketCategoryMo& symbol, const QString& fullCode, QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<QuoteMo>& latestQuote() const { return m_quote; }
    [[nodiscard]] QString priceText() const;
    [[nodiscard]] QString percentText() const;
    [[nodiscard]] QString changeText() const;
    [[nodiscard]] QColor numberColor() const;

private:
    void applySkin();
    void showQuote();

    MarketCategoryMo m_symbol;
    QString m_fullCode;
    std::optional<QuoteMo> m_quote;
    QuoteHub::Subscription m_sub;
    QLabel* m_name = nullptr;
    QLabel* m_code = nullptr;
    QLabel* m_price = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_change = nullptr;
};

} // namespace app
