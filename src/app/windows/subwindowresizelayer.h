#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>
#include <optional>

namespace app {

enum class SubWindowResizeDir { n, s, w, e, nw, ne, sw, se };

// Invisible resize handles along a frameless float window's edges: 8-pixel strips and
// 16 × 16 corners. A drag sets the window's frame (physical pixels) keeping the opposite
// edge, never below the minimum × the screen's scale, and reports the final frame once.
class SubWindowResizeLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStrip = 8;
    static constexpr int kCorner = 16;
    static constexpr double kSmoothing = 0.48;

    SubWindowResizeLayer(qint64 windowId, double minWidth, double minHeight, QWidget* parent = nullptr);

    struct Screen {
        QRectF workArea; // logical
        double scale = 1.0;
        bool primary = false;
    };
    [[nodiscard]] static QRectF computeRawResizeRect(SubWindowResizeDir dir, QPointF cursor, const QRectF& start,
                                                     QPointF startCursor, double minWidth, double minHeight);
    // Edges that move the origin cover 48 % of the way per step; the opposite edge stays.
    [[nodiscard]] static QRectF applyPositionSmoothing(SubWindowResizeDir dir, const QRectF& raw, const QRectF& start,
                                                       std::optional<double>& smoothedLeft,
                                                       std::optional<double>& smoothedTop, double minWidth,
                                                       double minHeight);
    // The scale of the screen holding the frame's centre (physical work areas), else the
    // primary's, else the fallback.
    [[nodiscard]] static double pickScaleFactorForPhysicalRect(const QRectF& frame, const QList<Screen>& screens,
                                                               double fallback);

    // The gestures, as the handles call them (also for tests).
    void onResizeStart(SubWindowResizeDir dir, QPointF pointer);
    void onResizeUpdate(QPointF pointer);
    void onResizeEnd();
    [[nodiscard]] bool isResizing() const { return m_dir.has_value(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QPointF cursorPhysical(QPointF pointer) const;

    qint64 m_windowId;
    double m_minWidth;
    double m_minHeight;
    std::optional<SubWindowResizeDir> m_dir;
    std::optional<QPointF> m_startCursor;
    std::optional<QRectF> m_startFrame;
    std::optional<double> m_scale;
    std::optional<double> m_smoothedLeft;
    std::optional<double> m_smoothedTop;
    QList<QWidget*> m_handles;
};

} // namespace app
