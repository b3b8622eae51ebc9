#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <limits>
#include <optional>

class QLineEdit;

namespace app {

class HoverLightContainer;
class TintedSvgIcon;

// A rounded search field with a leading magnifier and, while it holds text, a clear icon.
// The owner gets the text on submit and on every change; the box keeps only what is
// being typed.
class SearchWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInfinite = std::numeric_limits<double>::infinity();

    struct Options {
        QString hintText;
        std::function<void(const QString&)> onSubmit;
        std::function<void(const QString&)> onChanged;  // also "" when cleared
        double width = kInfinite;                        // infinite: as wide as the parent allows
        double narrowWidth = 100;                        // replaces a finite width in the narrow window
        bool autofocus = false;
    };

    explicit SearchWidget(Options options, QWidget* parent = nullptr);

    // New parameters from the owner; the typed text and the current hint stay.
    void setOptions(Options options);
    // Reads the narrow-window flag and the skin again.
    void rebuild();

    [[nodiscard]] const Options& options() const { return m_o; }
    // The box width in use; none while it follows the parent.
    [[nodiscard]] std::optional<int> boxWidth() const { return m_boxWidth; }
    [[nodiscard]] QString hintText() const { return m_hint; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] bool showsClearIcon() const;
    [[nodiscard]] HoverLightContainer* clearIcon() const { return m_clear; }
    [[nodiscard]] QString searchIconSvg() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onEdited(const QString& text);
    void onSubmitted();
    void onClear();

    Options m_o;
    QString m_hint;
    std::optional<int> m_boxWidth;
    QLineEdit* m_field;
    TintedSvgIcon* m_searchIcon;
    HoverLightContainer* m_clear;
    bool m_focusedOnce = false;
};

} // namespace app
