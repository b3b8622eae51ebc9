#pragma once

#include "uikit/widgets/placeholderpage.h"

namespace app {

// The flash feed tab: its page (key "News_") and its category bar. Their screens are a later part
// of the app; until then they are empty.
class NewsPageView : public PlaceholderPage {
    Q_OBJECT
public:
    explicit NewsPageView(QWidget* parent = nullptr);
};

class NewNavbarView : public PlaceholderBar {
    Q_OBJECT
public:
    explicit NewNavbarView(QWidget* parent = nullptr);
};

} // namespace app
