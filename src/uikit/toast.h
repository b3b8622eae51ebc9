#pragma once

#include "uikit/boxshadow.h"
#include "uikit/overlayentry.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

namespace app {

// One toast: a box at the bottom centre of the window, 30 px above the bottom edge,
// fading in and out over 250 ms, in the colours of the active skin.
class Toast : public OverlayEntry {
    Q_OBJECT
public:
    struct Button {
        QString label;
        std::function<void()> action;
    };
    struct Style {
        int durationMs = 2000;
        qreal radius = 2;
        int fontPx = 15;
        int fontWeight = 400;
        int maxLines = 0; // 0: no limit
        QString iconPath; // 20 x 20 before the text
        std::optional<QColor> iconTint;
        std::optional<BoxShadow> shadow;
        bool takesInput = false;
        std::vector<Button> buttons;
    };

    static constexpr int kBottomGap = 30;
    static constexpr int kFadeMs = 250;
    static constexpr int kPadH = 16;
    static constexpr int kPadV = 10;
    static constexpr int kIconSize = 20;
    static constexpr int kGap = 8;

    Toast(QWidget* host, const QString& text, Style style);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] const Style& style() const { return m_style; }
    // The painted box in host coordinates (the widget adds room for the shadow).
    [[nodiscard]] QRect boxRect() const;
    [[nodiscard]] QStringList buttonLabels() const;
    // Presses the button with this label as a user would (tests, keyboard).
    bool pressButton(const QString& label);

    [[nodiscard]] qreal opacity() const;

    // Fades in, stays, fades out, then deletes itself.
    void start();
    // Removes the toast at once.
    void dismiss();

    // Every toast currently shown in a host.
    [[nodiscard]] static QList<Toast*> toastsIn(const QWidget* host);

public:
    void relayout() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    [[nodiscard]] int margin() const;

    QString m_text;
    Style m_style;
    QLabel* m_label = nullptr;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QSize m_boxSize;
};

} // namespace app
