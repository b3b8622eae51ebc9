#pragma once

#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace platform {

// Further top-level windows ("views") of this process, beside the main window (view 0).
// A view is a frameless top-level widget whose parent is the main window; ids start at 1
// and are never reused. One event stream carries (view id, event name, data) for the views
// this facility made: "windowShouldClose", "close", "windowMoveStart", "windowMove",
// "windowMoved", "windowResize", "windowResized".
class MultiViewWindows {
public:
    struct CreateRequest {
        QString title;
        int x = 0;
        int y = 0;
        double width = 0;
        double height = 0;
        QWidget* parent = nullptr; // the main window
    };
    struct WindowInfo {
        QRectF framePhysical;
        double scaleFactor = 1;
    };
    using EventHandler = std::function<void(qint64 viewId, const QString& event, const QVariant& data)>;
    using ViewAdded = std::function<void(qint64 viewId)>;

    virtual ~MultiViewWindows() = default;

    // Reports the new view on the event loop, while context lives.
    virtual void createView(const CreateRequest& request, QObject* context, ViewAdded added) = 0;
    // The view's top-level widget, null when it does not exist (any more).
    [[nodiscard]] virtual QWidget* view(qint64 viewId) const = 0;
    virtual bool close(qint64 viewId) = 0;
    virtual bool bringToTop(qint64 viewId) = 0;
    virtual bool setAlwaysOnTop(qint64 viewId, bool on) = 0;
    virtual bool maximize(qint64 viewId) = 0;
    virtual bool minimize(qint64 viewId) = 0;
    virtual bool restore(qint64 viewId) = 0;
    [[nodiscard]] virtual std::optional<bool> isZoomed(qint64 viewId) const = 0;
    [[nodiscard]] virtual std::optional<WindowInfo> windowInfo(qint64 viewId) const = 0;
    // Call from a mouse press: hands the drag to the window manager when it can.
    virtual bool startDragging(qint64 viewId) = 0;
    virtual bool setTitle(qint64 viewId, const QString& title) = 0;
    // The one stream; a later handler replaces the former.
    virtual void setEventHandler(EventHandler handler) = 0;
};

} // namespace platform
