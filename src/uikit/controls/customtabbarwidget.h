#pragma once

#include <QColor>
#include <QTabBar>

class QPainter;

namespace app {

// The short fixed-width underline under the selected tab: always `width` long, centred
// on the label, whatever the label's width.
struct FixedWidthTabIndicator {
    double width = 20;
    QColor color = QColor::fromRgba(0xFFF5AB22);
    QColor borderColor = QColor::fromRgba(0xFFF5AB22);
    double borderWidth = 2;

    void paint(QPainter& p, const QRectF& labelRect) const;
};

namespace tabbarwidget {

// The toolkit's tab bar in the app's dress: 44 high, bigger accent label when selected
// and the fixed-width underline. The tab bar itself is the selection controller.
class CustomTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit CustomTabBar(const QStringList& tabs, QWidget* parent = nullptr);

    FixedWidthTabIndicator indicator;
    double selectedFontSize = 16;
    double unselectedFontSize = 14;
    // The underline of tab `index` in this bar's coordinates.
    [[nodiscard]] QRectF labelRect(int index) const;

protected:
    void paintEvent(QPaintEvent*) override;
    QSize tabSizeHint(int index) const override;

private:
    [[nodiscard]] QFont tabFont(bool selected) const;
};

} // namespace tabbarwidget
} // namespace app
