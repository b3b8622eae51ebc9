#pragma once

#include <QStringList>
#include <QWidget>

namespace app {

// Three labelled stops ("慢", "正常", "快"). Takes `value` only when built.
class CustomSlider : public QWidget {
    Q_OBJECT
public:
    CustomSlider(QStringList labels, int value, QWidget* parent = nullptr);
    [[nodiscard]] int value() const { return m_value; }
    // Pointer press or horizontal drag at x (box coordinates).
    void updateValueByDx(double x);

signals:
    void changed(int stop);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    QStringList m_labels;
    int m_value;
};

// A whole number in [min, max]. Tells the owner at a press and at the end of a drag;
// follows the owner's value whenever it is set to a different one.
class CustomSlider2 : public QWidget {
    Q_OBJECT
public:
    CustomSlider2(int min, int max, int value, QWidget* parent = nullptr);
    void setValue(int value);
    [[nodiscard]] int value() const { return m_value; }

    void press(double x);
    void dragTo(double x);
    void endDrag();

signals:
    void changed(int value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void updateValueByDx(double x);

    int m_min, m_max, m_value;
    bool m_dragging = false;
};

} // namespace app
