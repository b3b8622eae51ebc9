#pragma once

#include <QString>
#include <QWidget>

namespace app {

// The small red count badge pinned to a button's corner. It shows exactly the text it is
// given (callers format the count); a blank text shows nothing.
class MyBadgeNumView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWidth = 20.5;
    static constexpr double kHeight = 15.5;
    static constexpr QRgb kFill = 0xFFE14454;

    explicit MyBadgeNumView(QString text = {}, QWidget* parent = nullptr);
    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] bool isBlank() const { return m_text.trimmed().isEmpty(); }
    // The drawn box in logical pixels (empty when blank), scaled by the drawing scale.
    [[nodiscard]] QRectF boxRect() const;
    // Drawn at this fraction of its size (the feed's comment button uses 0.9).
    void setScale(double scale);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    double m_scale = 1.0;
};

} // namespace app
