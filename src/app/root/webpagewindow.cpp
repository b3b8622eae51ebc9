/*
 * Shows web pages in one shared top-level window. open() checks the address, creates the window
 * when the shared guarded pointer is empty, and passes on to show(), which swaps the panel inside
 * it. Closing the window deletes it and so empties the pointer, and the next open() builds a fresh
 * one.
 */
#include "app/root/webpagewindow.h"

#include "corekit/console.h"
#include "uikit/skinmgr.h"
#include "webpane/webviewpanel.h"

#include <QUrl>
#include <QVBoxLayout>

namespace app {
namespace {
QPointer<WebPageWindow>& theWindow()
{
    static QPointer<WebPageWindow> window;
    return window;
}
} // namespace

WebPageWindow::WebPageWindow()
{
    setObjectName(QStringLiteral("web_page_window"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(1024, 720);
    SkinMgr::follow(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        setPalette(pal);
        setAutoFillBackground(true);
    });
}

WebPageWindow* WebPageWindow::current() { return theWindow(); }

webpane::WebViewPanel* WebPageWindow::panel() const { return m_panel; }

bool WebPageWindow::open(const QString& title, const QString& url)
{
    // Addresses come from the service's items too: web pages only, never a local file or script.
    const QUrl u(url);
    if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")) || u.host().isEmpty()) {
        corekit::Console::warning(QStringLiteral("[webpane] not a web page, not opened: ") + u.scheme());
        return false;
    }
    if (!theWindow())
        theWindow() = new WebPageWindow;
    theWindow()->show(title, url);
    return true;
}

void WebPageWindow::show(const QString& title, const QString& url)
{
    // Deleting the old panel also takes it out of the layout; on the first call the pointer is
    // null and the delete does nothing.
    delete m_panel;
    webpane::WebViewPanel::Options o;
    o.url = url;
    o.vipAuth = false;
    QPointer<WebPageWindow> self(this);
    const bool untitled = title.isEmpty();
    // The guarded pointer drops a title that arrives after the window is gone, and a title given
    // by the caller is not overwritten by the page's.
    o.onTitleChanged = [self, untitled](const QString& pageTitle) {
        if (self && untitled)
            self->setWindowTitle(pageTitle);
    };
    m_panel = new webpane::WebViewPanel(std::move(o), this);
    layout()->addWidget(m_panel);
    setWindowTitle(untitled ? QStringLiteral("Quvio") : title);
    // Qualified because the two-argument show() hides the base class's.
    QWidget::show();
    raise();
    activateWindow();
}

} // namespace app
