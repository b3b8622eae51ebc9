#pragma once

#include "app/alerts/pricealertforms.h"
#include "app/market/marketdatamo.h"
#include "app/market/quotehub.h"

#include <QWidget>

namespace app {

class AlertSectionWidget;

// The new price alert of one symbol: a rise and a fall section filled at 0.2 % from the first
// quote, and "确定". It follows the quotes other screens keep subscribed.
class PriceAlertView : public QWidget {
    Q_OBJECT
public:
    explicit PriceAlertView(const MarketCategoryMo& symbol, QWidget* parent = nullptr);

    [[nodiscard]] const PriceAlertForm& form() const { return m_form; }
    [[nodiscard]] AlertSectionWidget* riseSection() const { return m_rise; }
    [[nodiscard]] AlertSectionWidget* fallSection() const { return m_fall; }
    // What "确定" runs.
    void confirm();

signals:
    // The alert went out (or was refused for no side on: then it stays); the holder closes.
    void closeRequested();

private:
    void refresh();

    MarketCategoryMo m_symbol;
    PriceAlertForm m_form;
    QuoteHub::Subscription m_sub;
    AlertSectionWidget* m_rise = nullptr;
    AlertSectionWidget* m_fall = nullptr;
};

} // namespace app
