/*
 * Declares the main window's shared state and the two replaceable interfaces through which core
 * code reaches desktop features. WindowUtil holds the state and forwards commands;
 * WindowUtilDesktopOps carries them out and gets the WindowUtil passed in wherever it has state to
 * update. Both interfaces have empty default bodies, so the base class itself serves as the no-op.
 * The register functions swap the implementation, and the accessors return whichever is in place
 * at the time of the call.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace app {

class WindowUtil;

// The main window's operations. The do-nothing implementation stays until start-up installs
// the desktop one, so core code runs without a window.
class WindowUtilDesktopOps {
public:
    virtual ~WindowUtilDesktopOps() = default;
    // The bodies are empty rather than pure because NoOpWindowUtilDesktopOps is this very class.
    // Making one pure would break that alias.
    virtual void init(WindowUtil&) {}
    [[nodiscard]] virtual std::optional<QRectF> loadWindowBounds() { return std::nullopt; }
    virtual void saveWindowBounds() {}
    // With resize false the mode is recorded and announced, but the widget keeps the width it has.
    virtual void setMiniWindow(WindowUtil&, bool /*resize*/) {}
    virtual void setMaxWindow(WindowUtil&, bool /*resize*/) {}
    virtual void toggleMaximize(WindowUtil&) {}
    virtual void minimize() {}
    virtual void dragWindow() {}
    virtual void toggleCloseWin() {}
    virtual void toMinWindow() {}
    virtual void myOnWindowClose() {}
    virtual void myOnWindowMoved() {}
    virtual void myOnWindowResize(WindowUtil&) {}
    virtual void myOnWindowResized(WindowUtil&) {}
};
using NoOpWindowUtilDesktopOps = WindowUtilDesktopOps;

// The desktop implementation over the real main window.
class WindowUtilDesktopOpsImpl : public QObject, public WindowUtilDesktopOps {
    Q_OBJECT
public:
    // Takes no ownership of the window and accepts null, in which case the methods skip their work
    // on the widget.
    explicit WindowUtilDesktopOpsImpl(QWidget* mainWindow);
    ~WindowUtilDesktopOpsImpl() override;

    void init(WindowUtil& util) override;
    [[nodiscard]] std::optional<QRectF> loadWindowBounds() override;
    void saveWindowBounds() override;
    void setMiniWindow(WindowUtil& util, bool resize) override;
    void setMaxWindow(WindowUtil& util, bool resize) override;
    void toggleMaximize(WindowUtil& util) override;
    void minimize() override;
    void dragWindow() override;
    void toggleCloseWin() override;
    void toMinWindow() override;
    void myOnWindowClose() override;
    void myOnWindowMoved() override;
    void myOnWindowResize(WindowUtil& util) override;
    void myOnWindowResized(WindowUtil& util) override;

    // Delay of the after-resize step (tests shorten it).
    void setSettleDelayMs(int ms) { m_settleDelayMs = ms; }

protected:
    // Watches the main window's events; the constructor installs it and the destructor removes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setWindowWidth(int width);
    void checkWindowSize(WindowUtil& util, int width);
    void syncWindowState(WindowUtil& util);

    // Becomes null by itself when the widget is destroyed, which is why the methods test it before
    // use, also in a timeout that comes late.
    QPointer<QWidget> m_window;
    // Debounces the width check during a resize.
    QTimer m_resizeTimer;
    // Marks the end of a resize; restarted together with m_resizeTimer and set to fire after it.
    QTimer m_settleTimer;
    // Added to the 200 ms of the check, so it has to stay above zero for the two to keep their
    // order.
    int m_settleDelayMs = 300;
    // The last wide size before the resize in progress; empty outside a resize or when that size
    // was already narrow.
    std::optional<QSize> m_rememberedWideSize;
    bool m_wideSizeTaken = false;
    // Set when a check during the current resize found the width below 800, and cleared when the
    // resize ends.
    bool m_wentNarrow = false;
};

// The main window's state every screen reads: narrow or wide, maximised, and its listeners.
class WindowUtil : public QObject {
    Q_OBJECT
public:
    static WindowUtil& instance();
    WindowUtil();

    void init();
    [[nodiscard]] std::optional<QRectF> loadWindowBounds();
    void setMiniWindow();
    void setMaxWindow();
    void toggleMaximize();
    void minimize();
    void dragWindow();
    void toggleCloseWin();
    void toMinWindow();
    void myOnWindowClose();
    void myOnWindowMoved();
    void myOnWindowResize();
    void myOnWindowResized();

    // Changes the flag alone. Storing the setting, reporting the switch and posting the
    // notification are up to the operations' setMiniWindow and setMaxWindow.
    void setMiniWindows(bool narrow) { m_isMiniWindow = narrow; }
    void resetWindowModeStartMs();
    // Sends the mode-switch usage event when the mode really changes.
    void reportWindowModeSwitchIfNeeded(bool toNarrow);

    int addListener(std::function<void()> listener);
    void removeListener(int id);
    void notifyListeners();

    [[nodiscard]] bool isMiniWindow() const { return m_isMiniWindow; }
    [[nodiscard]] bool isMaximized() const { return m_isMaximized; }
    // Does not tell the listeners; the caller follows up with notifyListeners.
    void setMaximized(bool m) { m_isMaximized = m; }
    // Not necessarily the widget's size: in narrow mode it can hold the wide size to return to.
    [[nodiscard]] QSize currentSize() const { return m_currentSize; }
    void setCurrentSize(const QSize& s) { m_currentSize = s; }
    [[nodiscard]] std::optional<QSize> wideSize() const { return m_wideSize; }
    void setWideSize(std::optional<QSize> s) { m_wideSize = s; }

private:
    bool m_isMaximized = false;
    bool m_isMiniWindow = false;
    // Start of the time spent in the current mode, in epoch milliseconds.
    qint64 m_modeStartMs = 0;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 1;
    // A wide default, so that widening has a usable width before the window has been measured.
    QSize m_currentSize{1280, 720};
    // Held from a narrowing by command until that resize has settled.
    std::optional<QSize> m_wideSize;
};

WindowUtilDesktopOps& windowUtilDesktopOps();
void registerWindowUtilDesktopOps(std::shared_ptr<WindowUtilDesktopOps> ops); // null: the no-op

// Desktop-only window features reached by core code.
class DesktopWindowBridge {
public:
    // Virtual, as implementations are destroyed through pointers to this base.
    virtual ~DesktopWindowBridge() = default;
    virtual void openWebMiniWindow(const QString& /*title*/, const QString& /*url*/) {}
    virtual void openOrRestoreNewsFloatWindow() {}
    virtual void syncWebMiniDarkMode(bool /*dark*/) {}
};
using NoOpDesktopWindowBridge = DesktopWindowBridge;

DesktopWindowBridge& desktopWindowBridge();
void registerDesktopWindowBridge(std::shared_ptr<DesktopWindowBridge> bridge); // null: the no-op

} // namespace app
