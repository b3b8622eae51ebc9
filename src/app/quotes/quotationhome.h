#pragma once

#include "corekit/eventbus.h"
#include "uikit/widgets/placeholderpage.h"

#include <QWidget>
#include <memory>

class QLabel;

namespace app {

class TabLabelModel;

// The quotes board tab: its page (key "行情"); empty until the quotes board is built.
class QuotationHome : public PlaceholderPage {
    Q_OBJECT
public:
    explicit QuotationHome(QWidget* parent = nullptr);
};

// The window bar's title while the quotation tab is shown: "行情", or a back control
// "行情" followed by the breadcrumb of the open "more" view or of the mini-window chart.
class QuotationBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "行情";
    static constexpr const char* kSeparator = "  /  ";

    explicit QuotationBarView(QWidget* parent = nullptr);

    [[nodiscard]] QString trailingText() const;
    [[nodiscard]] bool chartHostShown() const { return m_chartHostShown; }
    // Shown only while there is a breadcrumb.
    [[nodiscard]] QWidget* backControl() const { return m_back; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QLabel* trailingLabel() const { return m_trailing; }
    void back();

private:
    void refresh();

    std::shared_ptr<TabLabelModel> m_tab;
    bool m_chartHostShown = false;
    QLabel* m_title = nullptr;
    QWidget* m_back = nullptr;
    QLabel* m_trailing = nullptr;
    corekit::LifecycleState m_state;
};

} // namespace app
