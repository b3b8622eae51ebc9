#pragma once

#include "uikit/controls/numericrules.h"

#include <QWidget>

class QLineEdit;

namespace app {

class KitIconButton;

// Unbounded decimal box with 2 decimals; the buttons step by 1, or by 0.01 for a
// percentage. Disabled, it shows its value in the low-emphasis colour and does nothing.
class SmartNumericInputField : public QWidget {
    Q_OBJECT
public:
    SmartNumericInputField(double value, bool enabled, bool isPercent = false, QWidget* parent = nullptr);

    void setValue(double value);
    void setFieldEnabled(bool enabled);
    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] QString text() const;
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
    void formatOnBlur();
    void replaceText(const QString& text);
    void adjust(bool increase);
    void applySkin();

    SmartNumericRules m_rules;
    double m_value;
    bool m_enabled;
    QLineEdit* m_edit = nullptr;
    KitIconButton* m_minus = nullptr;
    KitIconButton* m_plus = nullptr;
    bool m_editing = false;
    bool m_updating = false;
};

} // namespace app
