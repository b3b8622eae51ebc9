// The chart view's commands: indicators, drawings, display settings, pointer and focus.
#include "app/chart/indicatordialogs.h"
#include "app/chart/view/klineview.h"
#include "app/market/chartperiodswitchlog.h"
#include "app/chartdata/chartpreferencestore.h"
#include "app/chartdata/chartsession.h"
#include "app/market/marketcolorutil.h"
#include "candlegraph/holder/configholder.h"
#include "candlegraph/holder/dataholder.h"
#include "candlegraph/holder/styleholder.h"
#include "candlegraph/widget/klinechartwidget.h"
#include "corekit/logutils.h"

#include <QTimer>

#include <algorithm>

#include <stdexcept>

namespace app::chart {

using namespace candlegraph;

namespace {

// The chart's current record of a parameter key.
std::shared_ptr<BaseConfigMo> currentRecord(const ConfigHolder& h, const QString& key)
{
    // The pointer shares the chart's own record rather than copying it, so a caller that lets
    // someone edit it has to copy it first, as openIndicatorSetting does. A key that is not in
    // this table gives null.
    if (key == QLatin1String("maConfig")) return h.maConfig;
    if (key == QLatin1String("bollConfig")) return h.bollConfig;
    if (key == QLatin1String("smcConfig")) return h.smcConfig;
    if (key == QLatin1String("astConfig")) return h.astConfig;
    if (key == QLatin1String("fbrConfig")) return h.fbrConfig;
    if (key == QLatin1String("vpConfig")) return h.vpConfig;
    if (key == QLatin1String("pinBarConfig")) return h.pinBarConfig;
    if (key == QLatin1String("pglConfig")) return h.pglConfig;
    if (key == QLatin1String("epiConfig")) return h.epiConfig;
    if (key == QLatin1String("macdConfig")) return h.macdConfig;
    if (key == QLatin1String("kdjConfig")) return h.kdjConfig;
    if (key == QLatin1String("rsiConfig")) return h.rsiConfig;
    if (key == QLatin1String("atrConfig")) return h.atrConfig;
    if (key == QLatin1String("aiVpcConfig")) return h.aiVpcConfig;
    if (key == QLatin1String("aiTrendConfig")) return h.aiTrendConfig;
    if (key == QLatin1String("aiFibonacciConfig")) return h.aiFibonacciConfig;
    return nullptr;
}

// The match is on the exact tool label. Any other text gives nullopt, and onAddDrawLine then shows
// the drawings without starting a tool.
std::optional<DrawLineEnum> toolByName(const QString& name)
{
    if (name == QStringLiteral("趋势线")) return DrawLineEnum::trendLine;
    if (name == QStringLiteral("垂直线")) return DrawLineEnum::verticalLine;
    if (name == QStringLiteral("水平线")) return DrawLineEnum::horizontalLine;
    if (name == QStringLiteral("斐波那契回调线")) return DrawLineEnum::fibonacciLine;
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------- indicators

void KLineView::saveIndicatorParam(const QString& key, const BaseConfigMo& record)
{
    if (!mounted())
        return;
    // The confirm callback of the indicator dialog ends up here, so a failure while saving is
    // logged instead of travelling back into the dialog. Only exceptions derived from
    // std::exception are held.
    try {
        m_indicatorManager->saveIndicatorParam(key, record);
    } catch (const std::exception& e) {
        corekit::LogUtil::e(QStringLiteral("saveIndicatorParam: ") + QString::fromUtf8(e.what()),
                            QStringLiteral("KLineView"));
    }
}

void KLineView::onPrimaryIndicatorChanged(const PriIndMo& entry)
{
    if (mounted())
        m_indicatorManager->onPrimaryIndicatorChanged(entry);
}

void KLineView::onSecondaryIndicatorChanged(const PriIndMo& entry)
{
    if (mounted())
        m_indicatorManager->onSecondaryIndicatorChanged(entry);
}

void KLineView::setSecondaryIndicator(bool showBomb)
{
    if (!mounted())
        return;
    // Switches the bomb pane on the running chart only; this method writes neither the config
    // record nor the store.
    if (showBomb)
        m_chart->addSecondaryIndicator(&SecondaryIndicatorEnum::bomb);
    else
        m_chart->removeSecondaryIndicator(&SecondaryIndicatorEnum::bomb);
}

void KLineView::applyIndicatorConfigToController()
{
    // Tests the manager itself instead of mounted(), so a call that comes before the manager has
    // been created does nothing.
    if (m_indicatorManager)
        m_indicatorManager->applyToController();
}

void KLineView::tapSetting(const PriIndMo& entry) { openIndicatorSetting(entry.name); }

void KLineView::openIndicatorSetting(const QString& name)
{
    // A name without a row in the factory's table opens nothing. The row found here also supplies
    // the parameter key that ties the chart's record, the dialog and the later save together.
    const std::optional<IndicatorDialogRow> row = IndicatorDialogFactory::find(name);
    if (!row || !mounted())
        return;
    IndicatorDialogRequest request;
    request.row = *row;
    request.context = this;
    // The dialog edits a copy; the chart keeps its record until the user confirms.
    const std::shared_ptr<BaseConfigMo> current = currentRecord(m_chart->configHolder(), row->key);
    // The trip through JSON is what makes the copy. When the chart has no record for this key,
    // recordFor is given an empty object instead.
    request.record = IndicatorConfigManager::recordFor(row->key, current ? current->toJson() : ordered_json::object());
    // The callback may run after the view is gone. The QPointer is null by then and the confirm
    // does nothing; the key is captured by value because row ends with this call.
    QPointer<KLineView> self(this);
    const QString key = row->key;
    request.confirm = [self, key](const BaseConfigMo& edited) {
        if (self)
            self->saveIndicatorParam(key, edited);
    };
    IndicatorDialogFactory::instance().open(request);
}

// ---------------------------------------------------------------- drawings

void KLineView::persistSessionChartConfig()
{
    // With a session, the session saves its own record; without one, m_ownConfig becomes the
    // global record. Commands therefore change the record through configRecord() first and call
    // this last, or the change is not in what gets saved.
    if (ChartSession* s = session())
        s->persistChartConfig();
    else
        ChartPreferenceStore::instance().saveChartConfig(m_ownConfig, PreferenceScope::global);
}

void KLineView::onShowDrawLine(bool show)
{
    if (!mounted())
        return;
    // One flag drives both the hand-drawn lines and the AI drawings, so the two layers are shown
    // and hidden together.
    configRecord().isShowDrawLine = show;
    m_chart->showDrawLine(show);
    m_chart->showAiDraw(show);
    persistSessionChartConfig();
}

void KLineView::onClearDrawLine()
{
    if (!mounted())
        return;
    // The AI drawing names are held twice, in the saved record and in the chart's config. Both
    // lists are emptied before the indicator config is applied again and the record saved; the
    // hand-drawn lines go through the core controller.
    configRecord().aiDraws.clear();
    m_config->aiDraws->clear();
    m_core->clearDrawLines();
    applyIndicatorConfigToController();
    persistSessionChartConfig();
}

void KLineView::onAddDrawLine(const QString& name)
{
    if (!mounted())
        return;
    // Picking a tool turns the drawings back on, so a new line is not added to a hidden layer. The
    // flag is saved even when the name matches no tool.
    configRecord().isShowDrawLine = true;
    m_chart->showDrawLine(true);
    m_chart->showAiDraw(true);
    if (const std::optional<DrawLineEnum> kind = toolByName(name))
        m_chart->addDrawLine(*kind);
    persistSessionChartConfig();
}

void KLineView::onAiDrawSelected(const QStringList& names)
{
    if (!mounted())
        return;
    ChartConfigMo& c = configRecord();
    // Has to be worked out before aiDraws is replaced, since the lambda reads the old list by
    // reference. With A and B stored, selecting only B is not new and leaves visibility alone,
    // while B and C is new because of C and shows the drawings. An empty selection is never new.
    const bool isNew = std::any_of(names.begin(), names.end(), [&c](const QString& n) { return !c.aiDraws.contains(n); });
    c.aiDraws = names;
    if (isNew) {
        c.isShowDrawLine = true;
        m_chart->showDrawLine(true);
        m_chart->showAiDraw(true);
    }
    applyIndicatorConfigToController();
    persistSessionChartConfig();
}

// ---------------------------------------------------------------- display

void KLineView::onToggleCrossInfoPanel(bool show)
{
    if (!mounted())
        return;
    ChartPreferenceStore& store = ChartPreferenceStore::instance();
    // The whole global record is loaded, one field changed and the whole record written back,
    // which keeps the other global settings. If none can be loaded, a default record is the
    // starting point.
    ChartConfigMo global = store.loadChartConfig(PreferenceScope::global).value_or(ChartConfigMo{});
    const bool prevGlobal = global.showCrossInfoPanel;
    global.showCrossInfoPanel = show;
    store.saveChartConfig(global, PreferenceScope::global);
    ChartConfigMo& c = configRecord();
    // Both previous values are read before they are overwritten, because the log entry at the end
    // reports them next to the new one.
    const bool prevSession = c.showCrossInfoPanel;
    c.showCrossInfoPanel = show;
    repaintBody();
    rebuildView();
    const ChartSession* s = session();
    ChartPeriodSwitchLog::CrossFields f;
    f.prevGlobal = prevGlobal;
    f.prevSession = prevSession;
    ChartPeriodSwitchLog::crossPanel(QStringLiteral("toggle"), s ? std::optional<QString>(s->sessionId()) : std::nullopt,
                                     show, f);
}

void KLineView::applyGlobalCrossInfoPanel(bool show)
{
    // Changes this pane's record and picture only; the global record is written by
    // onToggleCrossInfoPanel. The log entry here carries no previous values.
    configRecord().showCrossInfoPanel = show;
    repaintBody();
    rebuildView();
    const ChartSession* s = session();
    ChartPeriodSwitchLog::crossPanel(QStringLiteral("kline_apply"),
                                     s ? std::optional<QString>(s->sessionId()) : std::nullopt, show);
}

void KLineView::applyRiseFallColorType(int type)
{
    configRecord().riseFallColorType = type;
    // Types 0 and 2 paint rises red; type 1, like any other value, sets the flag to false. The
    // flag lives in both the data holder and the config, and the two must stay equal.
    const bool redRise = type == 0 || type == 2;
    m_chart->dataHolder().isRedRise = redRise;
    m_config->isRedRise = redRise;
    // Runs after both flags are set, so the resources are set up under the new scheme. Without a
    // mounted view or a living chart widget only this step is skipped.
    if (m_chartWidget && mounted())
        m_chartWidget->setupBulletResource();
    repaintBody();
    rebuildView();
}

void KLineView::onChangeRiseFallColorType(int type)
{
    if (!mounted())
        return;
    // The shared colour utility changes before this pane repaints, so painting code that asks it
    // already gets the new scheme.
    MarketColorUtil::marketColorUtil().updateColorType(type);
    applyRiseFallColorType(type);
    // Only the scheme is global: the cell's indicators and drawings must not become the
    // record new cells are seeded from.
    ChartPreferenceStore& store = ChartPreferenceStore::instance();
    ChartConfigMo global = store.loadChartConfig(PreferenceScope::global).value_or(ChartConfigMo{});
    global.riseFallColorType = type;
    store.saveChartConfig(global, PreferenceScope::global);
}

// Leaves the shared colour utility and the store alone, since onChangeRiseFallColorType updates
// those, and makes no mounted() check before applying.
void KLineView::applyGlobalRiseFallColorType(int type) { applyRiseFallColorType(type); }

// ---------------------------------------------------------------- pointer

void KLineView::applyHoverCrosshair(QPointF position)
{
    if (!mounted())
        return;
    DataHolder& h = m_chart->dataHolder();
    if (h.isViewTimeshare || h.isDrawMode)
        return;
    // The height must exceed 4 because the bottom 4 pixels are excluded below; a smaller chart
    // would have no valid row at all.
    if (h.chartWidth > 0 && h.chartHeight > 4) {
        const double x = position.x(), y = position.y();
        // On an 800 by 400 chart this accepts x from 4 up to but not including 800, and y from 0
        // up to but not including 396. A pointer at (3, 100) is outside and clears the crosshair
        // instead.
        if (x >= 4 && x < h.chartWidth && y >= 0 && y < h.chartHeight - 4) {
            m_chart->removeLongPressStatus();
            h.hoverOffset = position;
            repaintBody();
        } else {
            clearHoverCrosshair();
        }
        return;
    }
    // Without a size the position cannot be judged, so the attempt is put off until control is
    // back in the event loop. The mounted and size checks are repeated there because both may have
    // changed; the size check also keeps the retry from scheduling another one.
    QPointer<KLineView> self(this);
    QTimer::singleShot(0, this, [self, position] {
        if (!self || !self->mounted())
            return;
        const DataHolder& d = self->m_chart->dataHolder();
        // Once only: a chart that still has no size lets the next pointer event try.
        if (d.chartWidth > 0 && d.chartHeight > 4)
            self->applyHoverCrosshair(position);
    });
}

void KLineView::clearHoverCrosshair()
{
    DataHolder& h = m_chart->dataHolder();
    // Pointer moves outside the valid area call this repeatedly, so it returns without a repaint
    // when there is nothing to clear.
    if (!h.isHoverIng() && !h.isLongPressIng())
        return;
    // The pair (-1, -1) stands for no hover; applyHoverCrosshair cannot store it, as it accepts
    // only x from 4 and y from 0.
    h.hoverOffset = QPointF(-1, -1);
    m_chart->removeLongPressStatus();
    repaintBody();
}

void KLineView::longPressByOrder(std::optional<QPointF> position)
{
    if (!mounted())
        return;
    DataHolder& h = m_chart->dataHolder();
    // No position ends the long press. Otherwise only y comes from the caller, shifted down by the
    // main chart's header, and x is fixed: y 120 with a header of 30 is stored as (9999, 150). The
    // chart is rebuilt in both cases.
    if (!position)
        m_chart->removeLongPressStatus();
    else
        h.longPressOffset = QPointF(9999, position->y() + m_chart->styleHolder().mainChartHeaderHeight);
    m_chart->rebuild();
}

void KLineView::notifyPanelFocusChange(int columnIndex, bool focused)
{
    const ChartSession* s = session();
    const QString code = m_chart->fullCode();
    // Only a log entry is made here. The chart's own code is preferred, then the session's symbol;
    // with neither, the symbol stays empty.
    std::optional<QString> symbol;
    if (!code.isEmpty())
        symbol = code;
    else if (s)
        symbol = s->symbol();
    ChartPeriodSwitchLog::panelFocus(columnIndex, focused, s ? s->sessionId() : QStringLiteral("unknown"),
                                     QStringLiteral("klineView"), symbol);
}

} // namespace app::chart
