#pragma once

#include "uikit/boxshadow.h"
#include "uikit/overlayentry.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace app {

class TooltipBox;

// Look of the tooltip box; the defaults are the toolkit's own, MyGlobal gives the app's.
struct TooltipStyle {
    int minHeight = 24;
    int paddingH = 8;
    qreal radius = 4;
    QColor fill = QColor(0x61, 0x61, 0x61, 230);
    std::optional<BoxShadow> shadow;
    QColor textColor = Qt::white;
    int fontPx = 10;
};

// Wraps a child and shows a one-line message next to it in the window's overlay on
// hover or on a tap. All tooltips share one registry so that only one box is visible:
// opening one conceals the others, and when it goes the most recently opened concealed
// one comes back. The app's events are watched by one shared filter, and only while some
// tooltip has a box, so a screen with many tooltips pays nothing for them per event.
class MyToolTip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWaitMs = 0;
    static constexpr int kShowAfterTapMs = 1500;
    static constexpr int kHoverShowMs = 100;

    // alignment: the side of the child's centre the box goes to (bottom centre default).
    MyToolTip(const QString& message, QWidget* child,
              Qt::Alignment alignment = Qt::AlignBottom | Qt::AlignHCenter, QWidget* parent = nullptr);
    ~MyToolTip() override;

    void setTooltipStyle(const TooltipStyle& style);
    [[nodiscard]] const TooltipStyle& tooltipStyle() const { return m_style; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] QWidget* child() const { return m_child; }
    [[nodiscard]] Qt::Alignment tooltipAlignment() const { return m_alignment; }

    [[nodiscard]] bool hasEntry() const;
    [[nodiscard]] bool isConcealed() const { return m_isConcealed; }
    // The box is in the overlay (shown and not concealed).
    [[nodiscard]] bool isBoxVisible() const;
    // The box's rectangle in the overlay's coordinates (empty without a box).
    [[nodiscard]] QRect boxGeometry() const;
    [[nodiscard]] TooltipBox* box() const;


    // The pending removal delay in ms, or -1 when none is pending.
    [[nodiscard]] int pendingDismissMs() const { return m_dismissTimer.isActive() ? m_dismissTimer.interval() : -1; }

    [[nodiscard]] static QList<MyToolTip*> openedTooltips();
    // The shared app-wide filter is in place (only while some tooltip has a box).
    [[nodiscard]] static bool watchesApplication();

    // Where a box of this size goes for a target point in an overlay of this height.
    // Horizontally unclamped; vertically flipped above / kept below its own height.
    [[nodiscard]] static QPoint placeBox(QPointF target, QSize box, int overlayHeight, Qt::Alignment alignment);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class TooltipAppWatch;
    enum class Region { None, Child, Box };

    [[nodiscard]] bool active() const;
    void setRegion(Region region);
    void handleMouseEnter();
    void handleMouseExit(bool immediately = false);
    void handlePress();
    void showTooltip();
    bool ensureTooltipVisible();
    void createNewEntry();
    void dismissTooltip(bool immediately);
    void onDismiss();
    void removeEntry();
    void concealTooltip();
    void revealTooltip();
    // Pointer events anywhere in the app, while this tooltip has a box.
    void onAppEvent(QObject* watched, QEvent* event);
    static void concealOtherTooltips(MyToolTip* current);
    static void revealLastTooltip();

    QString m_message;
    QWidget* m_child;
    Qt::Alignment m_alignment;
    TooltipStyle m_style;

    QPointer<TooltipBox> m_entry; // a child of the overlay host
    QTimer m_showTimer;
    QTimer m_dismissTimer;
    bool m_isConcealed = false;
    bool m_forceRemoval = false;
    bool m_pressActivated = false;
    bool m_overChild = false;
    bool m_overBox = false;
    Region m_region = Region::None;
};

// The box in the overlay: ignores pointer presses (they reach what lies below).
class TooltipBox : public OverlayEntry {
    Q_OBJECT
public:
    TooltipBox(MyToolTip* owner, QWidget* host);

    [[nodiscard]] QString message() const { return m_owner->message(); }
    [[nodiscard]] QSize boxSize() const;
    // The painted box in host coordinates.
    [[nodiscard]] QRect boxRect() const;

public:
    void relayout() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int margin() const;
    MyToolTip* m_owner;
};

} // namespace app
