#pragma once

#include "app/quotes/quotationtabmag.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPropertyAnimation;
class QScrollArea;
class QVariantAnimation;

namespace app {

// One tab of the strip: its name, semibold in the primary colour when selected.
class QuotationTabItem : public QWidget {
    Q_OBJECT
public:
    QuotationTabItem(QString name, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString m_name;
    bool m_selected;
    std::function<void()> m_onTap;
};

// The category strip, 48 high: a progress circle while the tabs load, then the tabs in a
// sideways-scrolling row. Loaded tabs reach onDataLoaded after the next frame, and only
// while the bar lives.
class QuotationTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kScrollMs = 300;
    static constexpr int kTabGap = 24;
    static constexpr int kMiniTabGap = 14;

    struct Options {
        int selectedIndex = 0;
        std::function<void(int index)> onTap;
        std::function<void(const QList<TabLabelRef>& tabs, int count)> onDataLoaded;
        QuotationTabMag* tabs = nullptr; // default: the app's
        // Runs fn after ms (0: after the next frame); a timer of the bar unless given.
        std::function<void(int ms, std::function<void()> fn)> schedule;
    };
    explicit QuotationTabBar(Options options, QWidget* parent = nullptr);
    ~QuotationTabBar() override;

    // The bar rebuilt with another selected tab: it re-styles and centres that tab.
    void setSelectedIndex(int index);
    [[nodiscard]] int selectedIndex() const { return m_o.selectedIndex; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const QList<TabLabelRef>& tabs() const { return m_tabs; }
    [[nodiscard]] QuotationTabItem* tabItem(int index) const;
    [[nodiscard]] QScrollArea* strip() const { return m_strip; }
    [[nodiscard]] int scrollOffset() const;
    [[nodiscard]] int maxScrollOffset() const;
    // Centres the selected tab over 300 ms (ease in and out).
    void _scrollToSelectedIndex();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void _loadTabs();
    void applyTabs(const QList<TabLabelRef>& tabs);
    void later(int ms, std::function<void()> fn);
    QuotationTabMag& mag() const;

    Options m_o;
    QList<TabLabelRef> m_tabs;
    bool m_loading = true;
    QScrollArea* m_strip = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    QHash<int, QPointer<QuotationTabItem>> m_itemKeys;
    QVariantAnimation* m_spin = nullptr;
    QPropertyAnimation* m_scroll = nullptr;
    int m_loadRetries = 0;
};

} // namespace app
