#pragma once

#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace platform {

// Separate top-level windows that each run in an engine (process) of their own, and the
// method calls between those engines. The main engine is window 0; the windows it creates
// get ids from 1, never reused while it runs. Values are those of StandardMessageCodec.
//
// Per-window operations address a window by id: in the main engine they reach the window's
// own engine; in a window's engine they act on its own top-level window (attachWindow).
// Frames are physical pixels (logical × the window's screen device pixel ratio).
//
// Notices of the engine itself: "onWindowFrameChanged" {"left", "top", "width", "height",
// "isAlwaysOnTop"} to a window's own handler, sender its own id, whenever its frame changes;
// "onWindowClose" to the main handler, sender the window's id, when a window closes or its
// engine ends.
class MultiWindowEngine {
public:
    using MethodHandler = std::function<void(const QString& method, const QVariant& arguments, qint64 senderId)>;
    // The window's id, or none with the reason.
    using CreateReply = std::function<void(std::optional<qint64> windowId, const QString& error)>;

    virtual ~MultiWindowEngine() = default;

    // 0 in the main engine.
    [[nodiscard]] virtual qint64 windowId() const = 0;
    virtual void setMethodHandler(MethodHandler handler) = 0;
    // Fire and forget: false when the call cannot reach that engine now.
    virtual bool invokeMethod(qint64 targetId, const QString& method, const QVariant& arguments) = 0;

    // Main engine: starts a window's engine with the argument text and answers once that
    // engine is connected (on the event loop, while context lives), or with none.
    virtual void createWindow(const QString& arguments, QObject* context, CreateReply reply) = 0;
    // Whether the window's engine is connected now.
    [[nodiscard]] virtual bool isConnected(qint64 windowId) const = 0;

    virtual bool setTitle(qint64 windowId, const QString& title) = 0;
    virtual bool setFrame(qint64 windowId, const QRectF& frame) = 0;
    // Known only to the window's own engine.
    [[nodiscard]] virtual std::optional<QRectF> frame(qint64 windowId) const = 0;
    virtual bool show(qint64 windowId) = 0;
    virtual bool close(qint64 windowId) = 0;
    virtual bool setAlwaysOnTop(qint64 windowId, bool on) = 0;
    [[nodiscard]] virtual std::optional<bool> isAlwaysOnTop(qint64 windowId) const = 0;
    // The native "setSkipTaskbar": off (or back on) the task bar.
    virtual bool setSkipTaskbar(qint64 windowId, bool skip) = 0;

    // The process of a window's engine (main engine), 0 when not known.
    [[nodiscard]] virtual qint64 processIdOf(qint64 /*windowId*/) const { return 0; }

    // A window's engine: the top-level window it stands for (not owned).
    virtual void attachWindow(QWidget* window) = 0;
    [[nodiscard]] virtual QWidget* attachedWindow() const = 0;
};

} // namespace platform
