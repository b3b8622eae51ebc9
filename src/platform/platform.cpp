/*
 * Keeps one slot for each platform interface and hands out references to what the slots hold. A
 * getter goes through ensure, which fills an empty slot on first use; a setter puts another
 * backend in its slot, and reset empties them in a fixed order. A returned reference is good only
 * until its slot is replaced or reset, so it should not be kept across either. Nothing here locks.
 */
#include "platform/platform.h"

#include "platform/desktop/desktopbackends.h"

namespace platform {

// Members are destroyed in reverse order of declaration when a Platform dies, so the registry goes
// last; declare a backend below those it uses.
struct Platform::Backends {
    std::unique_ptr<Registry> registry;
    std::unique_ptr<Wallpaper> wallpaper;
    std::unique_ptr<ShellFolders> shellFolders;
    std::unique_ptr<ProcessLauncher> processes;
    std::unique_ptr<SecretProtector> secrets;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<TrayIcon> trayIcon;
    std::unique_ptr<WindowManager> windows;
    std::unique_ptr<Screens> screens;
    std::unique_ptr<ColorSchemeSource> colorScheme;
    std::unique_ptr<AutoStart> autoStart;
    std::unique_ptr<MessagePipe> channels;
    std::unique_ptr<MultiWindowEngine> multiWindows;
    std::unique_ptr<MultiViewWindows> multiViews;
};

Platform& Platform::instance()
{
    // Built on the first call and destroyed at program exit.
    static Platform p;
    return p;
}

// Allocates empty slots only; no backend exists until its getter is called.
Platform::Platform() : m_b(std::make_unique<Backends>()) {}
// Defined here because deleting Backends needs the complete type, which the header only declares.
Platform::~Platform() = default;

namespace {
// The slot is filled only after make returns, so a factory that asks for its own backend would
// recurse without end. The result is dereferenced unchecked: make must not return null.
template <typename T, typename Make>
T& ensure(std::unique_ptr<T>& slot, Make make)
{
    if (!slot)
        slot = make();
    return *slot;
}
} // namespace

Registry& Platform::registry() { return ensure(m_b->registry, desktop::makeRegistry); }
// The factory receives this Platform, so it can reach other backends of the same instance, which
// need not be the one from instance().
Wallpaper& Platform::wallpaper() { return ensure(m_b->wallpaper, [this] { return desktop::makeWallpaper(*this); }); }
ShellFolders& Platform::shellFolders() { return ensure(m_b->shellFolders, desktop::makeShellFolders); }
ProcessLauncher& Platform::processes() { return ensure(m_b->processes, desktop::makeProcessLauncher); }
SecretProtector& Platform::secrets() { return ensure(m_b->secrets, desktop::makeSecretProtector); }
Notifier& Platform::notifier() { return ensure(m_b->notifier, desktop::makeNotifier); }
TrayIcon& Platform::trayIcon() { return ensure(m_b->trayIcon, desktop::makeTrayIcon); }
WindowManager& Platform::windows() { return ensure(m_b->windows, desktop::makeWindowManager); }
Screens& Platform::screens() { return ensure(m_b->screens, desktop::makeScreens); }
ColorSchemeSource& Platform::colorScheme()
{
    return ensure(m_b->colorScheme, [this] { return desktop::makeColorSchemeSource(*this); });
}
AutoStart& Platform::autoStart() { return ensure(m_b->autoStart, desktop::makeAutoStart); }
MessagePipe& Platform::channels()
{
    // The pipe is constructed directly and has no setter, so it cannot be swapped for another.
    return ensure(m_b->channels, [] { return std::make_unique<MessagePipe>(); });
}

MultiWindowEngine& Platform::multiWindows() { return ensure(m_b->multiWindows, desktop::makeMultiWindowEngine); }
MultiViewWindows& Platform::multiViews()
{
    return ensure(m_b->multiViews, [this] { return desktop::makeMultiViewWindows(*this); });
}

// As in the setters below, the assignment destroys the previous backend at once. Passing null
// empties the slot, and the next getter call creates the desktop backend again.
void Platform::setRegistry(std::unique_ptr<Registry> b) { m_b->registry = std::move(b); }
void Platform::setWallpaper(std::unique_ptr<Wallpaper> b) { m_b->wallpaper = std::move(b); }
void Platform::setShellFolders(std::unique_ptr<ShellFolders> b) { m_b->shellFolders = std::move(b); }
void Platform::setProcesses(std::unique_ptr<ProcessLauncher> b) { m_b->processes = std::move(b); }
void Platform::setSecrets(std::unique_ptr<SecretProtector> b) { m_b->secrets = std::move(b); }
void Platform::setNotifier(std::unique_ptr<Notifier> b) { m_b->notifier = std::move(b); }
void Platform::setTrayIcon(std::unique_ptr<TrayIcon> b) { m_b->trayIcon = std::move(b); }
void Platform::setWindows(std::unique_ptr<WindowManager> b) { m_b->windows = std::move(b); }
void Platform::setScreens(std::unique_ptr<Screens> b) { m_b->screens = std::move(b); }
void Platform::setColorScheme(std::unique_ptr<ColorSchemeSource> b) { m_b->colorScheme = std::move(b); }
void Platform::setAutoStart(std::unique_ptr<AutoStart> b) { m_b->autoStart = std::move(b); }
void Platform::setMultiWindows(std::unique_ptr<MultiWindowEngine> b) { m_b->multiWindows = std::move(b); }
void Platform::setMultiViews(std::unique_ptr<MultiViewWindows> b) { m_b->multiViews = std::move(b); }

void Platform::reset()
{
    // Users of a backend may reach others while dying, so drop them one by one.
    m_b->multiWindows.reset();
    // A getter called by a dying backend would refill a slot already emptied, so a backend has to
    // go before those it uses.
    m_b->multiViews.reset();
    m_b->autoStart.reset();
    m_b->colorScheme.reset();
    m_b->trayIcon.reset();
    m_b->wallpaper.reset();
    m_b->notifier.reset();
    m_b->windows.reset();
    m_b->screens.reset();
    m_b->secrets.reset();
    m_b->processes.reset();
    m_b->shellFolders.reset();
    // Comes after the wallpaper, since an adapter such as NativeWallpaper holds a reference to the
    // registry.
    m_b->registry.reset();
    m_b->channels.reset();
}

} // namespace platform
