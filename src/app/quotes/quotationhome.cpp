#include "app/quotes/quotationhome.h"

namespace app {

QuotationHome::QuotationHome(QWidget* parent)
    : PlaceholderPage(QStringLiteral("行情"), parent)
{
}

QuotationBarView::QuotationBarView(QWidget* parent)
    : PlaceholderBar(QStringLiteral("QuotationBarView"), parent)
{
}

} // namespace app
