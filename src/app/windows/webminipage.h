#pragma once

#include "app/windows/miniwindowbounds.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QStackedLayout;
class QVariantAnimation;

namespace webpane {
class WebViewPanel;
}

namespace app {

class MyCachedNetworkImage;

// A bar button: a tinted icon, a hover ground and an optional tooltip.
class WebMiniIconButton : public QWidget {
    Q_OBJECT
public:
    WebMiniIconButton(const QString& name, const QString& icon, const QString& tooltip, QWidget* parent = nullptr);
    void setIcon(const QString& icon);
    [[nodiscard]] QString icon() const { return m_icon; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_icon;
    bool m_hover = false;
};

// The row of page tabs: equal widths in 160..220, 6 apart, scrolled by the wheel and kept
// on the active tab.
class WebMiniCardTabs : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinTab = 160;
    static constexpr double kMaxTab = 220;
    static constexpr double kGap = 6;
    static constexpr double kWheelFactor = 0.3;
    static constexpr int kScrollMs = 220;
    static constexpr const char* kEmptyText = "等待打开链接...";

    explicit WebMiniCardTabs(QWidget* parent = nullptr);

    [[nodiscard]] double tabWidth() const;
    [[nodiscard]] double scrollOffset() const { return m_offset; }
    [[nodiscard]] double maxScroll() const;
    [[nodiscard]] int tabCount() const;
    // In widget coordinates, after the scroll.
    [[nodiscard]] QRectF tabRect(int index) const;
    [[nodiscard]] QRectF closeRect(int index) const;
    [[nodiscard]] int hoveredIndex() const { return m_hover; }
    // The icon of a tab: its page's, or the service's own when the page has none. It shows
    // once loaded; until then, and when it fails, the tab draws the built-in icon.
    [[nodiscard]] MyCachedNetworkImage* iconOf(const QString& tabId) const;
    // The row settles on the active tab now, without the animation.
    void finishScroll();

signals:
    void selectRequested(const QString& id);
    void closeRequested(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void onTabsChanged();
    void scrollToActive();
    void setOffset(double offset);
    void syncIcons();
    void placeIcons();
    [[nodiscard]] QRectF iconRect(int index) const;
    [[nodiscard]] int indexAt(QPointF pos) const;

    double m_offset = 0;
    int m_hover = -1;
    int m_lastCount = 0;
    QString m_lastActive;
    QVariantAnimation* m_anim = nullptr;
    QHash<QString, QPointer<MyCachedNetworkImage>> m_icons;
};

// Back, forward, reload, the tabs, then pin, browser-open, minimise, maximise or restore and
// close. The bar drags the window.
class WebMiniBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 38;
    static constexpr int kZoomRequeryMs = 40;

    explicit WebMiniBar(QWidget* parent = nullptr);

    [[nodiscard]] WebMiniCardTabs* tabs() const { return m_tabs; }
    [[nodiscard]] bool pinned() const { return m_pinned; }
    [[nodiscard]] bool zoomed() const { return m_zoomed; }
    [[nodiscard]] WebMiniIconButton* button(const QString& name) const;

    void togglePin();
    void toggleMaximize();
    // The active tab's address to the system browser: web addresses only.
    void openInBrowser();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void syncWindowTitle();
    void applyIcons();

    WebMiniCardTabs* m_tabs = nullptr;
    bool m_pinned = false;
    bool m_zoomed = false;
    // Without a window manager the bar moves the window by the pointer itself.
    std::optional<QPoint> m_dragOffset;
};

// One browser per tab, kept by tab id; only the active one shows.
class WebMiniBody : public QWidget {
    Q_OBJECT
public:
    explicit WebMiniBody(QWidget* parent = nullptr);

    [[nodiscard]] webpane::WebViewPanel* panel(const QString& tabId) const;
    [[nodiscard]] int panelCount() const;
    [[nodiscard]] bool showsEmptyText() const;

private:
    void rebuild();

    QStackedLayout* m_stack = nullptr;
    QLabel* m_empty = nullptr;
    QHash<QString, QPointer<webpane::WebViewPanel>> m_panels;
};

// The web mini window's content: the bar over the body on the skin's ground.
class WebMiniPage : public QWidget {
    Q_OBJECT
public:
    explicit WebMiniPage(MiniWindowKind kind = MiniWindowKind::webMini, QWidget* parent = nullptr);

    [[nodiscard]] WebMiniBar* bar() const { return m_bar; }
    [[nodiscard]] WebMiniBody* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WebMiniBar* m_bar = nullptr;
    WebMiniBody* m_body = nullptr;
};

} // namespace app
