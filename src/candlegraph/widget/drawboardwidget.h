#pragma once

#include "candlegraph/gesture/gestureevents.h"
#include "candlegraph/gesture/klinegesturedetector.h"

#include "uikit/widgets/popup.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QHash>
#include <QWidget>

#include <functional>
#include <vector>

namespace candlegraph {

class DataHolder;
class KLineChartController;

// A style sample: a horizontal line through the middle, dashed when both step and span are set.
class LineStylePainter {
public:
    static void paint(QPainter& p, QSizeF size, double step, double span);
};

class LineStyleWidget : public QWidget {
    Q_OBJECT
public:
    LineStyleWidget(double step, double span, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_step;
    double m_span;
};

// The board's own drag detector: it claims the pointer at once; a move counts past 8 px, and a
// press held still for 350 ms turns into a long press that never drags.
class DragGestureDetector : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 350;
    static constexpr double kSlop = 8;

    explicit DragGestureDetector(std::function<void(const MoveEvent&)> onMoveUpdate, QObject* parent = nullptr);

    void pointerDown(qint64 pointer, QPointF position);
    void pointerMove(qint64 pointer, QPointF position, QPointF delta);
    void pointerUp(qint64 pointer);
    void pointerCancel(qint64 pointer) { pointerUp(pointer); }
    [[nodiscard]] GestureState state() const { return m_state; }

private:
    std::function<void(const MoveEvent&)> m_onMoveUpdate;
    std::vector<TouchPoint> m_points;
    QTimer m_longPress;
    GestureState m_state = GestureState::idle;
};

// A column of choices on the board background; a tap on an entry hands its index on and lets
// the pop-up close.
class BoardChooserWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWidth = 30;
    static constexpr double kEntry = 22;
    static constexpr double kPad = 2;

    BoardChooserWidget(int count, std::function<void(int)> onChosen, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QRectF entryRect(int index) const;
    [[nodiscard]] int count() const { return m_count; }

protected:
    virtual void paintEntry(QPainter& p, const QRectF& box, int index) = 0;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_count;
    std::function<void(int)> m_onChosen;
};

class ColorBoardWidget final : public BoardChooserWidget {
    Q_OBJECT
public:
    ColorBoardWidget(std::function<void(quint32)> onChosen, QWidget* parent = nullptr);
    [[nodiscard]] static const std::vector<quint32>& colors();

protected:
    void paintEntry(QPainter& p, const QRectF& box, int index) override;
};

class SizeBoardWidget final : public BoardChooserWidget {
    Q_OBJECT
public:
    SizeBoardWidget(std::function<void(double)> onChosen, QWidget* parent = nullptr);
    [[nodiscard]] static const std::vector<double>& sizes();

protected:
    void paintEntry(QPainter& p, const QRectF& box, int index) override;
};

struct LineStyleMo {
    double step = 0;
    double span = 0;
};

class StyleBoardWidget final : public BoardChooserWidget {
    Q_OBJECT
public:
    StyleBoardWidget(std::function<void(LineStyleMo)> onChosen, QWidget* parent = nullptr);
    [[nodiscard]] static const std::vector<LineStyleMo>& styles();

protected:
    void paintEntry(QPainter& p, const QRectF& box, int index) override;
};

// The floating bar over the chart while a drawn line is selected: drag handle, colour, width
// and dash choosers, the eye and delete. It acts on the line in edit state and reports every
// change at once. Its position lives in the data holder, so it comes back where it was left.
class DrawBoardWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPadX = 12;
    static constexpr double kPadY = 8;
    static constexpr double kBarHeight = 30;

    enum class Control { drag, color, size, style, eye, remove };

    DrawBoardWidget(DataHolder* dataHolder, KLineChartController* controller, QWidget* parent);

    // Board-local rectangles of the controls (padding included in the board).
    [[nodiscard]] QRectF controlRect(Control control) const;
    [[nodiscard]] static QSize panelSize();
    [[nodiscard]] QPointF position() const { return m_pos; }
    // Where the board comes up until it is dragged: clear of the indicator legends.
    [[nodiscard]] QPointF defaultPosition() const;
    [[nodiscard]] QSizeF boardSize() const { return m_boardSize; }
    void measureBoard();
    [[nodiscard]] app::PopPosition getPopPosition() const;
    [[nodiscard]] app::Popup* popup() const { return m_popup; }
    [[nodiscard]] DragGestureDetector& dragDetector() { return m_drag; }

    // The drag handle's move: the board stays inside the chart view.
    void onDragMove(QPointF delta);

    void openColorChooser();
    void openSizeChooser();
    void openStyleChooser();
    void applyColor(quint32 color);
    void applySize(double size);
    void applyStyle(LineStyleMo style);
    void toggleEye();
    void deleteLine();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Fingers on the drag handle drag the board; a touch elsewhere comes back as a mouse tap.
    bool event(QEvent* event) override;

private:
    void openChooser(QWidget* chooser, QWidget* anchor);
    void changed();
    [[nodiscard]] std::optional<Control> controlAt(QPointF p) const;

    DataHolder* m_dataHolder;
    QPointer<KLineChartController> m_controller;
    QPointF m_pos;
    QSizeF m_boardSize;
    QWidget* m_colorKey;
    QWidget* m_sizeKey;
    QWidget* m_styleKey;
    QPointer<app::Popup> m_popup;
    DragGestureDetector m_drag;
    // Each finger's last global position, by its pointer id in the detector.
    QHash<qint64, QPointF> m_touchGlobal;
    std::optional<Control> m_pressed;
    QPointF m_lastGlobal;
    QImage m_dragImage;
    QImage m_moreImage;
    QImage m_eyeOpenImage;
    QImage m_eyeCloseImage;
    QImage m_deleteImage;
};

} // namespace candlegraph
