#pragma once

#include <QWidget>

namespace app {

// The back icon of the web pages' title bars: the down arrow turned a quarter turn clockwise
// so it points left, 24 x 24, in the skin's strong text colour. Taps go to the container.
class BackArrowIcon : public QWidget {
public:
    explicit BackArrowIcon(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace app
