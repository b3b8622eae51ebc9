#pragma once

// What the screen benchmarks share: turning the event loop until a condition holds, the
// "has painted" test of a chart cell, a plain widget that counts its frames (the partner
// programs are built of it) and the offscreen main.
#include "app/chart/cell/chartpanelwidget.h"
#include "app/chart/view/klineview.h"
#include "candlegraph/widget/klinechartwidget.h"
#include "offscreenmain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>

#include <functional>

namespace screenbench {

// Turns the event loop until done() holds; false when ms ran out first.
inline bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The cell's chart has its session and has painted a frame.
inline bool painted(app::chart::ChartPanelWidget* p)
{
    return p && p->sessionReady() && !p->showsLoadingCover() && p->klineView() && p->klineView()->chartWidget()
           && p->klineView()->chartWidget()->body()->paintCount() > 0;
}

// A plain widget that paints a frame and counts it.
class Plain : public QWidget {
public:
    int frames = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        ++frames;
    }
};

inline int runOffscreen(int argc, char** argv) { return benchmain::runOffscreen<QApplication>(argc, argv); }

} // namespace screenbench
