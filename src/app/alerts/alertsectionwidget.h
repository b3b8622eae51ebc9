#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace app {

class CustomSwitchAdvanced;
class SmartNumericInputField;

// The switch-and-two-fields block of the price editors: a title with its switch, a price
// row and a percentage row, the fields enabled only while the switch is on. It keeps no
// values of its own: the editor owns them and hands them back with setValues.
class AlertSectionWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        bool on = false;
        std::function<void(bool)> onSwitch;
        QString priceLabel;
        double price = 0;
        std::function<void(double)> onPrice;
        QString percentLabel;
        double percent = 0;
        std::function<void(double)> onPercent;
    };

    explicit AlertSectionWidget(Options options, QWidget* parent = nullptr);

    // The editor's rebuild.
    void setValues(bool on, double price, double percent);

    [[nodiscard]] CustomSwitchAdvanced* switchControl() const { return m_switch; }
    [[nodiscard]] SmartNumericInputField* priceField() const { return m_priceField; }
    [[nodiscard]] SmartNumericInputField* percentField() const { return m_percentField; }
    [[nodiscard]] QString title() const { return m_options.title; }

private:
    void applySkin();

    Options m_options;
    QLabel* m_title = nullptr;
    QLabel* m_priceLabel = nullptr;
    QLabel* m_percentLabel = nullptr;
    CustomSwitchAdvanced* m_switch = nullptr;
    SmartNumericInputField* m_priceField = nullptr;
    SmartNumericInputField* m_percentField = nullptr;
};

} // namespace app
