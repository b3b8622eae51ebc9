#pragma once

#include "uikit/widgets/mytextstyle.h"

#include <QWidget>
#include <functional>

namespace app {

// One line of text cut with an ellipsis at the width it gets; its colour is read from the
// skin at paint time, so a skin switch recolours it.
class OneLineText : public QWidget {
    Q_OBJECT
public:
    OneLineText(QString text, MyTextStyle style, std::function<QColor()> color, QWidget* parent = nullptr);
    void setText(const QString& text);
    // Where the line sits across the width (left unless set).
    void setAlignment(Qt::Alignment horizontal);
    [[nodiscard]] QString text() const { return m_text; }
    // What is drawn at the current width.
    [[nodiscard]] QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    MyTextStyle m_style;
    std::function<QColor()> m_color;
    Qt::Alignment m_align = Qt::AlignLeft;
};

} // namespace app
