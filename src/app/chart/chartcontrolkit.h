#pragma once

#include "uikit/widgets/hoverwidgets.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class QPainter;
class QScrollArea;
class QWheelEvent;

namespace app::chart {

// The chart controls' painted pieces: a filled text button and asset icons.
class ChartTextButton : public HoverWidget {
    Q_OBJECT
public:
    struct Look {
        QColor background;
        QColor text;
        QFont font;
        qreal radius = 2;
        // Under the mouse the fill drops to this opacity.
        qreal hoverOpacity = 1.0;
    };
    using LookFn = std::function<Look()>;

    ChartTextButton(QString text, LookFn look, std::function<void()> onTap, QWidget* parent = nullptr);
    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return m_text; }
    // What a click runs.
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    LookFn m_look;
    std::function<void()> m_onTap;
};

// Draws an SVG or PNG asset into rect, every painted pixel in `tint` when one is given. Every
// picture the chart names is embedded; a missing one draws nothing and is reported once.
void paintIcon(QPainter& p, const QString& path, const QRectF& rect, std::optional<QColor> tint = std::nullopt);

// A one-row strip whose scroll bars are hidden: the wheel (either axis) scrolls it sideways.
// The event is ignored when there is nothing to scroll, so it reaches the parent.
void wheelScrollsSideways(QScrollArea* area, QWheelEvent* event);

// The DDINPro figure font at a pixel size and weight.
[[nodiscard]] QFont digitFont(double px, int weight = 400);
[[nodiscard]] QFont uiFont(double px, int weight = 400);

// The trade time and state badge of the single and the multi chart head.
[[nodiscard]] inline QFont headTimeFont() { return digitFont(13, 600); }
[[nodiscard]] inline QFont headBadgeFont() { return uiFont(12); }

} // namespace app::chart
