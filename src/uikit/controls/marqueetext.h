#pragma once

#include <QFont>
#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace app {

// One line of text that scrolls right to left in an endless loop when it is wider than
// its box. The animation is replaced only when the overflow or the scroll distance changes.
class MarqueeText : public QWidget {
    Q_OBJECT
public:
    struct Style {
        QFont font;
        QColor color;
        bool operator==(const Style&) const = default;
    };

    MarqueeText(QString text, Style style, double velocity = 28, double gap = 12, QWidget* parent = nullptr);

    void setConfig(const QString& text, const Style& style, double gap);
    [[nodiscard]] bool isScrolling() const;
    [[nodiscard]] int cycleMs() const;
    [[nodiscard]] double distance() const { return m_distance; }
    [[nodiscard]] double offset() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void scheduleControllerSync(bool enabled, double distance);
    void applyPendingControllerSync();
    void disposeController();
    void relayout();

    QString m_text;
    Style m_style;
    double m_velocity;
    double m_gap;
    QVariantAnimation* m_controller = nullptr;
    double m_distance = 0;
    bool m_syncScheduled = false;
    bool m_pendingEnabled = false;
    double m_pendingDistance = 0;
};

} // namespace app
