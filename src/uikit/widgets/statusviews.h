#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

// The two-panel row with a draggable divider keeping the left panel 440..600 wide.
class ResizablePanelRow : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(int leftWidth)>;
    static constexpr int kDividerWidth = 6;

    ResizablePanelRow(Builder left, Builder right, int minLeft = 440, int maxLeft = 600, int initialLeft = 440,
                      bool fullscreen = false, QWidget* parent = nullptr);

    [[nodiscard]] int leftWidth() const { return m_left; }
    [[nodiscard]] static int clampLeft(int width, int minLeft, int maxLeft) { return std::clamp(width, minLeft, maxLeft); }
    // A horizontal drag of the divider by dx.
    void dragBy(int dx);
    // Full screen gives the right panel the whole row; the left one is kept, hidden.
    void setFullscreen(bool on);
    void setBuilders(Builder left, Builder right);
    [[nodiscard]] QWidget* leftPanel() const { return m_leftPanel; }
    [[nodiscard]] QWidget* rightPanel() const { return m_rightPanel; }
    [[nodiscard]] QWidget* divider() const { return m_divider; }

signals:
    // The end of a divider drag (the quotes page renews its subscription on it).
    void resizeEnded(int leftWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class RowDivider;
    void rebuild();
    void layoutPanels();
    Builder m_leftBuilder, m_rightBuilder;
    int m_min, m_max, m_left;
    bool m_fullscreen;
    QWidget* m_leftPanel = nullptr;
    QWidget* m_rightPanel = nullptr;
    QWidget* m_divider;
};

// Reports how long a page was active as a usage event (opn "1", opt "停留时长").
class PageStayTracker : public QObject {
    Q_OBJECT
public:
    // Where stays go: (page name, whole seconds). The usage statistics install it.
    using Sink = std::function<void(const QString& pageName, qint64 seconds)>;
    static void setSink(Sink sink);

    PageStayTracker(QString pageName, bool active, QObject* parent = nullptr);
    ~PageStayTracker() override;
    void setActive(bool active);

private:
    void stopAndReport();
    QString m_page;
    bool m_active;
    std::optional<QDateTime> m_start;
};

// A chip with a turning loading image and a text.
class CommonLoadingWidget : public QWidget {
    Q_OBJECT
public:
    explicit CommonLoadingWidget(QString text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QVariantAnimation* m_turn;
};

// The full-area view for a failed connection, with a retry button.
QWidget* noNetworkUI(std::function<void()> retry, std::optional<QString> title = std::nullopt,
                     std::optional<QString> detail = std::nullopt, QWidget* parent = nullptr);

// List footer and empty state.
class LoadBottom {
public:
    static QWidget* renderBottom(bool loading, QWidget* parent = nullptr);
    static QWidget* noDataWidget(QWidget* parent = nullptr);
};

// The logo with the wordmark and the plus badge.
QWidget* appLogoWithPlusBadge(int size, bool horizontal, bool showBadge, bool isPlusMember, int spacing = 8,
                              QWidget* parent = nullptr);

} // namespace app
