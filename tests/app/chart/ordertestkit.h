#pragma once

#include "app/account/userinfomag.h"
#include "app/chart/orderdistribution/orderdistributioncontainer.h"
#include "app/chart/orderdistribution/orderdistributiontimers.h"
#include "app/chartdata/chartsession.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace ordertest {

// Timers the test advances by hand; installed for the object's life.
class ManualTimers {
public:
    class Timer : public app::chart::OrderTimer {
    public:
        // The owner's list holds plain pointers; whoever asked the factory for the timer owns it.
        // Hence the entry is removed in the destructor, and the owner must still exist then.
        Timer(ManualTimers* owner, bool singleShot) : m_owner(owner), m_singleShot(singleShot) { owner->m_all.push_back(this); }
        ~Timer() override { std::erase(m_owner->m_all, this); }
        void start(int ms) override
        {
            m_interval = ms;
            // Counted from the hand clock, so starting a running timer again pushes its due time
            // back.
            m_due = m_owner->m_now + ms;
            m_active = true;
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }
        int interval() const override { return m_interval; }

    private:
        friend class ManualTimers;
        ManualTimers* m_owner;
        bool m_singleShot;
        bool m_active = false;
        int m_interval = 0;
        qint64 m_due = 0;
    };

    ManualTimers()
    {
        app::chart::OrderTimers::setFactory([this](bool singleShot) { return std::make_unique<Timer>(this, singleShot); });
    }
    // The factory captures this object and must not outlive it. As this clears whatever factory is
    // set, two of these objects should not overlap.
    ~ManualTimers() { app::chart::OrderTimers::setFactory(nullptr); }

    // Fires every timer due within the next ms, in time order.
    void advance(qint64 ms)
    {
        // The list is searched afresh on each pass because a callback may start, stop or destroy
        // timers. One started inside a callback still fires in this call if it is due by the end:
        // with advance(100), a timer due at 30 that starts another for 10 ms sees it fire at 40.
        // On a tie the timer created first wins.
        const qint64 end = m_now + ms;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : m_all)
                if (t->m_active && t->m_due <= end && (!next || t->m_due < next->m_due))
                    next = t;
            if (!next)
                break;
            m_now = next->m_due;
            // Settled before the callback runs, so a restart made inside it stands. A repeating
            // timer moves on by at least 1 ms; with an interval of 0 it would stay due and the
            // loop would never end.
            if (next->m_singleShot)
                next->m_active = false;
            else
                next->m_due += std::max(1, next->m_interval);
            if (next->onTimeout)
                next->onTimeout();
        }
        m_now = end;
    }
    [[nodiscard]] int activeWithInterval(int ms) const
    {
        return int(std::count_if(m_all.begin(), m_all.end(), [ms](Timer* t) { return t->m_active && t->m_interval == ms; }));
    }

private:
    std::vector<Timer*> m_all;
    qint64 m_now = 0;
};

// The chart view as the order panel sees it.
class FakeChartLink : public app::chart::OrderChartLink {
public:
    void addOnKLineMainBodyDataChangedImmediately(const void* owner, BodyListener l) override
    {
        // One listener per owner: a second registration replaces the first. If a body was already
        // reported, the new listener receives it before this call returns.
        listeners[owner] = std::move(l);
        if (body)
            listeners[owner](*body);
    }
    void removeOnKLineMainBodyDataChanged(const void* owner) override { listeners.erase(owner); }
    void setResistanceSupportLevels(const std::vector<double>& r, const std::vector<double>& s) override
    {
        resistance = r;
        support = s;
        ++levelWrites;
    }
    void setShowResistanceSupport(bool show) override { showLines = show; }
    void rebuildKline() override { ++rebuilds; }
    void longPressByOrder(std::optional<QPointF> at) override { presses.push_back(at); }
    void report(const app::KLineMainBodyData& d)
    {
        body = d;
        // Iterates over a copy, since a listener may add or remove entries while it is called. One
        // removed during the report is therefore still called this time.
        auto copy = listeners;
        for (auto& [owner, l] : copy)
            l(d);
    }

    std::optional<app::KLineMainBodyData> body;
    std::map<const void*, BodyListener> listeners;
    std::vector<double> resistance, support;
    int levelWrites = 0;
    bool showLines = false;
    int rebuilds = 0;
    std::vector<std::optional<QPointF>> presses;
};

inline app::MarketCategoryMo category(const char* code, const char* exchange = "GOODS", int decimal = 2)
{
    app::MarketCategoryMo m;
    m.code = QString::fromLatin1(code);
    m.exchange = QString::fromLatin1(exchange);
    m.decimal = decimal;
    m.cn = m.code;
    return m;
}

// A host widget with a chart session scope for one symbol.
class ScopedSymbolHost : public QWidget {
public:
    explicit ScopedSymbolHost(const app::MarketCategoryMo& c, app::ChartConfigMo config = {}) { setSymbol(c, config); }
    void setSymbol(const app::MarketCategoryMo& c, app::ChartConfigMo config = {})
    {
        // The old scope is deleted before the new one is made, so the two never coexist; on the
        // first call the pointer is null and the delete does nothing.
        delete m_scope;
        auto session = std::make_shared<app::ChartSession>(QStringLiteral("default"), c.fullCode(), config);
        m_scope = new app::ChartSessionScope(session, c, std::make_shared<app::ChartSessionHost>(), this);
    }

private:
    app::ChartSessionScope* m_scope = nullptr;
};

// Signs a VIP (or a plain member) in through the account, and out again at the end.
class ScopedMember {
public:
    explicit ScopedMember(bool vip)
    {
        ordered_json u = {{"id", 1001}, {"nick", "tester"}, {"token", "tok-1001"}, {"session", "s-1"}};
        // The two kinds of member differ only in this entry; id and token are the same.
        if (vip)
            u["vip_info"] = {{"ucenter_vip", {{"is_vip", 1}}}};
        app::UserInfoMag::instance().fromJson(u, {}, false);
    }
    ~ScopedMember() { app::UserInfoMag::instance().cleanAccount(); }
};

inline app::KLineMainBodyData body(double highest, double lowest, double newest, double pressed = 0,
                                   QSizeF size = QSizeF(600, 300), double top = 28)
{
    app::KLineMainBodyData d;
    d.mainChartBodyRawTop = top;
    d.mainChartBodySize = size;
    d.mainChartHighest = highest;
    d.mainChartLowest = lowest;
    d.newestPrice = newest;
    d.longPressPrice = pressed;
    return d;
}

// Levels from `from` down to `to` in steps of `step` (high to low, as replies run), each
// with the volumes the functions give.
template <class Ol, class Os>
app::MarketOrderMo book(const char* pair, double from, double to, double step, Ol ol, Os os, qint64 time = 1700000000)
{
    app::MarketOrderMo m;
    m.pair = QString::fromLatin1(pair);
    m.time = time;
    m.step = step;
    m.price = (from + to) / 2;
    QList<app::LevelMo> levels;
    // The tolerance keeps the last level despite rounding drift: from 0.3 to 0.1 in steps of 0.1,
    // the third value is slightly below 0.1 and still counts. The step must be positive.
    for (double p = from; p >= to - 1e-9; p -= step) {
        app::LevelMo l;
        // Rounded to six decimals before the volume functions see it, so they can compare prices
        // with ==.
        l.price = std::round(p * 1e6) / 1e6;
        l.ol = ol(l.price);
        l.os = os(l.price);
        levels << l;
    }
    m.levels = levels;
    return m;
}

} // namespace ordertest
