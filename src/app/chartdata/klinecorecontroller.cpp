/*
 * Turns a symbol or period switch into an ordered run: save the drawn lines under the old key,
 * change the stored code or period, have the listeners recreated, empty the chart, restore the new
 * key's lines and request the series. A period switch passes through a timer before the restore, a
 * symbol switch goes on directly. Both end in fetchKLine, which may wait for the session times
 * before getKLine, and getKLine needs an attached bridge. Saving, restoring and clearing lines
 * share one JSON map.
 */
#include "app/chartdata/klinecorecontroller.h"

#include "app/market/chartperiodswitchlog.h"
#include "app/market/socketfactory.h"
#include "corekit/logutils.h"

namespace app {

using candlegraph::MainChartTypeEnum;

// A null config or has-more map is replaced by a new one. The clear in getKLine reaches the
// bridge's map only when both objects were given the same pointer.
KLineCoreController::KLineCoreController(KLineChartPort& chart, std::shared_ptr<candlegraph::KLineConfigMo> config,
                                         KLineDataBridge::Holder holder, const void* viewKey,
                                         KLineDataBridge::HasMoreMap hasMore, QString fullCode, int period,
                                         int precision, Hooks hooks, QObject* parent)
    : QObject(parent), m_chart(chart),
      m_config(config ? std::move(config) : std::make_shared<candlegraph::KLineConfigMo>()),
      m_holder(std::move(holder)), m_viewKey(viewKey),
      m_hasMore(hasMore ? std::move(hasMore) : std::make_shared<QHash<QString, bool>>()),
      m_fullCode(std::move(fullCode)), m_period(period), m_precision(precision), m_hooks(std::move(hooks))
{
    m_periodTimer.setSingleShot(true);
    m_periodTimer.setTimerType(Qt::PreciseTimer);
    // Even a delay of 0 fires from the event loop, after changedPeriod has returned. The second
    // clear drops what reached the chart during the wait, and m_period is already the new one, so
    // the new period's lines are restored.
    connect(&m_periodTimer, &QTimer::timeout, this, [this] {
        trace(QStringLiteral("TIMER_FIRE"), QStringLiteral("changedPeriod 定时器触发 fetchKLine"));
        m_chart.clearData();
        if (m_hooks.setBombExtraData)
            m_hooks.setBombExtraData();
        restoreDrawLines();
        fetchKLine();
    });
}

KLineCoreController::~KLineCoreController() { dispose(); }

bool KLineCoreController::bridgeAttached() const
{
    if (m_bridge)
        return true;
    // Only the request package and the formula engine throw: this is a soft failure.
    corekit::LogUtils::e(QStringLiteral("KLineCoreController: ") + QString::fromUtf8(kNotAttached));
    corekit::LogUtil::e(QString::fromUtf8(kNotAttached), QStringLiteral("KLineCoreController"));
    return false;
}

void KLineCoreController::trace(const QString& tag, const QString& text) const
{
    if (!ChartPeriodSwitchLog::isTagEnabled(tag))
        return;
    ChartPeriodSwitchLog::StepFields f;
    f.fullCode = m_fullCode;
    f.period = m_period;
    f.timeType = SocketFactory::periodToTimeType(m_period);
    if (m_hooks.holderId)
        f.holder = m_hooks.holderId();
    ChartPeriodSwitchLog::step(tag, text, f);
}

void KLineCoreController::fetchKLine()
{
    trace(QStringLiteral("FETCH_KLINE"), QStringLiteral("fetchKLine"));
    QPointer<KLineCoreController> self(this);
    // The hook may call this late, when the controller is gone, hence the guard. Code and period
    // are read at that moment, so a switch during the wait requests the new series.
    auto proceed = [self] {
        if (!self)
            return;
        SocketFactory& socket = SocketFactory::instance();
        socket.removeOnMarketOpenCallback(self->m_viewKey);
        socket.addOnMarketOpenCallback(self->m_viewKey, [self] {
            if (!self)
                return;
            // A reopened market refreshes the same series: with the flag down, isResetScroll
            // answers false for the list that follows.
            self->m_periodSwitching = false;
            self->getKLine();
            if (self->m_hooks.fetchDelta)
                self->m_hooks.fetchDelta();
        });
        self->getKLine();
    };
    if (m_hooks.setupOpenCloseTimes)
        m_hooks.setupOpenCloseTimes(proceed);
    else
        proceed();
}

void KLineCoreController::getKLine()
{
    if (!bridgeAttached())
        return;
    trace(QStringLiteral("GET_KLINE"), QStringLiteral("KLineCoreController.getKLine 开始"));
    m_hasMore->clear();
    m_config->fullCode = m_fullCode;
    m_config->period = m_period;
    m_config->precision = m_precision;
    if (m_hooks.timeFormat)
        m_config->timeFormat = m_hooks.timeFormat(m_period);
    // Period 220 becomes todayTimeLine only when the hook returns session times; without the hook
    // or the times it is timeLine. This is why fetchKLine sets up the times first.
    MainChartTypeEnum type = MainChartTypeEnum::candle;
    if (m_period == 220)
        type = m_hooks.todaySessionTimes && m_hooks.todaySessionTimes() ? MainChartTypeEnum::todayTimeLine
                                                                          : MainChartTypeEnum::timeLine;
    else if (m_period == 22)
        type = MainChartTypeEnum::timeLine;
    m_config->mainChartType = type;
    m_chart.setMainChartType(type);
    // The listener gets its code and period before the request. The one for the large period below
    // is only told them; no request for it starts here.
    if (OnKLineSimpleCallback* main = m_bridge->mainCallback()) {
        main->setFullCode(m_fullCode);
        main->setPeriod(m_period);
        main->getKLine(m_holder);
    }
    if (OnKLineLpSimpleCallback* lp = m_bridge->lpCallback()) {
        lp->setFullCode(m_fullCode);
        lp->setPeriod(m_period);
    }
    if (m_hooks.updateFss)
        m_hooks.updateFss();
}

void KLineCoreController::changedPeriod(int period)
{
    // Has to come before m_period changes, because the lines are stored under the current period's
    // key. Choosing the same period again still leaves draw mode and saves, but requests nothing.
    closeAndSaveDrawLines();
    if (period == m_period)
        return;
    const int old = m_period;
    m_period = period;
    trace(QStringLiteral("CHANGED_PERIOD"), QStringLiteral("进入 changedPeriod"));
    if (m_hooks.recreateCallbacks)
        m_hooks.recreateCallbacks();
    // Stays up until afterSetData or a market reopen, so isResetScroll answers true for the new
    // period's first list.
    m_periodSwitching = true;
    if (m_hooks.onPeriodSwitch)
        m_hooks.onPeriodSwitch();
    if (m_hooks.persistPeriod)
        m_hooks.persistPeriod(period);
    m_chart.clearData();
    m_chart.changeLoadMoreStatus(candlegraph::LoadStatusEnum::load);
    const bool custom = SocketFactory::isCustomTimeType(period);
    const int delay = custom ? kCustomPeriodDelayMs : 0;
    trace(QStringLiteral("CHANGED_PERIOD"), QStringLiteral("已 clearData+loading delay=") + QString::number(delay)
                                                + QStringLiteral("ms isCustomTimeType=")
                                                + (custom ? QStringLiteral("true") : QStringLiteral("false"))
                                                + QStringLiteral(" from=") + ChartPeriodSwitchLog::periodLabel(old)
                                                + QLatin1Char('(') + QString::number(old) + QLatin1Char(')'));
    // The last switch wins: custom periods chosen at 0 ms and 400 ms give one request, at about
    // 1400 ms.
    m_periodTimer.stop();
    m_periodTimer.start(delay);
}

void KLineCoreController::refreshSymbol(const MarketCategoryMo& symbol)
{
    // Saved while m_fullCode still names the old symbol; any later, the lines would land under the
    // new one.
    closeAndSaveDrawLines();
    if (m_hooks.onSymbolSwitch)
        m_hooks.onSymbolSwitch();
    const QString old = m_fullCode;
    m_fullCode = symbol.fullCode();
    m_precision = symbol.decimal;
    trace(QStringLiteral("SYMBOL_SWITCH"), QStringLiteral("refreshSymbol ") + old + QStringLiteral(" -> ") + m_fullCode);
    if (m_hooks.recreateCallbacks)
        m_hooks.recreateCallbacks();
    m_chart.clearData();
    m_chart.loading();
    restoreDrawLines();
    fetchKLine();
}

QString KLineCoreController::drawLinesKey(const QString& fullCode, int period)
{
    // Code ABC and period 5 give ABC-5. Stored maps are searched by this text, so a changed format
    // would not find lines saved before.
    return fullCode + QLatin1Char('-') + QString::number(period);
}

void KLineCoreController::closeAndSaveDrawLines()
{
    m_chart.leaveDrawMode();
    saveDrawLines();
    m_chart.rebuildKline();
}

void KLineCoreController::saveDrawLines()
{
    ordered_json list = ordered_json::array();
    // Null entries and lines with a status other than 2 or 3 are left out. If none remain, an
    // empty list still replaces the old entry, so removed lines do not come back on restore.
    for (const auto& line : m_chart.drawLines())
        if (line && (line->status == 2 || line->status == 3))
            list.push_back(line->toSpJson());
    if (!m_drawLinesMap.is_object())
        m_drawLinesMap = ordered_json::object();
    m_drawLinesMap[drawLinesKey().toStdString()] = std::move(list);
    if (m_hooks.saveDrawLinesMap)
        m_hooks.saveDrawLinesMap(m_drawLinesMap);
}

void KLineCoreController::restoreDrawLines()
{
    try {
        ordered_json map = m_hooks.loadDrawLinesMap ? m_hooks.loadDrawLinesMap() : ordered_json::object();
        if (!map.is_object())
            map = ordered_json::object();
        m_drawLinesMap = map;
        // Filled apart and handed over at the end, so an exception leaves the chart's lines as
        // they were. A key without an entry hands over an empty list.
        DrawLineList lines;
        const auto it = m_drawLinesMap.find(drawLinesKey().toStdString());
        if (it != m_drawLinesMap.end()) {
            if (!it->is_array())
                throw std::invalid_argument("drawn lines entry is no list");
            const bool show = !m_hooks.isShowDrawLine || m_hooks.isShowDrawLine();
            for (const ordered_json& j : *it) {
                QString why;
                auto read = candlegraph::DrawLineMo::fromSpJson(j, &why);
                if (!read) {
                    // One unreadable record costs that line only.
                    corekit::LogUtil::e(QStringLiteral("restoreDrawLines: ") + why,
                                        QStringLiteral("KLineCoreController"));
                    continue;
                }
                auto line = std::make_shared<candlegraph::DrawLineMo>(std::move(*read));
                line->isHidden = !show;
                lines.push_back(std::move(line));
            }
        }
        m_chart.drawLines() = std::move(lines);
    } catch (const std::exception& e) {
        corekit::LogUtil::e(QStringLiteral("restoreDrawLines: ") + QString::fromUtf8(e.what()),
                            QStringLiteral("KLineCoreController"));
    }
}

void KLineCoreController::clearDrawLines()
{
    m_chart.clearDrawLinesAndAi();
    if (!m_drawLinesMap.is_object())
        m_drawLinesMap = ordered_json::object();
    // Only this key is emptied; the entries of other symbols and periods stay in the map that is
    // saved.
    m_drawLinesMap[drawLinesKey().toStdString()] = ordered_json::array();
    if (m_hooks.saveDrawLinesMap)
        m_hooks.saveDrawLinesMap(m_drawLinesMap);
}

// Also called by the destructor. It ends a waiting period switch and takes the reopen callback off
// the socket.
void KLineCoreController::dispose()
{
    m_periodTimer.stop();
    SocketFactory::instance().removeOnMarketOpenCallback(m_viewKey);
}

} // namespace app
