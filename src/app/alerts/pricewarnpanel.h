#pragma once

#include "app/alerts/pricealertforms.h"
#include "app/alerts/warnrecords.h"
#include "app/market/marketdatamo.h"
#include "app/market/quotehub.h"

#include <QWidget>

namespace app {

class AlertSectionWidget;
class AssetHeaderWidget;

// The edit panel of one price alert: the asset header, the two sections measured from the
// first quote, "删除" and "确定" (which changes the edited alert under its id). It keeps its
// symbol subscribed while it is open.
class PriceWarnPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 500;

    PriceWarnPanel(const MarketCategoryMo& symbol, const STWarn& warn, QWidget* parent = nullptr);
    ~PriceWarnPanel() override;

    [[nodiscard]] const PriceWarnForm& form() const { return m_form; }
    [[nodiscard]] AlertSectionWidget* riseSection() const { return m_rise; }
    [[nodiscard]] AlertSectionWidget* fallSection() const { return m_fall; }
    [[nodiscard]] AssetHeaderWidget* header() const { return m_header; }
    // What the two buttons run.
    void remove();
    void confirm();

signals:
    void closeRequested();

private:
    void refresh();
    void close();

    MarketCategoryMo m_symbol;
    STWarn m_warn;
    PriceWarnForm m_form;
    QuoteHub::Subscription m_sub;
    AssetHeaderWidget* m_header = nullptr;
    AlertSectionWidget* m_rise = nullptr;
    AlertSectionWidget* m_fall = nullptr;
};

} // namespace app
