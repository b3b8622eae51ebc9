#pragma once

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace webpane {

// What a browser backend hands the app for one browser: the widget that draws the page and
// takes its input, and the page's context-menu facts and actions.
class BrowserSurface {
public:
    virtual ~BrowserSurface() = default;
    [[nodiscard]] virtual QWidget* widget() const = 0;
    struct MenuContext {
        QString selectedText;
        bool editable = false;
    };
    // The facts of the latest context-menu request over the page.
    [[nodiscard]] virtual MenuContext menuContext() const = 0;
    enum class Action { Copy, SelectAll, Paste };
    virtual void trigger(Action action) = 0;

    // Set by the view that shows the surface: a context menu was asked for at this global point.
    std::function<void(const QPoint& globalPos)> onContextMenu;
};

// The surfaces by the id that the "create" reply carries as its second integer.
class BrowserSurfaces {
public:
    static BrowserSurfaces& instance();
    // Not owned; the backend removes it before it goes.
    qint64 add(BrowserSurface* surface);
    void remove(qint64 id);
    [[nodiscard]] BrowserSurface* find(qint64 id) const { return m_surfaces.value(id); }
    [[nodiscard]] int size() const { return int(m_surfaces.size()); }

private:
    QHash<qint64, BrowserSurface*> m_surfaces;
    qint64 m_next = 1;
};

} // namespace webpane
