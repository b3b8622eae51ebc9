/*
 * Stands in for the chart by storing the series it is handed and logging by name the calls that
 * touch them, so a test can wait on count() and then read the bars. The main, Lp and Fss series
 * sit in separate lists. The main list has to be newest first, because pages are appended at the
 * back while live bars are compared with the front.
 */
#pragma once

#include "app/chartdata/klinechartport.h"

#include <QStringList>

namespace klinetest {

// The chart contract with every call written down.
class RecordingChart : public app::KLineChartPort {
public:
    bool setData(candlegraph::CandleList list, bool isResetScroll) override
    {
        calls << QStringLiteral("setData");
        candles = std::move(list);
        lastResetScroll = isResetScroll;
        return true;
    }
    bool addData(const candlegraph::CandleList& page) override
    {
        calls << QStringLiteral("addData");
        candles.insert(candles.end(), page.begin(), page.end());
        return true;
    }
    bool addOrUpdate(const candlegraph::CandlePtr& c) override
    {
        calls << QStringLiteral("addOrUpdate");
        // The call is logged even when it is refused: with no main series there is no head bar to
        // compare with.
        if (candles.empty())
            return false;
        // With a head at 900, a bar at 900 replaces it and one at 1800 goes in front; one at 0
        // changes nothing, yet the result is still true.
        if (candles.front()->time == c->time)
            candles.front() = c;
        else if (c->time > candles.front()->time)
            candles.insert(candles.begin(), c);
        return true;
    }
    bool setDataLp(const candlegraph::CandleList& list) override
    {
        calls << QStringLiteral("setDataLp");
        lp = list;
        return true;
    }
    bool setDataFss(const candlegraph::CandleList& list) override
    {
        calls << QStringLiteral("setDataFss");
        fss = list;
        return true;
    }
    bool addDataFss(const candlegraph::CandleList& page) override
    {
        calls << QStringLiteral("addDataFss");
        fss.insert(fss.end(), page.begin(), page.end());
        return true;
    }
    bool addOrUpdateFss(const candlegraph::CandlePtr&) override
    {
        calls << QStringLiteral("addOrUpdateFss");
        // The bar is not stored, so fss stays as it was and the log alone shows the call.
        return !fss.empty();
    }
    void setYesterdayPrice(double price) override { yesterday = price; }
    const candlegraph::CandleList& getData() const override { return candles; }
    void clearData() override
    {
        calls << QStringLiteral("clearData");
        // Empties the main series only; lp, fss and the call log keep their contents.
        candles.clear();
    }
    void loading() override { calls << QStringLiteral("loading"); }
    void changeLoadMoreStatus(candlegraph::LoadStatusEnum) override { calls << QStringLiteral("changeLoadMoreStatus"); }
    void setMainChartType(candlegraph::MainChartTypeEnum type) override { mainType = type; }
    void clearDrawLinesAndAi() override
    {
        calls << QStringLiteral("clearDrawLinesAndAi");
        lines.clear();
    }
    void rebuildKline() override {}
    app::DrawLineList& drawLines() override { return lines; }
    void leaveDrawMode() override { ++drawModeLeft; }

    // Matches whole names, so counting setData does not include setDataLp or setDataFss.
    [[nodiscard]] int count(const QString& call) const { return int(calls.count(call)); }

    QStringList calls;
    candlegraph::CandleList candles, lp, fss;
    app::DrawLineList lines;
    bool lastResetScroll = false;
    double yesterday = 0;
    candlegraph::MainChartTypeEnum mainType = candlegraph::MainChartTypeEnum::timeLine;
    int drawModeLeft = 0;
};

} // namespace klinetest
