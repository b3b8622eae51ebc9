#pragma once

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

} // namespace klinetest
