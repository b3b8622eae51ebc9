#pragma once

#include "app/windows/subwindowgeometry.h"
#include "corekit/json.h"

#include <QSlider>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;

namespace app {

class SubWindowCollapseController;
class CustomSwitchAdvanced;

// A slider knob: a filled circle of radius 8 and a ring of radius 7, 2 wide.
struct HollowCircleSliderThumbShape {
    double radius = 8;
    double ringRadius = 7;
    double borderWidth = 2;
    QColor borderColor;
    QColor fillColor;
    [[nodiscard]] static QSize preferredSize() { return {16, 16}; }
    void paint(QPainter& p, QPointF centre) const;
};

// The background-opacity slider (0..1, kept in thousandths).
class SubWindowOpacitySlider : public QSlider {
    Q_OBJECT
public:
    explicit SubWindowOpacitySlider(QWidget* parent = nullptr);
    [[nodiscard]] double opacityValue() const { return value() / 1000.0; }
    void setOpacityValue(double v) { setValue(qRound(v * 1000)); }

protected:
    void paintEvent(QPaintEvent*) override;
};

// "双击顶部拖动栏主窗口可快速唤回" in a tinted box.
class MainWindowRecallHint : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowRecallHint(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_text;
};

// The float window's settings: opacity, skin, only important, card colours, text shadow,
// pin and exit. Every change applies here and is reported to the main window.
class SubWindowSettingsMenu : public QWidget {
    Q_OBJECT
public:
    SubWindowSettingsMenu(qint64 windowId, bool pinned, std::function<void()> onExit, QWidget* parent = nullptr);

    [[nodiscard]] SubWindowOpacitySlider* slider() const { return m_slider; }
    [[nodiscard]] QLabel* percent() const { return m_percent; }
    [[nodiscard]] bool pinned() const { return m_pinned; }
    // The one-key reports the main window stores.
    void onSliderMoved(double v);
    void onSliderReleased();
    void applyTheme(int index);
    void setOnlyImportant(bool v);
    void setCardColorMode(bool v);
    void setFontShadow(bool v);
    void togglePin();

private:
    void refresh();
    void notify(const ordered_json& state);

    qint64 m_windowId;
    bool m_pinned;
    std::function<void()> m_onExit;
    SubWindowOpacitySlider* m_slider = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_opacityIcon = nullptr;
    QWidget* m_lightChip = nullptr;
    QWidget* m_darkChip = nullptr;
    QLabel* m_lightIcon = nullptr;
    QLabel* m_darkIcon = nullptr;
    CustomSwitchAdvanced* m_important = nullptr;
    CustomSwitchAdvanced* m_cardColor = nullptr;
    CustomSwitchAdvanced* m_shadow = nullptr;
    QLabel* m_pinIcon = nullptr;
    QLabel* m_pinText = nullptr;
    QLabel* m_exitIcon = nullptr;
    QList<QLabel*> m_texts;
};

// The float window's top strip: logo, name, the drag area (double click: the main window)
// and the gear of the settings menu. It owns the window's edge-collapse controller.
class SubWindowTitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;
    static constexpr int kMenuWidth = 240;
    static constexpr int kMenuHeight = 480;
    static constexpr int kExitDelayMs = 100;

    explicit SubWindowTitleBar(qint64 windowId, QWidget* parent = nullptr);
    ~SubWindowTitleBar() override;

    [[nodiscard]] QWidget* dragArea() const { return m_drag; }
    [[nodiscard]] QWidget* gearButton() const { return m_gear; }
    [[nodiscard]] SubWindowCollapseController* collapseController() const { return m_collapse.get(); }

    void showSettingsMenu();
    void exitFloatWindow();
    void showMainWindow();
    // The menu's top left in the window: the gear's right − 240, its bottom + 6.
    [[nodiscard]] QPoint menuAnchorBottomRight() const;

    void onDragStart();
    void onDragUpdate();
    void onDragEnd();

private:
    void refreshSkin();

    qint64 m_windowId;
    WindowsWindowPlatformService m_service;
    std::unique_ptr<SubWindowCollapseController> m_collapse;
    QWidget* m_drag = nullptr;
    QWidget* m_gear = nullptr;
    QLabel* m_gearIcon = nullptr;
    QLabel* m_name = nullptr;
    std::optional<QPointF> m_dragCursor;
    std::optional<QPointF> m_dragPosition;
    std::optional<QSizeF> m_dragSize;
};

} // namespace app
