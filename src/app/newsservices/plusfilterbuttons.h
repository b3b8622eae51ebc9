#pragma once

#include "uikit/widgets/hoverwidgets.h"

#include <QColor>
#include <QString>
#include <functional>

class QLabel;

namespace app {

// A text that takes taps, in the accent colour or the text colour.
class PlusFilterTextButton : public HoverWidget {
    Q_OBJECT
public:
    PlusFilterTextButton(QString text, double size, int weight, bool accent, std::function<void()> onTap,
                         QWidget* parent = nullptr);
    void setDimmed(bool dimmed);
    [[nodiscard]] QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    double m_size;
    int m_weight;
    bool m_accent;
    bool m_dimmed = false;
};

// An icon that takes taps (the chip's close, the section's clear).
class PlusFilterIconButton : public HoverWidget {
    Q_OBJECT
public:
    PlusFilterIconButton(QString light, QString dark, int size, std::function<void()> onTap, QWidget* parent = nullptr);
    void setDimmed(bool dimmed);
    [[nodiscard]] bool isDimmed() const { return m_dimmed; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_light, m_dark;
    bool m_dimmed = false;
};

[[nodiscard]] QLabel* plusFilterLabel(const QString& text, double size, int weight, const QColor& color, QWidget* parent);
[[nodiscard]] QColor plusFilterChipFill();

} // namespace app
