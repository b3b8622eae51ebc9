#pragma once

#include "uikit/widgets/placeholderpage.h"

namespace app {

// The VIP tab: its web page (key "VIP专区") and its bar; empty until the web pages are built.
class VipWebView : public PlaceholderPage {
    Q_OBJECT
public:
    explicit VipWebView(QWidget* parent = nullptr);
};

class VipBarView : public PlaceholderBar {
    Q_OBJECT
public:
    explicit VipBarView(QWidget* parent = nullptr);
};

} // namespace app
