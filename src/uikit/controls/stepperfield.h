#pragma once

#include "uikit/boxstyle.h"
#include "uikit/controls/decimaltextinputformatter.h"
#include "uikit/controls/numericrules.h"

#include <QMargins>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;

namespace app {

class KitIconButton;

// The look of a numeric box: its size, the text size, how the buttons sit, its frame.
struct StepperFieldStyle {
    std::optional<int> width{}; // none: the layout decides
    int height = 44;
    int fontPx = 15;
    QMargins margins{};
    int spacing = 0;
    std::optional<QSize> buttonSize{}; // none: the buttons share the width with the text
    bool dividers = false;             // a 1 x 24 line between each button and the text
    BoxStyle frame{};
};

namespace stepperlooks {
// The bounded number box of settings forms: thirds, dividers, a thin frame.
inline const StepperFieldStyle numberStepper{.width = 160, .height = 44, .fontPx = 15, .margins = {1, 1, 1, 1},
                                             .spacing = 0, .dividers = true, .frame = boxlooks::stepperFrame};
// The unbounded decimal box: small buttons at both ends.
inline const StepperFieldStyle smartNumeric{.height = 45, .fontPx = 14, .margins = {12, 0, 12, 0}, .spacing = 12,
                                            .buttonSize = QSize(24, 24), .frame = boxlooks::numericFrame};
} // namespace stepperlooks

// The minus / text / plus shell of the numeric boxes. The owner holds the value
// (`setValue`) and hears every change through `changed`; the box keeps only the text being
// edited. What typing, leaving the box and the buttons do comes from one of the rule
// structs of numericrules.h.
class StepperField : public QWidget {
    Q_OBJECT
public:
    // The rules a box runs, taken from a rule struct.
    struct Rules {
        std::function<QString(double)> format;
        std::function<std::optional<double>(const QString&)> parseTyped;
        std::function<NumberStepperRules::Blur(const QString&, double)> blur;
        std::function<double(double, bool increase)> adjust;
        std::vector<InputFilter> filters;
        Qt::InputMethodHints hints = Qt::ImhFormattedNumbersOnly;
        // Having focus counts as editing: an owner's value waits until the box is left.
        bool focusIsEditing = false;
        // When set, every accepted edit is re-shown as this gives it (the caret kept at its
        // offset) and its value, if any, is reported instead of the parsed text's.
        std::function<NumberStepperRules::Blur(const QString&)> edit;

        [[nodiscard]] static Rules of(const NumberStepperRules& rules);
        [[nodiscard]] static Rules of(const SmartNumericRules& rules);
        [[nodiscard]] static Rules of(const IndicatorNumberRules& rules);
    };

    StepperField(Rules rules, const StepperFieldStyle& style, double value, QWidget* parent = nullptr);

    // The owner's new value; ignored while the user is editing.
    void setValue(double value);
    // The owner's value shown now, also while the user is editing (the caret stays where it
    // was, within the new text).
    void showValue(double value);
    // True while a minus or plus tap reports its value.
    [[nodiscard]] bool isStepping() const { return m_stepping; }
    // Disabled, the box shows its value in the low-emphasis colour and does nothing.
    void setFieldEnabled(bool enabled);
    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool isEditing() const { return m_editing; }
    [[nodiscard]] QLineEdit* lineEdit() const { return m_edit; }
    [[nodiscard]] KitIconButton* minusButton() const { return m_minus; }
    [[nodiscard]] KitIconButton* plusButton() const { return m_plus; }

signals:
    void changed(double value);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void leaveBox();
    void replaceText(const QString& text);
    void step(bool increase);
    void applySkin();

    Rules m_rules;
    BoxStyle m_frame;
    double m_value;
    bool m_enabled = true;
    QLineEdit* m_edit = nullptr;
    KitIconButton* m_minus = nullptr;
    KitIconButton* m_plus = nullptr;
    std::vector<QWidget*> m_dividers;
    bool m_editing = false;
    bool m_updating = false;
    bool m_stepping = false;
};

} // namespace app
