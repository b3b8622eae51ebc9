#include "app/wallpaper/papertipsview.h"

namespace app {

PaperTipsView::PaperTipsView(QWidget* parent)
    : PlaceholderPage(QStringLiteral("PaperTipsView"), parent)
{
}

} // namespace app
