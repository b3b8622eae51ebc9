#pragma once

#include "uikit/widgets/placeholderpage.h"

namespace app {

// The quotes board tab: its page (key "行情") and its bar; empty until the quotes board is built.
class QuotationHome : public PlaceholderPage {
    Q_OBJECT
public:
    explicit QuotationHome(QWidget* parent = nullptr);
};

class QuotationBarView : public PlaceholderBar {
    Q_OBJECT
public:
    explicit QuotationBarView(QWidget* parent = nullptr);
};

} // namespace app
