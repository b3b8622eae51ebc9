/*
 * Carries the port's calls over to a chart controller held by reference, which therefore has to
 * outlive the port. Some calls are passed on as they are and return the controller's answer, while
 * others write into its data holder or config and, where the series must be worked out again, ask
 * for the rebuild themselves.
 */
#include "app/chartdata/klinechartport.h"

#include "candlegraph/core/klinechartcontroller.h"

#include <utility>

namespace app {

using namespace candlegraph;

bool CandleChartPort::setData(CandleList list, bool isResetScroll)
{
    return m_chart.setData(std::move(list), isResetScroll);
}
bool CandleChartPort::addData(const CandleList& page) { return m_chart.addData(page); }
bool CandleChartPort::addOrUpdate(const CandlePtr& candle) { return m_chart.addOrUpdate(candle); }

bool CandleChartPort::setDataLp(const CandleList& list)
{
    // The list goes straight into the holder, so the rebuild has to be asked for here; the result
    // is true even for an empty list.
    m_chart.dataHolder().lpCandles = list;
    m_chart.rebuildKline();
    return true;
}

bool CandleChartPort::setDataFss(const CandleList& list) { return m_chart.setDataFss(list); }
bool CandleChartPort::addDataFss(const CandleList& page) { return m_chart.addDataFss(page); }
bool CandleChartPort::addOrUpdateFss(const CandlePtr& candle) { return m_chart.addOrUpdateFss(candle); }
void CandleChartPort::setYesterdayPrice(double price) { m_chart.dataHolder().yesterdayPrice = price; }
const CandleList& CandleChartPort::getData() const { return m_chart.getData(); }
void CandleChartPort::clearData() { m_chart.clearData(); }
void CandleChartPort::loading() { m_chart.loading(); }
void CandleChartPort::changeLoadMoreStatus(LoadStatusEnum status) { m_chart.changeLoadMoreStatus(status); }

void CandleChartPort::setMainChartType(MainChartTypeEnum type)
{
    m_chart.kLineConfig()->mainChartType = type;
    m_chart.rebuild();
}

void CandleChartPort::clearDrawLinesAndAi()
{
    m_chart.dataHolder().drawLines.clear();
    m_chart.dataHolder().aiDraws->clear();
    m_chart.rebuildKline();
}

void CandleChartPort::rebuildKline() { m_chart.rebuildKline(); }
DrawLineList& CandleChartPort::drawLines() { return m_chart.dataHolder().drawLines; }

void CandleChartPort::leaveDrawMode()
{
    // Only the flags change here; closeAndSaveDrawLines in KLineCoreController asks for the
    // rebuild afterwards.
    m_chart.dataHolder().isDrawMode = false;
    m_chart.dataHolder().isShowDrawBoard = false;
}

} // namespace app
