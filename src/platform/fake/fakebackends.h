#pragma once

#include "platform/platform.h"
#include "platform/registrydocument.h"

#include <QHash>
#include <QList>
#include <QPointer>

// In-memory backends for tests: they record what was asked and answer from fields the
// test sets.
namespace platform::fake {

class FakeRegistry final : public Registry {
public:
    [[nodiscard]] std::optional<RegValue> value(const QString& key, const QString& name) const override;
    bool setValue(const QString& key, const QString& name, const RegValue& value) override;
    bool removeValue(const QString& key, const QString& name) override;
    bool removeKey(const QString& key) override;
    [[nodiscard]] QStringList valueNames(const QString& key) const override;

    bool failWrites = false;
    int writeCount = 0;

private:
    RegistryDocument m_doc;
};

// Records in the platform's registry like the desktop backend, without touching the desktop.
class FakeWallpaper final : public Wallpaper {
public:
    explicit FakeWallpaper(Platform& platform) : m_platform(platform) {}
    void setWallpaper(const QString& imagePath, QObject* context, SetDone done) override;
    [[nodiscard]] QString currentWallpaper() const override;
    // Records "" in the history and empties the registry value.
    void clearWallpaper() override;
    [[nodiscard]] WallpaperPlaces searchPlaces() const override { return places; }
    // The shown list when set, else the registry read as the desktop backend reads it.
    [[nodiscard]] std::vector<WallpaperMonitor> monitors() const override;
    bool watch(QObject* context, std::function<void()> changed) override;
    void whenSettled(QObject* context, std::function<void()> done) override;
    // Calls every live watch, as the desktop's change signal would.
    void notifyChanged();
    [[nodiscard]] int liveWatches() const;
    // Test folders laid out like Windows': cached copies under cachedDir (the Themes folders
    // x names x extensions), default pictures under defaultDir.
    void useFolders(const QString& cachedDir, const QString& defaultDir);

    QStringList history;
    int clears = 0;
    // The desktop refuses every picture (recorded all the same).
    bool refuse = false;
    WallpaperPlaces places; // none at first
    std::optional<std::vector<WallpaperMonitor>> shown;
    bool failWatch = false;
    int watchCalls = 0;

private:
    Platform& m_platform;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_watches;
};

class FakeShellFolders final : public ShellFolders {
public:
    explicit FakeShellFolders(QString root) : m_root(std::move(root)) {}
    [[nodiscard]] QString roamingAppData() const override;
    [[nodiscard]] QString temp() const override;
    [[nodiscard]] QString cache() const override;

private:
    QString m_root;
};

class FakeProcessLauncher final : public ProcessLauncher {
public:
    struct Call {
        QString program;
        QStringList arguments;
        bool detached = false;
    };
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory = {}) override;
    void run(const QString& program, const QStringList& arguments, QObject* context, Done done,
             int timeoutMs = 30000) override;

    QList<Call> calls;
    // The answer of run(); by default the program "exits" with 0 and no output.
    std::function<ProcessResult(const Call&)> respond;
    bool detachedResult = true;
};

// Reversible, not secret: enough to check that callers never keep clear text.
class FakeSecretProtector final : public SecretProtector {
public:
    [[nodiscard]] std::optional<QByteArray> seal(const QByteArray& plain) override;
    [[nodiscard]] std::optional<QByteArray> unseal(const QByteArray& sealed) override;
    bool unavailable = false;
};

class FakeNotifier final : public Notifier {
public:
    struct Shown {
        QString title;
        QString body;
        bool toast = false;
        QString heading; // local notifications
        int id = 0;
    };
    void showToast(const QString& title, const QString& body) override { shown.append({title, body, true, {}, 0}); }
    void showLocalNotification(const LocalNotification& n) override { shown.append({n.title, n.body, false, n.heading, n.id}); }
    QList<Shown> shown;
};

class FakeTrayIcon final : public TrayIcon {
    Q_OBJECT
public:
    [[nodiscard]] bool isAvailable() const override { return available; }
    void setIcon(const QIcon& i) override { icon = i; }
    void setToolTip(const QString& text) override { toolTip = text; }
    void setMenuItems(const QList<TrayMenuItem>& items) override { menu = items; }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    [[nodiscard]] bool isVisible() const override { return visible; }

    void click() { emit clicked(); }
    void trigger(const QString& key) { emit menuItemTriggered(key); }

    bool available = true;
    bool visible = false;
    QIcon icon;
    QString toolTip;
    QList<TrayMenuItem> menu;
};

class FakeWindowManager final : public WindowManager {
public:
    struct State {
        bool frameless = false;
        bool maximized = false;
        bool minimized = false;
        bool onTop = false;
        bool skipTaskbar = false;
        int systemMoves = 0;
    };
    void setFrameless(QWidget* w, bool on) override { states[w].frameless = on; }
    void minimize(QWidget* w) override { states[w].minimized = true; }
    void maximize(QWidget* w) override { auto& s = states[w]; s.maximized = true; s.minimized = false; }
    void restore(QWidget* w) override { auto& s = states[w]; s.maximized = false; s.minimized = false; }
    // Un-minimises in the recorded state and maps, raises and focuses the real widget.
    void bringToFront(QWidget* w) override;
    [[nodiscard]] bool isMaximized(const QWidget* w) const override { return states.value(w).maximized; }
    [[nodiscard]] bool isMinimized(const QWidget* w) const override { return states.value(w).minimized; }
    void setAlwaysOnTop(QWidget* w, bool on) override { states[w].onTop = on; }
    [[nodiscard]] bool isAlwaysOnTop(const QWidget* w) const override { return states.value(w).onTop; }
    void setSkipTaskbar(QWidget* w, bool on) override { states[w].skipTaskbar = on; }
    [[nodiscard]] bool skipsTaskbar(const QWidget* w) const override { return states.value(w).skipTaskbar; }
    bool startSystemMove(QWidget* w) override { ++states[w].systemMoves; return true; }
    [[nodiscard]] QRectF framePhysical(const QWidget* w) const override { return frames.value(w); }
    void movePhysical(QWidget* w, QPointF topLeft) override { frames[w].moveTopLeft(topLeft); }
    void raiseAndFocus(QWidget* w) override { ++raises[w]; }
    [[nodiscard]] QPointF cursorPhysical() const override { return cursor; }

    QHash<const QWidget*, State> states;
    QHash<const QWidget*, QRectF> frames;
    QHash<const QWidget*, int> raises;
    QPointF cursor;
};

class FakeScreens final : public Screens {
public:
    FakeScreens();
    [[nodiscard]] QList<ScreenDesc> screens() const override { return list; }
    [[nodiscard]] ScreenDesc primary() const override;
    [[nodiscard]] ScreenDesc screenAt(const QPoint& point) const override;
    QList<ScreenDesc> list; // one 1920x1080 primary screen with a 40-pixel task bar at first
};

class FakeColorScheme final : public ColorSchemeSource {
    Q_OBJECT
public:
    [[nodiscard]] ColorScheme current() const override { return m_started ? m_system : ColorScheme::Light; }
    void start() override;
    // The desktop setting; after start() a change is reported once.
    void setSystemScheme(ColorScheme scheme);

private:
    ColorScheme m_system = ColorScheme::Light;
    bool m_started = false;
};

} // namespace platform::fake
