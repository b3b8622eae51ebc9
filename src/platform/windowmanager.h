#pragma once

#include <QPointF>
#include <QRectF>

class QWidget;

namespace platform {

// Operations on a top-level window that the desktop's window manager carries out.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    // A frame without the system title bar and border; the app draws its own.
    virtual void setFrameless(QWidget* window, bool on) = 0;
    virtual void minimize(QWidget* window) = 0;
    virtual void maximize(QWidget* window) = 0;
    virtual void restore(QWidget* window) = 0;
    // Gives the window back to the user: shown, out of the minimised state (a maximised window
    // stays maximised), raised and active.
    virtual void bringToFront(QWidget* window) = 0;
    [[nodiscard]] virtual bool isMaximized(const QWidget* window) const = 0;
    [[nodiscard]] virtual bool isMinimized(const QWidget* window) const = 0;
    virtual void setAlwaysOnTop(QWidget* window, bool on) = 0;
    [[nodiscard]] virtual bool isAlwaysOnTop(const QWidget* window) const = 0;
    virtual void setSkipTaskbar(QWidget* window, bool on) = 0;
    [[nodiscard]] virtual bool skipsTaskbar(const QWidget* window) const = 0;
    // Hands the pointer drag to the window manager (call from a mouse press); false when the
    // platform cannot move windows itself.
    virtual bool startSystemMove(QWidget* window) = 0;

    // Physical pixels: logical × the device pixel ratio of the window's screen.
    // The frame of a frameless top-level window.
    [[nodiscard]] virtual QRectF framePhysical(const QWidget* window) const = 0;
    virtual void movePhysical(QWidget* window, QPointF topLeft) = 0;
    // Shown (out of the minimised state), raised and given the focus.
    virtual void raiseAndFocus(QWidget* window) = 0;
    [[nodiscard]] virtual QPointF cursorPhysical() const = 0;
};

} // namespace platform
