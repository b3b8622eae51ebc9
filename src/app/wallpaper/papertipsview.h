#pragma once

#include "uikit/widgets/placeholderpage.h"

namespace app {

// The wallpaper tips shown once at first start; empty until the wallpaper settings are built.
class PaperTipsView : public PlaceholderPage {
    Q_OBJECT
public:
    explicit PaperTipsView(QWidget* parent = nullptr);
};

} // namespace app
