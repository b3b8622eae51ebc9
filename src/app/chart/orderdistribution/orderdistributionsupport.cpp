/*
 * Shows or hides the order panel beside a single chart and keeps it supplied with data. A reply on
 * whether orders exist leads into updateOrderUi, which combines it with the chart configuration,
 * expands or collapses the side column, and then queues the follow-up work on one-shot timers.
 * Those callbacks look the panel up again when they run, because it is created on expanding and
 * deleted on collapsing. The expanded flag is the shared state behind the column, the chart's
 * resistance and support flag, and the periodic refresh. Once disposed, the support ignores late
 * replies and stops its timers.
 */
#include "app/chart/orderdistribution/orderdistributionsupport.h"

#include "app/market/chartperiodswitchlog.h"
#include "app/market/marketrequest.h"
#include "uikit/skinmgr.h"

#include <QPainter>

namespace app::chart {

// Starts at width 0, so the column takes no room in the layout until it is expanded.
OrderDistributionSide::OrderDistributionSide(OrderChartLinkLookup chartLink, QWidget* parent)
    : QWidget(parent), m_chartLink(std::move(chartLink))
{
    setFixedWidth(0);
    m_skin = SkinMgr::follow(this, [this] { update(); });
}

void OrderDistributionSide::setExpanded(bool expanded)
{
    // The panel's existence is itself the expanded state, so a repeated call neither replaces a
    // live panel nor deletes one twice.
    if (expanded == bool(m_container))
        return;
    if (expanded) {
        m_container = new OrderDistributionContainer(m_chartLink, this);
        setFixedWidth(1 + OrderDistributionContainer::kWidth);
        m_container->setGeometry(1, 0, OrderDistributionContainer::kWidth, height());
        m_container->show();
    } else {
        // The member is cleared before dispose(), so container() already answers null while the
        // panel is being torn down.
        OrderDistributionContainer* gone = m_container;
        m_container = nullptr;
        gone->dispose();
        delete gone;
        setFixedWidth(0);
    }
    update();
}

void OrderDistributionSide::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_container)
        m_container->setGeometry(1, 0, OrderDistributionContainer::kWidth, height());
}

void OrderDistributionSide::paintEvent(QPaintEvent*)
{
    if (!m_container)
        return;
    QPainter p(this);
    p.fillRect(QRect(0, 0, 1, height()), SkinMgr::palette().surfaceLight);
}

ChartHostSingleOrderSupport::ChartHostSingleOrderSupport(Host host, QObject* parent)
    : QObject(parent), m_host(std::move(host))
{
}

ChartHostSingleOrderSupport::~ChartHostSingleOrderSupport() { disposeOrderSupport(); }

bool ChartHostSingleOrderSupport::showsForPeriod(int period)
{
    // The codes are listed singly because they don't form a range: 16 and 18 are accepted, while
    // 17 falls through to false.
    switch (period) {
    case 14: case 3: case 4: case 16: case 18: case 19: case 20: case 21: case 5:
        return true;
    default:
        return false;
    }
}

bool ChartHostSingleOrderSupport::mounted() const
{
    // A host without a mounted callback counts as mounted until disposal.
    return !m_disposed && (!m_host.mounted || m_host.mounted());
}

OrderDistributionContainer* ChartHostSingleOrderSupport::orderState() const
{
    return m_side ? m_side->container() : nullptr;
}

void ChartHostSingleOrderSupport::later(int ms, std::function<void()> fn)
{
    // Timers that have fired are dropped here, never the one running now.
    std::erase_if(m_oneShots, [this](const OneShot& t) { return t.fired && t.timer.get() != m_running; });
    OneShot shot{OrderTimers::make(true), false};
    OrderTimer* raw = shot.timer.get();
    // The entry is found by its timer's address, as fn may call later() again and make the vector
    // reallocate. Saving the outer timer keeps m_running right if another one-shot fires while
    // this one is still inside fn.
    raw->onTimeout = [this, raw, fn = std::move(fn)] {
        for (OneShot& t : m_oneShots)
            if (t.timer.get() == raw)
                t.fired = true;
        OrderTimer* outer = m_running;
        m_running = raw;
        fn();
        m_running = outer;
    };
    raw->start(ms);
    m_oneShots.push_back(std::move(shot));
}

void ChartHostSingleOrderSupport::checkMarketOrderExist()
{
    if (!mounted() || !m_host.orderMarketCategory)
        return;
    const std::optional<MarketCategoryMo> category = m_host.orderMarketCategory();
    if (!category)
        return;
    m_isOrderExist = false;
    // Each request takes the next number, and only the latest may answer: after requests 1 and 2,
    // a reply carrying 1 is dropped whenever it arrives.
    const quint64 check = ++m_existCheck;
    MarketDao::getMarketOrderExist(category->code, category->exchange, this, [this, check](MarketOrderExistMo answer) {
        // An answer for a symbol we have left is not ours.
        if (m_disposed || check != m_existCheck)
            return;
        m_isOrderExist = answer.exist == 1;
        updateOrderUi();
    });
}

void ChartHostSingleOrderSupport::setOrderExpanded(bool expanded)
{
    if (expanded == m_orderExpanded)
        return;
    m_orderExpanded = expanded;
    // Without a column yet, only the flag is stored; buildOrderDistributionSide applies it later.
    if (m_side)
        m_side->setExpanded(expanded);
    emit orderExpandedChanged(expanded);
}

void ChartHostSingleOrderSupport::handOverSecondary(bool setFlag)
{
    if (!mounted())
        return;
    const ChartConfigMo config = m_host.orderChartConfig ? m_host.orderChartConfig() : ChartConfigMo{};
    if (OrderDistributionContainer* state = orderState())
        state->setSecondaryIndicator(config.secondaryCharts);
    if (!setFlag)
        return;
    // Sends the flag as it stands when the delay ends, which may differ from when the call was
    // queued.
    if (OrderChartLink* link = m_host.chartLink ? m_host.chartLink() : nullptr)
        link->setShowResistanceSupport(m_orderExpanded);
}

void ChartHostSingleOrderSupport::updateOrderUi()
{
    if (!mounted())
        return;
    const ChartConfigMo config = m_host.orderChartConfig ? m_host.orderChartConfig() : ChartConfigMo{};
    const bool hasGd = config.mainIndicators.contains(QString::fromUtf8(kGdIndicator));
    const bool expanded = m_isOrderExist && hasGd && showsForPeriod(config.period);

    ChartPeriodSwitchLog::ChromeFields f;
    f.isOrderExist = m_isOrderExist;
    f.hasGdIndicator = hasGd;
    f.period = config.period;
    f.orderExpanded = expanded;
    const std::optional<MarketCategoryMo> category = m_host.orderMarketCategory ? m_host.orderMarketCategory() : std::nullopt;
    ChartPeriodSwitchLog::singleChrome(QStringLiteral("updateOrderUi"),
                                       category ? std::optional(category->fullCode()) : std::nullopt,
                                       QStringLiteral("SINGLE_ORDER_UI"), f);

    // Must be read before setOrderExpanded, which can create or delete the panel. It picks the
    // delay below: 0 ms for a panel that was already there, otherwise 100 ms.
    const bool stateExisted = orderState() != nullptr;
    if (OrderDistributionContainer* state = orderState())
        state->setSecondaryIndicator(config.secondaryCharts);
    setOrderExpanded(expanded);
    if (m_host.rebuildBody)
        m_host.rebuildBody();
    later(stateExisted ? 0 : 100, [this] { handOverSecondary(true); });
    restartOrderPeriodicTimerIfNeeded();
    // After the next frame the new (or kept) panel asks for fresh data.
    later(0, [this] {
        if (!mounted() || !m_orderExpanded)
            return;
        if (OrderDistributionContainer* state = orderState())
            state->getMarketOrder();
    });
}

void ChartHostSingleOrderSupport::restartOrderPeriodicTimerIfNeeded()
{
    // Each call drops the old timer, so the full 1800 s interval counts from the latest update.
    if (m_orderTimer)
        m_orderTimer->stop();
    m_orderTimer.reset();
    if (!m_orderExpanded || m_disposed)
        return;
    m_orderTimer = OrderTimers::make(false);
    m_orderTimer->onTimeout = [this] {
        if (!m_orderExpanded)
            return;
        if (OrderDistributionContainer* state = orderState())
            state->getMarketOrder();
    };
    m_orderTimer->start(kRefreshMs);
}

OrderDistributionSide* ChartHostSingleOrderSupport::buildOrderDistributionSide(QWidget* parent)
{
    // An existing column is returned as it is and the parent argument is then ignored.
    if (m_side)
        return m_side;
    m_side = new OrderDistributionSide(m_host.chartLink, parent);
    m_side->setExpanded(m_orderExpanded);
    return m_side;
}

void ChartHostSingleOrderSupport::syncSecondaryOrderUi()
{
    if (!mounted())
        return;
    if (m_host.rebuildBody)
        m_host.rebuildBody();
    later(orderState() ? 0 : 100, [this] { handOverSecondary(false); });
}

void ChartHostSingleOrderSupport::disposeOrderSupport()
{
    if (m_disposed)
        return;
    // Set first, so that mounted() is false for anything that still calls in.
    m_disposed = true;
    if (m_orderTimer)
        m_orderTimer->stop();
    m_orderTimer.reset();
    for (OneShot& t : m_oneShots)
        t.timer->stop();
    // Not cleared while one of them is running.
    if (!m_running)
        m_oneShots.clear();
}

} // namespace app::chart
