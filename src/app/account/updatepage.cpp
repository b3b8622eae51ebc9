#include "app/account/updatepage.h"

namespace app {

UpdatePage::UpdatePage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("UpdatePage"), parent)
{
}

} // namespace app
