#pragma once

#include "uikit/widgets/basestate.h"

#include <QPointer>
#include <QWidget>


namespace webpane {
class WebViewController;
class WebViewPanel;
} // namespace webpane

namespace app {

class OneLineText;


// The VIP tab's page: the VIP area in the embedded browser while the tab is selected (a new
// browser at every visit), a refresh button, and a fresh browser after a log-out.
class VipWebView : public QWidget, public BaseState {
    Q_OBJECT
public:
    explicit VipWebView(QWidget* parent = nullptr);
    ~VipWebView() override;

    // The VIP host's "/" with "quvio_desktop=1".
    [[nodiscard]] static QString vipUrl();

    [[nodiscard]] bool showing() const { return m_visible; }
    [[nodiscard]] int generation() const { return m_generation; }
    [[nodiscard]] webpane::WebViewPanel* panel() const;
    [[nodiscard]] webpane::WebViewController* controller() const;
    // The refresh button's action.
    void refresh();

private:
    void onHomeSwitch(int value);
    void onTokenChanged(const QString& token);
    void goBack();
    void rebuild();

    bool m_visible = false;
    int m_generation = 0;
    QPointer<webpane::WebViewPanel> m_panel;
    QPointer<webpane::WebViewController> m_controller;
    QWidget* m_content = nullptr;
};

// The VIP tab's bar: open the VIP area in its own window, back, and the page's title.
class VipBarView : public QWidget, public BaseState {
    Q_OBJECT
public:
    explicit VipBarView(QWidget* parent = nullptr);
    [[nodiscard]] QString title() const { return m_title; }

private:
    QString m_title = QStringLiteral("VIP专区");
    OneLineText* m_titleText = nullptr;
};

} // namespace app
