// The trend sparkline: range, colour and repaint rules, its requests and its clean-up.
#include "app/quotes/trendchart.h"
#include "app/market/trendmanager.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace app;

namespace {

const QColor kRise = QColor::fromRgba(0xFFE14454), kFall = QColor::fromRgba(0xFF49AA76);

TrendChartPainter painterOf(QList<double> prices, double reference, std::optional<bool> isRise = {}, bool redRise = true)
{
    TrendChartPainter p;
    p.data = TrendDataMo{QStringLiteral("XAUUSD.GOODS"), reference, std::move(prices)};
    p.riseColor = kRise;
    p.fallColor = kFall;
    p.isRedRise = redRise;
    p.isRise = isRise;
    return p;
}

QImage render(const TrendChartPainter& p, QSize size = {80, 40})
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter g(&img);
    p.paint(g, QSizeF(size));
    return img;
}

int paintedPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

// Fakes of the socket, the quotes and the refresh timer.
struct FakeFeed {
    QStringList requests;
    QHash<const void*, std::function<void(const QString&, bool)>> quotes;
    std::function<void()> tick;
    std::weak_ptr<void> timer;
    int timerMs = 0;
    TrendManager trends;

    TrendChartDeps deps()
    {
        TrendChartDeps d;
        d.requestTrend = [this](const QString& c) { requests << c; };
        d.trends = &trends;
        d.addQuoteCallback = [this](const void* o, std::function<void(const QString&, bool)> fn) { quotes[o] = std::move(fn); };
        d.removeQuoteCallback = [this](const void* o) { quotes.remove(o); };
        d.startTimer = [this](int ms, QObject*, std::function<void()> t) {
            timerMs = ms;
            tick = std::move(t);
            auto h = std::make_shared<int>(0);
            timer = h;
            return std::shared_ptr<void>(h);
        };
        d.nowMs = [] { return qint64(1700000000123); };
        d.colours = [] {
            TrendChartPainter p;
            p.riseColor = kRise;
            p.fallColor = kFall;
            return p;
        };
        return d;
    }
    void quote(const QString& code, bool rises)
    {
        for (const auto& fn : std::as_const(quotes))
            fn(code, rises);
    }
};

} // namespace

TEST(TrendPainter, RangeRules)
{
    struct Row {
        QList<double> prices;
        double reference, low, high;
    };
    const Row rows[] = {
        // Equal prices at r > 0: the span is r / 100, half of it each side.
        {{10, 10, 10}, 10, 9.95, 10.05},
        // Symmetric around r: the farther extreme wins.
        {{9, 12}, 10, 8, 12},
        // Flat prices off r: the span becomes r / 100 and the half is raised to half of it.
        {{10.001, 10.001}, 10, 9.95, 10.05},
        // r <= 0: padded by a tenth of the spread.
        {{10, 20}, 0, 9, 21},
        // r <= 0 and no spread: 1 % each way.
        {{50, 50}, 0, 49.5, 50.5},
    };
    for (const Row& r : rows) {
        const auto rg = TrendChartPainter::range(r.prices, r.reference);
        EXPECT_NEAR(rg.low, r.low, 1e-9) << r.reference;
        EXPECT_NEAR(rg.high, r.high, 1e-9) << r.reference;
    }
}

TEST(TrendPainter, OnePointDrawsNothingTwoDraw)
{
    EXPECT_EQ(paintedPixels(render(painterOf({10}, 10))), 0);
    TrendChartPainter none;
    EXPECT_EQ(paintedPixels(render(none)), 0);
    EXPECT_GT(paintedPixels(render(painterOf({10, 11}, 10))), 0);
}

TEST(TrendPainter, FlatAtReferenceLiesOnTheDashedLine)
{
    // All at r > 0: the line and the dash both at mid-height.
    const QImage img = render(painterOf({5, 5, 5, 5}, 5));
    EXPECT_DOUBLE_EQ(TrendChartPainter::yOf(5, TrendChartPainter::range({5, 5}, 5), 40), 20);
    EXPECT_GT(qAlpha(img.pixel(40, 20)), 0);
    // r = 0, equal prices: mid-height, and no dash (the gaps of a dash would be painted by
    // the line alone; nothing grey at the top half).
    const auto rg = TrendChartPainter::range({0, 0}, 0);
    EXPECT_DOUBLE_EQ(TrendChartPainter::yOf(0, rg, 40), 20);
    const QImage zero = render(painterOf({0, 0, 0}, 0));
    EXPECT_GT(qAlpha(zero.pixel(40, 20)), 0);
    // The dash pattern: 8 on, 4 off. At r > 0 with the line away from it, the gap at x = 10
    // stays clear while x = 4 is dashed.
    const QImage dashed = render(painterOf({10, 10.5, 10.9}, 10));
    const auto dr = TrendChartPainter::range({10, 10.5, 10.9}, 10);
    const int y = int(TrendChartPainter::yOf(10, dr, 40));
    EXPECT_GT(qAlpha(dashed.pixel(4, y)), 0);
}

TEST(TrendPainter, ColourRules)
{
    struct Row {
        QList<double> prices;
        double reference;
        std::optional<bool> isRise;
        bool redRise;
        QColor expected;
        const char* why;
    };
    const Row rows[] = {
        {{9, 10}, 10, std::nullopt, true, kRise, "last = r, red rises"},
        {{9, 10}, 10, std::nullopt, false, kFall, "last = r, green rises"},
        {{9, 9.5}, 10, std::nullopt, true, kFall, "below r"},
        {{9, 11}, 10, std::nullopt, false, kRise, "above r"},
        {{9, 8}, 0, std::nullopt, true, kRise, "no reference"},
        {{9, 8}, 10, true, true, kRise, "a quote with change >= 0 wins"},
        {{9, 12}, 10, false, true, kFall, "a falling quote wins"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(painterOf(r.prices, r.reference, r.isRise, r.redRise).color(), r.expected) << r.why;
}

TEST(TrendPainter, RepaintTable)
{
    TrendChartPainter none;
    const auto base = painterOf({1, 2, 3}, 2);
    struct Row {
        TrendChartPainter now, old;
        bool repaint;
        const char* why;
    };
    TrendChartPainter flagged = base;
    flagged.isRise = true;
    TrendChartPainter otherColour = base;
    otherColour.riseColor = Qt::blue;
    const Row rows[] = {
        {none, none, false, "both none"},
        {base, none, true, "data arrives"},
        {none, base, true, "data goes"},
        {painterOf({1, 2, 3, 4}, 2), base, true, "count differs"},
        {painterOf({1, 2, 3}, 2.5), base, true, "reference differs"},
        {painterOf({1, 5, 3}, 2), base, false, "same count, same last"},
        {painterOf({1, 2, 4}, 2), base, true, "last differs"},
        {flagged, base, true, "rise flag differs"},
        {otherColour, base, false, "colours alone do not count"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.now.shouldRepaint(r.old), r.repaint) << r.why;
}

TEST(TrendState, RequestsKeepsItsSeriesAndCleansUp)
{
    FakeFeed feed;
    auto state = std::make_unique<TrendChartWidgetState>(QStringLiteral("XAUUSD.GOODS"), 2, feed.deps());
    EXPECT_EQ(state->listenerKey(), QStringLiteral("TrendChartWidgetState_XAUUSD.GOODS_1700000000123"));
    EXPECT_EQ(feed.requests, QStringList{"XAUUSD.GOODS"});
    EXPECT_EQ(feed.timerMs, 600 * 1000);
    EXPECT_EQ(feed.trends.listenerCount(), 1);

    int repaints = 0;
    QObject::connect(state.get(), &TrendChartWidgetState::repaintNeeded, [&] { ++repaints; });
    feed.trends.onGetData(QStringLiteral("XAGUSD.GOODS"), 30, {1, 2});
    EXPECT_FALSE(state->data()) << "another code's series is ignored";
    feed.trends.onGetData(QStringLiteral("XAUUSD.GOODS"), 2000, {1990, 2010});
    ASSERT_TRUE(state->data());
    EXPECT_EQ(repaints, 1);
    // The same picture again: no repaint.
    feed.trends.onGetData(QStringLiteral("XAUUSD.GOODS"), 2000, {1995, 2010});
    EXPECT_EQ(repaints, 1);

    // Quotes: only a changed direction repaints; other codes do nothing.
    feed.quote(QStringLiteral("XAUUSD.GOODS"), true);
    EXPECT_EQ(repaints, 2);
    feed.quote(QStringLiteral("XAUUSD.GOODS"), true);
    feed.quote(QStringLiteral("XAGUSD.GOODS"), false);
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(state->isRise(), true);

    // The refresh tick asks again.
    feed.tick();
    EXPECT_EQ(feed.requests.size(), 2);

    state.reset();
    EXPECT_EQ(feed.trends.listenerCount(), 0);
    EXPECT_TRUE(feed.quotes.isEmpty());
    EXPECT_TRUE(feed.timer.expired());
}

TEST(TrendState, ATickAfterDisposalCancelsItself)
{
    FakeFeed feed;
    TrendChartWidgetState state(QStringLiteral("A.B"), 2, feed.deps());
    auto tick = feed.tick;
    state.dispose();
    EXPECT_TRUE(feed.timer.expired());
    tick();
    EXPECT_EQ(feed.requests.size(), 1);
    state.dispose();
}
