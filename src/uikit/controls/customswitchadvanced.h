#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace app {

// The app's on/off switch. With `autoRefresh` a tap flips it and reports the new value;
// without it a tap reports the current value and the owner decides.
class CustomSwitchAdvanced : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int width = 38;
        int height = 20;
        std::optional<QColor> activeColor;
        std::optional<QColor> inactiveColor;
        bool autoRefresh = true;
    };

    explicit CustomSwitchAdvanced(bool value, QWidget* parent = nullptr);
    CustomSwitchAdvanced(bool value, Options options, QWidget* parent = nullptr);

    // The owner's rebuild: only a value different from the last one given changes the look.
    void setValue(bool value);
    // Shows `value` 300 ms from now (after a just-accepted tap has slid).
    void updateState(bool value);
    [[nodiscard]] bool shownValue() const { return m_shown; }
    void tap();

signals:
    void changed(bool value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void show(bool value);

    Options m_opt;
    bool m_given;
    bool m_shown;
    double m_knob; // 0 = left, 1 = right
    QVariantAnimation* m_anim = nullptr;
};

} // namespace app
