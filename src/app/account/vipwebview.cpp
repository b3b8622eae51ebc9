#include "app/account/vipwebview.h"

namespace app {

VipWebView::VipWebView(QWidget* parent)
    : PlaceholderPage(QStringLiteral("VIP专区"), parent)
{
}

VipBarView::VipBarView(QWidget* parent)
    : PlaceholderBar(QStringLiteral("VipBarView"), parent)
{
}

} // namespace app
