#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QScrollArea;

namespace app {

class ShotWidget;

// Captures the child of the ShotWidget it is given as PNG bytes, at 1 pixel per logical
// pixel, including parts that run past the visible area.
class ShotController {
public:
    struct Result {
        QByteArray png;
        QString error;
        [[nodiscard]] bool ok() const { return error.isEmpty(); }
    };
    [[nodiscard]] Result makeImageUint8List() const;

private:
    friend class ShotWidget;
    QPointer<ShotWidget> m_widget;
};

class ShotWidget : public QWidget {
    Q_OBJECT
public:
    ShotWidget(QWidget* child, ShotController& controller, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* child() const { return m_child; }

private:
    QWidget* m_child;
    QScrollArea* m_scroll;
};

// Page Up / Arrow Up and Page Down / Arrow Down as scroll callbacks (key repeats included).
class ScrollShortcutsWidget : public QWidget {
    Q_OBJECT
public:
    ScrollShortcutsWidget(QWidget* child, std::function<void()> onScrollUp, std::function<void()> onScrollDown,
                          QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent*) override;
    // The child (a list that scrolls by itself) sees the keys first otherwise.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool handleKey(QKeyEvent* e);
    std::function<void()> m_up, m_down;
};

// A control's natural size, measured without a window.
class MeasurementView {
public:
    [[nodiscard]] static QSize measureWidget(QWidget* widget);
};

// The new-item sound, through the sound manager.
class SoundEffectPlayer {
public:
    using Player = std::function<void()>;
    static void play();
    // The app installs the sound manager's playEffect; tests a recorder.
    static void install(Player player);
};

// Opens an address outside the app in the platform's default way.
class UrlLauncher {
public:
    // Returns false when the platform declines; throws on an error.
    using Launcher = std::function<bool(const QString&)>;
    static void onLaunchUrl(const QString& url);
    static void install(Launcher launcher);
};

} // namespace app
