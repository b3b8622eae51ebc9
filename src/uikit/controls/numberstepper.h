#pragma once

#include "uikit/controls/numericrules.h"

#include <QWidget>

class QLineEdit;

namespace app {

class KitIconButton;

// Bounded number box: minus, centred text, plus. The owner holds the value (`setValue`)
// and hears every change through `changed`; the box keeps only the text being edited.
// Bounds apply on leaving the box and to the buttons, never while typing.
class NumberStepper : public QWidget {
    Q_OBJECT
public:
    NumberStepper(double value, double min, double max, double step, bool isInteger,
                  std::optional<double> width = std::nullopt, QWidget* parent = nullptr);

    // The owner's new value; ignored while the user is editing.
    void setValue(double value);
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
    void validateAndFormat();
    void replaceText(const QString& text);
    void applySkin();

    NumberStepperRules m_rules;
    double m_value;
    QLineEdit* m_edit = nullptr;
    KitIconButton* m_minus = nullptr;
    KitIconButton* m_plus = nullptr;
    bool m_editing = false;
    bool m_updating = false;
};

} // namespace app
