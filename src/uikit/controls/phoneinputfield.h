#pragma once

#include "uikit/widgets/basestate.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace app {

class PanelOverlay;

// The mobile-number row of the sign-in forms: country-code box (opens the picker), the
// digits-only number field and, when enabled and not empty, the drop-down of numbers of
// earlier sign-ins ("phone_history"), each with a delete icon.
class PhoneInputField : public QWidget, public BaseState {
    Q_OBJECT
public:
    // The country and region picker of the account screens. It calls `chosen(dialCode,
    // regionCode)` or `closed()`; the field removes it either way.
    using PickerFactory = std::function<QWidget*(const QString& selectedCode,
                                                 std::function<void(QString, QString)> chosen,
                                                 std::function<void()> closed)>;
    static void setCountryPickerFactory(PickerFactory factory);

    PhoneInputField(QString countryCode, bool historyEnabled, QWidget* parent = nullptr);
    ~PhoneInputField() override;

    [[nodiscard]] QLineEdit* lineEdit() const { return m_edit; }
    [[nodiscard]] QString selectedCountryCode() const { return m_code; }
    [[nodiscard]] QStringList history() const { return m_history; }
    [[nodiscard]] bool isHistoryShown() const { return m_historyShown; }
    [[nodiscard]] bool isArrowVisible() const;
    [[nodiscard]] int countryCodeWidth() const;
    [[nodiscard]] QWidget* historyPanel() const;

    // Reads "phone_history" again (also on every strSavePhoneToHistory).
    void loadPhoneHistory();
    void showPhoneHistory();
    void hidePhoneHistory();
    void pickHistory(const QString& number);
    void deletePhoneFromHistory(const QString& number);
    void showCountryCodePicker();
    // What the picker reports.
    void chooseCountry(const QString& dialCode, const QString& regionCode);

signals:
    void countryCodeChanged(const QString& dialCode, const QString& regionCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayoutRow();
    void rebuildHistoryPanel();

    QString m_code;
    bool m_showHistoryEnabled;
    QStringList m_history;
    bool m_historyShown = false;
    QLineEdit* m_edit = nullptr;
    QWidget* m_countryBox = nullptr;
    QWidget* m_arrow = nullptr;
    QPointer<PanelOverlay> m_historyEntry;
    QPointer<PanelOverlay> m_pickerEntry;
};

} // namespace app
