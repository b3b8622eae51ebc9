#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace webpane {
class WebViewPanel;
}

namespace app {

// The one plain window that shows a page opened in its own window until the web mini
// windows exist: a later page replaces the shown one and raises the window.
class WebPageWindow : public QWidget {
    Q_OBJECT
public:
    // Web addresses only (http, https); false for anything else.
    static bool open(const QString& title, const QString& url);
    [[nodiscard]] static WebPageWindow* current();
    [[nodiscard]] webpane::WebViewPanel* panel() const;

private:
    WebPageWindow();
    void show(const QString& title, const QString& url);
    QPointer<webpane::WebViewPanel> m_panel;
};

} // namespace app
