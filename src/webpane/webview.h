#pragma once

#include "webpane/browsersurfaces.h"

#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>



namespace webpane {

class WebViewController;

// The on-screen element of one browser: it lays the backend's own page widget out to its
// box, keeps Left, Right, Up, Down and Tab inside the page, and offers copy, select-all and
// (over an editable element) paste.
class WebView : public QWidget {
    Q_OBJECT
public:
    explicit WebView(WebViewController* controller, QWidget* parent = nullptr);
    ~WebView() override;

    [[nodiscard]] WebViewController* controller() const { return m_controller; }
    [[nodiscard]] QWidget* surfaceWidget() const;
    [[nodiscard]] bool menuShowing() const { return m_menuShowing; }
    // The entries a menu over this context offers: none without a selection.
    [[nodiscard]] static QStringList menuEntries(const BrowserSurface::MenuContext& context);
    // Shows the menu for the surface's latest context request, one at a time.
    void showContextMenu(const QPoint& globalPos);
    [[nodiscard]] QMenu* openMenu() const { return m_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void watchKeys(QObject* target);
    [[nodiscard]] bool pageHasFocus() const;
    WebViewController* m_controller;
    qint64 m_surfaceId = 0;
    QPointer<QWidget> m_surface;
    QPointer<QMenu> m_menu;
    bool m_menuShowing = false;
};

} // namespace webpane
