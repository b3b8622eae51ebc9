#pragma once

#include "app/chart/controls/chartheadactionoptions.h"
#include "app/market/marketdatamo.h"
#include "corekit/lifetime.h"
#include "uikit/widgets/hoverwidgets.h"

#include <functional>

namespace app::chart {

// A 28 px hover-lit icon in the secondary text colour with a tooltip.
class ChartTopBarIconButton : public HoverWidget {
    Q_OBJECT
public:
    ChartTopBarIconButton(QString icon, QString tooltip, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] const QString& icon() const { return m_icon; }
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    std::function<void()> m_onTap;
};

// Icon and text on a 28 px hover-lit button; the base of the two switches below.
class ChartTopBarTextButton : public HoverWidget {
    Q_OBJECT
public:
    explicit ChartTopBarTextButton(QWidget* parent = nullptr);
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] const QString& icon() const { return m_icon; }
    [[nodiscard]] QSize sizeHint() const override;
    // The icon alone, its text in the tooltip: the form of a row too narrow for the texts.
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }
    // The width with its text, whichever form it shows.
    [[nodiscard]] int fullWidth() const;
    virtual void tap() = 0;

protected:
    void setLook(QString icon, QString text);
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QString m_text;
    bool m_compact = false;
};

// "加自选" / "删自选" for one symbol; follows favourites changed anywhere.
class ChartTopBarFavoriteButton : public ChartTopBarTextButton {
    Q_OBJECT
public:
    explicit ChartTopBarFavoriteButton(MarketCategoryMo symbol, QWidget* parent = nullptr);
    [[nodiscard]] const MarketCategoryMo& symbol() const { return m_symbol; }
    void tap() override { _toggleFavorite(); }
    void _toggleFavorite();

private:
    void rebuild();
    MarketCategoryMo m_symbol;
    corekit::Lifetime m_life;
};

// "全屏" / "退出全屏": the market page's one full-screen flag.
class ChartTopBarFullscreenButton : public ChartTopBarTextButton {
    Q_OBJECT
public:
    explicit ChartTopBarFullscreenButton(QWidget* parent = nullptr);
    void tap() override;

private:
    void rebuild();
    corekit::Lifetime m_life;
};

// Fills the chart head's empty favourite, full-screen and layout-menu factories with these
// controls, so the head and the multi-chart top bar show and switch the same state.
void useTopBarControls(ChartHeadActionOptions& options);

} // namespace app::chart
