/*
 * Shows the chart area for the controller's current layout and swaps its content when the layout
 * changes. The changed signal runs build(): the single layout gets a detail body that follows the
 * controller itself, the others a top bar over a grid whose builder is cellFor. Before the grid
 * asks for its slots, the columns and the focus index are copied from the controller, and cellFor
 * reads those copies. Taps and picked symbols go into the controller, and the change they cause
 * comes back through the same signal. Both kinds of content share one settings host, which must
 * outlive them.
 */
#include "app/chart/layout/charthost.h"

#include "app/chart/topbar/charttopbar.h"
#include "app/chart/topbar/multicharttopbar.h"
#include "app/market/chartperiodswitchlog.h"
#include "uikit/skinmgr.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace app::chart {

// ---------------------------------------------------------------- host

ChartHostLayoutWidget::ChartHostLayoutWidget(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    // Created before build(), which hands it to the content.
    m_visual = new MultiChartVisualSettingsHost(this);
    SkinMgr::follow(this, [this] { update(); });
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (m_options.controller)
        connect(m_options.controller, &ChartLayoutController::changed, this, [this] { build(); });
    build();
}

// Left to Qt, the children would be deleted in the order they were added, the settings host before
// the content.
ChartHostLayoutWidget::~ChartHostLayoutWidget()
{
    // The cells unregister from the settings host, which goes with this widget.
    delete m_content.data();
}

void ChartHostLayoutWidget::paintEvent(QPaintEvent*)
{
    // The margins around the grid show the page's background.
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::palette().background);
}

QList<ChartGridLayoutType> ChartHostLayoutWidget::_layoutGridOptions() const
{
    // A list that is set but empty is returned as it is; only an unset option stands for all
    // types.
    if (m_options.layoutGridOptions)
        return *m_options.layoutGridOptions;
    return QList<ChartGridLayoutType>(std::begin(ChartGridLayoutTypeX::all), std::end(ChartGridLayoutTypeX::all));
}

ChartColumnFocus* ChartHostLayoutWidget::focusAt(int slot) const
{
    return slot >= 0 && slot < int(m_cells.size()) ? m_cells[size_t(slot)].focus.data() : nullptr;
}

ChartPanelWidget* ChartHostLayoutWidget::panelAt(int slot) const
{
    return slot >= 0 && slot < int(m_cells.size()) ? m_cells[size_t(slot)].panel.data() : nullptr;
}

void ChartHostLayoutWidget::retireContent()
{
    // A cell's own button (the detail entry) may be what switched the layout: the old
    // content goes once that call has returned.
    if (QWidget* old = m_content.data()) {
        old->hide();
        layout()->removeWidget(old);
        old->deleteLater();
    }
    // The pointers are cleared at once although the old widgets live until the event loop runs, so
    // the next build does not reuse them. The cells need no delete of their own, as they go with
    // the content they sit in.
    m_content = nullptr;
    m_single = nullptr;
    m_topBar = nullptr;
    m_grid = nullptr;
    m_cells.clear();
}

void ChartHostLayoutWidget::build()
{
    // With the controller gone, the last content stays as it is.
    if (!m_options.controller)
        return;
    if (m_options.controller->layoutType() == ChartGridLayoutType::single)
        _buildSingleLayout();
    else
        _buildMultiLayout();
}

void ChartHostLayoutWidget::_buildSingleLayout()
{
    if (m_single)
        return; // the body follows the controller itself
    retireContent();
    ChartHostSingleDetailBody::Options o;
    o.controller = m_options.controller;
    o.onLayoutGridSelected = m_options.onLayoutGridSelected;
    o.visualSettingsHost = m_visual;
    o.showLayoutMenuInSingle = m_options.showLayoutMenuInSingle;
    o.layoutGridOptions = _layoutGridOptions();
    o.headFactory = m_options.headFactory;
    o.usage = m_options.usage;
    m_single = new ChartHostSingleDetailBody(std::move(o), this);
    m_content = m_single;
    layout()->addWidget(m_single);
    m_single->show();
}

void ChartHostLayoutWidget::_buildMultiLayout()
{
    // Switching between two grid layouts keeps the bar and the grid and only renews the cells. The
    // full set-up runs on the first build or when coming from the single layout.
    if (!m_grid) {
        retireContent();
        auto* content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        ChartTopBarArgs args;
        args.controller = m_options.controller;
        args.onLayoutGridSelected = m_options.onLayoutGridSelected;
        args.visualSettingsHost = m_visual;
        args.layoutTypes = _layoutGridOptions();
        QWidget* bar = m_options.topBarFactory
                           ? m_options.topBarFactory(args, content)
                           : new MultiChartLayoutTopBar(args.controller, args.onLayoutGridSelected,
                                                        args.visualSettingsHost, args.layoutTypes, content);
        m_topBar = bar;
        column->addWidget(bar);
        auto* inset = new QWidget(content);
        auto* insetBox = new QVBoxLayout(inset);
        insetBox->setContentsMargins(kGridInset, 0, kGridInset, kGridInset);
        column->addWidget(inset, 1);
        m_content = content;
        layout()->addWidget(content);
        _buildPanelGrid();
        insetBox->addWidget(m_grid);
        connect(m_grid, &ChartGridLayout::areaResized, this, [this](QSize s) { _logGridGeometryIfNeeded(s); });
        content->show();
        return;
    }
    _buildPanelGrid();
}

ChartPanelWidget::Args ChartHostLayoutWidget::cellArgs(int slot, const ChartColumnConfig& column, bool focused) const
{
    ChartPanelWidget::Args a;
    a.symbol = column.symbol;
    a.sessionId = column.sessionId;
    a.columnIndex = slot;
    a.isFocused = focused;
    // When the focus moves from slot 0 to slot 2, the rebuild gives panel 0 arguments without this
    // callback and panel 2 arguments with it.
    if (focused)
        a.onEnterDetail = m_options.onFocusColumnEnterDetail;
    // The callbacks hold guarded pointers because they may be called after the host or the
    // controller has gone. The const_cast is needed since a tap calls a non-const method.
    QPointer<ChartHostLayoutWidget> self(const_cast<ChartHostLayoutWidget*>(this));
    a.onSymbolTap = [self, slot] {
        if (self)
            self->_onColumnSymbolTap(slot);
    };
    QPointer<ChartLayoutController> controller = m_options.controller;
    a.onFocus = [controller, slot] {
        if (controller)
            controller->setFocusColumnIndex(slot);
    };
    a.isSingle = false;
    a.hideHeader = false;
    a.hideToolBar = false;
    a.visualSettingsHost = m_visual;
    return a;
}

QWidget* ChartHostLayoutWidget::cellFor(int slot)
{
    // With fewer columns than slots the slot stays empty; the grid skips a null cell.
    if (slot >= m_buildColumns.size())
        return nullptr;
    const ChartColumnConfig& column = m_buildColumns.at(slot);
    const bool focused = slot == m_buildFocus;
    // Grown before the reference below is taken, since a resize may move the elements.
    if (size_t(slot) >= m_cells.size())
        m_cells.resize(size_t(slot) + 1);
    Cell& cell = m_cells[size_t(slot)];
    // changeColumnSymbol leaves the session id alone, so a new symbol takes this branch and the
    // panel survives. Another id at the slot gets a new cell.
    if (cell.focus && cell.panel && cell.sessionId == column.sessionId) {
        // The same cell at the same place: the panel follows the new arguments.
        cell.panel->setArguments(cellArgs(slot, column, focused));
        cell.focus->setFocused(focused);
        return cell.focus;
    }
    // The panel goes too, being a child of the focus frame. On first use the pointer is null and
    // delete does nothing.
    delete cell.focus.data();
    QPointer<ChartLayoutController> controller = m_options.controller;
    auto* panel = new ChartPanelWidget(cellArgs(slot, column, focused));
    // One press may reach the controller from here and from the panel's onFocus; the second call
    // finds the index already focused and does nothing.
    auto* focus = new ChartColumnFocus(focused, [controller, slot] {
        if (controller)
            controller->setFocusColumnIndex(slot);
    }, panel, m_grid);
    cell = Cell{column.sessionId, focus, panel};
    return focus;
}

void ChartHostLayoutWidget::_buildPanelGrid()
{
    // The controller must be alive here, which build() has checked.
    m_buildColumns = m_options.controller->columns();
    m_buildFocus = m_options.controller->focusColumnIndex();
    const ChartGridLayoutType type = m_options.controller->layoutType();
    if (!m_grid) {
        // The grid's constructor already calls cellFor, so m_grid is still null then and the first
        // cells get their parent from the grid's own rebuild().
        m_grid = new ChartGridLayout(type, [this](int slot) { return cellFor(slot); });
    } else {
        m_grid->rebuild(type);
    }
    // Cells beyond the shown count go; the controller keeps their columns in its pool.
    const size_t shown = size_t(std::min<qsizetype>(ChartGridLayoutTypeX::count(type), m_buildColumns.size()));
    // Runs after the rebuild, when the grid no longer refers to these cells. Going from four cells
    // to two, cells 2 and 3 are deleted while 0 and 1 can keep their panels.
    for (size_t i = shown; i < m_cells.size(); ++i)
        delete m_cells[i].focus.data();
    if (m_cells.size() > shown)
        m_cells.resize(shown);
}

void ChartHostLayoutWidget::_onColumnSymbolTap(int slot)
{
    if (!m_options.controller || slot < 0 || slot >= m_options.controller->columns().size())
        return;
    QPointer<ChartHostLayoutWidget> self(this);
    // The pick may come after the layout has shrunk; changeColumnSymbol then ignores a slot beyond
    // its columns.
    auto onPicked = [self, slot](const MarketCategoryMo& record) {
        if (self)
            self->_applyColumnSymbol(slot, record);
    };
    if (m_options.favoritePicker)
        m_options.favoritePicker(this, std::move(onPicked));
    else
        MultiChartFavoriteSidePanel::show(this, std::move(onPicked));
}

void ChartHostLayoutWidget::_applyColumnSymbol(int slot, const MarketCategoryMo& record)
{
    if (!m_options.controller)
        return;
    const QString full = record.code.isEmpty() ? QString() : record.fullCode();
    // The full code is preferred and the plain code is the fallback; a record without a code
    // changes nothing.
    const QString symbol = full.isEmpty() ? record.code : full;
    if (symbol.isEmpty())
        return;
    m_options.controller->changeColumnSymbol(slot, symbol);
    const QList<ChartColumnConfig> columns = m_options.controller->columns();
    ChartPeriodSwitchLog::StepFields f;
    f.fullCode = symbol;
    f.holder = slot >= 0 && slot < columns.size() ? columns.at(slot).sessionId : QString();
    ChartPeriodSwitchLog::step(QStringLiteral("PANEL_SYMBOL_PICK"),
                               QStringLiteral("changeColumnSymbol column=") + QString::number(slot)
                                   + QStringLiteral(" focus unchanged"),
                               f);
}

void ChartHostLayoutWidget::_logGridGeometryIfNeeded(QSize area)
{
    const QString tag = QStringLiteral("CHART_HOST_GRID_GEOMETRY");
    if (!ChartPeriodSwitchLog::isTagEnabled(tag))
        return;
    // Sizes are whole pixels, so a difference below 1 means the same size: after 800 x 600,
    // another 800 x 600 is skipped and 801 x 600 is logged.
    if (m_lastLoggedGrid && std::abs(m_lastLoggedGrid->width() - area.width()) < 1
        && std::abs(m_lastLoggedGrid->height() - area.height()) < 1)
        return;
    m_lastLoggedGrid = area;
    ++m_gridTraces;
    ChartPeriodSwitchLog::PrefFields f;
    f.layoutType = m_options.controller ? ChartGridLayoutTypeX::label(m_options.controller->layoutType()) : QString();
    f.panelW = area.width();
    f.panelH = area.height();
    f.screenH = window() ? window()->height() : 0;
    ChartPeriodSwitchLog::pref(QStringLiteral("panel grid area"), tag, f);
}

} // namespace app::chart
