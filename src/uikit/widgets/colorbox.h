#pragma once

#include <QColor>
#include <QWidget>

namespace app {

// A plain area painted in one colour that its owner sets (transparent paints nothing).
class ColorBox : public QWidget {
    Q_OBJECT
public:
    explicit ColorBox(QWidget* parent = nullptr, QColor color = Qt::transparent);
    void setColor(const QColor& color);
    [[nodiscard]] QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace app
