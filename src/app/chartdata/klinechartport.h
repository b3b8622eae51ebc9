#pragma once

#include "candlegraph/enum/chartenums.h"
#include "candlegraph/model/candle/candlemo.h"
#include "candlegraph/model/drawlinemo.h"

#include <memory>
#include <vector>

namespace candlegraph {
class KLineChartController;
}

namespace app {

using DrawLineList = std::vector<std::shared_ptr<candlegraph::DrawLineMo>>;

// What the market feed's K-line road asks of a chart. CandleChartPort drives the chart
// component's controller; tests record the calls.
class KLineChartPort {
public:
    virtual ~KLineChartPort() = default;

    // By value: a caller that builds the list for the chart hands it over without a copy.
    virtual bool setData(candlegraph::CandleList list, bool isResetScroll) = 0;
    virtual bool addData(const candlegraph::CandleList& page) = 0;
    virtual bool addOrUpdate(const candlegraph::CandlePtr& candle) = 0;
    virtual bool setDataLp(const candlegraph::CandleList& list) = 0;
    virtual bool setDataFss(const candlegraph::CandleList& list) = 0;
    virtual bool addDataFss(const candlegraph::CandleList& page) = 0;
    virtual bool addOrUpdateFss(const candlegraph::CandlePtr& candle) = 0;
    virtual void setYesterdayPrice(double price) = 0;
    [[nodiscard]] virtual const candlegraph::CandleList& getData() const = 0;
    virtual void clearData() = 0;
    virtual void loading() = 0;
    virtual void changeLoadMoreStatus(candlegraph::LoadStatusEnum status) = 0;
    virtual void setMainChartType(candlegraph::MainChartTypeEnum type) = 0;
    virtual void clearDrawLinesAndAi() = 0;
    virtual void rebuildKline() = 0;
    // The chart's drawn lines, kept by the chart.
    [[nodiscard]] virtual DrawLineList& drawLines() = 0;
    // Leaves the drawing mode (the drawing and drawing-board flags).
    virtual void leaveDrawMode() = 0;
};

// The chart component's controller behind the port.
class CandleChartPort : public KLineChartPort {
public:
    explicit CandleChartPort(candlegraph::KLineChartController& chart) : m_chart(chart) {}

    bool setData(candlegraph::CandleList list, bool isResetScroll) override;
    bool addData(const candlegraph::CandleList& page) override;
    bool addOrUpdate(const candlegraph::CandlePtr& candle) override;
    bool setDataLp(const candlegraph::CandleList& list) override;
    bool setDataFss(const candlegraph::CandleList& list) override;
    bool addDataFss(const candlegraph::CandleList& page) override;
    bool addOrUpdateFss(const candlegraph::CandlePtr& candle) override;
    void setYesterdayPrice(double price) override;
    [[nodiscard]] const candlegraph::CandleList& getData() const override;
    void clearData() override;
    void loading() override;
    void changeLoadMoreStatus(candlegraph::LoadStatusEnum status) override;
    void setMainChartType(candlegraph::MainChartTypeEnum type) override;
    void clearDrawLinesAndAi() override;
    void rebuildKline() override;
    [[nodiscard]] DrawLineList& drawLines() override;
    void leaveDrawMode() override;

private:
    candlegraph::KLineChartController& m_chart;
};

} // namespace app
