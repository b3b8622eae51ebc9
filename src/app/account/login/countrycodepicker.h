#pragma once

#include "app/account/countrycodeservice.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QLabel;

namespace app {

// The 400 x 500 card from which the phone row's country is picked: a search over the names,
// dialling codes and two-letter codes, the rows marked that share the current dialling code.
class CountryCodePicker : public QWidget {
    Q_OBJECT
public:
    CountryCodePicker(QString currentDialCode, std::function<void(const CountryCode&)> onSelect,
                      std::function<void()> onClose, QWidget* parent = nullptr);

    // The rows shown now, in order.
    [[nodiscard]] const QList<CountryCode>& shown() const { return m_shown; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool isMarked(const CountryCode& entry) const;
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    // "spinner", "empty" or "list".
    [[nodiscard]] QString shownView() const;
    // The row widgets of the shown list.
    [[nodiscard]] QList<QWidget*> rowWidgets() const;
    void tapClose();

    // The shown list for a search text over the full list (kept in the full list's order).
    [[nodiscard]] static QList<CountryCode> filterCountries(const QList<CountryCode>& all, const QString& search);

    QSize sizeHint() const override { return {400, 500}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void loadCountryCodes();
    void applyFilter();
    void rebuildList();
    void onCountrySelected(const CountryCode& entry);

    QString m_current;
    std::function<void(const CountryCode&)> m_onSelect;
    std::function<void()> m_onClose;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_views = nullptr;
    QScrollArea* m_scroll = nullptr;
    QList<CountryCode> m_all;
    QList<CountryCode> m_shown;
    bool m_loading = true;
    std::optional<int> m_currentIndex;
};

} // namespace app
