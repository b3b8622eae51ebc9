#pragma once

#include "app/quotes/quoterows.h"
#include "app/quotes/stockslists.h"

#include <QWidget>

namespace app {

// A whole section's rows on the surface colour: the "名称 / 价格 / 涨跌" heading over a quote
// list that subscribes the rows in view itself.
class QuotationMoreView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 30;
    QuotationMoreView(MineChooseList rows, QuoteListDeps deps = {}, QWidget* parent = nullptr);
    [[nodiscard]] StocksItemList* list() const { return m_list; }
    [[nodiscard]] const MineChooseList& rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    MineChooseList m_rows;
    StocksItemList* m_list = nullptr;
};

} // namespace app
