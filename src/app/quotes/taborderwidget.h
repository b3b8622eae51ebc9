#pragma once

#include "app/core/quotefrequency.h"
#include "app/quotes/quotationtabmag.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace app {

class CommonPopupPanel;
class TabOrderGrid;

// The content of the "频道设置" popup: the category tabs in a grid the user reorders by drag
// and drop (the favourites tile stays first), and the quote refresh tier. A tier applies at
// once; the order is kept until the opener calls saveTabOrder after the popup closed.
class TabOrderWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 414;
    static constexpr int kMaxHeight = 600;
    static constexpr int kColumns = 3;
    static constexpr int kSpacing = 12;
    static constexpr double kAspect = 2.5;
    static constexpr int kOptionHeight = 45;
    static constexpr const char* kVipPagePath = "/vip_payment/index.html#/pc?p=desktop";

    // A copy of the tab manager's list (the app's manager unless one is given).
    explicit TabOrderWidget(QuotationTabMag* tabs = nullptr, QWidget* parent = nullptr);

    // Opens the editor in its popup; when the popup closes, however that happens, the order
    // is saved while the editor still lives, then closed(saved) fires and afterClose runs.
    static CommonPopupPanel* openPanel(QWidget* context, std::function<void(bool saved)> afterClose = {},
                                       QuotationTabMag* tabs = nullptr);

    // Saves a changed order of at least two tabs (without the favourites tab); true when it did.
    bool saveTabOrder();
    [[nodiscard]] bool isChanged() const { return m_changed; }

    // A tile takes a dragged tab index when both are real tabs other than the favourites tab.
    [[nodiscard]] static bool acceptsDrop(std::optional<int> dragged, int tileIndex);
    // Puts the dragged tab right before the tab it was dropped on.
    void _onReorder(int from, int to);
    void _onFrequencyTap(QuoteFrequencyTier tier);

    [[nodiscard]] const QList<TabLabelRef>& tabs() const { return m_tabs; }
    [[nodiscard]] QStringList tabNames() const;
    [[nodiscard]] QuoteFrequencyTier selectedTier() const { return m_selectedTier; }
    [[nodiscard]] TabOrderGrid* grid() const { return m_grid; }
    [[nodiscard]] QWidget* frequencyOption(QuoteFrequencyTier tier) const;

    QSize sizeHint() const override;

signals:
    void closed(bool saved);

private:
    void refreshOptions();

    QuotationTabMag* m_mag;
    QList<TabLabelRef> m_tabs;
    bool m_changed = false;
    QuoteFrequencyTier m_selectedTier = QuoteFrequencyTier::guest;
    QWidget* m_content = nullptr;
    TabOrderGrid* m_grid = nullptr;
    QLabel* m_noTabs = nullptr;
    QList<QWidget*> m_options;
};

// The tab tiles, 3 a row. A press on any tile but the first lifts it; releasing it over a
// tile that accepts it reorders, anywhere else changes nothing.
class TabOrderGrid : public QWidget {
    Q_OBJECT
public:
    explicit TabOrderGrid(TabOrderWidget* editor);

    [[nodiscard]] QRect tileRect(int index) const;
    [[nodiscard]] std::optional<int> tileAt(QPoint pos) const;
    [[nodiscard]] std::optional<int> dragged() const { return m_drag; }
    [[nodiscard]] std::optional<int> hovered() const { return m_hover; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    [[nodiscard]] QSizeF tileSize(int width) const;
    [[nodiscard]] int count() const;

    TabOrderWidget* m_editor;
    std::optional<int> m_drag;
    std::optional<int> m_hover;
    QPoint m_grab; // pointer minus the lifted tile's top-left
    QPoint m_pointer;
};

} // namespace app
