#pragma once

#include "uikit/widgets/hoverwidgets.h"

#include <QStringList>
#include <QTimer>

class QVariantAnimation;

namespace app {

// One option row with a check-box or radio icon. The owner holds the selection and
// rebuilds the row (setSelected) after onChanged. The box's fill and border move from one
// look to the next (selected, hovered) over 200 ms; text and icon change at once.
class SelectableItem : public HoverWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;
    static constexpr int kLookMs = 200;

    SelectableItem(QString text, bool isSelected, std::function<void(bool)> onChanged, bool debounce = false,
                   QString customIcon = {}, bool bIsRadio = false, QWidget* parent = nullptr);
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    // The text's pixel size (15 unless set); narrow rows of several items take a smaller one.
    void setTextSize(int pixels);
    [[nodiscard]] QString iconAsset() const;
    // The look the box is heading to.
    [[nodiscard]] QColor fillColor() const;
    [[nodiscard]] QColor borderColor() const;
    // The look painted now, part way through a change.
    [[nodiscard]] QColor shownFill() const;
    [[nodiscard]] QColor shownBorder() const;
    // The change between two looks (tests drive its time).
    [[nodiscard]] QVariantAnimation* lookAnimation() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hoverChanged(bool hovered) override;

private:
    struct Look {
        QColor fill, border;
    };
    [[nodiscard]] static Look lookFor(bool selected, bool hovered);
    [[nodiscard]] Look mixedLook() const;
    [[nodiscard]] bool changing() const;
    // Starts the change from `shown` to the current state's look.
    void changeLook(const Look& shown);

    QString m_text;
    int m_textSize = 15;
    bool m_selected;
    std::function<void(bool)> m_onChanged;
    bool m_debounce;
    QString m_customIcon;
    bool m_radio;
    QTimer m_busy;
    QVariantAnimation* m_look;
    Look m_from, m_to;
};

// A column of text options with one selected index (taken once, at creation).
class SelectableListColumn : public QWidget {
    Q_OBJECT
public:
    SelectableListColumn(QStringList items, int selectedIndex, std::function<void(int)> onSelected,
                         bool stretch = true, QWidget* parent = nullptr);
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    [[nodiscard]] int hoveredIndex() const { return m_hovered; }
    [[nodiscard]] QRect rowRect(int i) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] int rowWidth(int i) const;
    [[nodiscard]] int rowAt(QPoint p) const;
    QStringList m_items;
    int m_selected;
    int m_hovered = -1;
    std::function<void(int)> m_onSelected;
    bool m_stretch;
};

// A section title with an arrow that turns from pointing right (collapsed) to down.
class ExpandableTitle : public QWidget {
    Q_OBJECT
public:
    ExpandableTitle(QString title, bool expanded, std::function<void()> onTap = {}, int iconSize = 16,
                    int spacing = 8, int durationMs = 200, QColor hoverColor = Qt::transparent, QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    // -0.25 turns collapsed, 0 expanded.
    [[nodiscard]] qreal arrowTurns() const { return m_turns; }

private:
    class Row;
    bool m_expanded;
    qreal m_turns;
    QVariantAnimation* m_anim;
};

} // namespace app
