#pragma once

#include "uikit/overlayentry.h"

#include <QPointer>
#include <functional>

class QVariantAnimation;

namespace app {

// A window-high panel that slides in from the right edge (260 ms, out 220 ms) with a
// title bar and a body; the barrier beside it does not close it.
class RightSlidePopupPanel : public OverlayEntry {
    Q_OBJECT
public:
    static RightSlidePopupPanel* push(QWidget* context, QWidget* body, QWidget* title, int width,
                                      QWidget* rightWidget = nullptr, bool showLine = true, QString name = {});
    // "Quvio" style title text: size 18, weight 600, one line.
    static QWidget* title(const QString& text);

    [[nodiscard]] int panelWidth() const { return m_width; }
    [[nodiscard]] QRect panelRect() const;
    [[nodiscard]] bool showLine() const { return m_showLine; }
    // Sliding out after close(); gone once the slide ends.
    [[nodiscard]] bool isClosing() const { return m_closing; }
    void close();
    void relayout() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    RightSlidePopupPanel(QWidget* host, QWidget* body, QWidget* title, int width, QWidget* rightWidget, bool showLine);
    void setProgress(qreal p);
    QWidget* m_panel;
    int m_width;
    bool m_showLine;
    qreal m_progress = 0; // 0 off screen, 1 in place
    QVariantAnimation* m_anim;
    bool m_closing = false;
};

// One small floating panel at a given place that grows to its height and closes on a
// tap anywhere outside it. At most one exists at a time.
struct SidePanelOptions {
    int animationDurationMs = 300;
    int fBeginH = 60;
    std::function<void()> onClose;
    std::function<void()> onOpen;
};

class SidePanel {
public:
    using Options = SidePanelOptions;
    static void show(QWidget* child, QWidget* context, int left, int top, int height, int width, Options options = {});
    static void close();
    [[nodiscard]] static bool isShown();
    [[nodiscard]] static QRect panelRect(); // overlay coordinates
};

} // namespace app
