#pragma once

#include "app/chartdata/klinechartport.h"
#include "app/market/klinemo.h"
#include "app/market/klinesubscriptionmanager.h"
#include "app/market/socketfactory.h"
#include "candlegraph/util/tradetimeutil.h"
#include "testenv.h"
#include "waituntil.h"

#include <QDateTime>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>


namespace klinetest {

// Epoch seconds of a local time.
inline qint64 at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm")).toSecsSinceEpoch();
}

// What a chart view does when it goes, and what a new process starts with: the app's K-line
// manager holds nothing of the view's holder, and the market socket remembers no series, so
// the next test's login replays nothing of this one.
inline void releaseAppKLineState(const std::shared_ptr<app::KLineSubscriptionHolderKey>& holder)
{
    app::KLineSubscriptionManager& manager = app::KLineSubscriptionManager::instance();
    holder->markDisposed();
    manager.removeHolder(holder);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.flushPending(); }, 1000));
    app::SocketFactory::instance().manager().resetSubscriptionsForTests();
    // Starting the socket loads the session tables for the whole process.
    candlegraph::TradeTimeUtil::instance().resetForTests();
}

inline app::KLineMo bar(qint64 time, double open, double close, qint64 volume = 10, double high = 0, double low = 0)
{
    app::KLineMo b;
    b.time = b.updateTime = time;
    b.open = open;
    b.close = close;
    b.high = high ? high : std::max(open, close) + 1;
    b.low = low ? low : std::min(open, close) - 1;
    b.volume = volume;
    return b;
}

// The chart contract with every call written down.
class RecordingChart : public app::KLineChartPort {
public:
    bool setData(const candlegraph::CandleList& list, bool isResetScroll) override
    {
        calls << QStringLiteral("setData");
        candles = list;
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
        if (candles.empty())
            return false;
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
        return !fss.empty();
    }
    void setYesterdayPrice(double price) override { yesterday = price; }
    const candlegraph::CandleList& getData() const override { return candles; }
    void clearData() override
    {
        calls << QStringLiteral("clearData");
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
