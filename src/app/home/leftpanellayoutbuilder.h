#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace app {

// The wide panel's fill: plain leftPanelColor, or for a plus member a left-to-right
// gradient of the plus colours, each laid over leftPanelColor.
class LeftPanelBackground : public QWidget {
    Q_OBJECT
public:
    explicit LeftPanelBackground(bool isPlusMember, QWidget* parent = nullptr);
    [[nodiscard]] bool isGradient() const { return m_gradient; }
    // The left and right colours (equal without the gradient).
    [[nodiscard]] QColor startColor() const;
    [[nodiscard]] QColor endColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_gradient;
};

// Assembles the wide-window column from entries built elsewhere.
class LeftPanelLayoutBuilder {
public:
    LeftPanelLayoutBuilder(bool expanded, bool isPlusMember, QList<QWidget*> mainItems, QWidget* loginItem,
                           QWidget* settingsItem);

    // Logo, the main entries, a spacer, login and settings on the panel's fill; the
    // result takes the entries as children.
    [[nodiscard]] QWidget* buildWindowsLayout() const;


private:
    [[nodiscard]] QWidget* buildLogo() const;

    bool m_expanded;
    bool m_isPlusMember;
    QList<QWidget*> m_mainItems;
    QWidget* m_loginItem;
    QWidget* m_settingsItem;
};

} // namespace app
