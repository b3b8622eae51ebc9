#pragma once

#include "uikit/widgets/placeholderpage.h"

namespace app {

// The update dialog's content; empty until the update page is built.
class UpdatePage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit UpdatePage(QWidget* parent = nullptr);
};

} // namespace app
