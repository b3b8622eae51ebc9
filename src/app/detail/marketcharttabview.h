#pragma once

#include "app/detail/detailtabs.h"
#include "app/market/marketdatamo.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVariantAnimation;

namespace app::detail {

// Where the strip's configured tabs come from: the tab builder and the PRO load, together.
// Tests install their own so no strip reaches a host off the loopback.
class MarketTabSource {
public:
    struct Result {
        QList<MarketTabMo> tabs;
        std::optional<ProViewConfig> pro;
    };
    using Done = std::function<void(Result result)>;
    using Fail = std::function<void(const QString& error)>;

    virtual ~MarketTabSource() = default;
    // Reports once, on context's thread, unless context goes first.
    virtual void load(const MarketCategoryMo& symbol, QObject* context, Done done, Fail fail) = 0;

    static MarketTabSource& instance();
    // Returns the source it replaces; null puts the default back.
    static std::shared_ptr<MarketTabSource> install(std::shared_ptr<MarketTabSource> source);
};

// The default: the builder over the process-wide configuration and the symbol's header
// configuration. A failed PRO load only drops the PRO entry.
class BuilderTabSource : public MarketTabSource {
public:
    void load(const MarketCategoryMo& symbol, QObject* context, Done done, Fail fail) override;
};

// The market detail's side-tab strip: the fixed tabs, then what the source turns on, in a
// fixed order. The owner receives each selection and shows the content.
class MarketChartTabView : public QWidget {
    Q_OBJECT
public:
    using OnTab = std::function<void(int index, const TabItem& tab)>;
    static constexpr int kHeight = 44;
    static constexpr int kSpacing = 16;
    static constexpr QRgb kAccent = 0xFFF5AB22;

    MarketChartTabView(int initialIndex, OnTab onTab, MarketCategoryMo symbol, QWidget* parent = nullptr);
    ~MarketChartTabView() override;

    // The owner's rebuild: another full code starts a new load, the same one does nothing.
    void setSymbol(const MarketCategoryMo& symbol);
    // Selects index 0 without calling back or scrolling; nothing when it is selected already.
    void switchToFirstTab();
    // The user's tap: a new index is selected, scrolled into view and reported.
    void selectTab(int index);

    // The composed entries: fixed, PRO, configured, with the posts entry after "头条".
    [[nodiscard]] QList<TabItem> tabs() const;
    [[nodiscard]] int currentIndex() const { return m_selectedIndex; }
    [[nodiscard]] int buildCount() const { return m_builds; }
    [[nodiscard]] int loadCount() const { return m_loads; }
    // In widget coordinates, after the scroll offset.
    [[nodiscard]] QRect tabRect(int index) const;
    [[nodiscard]] int scrollOffset() const { return m_offset; }
    [[nodiscard]] int maxScrollOffset() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] const MarketCategoryMo& symbol() const { return m_symbol; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadDynamicTabs();
    void applyDynamicTabs(const MarketTabSource::Result& result);
    void scrollToSelectedIndex();
    void setOffset(int offset);
    void rebuild();
    [[nodiscard]] int entryWidth(const TabItem& tab, bool selected) const;

    OnTab m_onTab;
    MarketCategoryMo m_symbol;
    int m_selectedIndex = 0;
    int m_previousIndex = -1;
    std::optional<TabItem> m_proTabItem;
    std::optional<TabItem> m_postTabItem;
    QList<TabItem> m_dynamicTabs;
    bool m_shownOnce = false;
    quint64 m_generation = 0;
    int m_builds = 0;
    int m_loads = 0;
    int m_offset = 0;
    double m_barProgress = 1.0;
    QPointer<QVariantAnimation> m_barAnim;
    QPointer<QVariantAnimation> m_scrollAnim;
};

using MarketChartTabViewState = MarketChartTabView;

} // namespace app::detail
