#pragma once

#include "app/chart/layoutmodel/chartlayouttypes.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace app::chart {

// The cells of a grid layout in rows: row r holds the slots r x perRow + c, rows share the
// height and cells their row's width equally, 8 px apart, on the skin's surface colour with
// a 1 px inset left, right and bottom.
class ChartGridLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    // The widget of one slot; the grid places it and leaves its lifetime to the builder's owner.
    using CellBuilder = std::function<QWidget*(int slot)>;

    ChartGridLayout(ChartGridLayoutType type, CellBuilder builder, QWidget* parent = nullptr);

    // Asks the builder again for every slot of the type.
    void rebuild(ChartGridLayoutType type);

    [[nodiscard]] ChartGridLayoutType layoutType() const { return m_type; }
    [[nodiscard]] int _cellCount() const { return ChartGridLayoutTypeX::count(m_type); }
    [[nodiscard]] QWidget* cellAt(int slot) const;
    // The slot's rectangle in an area of the given size.
    [[nodiscard]] static QRect cellRect(ChartGridLayoutType type, int slot, QSize area);

signals:
    void areaResized(QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    ChartGridLayoutType m_type;
    CellBuilder m_builder;
    std::vector<QPointer<QWidget>> m_cells;
};

// The frame around one grid cell: 1 px in the primary colour while focused, surfaceLight
// otherwise, changing over 150 ms. It takes no pointer events; a press anywhere in the cell
// reaches the cell's own controls and the tap callback.
class ChartColumnFocus : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 150;

    ChartColumnFocus(bool focused, std::function<void()> onTap, QWidget* child, QWidget* parent = nullptr);

    void setFocused(bool focused);
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    [[nodiscard]] bool focused() const { return m_focused; }
    [[nodiscard]] QWidget* child() const { return m_child; }
    // The colour the frame shows now (mid-way while it changes).
    [[nodiscard]] QColor frameColor() const { return m_color; }
    [[nodiscard]] bool isAnimating() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Frame;
    void watch(QObject* object);
    [[nodiscard]] QColor targetColor() const;

    bool m_focused;
    std::function<void()> m_onTap;
    QPointer<QWidget> m_child;
    Frame* m_frame = nullptr;
    QColor m_color;
    QVariantAnimation* m_animation = nullptr;
    bool m_tapQueued = false;
};

} // namespace app::chart
