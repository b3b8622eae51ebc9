/*
 * Gives chart detail tests a head widget that keeps the latest arguments it was handed and counts
 * the requests to go to the first tab. The detail creates it through factory(), then passes new
 * arguments to updateArgs, which repaints; tests read the results back through args() and
 * firstTabSwitches(). Painting uses the stored arguments and the current skin, so no drawn state
 * has to be kept in step.
 */
#pragma once

#include "app/chart/layout/chartdetail.h"
#include "uikit/skinmgr.h"

#include <QPainter>
#include <QWidget>

namespace testsupport {

// A light stand-in for the single chart's head that records what the detail hands it: the
// symbol's name over a one-tab strip.
class ChartDetailHeadStandIn : public QWidget, public app::chart::ChartDetailHead {
public:
    static constexpr int kHeaderHeight = 44;
    static constexpr int kTabStripHeight = 40;
    // 44 + 40 = 84 pixels, fixed in the constructor; the tab underline is placed from this bottom
    // edge.
    static constexpr int kHeight = kHeaderHeight + kTabStripHeight;

    ChartDetailHeadStandIn(app::chart::ChartDetailHeadArgs args, QWidget* parent = nullptr)
        : QWidget(parent), m_args(std::move(args))
    {
        setFixedHeight(kHeight);
        // Colours are read from the skin at each paint, so a repaint is enough when the skin
        // changes.
        app::SkinMgr::follow(this, [this] { update(); });
    }

    // The factory the detail's options take.
    static app::chart::ChartDetailHeadFactory factory()
    {
        return [](const app::chart::ChartDetailHeadArgs& args, QWidget* parent) {
            return new ChartDetailHeadStandIn(args, parent);
        };
    }

    QWidget* view() override { return this; }
    void updateArgs(const app::chart::ChartDetailHeadArgs& args) override
    {
        m_args = args;
        update();
    }
    // With a single tab there is nothing to switch, so the call is just counted.
    void switchToFirstTab() override { ++m_firstTabSwitches; }

    [[nodiscard]] const app::chart::ChartDetailHeadArgs& args() const { return m_args; }
    [[nodiscard]] int firstTabSwitches() const { return m_firstTabSwitches; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        using app::SkinMgr;
        QPainter p(this);
        QFont f = font();
        f.setPixelSize(18);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(SkinMgr::onSurface());
        // A symbol without a cn name is shown by its code.
        const QString name = m_args.symbol.cn.isEmpty() ? m_args.symbol.code : m_args.symbol.cn;
        p.drawText(QRect(0, 0, width(), kHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
        f.setPixelSize(14);
        f.setWeight(QFont::Medium);
        p.setFont(f);
        p.setPen(SkinMgr::palette().primary);
        const QRect tab(0, kHeaderHeight, 40, kTabStripHeight);
        p.drawText(tab, Qt::AlignCenter, QStringLiteral("图表"));
        // The tab spans x 0 to 39, so its centre is 19 and the 16-pixel line starts at 11. It
        // fills rows 81 and 82, leaving one row free below.
        p.fillRect(QRect(tab.center().x() - 8, kHeight - 3, 16, 2), SkinMgr::palette().primary);
    }

private:
    app::chart::ChartDetailHeadArgs m_args;
    int m_firstTabSwitches = 0;
};

} // namespace testsupport
