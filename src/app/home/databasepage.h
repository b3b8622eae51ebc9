#pragma once

#include "uikit/widgets/basestate.h"

#include <QPointer>
#include <QWidget>

#include "webpane/webviewcontroller.h"
#include "webpane/webviewpanel.h"

namespace app {

// The database tab: the data site in the embedded browser, built only while the tab is
// current, so every return to the tab opens the site afresh.
class DataBasePage : public QWidget, public BaseState {
    Q_OBJECT
public:
    explicit DataBasePage(QWidget* parent = nullptr);

    [[nodiscard]] bool showing() const { return m_showing; }
    [[nodiscard]] webpane::WebViewPanel* panel() const;
    // The controller of the current browser view, none while hidden or not yet created.
    [[nodiscard]] webpane::WebViewController* controller() const;
    // The refresh button's action.
    void refresh();

private:
    void onHomeSwitch(int value);
    void goBack();
    void rebuild();

    bool m_showing = false;
    QPointer<webpane::WebViewPanel> m_panel;
    QPointer<webpane::WebViewController> m_controller;
    QWidget* m_content = nullptr;
};

// The database tab's bar: open the site in its own window, back, and the title.
class DataBaseBarView : public QWidget {
    Q_OBJECT
public:
    explicit DataBaseBarView(QWidget* parent = nullptr);
};

} // namespace app
