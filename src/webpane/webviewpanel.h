#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace webpane {

// Drives one page of the embedded browser.
class WebViewController {
public:
    virtual ~WebViewController() = default;
    virtual void goBack() = 0;
    virtual void reload() = 0;
    [[nodiscard]] virtual bool isReady() const = 0;
    [[nodiscard]] virtual QString url() const = 0;
};

// Hosts one page of the embedded browser. The browser engine is a separate client of its
// own; until it is attached, the panel shows the page's address so the layout and the
// navigation around it work.
class WebViewPanel : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString url;
        std::function<void(WebViewController*)> onCreated; // once, when the view exists
        std::function<void(const QString&)> onTitleChanged;
        bool visible = true;        // false hides the native view
        bool vipLoginMode = false;  // clear the browser's cookies for a guest and on logout
    };

    explicit WebViewPanel(Options options, QWidget* parent = nullptr);
    ~WebViewPanel() override;

    [[nodiscard]] WebViewController* controller() const;
    [[nodiscard]] const Options& options() const { return m_o; }
    // Text shown in place of the page.
    [[nodiscard]] QString shownText() const;

private:
    class AddressController;
    Options m_o;
    std::unique_ptr<AddressController> m_controller;
    QLabel* m_label = nullptr;
};

} // namespace webpane
