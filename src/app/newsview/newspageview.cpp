#include "app/newsview/newspageview.h"

namespace app {

NewsPageView::NewsPageView(QWidget* parent)
    : PlaceholderPage(QStringLiteral("News_"), parent)
{
}

NewNavbarView::NewNavbarView(QWidget* parent)
    : PlaceholderBar(QStringLiteral("NewNavbarView"), parent)
{
}

} // namespace app
