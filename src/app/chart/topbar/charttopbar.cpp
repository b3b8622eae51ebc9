/*
 * Opens the favourites, search and warning panels that slide in over the window. Each show() first
 * closes whichever of them is open, then gets its content from ChartBoard, wraps it and pushes it.
 * Content that can close its own panel is built before that panel exists, so it receives a closer
 * tied to a shared slot that is filled once the push returns. With no window to show on, show()
 * returns null.
 */
#include "app/chart/topbar/charttopbar.h"

#include "app/chart/chartboard.h"
#include "app/core/windowutil.h"
#include "uikit/overlayentry.h"
#include "uikit/widgets/sidepanels.h"

#include <QVBoxLayout>

namespace app::chart {

namespace {
// The board's view inside the panel, with side margins.
QWidget* padded(QWidget* content, int side)
{
    // The box becomes the content's parent, so deleting the box, as pushPanel does after a failed
    // push, deletes the content with it.
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(side, 0, side, 0);
    col->setSpacing(0);
    content->setParent(box);
    col->addWidget(content);
    return box;
}

// Closes the panel a pick came from; the panel may have gone already.
std::function<void()> closerOf(const std::shared_ptr<QPointer<RightSlidePopupPanel>>& slot)
{
    // Captures the slot rather than the panel: it is still empty at this point, and its QPointer
    // turns null when the panel is destroyed.
    return [slot] {
        if (*slot)
            (*slot)->close();
    };
}

RightSlidePopupPanel* pushPanel(QWidget* context, QWidget* body, const QString& title, int width, const char* name)
{
    QWidget* titleLabel = RightSlidePopupPanel::title(title);
    RightSlidePopupPanel* panel = RightSlidePopupPanel::push(context, body, titleLabel, width, nullptr, false, QString::fromLatin1(name));
    if (!panel) {
        // No window to show on: the views built for it go too.
        delete body;
        delete titleLabel;
    }
    return panel;
}

} // namespace

// --- side panels

bool MultiChartSidePanelRoutes::isSidePanel(const QString& routeName)
{
    return routeName == QLatin1String(kFavorite) || routeName == QLatin1String(kSearch) || routeName == QLatin1String(kWarn);
}

QList<RightSlidePopupPanel*> MultiChartSidePanelRoutes::openPanels(QWidget* context)
{
    QList<RightSlidePopupPanel*> out;
    QWidget* host = context ? OverlayEntry::hostFor(context) : nullptr;
    if (!host)
        return out;
    // Panels already closing are skipped, so closeIfOpen does not close them twice, and slide-in
    // panels with other object names are left alone.
    for (RightSlidePopupPanel* p : host->findChildren<RightSlidePopupPanel*>(Qt::FindDirectChildrenOnly))
        if (p->isInserted() && !p->isClosing() && isSidePanel(p->objectName()))
            out << p;
    return out;
}

void MultiChartSidePanelRoutes::closeIfOpen(QWidget* context)
{
    // Works on a list collected beforehand, so closing a panel cannot disturb the walk over the
    // host's children.
    for (RightSlidePopupPanel* p : openPanels(context))
        p->close();
}

RightSlidePopupPanel* MultiChartFavoriteSidePanel::show(QWidget* context, std::function<void(const MarketCategoryMo&)> onItemSelected)
{
    MultiChartSidePanelRoutes::closeIfOpen(context);
    auto slot = std::make_shared<QPointer<RightSlidePopupPanel>>();
    ChartBoard::FavoriteListOptions o;
    o.onItemSelected = std::move(onItemSelected);
    o.onPanelClose = closerOf(slot);
    QWidget* list = ChartBoard::current().favoriteList(o, nullptr);
    *slot = pushPanel(context, padded(list, 6), QStringLiteral("自选"), MultiChartSidePanelRoutes::kWidth,
                      MultiChartSidePanelRoutes::kFavorite);
    return *slot;
}

int MultiChartSearchSidePanel::width()
{
    // Read at each opening, so a switch to or from the mini window counts from the next show().
    return WindowUtil::instance().isMiniWindow() ? MultiChartSidePanelRoutes::kWidth : MultiChartSidePanelRoutes::kWideSearchWidth;
}

RightSlidePopupPanel* MultiChartSearchSidePanel::show(QWidget* context)
{
    MultiChartSidePanelRoutes::closeIfOpen(context);
    auto slot = std::make_shared<QPointer<RightSlidePopupPanel>>();
    ChartBoard::SearchOptions o;
    o.fillHeight = true;
    o.closePanel = closerOf(slot);
    QWidget* search = ChartBoard::current().symbolSearch(o, nullptr);
    *slot = pushPanel(context, padded(search, 0), QStringLiteral("搜索"), width(), MultiChartSidePanelRoutes::kSearch);
    return *slot;
}

RightSlidePopupPanel* MultiChartWarnSidePanel::show(QWidget* context, const MarketCategoryMo& symbol)
{
    // No slot is needed here, as the editor is not given a closer.
    MultiChartSidePanelRoutes::closeIfOpen(context);
    QWidget* editor = ChartBoard::current().warnAlertPanel(symbol, true, nullptr);
    return pushPanel(context, padded(editor, 0), QStringLiteral("预警"), MultiChartSidePanelRoutes::kWidth,
                     MultiChartSidePanelRoutes::kWarn);
}

} // namespace app::chart
